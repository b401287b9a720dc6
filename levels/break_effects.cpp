#include "levels/break_effects.h"

#include <algorithm>
#include <memory>

#include "app/progress.h"
#include "engine/engine.h"
#include "levels/level_builder.h"

namespace perch::levels {

void debris_burst(eng::Node& layer, eng::Vec2 at, const std::string& debris, float scaleX, float scaleY,
                  std::array<eng::Sprite*, 5>& slots) {
    for (auto& slot : slots) {
        auto piece = eng::Sprite::create(debris);
        piece->setScaleX(2.f * scaleX);
        piece->setScaleY(2.f * scaleY);
        slot = layer.addChild(std::move(piece), 4);
    }
    struct Place {
        float dx, dy, rotation;
    };
    static constexpr Place places[5] = {
        {0.f, 0.f, 0.f}, {20.f, 20.f, 20.f}, {40.f, 0.f, 0.f}, {-40.f, 0.f, -20.f}, {0.f, 50.f, -60.f}};
    for (int i = 0; i < 5; ++i) {
        slots[i]->setPosition(at.x + places[i].dx, at.y + places[i].dy);
        slots[i]->setRotation(places[i].rotation);
    }
    // Each piece hops sideways, drops to the bottom edge and turns over.
    for (eng::Sprite* piece : slots) {
        const int d = eng::randomInt(-100, 100);
        const eng::Vec2 p = piece->getPosition();
        const float h = piece->getContentSize().height;
        piece->runAction(eng::Spawn::create(eng::actions(
            eng::Sequence::create(eng::actions(
                eng::JumpTo::create(0.2f, {p.x + d, p.y + 20.f}, 20.f, 1),
                eng::MoveTo::create(1.f, {p.x + d, -h}))),
            eng::RotateTo::create(2.f, 180.f))));
    }
}

namespace {

eng::Node* actionTarget(LevelHost& host, int target) {
    if (target == kChick) return host.chickSprite();
    auto& sprites = host.pieceSprites();
    if (target < 1 || target > static_cast<int>(sprites.size())) return nullptr;
    return sprites[target - 1];
}

std::unique_ptr<eng::FiniteTimeAction> motionOf(const BombAction& a, eng::Vec2 from) {
    const eng::Vec2 to = from + a.offset;
    switch (a.motion) {
        case BombAction::Motion::Move:
            return eng::MoveTo::create(a.duration, to);
        case BombAction::Motion::Jump:
            return eng::JumpTo::create(a.duration, to, a.jump_height, 1);
        case BombAction::Motion::None:
            break;
    }
    return nullptr;
}

}  // namespace

void bomb_blast(const LevelDef& def, LevelHost& host, const Material& material, eng::Sprite* bomb) {
    if (MUSIC == 0) eng::AudioEngine::getInstance()->playEffect(material.sound, false, 1.f, 0.f, 1.f);
    auto dust = eng::ParticleSystem::create(material.dust);
    dust->setPosition(bomb->getPosition());
    host.pieceParent().addChild(std::move(dust));
    bomb->setPosition(kRemovalPoint);

    // Offsets count from where each node is now; a piece removed earlier is
    // thrown about far off screen and stays out of sight.
    for (const BombAction& a : def.bomb_actions) {
        eng::Node* node = actionTarget(host, a.target);
        if (!node) continue;
        auto motion = motionOf(a, node->getPosition());
        if (a.rotates) {
            std::vector<eng::ActionPtr> together;
            together.push_back(eng::RotateTo::create(a.rotate_duration, a.angle));
            if (motion) together.push_back(std::move(motion));
            node->runAction(eng::Spawn::create(std::move(together)));
        } else if (motion) {
            node->runAction(std::move(motion));
        }
    }
    if (def.after_bomb) def.after_bomb(host);
}

void box_chick_body(LevelHost& host) {
    eng::Sprite* chick = host.chickSprite();
    if (!chick) return;
    // The box covers the bird as it is drawn: the bounds of the frame's
    // polygon body, which ends at its toes 22 points below the centre. A box
    // of the whole picture would reach 100 points below the centre and start
    // inside whatever the chick stands on.
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    bool outlined = false;
    if (eng::PhysicsBody* old = host.chickBody()) {
        const eng::Vec2 at = old->getPosition();
        for (const auto& shape : old->getShapes()) {
            for (eng::Vec2 p : shape->getWorldPoints()) {
                const eng::Vec2 d = p - at;
                if (!outlined) {
                    x0 = x1 = d.x;
                    y0 = y1 = d.y;
                    outlined = true;
                }
                x0 = std::min(x0, d.x);
                x1 = std::max(x1, d.x);
                y0 = std::min(y0, d.y);
                y1 = std::max(y1, d.y);
            }
        }
        old->removeAllShapes();
    }
    if (!outlined || x1 - x0 <= 0.f || y1 - y0 <= 0.f) {
        // No outline to go by: the box of the scaled picture.
        const eng::Size size = chick->getContentSize();
        if (size.width <= 0.f || size.height <= 0.f) {
            eng::log("chick: no image size, no box body");
            return;
        }
        const float w = size.width * host.designScale().x, h = size.height * host.designScale().y;
        x0 = -w / 2.f, x1 = w / 2.f, y0 = -h / 2.f, y1 = h / 2.f;
    }
    auto body = eng::PhysicsBody::createBox({x1 - x0, y1 - y0});
    dress_chick_body(*body);
    chick->setPhysicsBody(std::move(body));
    eng::PhysicsBody* made = chick->getPhysicsBody();
    made->setPositionOffset({(x0 + x1) / 2.f, (y0 + y1) / 2.f});
    host.setChickBody(made);
}

void level18_bomb_push(LevelHost& host) {
    auto& sprites = host.pieceSprites();
    if (sprites.size() < 4) return;
    // Pieces 2 and 4 both taken: the stone rolls, else the long box.
    const bool both_gone = taken(*sprites[1]) && taken(*sprites[3]);
    eng::Sprite* pushed = both_gone ? sprites[0] : sprites[2];
    const eng::Vec2 p = pushed->getPosition();
    pushed->runAction(eng::Spawn::create(
        eng::actions(eng::RotateTo::create(1.f, -180.f),
                     eng::MoveTo::create(1.f, {p.x + host.visibleSize().width, p.y + 5.f}))));
}

}  // namespace perch::levels
