// A level as data: its frame (what is around the pile) and its pile. One
// builder (build_level, levels/level_builder.h) and one touch rule
// (levels/touch_rule.h) serve every level, and the one play layer
// (scenes/play/play_layer.h) builds the frame from it; a level only says
//
//   - its frame: backdrop and sky, where its ground lies, the chick's fall
//     and win heights, whether its pieces draw under or over the countdown
//     bar, and whether it logs its breaks (LevelFrame);
//   - the shape file its polygon bodies come from ("" when it has none);
//   - where the chick starts (design units);
//   - the piece table, one row per piece in creation order: image, centre
//     (design units), body kind, body settings, tap cell;
//   - the test order of its touch rules (piece numbers, 1-based; empty means
//     every touchable piece in table order);
//   - the bomb's action list, for a level with a bomb;
//   - named hooks for the few rules no table can say.
//
// Body sizes come from the sprite's image (w, h unscaled): see BodyKind.
// Offsets of bomb actions are raw points from the node's position at the
// moment of the blast.
//
// Example, a three-plank tower with a bomb at its foot under the day sky:
//
//   const perch::levels::LevelDef kTower = {
//       .number = 5,
//       .frame = {.backdrop = "bg.png", .sky = Sky::Day, .pile = Pile::UnderTheBar},
//       .shape_file = "scene5.json",
//       .chick = {376, 601},
//       .pieces = {
//           {"box5.png", 350, 286, box(), {}, Tap::Break1},
//           {"ston5.png", 302, 389, box()},                          // never removed
//           {"plus5.png", 248, 337, polygon("plus5"), {}, Tap::Break3},
//           {"wood1_1.png", 380, 295, box(), {.rotation_locked = true}, Tap::Break1},
//           {"ground20.png", 66, 547, box_less(30, 20),
//            {.is_static = true, .position_offset = eng::Vec2{0, -7}}},
//           {"bomb_box5.png", 380, 356, box(), {}, Tap::Bomb},
//       },
//       .test_order = {1, 3, 4, 6},
//       .bomb_actions = {
//           move_to(3, -150, 0),                        // piece 3, 0.2 s
//           turning(move_to(2, -150, 100), 180, 1.0f),  // rotate and move together
//           jump_to(kChick, 0, 200, 50),                // the chick hops 200 up
//       },
//   };
//
// The levels with rules of their own say them like this:
//   - a bomb that pushes one of two pieces by what is already gone:
//     .bomb_actions = {}, .after_bomb = level18_bomb_push (levels/break_effects.h);
//   - the chick on a box instead of its polygon, and a stone that comes back
//     once on the right: .before_chick = box_chick_body, .wrap_piece = 8,
//     .wrap_to = {768, 488};
//   - a stone turned before its body is made: {.rotation_offset = 90.f,
//     .rotation_offset_first = true, .sprite_rotation = 90.f};
//   - fixed ledges: box_less(a, b) with {.is_static = true, ...offsets};
//   - a lower ground, with the chick's heights lowered alike:
//     .frame = {..., .ground_y = 36, .fall_height = 100, .win_height = 130}.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/rules.h"
#include "engine/base/types.h"

namespace perch::levels {

class LevelHost;

// The sky over a level: the sun with its glow and three drifting clouds, the
// moon with six twinkling stars, or the backdrop alone.
enum class Sky { None, Day, Night };

// Where the pieces draw among the frame's nodes of drawing order 0: before
// the countdown bar, which then draws over them, or after it (and so over
// the bar and the top buttons).
enum class Pile { UnderTheBar, OverTheBar };

// Everything around a level's pile.
struct LevelFrame {
    const char* backdrop = "bg.png";  // the full-screen background
    Sky sky = Sky::None;
    float ground_y = 136.f;  // the ground strip's centre, design units
    // The chick's heights, in scene points (never scaled): fallen at or
    // below fall_height, won at the check at or above win_height.
    float fall_height = rules::kFallHeight;
    float win_height = rules::kWinHeight;
    Pile pile = Pile::OverTheBar;
    // Whether its breaks log "wood" or "ice" and its first landing "done".
    bool logs_play = false;
};

// The body made for a piece; w and h are its image's size in points.
enum class BodyKind {
    None,               // no body: the sprite stays where it was put
    Box,                // box (w * scaleX, h * scaleY)
    BoxHeightUnscaled,  // box (w * scaleX, h)
    BoxLess,            // box (w * scaleX - a, h * scaleY - b), a and b in points
    Circle,             // circle of radius w / 2 - a (points; never scaled)
    Polygon,            // the body `polygon` of the level's shape file
};

struct BodySpec {
    BodyKind kind = BodyKind::Box;
    float a = 0.f;
    float b = 0.f;
    std::string polygon;
};

inline BodySpec box() { return {BodyKind::Box}; }
inline BodySpec box_height_unscaled() { return {BodyKind::BoxHeightUnscaled}; }
inline BodySpec box_less(float a, float b) { return {BodyKind::BoxLess, a, b}; }
inline BodySpec circle(float less = 0.f) { return {BodyKind::Circle, less}; }
inline BodySpec polygon(std::string name) { return {BodyKind::Polygon, 0.f, 0.f, std::move(name)}; }
inline BodySpec no_body() { return {BodyKind::None}; }

// What is set on a piece's body besides its creation.
struct Settings {
    bool is_static = false;        // made non-dynamic before it is attached
    bool rotation_locked = false;  // may not rotate; set before it is attached
    // Degrees, clockwise; set after attaching unless rotation_offset_first.
    std::optional<float> rotation_offset;
    bool rotation_offset_first = false;
    // Design units (scaled on use); set after attaching.
    std::optional<eng::Vec2> position_offset;
    // Set after attaching.
    std::optional<float> mass;
    // The sprite is turned to this rotation right after it is added, before
    // its body is made.
    std::optional<float> sprite_rotation;
};

// The tap cell: a tap removal with break kind 1, 2 or 3, the level's bomb, or
// a piece a tap never affects.
enum class Tap { None = 0, Break1 = 1, Break2 = 2, Break3 = 3, Bomb = 4 };

struct Piece {
    std::string image;
    float x = 0.f;
    float y = 0.f;
    BodySpec body;
    Settings settings = {};
    Tap tap = Tap::None;
};

// Bomb action target for the chick (pieces are numbered from 1).
inline constexpr int kChick = 0;

// One entry of a bomb's action list: a move-to or jump-to to the node's
// position at the blast plus `offset` (points), optionally together with a
// rotate-to.
struct BombAction {
    enum class Motion { None, Move, Jump };
    int target = kChick;
    Motion motion = Motion::Move;
    eng::Vec2 offset;
    float duration = 0.2f;
    float jump_height = 0.f;
    bool rotates = false;
    float angle = 0.f;
    float rotate_duration = 0.f;
};

inline BombAction move_to(int target, float dx, float dy, float duration = 0.2f) {
    return {target, BombAction::Motion::Move, {dx, dy}, duration};
}
inline BombAction jump_to(int target, float dx, float dy, float height, float duration = 0.2f) {
    return {target, BombAction::Motion::Jump, {dx, dy}, duration, height};
}
inline BombAction rotate_to(int target, float angle, float duration) {
    BombAction a{target, BombAction::Motion::None};
    a.rotates = true;
    a.angle = angle;
    a.rotate_duration = duration;
    return a;
}
// The same action with a rotate-to running at the same time.
inline BombAction turning(BombAction a, float angle, float duration) {
    a.rotates = true;
    a.angle = angle;
    a.rotate_duration = duration;
    return a;
}

// A rule no table can say, run with the scene's level host.
using LevelHook = void (*)(LevelHost& host);

struct LevelDef {
    int number = 0;  // the registry finds a level's table by it
    LevelFrame frame;
    std::string shape_file;  // "" = no shape file
    eng::Vec2 chick;         // design units
    std::vector<Piece> pieces;
    std::vector<int> test_order;  // piece numbers; empty = touchable pieces in table order
    std::vector<BombAction> bomb_actions;
    // Runs after the shape file is loaded, before the chick is placed
    // (box_chick_body: the chick on a plain box).
    LevelHook before_chick = nullptr;
    // Runs after the bomb's action list (level18_bomb_push).
    LevelHook after_bomb = nullptr;
    // A piece that comes back once at the right edge, at `wrap_to` (design
    // units), after it has left the screen on the left; 0 = none.
    int wrap_piece = 0;
    eng::Vec2 wrap_to;
};

// The definition of level n, or null when there is no level n. Tests can put
// a fixture level in place of any number.
const LevelDef* level_def(int n);
void set_level_def_override(int n, const LevelDef* def);
void clear_level_def_overrides();

// The table of level n as the game ships it (levels/level_tables.cpp), or
// null when there is no level n.
const LevelDef* table_level(int n);

}  // namespace perch::levels
