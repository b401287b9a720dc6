// Layer: a full-screen node that screens derive from. Scene: the root the
// director runs; it may own a physics world.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class EventListenerPhysicsContact;
class PhysicsWorld;
class Texture;

// A per-scene system stepped by the director each frame (the physics world).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // Fixed-step simulation of `dt` seconds of frame time, then node sync.
    virtual void step(float dt) = 0;
};

class Layer : public Node {
public:
    Layer();  // anchor (0,0), content size = visible size
    static std::unique_ptr<Layer> create();
    bool init() override;
};

class Scene : public Node {
public:
    Scene();  // anchor (0,0), content size = visible size
    ~Scene() override;
    static std::unique_ptr<Scene> create();
    // A scene with a physics world (gravity (0, -98)). Defined with the physics code.
    static std::unique_ptr<Scene> createWithPhysics();
    // Null for a scene without physics. Defined with the physics code.
    PhysicsWorld* getPhysicsWorld() const;

    // Director hooks.
    void stepSystems(float dt);
    void setSystem(std::unique_ptr<SceneSystem> system);
    SceneSystem* getSystem() const { return system_.get(); }

    // A transition scene reports true so that the director blocks touches.
    virtual bool isTransition() const { return false; }

    // The picture of this scene's margins (margins.h), drawn when first asked
    // for and kept while the scene lives; null when nothing is its backdrop.
    const std::shared_ptr<Texture>& getMargins() const;
    bool marginsDrawn() const { return marginsDrawn_; }
    // The scene whose backdrop the margins show while this one runs: itself
    // (a transition says which of its two).
    virtual const Scene* backdropScene() const { return this; }

    // The contact listeners of the nodes in this scene, kept as the nodes
    // enter and leave it, in no particular order (the physics world asks
    // them on a reported contact).
    void addContactListener(EventListenerPhysicsContact* l) { contactListeners_.push_back(l); }
    void removeContactListener(EventListenerPhysicsContact* l);
    const std::vector<EventListenerPhysicsContact*>& getContactListeners() const {
        return contactListeners_;
    }

private:
    std::unique_ptr<SceneSystem> system_;
    mutable bool marginsDrawn_ = false;
    mutable std::shared_ptr<Texture> margins_;
    std::vector<EventListenerPhysicsContact*> contactListeners_;
};

}  // namespace eng
