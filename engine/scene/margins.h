// The margins: what a screen of another shape than the game's shows beyond
// its picture. They continue the scene's backdrop, the nodes marked
// setBackdrop (sky, hills, ground; never the pieces, the clouds, the sun or
// the stars): each backdrop sprite is drawn with its continuation
// "margin/NAME" where the generator made one (the same scenery a picture's
// width further to each side and half its height further up and down, at
// whatever resolution), else with its own picture, into one picture that
// covers the scene from (-w, -h/2) to (2w, 3h/2), w x h being the visible
// size. That is blurred, the more the farther from the picture's edge, so
// that the margins neither draw the eye nor meet the picture at a seam.
//
// It is made once per scene (Scene::getMargins), when first asked for; a
// renderer that shows margins draws it as a plain textured quad beyond the
// picture, and again only when the scene or the window changes.
#pragma once

#include <memory>

#include "engine/base/types.h"

namespace eng {

class Scene;
class Texture;

// The margin picture's size in pixels: half a pixel per design unit of a
// 768 x 1024 picture, so that next to the picture the scenery goes on nearly
// as sharp as it is drawn there (farther out it is blurred anyway).
inline constexpr int kMarginsWide = 1152;
inline constexpr int kMarginsHigh = 1024;

// The scene rectangle the margin picture covers.
Rect marginsArea(Size visible);

// The margin picture of `scene` (opaque RGBA), or null when no node of it is
// backdrop.
std::shared_ptr<Texture> drawMargins(const Scene& scene);

}  // namespace eng
