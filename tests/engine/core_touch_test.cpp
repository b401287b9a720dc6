// Touch dispatch: scene-graph priority, claiming, swallowing, paused and
// removed listeners, transitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// One log shared by the listeners of a test, so a check covers the order across listeners as well
// as what each one got.
struct Recorder {
    std::vector<std::string> events;
};

// Adds a listener named `name` on `n` that claims when `claim` and records
// every call as "name:phase".
EventListenerTouchOneByOne* listen(Node* n, const std::string& name, Recorder& r, bool claim,
                                   bool swallow = false) {
    // The new listener is moved into the node at the end, so it is fully set up first and callers
    // go on with the returned pointer.
    auto l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    // The name and the claim flag are copied because the callbacks run after this function has
    // returned. The recorder is held by reference and must still exist whenever a touch is
    // delivered.
    l->onTouchBegan = [&r, name, claim](Touch*, Event*) {
        r.events.push_back(name + ":began");
        return claim;
    };
    l->onTouchMoved = [&r, name](Touch*, Event*) { r.events.push_back(name + ":moved"); };
    l->onTouchEnded = [&r, name](Touch*, Event*) { r.events.push_back(name + ":ended"); };
    // The cast gives callers the touch listener type back, so one can be adjusted after it is
    // attached, as the filtering test does with setEnabled(false).
    return static_cast<EventListenerTouchOneByOne*>(n->addEventListener(std::move(l)));
}

using Events = std::vector<std::string>;

}  // namespace

// No listener claims here, so the touch travels through all six and the log shows the whole order.
// It is the drawing order reversed: scene, under, back, child, front, top are drawn in that
// sequence. Listeners are added in another order, so the order of adding them cannot produce the
// expected result.
TEST(TouchPriority, WhatIsDrawnOnTopIsAskedFirst) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* back = s->addChild(Node::create(), 0);
    Node* front = s->addChild(Node::create(), 0);      // later: drawn over back
    Node* top = s->addChild(Node::create(), 5);        // higher z, added first below
    Node* child = back->addChild(Node::create(), 0);   // drawn over its parent
    Node* under = back->addChild(Node::create(), -1);  // drawn before its parent
    listen(back, "back", r, false);
    listen(front, "front", r, false);
    listen(top, "top", r, false);
    listen(child, "child", r, false);
    listen(under, "under", r, false);
    listen(s, "scene", r, false);
    env.tap({1, 1});
    env.frame();
    EXPECT_EQ(r.events, (Events{"top:began", "front:began", "child:began", "back:began",
                                "under:began", "scene:began"}));
}

// b was added later and is asked first. Its false return costs it the move and the end but lets
// the touch go on to a. All three phases are queued before a single frame and must still arrive
// separately and in order.
TEST(TouchClaiming, OnlyClaimingListenersGetMovesAndEnd) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* a = s->addChild(Node::create());
    Node* b = s->addChild(Node::create());
    listen(a, "a", r, true);
    listen(b, "b", r, false);
    env.touchBegan({5, 5});
    env.touchMoved({6, 6});
    env.touchEnded({7, 7});
    env.frame();
    EXPECT_EQ(r.events, (Events{"b:began", "a:began", "a:moved", "a:ended"}));
}

TEST(TouchClaiming, SwallowingStopsTheTouchBelowButNonSwallowingSharesIt) {
    // Each pass builds a new environment and log, so the swallow flag is the only difference
    // between the two runs.
    for (bool swallow : {true, false}) {
        HeadlessEnv env;
        Scene* s = env.runScene(Scene::create());
        Recorder r;
        Node* below = s->addChild(Node::create());
        Node* above = s->addChild(Node::create());
        // Both listeners claim, so a missing "below" entry can only come from swallowing, not from
        // a refusal.
        listen(below, "below", r, true);
        listen(above, "above", r, true, swallow);
        env.tap({1, 1});
        env.frame();
        if (swallow)
            EXPECT_EQ(r.events, (Events{"above:began", "above:ended"}));
        else
            EXPECT_EQ(r.events, (Events{"above:began", "below:began", "above:ended", "below:ended"}));
    }
}

TEST(TouchClaiming, TouchLocationsAreThoseQueued) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    std::vector<Vec2> seen;
    auto l = EventListenerTouchOneByOne::create();
    // Returning true is needed, as a listener that does not claim gets no move or end and the list
    // would stop after one entry.
    l->onTouchBegan = [&](Touch* t, Event*) { seen.push_back(t->getLocation()); return true; };
    l->onTouchMoved = [&](Touch* t, Event*) { seen.push_back(t->getLocation()); };
    l->onTouchEnded = [&](Touch* t, Event*) {
        seen.push_back(t->getLocation());
        // The end adds two entries, so three events give four locations. The last must still be
        // {10, 20}, the point of the beginning, even after the move to {30, 40}.
        seen.push_back(t->getStartLocation());
    };
    s->addEventListener(std::move(l));
    env.touchBegan({10, 20});
    env.frame();
    env.touchMoved({30, 40});
    env.frame();
    env.touchEnded({50, 60});
    env.frame();
    EXPECT_EQ(seen, (std::vector<Vec2>{{10, 20}, {30, 40}, {50, 60}, {10, 20}}));
}

TEST(TouchFiltering, PausedDisabledAndRemovedListenersAreSkipped) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* paused = s->addChild(Node::create());
    Node* disabled = s->addChild(Node::create());
    Node* removed = s->addChild(Node::create());
    // This node is on top and does not claim, so it proves the tap was delivered without keeping
    // it from the nodes below.
    Node* live = s->addChild(Node::create());
    listen(paused, "paused", r, true);
    // Three different ways to be skipped: the flag on the listener, the pause on the node, and
    // removal from the tree.
    listen(disabled, "disabled", r, true)->setEnabled(false);
    listen(removed, "removed", r, true);
    listen(live, "live", r, false);
    paused->pause();
    removed->removeFromParent();
    env.tap({1, 1});
    env.frame();
    EXPECT_EQ(r.events, (Events{"live:began"}));
    // Resumed: it gets touches again.
    paused->resume();
    // Clearing the log keeps the first tap out of the second check, where the disabled and removed
    // listeners must still be silent.
    r.events.clear();
    env.tap({1, 1});
    env.frame();
    EXPECT_EQ(r.events, (Events{"live:began", "paused:began", "paused:ended"}));
}

TEST(TouchFiltering, AHandlerThatPausesTheLayerBelowStopsItGettingTheTouch) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* layer = s->addChild(Node::create());
    Node* panel = s->addChild(Node::create());
    listen(layer, "layer", r, true);
    auto l = EventListenerTouchOneByOne::create();
    // The panel neither claims nor swallows, so only the pause can keep the layer out. The paused
    // state therefore has to be looked at when a listener's turn comes, not just once before the
    // touch is handed round.
    l->onTouchBegan = [&](Touch*, Event*) {
        r.events.push_back("panel:began");
        layer->pause();
        return false;
    };
    panel->addEventListener(std::move(l));
    env.tap({1, 1});
    env.frame();
    EXPECT_EQ(r.events, (Events{"panel:began"}));
}

TEST(TouchFiltering, AClaimingNodeRemovedBeforeTheEndIsForgotten) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* a = s->addChild(Node::create());
    listen(a, "a", r, true);
    env.touchBegan({1, 1});
    // This frame delivers the beginning, so a has already claimed the touch when it is removed.
    env.frame();
    a->removeFromParent();
    env.frame();  // a is destroyed here
    // The touch goes on without its claimer, and neither call may reach the destroyed node's
    // listener.
    env.touchMoved({2, 2});
    env.touchEnded({2, 2});
    env.frame();
    EXPECT_EQ(r.events, (Events{"a:began"}));
}

TEST(TouchPriority, ListenersOfOneNodeKeepTheOrderTheyWereAdded) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Recorder r;
    Node* n = s->addChild(Node::create());
    listen(n, "first", r, false);
    listen(n, "second", r, false);
    // The scene has no listener of its own, so the list holds just the two of n. Within one node
    // the earlier listener goes first, the reverse of siblings, where the later one does.
    auto order = TouchDispatcher::listenersInPriorityOrder(*s);
    ASSERT_EQ(order.size(), 2u);
    env.tap({0, 0});
    env.frame();
    EXPECT_EQ(r.events, (Events{"first:began", "second:began"}));
}

// Two fingers are two touches at once, each with its own moves and end; a
// touch held still for the hold time is a long press, once, and one that
// wanders or ends before it is none.
TEST(TouchGestures, TwoFingersAtOnceAndALongPressOnlyWhenHeldStill) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    std::vector<std::string> seen;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back("began" + std::to_string(t->getId()));
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) { seen.push_back("moved" + std::to_string(t->getId())); };
    l->onTouchEnded = [&](Touch* t, Event*) { seen.push_back("ended" + std::to_string(t->getId())); };
    l->onTouchHeld = [&](Touch* t, Event*) { seen.push_back("held" + std::to_string(t->getId())); };
    s->addEventListener(std::move(l));
    Director* d = Director::getInstance();
    // Hold time in frames at 60 a second, rounded down by the cast, with two frames of margin. A
    // hold of 0.5 s would give 30 + 2 = 32.
    const int holdFrames = static_cast<int>(kHoldSeconds * 60.f) + 2;

    // finger 1 held still (a small tremble within the reach), finger 2 wanders off
    d->queueTouchBegan(1, {100, 100});
    d->queueTouchBegan(2, {300, 300});
    env.frame();
    // Half the reach still reports a move but keeps the press alive, while twice the reach ends
    // finger 2's chance of one.
    d->queueTouchMoved(1, {100 + kHoldReach / 2, 100});
    d->queueTouchMoved(2, {300 + kHoldReach * 2, 300});
    // Waiting twice the needed time shows that held1 is not repeated and that finger 2, now
    // resting at its new place, gets no late press.
    for (int i = 0; i < holdFrames * 2; ++i) env.frame();
    d->queueTouchEnded(1, {100, 100});
    d->queueTouchEnded(2, {300, 300});
    env.frame();
    EXPECT_EQ(seen, (Events{"began1", "began2", "moved1", "moved2", "held1", "ended1", "ended2"}));

    // a touch that ends before the hold time is a plain tap
    seen.clear();
    d->queueTouchBegan(3, {100, 100});
    for (int i = 0; i < holdFrames / 2; ++i) env.frame();
    d->queueTouchEnded(3, {100, 100});
    // Frames keep running past the hold time after the end, so a hold timer left over from the
    // finished touch would show up.
    for (int i = 0; i < holdFrames; ++i) env.frame();
    EXPECT_EQ(seen, (Events{"began3", "ended3"}));
}

TEST(Keys, EveryLiveKeyboardListenerHearsAKeyWithItsModifiers) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Node* on = s->addChild(Node::create());
    Node* paused = s->addChild(Node::create());
    std::vector<std::string> heard;
    for (Node* n : {on, paused}) {
        auto k = EventListenerKeyboard::create();
        // The node pointers are captured by value because n changes with each pass of the loop,
        // while the log is shared by reference.
        k->onKeyPressed = [&heard, n, on](int code, int mods) {
            heard.push_back(std::string(n == on ? "on:" : "paused:") + std::to_string(code) + "/" + std::to_string(mods));
        };
        n->addEventListener(std::move(k));
    }
    paused->pause();
    // Both keys wait for the same frame and must be heard in this order. 'z' is logged as its
    // character code 122, and the second key, queued without modifiers, must show 0 rather than
    // keep the first key's.
    Director::getInstance()->queueKey('z', key::kCtrl);
    Director::getInstance()->queueKey(key::kDelete);
    env.frame();
    EXPECT_EQ(heard, (Events{"on:122/2", "on:261/0"}));
}
