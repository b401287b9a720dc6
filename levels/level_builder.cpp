/*
 * Turns a LevelDef into sprites and physics bodies in the host's scene. build_level places the
 * chick, then for each piece adds a scaled sprite, has makeBody build a body from the image's
 * size, applies the settings and hands the body to the sprite. The sprite owns its body from then
 * on; the host's two lists get plain pointers in table order. A piece whose body cannot be made is
 * logged and stays a bare sprite, so a bad shape does not stop the level. The chick's own body
 * comes from chick_body, which build_level does not call.
 */
#include "levels/level_builder.h"

#include <memory>
#include <vector>

#include "app/design.h"
#include "engine/engine.h"
#include "physics/my_body_parser.h"

namespace perch::levels {
namespace {

// The outline's polygons fitted to the sprite, as a body-shape file's are.
std::unique_ptr<eng::PhysicsBody> outlineBody(const LevelDef& def, const Piece& piece,
                                              const eng::Sprite& sprite, float sx, float sy) {
    auto it = def.outlines.find(piece.body.outline);
    if (it == def.outlines.end()) {
        eng::log("piece %s: no outline \"%s\", left without a body", piece.image.c_str(),
                 piece.body.outline.c_str());
        return nullptr;
    }
    auto body = eng::PhysicsBody::create();
    std::vector<eng::Vec2> vertices;
    for (const auto& polygon : it->second) {
        // One buffer serves all polygons of the outline, so its points hold just until the next
        // round.
        vertices.clear();
        for (const OutlinePoint& p : polygon) vertices.push_back(MyBodyParser::fitPoint(sprite, p.x, p.y, sx, sy));
        body->addPolygon(vertices.data(), static_cast<int>(vertices.size()), eng::PHYSICSBODY_MATERIAL_DEFAULT,
                         eng::Vec2{});
    }
    return body;
}

std::unique_ptr<eng::PhysicsBody> makeBody(const LevelDef& def, const Piece& piece, eng::Sprite& sprite,
                                           float sx, float sy) {
    const eng::Size size = sprite.getContentSize();
    const float w = size.width;
    const float h = size.height;
    const BodySpec& body = piece.body;
    if (body.kind == BodyKind::None) return nullptr;
    if (body.kind == BodyKind::Outline) return outlineBody(def, piece, sprite, sx, sy);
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
            // The amounts are points and come off after scaling: an image 60 wide at sx 0.5 with a
            // = 30 leaves a width of 0 and gets no body.
            const eng::Size box{w * sx - body.a, h * sy - body.b};
            if (box.width <= 0.f || box.height <= 0.f) {
                eng::log("piece %s: box smaller than nothing, left without a body",
                         piece.image.c_str());
                return nullptr;
            }
            return eng::PhysicsBody::createBox(box);
        }
        case BodyKind::Circle: {
            // No scale is applied: an image 40 wide with a = 5 gives a radius of 15 at any sx.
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

void set_category(eng::PhysicsBody& body, rules::Category category) {
    body.setCollisionBitmask(category.collision);
    body.setContactTestBitmask(category.contact_test);
}

void dress_chick_body(eng::PhysicsBody& body) {
    body.setName("chick");
    set_category(body, rules::kChick);
}

// The caller becomes the owner and has to attach the body; the sprite is used here just to fit the
// outline.
std::unique_ptr<eng::PhysicsBody> chick_body(eng::Sprite& chick) {
    MyBodyParser* parser = MyBodyParser::getInstance();
    parser->parseJsonFile("chickenscene.json");
    auto body = parser->bodyFormJson(&chick, "angry");
    if (!body) return nullptr;
    dress_chick_body(*body);
    body->setMass(1000.f);
    return body;
}

void build_level(const LevelDef& def, LevelHost& host) {
    const DesignScale scale = host.designScale();
    const float sx = scale.x;
    const float sy = scale.y;
    // The hook runs before the chick is looked up and placed, so the position set next holds
    // whatever the hook did.
    if (def.before_chick) def.before_chick(host);
    if (eng::Sprite* chick = host.chickSprite()) chick->setPosition(scale.at(def.chick));

    eng::Node& layer = host.pieceParent();
    for (const Piece& piece : def.pieces) {
        eng::Sprite* sprite = addScaledSprite(layer, piece.image, scale, {piece.x, piece.y});
        const Settings& set = piece.settings;
        if (set.sprite_rotation) sprite->setRotation(*set.sprite_rotation);

        eng::PhysicsBody* body = nullptr;
        if (auto made_body = makeBody(def, piece, *sprite, sx, sy)) {
            made_body->setName(piece.image);
            set_category(*made_body, rules::kPiece);
            if (set.is_static) made_body->setDynamic(false);
            if (set.rotation_locked) made_body->setRotationEnable(false);
            // The flag decides on which side of setPhysicsBody the rotation offset is set; when
            // there is an offset, exactly one of the two branches runs.
            if (set.rotation_offset && set.rotation_offset_first)
                made_body->setRotationOffset(*set.rotation_offset);
            sprite->setPhysicsBody(std::move(made_body));
            // made_body is empty after the move, so the remaining settings go through the sprite's
            // pointer.
            body = sprite->getPhysicsBody();
            if (set.rotation_offset && !set.rotation_offset_first)
                body->setRotationOffset(*set.rotation_offset);
            // An offset of [0, -7] at sy 0.5 becomes -3.5 points.
            if (set.position_offset)
                body->setPositionOffset({set.position_offset->x * sx, set.position_offset->y * sy});
            if (set.mass) body->setMass(*set.mass);
        }
        host.pieceSprites().push_back(sprite);
        // Pushed even when null, so that the sprite and body lists grow in step and one index
        // serves both.
        host.pieceBodies().push_back(body);
    }
}

}  // namespace perch::levels
