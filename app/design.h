// The design space every screen is laid out in: positions are given in
// design units of a 768 x 1024 portrait (rules::kDesignWidth,
// kDesignHeight) and multiplied on use by the screen's design scale, its
// visible size over the design size; its sprites are scaled by it.
#pragma once

#include <string>

#include "engine/base/types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace perch {

struct DesignScale {
    float x = 1.f;  // designScaleX
    float y = 1.f;  // designScaleY

    // The scale of a screen of this visible size.
    static DesignScale of(eng::Size visible);
    // The scale of the screen now (the director's visible size).
    static DesignScale ofScreen();
    // A design position in the screen's points.
    eng::Vec2 at(eng::Vec2 design) const { return {design.x * x, design.y * y}; }
};

// A new sprite of `image` at the design position `design`, scaled by
// `scale`, added to `parent` with drawing order z.
eng::Sprite* addScaledSprite(eng::Node& parent, const std::string& image, DesignScale scale,
                             eng::Vec2 design, int z = 0);

}  // namespace perch
