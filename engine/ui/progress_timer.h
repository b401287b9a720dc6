// Bar-type progress timer over a sprite: drawn as the sprite clipped to
// `percentage` along the bar change rate, growing from the midpoint.
#pragma once

#include <memory>

#include "engine/scene/sprite.h"

namespace eng {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };
    // Null when the sprite is null.
    static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite);
    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Vec2 getBarChangeRate() const { return rate_; }
    // Clamped to 0..100.
    void setPercentage(float p);
    float getPercentage() const { return percentage_; }
    Sprite* getSprite() const { return sprite_.get(); }
    // Part of the sprite's content rectangle that is drawn now (content space).
    Rect visibleRect() const;

    void draw(Renderer& r, const Affine& nodeToWorld) override;

private:
    std::unique_ptr<Sprite> sprite_;
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1.f, 1.f};
    float percentage_ = 0.f;
};

}  // namespace eng
