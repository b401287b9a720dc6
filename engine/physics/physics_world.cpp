// The physics world of a scene: a Chipmunk space stepped in fixed 1/60 s
// steps, the contact rules, and the node sync after the steps.
#include <chipmunk/chipmunk.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/base/log.h"
#include "engine/input/event_listener.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace eng {

using namespace physics_detail;

namespace {

// Solver settings. Piles of boxes and polygons have to stand still for the
// whole 40 s of a level: enough iterations for a stack of ten, a small slop so
// the stack does not sink, and sleeping so a settled pile stops jittering (and
// costs next to nothing to simulate). A pile falls asleep once every body in
// it has moved slower than 10 points a second (a sixth of a point a frame) for
// half a second; Chipmunk's own threshold (gravity times one step, 2.5 points
// a second here) kept a gently rocking pile awake for up to ten seconds.
constexpr int kIterations = 30;
constexpr double kCollisionSlop = 0.02;
constexpr double kSleepTime = 0.5;
constexpr double kIdleSpeed = 10.0;
// A stall of more than a second of physics is dropped rather than caught up.
constexpr int kMaxStepsPerFrame = 60;

cpBool beginHandler(cpArbiter* arb, cpSpace*, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arb, a, b);
    auto* sa = static_cast<PhysicsShape*>(cpShapeGetUserData(a));
    auto* sb = static_cast<PhysicsShape*>(cpShapeGetUserData(b));
    if (!sa || !sb) return cpFalse;  // a body that left during this step
    return static_cast<PhysicsWorld*>(data)->contactBegin(sa, sb) ? cpTrue : cpFalse;
}

// A Chipmunk built with its debug checks prints a two-line banner on stdout
// the first time a space is made. stdout carries only the game's results (a
// replay's outcome line), so that first space is made with stdout pointed at
// stderr.
cpSpace* newSpace() {
    static bool bannerDone = false;
    if (bannerDone) return cpSpaceNew();
    bannerDone = true;
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        return cpSpaceNew();
    }
    cpSpace* s = cpSpaceNew();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return s;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
    cpSpace* s = newSpace();
    cpSpaceSetUserData(s, this);
    cpSpaceSetIterations(s, kIterations);
    cpSpaceSetGravity(s, cpv(0.0, -98.0));
    cpSpaceSetCollisionSlop(s, kCollisionSlop);
    cpSpaceSetSleepTimeThreshold(s, kSleepTime);
    cpSpaceSetIdleSpeedThreshold(s, kIdleSpeed);
    cpCollisionHandler* h = cpSpaceAddDefaultCollisionHandler(s);
    h->beginFunc = beginHandler;
    h->userData = this;
    space_ = s;
}

PhysicsWorld::~PhysicsWorld() {
    cpSpace* s = spc(space_);
    deferred_.clear();
    for (PhysicsBody* b : bodies_) {
        if (b->inSpace_) {
            for (auto& sh : b->shapes_) cpSpaceRemoveShape(s, shp(sh->cpShape_));
            cpSpaceRemoveBody(s, bod(b->cpBody_));
            b->inSpace_ = false;
        }
        b->world_ = nullptr;
    }
    bodies_.clear();
    flush();
    cpSpaceFree(s);
}

void PhysicsWorld::setGravity(Vec2 g) { cpSpaceSetGravity(spc(space_), cpv(g.x, g.y)); }

Vec2 PhysicsWorld::getGravity() const {
    cpVect g = cpSpaceGetGravity(spc(space_));
    return {static_cast<float>(g.x), static_cast<float>(g.y)};
}

int PhysicsWorld::getIterations() const { return cpSpaceGetIterations(spc(space_)); }

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.f)) return;
    accumulator_ += dt;
    const double fixed = kFixedStep;
    int steps = 0;
    while (accumulator_ + 1e-9 >= fixed) {
        if (steps == kMaxStepsPerFrame) {
            accumulator_ = 0.0;
            break;
        }
        locked_ = true;
        cpSpaceStep(spc(space_), fixed);
        locked_ = false;
        flush();
        accumulator_ -= fixed;
        ++steps;
    }
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    if (steps > 0) syncNodes();
}

void PhysicsWorld::syncNodes() {
    for (PhysicsBody* b : bodies_) {
        if (!b->inSpace_ || !b->dynamic_ || !b->node_) continue;
        if (cpBodyIsSleeping(bod(b->cpBody_))) continue;
        b->pullNodeTransform();
    }
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->world_ == this) return;
    if (body->world_) body->world_->removeBody(body);
    body->world_ = this;
    bodies_.push_back(body);
    whenUnlocked(body, [this, body] { addToSpace(body); });
}

void PhysicsWorld::addToSpace(PhysicsBody* b) {
    if (b->inSpace_) return;
    b->pushNodeTransform();
    cpSpace* s = spc(space_);
    cpSpaceAddBody(s, bod(b->cpBody_));
    for (auto& sh : b->shapes_) cpSpaceAddShape(s, shp(sh->cpShape_));
    b->inSpace_ = true;
}

void PhysicsWorld::removeFromSpace(PhysicsBody* b) {
    cpSpace* s = spc(space_);
    for (auto& sh : b->shapes_) cpSpaceRemoveShape(s, shp(sh->cpShape_));
    cpSpaceRemoveBody(s, bod(b->cpBody_));
    b->inSpace_ = false;
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this) return;
    forget(body);
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
    if (body->inSpace_) {
        if (!locked_) {
            removeFromSpace(body);
        } else {
            // Chipmunk is mid-step: its objects leave after the step; the body
            // carries on with fresh copies.
            Doomed d{body->cpBody_, {}, true};
            cpBodySetUserData(bod(body->cpBody_), nullptr);
            for (auto& sh : body->shapes_) {
                cpShapeSetUserData(shp(sh->cpShape_), nullptr);
                d.shapes.push_back(sh->cpShape_);
            }
            retire(std::move(d));
            body->inSpace_ = false;
            body->rebuildCp();
        }
    }
    body->world_ = nullptr;
}

void PhysicsWorld::whenUnlocked(PhysicsBody* owner, std::function<void()> fn) {
    if (locked_) deferred_.push_back({owner, std::move(fn)});
    else fn();
}

void PhysicsWorld::forget(PhysicsBody* owner) {
    deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                   [owner](const Deferred& d) { return d.owner == owner; }),
                    deferred_.end());
}

void PhysicsWorld::retire(Doomed d) { doomed_.push_back(std::move(d)); }

void PhysicsWorld::flush() {
    cpSpace* s = spc(space_);
    for (Doomed& d : doomed_) {
        for (void* sh : d.shapes) {
            if (cpSpaceContainsShape(s, shp(sh))) cpSpaceRemoveShape(s, shp(sh));
            cpShapeFree(shp(sh));
        }
        if (d.body) {
            if (d.bodyInSpace && cpSpaceContainsBody(s, bod(d.body))) cpSpaceRemoveBody(s, bod(d.body));
            cpBodyFree(bod(d.body));
        }
    }
    doomed_.clear();
    while (!deferred_.empty()) {
        std::vector<Deferred> ops;
        ops.swap(deferred_);
        for (Deferred& op : ops) op.fn();
    }
}

void PhysicsWorld::collectContactListeners(Node* n, std::vector<EventListenerPhysicsContact*>& out) {
    if (n->isPendingRemoval()) return;
    for (auto& l : n->getEventListeners()) {
        if (l->getType() == EventListener::Type::Contact)
            out.push_back(static_cast<EventListenerPhysicsContact*>(l.get()));
    }
    for (auto& c : n->getChildren()) collectContactListeners(c.get(), out);
}

bool PhysicsWorld::contactBegin(PhysicsShape* a, PhysicsShape* b) {
    const PhysicsBody* A = a->body_;
    const PhysicsBody* B = b->body_;
    bool collide = (A->category_ & B->collision_) && (B->category_ & A->collision_);
    bool report = (A->category_ & B->contactTest_) && (B->category_ & A->contactTest_);
    if (!report) return collide;
    ++contactsReported_;
    std::vector<EventListenerPhysicsContact*> listeners;
    collectContactListeners(&scene_, listeners);
    PhysicsContact contact;
    contact.a_ = a;
    contact.b_ = b;
    bool keep = true;
    for (EventListenerPhysicsContact* l : listeners) {
        Node* owner = l->getOwner();
        if (!l->isEnabled() || !owner || owner->isPaused() || !l->onContactBegin) continue;
        if (!l->onContactBegin(contact)) keep = false;
    }
    return collide && keep;
}

// The physics sample (engine/samples) registers itself at start-up; this
// reference keeps its object file in every binary that has physics.
extern const bool kPhysicsSampleRegistered;
[[gnu::used]] static const bool* const keepPhysicsSample = &kPhysicsSampleRegistered;

// ---- Scene glue -----------------------------------------------------------------

std::unique_ptr<Scene> Scene::createWithPhysics() {
    auto scene = Scene::create();
    scene->setSystem(std::make_unique<PhysicsWorld>(*scene));
    return scene;
}

PhysicsWorld* Scene::getPhysicsWorld() const { return dynamic_cast<PhysicsWorld*>(getSystem()); }

}  // namespace eng
