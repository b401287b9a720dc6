// Levels 21 to 30 (the night sky). Rows are in creation order: a later row draws over
// an earlier one. Positions are design units; every body takes its size from
// its image.
#include "levels/level_tables.h"

#include <array>
#include <span>

#include "levels/break_effects.h"

namespace perch::levels {
namespace {

// The night sky; the pieces draw over the countdown bar.
constexpr LevelFrame kNight{.backdrop = "bg2.png", .sky = Sky::Night};

// Crosses and pluses in two rows, a triangle between them, a stone on top.
LevelDef level21() {
    return {
        .number = 21,
        .frame = kNight,
        .shape_file = "scene21.json",
        .chick = {364, 598},
        .pieces = {
            {"cross_21.png", 318, 304, polygon("cross_21"), {}, Tap::Break3},
            {"cross_21.png", 415, 304, polygon("cross_21"), {}, Tap::Break3},
            {"cross_21.png", 237, 382, polygon("cross_21"), {}, Tap::Break3},
            {"cross_21.png", 495, 385, polygon("cross_21"), {}, Tap::Break3},
            {"cross_21.png", 367, 473, polygon("cross_21"), {}, Tap::Break3},
            {"plus_21.png", 235, 310, polygon("plus_21"), {}, Tap::Break3},
            {"plus_21.png", 494, 310, polygon("plus_21"), {}, Tap::Break3},
            {"triangle_21.png", 368, 402, polygon("triangle_21"), {}, Tap::Break3},
            {"ston_21.png", 366, 540, box()},
        },
    };
}

// The boxes keep their images' heights in points on any screen; the fixed
// ledge on the left is 20 narrower and 25 lower than its picture and tipped
// 2 degrees. The round stone on the crate up there comes to rest as the
// crate settles on the slope, and sleeps until something touches it.
LevelDef level22() {
    return {
        .number = 22,
        .frame = kNight,
        .shape_file = "scene22.json",
        .chick = {406, 620},
        .pieces = {
            {"standing_long_box22.png", 211, 387, box_height_unscaled(), {}, Tap::Break1},
            {"standing_long_box22.png", 555, 387, box_height_unscaled(), {}, Tap::Break1},
            {"ice_cube22.png", 384, 314, box_height_unscaled(), {}, Tap::Break2},
            {"t_shape22.png", 384, 432, polygon("t_shape22"), {}, Tap::Break1},
            {"ice_triangle22.png", 384, 543, polygon("ice_triangle22"), {}, Tap::Break2},
            {"ground22.png", 50, 600, box_less(20, 25), {.is_static = true, .rotation_offset = 2.f}},
            {"square_ston22.png", 41, 713, box_height_unscaled()},
            {"wood_box22.png", 127, 674, box_height_unscaled(), {}, Tap::Break1},
            {"round_ston22.png", 122, 749, circle()},
        },
    };
}

LevelDef level23() {
    return {
        .number = 23,
        .frame = kNight,
        .shape_file = "scene23.json",
        .chick = {379, 803},
        .pieces = {
            {"ice_cube23.png", 384, 293, box(), {}, Tap::Break2},
            {"long_box23.png", 284, 385, box(), {}, Tap::Break1},
            {"long_box23.png", 484, 385, box(), {}, Tap::Break1},
            {"plus23.png", 380, 713, polygon("plus23"), {}, Tap::Break3},
            {"ston23.png", 384, 551, polygon("ston23")},
            {"box23.png", 384, 625, box(), {}, Tap::Break1},
        },
    };
}

// Three pluses hooked together carry a post, a box and a long board with a
// heavy box on its left end.
LevelDef level24() {
    return {
        .number = 24,
        .frame = kNight,
        .shape_file = "scene24.json",
        .chick = {554, 785},
        .pieces = {
            {"plus24.png", 313, 339, polygon("plus24"), {}, Tap::Break3},
            {"plus24.png", 520, 339, polygon("plus24"), {}, Tap::Break3},
            {"plus24.png", 417, 366, polygon("plus24"), {}, Tap::Break3},
            {"box24.png", 463, 670, box(), {}, Tap::Break1},
            {"box24.png", 570, 389, box(), {}, Tap::Break1},
            {"box24.png", 386, 774, box(), {.mass = 1000.f}, Tap::Break1},
            {"long_box24.png", 462, 731, box(), {}, Tap::Break1},
            {"standing_long_box24.png", 204, 386, box(), {}, Tap::Break1},
            {"standing_long_box24.png", 463, 510, box(), {}, Tap::Break1},
        },
        .test_order = {1, 4, 2, 5, 3, 6, 7, 8, 9},
    };
}

// Three fixed ledges and no shape file; the chick's ledge slopes down to the
// left and the upper right one a little, and they are drawn as they lie. The
// chick stands on a box body; the stone that rolls out on the left comes
// back once on the right, above the chick's ledge.
LevelDef level25() {
    return {
        .number = 25,
        .frame = kNight,
        .shape_file = "",
        .chick = {675, 480},
        .pieces = {
            {"ground25_1.png", 93, 406, box_less(15, 15), {.is_static = true}},
            {"ground25_1.png", 642, 406, box_less(15, 15), {.is_static = true, .sprite_rotation = -7.f}},
            {"ground25_1.png", 755, 578, box_less(15, 15), {.is_static = true, .sprite_rotation = -1.f}},
            {"box25.png", 50, 476, box(), {}, Tap::Break1},
            {"box25.png", 195, 476, box(), {}, Tap::Break1},
            {"long_box25.png", 124, 525, box(), {}, Tap::Break1},
            {"box25.png", 729, 645, box(), {}, Tap::Break1},
            {"round_ston25.png", 165, 578, circle()},
            {"round_ston25.png", 729, 716, circle()},
        },
        .test_order = {4, 5, 7, 6},
        .before_chick = box_chick_body,
        .wrap_piece = 8,
        .wrap_to = {768, 488},
    };
}

// Only the bomb can be tapped: it rolls the round stones apart and throws the
// triangle, the big stone and the chick up.
LevelDef level26() {
    return {
        .number = 26,
        .frame = kNight,
        .shape_file = "scene26.json",
        .chick = {381, 634},
        .pieces = {
            {"bomb_box26.png", 384, 297, box(), {}, Tap::Bomb},
            {"round_ston26.png", 294, 299, circle()},
            {"round_ston26.png", 474, 299, circle()},
            {"triangle_ston26.png", 384, 375, polygon("triangle_ston26")},
            {"square_ston26.png", 385, 500, box()},
        },
        .bomb_actions = {
            move_to(2, -150, 0),
            move_to(3, 150, 0),
            jump_to(4, 70, 150, 50),
            turning(jump_to(5, 0, 150, 50), 50, 1.5f),
            jump_to(kChick, 0, 250, 50),
        },
    };
}

// A pyramid of ice.
LevelDef level27() {
    return {
        .number = 27,
        .frame = kNight,
        .shape_file = "scene27.json",
        .chick = {387, 830},
        .pieces = {
            {"ice_cube27.png", 384, 311, box(), {}, Tap::Break2},
            {"ice_cube27.png", 467, 413, box(), {}, Tap::Break2},
            {"ice_cube27.png", 305, 413, box(), {}, Tap::Break2},
            {"ice_cube27.png", 223, 311, box(), {}, Tap::Break2},
            {"ice_cube27.png", 542, 311, box(), {}, Tap::Break2},
            {"tringle_ice27.png", 384, 509, polygon("tringle_ice27"), {}, Tap::Break2},
            {"ice_square27.png", 384, 672, box(), {}, Tap::Break2},
        },
    };
}

// Two posts with caps carry two boards; crosses and a wheel stand between them.
LevelDef level28() {
    return {
        .number = 28,
        .frame = kNight,
        .shape_file = "scene28.json",
        .chick = {380, 752},
        .pieces = {
            {"wood28_4.png", 242, 358, polygon("wood28_4"), {}, Tap::Break1},
            {"wood28_4.png", 529, 358, polygon("wood28_4"), {}, Tap::Break1},
            {"wood28_3.png", 240, 401, polygon("wood28_3"), {}, Tap::Break1},
            {"wood28_3.png", 528, 401, polygon("wood28_3"), {}, Tap::Break1},
            {"wood28_1.png", 384, 598, polygon("wood28_1"), {}, Tap::Break1},
            {"wood28_2.png", 384, 558, polygon("wood28_2"), {}, Tap::Break1},
            {"cross28.png", 384, 300, polygon("cross28"), {}, Tap::Break3},
            {"cross28.png", 384, 384, polygon("cross28"), {}, Tap::Break3},
            {"cross28.png", 384, 696, polygon("cross28"), {}, Tap::Break3},
            {"wheel28.png", 384, 452, circle(), {}, Tap::Break3},
        },
        .test_order = {7, 8, 9, 10, 5, 6, 3, 4, 1, 2},
    };
}

// The outer stone triangles show the second image but take the first one's
// polygon turned by 180 degrees; the polygon is fitted to the second, smaller
// picture, which is drawn turned to match.
LevelDef level29() {
    constexpr Settings kTurned{.rotation_offset = 180.f};
    return {
        .number = 29,
        .frame = kNight,
        .shape_file = "scene29.json",
        .chick = {378, 707},
        .pieces = {
            {"box29.png", 322, 297, box(), {}, Tap::Break1},
            {"box29.png", 444, 297, box(), {}, Tap::Break1},
            {"box29.png", 322, 469, box(), {}, Tap::Break1},
            {"box29.png", 445, 469, box(), {}, Tap::Break1},
            {"box29.png", 464, 550, box(), {}, Tap::Break1},
            {"box29.png", 304, 550, box(), {}, Tap::Break1},
            {"t_shape29_1.png", 384, 445, polygon("t_shape29_1"), {}, Tap::Break1},
            {"t_shape29_2.png", 384, 321, polygon("t_shape29_2"), {}, Tap::Break1},
            {"standing_longbox29.png", 253, 385, box(), {}, Tap::Break1},
            {"standing_longbox29.png", 513, 385, box(), {}, Tap::Break1},
            {"stone31.png", 384, 545, box()},
            {"triangle_ston29_1.png", 384, 626, polygon("triangle_ston29_1")},
            {"triangle_ston29_2.png", 481, 626, polygon("triangle_ston29_1"), kTurned},
            {"triangle_ston29_2.png", 293, 626, polygon("triangle_ston29_1"), kTurned},
        },
        .test_order = {9, 10, 7, 8, 1, 2, 3, 4, 5, 6},
    };
}

// Crates on four kinds of T in three rows; the chick starts on the left.
LevelDef level30() {
    LevelDef def{.number = 30, .frame = kNight, .shape_file = "scene30.json", .chick = {220, 660}};
    constexpr std::array<eng::Vec2, 8> kBoxes = {{
        {190, 342}, {383, 342}, {579, 342}, {403, 467},
        {535, 467}, {230, 600}, {400, 600}, {533, 600},
    }};
    for (eng::Vec2 p : kBoxes) def.pieces.push_back({"box30.png", p.x, p.y, box(), {}, Tap::Break1});
    struct Shaped {
        const char* name;
        eng::Vec2 at;
    };
    constexpr std::array<Shaped, 8> kShapes = {{
        {"t_shape30_1", {210, 492}}, {"t_shape30_1", {379, 536}}, {"t_shape30_1", {509, 536}},
        {"t_shape30_2", {298, 368}}, {"t_shape30_2", {516, 366}},
        {"t_shape30_4", {252, 320}}, {"t_shape30_4", {469, 320}},
        {"t_shape30_3", {253, 537}},
    }};
    for (const Shaped& t : kShapes)
        def.pieces.push_back({std::string(t.name) + ".png", t.at.x, t.at.y, polygon(t.name), {}, Tap::Break1});
    def.test_order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 16};
    return def;
}

}  // namespace

std::span<const LevelDef> tables_21_30() {
    static const std::array<LevelDef, 10> kLevels = {
        level21(), level22(), level23(), level24(), level25(),
        level26(), level27(), level28(), level29(), level30(),
    };
    return kLevels;
}

}  // namespace perch::levels
