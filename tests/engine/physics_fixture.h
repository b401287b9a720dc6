// A running physics scene with a layer, and helpers to build piles in it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/rules.h"
#include "engine/director.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

namespace perch_test {

class PhysicsScene : public ::testing::Test {
public:
    void SetUp() override { env_ = std::make_unique<eng::testing::HeadlessEnv>(); }
    void TearDown() override { env_.reset(); }

    // A running scene with physics (game gravity unless told otherwise) and one layer.
    void start(eng::Vec2 gravity = perch::rules::kGravity) {
        auto scene = eng::Scene::createWithPhysics();
        scene->getPhysicsWorld()->setGravity(gravity);
        scene_ = scene.get();
        layer_ = scene->addChild(eng::Layer::create());
        eng::Director::getInstance()->runWithScene(std::move(scene));
        env_->frames(1);
    }
    eng::PhysicsWorld* world() const { return scene_->getPhysicsWorld(); }

    // A node at `pos` carrying `body`, added to the layer.
    eng::Node* attach(eng::Vec2 pos, std::unique_ptr<eng::PhysicsBody> body, float rotation = 0.f) {
        auto n = eng::Node::create();
        n->setPosition(pos);
        n->setRotation(rotation);
        n->setPhysicsBody(std::move(body));
        return layer_->addChild(std::move(n));
    }
    eng::Node* box(eng::Vec2 pos, eng::Size size, bool dynamic = true) {
        auto b = eng::PhysicsBody::createBox(size);
        b->setDynamic(dynamic);
        return attach(pos, std::move(b));
    }
    // The ground strip of a level: a static box whose top is at y = 100.
    eng::Node* ground() { return box({384.f, 50.f}, {748.f, 100.f}, false); }
    eng::Node* polygon(eng::Vec2 pos, std::vector<eng::Vec2> pts, bool dynamic = true) {
        auto b = eng::PhysicsBody::create();
        b->addPolygon(pts.data(), static_cast<int>(pts.size()));
        b->setDynamic(dynamic);
        return attach(pos, std::move(b));
    }

    void run(float seconds) { env_->run(seconds); }

    std::unique_ptr<eng::testing::HeadlessEnv> env_;
    eng::Scene* scene_ = nullptr;
    eng::Layer* layer_ = nullptr;
};

}  // namespace perch_test
