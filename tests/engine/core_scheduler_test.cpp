// Timers and per-frame updates: intervals, one-shots, pause and resume, and
// changes made from inside callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// Read inside a callback, this gives the number of the frame being stepped. The expected values
// below count from 1 for the first frame, so they hold only if each test's new HeadlessEnv starts
// the count afresh.
unsigned long frameNo() { return Director::getInstance()->getFrameCount(); }

// One entry in expectedFrames stands for one call, so a frame number appears as often as the timer
// fired in that frame.
struct IntervalCase {
    float interval;
    int frames;
    std::vector<unsigned long> expectedFrames;
};

class RepeatingTimer : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(RepeatingTimer, FiresOneIntervalAfterSchedulingThenEveryInterval) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    std::vector<unsigned long> fired;
    scene->schedule([&](float) { fired.push_back(frameNo()); }, GetParam().interval, "t");
    env.frames(GetParam().frames);
    EXPECT_EQ(fired, GetParam().expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, RepeatingTimer,
    ::testing::Values(
        // Half a second is exactly 30 frames of 1/60 s.
        IntervalCase{0.5f, 95, {30, 60, 90}},
        IntervalCase{0.1f, 20, {6, 12, 18}},
        // Not a whole number of frames: the remainder carries over.
        IntervalCase{0.025f, 6, {2, 3, 5, 6}},
        IntervalCase{0.04f, 10, {3, 5, 8, 10}},
        // Shorter than a frame: several calls in one frame.
        IntervalCase{0.005f, 1, {1, 1, 1}}));

class Ticker : public Node {
public:
    std::vector<unsigned long> updates;
    void update(float) override { updates.push_back(frameNo()); }
};

}  // namespace

TEST(Scheduler, OneShotFiresOnceAfterItsDelay) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    std::vector<unsigned long> fired;
    scene->scheduleOnce([&](float) { fired.push_back(frameNo()); }, 0.7f, "once");
    // 0.7 s is 42 frames; running on to 120 would also catch a repeat at frame 84.
    env.frames(120);
    EXPECT_EQ(fired, std::vector<unsigned long>{42});
    EXPECT_FALSE(scene->isScheduled("once"));
}

TEST(Scheduler, TimerCallbackGetsTheInterval) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    float got = 0.f;
    scene->schedule([&](float dt) { got = dt; }, 0.5f, "t");
    env.frames(30);
    // The argument is the timer's own interval, not the 1/60 s length of the frame.
    EXPECT_FLOAT_EQ(got, 0.5f);
}

TEST(Scheduler, SameKeyReplacesAndUnscheduleStops) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    int a = 0, b = 0;
    scene->schedule([&](float) { ++a; }, 0.1f, "k");
    scene->schedule([&](float) { ++b; }, 0.1f, "k");
    // Twelve frames are two intervals of 0.1 s, so a first timer that had survived would have
    // raised a to 2.
    env.frames(12);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    scene->unschedule("k");
    EXPECT_FALSE(scene->isScheduled("k"));
    env.frames(60);
    EXPECT_EQ(b, 2);
}

TEST(Scheduler, PerFrameUpdateRunsEveryFrameUntilUnscheduled) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    // The scene takes ownership; the raw pointer is valid only while the node stays in it.
    Ticker* t = scene->addChild(std::make_unique<Ticker>());
    t->scheduleUpdate();
    env.frames(3);
    t->unscheduleUpdate();
    env.frames(3);
    EXPECT_EQ(t->updates, (std::vector<unsigned long>{1, 2, 3}));
}

TEST(Scheduler, PausedNodeKeepsItsTimeAndResumesWhereItStopped) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Ticker* t = scene->addChild(std::make_unique<Ticker>());
    Node* child = t->addChild(Node::create());
    std::vector<unsigned long> fired, childFired;
    t->schedule([&](float) { fired.push_back(frameNo()); }, 0.5f, "countdown");
    child->schedule([&](float) { childFired.push_back(frameNo()); }, 0.5f, "c");
    t->scheduleUpdate();
    env.frames(20);  // 20 of the 30 frames counted
    t->pause();
    env.frames(100);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(t->updates.size(), 20u);
    EXPECT_EQ(childFired, (std::vector<unsigned long>{30, 60, 90, 120}))
        << "pausing a node leaves its children running";
    t->resume();
    env.frames(10);
    // The 10 frames still owed run from 121 to 130. A countdown restarted by resume would not fire
    // until frame 150.
    EXPECT_EQ(fired, std::vector<unsigned long>{130});
    EXPECT_EQ(t->updates.size(), 30u);
}

TEST(Scheduler, NodesOutsideTheRunningSceneDoNotTick) {
    HeadlessEnv env;
    env.runScene(Scene::create());
    auto loose = Node::create();
    int n = 0;
    // An interval of 0 means a call in each frame, so a ticking node would reach 10 here.
    loose->schedule([&](float) { ++n; }, 0.f, "every frame");
    env.frames(10);
    EXPECT_EQ(n, 0);
}

TEST(Scheduler, CallbacksMayUnscheduleThemselvesAndScheduleOthers) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    std::vector<std::pair<char, unsigned long>> log;
    scene->schedule(
        [&](float) {
            log.push_back({'a', frameNo()});
            // The callback still uses its captures after removing itself, so its callable has to
            // stay alive until it returns.
            scene->unschedule("a");
            // Scheduled from inside a callback: it counts from the next frame.
            scene->scheduleOnce([&](float) { log.push_back({'b', frameNo()}); }, 0.1f, "b");
            scene->schedule([&](float) { log.push_back({'c', frameNo()}); }, 0.f, "c");
        },
        0.05f, "a");
    env.frames(10);
    scene->unscheduleAllCallbacks();
    env.frames(5);
    // The 0.05 s timer fires at frame 3. Counting from frame 4, 0.1 s is six frames, which puts b
    // at 9, ahead of c because it was scheduled first.
    std::vector<std::pair<char, unsigned long>> want = {{'a', 3}, {'c', 4}, {'c', 5}, {'c', 6},
                                                        {'c', 7}, {'c', 8}, {'b', 9}, {'c', 9},
                                                        {'c', 10}};
    EXPECT_EQ(log, want);
}

TEST(Scheduler, ACallbackThatPausesItsNodeStopsFurtherCallsThisFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    int calls = 0, other = 0;
    // Unpaused, this timer would fire three times in the first frame. Pausing must cut off both
    // its remaining calls and the node's later timer, which is due in that same frame.
    n->schedule([&](float) { ++calls; n->pause(); }, 0.005f, "fast");
    n->schedule([&](float) { ++other; }, 0.f, "other");
    env.frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other, 0);
}
