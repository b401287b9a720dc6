#include "levels/touch_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "levels/break_effects.h"
#include "levels/level_builder.h"
#include "levels/level_host.h"

namespace perch::levels {
namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

// Where a touch is, measured against what is drawn of one thing.
struct Reading {
    bool on = false;      // on its shape or its edge
    float design = kFar;  // else how far outside, in design units
};

Reading boxReading(const eng::Rect& box, eng::Vec2 p, float sx, float sy) {
    if (box.containsPoint(p)) return {true, 0.f};
    return {false, design_distance(box, p, sx, sy)};
}

// The outline of the sprite's body; its box when it has no body to go by.
Reading shapeReading(const eng::Sprite& sprite, eng::Vec2 p, float sx, float sy) {
    eng::PhysicsBody* body = sprite.getPhysicsBody();
    if (!body || body->getShapes().empty()) return boxReading(sprite.getBoundingBox(), p, sx, sy);
    eng::Vec2 nearest;
    const float d = body->pointDistance(p, &nearest);
    if (d <= 0.f) return {true, 0.f};
    if (!std::isfinite(d)) return {};
    const float dx = (p.x - nearest.x) / sx, dy = (p.y - nearest.y) / sy;
    return {false, std::sqrt(dx * dx + dy * dy)};
}

}  // namespace

std::vector<int> test_sequence(const LevelDef& def) {
    if (!def.test_order.empty()) return def.test_order;
    std::vector<int> order;
    for (size_t i = 0; i < def.pieces.size(); ++i)
        if (touchable(def.pieces[i])) order.push_back(static_cast<int>(i) + 1);
    return order;
}

float design_distance(const eng::Rect& box, eng::Vec2 p, float scaleX, float scaleY) {
    const float dx = std::max({box.getMinX() - p.x, 0.f, p.x - box.getMaxX()}) / scaleX;
    const float dy = std::max({box.getMinY() - p.y, 0.f, p.y - box.getMaxY()}) / scaleY;
    return std::sqrt(dx * dx + dy * dy);
}

Touch touch_pieces(const LevelDef& def, const std::vector<eng::Sprite*>& sprites,
                   const Surroundings& around, eng::Vec2 point, float scaleX, float scaleY,
                   const std::function<void(int)>& take) {
    Touch touch;
    if (scaleX <= 0.f || scaleY <= 0.f) return touch;
    const int count = static_cast<int>(std::min(def.pieces.size(), sprites.size()));
    // The touchable pieces in test order, with where the touch is from each.
    std::vector<std::pair<int, Reading>> touchable;
    touchable.reserve(def.pieces.size());
    for (int number : test_sequence(def)) {
        if (number < 1 || number > count || !sprites[number - 1]) continue;
        if (!levels::touchable(def.pieces[number - 1])) continue;
        // Each test sees what the earlier takes did: a removed piece is far away.
        const Reading r = shapeReading(*sprites[number - 1], point, scaleX, scaleY);
        touchable.emplace_back(number, r);
        if (!r.on) continue;
        take(number);
        ++touch.taken;
    }
    if (touch.taken > 0) {
        touch.landing = Landing::Pieces;
        return touch;
    }

    // On something drawn that no tap takes: in drawing order from the top,
    // the chick, the ground strip, then the fixed pieces (a later row over an
    // earlier one).
    float other = kFar;  // how near the nearest of them is
    if (around.chick) {
        const Reading r = shapeReading(*around.chick, point, scaleX, scaleY);
        if (r.on) return {Landing::Chick};
        other = std::min(other, r.design);
    }
    if (around.ground) {
        const Reading r = boxReading(around.ground->getBoundingBox(), point, scaleX, scaleY);
        if (r.on) return {Landing::Ground};
        other = std::min(other, r.design);
    }
    for (int number = count; number >= 1; --number) {
        if (levels::touchable(def.pieces[number - 1]) || !sprites[number - 1]) continue;
        const Reading r = shapeReading(*sprites[number - 1], point, scaleX, scaleY);
        if (r.on) return {Landing::FixedPiece, 0, number};
        other = std::min(other, r.design);
    }

    // Open sky. A finger is wider than a thin plank: the nearest piece
    // within reach, unless a top button or something else drawn is as near.
    for (const eng::Rect& button : around.buttons)
        if (design_distance(button, point, scaleX, scaleY) <= kFingerReach) return {Landing::NearButton};
    // Nothing was taken, so the readings above still hold.
    int nearest = 0;
    float best = kFingerReach;
    for (const auto& [number, reading] : touchable) {
        const float d = reading.design;
        if (d < best || (nearest == 0 && d == best)) {
            nearest = number;
            best = d;
        }
    }
    if (nearest == 0 || other < best) return touch;
    take(nearest);
    return {Landing::Reached, 1};
}

Touch apply_touch_rules(const LevelDef& def, LevelHost& host) {
    auto& sprites = host.pieceSprites();
    const DesignScale scale = host.designScale();
    const Touch touch = touch_pieces(
        def, sprites, host.touchSurroundings(), host.touchPoint(), scale.x, scale.y,
        [&](int number) {
            const Piece& piece = def.pieces[number - 1];
            eng::Sprite* sprite = sprites[number - 1];
            if (piece.material->taken == Taken::Blast) {
                bomb_blast(def, host, *piece.material, sprite);
            } else {
                host.breakEffects(*piece.material);
                sprite->setPosition(kRemovalPoint);
            }
        });
    if (touch.landing == Landing::FixedPiece) host.fixedPieceTouched(touch.piece);
    return touch;
}

}  // namespace perch::levels
