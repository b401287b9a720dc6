// The director: frame order, scene replacement next frame, stopped animation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/random.h"
#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"
#include "engine/transition/transition.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// Runs the Director one headless frame at a time and checks what happens in which order, mostly by
// pushing words into a string vector and comparing the whole sequence. TracedScene writes through
// this shared pointer to a vector on the running test's stack, so a test sets it before it makes
// such a scene and clears it after reset(), when no traced scene is left to write. CountingSystem
// carries its own log pointer instead. The last test compares the floats of whole runs bit by bit.
std::vector<std::string>* journal = nullptr;

class TracedScene : public Scene {
public:
    explicit TracedScene(std::string name) : name_(std::move(name)) {}
    // Writes without a null check, so a TracedScene has to be destroyed while journal still points
    // at a live vector.
    ~TracedScene() override { journal->push_back(name_ + " destroyed"); }
    void onEnter(Scene* s) override {
        // The base call comes first here and last in onExit, so both journal lines are written
        // between the two base calls.
        Scene::onEnter(s);
        journal->push_back(name_ + " entered");
    }
    void onExit() override {
        journal->push_back(name_ + " exited");
        Scene::onExit();
    }

private:
    std::string name_;
};

struct CountingSystem : SceneSystem {
    // Not owned. It has to be set before the first frame, since step() uses it unchecked.
    std::vector<std::string>* log;
    void step(float) override { log->push_back("system"); }
};

}  // namespace

TEST(Director, ReplacementTakesEffectAtTheStartOfTheNextFrame) {
    HeadlessEnv env;
    std::vector<std::string> j;
    journal = &j;
    env.runScene(std::make_unique<TracedScene>("a"));
    Scene* a = env.runningScene();
    bool replaced = false;
    // With delay 0 the timer fires inside the first env.frame(), so the replacement is asked for
    // in the middle of a frame.
    a->scheduleOnce(
        [&](float) {
            Director::getInstance()->replaceScene(std::make_unique<TracedScene>("b"));
            replaced = true;
            // Still the old scene for the rest of this frame.
            j.push_back(Director::getInstance()->getRunningScene() == a ? "a still running" : "?");
        },
        0.f, "go");
    env.frame();
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(Director::getInstance()->hasPendingScene());
    EXPECT_EQ(env.runningScene(), a);
    env.frame();
    EXPECT_FALSE(Director::getInstance()->hasPendingScene());
    // Only the addresses are compared, as a is destroyed by now. They must differ, because b was
    // allocated while a was still alive.
    EXPECT_NE(env.runningScene(), a);
    EXPECT_EQ(j, (std::vector<std::string>{"a entered", "a still running", "a exited", "a destroyed",
                                           "b entered"}));
    // Must come before journal is cleared and before j goes out of scope: j is declared after env
    // and so dies first, and the destructor of b still writes to it.
    Director::getInstance()->reset();
    journal = nullptr;
}

// Each stage of one frame pushes its own word, so the log is the frame order itself.
TEST(Director, FrameOrderIsInputSchedulerActionsSystemsThenRemovals) {
    HeadlessEnv env;
    std::vector<std::string> log;
    Scene* s = env.runScene(Scene::create());
    auto sys = std::make_unique<CountingSystem>();
    sys->log = &log;
    s->setSystem(std::move(sys));
    Node* n = s->addChild(Node::create());
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("touch");
        return false;
    };
    n->addEventListener(std::move(l));
    n->schedule([&](float) { log.push_back("timer"); }, 0.f, "t");
    n->runAction(CallFunc::create([&] {
        log.push_back("action");
        // The node removes itself from its own action. It is the scene's only child, so a count of
        // 1 right after the call shows that the request is only noted and the node outlives its
        // callback.
        n->removeFromParent();
        log.push_back(s->getChildrenCount() == 1 ? "still there" : "gone");
    }));
    env.tap({1, 1});
    env.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"touch", "timer", "action", "still there", "system"}));
    EXPECT_EQ(s->getChildrenCount(), 0u);
}

TEST(Director, StoppedAnimationRunsNothing) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    int timers = 0;
    s->schedule([&](float) { ++timers; }, 0.f, "t");
    Node* n = s->addChild(Node::create());
    n->runAction(MoveBy::create(1.f, {60, 0}));
    Director::getInstance()->stopAnimation();
    env.frames(30);
    EXPECT_EQ(timers, 0);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.f);
    // Stopped frames are not counted either, so the counter is still 0 after 30 of them.
    EXPECT_EQ(Director::getInstance()->getFrameCount(), 0u);
    Director::getInstance()->startAnimation();
    env.frames(30);
    // Only the second 30 frames count. At 1/60 s each they make 0.5 s, so a move of 60 in 1 s gets
    // to 30; had the stopped frames counted, the results would be 60 ticks, 60 units and 1 s.
    EXPECT_EQ(timers, 30);
    EXPECT_NEAR(n->getPositionX(), 30.f, 1e-3);
    EXPECT_NEAR(Director::getInstance()->getTotalTime(), 0.5, 1e-6);
}

TEST(Director, ReplacementAskedWhileStoppedWaitsForTheAnimationToStart) {
    HeadlessEnv env;
    Scene* a = env.runScene(Scene::create());
    Director::getInstance()->stopAnimation();
    Director::getInstance()->replaceScene(Scene::create());
    env.frames(3);
    EXPECT_EQ(env.runningScene(), a);
    Director::getInstance()->startAnimation();
    // One frame is enough: the request outlived the three stopped frames and is applied by the
    // first one that runs.
    env.frame();
    EXPECT_NE(env.runningScene(), a);
}

TEST(Director, QuitRequestIsClearedByReset) {
    HeadlessEnv env;
    Director::getInstance()->requestQuit(3);
    // No frame has run: the request and its status can be read as soon as requestQuit returns.
    EXPECT_TRUE(Director::getInstance()->isQuitRequested());
    EXPECT_EQ(Director::getInstance()->getExitStatus(), 3);
    Director::getInstance()->reset();
    EXPECT_FALSE(Director::getInstance()->isQuitRequested());
}

TEST(Director, TransitionTakesTheOldSceneAndEntersTheNewOneWhenFinished) {
    HeadlessEnv env;
    std::vector<std::string> j;
    journal = &j;
    env.runScene(std::make_unique<TracedScene>("a"));
    auto b = std::make_unique<TracedScene>("b");
    // Kept for identity checks, because b itself is moved into the transition below.
    Scene* bRaw = b.get();
    int bTimer = 0;
    b->schedule([&](float) { ++bTimer; }, 0.f, "t");
    bool touched = false;
    auto l = EventListenerTouchOneByOne::create();
    // The single = is meant: it notes the touch and returns true in one expression.
    l->onTouchBegan = [&](Touch*, Event*) { return touched = true; };
    b->addEventListener(std::move(l));
    Director::getInstance()->replaceScene(TransitionFade::create(1.f, std::move(b)));
    env.frame();
    ASSERT_TRUE(env.runningScene()->isTransition());
    // The cast rests on the isTransition() assertion just above, which ends the test for any other
    // scene.
    auto* t = static_cast<TransitionScene*>(env.runningScene());
    EXPECT_EQ(t->getInScene(), bRaw);
    ASSERT_NE(t->getOutScene(), nullptr);
    // The old scene has exited but is not destroyed: the transition holds it as its out scene
    // until it finishes.
    EXPECT_EQ(j, (std::vector<std::string>{"a entered", "a exited"}));
    // While it runs, neither scene ticks and no one gets touches.
    env.tap({1, 1});
    // With the frame that started the transition this makes 59, and 59/60 s is still short of the
    // 1 s duration.
    env.frames(58);
    EXPECT_EQ(bTimer, 0);
    EXPECT_FALSE(touched);
    EXPECT_EQ(env.runningScene(), t);
    env.frame();  // the 60th frame of the second: done
    EXPECT_EQ(env.runningScene(), bRaw);
    EXPECT_EQ(j, (std::vector<std::string>{"a entered", "a exited", "a destroyed", "b entered"}));
    EXPECT_EQ(bTimer, 1) << "the new scene runs from the frame the transition ends";
    // The same tap as before now reaches the listener, so it was the running transition that kept
    // the first one away.
    env.tap({1, 1});
    env.frame();
    EXPECT_TRUE(touched);
    Director::getInstance()->reset();
    journal = nullptr;
}

TEST(Determinism, SameSceneTouchesAndSeedGiveBitIdenticalState) {
    // Plays one whole session in an environment of its own and returns x, y and rotation for each
    // node, in the order the taps made them.
    auto play = [](uint64_t seed) {
        HeadlessEnv env({768, 1024}, seed);
        Scene* s = env.runScene(Scene::create());
        std::vector<Node*> nodes;
        auto l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&, s](Touch* t, Event*) {
            Node* n = s->addChild(Node::create(), randomInt(-2, 2));
            n->setPosition(t->getLocation());
            n->runAction(RepeatForever::create(Sequence::create(actions(
                JumpTo::create(0.3f + randomInt(0, 10) * 0.01f,
                               {static_cast<float>(randomInt(0, 768)), 300.f}, 40, 2),
                EaseBackOut::create(RotateTo::create(0.25f, static_cast<float>(randomInt(-180, 180))))))));
            nodes.push_back(n);
            return true;
        };
        s->addEventListener(std::move(l));
        for (int f = 0; f < 300; ++f) {
            // Taps at f = 0, 17, ..., 289, which is 18 taps, each adding one node at a different
            // place.
            if (f % 17 == 0) env.tap({static_cast<float>(f), static_cast<float>(1024 - f)});
            env.frame();
        }
        std::vector<float> state;
        for (Node* n : nodes) {
            state.push_back(n->getPositionX());
            state.push_back(n->getPositionY());
            state.push_back(n->getRotation());
        }
        return state;
    };
    std::vector<float> a = play(9), b = play(9), c = play(10);
    // 18 nodes with three floats each. A smaller size would mean that some taps never reached the
    // listener.
    ASSERT_EQ(a.size(), 54u);
    // Compares bytes, since a tolerance would hide small drift and == treats 0 and -0 as equal.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // Another seed must change the result; otherwise the match above could come from a seed that
    // has no effect.
    EXPECT_NE(a, c);
}
