// The SDL backend on the dummy video driver: a letterboxed window turns mouse
// and finger events into touches in visible-size coordinates, drops touches in
// the bars, reports losing the keyboard and being minimised or hidden as
// reasons to be away (the app hears background and foreground once each),
// and an uncovered or resized window as exposed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(platform::initVideo(true, err)) << err;
        auto view = platform::createRenderView({768, 1024}, "core-input-test", false, err);
        ASSERT_NE(view, nullptr) << err;
        Director::getInstance()->setRenderView(std::move(view));
        for (Uint32 id = 1; id < 256 && !window; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == "core-input-test") window = w;
        }
        ASSERT_NE(window, nullptr);
        // Landscape window: the portrait picture is 600 high, 450 wide, centred.
        SDL_SetWindowSize(window, 1000, 600);
        platform::AppEvents events;
        platform::pollEvents(events);
        Scene* s = env.runScene(Scene::create());
        auto l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch* t, Event*) {
            seen.push_back("began " + fmt(t->getLocation()));
            return true;
        };
        l->onTouchMoved = [this](Touch* t, Event*) { seen.push_back("moved " + fmt(t->getLocation())); };
        l->onTouchEnded = [this](Touch* t, Event*) { seen.push_back("ended " + fmt(t->getLocation())); };
        s->addEventListener(std::move(l));
    }
    void TearDown() override {
        Director::getInstance()->reset();
        Director::getInstance()->setRenderView(nullptr);
        platform::shutdownVideo();
    }

    // Whole points.
    static std::string fmt(Vec2 p) {
        return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
    }
    // "phase x,y" near the expected point: a window point is 1.7 scene points
    // here and SDL hands mouse positions over in whole pixels.
    static void expectTouch(const std::string& got, const std::string& phase, float x, float y) {
        auto sp = got.find(' '), comma = got.find(',');
        ASSERT_NE(comma, std::string::npos) << got;
        EXPECT_EQ(got.substr(0, sp), phase);
        EXPECT_NEAR(std::stof(got.substr(sp + 1, comma - sp - 1)), x, 2.f) << got;
        EXPECT_NEAR(std::stof(got.substr(comma + 1)), y, 2.f) << got;
    }

    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window);
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(window);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }

    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
    }

    void deliver() {
        platform::AppEvents events;
        platform::pollEvents(events);
        env.frame();
    }

    HeadlessEnv env;
    SDL_Window* window = nullptr;
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(SdlWindow, MouseGivesTouchesInSceneCoordinatesAndTheBarsGiveNone) {
    mouse(SDL_MOUSEBUTTONDOWN, 20, 300);  // left bar
    mouse(SDL_MOUSEMOTION, 30, 310);
    mouse(SDL_MOUSEBUTTONUP, 30, 310);
    deliver();
    EXPECT_TRUE(seen.empty());
    // Window (725, 0) is the picture's top-right corner; (275, 600) its bottom-left.
    mouse(SDL_MOUSEBUTTONDOWN, 500, 300);
    mouse(SDL_MOUSEMOTION, 725, 1);
    mouse(SDL_MOUSEBUTTONUP, 276, 599);
    deliver();
    ASSERT_EQ(seen.size(), 3u);
    expectTouch(seen[0], "began", 384, 512);
    expectTouch(seen[1], "moved", 768, 1022);
    expectTouch(seen[2], "ended", 2, 2);
}

TEST_F(SdlWindow, ATouchThatLeavesThePictureStillEnds) {
    mouse(SDL_MOUSEBUTTONDOWN, 500, 300);
    mouse(SDL_MOUSEMOTION, 900, 300);  // into the right bar: not a move
    mouse(SDL_MOUSEBUTTONUP, 900, 300);
    deliver();
    ASSERT_EQ(seen.size(), 2u);
    expectTouch(seen[0], "began", 384, 512);
    expectTouch(seen[1], "ended", 768, 512);
}

TEST_F(SdlWindow, FingersGiveTouchesToo) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 7, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 8, 0.05f, 0.5f);  // in the bar
    deliver();
    ASSERT_EQ(seen.size(), 2u);
    expectTouch(seen[0], "began", 384, 512);
    expectTouch(seen[1], "ended", 384, 768);
}

TEST_F(SdlWindow, TheAppIsAwayWhileUnfocusedOrMinimisedAndExposuresAreTold) {
    std::vector<std::string> events;
    platform::AppEvents h;
    h.enterBackground = [&] { events.push_back("background"); };
    h.enterForeground = [&] { events.push_back("foreground"); };
    h.exposed = [&] { events.push_back("exposed"); };
    auto windowEvent = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
    };
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(platform::pollEvents(h));
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    // Restored but still without the keyboard: still away.
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(platform::pollEvents(h));
    EXPECT_TRUE(h.inBackground());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(platform::pollEvents(h));
    // A window manager that never says "restored": the keyboard coming back is enough.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(platform::pollEvents(h));
    EXPECT_EQ(events, (std::vector<std::string>{"background", "exposed", "exposed", "foreground",
                                                "background", "foreground"}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(platform::pollEvents(h)) << "closing the window ends the loop";
}
