// What the level builder and the touch rules need from the gameplay layer
// that plays the level. PlayLayer implements it; tests may too.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/design.h"
#include "engine/base/types.h"
#include "levels/materials.h"
#include "levels/touch_rule.h"

namespace eng {
class Node;
class Sprite;
class PhysicsBody;
}  // namespace eng

namespace perch::levels {

class LevelHost {
public:
    virtual ~LevelHost() = default;

    // The layer the pieces, debris and dust are added to.
    virtual eng::Node& pieceParent() = 0;
    virtual DesignScale designScale() const = 0;
    virtual eng::Size visibleSize() const = 0;
    // The last touch, in the layer's space.
    virtual eng::Vec2 touchPoint() const = 0;

    virtual eng::Sprite* chickSprite() = 0;
    virtual eng::PhysicsBody* chickBody() = 0;
    virtual void setChickBody(eng::PhysicsBody* body) = 0;

    // The pieces of the level in creation order, and their bodies (null for
    // a piece without one).
    virtual std::vector<eng::Sprite*>& pieceSprites() = 0;
    virtual std::vector<eng::PhysicsBody*>& pieceBodies() = 0;

    // The effects of a tap that breaks a piece of `material`, before the
    // piece is moved away: records it, plays its sound, runs its debris.
    virtual void breakEffects(const Material& material) = 0;

    // What else a touch can land on: the chick, the ground, the top buttons.
    virtual Surroundings touchSurroundings() const = 0;
    // A touch on piece n, which no tap takes: it answers that it stays, and
    // nothing moves.
    virtual void fixedPieceTouched(int number) = 0;
};

}  // namespace perch::levels
