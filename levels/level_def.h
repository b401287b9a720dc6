// A level as data: its frame (what is around the pile) and its pile. Each
// level is one file, assets/levels/levelN.json, read by one loader
// (levels/level_file.h); one builder (build_level, levels/level_builder.h)
// and one touch rule (levels/touch_rule.h) serve every level, and the one
// play layer (scenes/play/play_layer.h) builds the frame from it. A level
// says
//
//   - its frame: backdrop and sky, where its ground lies, the chick's fall
//     and win heights, whether its pieces draw under or over the countdown
//     bar, and whether it logs its breaks (LevelFrame);
//   - where the chick starts (design units);
//   - the piece table, one row per piece in creation order: image, centre
//     (design units), body kind, body settings, material;
//   - the outlines its pieces' polygon bodies are made of;
//   - the test order of its touch rules (piece numbers, 1-based; empty means
//     every touchable piece in table order);
//   - the bomb's action list, for a level with a bomb;
//   - named hooks for the few rules no table can say.
//
// Body sizes come from the sprite's image (w, h unscaled): see BodyKind.
// Offsets of bomb actions are raw points from the node's position at the
// moment of the blast.
//
// In its file, a three-plank tower with a bomb at its foot under the day sky:
//
//   {
//     "format": 1,
//     "frame": {"backdrop": "bg.png", "sky": "day", "ground_y": 136, "fall_height": 200,
//               "win_height": 230, "pieces": "under_the_bar", "logs_play": true},
//     "chick": [376, 601],
//     "pieces": [
//       {"image": "box5.png", "at": [350, 286], "body": "box", "material": "wood"},
//       {"image": "ston5.png", "at": [302, 389], "body": "box", "material": "stone"},
//       {"image": "plus5.png", "at": [248, 337], "body": "outline", "material": "shaped"},
//       {"image": "wood1_1.png", "at": [380, 295], "body": "box", "material": "wood",
//        "rotation_locked": true},
//       {"image": "ground20.png", "at": [66, 547], "body": "box_less", "less": [30, 20],
//        "material": "stone", "static": true, "body_offset": [0, -7]},
//       {"image": "bomb_box5.png", "at": [380, 356], "body": "box", "material": "bomb"}
//     ],
//     "test_order": [1, 3, 4, 6],
//     "bomb": [
//       {"target": 3, "move": [-150, 0], "seconds": 0.2},
//       {"target": 2, "move": [-150, 100], "seconds": 0.2, "turn_to": 180, "turn_seconds": 1},
//       {"target": "chick", "jump": [0, 200], "height": 50, "seconds": 0.2}
//     ],
//     "art": {...},       the generator's: each picture's size, look and outline
//     "outlines": {...},  the generator's: "plus5.png": [[[x, y], ...], ...]
//     "check": {...}      the checks' allowances (tools/assetgen/check_levels.py)
//   }
//
// The levels with rules of their own say them like this:
//   - a bomb that pushes one of two pieces by what is already gone:
//     "hooks": {"after_bomb": "level18_bomb_push"} (levels/break_effects.h);
//   - the chick on a box instead of its polygon, and a stone that comes back
//     once on the right: "hooks": {"before_chick": "box_chick_body"},
//     "wrap": {"piece": 8, "to": [768, 488]};
//   - a stone turned before its body is made: "turn": 90, "body_turn": 90,
//     "body_turn_first": true;
//   - a piece with the outline of another picture: "outline": "other.png";
//   - a lower ground, with the chick's heights lowered alike: "ground_y": 36,
//     "fall_height": 100, "win_height": 130.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/rules.h"
#include "engine/base/types.h"
#include "levels/materials.h"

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
    std::string backdrop = "bg.png";  // the full-screen background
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
    Outline,            // the polygons of the outline `outline` in the level's outlines
};

struct BodySpec {
    BodyKind kind = BodyKind::Box;
    float a = 0.f;
    float b = 0.f;
    std::string outline;  // Outline: the picture whose outline it is
};

inline BodySpec box() { return {BodyKind::Box}; }
inline BodySpec box_height_unscaled() { return {BodyKind::BoxHeightUnscaled}; }
inline BodySpec box_less(float a, float b) { return {BodyKind::BoxLess, a, b}; }
inline BodySpec circle(float less = 0.f) { return {BodyKind::Circle, less}; }
inline BodySpec outline(std::string image) { return {BodyKind::Outline, 0.f, 0.f, std::move(image)}; }
inline BodySpec no_body() { return {BodyKind::None}; }

// A picture's outline: convex polygons, each counter-clockwise, in units of
// the picture's width from its bottom-left corner (both axes), as the
// generator draws the picture round them. Doubles, as the numbers are
// written, so that the body is fitted to its sprite in double precision.
struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
};
using Outline = std::vector<std::vector<OutlinePoint>>;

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

struct Piece {
    std::string image;
    float x = 0.f;
    float y = 0.f;
    BodySpec body;
    Settings settings = {};
    // What it is made of: what a tap does to it (levels/materials.h).
    const Material* material = nullptr;
};

// A tap takes the piece: a material that breaks or blasts.
inline bool touchable(const Piece& p) { return p.material && takes(*p.material); }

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
    int number = 0;  // its place in the level list
    LevelFrame frame;
    eng::Vec2 chick;  // design units
    std::vector<Piece> pieces;
    // The outlines of its pictures, by picture, for the pieces of body
    // kind Outline.
    std::map<std::string, Outline> outlines;
    std::vector<int> test_order;  // piece numbers; empty = touchable pieces in table order
    std::vector<BombAction> bomb_actions;
    // Runs before the chick is placed (box_chick_body: the chick on a plain box).
    LevelHook before_chick = nullptr;
    // Runs after the bomb's action list (level18_bomb_push).
    LevelHook after_bomb = nullptr;
    // A piece that comes back once at the right edge, at `wrap_to` (design
    // units), after it has left the screen on the left; 0 = none.
    int wrap_piece = 0;
    eng::Vec2 wrap_to;
};

// The levels, from the level list (assets/levels/index.json) and their files
// (levels/level_registry.cpp).
//
// How many levels there are: the level list's length. Levels are numbered
// 1 to level_count() in play order.
int level_count();
bool is_level(int n);

// The definition of level n, read from its file the first time it is asked
// for; null when there is no level n or its file is refused (one log line
// says which file, piece and field, and why: level_error(n)). Tests can put
// a fixture level in place of any number.
const LevelDef* level_def(int n);
// Why level n was refused ("" when it was not).
std::string level_error(int n);
void set_level_def_override(int n, const LevelDef* def);
void clear_level_def_overrides();
// Reads the level list, the level files and the materials anew on the next
// use (tests that change the assets; earlier definitions stay valid).
void reload_levels();

}  // namespace perch::levels
