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
    enum class Type { TouchOneByOne, Contact, Keyboard };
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

// Each touch on its own (a finger, the mouse: a touch id each, so two fingers
// are two touches at once). A began handler that returns true claims the
// touch and receives its moves and its end; with swallowing on, a claimed
// touch is offered to nobody below. A claimed touch held still (within
// kHoldReach points of where it began) for kHoldSeconds is a long press:
// onTouchHeld, once, before its end.
inline constexpr float kHoldSeconds = 0.5f;
inline constexpr float kHoldReach = 12.f;
class EventListenerTouchOneByOne : public EventListener {
public:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    static std::unique_ptr<EventListenerTouchOneByOne> create() {
        return std::make_unique<EventListenerTouchOneByOne>();
    }
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchHeld;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

// Keys of a keyboard, for the screens that take them (the editor on a
// desktop). Letters and digits are their lower-case ASCII codes; the others
// are below. Every live keyboard listener of the running scene hears a key.
namespace key {
inline constexpr int kLeft = 0x101, kRight = 0x102, kUp = 0x103, kDown = 0x104;
inline constexpr int kDelete = 0x105, kBackspace = 0x106, kEscape = 0x107, kReturn = 0x108;
inline constexpr int kShift = 1, kCtrl = 2;  // modifiers
}  // namespace key

class EventListenerKeyboard : public EventListener {
public:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
    static std::unique_ptr<EventListenerKeyboard> create() { return std::make_unique<EventListenerKeyboard>(); }
    std::function<void(int code, int modifiers)> onKeyPressed;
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
