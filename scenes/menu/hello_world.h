// The title scene: three title words, a small tableau of pieces settling
// under gravity, a figure dropping in from above onto the second word, the
// wiggling play button and the sound toggle.
#pragma once

#include <memory>

#include "engine/base/types.h"
#include "engine/scene/layer.h"

namespace eng {
class Event;
class PhysicsBody;
class Sprite;
class Touch;
}  // namespace eng

class HelloWorld : public eng::Layer {
public:
    // A scene with a physics world (default gravity) holding a new HelloWorld.
    static std::unique_ptr<eng::Scene> createScene();
    // An initialised layer, or null when init fails.
    static std::unique_ptr<HelloWorld> create();

    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    // One-shot: leaves for the level select.
    void start(float dt);

    eng::Vec2 touch_point;
    eng::Size visible_size;
    float designScaleX = 0.f;
    float designScaleY = 0.f;

    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* bomb_box_sprite = nullptr;
    eng::Sprite* box_sprite = nullptr;
    eng::Sprite* copy_sprite = nullptr;
    eng::Sprite* ground1_sprite = nullptr;
    eng::Sprite* ground2_sprite = nullptr;
    eng::Sprite* play_sprite = nullptr;
    eng::Sprite* plus_sprite = nullptr;
    eng::Sprite* stone_sprite = nullptr;
    eng::Sprite* sound_sprite = nullptr;
    eng::Sprite* ice_sprite = nullptr;
    eng::Sprite* word3_sprite = nullptr;
    eng::Sprite* word2_sprite = nullptr;
    eng::Sprite* word1_sprite = nullptr;
    eng::Sprite* drop_sprite = nullptr;

    eng::PhysicsBody* word2_body = nullptr;
    eng::PhysicsBody* drop_body = nullptr;
    eng::PhysicsBody* ground1_body = nullptr;
    eng::PhysicsBody* ground2_body = nullptr;
    eng::PhysicsBody* stone_body = nullptr;
    eng::PhysicsBody* bomb_box_body = nullptr;
    eng::PhysicsBody* ice_body = nullptr;
    eng::PhysicsBody* plus_body = nullptr;
    eng::PhysicsBody* box_body = nullptr;

private:
    // A sprite at a design position, scaled to the screen, added with z.
    eng::Sprite* addProp(const char* image, float x, float y, int z = 0);
    eng::PhysicsBody* attach(eng::Sprite* sprite, std::unique_ptr<eng::PhysicsBody> body);
};
