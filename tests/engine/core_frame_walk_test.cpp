// The frame's three walks (per-frame updates, timers, actions) pass by the
// parts of the tree with nothing to tick, yet reach every node that gains
// work: deep down, after quiet frames, from another node's callback during
// the walk, or in a subtree added with work already in it. Each case runs for
// all three kinds of work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

enum class Work { Update, Timer, Action };

struct Worker : Node {
    std::function<void()> onUpdate;
    void update(float) override {
        if (onUpdate) onUpdate();
    }
};

// Gives `n` work of kind `w` that calls `fn` every frame, or in one frame only.
void give(Work w, Worker* n, std::function<void()> fn, bool once = false) {
    switch (w) {
        case Work::Update:
            n->onUpdate = [n, fn, once] {
                if (once) n->unscheduleUpdate();
                fn();
            };
            n->scheduleUpdate();
            break;
        case Work::Timer:
            if (once)
                n->scheduleOnce([fn](float) { fn(); }, 0.f, "work");
            else
                n->schedule([fn](float) { fn(); }, 0.f, "work");
            break;
        case Work::Action:
            if (once)
                n->runAction(CallFunc::create(fn));
            else
                n->runAction(RepeatForever::create(CallFunc::create(fn)));
            break;
    }
}

void take(Work w, Worker* n) {
    switch (w) {
        case Work::Update: n->unscheduleUpdate(); break;
        case Work::Timer: n->unschedule("work"); break;
        case Work::Action: n->stopAllActions(); break;
    }
}

Worker* addWorker(Node* parent) { return parent->addChild(std::make_unique<Worker>()); }

// parent -> group -> middle -> leaf: the leaf, two quiet levels below `parent`.
Worker* addDeepLeaf(Node* parent) { return addWorker(addWorker(addWorker(parent))); }

class FrameWalk : public ::testing::TestWithParam<Work> {};

TEST_P(FrameWalk, ADeepNodeThatGainsWorkAfterQuietFramesTicksFromTheNextFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Worker* leaf = addDeepLeaf(scene);
    // A busy sibling keeps the scene's walk going past the quiet group.
    give(GetParam(), addWorker(scene), [] {});
    env.frames(3);
    int ticks = 0;
    give(GetParam(), leaf, [&] { ++ticks; });
    env.frame();
    EXPECT_EQ(ticks, 1);
    env.frames(2);
    EXPECT_EQ(ticks, 3);
    take(GetParam(), leaf);
    env.frames(3);
    EXPECT_EQ(ticks, 3) << "work taken away stops";
    give(GetParam(), leaf, [&] { ++ticks; });
    env.frame();
    EXPECT_EQ(ticks, 4) << "and work given again, after the walk found the group quiet, runs";
}

TEST_P(FrameWalk, WorkGivenDuringTheWalkToANodeStillAheadRunsInTheSameFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Worker* trigger = addWorker(scene);
    Worker* later = addDeepLeaf(scene);
    env.frames(2);
    int ticks = 0;
    unsigned long ranIn = 0;
    give(GetParam(), trigger, [&] {
        give(GetParam(), later, [&] {
            ++ticks;
            ranIn = Director::getInstance()->getFrameCount();
        });
    }, true);
    env.frame();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(ranIn, Director::getInstance()->getFrameCount());
}

TEST_P(FrameWalk, WorkGivenDuringTheWalkToANodeAlreadyPassedRunsFromTheNextFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Worker* earlier = addDeepLeaf(scene);
    Worker* trigger = addWorker(scene);
    env.frames(2);
    int ticks = 0;
    // The trigger's work ends with its one call, so nothing else below the
    // scene has work when the walk leaves it.
    give(GetParam(), trigger, [&] { give(GetParam(), earlier, [&] { ++ticks; }); }, true);
    env.frame();
    EXPECT_EQ(ticks, 0);
    env.frame();
    EXPECT_EQ(ticks, 1);
    env.frames(3);
    EXPECT_EQ(ticks, 4);
}

TEST_P(FrameWalk, ASubtreeAddedWithWorkInsideTicksFromTheNextFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    env.frames(2);
    auto group = std::make_unique<Worker>();
    Worker* leaf = addWorker(addWorker(group.get()));
    int ticks = 0;
    give(GetParam(), leaf, [&] { ++ticks; });
    // Added from a callback of this frame's walk: not reached before the next frame.
    Worker* adder = addWorker(scene);
    give(GetParam(), adder, [&] { scene->addChild(std::move(group)); }, true);
    env.frame();
    EXPECT_EQ(ticks, 0);
    env.frames(2);
    EXPECT_EQ(ticks, 2);
}

TEST(FrameWalkOrder, SiblingsAfterAWideSubtreeAreReachedOnceInDrawOrder) {
    // The wide subtree's children are far more than any walk before held, so
    // the walk's copy of them grows while the scene's own walk is under way.
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    std::vector<std::string> order;
    Worker* last = addWorker(scene);
    Worker* wide = scene->addChild(std::make_unique<Worker>(), -1);
    Worker* first = scene->addChild(std::make_unique<Worker>(), -2);
    int wideTicks = 0;
    constexpr int kWide = 5000;
    for (int i = 0; i < kWide; ++i) give(Work::Update, addWorker(wide), [&] { ++wideTicks; });
    give(Work::Update, first, [&] { order.push_back("first"); });
    give(Work::Update, wide, [&] { order.push_back("wide"); });
    give(Work::Update, last, [&] { order.push_back("last"); });
    env.frame();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "wide", "last"}));
    EXPECT_EQ(wideTicks, kWide);
}

TEST(FrameWalkOrder, AProgramThatEndsWithASceneStillRunningExitsCleanly) {
    // The director is a static: at exit it tears down the running scene,
    // whose children are walked once more as they leave it.
    EXPECT_EXIT(
        {
            HeadlessEnv env;
            Scene* scene = env.runScene(Scene::create());
            give(Work::Update, addDeepLeaf(scene), [] {});
            env.frame();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameWalk,
                         ::testing::Values(Work::Update, Work::Timer, Work::Action),
                         [](const ::testing::TestParamInfo<Work>& info) {
                             switch (info.param) {
                                 case Work::Update: return "Update";
                                 case Work::Timer: return "Timer";
                                 case Work::Action: return "Action";
                             }
                             return "";
                         });

}  // namespace
