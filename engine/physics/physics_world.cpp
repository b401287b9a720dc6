// The physics world of a scene: a Chipmunk space stepped in fixed 1/60 s
// steps, the contact rules, and the node sync after the steps.
#include <chipmunk/chipmunk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/frame.h"
#include "engine/base/log.h"
#include "engine/base/portable_math.h"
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
// Chipmunk's own default, 10 % of an overlap left after 1/60 s, set here
// rather than left to the compiler that built Chipmunk to work out.
const double kCollisionBias = portable::pow(static_cast<double>(1.0f - 0.1f), 60.0);

cpBool beginHandler(cpArbiter* arb, cpSpace*, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arb, a, b);
    auto* sa = static_cast<PhysicsShape*>(cpShapeGetUserData(a));
    auto* sb = static_cast<PhysicsShape*>(cpShapeGetUserData(b));
    if (!sa || !sb) return cpFalse;  // a body that left during this step
    return static_cast<PhysicsWorld*>(data)->contactBegin(sa, sb) ? cpTrue : cpFalse;
}

// True when `n` or a node above it is to be removed at the end of the frame.
bool leaving(const Node* n) {
    for (; n; n = n->getParent())
        if (n->isPendingRemoval()) return true;
    return false;
}

// Where the scene graph has a listener: from the scene down, its node's place
// among its parent's children in drawing order, counted from 1, then 0 and
// its place among the node's own listeners. So a node's own listeners come
// before its children's, and each node's in the order they were added.
std::vector<size_t> placeInTree(const EventListener* l) {
    std::vector<size_t> place;
    for (const Node* n = l->getOwner(); n->getParent(); n = n->getParent()) {
        const auto& kids = n->getParent()->getChildren();
        size_t i = 0;
        while (i < kids.size() && kids[i].get() != n) ++i;
        place.push_back(i + 1);
    }
    std::reverse(place.begin(), place.end());
    const auto& own = l->getOwner()->getEventListeners();
    size_t i = 0;
    while (i < own.size() && own[i].get() != l) ++i;
    place.push_back(0);
    place.push_back(i);
    return place;
}

// The scene's contact listeners in the scene graph's order, those of nodes
// that are to be removed left out.
std::vector<EventListenerPhysicsContact*> listenersInTreeOrder(const Scene& scene) {
    std::vector<EventListenerPhysicsContact*> out;
    for (EventListenerPhysicsContact* l : scene.getContactListeners())
        if (l->getOwner() && !leaving(l->getOwner())) out.push_back(l);
    if (out.size() < 2) return out;
    std::vector<std::pair<std::vector<size_t>, EventListenerPhysicsContact*>> placed;
    for (EventListenerPhysicsContact* l : out) placed.emplace_back(placeInTree(l), l);
    std::sort(placed.begin(), placed.end());
    for (size_t i = 0; i < out.size(); ++i) out[i] = placed[i].second;
    return out;
}

// A Chipmunk built with its debug checks prints a two-line banner on stdout
// the first time a space is made. stdout carries only the game's results (a
// replay's outcome line), so that first space is made with stdout pointed at
// stderr while the debug log is on, and at nothing while it is off.
cpSpace* newSpace() {
    // (Spaces are made on a prover's thread too: the first of all is the one.)
    static std::atomic<bool> bannerDone{false};
    if (bannerDone.exchange(true)) return cpSpaceNew();
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int to = debugLogOn() ? STDERR_FILENO : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool moved = saved >= 0 && to >= 0 && ::dup2(to, STDOUT_FILENO) >= 0;
    if (to >= 0 && to != STDERR_FILENO) ::close(to);
    if (!moved) {
        if (saved >= 0) ::close(saved);
        return cpSpaceNew();
    }
    cpSpace* s = cpSpaceNew();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return s;
}

// FNV-1a over 64 bits: a few lines that give the same number on every
// machine, with nothing to link in the page or on the desktop. It is no
// defence against a forger; it tells two honest runs apart.
class Fnv1a {
public:
    void byte(uint8_t b) { hash_ = (hash_ ^ b) * 0x100000001b3ull; }
    // Little end first, whatever the machine's own order.
    void word(uint64_t w) {
        for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
    }
    // A NaN as one NaN: WebAssembly leaves the bits of a NaN an operation
    // makes to the engine.
    // (memcpy: the page's standard library has no std::bit_cast yet.)
    void number(double v) {
        uint64_t bits = 0x7ff8000000000000ull;
        if (!std::isnan(v)) std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::string describe(const PhysicsState& state) {
    char line[64];
    std::snprintf(line, sizeof line, "state hash=%016llx bodies=%d",
                  static_cast<unsigned long long>(state.hash), state.bodies);
    return line;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
    cpSpace* s = newSpace();
    cpSpaceSetUserData(s, this);
    cpSpaceSetIterations(s, kIterations);
    cpSpaceSetGravity(s, cpv(0.0, -98.0));
    cpSpaceSetCollisionSlop(s, kCollisionSlop);
    cpSpaceSetCollisionBias(s, kCollisionBias);
    cpSpaceSetSleepTimeThreshold(s, kSleepTime);
    cpSpaceSetIdleSpeedThreshold(s, kIdleSpeed);
    // A pair of bodies with the default masks always collides and reports
    // nothing: Chipmunk settles it alone. A pair in which a body has masks
    // of its own is judged by the begin handler when it first touches.
    for (cpCollisionType other : {kDefaultMasks, kOwnMasks}) {
        cpCollisionHandler* h = cpSpaceAddCollisionHandler(s, kOwnMasks, other);
        h->beginFunc = beginHandler;
        h->userData = this;
    }
    space_ = s;
}

PhysicsWorld::~PhysicsWorld() {
    cpSpace* s = spc(space_);
    for (PhysicsBody* b : bodies_) {
        cpBody* cb = bod(b->cpBody_);
        if (cpBodyGetSpace(cb) == s) {
            for (auto& sh : b->shapes_) cpSpaceRemoveShape(s, shp(sh->cpShape_));
            cpSpaceRemoveBody(s, cb);
        }
        b->world_ = nullptr;
    }
    bodies_.clear();
    cpSpaceFree(s);
}

void PhysicsWorld::setGravity(Vec2 g) { cpSpaceSetGravity(spc(space_), cpv(g.x, g.y)); }

Vec2 PhysicsWorld::getGravity() const {
    cpVect g = cpSpaceGetGravity(spc(space_));
    return {static_cast<float>(g.x), static_cast<float>(g.y)};
}

int PhysicsWorld::getIterations() const { return cpSpaceGetIterations(spc(space_)); }

bool PhysicsWorld::isLocked() const { return cpSpaceIsLocked(spc(space_)); }

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.f)) return;
    accumulator_ += dt;
    const double fixed = kFrameSeconds;
    int steps = 0;
    while (accumulator_ + 1e-9 >= fixed) {
        if (steps == kMaxStepsPerFrame) {
            accumulator_ = 0.0;
            break;
        }
        // What contact callbacks changed is applied at the end of the step,
        // by Chipmunk's post-step callbacks.
        cpSpaceStep(spc(space_), fixed);
        accumulator_ -= fixed;
        ++steps;
    }
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    if (steps > 0) syncNodes();
}

void PhysicsWorld::addBodiesOf(Node& node, std::vector<EventListenerPhysicsContact*>& listeners) {
    // In the order a starting scene adds them (a node's body, then its
    // children's in drawing order): Chipmunk's results hang on that order.
    if (PhysicsBody* b = node.getPhysicsBody()) addBody(b);
    for (const auto& l : node.getEventListeners())
        if (l->getType() == EventListener::Type::Contact)
            listeners.push_back(static_cast<EventListenerPhysicsContact*>(l.get()));
    for (const auto& child : node.getChildren()) addBodiesOf(*child, listeners);
}

int PhysicsWorld::runAhead(Node& root, int maxSteps) {
    // The contacts of these steps are told as they would be once the scene
    // runs; its start tells the scene of its listeners again.
    std::vector<EventListenerPhysicsContact*> listeners;
    addBodiesOf(root, listeners);
    const bool told = !root.isRunning();
    if (told)
        for (EventListenerPhysicsContact* l : listeners) scene_.addContactListener(l);
    int steps = 0;
    while (steps < maxSteps && !isAtRest()) {
        cpSpaceStep(spc(space_), kFrameSeconds);
        syncNodes();
        ++steps;
    }
    if (told)
        for (EventListenerPhysicsContact* l : listeners) scene_.removeContactListener(l);
    return steps;
}

bool PhysicsWorld::isAtRest() const {
    for (const PhysicsBody* b : bodies_) {
        const cpBody* cb = bod(b->cpBody_);
        if (b->dynamic_ && cpBodyGetSpace(cb) && !cpBodyIsSleeping(cb)) return false;
    }
    return true;
}

PhysicsState PhysicsWorld::state() const {
    // Chipmunk's own numbers, not the nodes' floats: a difference in the
    // last bit of a double shows before it reaches a node, or a tap.
    Fnv1a h;
    PhysicsState out;
    for (const PhysicsBody* b : bodies_) {
        const cpBody* cb = bod(b->cpBody_);
        if (cpBodyGetSpace(cb) != spc(space_)) continue;  // joins after the step it was added in
        const cpVect p = cpBodyGetPosition(cb), v = cpBodyGetVelocity(cb);
        for (double x : {p.x, p.y, cpBodyGetAngle(cb), v.x, v.y, cpBodyGetAngularVelocity(cb)})
            h.number(x);
        h.byte(cpBodyIsSleeping(cb) ? 1 : 0);
        ++out.bodies;
    }
    out.hash = h.value();
    return out;
}

void PhysicsWorld::syncNodes() {
    for (PhysicsBody* b : bodies_) {
        if (!b->dynamic_ || !b->node_) continue;
        cpBody* cb = bod(b->cpBody_);
        if (!cpBodyGetSpace(cb)) continue;
        // A sleeping body stays put; the step it fell asleep in still moved
        // it, and its node follows that once.
        const bool asleep = cpBodyIsSleeping(cb);
        if (asleep && b->nodeSyncedAsleep_) continue;
        b->nodeSyncedAsleep_ = asleep;
        b->pullNodeTransform();
    }
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->world_ == this) return;
    if (body->world_) body->world_->removeBody(body);
    body->world_ = this;
    bodies_.push_back(body);
    body->whenUnlocked([this, body] { addToSpace(body); });
}

void PhysicsWorld::addToSpace(PhysicsBody* b) {
    cpBody* cb = bod(b->cpBody_);
    // It may have left again, or be in already, by the time this runs.
    if (b->world_ != this || cpBodyGetSpace(cb)) return;
    b->pushNodeTransform();
    cpSpace* s = spc(space_);
    cpSpaceAddBody(s, cb);
    for (auto& sh : b->shapes_) {
        cpShapeSetUserData(shp(sh->cpShape_), sh.get());
        cpSpaceAddShape(s, shp(sh->cpShape_));
    }
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this) return;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
    body->world_ = nullptr;
    cpBody* cb = bod(body->cpBody_);
    cpSpace* s = cpBodyGetSpace(cb);
    if (!s) return;
    if (cpSpaceIsLocked(s)) {
        // Chipmunk is mid-step: the body's contacts are ignored from now on,
        // and its objects leave the space (with the shapes it has by then)
        // when the step is over. The body may be gone by then.
        for (auto& sh : body->shapes_) cpShapeSetUserData(shp(sh->cpShape_), nullptr);
        afterStep(s, [s, cb] {
            if (cpBodyGetSpace(cb) != s) return;  // left and came back, and left again
            cpBodyEachShape(
                cb, [](cpBody*, cpShape* sh, void* space) { cpSpaceRemoveShape(spc(space), sh); },
                s);
            cpSpaceRemoveBody(s, cb);
        });
        return;
    }
    for (auto& sh : body->shapes_) cpSpaceRemoveShape(s, shp(sh->cpShape_));
    cpSpaceRemoveBody(s, cb);
}

bool PhysicsWorld::contactBegin(PhysicsShape* a, PhysicsShape* b) {
    const PhysicsBody* A = a->body_;
    const PhysicsBody* B = b->body_;
    bool collide = (A->category_ & B->collision_) && (B->category_ & A->collision_);
    bool report = (A->category_ & B->contactTest_) && (B->category_ & A->contactTest_);
    if (!report) return collide;
    ++contactsReported_;
    PhysicsContact contact;
    contact.a_ = a;
    contact.b_ = b;
    bool keep = true;
    for (EventListenerPhysicsContact* l : listenersInTreeOrder(scene_)) {
        Node* owner = l->getOwner();
        if (!l->isEnabled() || !owner || owner->isPaused() || !l->onContactBegin) continue;
        if (!l->onContactBegin(contact)) keep = false;
    }
    return collide && keep;
}

// ---- Scene glue -----------------------------------------------------------------

std::unique_ptr<Scene> Scene::createWithPhysics() {
    auto scene = Scene::create();
    scene->setSystem(std::make_unique<PhysicsWorld>(*scene));
    return scene;
}

PhysicsWorld* Scene::getPhysicsWorld() const { return dynamic_cast<PhysicsWorld*>(getSystem()); }

}  // namespace eng

// Chipmunk turns every moving body each step (a sine and a cosine) and takes
// a power of the collision bias: the link hands those calls, the library's
// included, to the portable functions (--wrap, in CMakeLists.txt and
// web.cmake), so that its bodies move alike on every machine. They live in
// the file that steps Chipmunk, so that a link has them before it reads the
// library.
extern "C" {
double __wrap_sin(double x) { return eng::portable::sin(x); }
double __wrap_cos(double x) { return eng::portable::cos(x); }
void __wrap_sincos(double x, double* s, double* c) { eng::portable::sincos(x, s, c); }
double __wrap_pow(double x, double y) { return eng::portable::pow(x, y); }
}
