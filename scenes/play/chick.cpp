#include "scenes/play/chick.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "levels/level_builder.h"

namespace perch::play {
namespace {

// The world goes on after the loss: a fixed body keeps the chick where it
// is shown, and one that touches nothing leaves the pile's fall alone.
void fixWhereShown(State& state) {
    if (state.chick_body) {
        state.chick_body->setDynamic(false);
        state.chick_body->setCollisionBitmask(0);
    }
}

// A chick that has left the screen is held at its edge, where it left.
void holdInView(State& state) {
    eng::Sprite* chick = state.chick_sprite;
    const eng::Rect box = chick->getBoundingBox();
    auto inside = [](float lo, float hi, float size) {
        if (lo < 0.f) return -lo;
        if (hi > size) return size - hi;
        return 0.f;
    };
    const float dx = inside(box.getMinX(), box.getMaxX(), state.visible_size.width);
    const float dy = inside(box.getMinY(), box.getMaxY(), state.visible_size.height);
    if (dx == 0.f && dy == 0.f) return;
    chick->setPosition(chick->getPosition() + eng::Vec2{dx, dy});
    fixWhereShown(state);
}

// Puts the chick's lowest point on the soil's surface, straight above or
// below where it is.
void layOnSoil(State& state, const eng::PhysicsBody* ground) {
    if (!ground || ground->getShapes().empty()) return;
    float surface = -INFINITY;
    for (const auto& shape : ground->getShapes())
        for (eng::Vec2 p : shape->getWorldPoints()) surface = std::max(surface, p.y);
    const float lift = surface - chickBox(state, false).getMinY();
    if (std::isfinite(lift))
        state.chick_sprite->setPosition(state.chick_sprite->getPosition() + eng::Vec2{0.f, lift});
    fixWhereShown(state);
}

}  // namespace

void addChick(eng::Node& layer, State& state) {
    auto chick = eng::Sprite::create("nrml_chick.png");
    chick->setScale(state.designScaleX, state.designScaleY);
    eng::Sprite* sprite = layer.addChild(std::move(chick), 1);
    state.chick_sprite = sprite;
    if (auto body = levels::chick_body(*sprite)) {
        sprite->setPhysicsBody(std::move(body));
        state.chick_body = sprite->getPhysicsBody();
    }
}

eng::Rect chickBox(const State& state, bool tuft) {
    eng::Sprite* chick = state.chick_sprite;
    if (!state.chick_body || state.chick_body->getShapes().empty()) return chick->getBoundingBox();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto take = [&](eng::Vec2 p, float r) {
        x0 = std::min(x0, p.x - r);
        y0 = std::min(y0, p.y - r);
        x1 = std::max(x1, p.x + r);
        y1 = std::max(y1, p.y + r);
    };
    for (const auto& shape : state.chick_body->getShapes()) {
        if (shape->isCircle()) {
            take(shape->getWorldCenter(), shape->getRadius());
        } else {
            for (eng::Vec2 p : shape->getWorldPoints()) take(p, 0.f);
        }
    }
    if (!tuft) return {x0, y0, x1 - x0, y1 - y0};
    // The tuft on its head stands above the body, up to its picture's top.
    const eng::Affine to_layer = chick->getNodeToParentTransform();
    const eng::Size size = chick->getContentSize();
    take(to_layer.apply({0.f, size.height}), 0.f);
    take(to_layer.apply({size.width, size.height}), 0.f);
    return {x0, y0, x1 - x0, y1 - y0};
}

void showChickLost(State& state, const eng::PhysicsBody* ground) {
    state.chick_sprite->setTexture("sad_chick.png");
    holdInView(state);
    // It counts as fallen half sunk into the soil, or beside the screen; it
    // is shown lying on the soil's surface where it went down.
    if (state.outcome == Outcome::LostFall) layOnSoil(state, ground);
}

void celebrate(State& state) {
    eng::Sprite* chick = state.chick_sprite;
    if (state.chick_body) state.chick_body->setRotationOffset(0.f);
    chick->runAction(eng::RotateTo::create(0.5f, 0.f));
    // The target is fixed now, so every jump reaches the same point.
    const eng::Vec2 at = chick->getPosition();
    chick->runAction(eng::RepeatForever::create(eng::Spawn::create(eng::actions(
        eng::Animate::create({"hpy1_chick.png", "hpy1_chick.png", "nrml_chick.png"}, 0.1f),
        eng::Sequence::create(
            eng::actions(eng::JumpTo::create(0.5f, {at.x, at.y + kJumpUp}, kJumpHeight, 1),
                         eng::RotateTo::create(0.5f, 0.f)))))));
}

}  // namespace perch::play
