// Physics bodies over Chipmunk2D: shapes, mass, the node <-> body transform.
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <limits>

#include "engine/base/log.h"
#include "engine/base/portable_math.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/scene/sprite.h"

namespace eng {

using namespace physics_detail;

namespace {

// Chipmunk is built with its assertions on: a value it rejects aborts the
// game. Anything from a file is held to this range first (points, sizes,
// offsets, speeds); far beyond any screen, well inside what it can take.
constexpr double kMaxCoordinate = 1e6;
// Upper bound for a polygon's mass and for setMass. A square reaching the coordinate limit on all
// sides has area 4e12, which passes at the default density of 0.1 (4e11) and is refused at density
// 1.
constexpr double kMaxMass = 1e12;

// NaN and infinity fail along with values that are too large, so callers need a single test; the
// limit itself still passes.
bool inRange(double v, double limit = kMaxCoordinate) { return std::isfinite(v) && std::fabs(v) <= limit; }
bool finite(Vec2 v) { return inRange(v.x) && inRange(v.y); }

// A vector turned by `cwDegrees` clockwise (the node convention), in doubles.
cpVect turnClockwise(Vec2 v, double cwDegrees) {
    if (cwDegrees == 0.0) return cpv(v.x, v.y);
    // Positive angles turn counter-clockwise in the formula below, hence the minus: (10, 0) turned
    // by 90 becomes (0, -10).
    double r = -cwDegrees * kRadPerDeg;
    const double c = portable::cos(r), s = portable::sin(r);
    return cpv(c * v.x - s * v.y, s * v.x + c * v.y);
}

}  // namespace

std::vector<Vec2> PhysicsShape::getWorldPoints() const {
    std::vector<Vec2> out;
    const cpShape* s = shp(cpShape_);
    // A shape added during a step has no Chipmunk shape until the step is over, and then reports
    // no points.
    if (!s || kind_ != Kind::Polygon) return out;
    const cpBody* b = cpShapeGetBody(s);
    const int n = cpPolyShapeGetCount(s);
    for (int i = 0; i < n; ++i) {
        cpVect w = cpBodyLocalToWorld(b, cpPolyShapeGetVert(s, i));
        out.push_back({static_cast<float>(w.x), static_cast<float>(w.y)});
    }
    return out;
}

// Gives (0, 0) while the Chipmunk shape has not been made yet, which a caller cannot tell from a
// real centre at the origin.
Vec2 PhysicsShape::getWorldCenter() const {
    const cpShape* s = shp(cpShape_);
    if (!s) return {};
    cpVect local =
        kind_ == Kind::Circle ? cpCircleShapeGetOffset(s) : cpv(centroid_.x, centroid_.y);
    cpVect w = cpBodyLocalToWorld(cpShapeGetBody(s), local);
    return {static_cast<float>(w.x), static_cast<float>(w.y)};
}

// The mass and moment of 1 are placeholders until updateMass sets real ones. The user data leads
// from the Chipmunk body back to this object, so the object must keep its address.
PhysicsBody::PhysicsBody() {
    cpBody* b = cpBodyNew(1.0, 1.0);
    cpBodySetUserData(b, this);
    cpBody_ = b;
}

PhysicsBody::~PhysicsBody() {
    if (world_) world_->removeBody(this);
    cpBody* b = bod(cpBody_);
    std::vector<cpShape*> shapes;
    for (auto& s : shapes_) shapes.push_back(shp(s->cpShape_));
    // Captures plain Chipmunk pointers and not this, because the release may run after this object
    // and its shapes_ are gone. Shapes are freed before the body they refer to, and leave their
    // space first if they are still in one.
    auto release = [b, shapes] {
        for (cpShape* sh : shapes) {
            if (cpSpace* s = cpShapeGetSpace(sh)) cpSpaceRemoveShape(s, sh);
            cpShapeFree(sh);
        }
        cpBodyFree(b);
    };
    // Objects still in a space in the middle of its step go when it is over.
    if (cpSpace* s = cpBodyGetSpace(b); s && cpSpaceIsLocked(s))
        afterStep(s, release);
    else
        release();
}

std::unique_ptr<PhysicsBody> PhysicsBody::create() {
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<PhysicsBody>(new PhysicsBody());
}

std::unique_ptr<PhysicsBody> PhysicsBody::createBox(Size size, PhysicsMaterial m, Vec2 offset) {
    auto body = create();
    float hw = size.width * 0.5f, hh = size.height * 0.5f;
    // Corners lie around the body's centre, so a 40 by 20 box spans -20 to 20 and -10 to 10. If
    // addPolygon refuses them, the body is still returned, without a shape.
    Vec2 pts[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    body->addPolygon(pts, 4, m, offset);
    return body;
}

std::unique_ptr<PhysicsBody> PhysicsBody::createCircle(float radius, PhysicsMaterial m, Vec2 offset) {
    auto body = create();
    // Written as a negated comparison so that a NaN radius is refused as well. The caller gets a
    // body without shapes, not null.
    if (!(radius > 0.f) || !inRange(radius) || !finite(offset)) {
        log("physics: circle of radius %g skipped for body \"%s\"", static_cast<double>(radius),
            body->logName().c_str());
        return body;
    }
    auto s = std::make_unique<PhysicsShape>();
    s->kind_ = PhysicsShape::Kind::Circle;
    s->radius_ = radius;
    s->centroid_ = offset;
    s->area_ = static_cast<float>(cpAreaForCircle(0.0, radius));
    s->mass_ = m.density * s->area_;
    // Taken about the circle's own centre; updateMass adds the share that comes from the offset.
    // Radius 10 at density 0.1 gives a mass of about 31.4 and a moment of about 1571.
    s->moment_ = static_cast<float>(cpMomentForCircle(s->mass_, 0.0, radius, cpvzero));
    s->material_ = m;
    body->addShape(std::move(s));
    return body;
}

// Tries the body's own name, then a sprite's texture name, then the node's name, so a log line is
// as specific as possible.
std::string PhysicsBody::logName() const {
    if (!name_.empty()) return name_;
    if (node_) {
        if (auto* sprite = dynamic_cast<Sprite*>(node_); sprite && !sprite->getTextureName().empty())
            return sprite->getTextureName();
        if (!node_->getName().empty()) return node_->getName();
    }
    return "(unnamed)";
}

PhysicsShape* PhysicsBody::addPolygon(const Vec2* points, int count, PhysicsMaterial m, Vec2 offset) {
    const char* why = nullptr;
    if (!points || count < 3) {
        why = "fewer than 3 points";
    } else if (!finite(offset)) {
        why = "offset not finite or out of range";
    } else {
        // Checks the points both before and after the offset, since two values in range can add up
        // to one outside it.
        for (int i = 0; i < count && !why; ++i)
            if (!finite(points[i]) || !finite(points[i] + offset))
                why = "coordinate not finite or out of range";
    }
    std::vector<cpVect> hull;
    double area = 0.0;
    if (!why) {
        std::vector<cpVect> in(count);
        for (int i = 0; i < count; ++i) in[i] = cpv(points[i].x + offset.x, points[i].y + offset.y);
        // Chipmunk's hull routine reads one element past the points it is
        // given in the result buffer, so that buffer has room for one more.
        hull.resize(static_cast<size_t>(count) + 1);
        // Points inside the hull are dropped, so a concave outline is filled out to its convex
        // shape. The result runs counter-clockwise, as makeCpShape needs it.
        int n = cpConvexHull(count, in.data(), hull.data(), nullptr, 0.0);
        hull.resize(n);
        if (n >= 3) area = cpAreaForPoly(n, hull.data(), 0.0);
        // Also catches points on one line and NaN. With fewer than three hull points the area has
        // stayed 0 and ends here too.
        if (!(area > 1e-6)) why = "zero area";
        else if (!inRange(m.density * area, kMaxMass)) why = "mass not finite or out of range";
    }
    if (why) {
        log("physics: polygon with %d points skipped for body \"%s\": %s", count, logName().c_str(),
            why);
        return nullptr;
    }
    auto s = std::make_unique<PhysicsShape>();
    s->kind_ = PhysicsShape::Kind::Polygon;
    for (const cpVect& v : hull) s->hull_.push_back({static_cast<float>(v.x), static_cast<float>(v.y)});
    cpVect c = cpCentroidForPoly(static_cast<int>(hull.size()), hull.data());
    s->centroid_ = {static_cast<float>(c.x), static_cast<float>(c.y)};
    s->area_ = static_cast<float>(area);
    s->mass_ = static_cast<float>(m.density * area);
    // Shifting by minus the centroid gives the moment about the shape's own centre. A 40 by 20 box
    // of mass 80 gets about 13333 whatever its offset; updateMass accounts for the distance.
    s->moment_ = static_cast<float>(
        cpMomentForPoly(s->mass_, static_cast<int>(hull.size()), hull.data(), cpvneg(c), 0.0));
    s->material_ = m;
    return addShape(std::move(s));
}

// Takes the smallest signed distance over the shapes, so 3 from one and -2 from another give -2.
// With no shape, nearest is left untouched.
float PhysicsBody::pointDistance(Vec2 p, Vec2* nearest) const {
    float best = std::numeric_limits<float>::infinity();
    for (const auto& s : shapes_) {
        cpShape* cs = shp(s->cpShape_);
        if (!cs) continue;
        // A shape keeps its outline as of the last step, or of the last move
        // for a fixed body; one moved since (a piece taken a moment ago) is
        // brought up to date first. A step does the same for every moving
        // shape before it uses one, and a fixed body's is redone on every
        // move, so this changes nothing the world does.
        cpShapeCacheBB(cs);
        cpPointQueryInfo info;
        const auto d = static_cast<float>(cpShapePointQuery(cs, cpv(p.x, p.y), &info));
        if (d < best) {
            best = d;
            if (nearest) *nearest = {static_cast<float>(info.point.x), static_cast<float>(info.point.y)};
        }
    }
    return best;
}

// The returned pointer is valid at once, but during a step the shape enters shapes_ and the mass
// only when the step ends.
PhysicsShape* PhysicsBody::addShape(std::unique_ptr<PhysicsShape> shape) {
    shape->body_ = this;
    PhysicsShape* raw = shape.get();
    // Held by the pending operation until it runs (at once, or after the step).
    auto holder = std::make_shared<std::unique_ptr<PhysicsShape>>(std::move(shape));
    whenUnlocked([this, holder] {
        PhysicsShape& s = **holder;
        // The reference stays good after the move below, because the unique_ptr changes hands and
        // the shape itself does not move.
        s.cpShape_ = makeCpShape(s);
        shapes_.push_back(std::move(*holder));
        // A body outside any space just keeps the shape in its list.
        if (cpSpace* space = cpBodyGetSpace(bod(cpBody_))) cpSpaceAddShape(space, shp(s.cpShape_));
        updateMass();
    });
    return raw;
}

void* PhysicsBody::makeCpShape(PhysicsShape& s) {
    cpShape* cs = nullptr;
    if (s.kind_ == PhysicsShape::Kind::Circle) {
        cs = cpCircleShapeNew(bod(cpBody_), s.radius_, cpv(s.centroid_.x, s.centroid_.y));
    } else {
        std::vector<cpVect> v;
        for (Vec2 p : s.hull_) v.push_back(cpv(p.x, p.y));
        // The raw variant builds no hull of its own, so hull_ must already be convex and
        // counter-clockwise.
        cs = cpPolyShapeNewRaw(bod(cpBody_), static_cast<int>(v.size()), v.data(), 0.0);
    }
    cpShapeSetFriction(cs, s.material_.friction);
    cpShapeSetElasticity(cs, s.material_.restitution);
    cpShapeSetUserData(cs, &s);
    // Leaves the type alone for default masks, relying on kDefaultMasks being the type a new
    // Chipmunk shape starts with.
    if (collisionType() != kDefaultMasks) cpShapeSetCollisionType(cs, collisionType());
    return cs;
}

// One mask away from its default is enough: a contact test mask of 1 alone gives kOwnMasks.
unsigned PhysicsBody::collisionType() const {
    const bool defaults = category_ == 0xFFFFFFFFu && collision_ == 0xFFFFFFFFu && contactTest_ == 0u;
    return defaults ? kDefaultMasks : kOwnMasks;
}

void PhysicsBody::masksChanged() {
    const cpCollisionType type = collisionType();
    for (auto& s : shapes_) {
        cpShape* cs = shp(s->cpShape_);
        // Setting the type wakes the body in Chipmunk, so shapes that already have the right one
        // are left in peace.
        if (cpShapeGetCollisionType(cs) != type) cpShapeSetCollisionType(cs, type);
    }
}

// Pointers handed out by addPolygon or getShapes are dead once this has run. A shape must leave
// its space before it is freed, or the space would keep a dangling pointer.
void PhysicsBody::removeAllShapes() {
    whenUnlocked([this] {
        for (auto& s : shapes_) {
            cpShape* cs = shp(s->cpShape_);
            if (cpSpace* space = cpShapeGetSpace(cs)) cpSpaceRemoveShape(space, cs);
            cpShapeFree(cs);
        }
        shapes_.clear();
        updateMass();
    });
}

// The centre of gravity is weighted by mass, or by area if the shapes weigh nothing. Masses 10 at
// x 0 and 30 at x 20 put it at x 15.
void PhysicsBody::updateMass() {
    double total = 0.0, cx = 0.0, cy = 0.0, areaTotal = 0.0, ax = 0.0, ay = 0.0;
    for (auto& s : shapes_) {
        total += s->mass_;
        cx += s->mass_ * s->centroid_.x;
        cy += s->mass_ * s->centroid_.y;
        areaTotal += s->area_;
        ax += s->area_ * s->centroid_.x;
        ay += s->area_ * s->centroid_.y;
    }
    cpVect cog = cpvzero;
    if (total > 0.0) cog = cpv(cx / total, cy / total);
    else if (areaTotal > 0.0) cog = cpv(ax / areaTotal, ay / areaTotal);
    double inertia = 0.0;
    for (auto& s : shapes_) {
        double dx = s->centroid_.x - cog.x, dy = s->centroid_.y - cog.y;
        // Parallel axis theorem: each moment about its own centroid grows by mass times squared
        // distance to the common centre. In the example above that adds 10 * 225 + 30 * 25 = 3000.
        inertia += s->moment_ + s->mass_ * (dx * dx + dy * dy);
    }
    mass_ = massSet_ ? userMass_ : static_cast<float>(total);
    double moment;
    // A mass set by hand scales the moment in proportion: shapes weighing 40 with setMass(80) get
    // twice their inertia.
    if (total > 0.0) moment = inertia * (mass_ / total);
    else moment = mass_ * 50.0;  // no shapes to go by: a 10-point disc of that mass
    moment_ = static_cast<float>(moment);

    cpBody* b = bod(cpBody_);
    cpVect origin = cpBodyGetPosition(b);
    if (dynamic_) {
        double m = mass_ > 0.f ? mass_ : 1.0;
        double i = moment > 0.0 ? moment : m * 50.0;
        cpBodySetMass(b, m);
        // An infinite moment keeps torque from turning the body; moment_ keeps the finite value
        // for when rotation is enabled again.
        cpBodySetMoment(b, rotationEnabled_ ? i : INFINITY);
        cpBodySetCenterOfGravity(b, cog);
    } else {
        cpBodySetCenterOfGravity(b, cpvzero);
    }
    // Chipmunk tracks the place of the centre of gravity, so after that centre changes the origin
    // has to be set again or the shapes would shift.
    cpBodySetPosition(b, origin);
}

void PhysicsBody::setDynamic(bool d) {
    if (d == dynamic_) return;
    dynamic_ = d;
    whenUnlocked([this] {
        cpBody* b = bod(cpBody_);
        if (!dynamic_) cpBodySetCenterOfGravity(b, cpvzero);
        cpVect origin = cpBodyGetPosition(b);
        // Changing the type discards Chipmunk's mass and moment, which is why updateMass has to
        // follow.
        cpBodySetType(b, dynamic_ ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
        cpBodySetPosition(b, origin);
        updateMass();
        // A step does not refresh the index entries of fixed shapes, so they are brought up to
        // date once here.
        if (cpSpace* space = cpBodyGetSpace(b); space && !dynamic_)
            cpSpaceReindexShapesForBody(space, b);
    });
}

void PhysicsBody::setRotationEnable(bool e) {
    rotationEnabled_ = e;
    whenUnlocked([this] {
        // With an infinite moment nothing could slow a spin already under way, so it is stopped
        // first.
        if (!rotationEnabled_ && dynamic_) cpBodySetAngularVelocity(bod(cpBody_), 0.0);
        updateMass();
    });
}

void PhysicsBody::setMass(float mass) {
    if (!(mass > 0.f) || !inRange(mass, kMaxMass)) {
        log("physics: mass %g ignored for body \"%s\"", static_cast<double>(mass), logName().c_str());
        return;
    }
    // From here on the set mass wins over the sum of the shapes, also when shapes are added or
    // removed later.
    massSet_ = true;
    userMass_ = mass;
    whenUnlocked([this] { updateMass(); });
}

float PhysicsBody::getMass() const { return mass_; }

float PhysicsBody::getMoment() const {
    return rotationEnabled_ ? moment_ : std::numeric_limits<float>::infinity();
}

void PhysicsBody::setRotationOffset(float degrees) {
    if (!std::isfinite(degrees)) {
        log("physics: non-finite rotation offset ignored for body \"%s\"", logName().c_str());
        return;
    }
    // Stored first, since the push that follows computes the body's angle from it.
    rotationOffset_ = degrees;
    nodeTransformChanged();
}

void PhysicsBody::setPositionOffset(Vec2 offset) {
    if (!finite(offset)) {
        log("physics: position offset not finite or out of range ignored for body \"%s\"",
            logName().c_str());
        return;
    }
    positionOffset_ = offset;
    nodeTransformChanged();
}

// A pair that touches already goes on as it was decided; the masks judge its
// next first touch.
void PhysicsBody::setCategoryBitmask(uint32_t m) {
    category_ = m;
    masksChanged();
}
void PhysicsBody::setCollisionBitmask(uint32_t m) {
    collision_ = m;
    masksChanged();
}
void PhysicsBody::setContactTestBitmask(uint32_t m) {
    contactTest_ = m;
    masksChanged();
}

void PhysicsBody::setVelocity(Vec2 v) {
    // A fixed body or a vector out of range is ignored without a log line.
    if (dynamic_ && finite(v)) cpBodySetVelocity(bod(cpBody_), cpv(v.x, v.y));
}

Vec2 PhysicsBody::getVelocity() const {
    cpVect v = cpBodyGetVelocity(bod(cpBody_));
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

// Degrees per second, clockwise positive like node rotation.
float PhysicsBody::getAngularVelocity() const {
    return static_cast<float>(-cpBodyGetAngularVelocity(bod(cpBody_)) / kRadPerDeg);
}

Vec2 PhysicsBody::getPosition() const {
    // This is the body's origin, which differs from its centre of gravity when the shapes are
    // off-centre.
    cpVect p = cpBodyGetPosition(bod(cpBody_));
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

float PhysicsBody::getRotation() const {
    // The angle is not wrapped, so two full clockwise turns read as 720.
    return static_cast<float>(-cpBodyGetAngle(bod(cpBody_)) / kRadPerDeg);
}

void PhysicsBody::pushNodeTransform() {
    if (!node_) return;
    double rot = node_->getRotation();
    // The offset turns with the node but not with rotationOffset_: (10, 0) on a node rotated by 90
    // puts the body 10 below it.
    cpVect off = turnClockwise(positionOffset_, rot);
    cpVect world = cpv(node_->getPositionX() + off.x, node_->getPositionY() + off.y);
    if (Node* parent = node_->getParent()) {
        Vec2 w = parent->convertToWorldSpace(
            {static_cast<float>(world.x), static_cast<float>(world.y)});
        world = cpv(w.x, w.y);
    }
    double angle = -(rot + rotationOffset_) * kRadPerDeg;
    // Tested after the parent's conversion, which can carry an ordinary position out of range. A
    // refused move leaves the body where it was.
    if (!inRange(world.x) || !inRange(world.y) || !std::isfinite(angle)) {
        log("physics: body \"%s\" not moved to a non-finite or far-off place", logName().c_str());
        return;
    }
    cpBody* b = bod(cpBody_);
    cpSpace* staticIn = dynamic_ ? nullptr : cpBodyGetSpace(b);
    if (staticIn) cpBodyActivateStatic(b, nullptr);  // wake what rests on it
    cpBodySetPosition(b, world);
    cpBodySetAngle(b, angle);
    // Steps leave fixed shapes alone, so without this collisions would still use the old place.
    if (staticIn) cpSpaceReindexShapesForBody(staticIn, b);
}

// Reverses pushNodeTransform and needs node_ to be set. The rotation comes first, because the
// offset has to be turned by it: a body at 90 with an offset of 30 gives the node 60.
void PhysicsBody::pullNodeTransform() {
    cpBody* b = bod(cpBody_);
    cpVect p = cpBodyGetPosition(b);
    double nodeRot = -cpBodyGetAngle(b) / kRadPerDeg - rotationOffset_;
    Vec2 local{static_cast<float>(p.x), static_cast<float>(p.y)};
    if (Node* parent = node_->getParent()) local = parent->convertToNodeSpace(local);
    if (!(positionOffset_ == Vec2{})) {
        cpVect off = turnClockwise(positionOffset_, nodeRot);
        local = {static_cast<float>(local.x - off.x), static_cast<float>(local.y - off.y)};
    }
    node_->setTransformFromBody(local, static_cast<float>(nodeRot));
}

void PhysicsBody::whenUnlocked(std::function<void()> fn) {
    cpSpace* s = cpBodyGetSpace(bod(cpBody_));
    // A body whose joining is still pending has no space of its own yet, so the world's space
    // tells whether a step is under way.
    if (!s && world_) s = spc(world_->space_);
    if (!s || !cpSpaceIsLocked(s)) {
        fn();
        return;
    }
    // Made on first use, so a body that never has to wait carries no token. The queued call holds
    // a weak reference and thus does not keep it alive.
    if (!alive_) alive_ = std::make_shared<char>();
    afterStep(s, [alive = std::weak_ptr<void>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

void PhysicsBody::nodeTransformChanged() {
    // The node is read when the call runs, so after several moves within one step the body ends at
    // the last place.
    whenUnlocked([this] { pushNodeTransform(); });
}

void PhysicsBody::nodeEntered(Scene* scene) {
    PhysicsWorld* w = scene ? scene->getPhysicsWorld() : nullptr;
    // A body that joined this world earlier, as runAhead does before the scene starts, is not
    // added twice.
    if (w == world_) return;
    if (world_) world_->removeBody(this);
    if (w) w->addBody(this);
}

void PhysicsBody::nodeExited() {
    if (world_) world_->removeBody(this);
}

// ---- Node and Scene glue ------------------------------------------------------

void Node::setPhysicsBody(std::unique_ptr<PhysicsBody> body) {
    if (PhysicsBody* old = getPhysicsBody()) {
        // The old body leaves its world before the link is replaced. Clearing node_ then makes any
        // push it still has waiting do nothing.
        old->nodeExited();
        old->node_ = nullptr;
    }
    PhysicsBody* raw = body.get();
    setBodyLink(std::move(body));
    if (!raw) return;
    raw->node_ = this;
    // Placed before it joins the world, so it does not enter at Chipmunk's origin and touch things
    // there.
    raw->pushNodeTransform();
    if (isRunning()) raw->nodeEntered(getScene());
}

// The cast is unchecked and relies on the link being set with nothing but a PhysicsBody.
PhysicsBody* Node::getPhysicsBody() const { return static_cast<PhysicsBody*>(bodyLink()); }

}  // namespace eng
