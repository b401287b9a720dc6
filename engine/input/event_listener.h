// Event listeners registered on a node with scene-graph priority: what is
// drawn on top is asked first. A listener lives and pauses with its node.
#pragma once

#include <functional>
#include <memory>

#include "engine/base/types.h"

namespace eng {

class Node;
class PhysicsContact;

class Touch {
public:
    Touch(int id, Vec2 location) : id_(id), location_(location) {}
    int getId() const { return id_; }
    // Location in the scene's (visible-size) coordinates.
    Vec2 getLocation() const { return location_; }
    Vec2 getStartLocation() const { return start_; }
    void setLocation(Vec2 p) { location_ = p; }
    void setStartLocation(Vec2 p) { start_ = p; }

private:
    int id_;
    Vec2 location_;
    Vec2 start_;
};

// Stands in for the engine event that accompanies a touch (unused by screens).
class Event {};

class EventListener {
public:
    enum class Type { TouchOneByOne, Contact };
    explicit EventListener(Type t) : type_(t) {}
    virtual ~EventListener() = default;
    Type getType() const { return type_; }
    Node* getOwner() const { return owner_; }
    void setOwner(Node* n) { owner_ = n; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    Type type_;
    Node* owner_ = nullptr;
    bool enabled_ = true;
};

// One touch at a time. A began handler that returns true claims the touch
// and receives its moves and its end; with swallowing on, a claimed touch is
// offered to nobody below.
class EventListenerTouchOneByOne : public EventListener {
public:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    static std::unique_ptr<EventListenerTouchOneByOne> create() {
        return std::make_unique<EventListenerTouchOneByOne>();
    }
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

// Contact-begin listener; its return value decides whether the bodies
// collide. Called by the physics world only for pairs whose categories meet
// each other's contact-test masks.
class EventListenerPhysicsContact : public EventListener {
public:
    EventListenerPhysicsContact() : EventListener(Type::Contact) {}
    static std::unique_ptr<EventListenerPhysicsContact> create() {
        return std::make_unique<EventListenerPhysicsContact>();
    }
    std::function<bool(PhysicsContact&)> onContactBegin;
};

}  // namespace eng
