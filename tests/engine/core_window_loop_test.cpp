// The window loop on a scripted clock: it presents a frame only after a pass
// that stepped, never more often than it steps, keeps game time with wall
// time without fast-forwarding after a stall, and in the background steps
// nothing, waits instead of sleeping, and draws the paused picture again only
// when the window is uncovered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/window_loop.h"
#include "engine/director.h"
#include "engine/platform/renderer.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// A clock that moves only when the loop sleeps or waits (and, if asked, while
// a frame is presented, as a vsync-blocked present does).
class ScriptedHost {
public:
    double t = 100.0;
    // How long a sleep asked for `s` seconds really lasts.
    std::function<double(double s)> sleepLasts = [](double s) { return s; };
    // Called at the start of pass `n` (1, 2, ...), before the loop reads the clock.
    std::function<void(int n, platform::AppEvents&)> onPass;
    int closeAtPass = 1 << 30;  // pollEvents reports the window closed then

    struct Pass {
        unsigned long stepsBefore;
        int presentsBefore;
        double slept = 0;  // what the pass asked to sleep (0: it did not)
        int waits = 0;
    };
    std::vector<Pass> passes;
    int* presents = nullptr;

    bool pollEvents(platform::AppEvents& h) {
        passes.push_back({Director::getInstance()->getFrameCount(), *presents});
        const int n = static_cast<int>(passes.size());
        if (onPass) onPass(n, h);
        return n < closeAtPass;
    }
    void waitEvents(double seconds) {
        ++passes.back().waits;
        t += seconds;
    }
    double nowSeconds() { return t; }
    void sleepSeconds(double s) {
        passes.back().slept = s;
        if (s > 0) t += sleepLasts(s);
    }
};

class CountingRenderer : public NullRenderer {
public:
    CountingRenderer(int& presents, ScriptedHost& host, double presentTakes)
        : presents_(presents), host_(host), presentTakes_(presentTakes) {}
    void endFrame() override {
        ++presents_;
        host_.t += presentTakes_;
    }

private:
    int& presents_;
    ScriptedHost& host_;
    double presentTakes_;
};

class CountingView : public RenderView {
public:
    CountingView(int& presents, ScriptedHost& host, double presentTakes)
        : renderer_(presents, host, presentTakes) {}
    Size getFrameSize() const override { return {768, 1024}; }
    Renderer& renderer() override { return renderer_; }
    const std::string& title() const override { return title_; }

private:
    CountingRenderer renderer_;
    std::string title_ = "loop";
};

struct Loop {
    HeadlessEnv env;
    ScriptedHost host;
    int presents = 0;
    Director* d = Director::getInstance();

    explicit Loop(double presentTakes = 0.0) {
        host.presents = &presents;
        d->setRenderView(std::make_unique<CountingView>(presents, host, presentTakes));
        env.runScene(Scene::create());
    }
    ~Loop() { d->setRenderView(nullptr); }  // it counts into this object
    void run(long frames, platform::AppEvents h = {}) {
        runWindowLoop(*d, host, std::move(h), frames);
        // Close the books on the last pass.
        host.passes.push_back({d->getFrameCount(), presents});
    }
    unsigned long steps() const { return d->getFrameCount(); }
    // Steps and presents of pass i.
    unsigned long stepsOf(size_t i) const { return host.passes[i + 1].stepsBefore - host.passes[i].stepsBefore; }
    int presentsOf(size_t i) const { return host.passes[i + 1].presentsBefore - host.passes[i].presentsBefore; }
};

struct ClockCase {
    const char* name;
    std::function<double(double)> sleepLasts;
    double presentTakes;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class WindowLoopClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(WindowLoopClock, PresentsOnlyAfterAStepAndKeepsGameTimeWithWallTime) {
    Loop loop(GetParam().presentTakes);
    loop.host.sleepLasts = GetParam().sleepLasts;
    const double start = loop.host.t;
    loop.run(600);

    EXPECT_EQ(loop.steps(), 600u) << "--frames stops the loop after that many steps";
    EXPECT_GT(loop.presents, 0);
    EXPECT_LE(static_cast<unsigned long>(loop.presents), loop.steps());
    for (size_t i = 0; i + 1 < loop.host.passes.size(); ++i) {
        const auto steps = loop.stepsOf(i);
        ASSERT_EQ(loop.presentsOf(i), steps > 0 ? 1 : 0) << "pass " << i << " ran " << steps << " steps";
        if (steps == 0) {
            ASSERT_GT(loop.host.passes[i].slept, 0.0) << "pass " << i << " spun without a step";
        }
    }
    // Fixed steps follow the wall clock: 600 steps take ten seconds, give or
    // take the step that was due when the loop stopped.
    EXPECT_NEAR(loop.host.t - start, 10.0, 2 * kFrameSeconds + GetParam().presentTakes);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, WindowLoopClock,
    ::testing::Values(
        ClockCase{"SleepsExactly", [](double s) { return s; }, 0.0},
        // A sleep that wakes early leaves passes with nothing due.
        ClockCase{"WakesHalfWay", [](double s) { return s / 2; }, 0.0},
        // A sleep that overruns makes some passes catch up two steps.
        ClockCase{"OversleepsTenMilliseconds", [](double s) { return s + 0.010; }, 0.0},
        // Vsync on a 40 Hz display: each present blocks 25 ms.
        ClockCase{"PresentBlocksForVsync", [](double s) { return s; }, 0.025}),
    [](const auto& info) { return std::string(info.param.name); });

// A display's frames, as a coarse clock sees them: now a little early, now a
// little late. Each still steps the game once, so it moves on every frame.
TEST(WindowLoop, FramesALittleEarlyOrLateStepOnceEach) {
    Loop loop;
    loop.host.sleepLasts = [](double) { return 0.0; };  // the display paces the loop
    const double lengths[] = {0.0166, 0.0167, 0.0165, 0.0168};
    loop.host.onPass = [&](int n, platform::AppEvents&) { loop.host.t += lengths[n % 4]; };
    loop.run(120);
    ASSERT_GE(loop.host.passes.size(), 121u);
    for (size_t i = 0; i + 1 < loop.host.passes.size(); ++i)
        ASSERT_EQ(loop.stepsOf(i), 1u) << "pass " << i;
}

TEST(WindowLoop, AStallCatchesUpAQuarterSecondInOnePresent) {
    Loop loop;
    loop.host.onPass = [&](int n, platform::AppEvents&) {
        if (n == 10) loop.host.t += 3.0;  // the process was stopped for three seconds
    };
    loop.run(100);
    // 0.25 s of steps (14 or 15, as the clock falls), not three seconds' worth.
    EXPECT_GE(loop.stepsOf(9), 14u);
    EXPECT_LE(loop.stepsOf(9), 15u);
    EXPECT_EQ(loop.presentsOf(9), 1);
}

TEST(WindowLoop, InTheBackgroundNothingStepsAndAnUncoveredWindowIsDrawnOnce) {
    Loop loop;
    std::vector<std::string> calls;
    platform::AppEvents h;
    h.enterBackground = [&] {
        calls.push_back("background");
        loop.d->stopAnimation();
    };
    h.enterForeground = [&] {
        calls.push_back("foreground");
        loop.d->startAnimation();
    };
    // Hidden at pass 10 and unfocused at 15; shown again at 28, focused at 30.
    loop.host.onPass = [&](int n, platform::AppEvents& events) {
        if (n == 10) events.away(platform::Away::Hidden, true);
        if (n == 15) events.away(platform::Away::Unfocused, true);
        if (n == 20 || n == 25) events.expose();  // uncovered twice
        if (n == 28) events.away(platform::Away::Hidden, false);
        if (n == 30) events.away(platform::Away::Unfocused, false);
    };
    loop.host.closeAtPass = 40;
    loop.run(0, h);

    EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground"}));
    const auto& p = loop.host.passes;
    EXPECT_GT(p[9].stepsBefore, 0u) << "the game ran before it went to the background";
    for (size_t i = 9; i < 29; ++i) {
        SCOPED_TRACE("background pass " + std::to_string(i + 1));
        EXPECT_EQ(loop.stepsOf(i), 0u);
        EXPECT_EQ(loop.presentsOf(i), (i == 19 || i == 24) ? 1 : 0)
            << "the paused picture is drawn again only when the window was uncovered";
        EXPECT_EQ(p[i].waits, 1) << "waits for events instead of sleeping a frame";
        EXPECT_EQ(p[i].slept, 0.0);
    }
    // Back in the foreground the game goes on where it stopped: the two
    // seconds it spent waiting are not caught up, ten passes step about ten
    // times, and each pass that stepped presented once.
    const auto after = loop.steps() - p[29].stepsBefore;
    EXPECT_GE(after, 8u);
    EXPECT_LE(after, 10u);
    EXPECT_EQ(loop.presents - p[29].presentsBefore, static_cast<int>(after));
}

TEST(WindowLoop, AQuitAskedByAStepEndsTheLoopAfterItsFrame) {
    Loop loop;
    Scene* s = loop.env.runningScene();
    int ticks = 0;
    s->schedule([&](float) {
        if (++ticks == 5) loop.d->requestQuit(4);
    }, 0.f, "quit");
    loop.run(0);
    EXPECT_EQ(loop.steps(), 5u);
    EXPECT_EQ(loop.presents, 5);
}

}  // namespace
