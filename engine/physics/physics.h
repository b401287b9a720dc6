// Rigid-body physics over Chipmunk2D. Only engine/physics includes Chipmunk.
// Points and seconds; gravity in points/s^2; fixed steps of 1/60 s.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;
};

inline constexpr PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT{0.1f, 0.5f, 0.5f};

class PhysicsBody;
class PhysicsWorld;
class EventListenerPhysicsContact;

class PhysicsShape {
public:
    PhysicsBody* getBody() const { return body_; }
    float getMass() const { return mass_; }
    float getMoment() const { return moment_; }
    float getArea() const { return area_; }
    // Centre of the shape's area in body space.
    Vec2 getCentroid() const { return centroid_; }

    // Where Chipmunk has the shape now, in scene points: the body's position
    // and rotation (with the node's offsets) applied to the shape it holds.
    bool isCircle() const { return kind_ == Kind::Circle; }
    // A polygon's corners, counter-clockwise (empty for a circle).
    std::vector<Vec2> getWorldPoints() const;
    // A circle's centre, or a polygon's centroid.
    Vec2 getWorldCenter() const;
    // A circle's radius in points (0 for a polygon).
    float getRadius() const { return radius_; }

private:
    friend class PhysicsBody;
    friend class PhysicsWorld;
    enum class Kind { Polygon, Circle };
    PhysicsBody* body_ = nullptr;
    void* cpShape_ = nullptr;  // cpShape*
    float mass_ = 0.f, moment_ = 0.f, area_ = 0.f;  // moment about the centroid
    Vec2 centroid_;
    // Enough to rebuild the Chipmunk shape (counter-clockwise hull or circle).
    Kind kind_ = Kind::Polygon;
    std::vector<Vec2> hull_;
    float radius_ = 0.f;
    PhysicsMaterial material_;
};

class PhysicsBody : public NodeBodyLink {
public:
    ~PhysicsBody() override;

    static std::unique_ptr<PhysicsBody> create();  // empty body
    static std::unique_ptr<PhysicsBody> createBox(Size size,
                                                  PhysicsMaterial m = PHYSICSBODY_MATERIAL_DEFAULT,
                                                  Vec2 offset = {});
    static std::unique_ptr<PhysicsBody> createCircle(float radius,
                                                     PhysicsMaterial m = PHYSICSBODY_MATERIAL_DEFAULT,
                                                     Vec2 offset = {});

    // Adds a convex polygon (points relative to the body's centre). Each shape
    // adds its mass and moment. Fewer than 3 points, zero area or a
    // non-finite coordinate: skipped with a log line naming the body; returns null.
    PhysicsShape* addPolygon(const Vec2* points, int count,
                             PhysicsMaterial m = PHYSICSBODY_MATERIAL_DEFAULT, Vec2 offset = {});
    void removeAllShapes();
    const std::vector<std::unique_ptr<PhysicsShape>>& getShapes() const { return shapes_; }

    // How far the scene point p lies from the body's shapes where the body
    // is now, in points: negative inside one of them (by how deep), +infinity
    // for a body with no shape. `nearest`, when given, gets the point of the
    // outline nearest to p.
    float pointDistance(Vec2 p, Vec2* nearest = nullptr) const;

    // Name used in log lines (the sprite's image, or a body name).
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& getName() const { return name_; }

    void setDynamic(bool d);
    bool isDynamic() const { return dynamic_; }
    void setRotationEnable(bool e);
    bool isRotationEnabled() const { return rotationEnabled_; }
    // Sets the mass; the moment scales with it.
    void setMass(float mass);
    float getMass() const;
    float getMoment() const;

    // Body rotation = node rotation + offset (degrees); body position = node
    // position + offset (points, rotated with the node).
    void setRotationOffset(float degrees);
    float getRotationOffset() const { return rotationOffset_; }
    void setPositionOffset(Vec2 offset);
    Vec2 getPositionOffset() const { return positionOffset_; }

    void setCategoryBitmask(uint32_t m);
    void setCollisionBitmask(uint32_t m);
    void setContactTestBitmask(uint32_t m);
    uint32_t getCategoryBitmask() const { return category_; }
    uint32_t getCollisionBitmask() const { return collision_; }
    uint32_t getContactTestBitmask() const { return contactTest_; }

    void setVelocity(Vec2 v);
    Vec2 getVelocity() const;
    float getAngularVelocity() const;
    // Body centre in scene space, and body rotation in degrees (clockwise).
    Vec2 getPosition() const;
    float getRotation() const;

    Node* getNode() const { return node_; }
    PhysicsWorld* getWorld() const { return world_; }

    // NodeBodyLink
    void nodeTransformChanged() override;
    void nodeEntered(Scene* scene) override;
    void nodeExited() override;

private:
    friend class Node;
    friend class PhysicsWorld;
    PhysicsBody();

    PhysicsShape* addShape(std::unique_ptr<PhysicsShape> shape);
    void* makeCpShape(PhysicsShape& s);
    // Whether the world's begin handler must judge this body's new contacts
    // (masks other than the defaults), told to its shapes as their type.
    unsigned collisionType() const;
    void masksChanged();
    // Recomputes mass, moment and centre of gravity and hands them to Chipmunk.
    void updateMass();
    // Body transform from the node's transform, and back.
    void pushNodeTransform();
    void pullNodeTransform();
    // Runs `fn` now or, while the space this body is in or joining is in the
    // middle of a step (a contact callback), once the step is over: Chipmunk's
    // post-step callbacks, in the order asked. Dropped if the body is
    // destroyed first.
    void whenUnlocked(std::function<void()> fn);
    std::string logName() const;

    void* cpBody_ = nullptr;  // cpBody*
    Node* node_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    std::vector<std::unique_ptr<PhysicsShape>> shapes_;
    std::string name_;
    // Expires with the body: what it left waiting for a step's end checks it.
    std::shared_ptr<void> alive_;
    bool dynamic_ = true;
    bool rotationEnabled_ = true;
    bool nodeSyncedAsleep_ = false;  // its node has followed it since it fell asleep
    bool massSet_ = false;
    float userMass_ = 0.f;
    float mass_ = 0.f, moment_ = 0.f;
    float rotationOffset_ = 0.f;
    Vec2 positionOffset_;
    uint32_t category_ = 0xFFFFFFFFu;
    uint32_t collision_ = 0xFFFFFFFFu;
    uint32_t contactTest_ = 0u;
};

// A fingerprint of where every body of a world is and how it moves: one
// 64-bit FNV-1a hash over the exact bits of each body's position, angle,
// velocity and angular velocity (Chipmunk's doubles) and whether it sleeps,
// body by body in the order they joined the world. Two runs whose bodies
// differ anywhere, by a single bit, give two hashes (but for a chance of
// one in 2^64), so a desktop and a page that replay a script alike show
// the same text.
struct PhysicsState {
    uint64_t hash = 0;
    int bodies = 0;  // the bodies it covers
};

// "state hash=0123456789abcdef bodies=23", the line a replay can print
// under its outcome.
std::string describe(const PhysicsState& state);

class PhysicsContact {
public:
    PhysicsShape* getShapeA() const { return a_; }
    PhysicsShape* getShapeB() const { return b_; }

private:
    friend class PhysicsWorld;
    PhysicsShape* a_ = nullptr;
    PhysicsShape* b_ = nullptr;
};

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    void setGravity(Vec2 g);
    Vec2 getGravity() const;
    // Fixed steps of one frame (kFrameSeconds) from accumulated frame time,
    // then node sync.
    void step(float dt) override;

    // Running a scene's world before the scene runs (and is drawn): the
    // bodies of the nodes under `root` join the world now, as they would
    // when the scene starts, and stay in it when it does; then up to
    // `maxSteps` fixed steps, each followed by the node sync, until every
    // moving body in the world has fallen asleep. The contacts of these
    // steps go to the contact listeners of the nodes under `root`, as they
    // would in the running scene. Returns the steps taken.
    int runAhead(Node& root, int maxSteps);
    // Whether every moving body in the world is asleep: it has been still
    // (slower than the idle speed) long enough, and stays put until
    // something touches it or it is moved.
    bool isAtRest() const;
    // The fingerprint of every body in the space now (see PhysicsState).
    PhysicsState state() const;

    // Body registration (done when a node with a body enters/leaves the scene).
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    const std::vector<PhysicsBody*>& getBodies() const { return bodies_; }

    void* cpSpaceHandle() const { return space_; }
    // True while Chipmunk is stepping (contact callbacks run then).
    bool isLocked() const;
    // Solver iterations and the number of contact pairs reported so far (tests, tools).
    int getIterations() const;
    unsigned long getContactCount() const { return contactsReported_; }

    // Internal: called from the Chipmunk begin handler.
    bool contactBegin(PhysicsShape* a, PhysicsShape* b);

private:
    friend class PhysicsBody;
    void addToSpace(PhysicsBody* body);
    void addBodiesOf(Node& node, std::vector<EventListenerPhysicsContact*>& listeners);
    void syncNodes();

    Scene& scene_;
    void* space_ = nullptr;  // cpSpace*
    std::vector<PhysicsBody*> bodies_;
    double accumulator_ = 0.0;
    unsigned long contactsReported_ = 0;
};

}  // namespace eng
