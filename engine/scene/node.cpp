#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action/action.h"
#include "engine/base/context.h"
#include "engine/base/deferred.h"
#include "engine/base/portable_math.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/layer.h"

namespace eng {

namespace {
// Accumulated time within this much of an interval counts as the interval:
// 30 frames of 1/60 s make exactly half a second.
constexpr double kTimeTolerance = 1e-6;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

struct Node::Timer {
    std::string key;
    TimerCallback callback;
    double interval = 0.0;
    double elapsed = 0.0;
    bool once = false;
    bool dead = false;
};

Node::Node() = default;

Node::~Node() {
    if (running_ && body_) body_->nodeExited();
    forgetListeners();
    for (auto& a : actions_)
        if (a) a->stop();
    // Children go before the body and listeners of this node.
    children_.clear();
}

std::unique_ptr<Node> Node::create() {
    auto n = std::make_unique<Node>();
    if (!n->init()) return nullptr;
    return n;
}

// ---- transform ----------------------------------------------------------------

void Node::setPosition(Vec2 p) {
    position_ = p;
    if (body_) body_->nodeTransformChanged();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    if (body_) body_->nodeTransformChanged();
}

void Node::setTransformFromBody(Vec2 position, float rotationDegrees) {
    position_ = position;
    rotation_ = rotationDegrees;
}

Affine Node::getNodeToParentTransform() const {
    // Clockwise rotation in a y-up space.
    // (the portable functions: a piece's box and its body's moves by code
    // come from this transform, so it is the same on every machine too)
    const float rad = rotation_ * kPi / 180.f;
    const float cs = static_cast<float>(portable::cos(rad));
    const float sn = static_cast<float>(portable::sin(rad));
    Affine t;
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    return transformRect(Rect(0.f, 0.f, contentSize_.width, contentSize_.height),
                         getNodeToParentTransform());
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return getNodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// ---- children -------------------------------------------------------------------

void Node::addChildNode(std::unique_ptr<Node> child, int zOrder) {
    if (!child) return;
    Node* raw = child.get();
    raw->parent_ = this;
    raw->zOrder_ = zOrder;
    raw->orderOfArrival_ = nextArrival_++;
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    raw->noteWork(raw->ownWork() | raw->workBelow_);
    if (raw->pendingRemoval_ || raw->descendantRemoval_) markDescendantRemoval();
    if (running_) raw->onEnter(scene_);
}

void Node::markDescendantRemoval() {
    for (Node* n = this; n && !n->descendantRemoval_; n = n->parent_) n->descendantRemoval_ = true;
}

void Node::removeFromParent() {
    if (pendingRemoval_) return;
    pendingRemoval_ = true;
    if (parent_) parent_->markDescendantRemoval();
}

void Node::detachChildren(bool deferDestruction) {
    std::vector<std::unique_ptr<Node>> kids;
    kids.swap(children_);
    for (auto& c : kids) {
        if (c->running_) c->onExit();
        c->parent_ = nullptr;
    }
    for (auto& c : kids) {
        if (deferDestruction)
            destroyLater(std::shared_ptr<Node>(std::move(c)));
        else
            c.reset();
    }
}

void Node::removeAllChildren() { detachChildren(true); }

namespace {
// The children snapshots of the walks in progress, stacked in one buffer: a
// walk appends a node's children, visits them by index (a nested walk may
// grow the buffer meanwhile) and drops them on the way out, so a frame
// allocates nothing for them. It is its context's (engine/base/context.h),
// made again if the director's teardown walks a scene after it went.
struct SnapshotStack {
    std::vector<Node*> nodes;
};
std::vector<Node*>& snapshotStack() { return inContext<SnapshotStack>().nodes; }
}  // namespace

template <class F>
void Node::forEachChildSnapshot(F&& visit) {
    if (children_.empty()) return;
    sortChildren();
    std::vector<Node*>& stack = snapshotStack();
    const size_t base = stack.size();
    for (const auto& c : children_) stack.push_back(c.get());
    const size_t end = stack.size();
    for (size_t i = base; i < end; ++i) {
        Node* c = stack[i];
        // A child detached by an earlier sibling's callback is skipped.
        if (c->parent_ == this) visit(c);
    }
    stack.resize(base);
}

// ---- what the frame's walks have to visit -------------------------------------------

uint8_t Node::ownWork() const {
    return (updateScheduled_ ? kUpdateWalk : 0) | (timers_.empty() ? 0 : kTimerWalk) |
           (actions_.empty() ? 0 : kActionWalk);
}

void Node::noteWork(uint8_t walks) {
    // A parent that knows already stops the climb: its ancestors know too.
    for (Node* n = this; walks && n->parent_; n = n->parent_) {
        walks &= static_cast<uint8_t>(~n->parent_->workBelow_);
        n->parent_->workBelow_ |= walks;
    }
}

template <uint8_t Walk>
bool Node::hasWorkFor() const {
    if (workBelow_ & Walk) return true;
    if constexpr (Walk == kUpdateWalk) return updateScheduled_;
    if constexpr (Walk == kTimerWalk) return !timers_.empty();
    if constexpr (Walk == kActionWalk) return !actions_.empty();
    return false;
}

template <uint8_t Walk, class F>
void Node::walkChildren(F&& tick) {
    if (!(workBelow_ & Walk)) return;
    // Learnt again from the children as the walk passes them; work gained
    // meanwhile below this node sets the bit again through noteWork.
    workBelow_ &= static_cast<uint8_t>(~Walk);
    bool below = false;
    forEachChildSnapshot([&](Node* c) {
        // Asked when its turn comes: an earlier callback may have given it work.
        if (c->hasWorkFor<Walk>()) tick(c);
        below = below || c->hasWorkFor<Walk>();
    });
    if (below) workBelow_ |= Walk;
}

void Node::sweepRemoved() {
    if (!descendantRemoval_) return;
    descendantRemoval_ = false;
    // Detach first, then tell them: an onExit may touch this node's children.
    std::vector<std::unique_ptr<Node>> removed;
    for (auto it = children_.begin(); it != children_.end();) {
        if ((*it)->pendingRemoval_) {
            removed.push_back(std::move(*it));
            it = children_.erase(it);
        } else {
            ++it;
        }
    }
    forEachChildSnapshot([](Node* c) { c->sweepRemoved(); });
    for (auto& r : removed) {
        if (r->running_) r->onExit();
        r->parent_ = nullptr;
        destroyLater(std::shared_ptr<Node>(std::move(r)));
    }
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const auto& x, const auto& y) {
        if (x->zOrder_ != y->zOrder_) return x->zOrder_ < y->zOrder_;
        return x->orderOfArrival_ < y->orderOfArrival_;
    });
    childrenDirty_ = false;
}

const std::vector<std::unique_ptr<Node>>& Node::getChildren() const {
    sortChildren();
    return children_;
}

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    zOrder_ = z;
    // A re-ordered node goes after the others of its new z.
    if (parent_) {
        orderOfArrival_ = parent_->nextArrival_++;
        parent_->childrenDirty_ = true;
    }
}

Scene* Node::getScene() const { return running_ ? scene_ : nullptr; }

// ---- scheduler --------------------------------------------------------------------

void Node::schedule(TimerCallback cb, float interval, const std::string& key) {
    unschedule(key);
    auto t = std::make_unique<Timer>();
    t->key = key;
    t->callback = std::move(cb);
    t->interval = interval > 0.f ? interval : 0.0;
    timers_.push_back(std::move(t));
    noteWork(kTimerWalk);
}

void Node::scheduleOnce(TimerCallback cb, float delay, const std::string& key) {
    unschedule(key);
    auto t = std::make_unique<Timer>();
    t->key = key;
    t->callback = std::move(cb);
    t->interval = delay > 0.f ? delay : 0.0;
    t->once = true;
    timers_.push_back(std::move(t));
    noteWork(kTimerWalk);
}

void Node::unschedule(const std::string& key) {
    for (auto& t : timers_) {
        if (!t->dead && t->key == key) {
            t->dead = true;
            timersDirty_ = true;
        }
    }
    compactTimers();
}

bool Node::isScheduled(const std::string& key) const {
    for (const auto& t : timers_)
        if (!t->dead && t->key == key) return true;
    return false;
}

void Node::scheduleUpdate() {
    updateScheduled_ = true;
    noteWork(kUpdateWalk);
}
void Node::unscheduleUpdate() { updateScheduled_ = false; }

void Node::unscheduleAllCallbacks() {
    for (auto& t : timers_) t->dead = true;
    timersDirty_ = !timers_.empty();
    updateScheduled_ = false;
    compactTimers();
}

void Node::compactTimers() {
    // A timer's callback may be running right now; it is dropped after the tick.
    if (timersTicking_ || !timersDirty_) return;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
                  timers_.end());
    timersDirty_ = false;
}

void Node::tickUpdates(float dt) {
    if (updateScheduled_ && ticksThisFrame()) update(dt);
    walkChildren<kUpdateWalk>([dt](Node* c) { c->tickUpdates(dt); });
}

void Node::tickTimers(float dt) {
    if (!timers_.empty() && ticksThisFrame()) {
        timersTicking_ = true;
        // Timers scheduled by these callbacks start counting next frame.
        size_t n = timers_.size();
        for (size_t i = 0; i < n && ticksThisFrame(); ++i) {
            Timer* t = timers_[i].get();
            if (t->dead) continue;
            t->elapsed += dt;
            if (t->interval <= 0.0) {
                // No interval: once per frame.
                if (t->once) t->dead = timersDirty_ = true;
                t->callback(dt);
                continue;
            }
            while (!t->dead && t->elapsed + kTimeTolerance >= t->interval && ticksThisFrame()) {
                t->elapsed -= t->interval;
                if (t->elapsed < 0.0) t->elapsed = 0.0;
                if (t->once) t->dead = timersDirty_ = true;
                // The callback may unschedule this timer; it stays alive until the tick ends.
                TimerCallback& cb = t->callback;
                cb(static_cast<float>(t->interval));
            }
        }
        timersTicking_ = false;
        compactTimers();
    }
    walkChildren<kTimerWalk>([dt](Node* c) { c->tickTimers(dt); });
}

void Node::tickScheduler(float dt) {
    FrameScope scope;
    // Per-frame updates of the whole tree come first, then the timers.
    tickUpdates(dt);
    tickTimers(dt);
}

// ---- actions -------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    actions_.push_back(std::move(action));
    noteWork(kActionWalk);
    raw->startWithTarget(this);
    return raw;
}

void Node::stopAllActions() {
    for (auto& a : actions_) {
        if (!a) continue;
        a->stop();
        destroyLater(std::shared_ptr<Action>(std::move(a)));
    }
    if (!actionsTicking_) actions_.clear();
}

void Node::stopAction(Action* action) {
    auto it = std::find_if(actions_.begin(), actions_.end(),
                           [action](const auto& a) { return a.get() == action; });
    if (it == actions_.end()) return;
    (*it)->stop();
    destroyLater(std::shared_ptr<Action>(std::move(*it)));
    if (!actionsTicking_) actions_.erase(it);
}

size_t Node::getNumberOfRunningActions() const {
    size_t n = 0;
    for (const auto& a : actions_)
        if (a) ++n;
    return n;
}

void Node::tickActions(float dt) {
    FrameScope scope;
    tickActionsTree(dt);
}

void Node::tickActionsTree(float dt) {
    if (!actions_.empty() && ticksThisFrame()) {
        actionsTicking_ = true;
        // Actions started by these steps begin with the next frame.
        size_t n = actions_.size();
        for (size_t i = 0; i < n && ticksThisFrame(); ++i) {
            Action* a = actions_[i].get();
            if (!a) continue;
            a->step(dt);
            if (actions_[i].get() == a && a->isDone()) {
                a->stop();
                destroyLater(std::shared_ptr<Action>(std::move(actions_[i])));
            }
        }
        actionsTicking_ = false;
        actions_.erase(std::remove(actions_.begin(), actions_.end(), nullptr), actions_.end());
    }
    walkChildren<kActionWalk>([dt](Node* c) { c->tickActionsTree(dt); });
}

// ---- listeners -------------------------------------------------------------------------

EventListener* Node::addEventListener(std::unique_ptr<EventListener> listener) {
    if (!listener) return nullptr;
    listener->setOwner(this);
    listeners_.push_back(std::move(listener));
    EventListener* l = listeners_.back().get();
    if (running_) tellScene(*l, true);
    return l;
}

void Node::tellScene(EventListener& l, bool entered) {
    if (!scene_ || l.getType() != EventListener::Type::Contact) return;
    auto* contact = static_cast<EventListenerPhysicsContact*>(&l);
    if (entered)
        scene_->addContactListener(contact);
    else
        scene_->removeContactListener(contact);
}

void Node::forgetListeners() {
    for (auto& l : listeners_) {
        TouchDispatcher::getInstance()->forgetListener(l.get());
        if (running_) tellScene(*l, false);
    }
}

// ---- drawing and lifecycle ---------------------------------------------------------------

void Node::visit(Renderer& r, const Affine& parentToWorld) {
    if (!visible_ || pendingRemoval_) return;
    Affine world = parentToWorld * getNodeToParentTransform();
    sortChildren();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(r, world);
    draw(r, world);
    for (; i < children_.size(); ++i) children_[i]->visit(r, world);
}

void Node::onEnter(Scene* scene) {
    running_ = true;
    scene_ = scene;
    for (auto& l : listeners_) tellScene(*l, true);
    if (body_) body_->nodeEntered(scene);
    forEachChildSnapshot([scene](Node* c) {
        if (!c->running_) c->onEnter(scene);
    });
}

void Node::onExit() {
    forEachChildSnapshot([](Node* c) {
        if (c->running_) c->onExit();
    });
    if (body_) body_->nodeExited();
    forgetListeners();
    running_ = false;
    scene_ = nullptr;
}

// Only stores the link: setPhysicsBody registers the body with the world.
void Node::setBodyLink(std::unique_ptr<NodeBodyLink> link) { body_ = std::move(link); }

}  // namespace eng
