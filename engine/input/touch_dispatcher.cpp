/*
 * Finds the listeners of a scene by walking its node tree, offers them touches and keys, and
 * remembers by touch id who claimed what. began() creates the entry, moved() and advance() reach
 * the claimants through tellClaimants(), and ended() removes the entry. Claims are plain pointers,
 * so a listener has to be dropped with forgetListener() or reset() before it dies. Handlers may
 * change the tree or the claims, which is why listeners are checked again right before each call.
 */
#include "engine/input/touch_dispatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/base/context.h"
#include "engine/base/deferred.h"
#include "engine/input/event_listener.h"
#include "engine/scene/layer.h"

namespace eng {
namespace {

// Collects listeners of a type in draw order: children with negative z, the
// node, then the other children.
template <typename L>
void collect(Node& n, EventListener::Type type, std::vector<L*>& out) {
    // Skips the node's whole subtree, not just its own listeners.
    if (n.isPendingRemoval()) return;
    const auto& kids = n.getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z: the walk stops at the first one that is not
    // negative, and the last loop takes up from there.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collect(*kids[i], type, out);
    // Listeners of one node keep the order they were added in once reversed.
    const auto& ls = n.getEventListeners();
    for (auto it = ls.rbegin(); it != ls.rend(); ++it)
        if ((*it)->getType() == type) out.push_back(static_cast<L*>(it->get()));
    for (; i < kids.size(); ++i) collect(*kids[i], type, out);
}

// Asked right before each handler call, because an earlier handler may have disabled the listener
// or paused or removed its node.
bool live(EventListener* l) {
    Node* owner = l->getOwner();
    return l->isEnabled() && owner && owner->isRunning() && !owner->isPaused() &&
           !owner->isPendingRemoval();
}

}  // namespace

TouchDispatcher* TouchDispatcher::getInstance() {
    return &inContext<TouchDispatcher>();
}

std::vector<EventListenerTouchOneByOne*> TouchDispatcher::listenersInPriorityOrder(Scene& scene) {
    std::vector<EventListenerTouchOneByOne*> out;
    collect(scene, EventListener::Type::TouchOneByOne, out);
    // Turns draw order into front-first order. A node with children at z -1 and z 1 is collected
    // as -1, node, 1 and asked as 1, node, -1.
    std::reverse(out.begin(), out.end());
    return out;
}

void TouchDispatcher::began(Scene& scene, int id, Vec2 p) {
    if (scene.isTransition()) return;
    FrameScope scope;
    // A second "began" for a touch still down replaces it.
    active_.erase(id);
    Active& a = active_[id];
    a.touch = Touch(id, p);
    // moved() measures the reach of a long press from this point.
    a.touch.setStartLocation(p);
    Event event;
    for (EventListenerTouchOneByOne* l : listenersInPriorityOrder(scene)) {
        // A handler may pause or remove nodes below it; they are checked when reached.
        if (!live(l) || !l->onTouchBegan) continue;
        if (!l->onTouchBegan(&a.touch, &event)) continue;
        // The handler may have cleared or changed the claims, so the entry is looked up afresh
        // before the claim is added.
        auto it = active_.find(id);
        if (it == active_.end()) return;  // claims were reset by the handler
        it->second.claimedBy.push_back(l);
        if (l->isSwallowTouches()) break;
    }
    // A touch nobody claimed is forgotten, and its later moves and end are ignored.
    auto it = active_.find(id);
    if (it != active_.end() && it->second.claimedBy.empty()) active_.erase(it);
}

void TouchDispatcher::moved(Scene& scene, int id, Vec2 p) {
    if (scene.isTransition()) return;
    auto it = active_.find(id);
    if (it == active_.end()) return;
    FrameScope scope;
    it->second.touch.setLocation(p);
    const Vec2 from = it->second.touch.getStartLocation();
    // Measured from the start, not from the last move, and never unset: coming back does not make
    // a long press possible again. From (100, 100), a move to (112, 100) is exactly 12 and still
    // counts as held; (105, 112) is 13 and does not.
    if (std::hypot(p.x - from.x, p.y - from.y) > kHoldReach) it->second.wandered = true;
    tellClaimants(id, &EventListenerTouchOneByOne::onTouchMoved);
}

void TouchDispatcher::tellClaimants(int id, Handler EventListenerTouchOneByOne::*handler) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Event event;
    // Walks a copy, since handlers may change the real list; each listener is then looked for in
    // the current list before it is told.
    std::vector<EventListenerTouchOneByOne*> claimed = it->second.claimedBy;
    for (EventListenerTouchOneByOne* l : claimed) {
        // A handler may end the touch, or drop a claim of another listener.
        auto again = active_.find(id);
        if (again == active_.end()) return;
        auto& cur = again->second.claimedBy;
        if (std::find(cur.begin(), cur.end(), l) == cur.end()) continue;
        if (live(l) && l->*handler) (l->*handler)(&again->second.touch, &event);
    }
}

void TouchDispatcher::ended(Scene& scene, int id, Vec2 p) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    // The touch is over whatever the handlers do.
    Active a = std::move(it->second);
    // Removed before any handler runs, and also when a transition is running, so no entry outlives
    // its touch.
    active_.erase(it);
    if (scene.isTransition()) return;
    FrameScope scope;
    a.touch.setLocation(p);
    Event event;
    for (EventListenerTouchOneByOne* l : a.claimedBy)
        if (live(l) && l->onTouchEnded) l->onTouchEnded(&a.touch, &event);
}

void TouchDispatcher::advance(Scene& scene, float dt) {
    if (active_.empty() || scene.isTransition()) return;
    std::vector<int> due;
    for (auto& [id, a] : active_) {
        // heldFor also marks a long press as already told. With steps of 0.25 s it reaches 0.5 on
        // the second call and the touch is due; from the third on it is skipped here.
        if (a.wandered || a.heldFor >= kHoldSeconds) continue;
        a.heldFor += dt;
        if (a.heldFor >= kHoldSeconds) due.push_back(id);
    }
    FrameScope scope;
    // The ids were gathered first because a handler may change active_. One whose touch has ended
    // meanwhile is passed over by tellClaimants().
    for (int id : due) tellClaimants(id, &EventListenerTouchOneByOne::onTouchHeld);
}

// Keys are not claimed: one listener's handling does not keep the key from the next.
void TouchDispatcher::key(Scene& scene, int code, int modifiers) {
    if (scene.isTransition()) return;
    FrameScope scope;
    std::vector<EventListenerKeyboard*> ls;
    collect(scene, EventListener::Type::Keyboard, ls);
    std::reverse(ls.begin(), ls.end());
    for (EventListenerKeyboard* l : ls)
        if (live(l) && l->onKeyPressed) l->onKeyPressed(code, modifiers);
}

// Fingers still down are unknown afterwards, so their moves and ends do nothing until they begin
// again.
void TouchDispatcher::reset() { active_.clear(); }

// The touch stays active for its other claimants, even if none is left.
void TouchDispatcher::forgetListener(EventListener* listener) {
    for (auto& [id, a] : active_) {
        auto& v = a.claimedBy;
        v.erase(std::remove(v.begin(), v.end(), listener), v.end());
    }
}

}  // namespace eng
