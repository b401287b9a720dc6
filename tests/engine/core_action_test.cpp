// Timed actions: state at chosen times, composition and time carrying.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// Checks timed actions by stepping a headless scene in frames of 1/60 s and reading the node's
// state afterwards. A table of cases feeds one parameterized test, which builds the action, runs
// the given number of frames and compares position, rotation and scale. The tests after it cover
// what a single end state cannot show: callbacks, removal, pausing, image changes and positions
// set from outside. Each test sets up its HeadlessEnv and running scene before it starts an
// action, because time moves on through the env's frames.
struct Probe {
    Vec2 pos;
    float rotation, scaleX, scaleY;
};

Probe probe(const Node& n) {
    return {n.getPosition(), n.getRotation(), n.getScaleX(), n.getScaleY()};
}

// Starts `make()` on a fresh node at (100, 100) inside a running scene, steps
// `frames` frames of 1/60 s and returns the node state.
struct ActionCase {
    // Shown in failures and also turned into the test's name, so two cases must still differ once
    // their punctuation and spaces have become underscores.
    const char* name;
    // A factory, not an action: the table is copied by GoogleTest while a unique_ptr cannot be,
    // and each action is then made inside the test that runs it, after its env exists.
    std::function<std::unique_ptr<Action>()> make;
    int frames;
    // The node starts at (100, 100) with rotation 0 and scale 1, so a case whose action leaves
    // rotation and scale alone expects 0, 1, 1 there.
    Probe expected;
};

class ActionTable : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ActionTable, StateAfterFrames) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    n->setPosition(100, 100);
    n->runAction(GetParam().make());
    // The first frame already advances the action by 1/60 s. 15 frames are 0.25 s, which takes a 1
    // s move from (100, 100) to (200, 300) a quarter of the way, to (125, 150).
    env.frames(GetParam().frames);
    Probe got = probe(*n);
    const Probe& want = GetParam().expected;
    EXPECT_NEAR(got.pos.x, want.pos.x, 1e-3) << GetParam().name;
    EXPECT_NEAR(got.pos.y, want.pos.y, 1e-3) << GetParam().name;
    EXPECT_NEAR(got.rotation, want.rotation, 1e-3) << GetParam().name;
    EXPECT_NEAR(got.scaleX, want.scaleX, 1e-4) << GetParam().name;
    EXPECT_NEAR(got.scaleY, want.scaleY, 1e-4) << GetParam().name;
}

// The expected ease curve, worked out apart from the engine. It gives 0 at t = 0 and 1 at t = 1
// but passes 1 in between: at t = 0.7, u is -0.3 and the result about 1.080, so a move from x =
// 100 to 200 stands near 208.02.
float easeBack(float t) {
    float u = t - 1.f;
    return u * u * (2.70158f * u + 1.70158f) + 1.f;
}

std::vector<ActionCase> actionCases() {
    // A jump adds an arc of 4 * height * t * (1 - t) to the straight line, with t running from 0
    // to 1 within each jump. Two jumps in 1 s therefore peak at 0.25 s (+40) and touch the line at
    // 0.5 s, and one jump at t = 0.1 stands 14.4 above it. Rotating to 270 from 0 takes the
    // shorter turn and ends at -90, not at 270.
    return {
        {"move-to quarter", [] { return MoveTo::create(1.f, {200, 300}); }, 15,
         {{125, 150}, 0, 1, 1}},
        {"move-to end", [] { return MoveTo::create(1.f, {200, 300}); }, 60, {{200, 300}, 0, 1, 1}},
        {"move-to stays at end", [] { return MoveTo::create(1.f, {200, 300}); }, 90,
         {{200, 300}, 0, 1, 1}},
        {"move-by half", [] { return MoveBy::create(2.f, {-50, 20}); }, 60, {{75, 110}, 0, 1, 1}},
        {"jump-to peak of first of two jumps", [] { return JumpTo::create(1.f, {200, 100}, 40, 2); },
         15, {{125, 140}, 0, 1, 1}},
        {"jump-to back on the line between jumps",
         [] { return JumpTo::create(1.f, {200, 100}, 40, 2); }, 30, {{150, 100}, 0, 1, 1}},
        {"jump-to lands on target", [] { return JumpTo::create(1.f, {200, 160}, 40, 2); }, 60,
         {{200, 160}, 0, 1, 1}},
        {"jump-to arc at 0.1", [] { return JumpTo::create(1.f, {100, 100}, 40, 1); }, 6,
         {{100, 100 + 40 * 4 * 0.1f * 0.9f}, 0, 1, 1}},
        {"rotate-to halfway", [] { return RotateTo::create(0.5f, 90); }, 15, {{100, 100}, 45, 1, 1}},
        {"rotate-to the short way", [] { return RotateTo::create(1.f, 270); }, 60,
         {{100, 100}, -90, 1, 1}},
        {"scale-to uniform halfway", [] { return ScaleTo::create(1.f, 3.f); }, 30,
         {{100, 100}, 0, 2, 2}},
        {"scale-to x/y end", [] { return ScaleTo::create(0.1f, 1.1f, 0.5f); }, 6,
         {{100, 100}, 0, 1.1f, 0.5f}},
        {"delay does nothing", [] { return DelayTime::create(1.f); }, 30, {{100, 100}, 0, 1, 1}},
        {"sequence: first ends, second starts from there",
         [] {
             // 45 frames are 0.75 s: the first move is over at (200, 100) and the second is half
             // done, which adds 50 to y.
             return Sequence::create(
                 actions(MoveTo::create(0.5f, {200, 100}), MoveBy::create(0.5f, {0, 100})));
         },
         45, {{200, 150}, 0, 1, 1}},
        {"sequence: delay then move",
         [] { return Sequence::create(actions(DelayTime::create(1.f), MoveBy::create(1.f, {60, 0}))); },
         90, {{130, 100}, 0, 1, 1}},
        // 0.25 s steps do not fall on frame edges: 7 frames = 0.1167 s, so the
        // second action must already have run 0.1167 - 0.1 = 1/60 s.
        {"sequence hands on the leftover",
         [] {
             // 1/60 s is a tenth of the second move, hence +6 of its 60. If the leftover were
             // dropped, y would still be 100 here.
             return Sequence::create(
                 actions(MoveBy::create(0.1f, {10, 0}), MoveBy::create(1.f / 6.f, {0, 60})));
         },
         7, {{110, 106}, 0, 1, 1}},
        {"spawn runs together",
         [] {
             // At 0.5 s the move is half done while the shorter rotation has just reached its end.
             return Spawn::create(actions(MoveBy::create(1.f, {100, 0}), RotateTo::create(0.5f, 60)));
         },
         30, {{150, 100}, 60, 1, 1}},
        {"spawn lasts as long as its longest child",
         [] {
             // The spawn lasts 1 s because of the scale, so at 1.5 s the last move is half done
             // and y is 130. Ending with the shorter child would have let that move finish, at y =
             // 160.
             return Sequence::create(actions(
                 Spawn::create(actions(MoveBy::create(0.5f, {10, 0}), ScaleTo::create(1.f, 2.f))),
                 MoveBy::create(1.f, {0, 60})));
         },
         90, {{110, 130}, 0, 2, 2}},
        {"ease-back-out overshoots",
         [] { return EaseBackOut::create(MoveTo::create(1.f, {200, 100})); }, 42,
         {{100 + 100 * easeBack(0.7f), 100}, 0, 1, 1}},
        {"ease-back-out ends exactly",
         [] { return EaseBackOut::create(MoveTo::create(1.f, {200, 100})); }, 60,
         {{200, 100}, 0, 1, 1}},
        {"ease-back-out over a sequence",
         [] {
             // The eased progress is above 1 from about t = 0.37 until the end, so the sequence
             // has to come back from beyond its last step and still land on the sum of both moves.
             return EaseBackOut::create(Sequence::create(
                 actions(MoveBy::create(0.5f, {100, 0}), MoveBy::create(0.5f, {0, 100}))));
         },
         60, {{200, 200}, 0, 1, 1}},
        {"repeat-forever keeps the remainder",
         [] {
             return RepeatForever::create(Sequence::create(
                 actions(MoveBy::create(0.1f, {10, 0}), MoveBy::create(0.1f, {-10, 0}))));
         },
         // 2.5 cycles of 0.2 s: halfway through a cycle, i.e. at +10.
         30, {{110, 100}, 0, 1, 1}},
        {"repeat-forever with a cycle that is not a whole number of frames",
         [] {
             // A cycle is one and a half frames long, so two frames out of three complete one.
             // Restarting at the next frame edge would lose the remainder and give 30 moves
             // instead of 40. The move of zero length must still apply its whole distance.
             return RepeatForever::create(
                 Sequence::create(actions(DelayTime::create(0.025f), MoveBy::create(0.0f, {1, 0}))));
         },
         // 1 s = 40 cycles of 0.025 s.
         60, {{140, 100}, 0, 1, 1}},
    };
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionTable, ::testing::ValuesIn(actionCases()),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             // GoogleTest takes only letters, digits and underscores in parameter
                             // names: "move-to quarter" becomes "move_to_quarter". The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (auto& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace

TEST(ActionTiming, IdleWiggleCycleRepeatsEveryTwoPointEightSeconds) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    // One cycle is 1 + 4 * 0.1 + 2 * 0.2 + 1 = 2.8 s, or 168 frames, which is the distance between
    // the cycle starts below. Time lost at any hand-over would add up and show in the later
    // cycles.
    n->runAction(RepeatForever::create(Sequence::create(actions(
        DelayTime::create(1.f), RotateTo::create(0.1f, 5), RotateTo::create(0.1f, 0),
        RotateTo::create(0.1f, -5), RotateTo::create(0.1f, 0), ScaleTo::create(0.2f, 1.1f),
        ScaleTo::create(0.2f, 1.0f), DelayTime::create(1.f)))));
    // 1.05 s into a cycle: halfway through the first rotation.
    std::vector<int> cycleStarts = {0, 168, 336, 504};
    for (int start : cycleStarts) {
        // frames() takes a relative count, so the frames already run are subtracted. The first
        // cycle stops at frame 63 + 9 + 15 = 87, so the second needs 168 + 63 - 87 = 144 more.
        env.frames(start + 63 - static_cast<int>(Director::getInstance()->getFrameCount()));
        EXPECT_NEAR(n->getRotation(), 2.5f, 1e-3) << "cycle from frame " << start;
        env.frames(9);  // 1.2 s: -> 0 done, -5 starting
        EXPECT_NEAR(n->getRotation(), 0.f, 1e-3);
        env.frames(15);  // 1.45 s: a quarter of the way to scale 1.1
        EXPECT_NEAR(n->getScale(), 1.025f, 1e-4);
    }
}

TEST(ActionTiming, SequenceCallbackRunsAtItsTurnAndOnlyOnce) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    std::vector<unsigned long> calls;
    n->runAction(Sequence::create(actions(
        DelayTime::create(0.5f),
        CallFunc::create([&] { calls.push_back(Director::getInstance()->getFrameCount()); }),
        DelayTime::create(0.5f))));
    // Twice the length of the sequence, so that a second call would have time to show.
    env.frames(120);
    ASSERT_EQ(calls.size(), 1u);
    // 0.5 s is 30 frames, and the counter already includes the current frame while that frame's
    // actions run.
    EXPECT_EQ(calls[0], 30u);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << "finished actions are removed";
}

TEST(ActionTiming, FinishedActionsAreRemovedAndRunningOnesCounted) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    n->runAction(MoveBy::create(0.1f, {1, 0}));
    n->runAction(RepeatForever::create(RotateTo::create(0.1f, 10)));
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    // 0.1 s is 6 frames: the move must be gone within the very frame that ends it, while the
    // repeat, whose cycle ends in the same frame, stays.
    env.frames(6);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST(ActionPause, ActionsStopWhileTheNodeIsPausedAndResumeWhereTheyWere) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* parent = scene->addChild(Node::create());
    Node* child = parent->addChild(Node::create());
    parent->runAction(MoveBy::create(1.f, {60, 0}));
    child->runAction(MoveBy::create(1.f, {60, 0}));
    env.frames(30);
    parent->pause();
    // The parent stands still at 30 while the child finishes its own 60. Positions are relative to
    // the parent, so the parent's move does not show in the child's. After the resume, 15 frames
    // add the next quarter, up to 45.
    env.frames(30);
    EXPECT_NEAR(parent->getPositionX(), 30.f, 1e-3);
    EXPECT_NEAR(child->getPositionX(), 60.f, 1e-3) << "a child is not paused with its parent";
    parent->resume();
    env.frames(15);
    EXPECT_NEAR(parent->getPositionX(), 45.f, 1e-3);
}

TEST(ActionSafety, CallbacksMayStopRunOrRemoveActions) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    Node* other = scene->addChild(Node::create());
    other->runAction(MoveBy::create(10.f, {100, 0}));
    int moves = 0;
    // The callback stops every action of its own node (itself included), starts a
    // new one and stops the other node's action.
    n->runAction(Sequence::create(actions(
        DelayTime::create(0.1f), CallFunc::create([&] {
            // The callback goes on using its captures after stopping the sequence it belongs to,
            // so the running action has to stay alive until the callback returns.
            n->stopAllActions();
            other->stopAllActions();
            n->runAction(RepeatForever::create(
                Sequence::create(actions(DelayTime::create(0.1f), CallFunc::create([&] { ++moves; })))));
        }),
        MoveBy::create(1.f, {500, 0}))));
    env.frames(60);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.f) << "the rest of the stopped sequence did not run";
    // The other node gains 100 / 600 per frame: 0.83 after five frames, about 1 after the sixth,
    // in which it is stopped. Left running for all 60 frames it would stand at 10.
    EXPECT_LT(other->getPositionX(), 1.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // Started in frame 6's action phase, it runs from frame 7: fires at frames 12, 18, ... 60.
    EXPECT_EQ(moves, 9);
}

TEST(ActionSafety, ACallbackMayRemoveItsOwnNode) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* n = scene->addChild(Node::create());
    n->runAction(Sequence::create(
        actions(DelayTime::create(0.05f), CallFunc::create([n] { n->removeFromParent(); }),
                MoveBy::create(1.f, {10, 0}))));
    // The node leaves in frame 3; the frames after it check that the pending move is not run on
    // it. The scene is asked for the result because n may no longer exist.
    env.frames(10);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(Animate, ShowsEachFrameForItsDelayAndTheSizeFollows) {
    HeadlessEnv env;
    eng::testing::TempDir dir;
    // The widths differ so that the content size tells which image is showing.
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("a.png"), 10, 10));
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("b.png"), 20, 10));
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("c.png"), 30, 10));
    FileUtils::getInstance()->addSearchPath(dir.path());
    Scene* scene = env.runScene(Scene::create());
    Sprite* s = scene->addChild(Sprite::create("a.png"));
    s->runAction(Animate::create({"a.png", "b.png", "c.png"}, 0.1f));
    std::vector<std::string> shown;
    for (int i = 0; i < 20; ++i) {
        env.frame();
        shown.push_back(s->getTextureName());
    }
    // Frame i shows from 0.1 s * i on: frames 1-5 a, 6-11 b, 12.. c.
    for (int f = 1; f <= 20; ++f) {
        // Frame 6 falls on 0.1 s and already shows b; frame 12 falls on 0.2 s and shows c. The
        // animation is over at frame 18, so frames 19 and 20 check that the last image stays.
        const char* want = f < 6 ? "a.png" : f < 12 ? "b.png" : "c.png";
        EXPECT_EQ(shown[f - 1], want) << "frame " << f;
    }
    EXPECT_EQ(s->getContentSize(), Size(30, 10));
}

// A position set from outside while a move runs is kept: the move goes on
// from there instead of pulling the node back onto its old path.
TEST(ActionStacking, MovesKeepAnOutsideChangeOfPosition) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Action>()> make;
        // After half of the move x is 30; the jolt makes it 1030 and the second half 1060. An
        // action that held on to its old path would end at 60. For the jump, y is at its peak of
        // 30 when 500 is added, and the way down takes just those 30 off again.
        Vec2 expectedAtEnd;  // start (0,0), moved by (+1000, +500) halfway
    };
    const Case cases[] = {
        {"move-to", [] { return MoveTo::create(1.f, {60, 0}); }, {1060, 500}},
        {"move-by", [] { return MoveBy::create(1.f, {60, 0}); }, {1060, 500}},
        {"jump-to", [] { return JumpTo::create(1.f, {60, 0}, 30, 1); }, {1060, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessEnv env;
        Scene* scene = env.runScene(Scene::create());
        Node* n = scene->addChild(Node::create());
        n->runAction(c.make());
        env.frames(30);
        n->setPosition(n->getPosition() + Vec2{1000, 500});
        // Ten frames more than the move needs, so the finished action must have been removed and
        // must not move the node any further.
        env.frames(40);
        // The tolerance is wider than in the table above because floats near 1000 are spaced more
        // coarsely and each step rounds.
        EXPECT_NEAR(n->getPositionX(), c.expectedAtEnd.x, 1e-2);
        EXPECT_NEAR(n->getPositionY(), c.expectedAtEnd.y, 1e-2);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}
