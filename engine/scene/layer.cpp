/*
 * Sizes layers and scenes to the director's visible area and looks after what a scene holds
 * besides its nodes: a system stepped with frame time, contact listeners and a margins picture.
 * The create functions return null when init fails.
 */
#include "engine/scene/layer.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/scene/margins.h"
#include "engine/scene/texture.h"

namespace eng {

Layer::Layer() {
    setAnchorPoint({0.f, 0.f});
    setContentSize(Director::getInstance()->getVisibleSize());
}

std::unique_ptr<Layer> Layer::create() {
    auto l = std::make_unique<Layer>();
    if (!l->init()) return nullptr;
    return l;
}

bool Layer::init() { return Node::init(); }

Scene::Scene() {
    setAnchorPoint({0.f, 0.f});
    setContentSize(Director::getInstance()->getVisibleSize());
}

const std::shared_ptr<Texture>& Scene::getMargins() const {
    // The flag and not the pointer is tested, so a null result is remembered too.
    if (!marginsDrawn_) {
        marginsDrawn_ = true;
        margins_ = drawMargins(*this);
    }
    return margins_;
}

Scene::~Scene() {
    // Bodies leave the world before the world goes.
    if (isRunning()) onExit();
    // Left to the destructors, system_ would go before the base class's children.
    removeAllChildrenNow();
    system_.reset();
}

std::unique_ptr<Scene> Scene::create() {
    auto s = std::make_unique<Scene>();
    if (!s->init()) return nullptr;
    return s;
}

void Scene::stepSystems(float dt) {
    if (system_) system_->step(dt);
}

void Scene::setSystem(std::unique_ptr<SceneSystem> system) { system_ = std::move(system); }

void Scene::removeContactListener(EventListenerPhysicsContact* l) {
    contactListeners_.erase(std::remove(contactListeners_.begin(), contactListeners_.end(), l),
                            contactListeners_.end());
}

}  // namespace eng
