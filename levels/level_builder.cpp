/*
 * Turns a level definition into sprites and physics bodies on the host, and decides which pieces a
 * touch takes. build_level scales design coordinates by the host's factors and adds one entry per
 * piece to the host's sprite and body lists. Pieces are numbered from 1, so number n is entry n -
 * 1 in the definition and in those lists. On a touch, apply_touch_rules has touch_pieces walk the
 * order given by test_sequence and call back for each piece taken.
 */
#include "levels/level_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "levels/break_effects.h"
#include "physics/my_body_parser.h"

namespace perch::levels {
namespace {

// Gives null when the piece has no body or its size is of no use, and the caller must then leave
// the sprite without one. Polygons are looked up by name, so they are dealt with before the size
// check.
std::unique_ptr<eng::PhysicsBody> makeBody(const Piece& piece, eng::Sprite& sprite, float sx,
                                           float sy) {
    const eng::Size size = sprite.getContentSize();
    const float w = size.width;
    const float h = size.height;
    const BodySpec& body = piece.body;
    if (body.kind == BodyKind::None) return nullptr;
    if (body.kind == BodyKind::Polygon) {
        return MyBodyParser::getInstance()->bodyFormJson(&sprite, body.polygon);
    }
    // A missing image has no size; a body of no size would only upset the solver.
    if (w <= 0.f || h <= 0.f) {
        eng::log("piece %s: no image size, left without a body", piece.image.c_str());
        return nullptr;
    }
    switch (body.kind) {
        case BodyKind::Box:
            return eng::PhysicsBody::createBox({w * sx, h * sy});
        case BodyKind::BoxHeightUnscaled:
            return eng::PhysicsBody::createBox({w * sx, h});
        case BodyKind::BoxLess: {
            // The reductions come off after scaling: a picture 100 wide at scale 0.5 with a = 10
            // gives a box 40 wide.
            const eng::Size box{w * sx - body.a, h * sy - body.b};
            if (box.width <= 0.f || box.height <= 0.f) {
                eng::log("piece %s: box smaller than nothing, left without a body",
                         piece.image.c_str());
                return nullptr;
            }
            return eng::PhysicsBody::createBox(box);
        }
        case BodyKind::Circle: {
            // The radius comes from the unscaled width alone: 60 wide with a = 5 gives 25.
            const float r = w / 2.f - body.a;
            if (r <= 0.f) {
                eng::log("piece %s: circle of no radius, left without a body", piece.image.c_str());
                return nullptr;
            }
            return eng::PhysicsBody::createCircle(r);
        }
        default:
            return nullptr;
    }
}

}  // namespace

void build_level(const LevelDef& def, LevelHost& host) {
    const float sx = host.scaleX();
    const float sy = host.scaleY();
    // The shapes must be loaded before the loop below, where makeBody looks polygons up in the
    // same parser.
    if (!def.shape_file.empty()) MyBodyParser::getInstance()->parseJsonFile(def.shape_file);
    if (def.before_chick) def.before_chick(host);
    // This comes after the hook, so a chick position set in before_chick does not last.
    if (eng::Sprite* chick = host.chickSprite()) chick->setPosition(def.chick.x * sx, def.chick.y * sy);

    eng::Node& layer = host.pieceParent();
    for (const Piece& piece : def.pieces) {
        auto made = eng::Sprite::create(piece.image);
        made->setPosition(piece.x * sx, piece.y * sy);
        made->setScaleX(sx);
        made->setScaleY(sy);
        eng::Sprite* sprite = layer.addChild(std::move(made));
        const Settings& set = piece.settings;
        // Optional settings are tested for presence, not value, so a rotation of 0 still counts as
        // set.
        if (set.sprite_rotation) sprite->setRotation(*set.sprite_rotation);

        eng::PhysicsBody* body = nullptr;
        if (auto made_body = makeBody(piece, *sprite, sx, sy)) {
            made_body->setName(piece.image);
            if (set.is_static) made_body->setDynamic(false);
            if (set.rotation_locked) made_body->setRotationEnable(false);
            // rotation_offset_first decides whether the offset is set before or after the body
            // joins the sprite; just one of the two branches runs.
            if (set.rotation_offset && set.rotation_offset_first)
                made_body->setRotationOffset(*set.rotation_offset);
            sprite->setPhysicsBody(std::move(made_body));
            body = sprite->getPhysicsBody();
            if (set.rotation_offset && !set.rotation_offset_first)
                body->setRotationOffset(*set.rotation_offset);
            if (set.position_offset)
                body->setPositionOffset({set.position_offset->x * sx, set.position_offset->y * sy});
            if (set.mass) body->setMass(*set.mass);
        }
        host.pieceSprites().push_back(sprite);
        // A null body is stored too, which keeps both lists in step with the piece numbers.
        host.pieceBodies().push_back(body);
    }
}

std::vector<int> test_sequence(const LevelDef& def) {
    // An explicit order wins. Otherwise the pieces that can be tapped go in definition order: if
    // only the second and fourth can be, the result is 2, 4.
    if (!def.test_order.empty()) return def.test_order;
    std::vector<int> order;
    for (size_t i = 0; i < def.pieces.size(); ++i)
        if (def.pieces[i].tap != Tap::None) order.push_back(static_cast<int>(i) + 1);
    return order;
}

float design_distance(const eng::Rect& box, eng::Vec2 p, float scaleX, float scaleY) {
    // The gap is 0 inside the box's span. For a box from x 100 to 200, a point at 230 and scale
    // 0.5, it is 30 / 0.5 = 60 design units. The scales must not be zero.
    const float dx = std::max({box.getMinX() - p.x, 0.f, p.x - box.getMaxX()}) / scaleX;
    const float dy = std::max({box.getMinY() - p.y, 0.f, p.y - box.getMaxY()}) / scaleY;
    return std::hypot(dx, dy);
}

int touch_pieces(const LevelDef& def, const std::vector<eng::Sprite*>& sprites, eng::Vec2 point,
                 float scaleX, float scaleY, Reach reach, const std::function<void(int)>& take) {
    std::vector<int> touchable;
    for (int number : test_sequence(def)) {
        // test_order comes from the level definition, so its numbers are checked before they are
        // used as indexes.
        if (number < 1 || number > static_cast<int>(def.pieces.size()) ||
            number > static_cast<int>(sprites.size()))
            continue;
        if (!sprites[number - 1] || def.pieces[number - 1].tap == Tap::None) continue;
        touchable.push_back(number);
    }
    int taken = 0;
    for (int number : touchable) {
        // Each test sees what the earlier takes did: a removed piece is far away.
        if (!sprites[number - 1]->getBoundingBox().containsPoint(point)) continue;
        // There is no stop at the first hit: one touch can take several overlapping pieces.
        take(number);
        ++taken;
    }
    // The wider search runs only when nothing was hit directly, and the scale check protects the
    // divisions in design_distance.
    if (taken > 0 || reach != Reach::Finger || scaleX <= 0.f || scaleY <= 0.f) return taken;

    // A finger is wider than a thin plank: the nearest box within reach.
    int nearest = 0;
    float best = kFingerReach;
    for (int number : touchable) {
        const float d = design_distance(sprites[number - 1]->getBoundingBox(), point, scaleX, scaleY);
        // On a tie the piece earlier in the test order stays. Equality counts only while nothing
        // is chosen, so a box at exactly kFingerReach is still taken.
        if (d < best || (nearest == 0 && d == best)) {
            nearest = number;
            best = d;
        }
    }
    if (nearest == 0) return 0;
    take(nearest);
    return 1;
}

void apply_touch_rules(const LevelDef& def, LevelHost& host, Reach reach) {
    auto& sprites = host.pieceSprites();
    touch_pieces(def, sprites, host.touchPoint(), host.scaleX(), host.scaleY(), reach,
                 [&](int number) {
                     const Piece& piece = def.pieces[number - 1];
                     eng::Sprite* sprite = sprites[number - 1];
                     // bomb_blast moves the bomb away itself, so only the other pieces are moved
                     // here.
                     if (piece.tap == Tap::Bomb) {
                         bomb_blast(def, host, sprite);
                     } else {
                         host.breakEffects(static_cast<int>(piece.tap));
                         // A taken piece is moved, not deleted, so the lists keep their numbering
                         // and later box tests miss it.
                         sprite->setPosition(kRemovalPoint);
                     }
                 });
}

}  // namespace perch::levels
