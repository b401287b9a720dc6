// The scene graph node: transform, children, z-order, timers, actions and
// event listeners. A parent owns its children; game code keeps plain
// pointers, valid while the node lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Action;
class Renderer;
class Scene;
class PhysicsBody;
class EventListener;

using TimerCallback = std::function<void(float dt)>;

// What a node tells the physics body attached to it. PhysicsBody implements it;
// the node itself knows nothing of physics.
class NodeBodyLink {
public:
    virtual ~NodeBodyLink() = default;
    // The node's position or rotation was set by code or by an action.
    virtual void nodeTransformChanged() = 0;
    // The node (with its body) joined or left a scene that may hold a physics world.
    virtual void nodeEntered(Scene* scene) = 0;
    virtual void nodeExited() = 0;
};

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create();
    // Base initialisation; false only on failure (never, for a plain node).
    virtual bool init() { return true; }

    // ---- transform --------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // Anchor point in units of the content size; (0,0) bottom-left.
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }

    void setScale(float s) { scaleX_ = s; scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The uniform scale (x scale).
    float getScale() const { return scaleX_; }

    // Degrees, positive clockwise.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    // Parent-space transform of this node's content space.
    Affine getNodeToParentTransform() const;
    // Scene (world) transform of this node's content space.
    Affine getNodeToWorldTransform() const;
    // Axis-aligned box of the transformed content rectangle, in the parent's space.
    Rect getBoundingBox() const;
    // World (scene) point into this node's content space, and back.
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;

    // ---- children ---------------------------------------------------------
    // Adds a child and hands back a plain pointer to it (ties in z keep the order added).
    template <class T>
    T* addChild(std::unique_ptr<T> child, int zOrder = 0) {
        static_assert(std::is_base_of_v<Node, T>);
        T* raw = child.get();
        addChildNode(std::unique_ptr<Node>(std::move(child)), zOrder);
        return raw;
    }
    void addChildNode(std::unique_ptr<Node> child, int zOrder);
    // Detaches and destroys this node at the end of the current frame (safe
    // from inside the node's own callbacks).
    void removeFromParent();
    bool isPendingRemoval() const { return pendingRemoval_; }
    // Detaches every child at once (they leave the scene now). Inside a frame
    // their destruction waits until the frame ends, so it is safe from callbacks.
    void removeAllChildren();
    // Applies the queued removals below this node (the director calls it
    // between frames).
    void sweepRemoved();

    Node* getParent() const { return parent_; }
    // Children in draw order: ascending z, ties in the order added.
    const std::vector<std::unique_ptr<Node>>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    int getLocalZOrder() const { return zOrder_; }
    void setLocalZOrder(int z);
    // The scene this node is in, or null when it is not in a running tree.
    Scene* getScene() const;

    void setName(std::string n) { name_ = std::move(n); }
    const std::string& getName() const { return name_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }

    // Part of the scene's backdrop: the scenery (sky, hills, ground) that the
    // margins beyond the picture continue on a screen of another shape
    // (margins.h). What moves or is touched is not.
    void setBackdrop(bool b) { backdrop_ = b; }
    bool isBackdrop() const { return backdrop_; }

    // ---- pause ------------------------------------------------------------
    // Pauses this node's own timers, actions and listeners (not its children's).
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // ---- scheduler ----------------------------------------------------------
    // Each frame runs the per-frame updates of the whole tree (draw order),
    // then its timers. Time scheduled from inside a callback of this frame's
    // scheduler phase starts counting with the next frame; a callback may
    // schedule, unschedule (itself too), pause or remove nodes safely.
    // Repeating timer: first call one interval after scheduling; a key
    // already in use is replaced.
    void schedule(TimerCallback cb, float interval, const std::string& key);
    // One-shot timer after `delay` seconds.
    void scheduleOnce(TimerCallback cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Per-frame update: calls update(dt) every frame until unscheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    void unscheduleAllCallbacks();
    virtual void update(float dt) { (void)dt; }

    // ---- actions ------------------------------------------------------------
    // An action starts (captures its start values) when run; it steps in the
    // frame's action phase, from that frame on if it was run before the phase.
    // Finished actions are removed. Callbacks may run or stop actions safely.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // ---- listeners ----------------------------------------------------------
    // Touch and contact listeners registered with this node's scene-graph
    // priority; they live and pause with the node.
    EventListener* addEventListener(std::unique_ptr<EventListener> listener);
    const std::vector<std::unique_ptr<EventListener>>& getEventListeners() const { return listeners_; }

    // ---- physics -------------------------------------------------------------
    // Attaches a body (the node owns it); the sprite then follows the body.
    // Defined with the physics code.
    void setPhysicsBody(std::unique_ptr<PhysicsBody> body);
    PhysicsBody* getPhysicsBody() const;
    // Called by the physics sync: moves the node without telling the body.
    void setTransformFromBody(Vec2 position, float rotationDegrees);

    // ---- per-frame driving (the director calls these) -------------------------
    // Runs due timers and updates of this subtree (paused nodes skipped).
    void tickScheduler(float dt);
    // Steps the actions of this subtree (paused nodes skipped).
    void tickActions(float dt);
    // Draws this subtree.
    virtual void visit(Renderer& r, const Affine& parentToWorld);
    // Draws this node's own content (children excluded).
    virtual void draw(Renderer& r, const Affine& nodeToWorld) { (void)r; (void)nodeToWorld; }

    // Entering / leaving a scene tree (body registration, etc.).
    virtual void onEnter(Scene* scene);
    virtual void onExit();
    bool isRunning() const { return running_; }

protected:
    // Destroys the children at once, even inside a frame (scene teardown).
    void removeAllChildrenNow() { detachChildren(false); }
    // Stores the link only; the caller registers the body (nodeEntered) itself.
    void setBodyLink(std::unique_ptr<NodeBodyLink> link);
    NodeBodyLink* bodyLink() const { return body_.get(); }

private:
    struct Timer;
    void sortChildren() const;
    void markDescendantRemoval();
    void detachChildren(bool deferDestruction);
    void tickUpdates(float dt);
    void tickTimers(float dt);
    void tickActionsTree(float dt);
    // The frame's three walks. A node's workBelow_ has a walk's bit while
    // some node below it may have work for that walk (an update, a timer, an
    // action); a walk passes by a subtree whose root has no work and no bit.
    // Gaining work sets the bit up the ancestors at once (noteWork); a walk
    // clears it where it finds the children have none left.
    static constexpr uint8_t kUpdateWalk = 1, kTimerWalk = 2, kActionWalk = 4;
    uint8_t ownWork() const;
    void noteWork(uint8_t walks);
    // Work of its own, or a bit, for the walk.
    template <uint8_t Walk>
    bool hasWorkFor() const;
    // Ticks the children that have work for the walk, or nodes below that do.
    template <uint8_t Walk, class F>
    void walkChildren(F&& tick);
    void compactTimers();
    void forgetListeners();
    // Registers a contact listener with the scene the node is in, or drops it.
    void tellScene(EventListener& l, bool entered);
    bool ticksThisFrame() const { return !paused_ && !pendingRemoval_; }
    // Visits the children in draw order as they were when the walk began, so
    // that callbacks may add, remove or re-order children: one added is not
    // visited, one detached meanwhile is skipped.
    template <class F>
    void forEachChildSnapshot(F&& visit);

    Vec2 position_;
    Vec2 anchor_{0.f, 0.f};
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    bool paused_ = false;
    bool running_ = false;
    bool pendingRemoval_ = false;
    bool descendantRemoval_ = false;
    bool updateScheduled_ = false;
    uint8_t workBelow_ = 0;
    bool timersTicking_ = false;
    bool timersDirty_ = false;
    bool actionsTicking_ = false;
    int zOrder_ = 0;
    int tag_ = -1;
    bool backdrop_ = false;
    std::string name_;
    unsigned orderOfArrival_ = 0;
    unsigned nextArrival_ = 0;

    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    mutable std::vector<std::unique_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Action>> actions_;
    std::vector<std::unique_ptr<EventListener>> listeners_;
    std::unique_ptr<NodeBodyLink> body_;
};

}  // namespace eng
