// The scenery of a level around its pile: the backdrop, the ground strip
// and its body, the day or night sky, and the two top buttons (levels and
// restart). Positions in design units.
#pragma once

#include <array>

#include "app/design.h"
#include "engine/base/types.h"
#include "levels/level_def.h"

namespace eng {
class Node;
class PhysicsBody;
class Sprite;
}  // namespace eng

namespace perch::play {

inline constexpr eng::Vec2 kBackdropAt{384.f, 512.f};
// The ground strip stands at the level's ground height (its frame's
// ground_y). Its box is this many points narrower than the strip and sits
// this many design units lower.
inline constexpr float kGroundX = 384.f;
inline constexpr float kGroundBoxNarrower = 20.f;
inline constexpr float kGroundBoxLower = 15.f;
// Where the sun, or the moon, stands.
inline constexpr eng::Vec2 kSkyLightAt{645.f, 825.f};
// The day clouds and their drift, both in design units: 20 units a second
// for the two high clouds, 5 for the low one, so that they cross the sky in
// the same time on every screen.
struct Cloud {
    float x, y, dx, interval;
};
inline constexpr Cloud kClouds[3] = {
    {198.f, 916.f, -10.f, 0.5f}, {603.f, 880.f, -10.f, 0.5f}, {383.f, 695.f, -5.f, 1.f}};
// The night's stars twinkle, each with its own pause (seconds).
struct NightStar {
    float x, y, pause;
};
inline constexpr NightStar kNightStars[6] = {{553.f, 894.f, 0.8f}, {620.f, 602.f, 0.5f},
                                             {160.f, 908.f, 1.0f}, {74.f, 658.f, 1.1f},
                                             {539.f, 405.f, 0.9f}, {386.f, 826.f, 0.9f}};
inline constexpr eng::Vec2 kLevelsButtonAt{80.f, 780.f};
inline constexpr eng::Vec2 kRestartButtonAt{180.f, 780.f};

class Scenery {
public:
    // The backdrop, the ground and the level's sky, in this order.
    void addBackdropGroundAndSky(eng::Node& layer, const levels::LevelFrame& frame,
                                 DesignScale scale);
    // The levels button, then the restart button.
    void addTopButtons(eng::Node& layer, DesignScale scale);
    // A cloud that has drifted out on the left comes back in on the right.
    void bringCloudsBack(eng::Size visible);

    eng::Sprite* ground() const { return ground_sprite_; }
    eng::PhysicsBody* groundBody() const { return ground_body_; }
    eng::Sprite* levelsButton() const { return levels_btn_; }
    eng::Sprite* restartButton() const { return refresh_btn_; }

private:
    void addGround(eng::Node& layer, const levels::LevelFrame& frame, DesignScale scale);
    void addDaySky(eng::Node& layer, DesignScale scale);
    void addNightSky(eng::Node& layer, DesignScale scale);

    // (The backdrop, the sun and its glow, the moon and the stars are the
    // layer's children; nothing asks for them again.)
    eng::Sprite* ground_sprite_ = nullptr;
    eng::PhysicsBody* ground_body_ = nullptr;
    std::array<eng::Sprite*, 3> cloud_sprite_{};
    eng::Sprite* levels_btn_ = nullptr;
    eng::Sprite* refresh_btn_ = nullptr;
};

}  // namespace perch::play
