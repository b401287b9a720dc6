/*
 * Turns a visible size into per-axis factors, then applies them to both a sprite's position and
 * its size.
 */
#include "app/design.h"

#include "app/rules.h"
#include "engine/director.h"
#include "engine/scene/sprite.h"

namespace perch {

DesignScale DesignScale::of(eng::Size visible) {
    // Each axis scales on its own: 1536 x 1024 gives {2, 1}, stretching sprites sideways.
    return {visible.width / rules::kDesignWidth, visible.height / rules::kDesignHeight};
}

DesignScale DesignScale::ofScreen() {
    return of(eng::Director::getInstance()->getVisibleSize());
}

eng::Sprite* addScaledSprite(eng::Node& parent, const std::string& image, DesignScale scale,
                             eng::Vec2 design, int z) {
    auto sprite = eng::Sprite::create(image);
    sprite->setPosition(scale.at(design));
    sprite->setScale(scale.x, scale.y);
    // The move empties the local, so the result is addChild's.
    return parent.addChild(std::move(sprite), z);
}

}  // namespace perch
