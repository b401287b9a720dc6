// Levels 11 to 20 (the day sky with hills). Rows are in creation order: a
// later row draws over an earlier one. Positions are design units; every body
// takes its size from its image.
#include "levels/level_tables.h"

#include <array>
#include <span>

#include "levels/break_effects.h"

namespace perch::levels {
namespace {

// The day sky over hills, as on levels 1 to 10.
constexpr LevelFrame kHills{
    .backdrop = "bg1.png", .sky = Sky::Day, .pile = Pile::UnderTheBar, .logs_play = true};
// Level 20's ground lies 100 units lower, and the chick's fall and win
// heights with it.
constexpr LevelFrame kHillsLowGround{.backdrop = "bg1.png",
                                     .sky = Sky::Day,
                                     .ground_y = 36.f,
                                     .fall_height = 100.f,
                                     .win_height = 130.f,
                                     .pile = Pile::UnderTheBar,
                                     .logs_play = true};

// Wooden steps, beams and blocks heaped under the chick; every piece breaks
// like wood.
LevelDef level11() {
    return {
        .number = 11,
        .frame = kHills,
        .shape_file = "scene11.json",
        .chick = {450, 654},
        .pieces = {
            {"wood11_1.png", 545, 242, polygon("wood11_1"), {}, Tap::Break1},
            {"wood11_1.png", 586, 282, polygon("wood11_1"), {}, Tap::Break1},
            {"wood11_1.png", 628, 323, polygon("wood11_1"), {}, Tap::Break1},
            {"wood11_1.png", 221, 332, polygon("wood11_1"), {}, Tap::Break1},
            {"wood11_1.png", 439, 568, polygon("wood11_1"), {}, Tap::Break1},
            {"wood11_2.png", 352, 560, polygon("wood11_2"), {}, Tap::Break1},
            {"wood11_2.png", 396, 601, polygon("wood11_2"), {}, Tap::Break1},
            {"wood11_3.png", 183, 202, polygon("wood11_3"), {}, Tap::Break1},
            {"wood11_3.png", 385, 402, polygon("wood11_3"), {}, Tap::Break1},
            {"wood11_4.png", 384, 357, polygon("wood11_4"), {}, Tap::Break1},
            {"wood11_5.png", 183, 285, polygon("wood11_5"), {}, Tap::Break1},
            {"wood11_5.png", 541, 364, polygon("wood11_5"), {}, Tap::Break1},
        },
    };
}

// A column of ice squares between two pairs of ice triangles, an ice cube on top.
LevelDef level12() {
    return {
        .number = 12,
        .frame = kHills,
        .shape_file = "scene12.json",
        .chick = {356, 816},
        .pieces = {
            {"ice_square12.png", 384, 295, box(), {}, Tap::Break2},
            {"ice_square12.png", 384, 366, box(), {}, Tap::Break2},
            {"ice_square12.png", 384, 438, box(), {}, Tap::Break2},
            {"ice_square12.png", 376, 600, box(), {}, Tap::Break2},
            {"tringleice12_1.png", 275, 526, polygon("tringleice12_1"), {}, Tap::Break2},
            {"tringleice12_1.png", 452, 526, polygon("tringleice12_1"), {}, Tap::Break2},
            {"tringleice12_1.png", 275, 680, polygon("tringleice12_1"), {}, Tap::Break2},
            {"tringleice12_1.png", 450, 680, polygon("tringleice12_1"), {}, Tap::Break2},
            {"ice_cube12.png", 443, 780, box(), {}, Tap::Break2},
        },
    };
}

// Rows of ice and long boxes with stone squares in between; the four stones
// never break.
LevelDef level13() {
    return {
        .number = 13,
        .frame = kHills,
        .shape_file = "",
        .chick = {388, 726},
        .pieces = {
            {"ice_square13_1.png", 229, 340, box(), {}, Tap::Break2},
            {"ice_square13_1.png", 542, 560, box(), {}, Tap::Break2},
            {"ice_square13_2.png", 478, 450, box(), {}, Tap::Break2},
            {"ice_square13_2.png", 297, 675, box(), {}, Tap::Break2},
            {"long_box13_1.png", 545, 340, box(), {}, Tap::Break1},
            {"long_box13_1.png", 385, 560, box(), {}, Tap::Break1},
            {"long_box13_2.png", 300, 450, box(), {}, Tap::Break1},
            {"long_box13_2.png", 478, 675, box(), {}, Tap::Break1},
            {"square_ston13.png", 390, 341, box()},
            {"square_ston13.png", 232, 560, box()},
            {"square_ston13.png", 302, 784, box()},
            {"square_ston13.png", 463, 786, box()},
        },
        .test_order = {1, 3, 5, 7, 2, 4, 6, 8},
    };
}

// Two planks, each on a round stone and a round piece that breaks: an ice
// ball below, a wheel above.
LevelDef level14() {
    return {
        .number = 14,
        .frame = kHills,
        .shape_file = "scene14.json",
        .chick = {395, 815},
        .pieces = {
            {"round_ston14.png", 300, 313, circle()},
            {"round_ston14.png", 460, 570, circle()},
            {"ice_ball14.png", 460, 313, circle(), {}, Tap::Break2},
            {"whell14.png", 300, 570, circle(), {}, Tap::Break3},
            {"wood14_2.png", 382, 421, polygon("wood14_2"), {}, Tap::Break1},
            {"wood14_1.png", 383, 460, polygon("wood14_1"), {}, Tap::Break1},
            {"wood14_2.png", 382, 678, polygon("wood14_2"), {}, Tap::Break1},
            {"wood14_1.png", 383, 717, polygon("wood14_1"), {}, Tap::Break1},
        },
        .test_order = {3, 4, 6, 8, 5, 7},
    };
}

// Three wooden T shapes with ice triangles on them.
LevelDef level15() {
    return {
        .number = 15,
        .frame = kHills,
        .shape_file = "scene15.json",
        .chick = {386, 725},
        .pieces = {
            {"t_shape15.png", 277, 321, polygon("t_shape15"), {}, Tap::Break1},
            {"t_shape15.png", 492, 321, polygon("t_shape15"), {}, Tap::Break1},
            {"t_shape15.png", 384, 625, polygon("t_shape15"), {}, Tap::Break1},
            {"tringle_ice_15.png", 277, 428, polygon("tringle_ice_15"), {}, Tap::Break2},
            {"tringle_ice_15.png", 492, 428, polygon("tringle_ice_15"), {}, Tap::Break2},
            {"tringle_ice_15.png", 386, 518, polygon("tringle_ice_15"), {}, Tap::Break2},
        },
        .test_order = {1, 4, 2, 5, 3, 6},
    };
}

// A box and a long box between two stones, a T and a triangle above, stone
// squares at the sides and a long box for the chick; no stone ever breaks.
LevelDef level16() {
    return {
        .number = 16,
        .frame = kHills,
        .shape_file = "scene16.json",
        .chick = {473, 815},
        .pieces = {
            {"box16.png", 384, 316, box(), {}, Tap::Break1},
            {"long_box16.png", 384, 407, box(), {}, Tap::Break1},
            {"ston16.png", 244, 298, polygon("ston16")},
            {"ston16.png", 523, 298, polygon("ston16")},
            {"t_shape16.png", 384, 502, polygon("t_shape16"), {}, Tap::Break1},
            {"triangle16.png", 384, 614, polygon("triangle16"), {}, Tap::Break3},
            {"square_ston16.png", 228, 575, box()},
            {"square_ston16.png", 537, 575, box()},
            {"long_box16.png", 384, 746, box(), {}, Tap::Break1},
        },
        .test_order = {1, 2, 9, 6, 5},
    };
}

// One column: a stone square, a box, an ice cube, a long box, a plus shape
// and a long box under the chick.
LevelDef level17() {
    return {
        .number = 17,
        .frame = kHills,
        .shape_file = "scene17.json",
        .chick = {384, 780},
        .pieces = {
            {"square_ston17.png", 384, 345, box()},
            {"box17.png", 384, 470, box(), {}, Tap::Break1},
            {"ice_cube17.png", 384, 542, box(), {}, Tap::Break2},
            {"long_box17.png", 384, 598, box(), {}, Tap::Break1},
            {"plus17.png", 384, 660, polygon("plus17"), {}, Tap::Break3},
            {"long_box17.png", 384, 723, box(), {}, Tap::Break1},
        },
        .test_order = {2, 5, 3, 4, 6},
    };
}

// The bomb beside the long box rolls the long box away, or the stone under
// it once the box and the ice cube below the bomb are gone.
LevelDef level18() {
    return {
        .number = 18,
        .frame = kHills,
        .shape_file = "",
        .chick = {440, 621},
        .pieces = {
            {"ston18.png", 446, 295, box()},
            {"box18.png", 364, 295, box(), {}, Tap::Break1},
            {"long_box18.png", 444, 459, box(), {}, Tap::Break1},
            {"ice_cube18.png", 364, 373, box(), {}, Tap::Break2},
            {"bomb_box18.png", 361, 450, box(), {}, Tap::Bomb},
        },
        .test_order = {2, 4, 3, 5},
        .after_bomb = level18_bomb_push,
    };
}

// Four plus shapes in two rows around a column of ice.
LevelDef level19() {
    return {
        .number = 19,
        .frame = kHills,
        .shape_file = "scene19.json",
        .chick = {500, 700},
        .pieces = {
            {"plus19.png", 262, 332, polygon("plus19"), {}, Tap::Break3},
            {"plus19.png", 482, 332, polygon("plus19"), {}, Tap::Break3},
            {"plus19.png", 262, 537, polygon("plus19"), {}, Tap::Break3},
            {"plus19.png", 482, 537, polygon("plus19"), {}, Tap::Break3},
            {"ice_square19_2.png", 373, 435, box(), {}, Tap::Break2},
            {"ice_square19_2.png", 373, 640, box(), {}, Tap::Break2},
            {"icesquare19_1.png", 373, 576, box(), {}, Tap::Break2},
        },
        .test_order = {5, 6, 7, 1, 2, 3, 4},
    };
}

// Two fixed ledges of ground high up at the sides, boxes and long boxes on
// them, a round stone on the right; the ground lies lower on this level.
LevelDef level20() {
    constexpr Settings kLedge{.is_static = true, .position_offset = eng::Vec2{0, -7}};
    return {
        .number = 20,
        .frame = kHillsLowGround,
        .shape_file = "",
        .chick = {250, 758},
        .pieces = {
            {"box20.png", 33, 626, box(), {}, Tap::Break1},
            {"box20.png", 210, 626, box(), {}, Tap::Break1},
            {"box20.png", 553, 614, box(), {}, Tap::Break1},
            {"box20.png", 735, 614, box(), {}, Tap::Break1},
            {"ground20.png", 66, 547, box_less(30, 20), kLedge},
            {"ground20.png", 722, 537, box_less(20, 20), kLedge},
            {"long_box20.png", 115, 688, box(), {}, Tap::Break1},
            {"long_box20.png", 652, 676, box(), {}, Tap::Break1},
            {"round_ston20.png", 560, 761, circle()},
            {"square_ston20.png", 330, 296, box()},
        },
    };
}

}  // namespace

std::span<const LevelDef> tables_11_20() {
    static const std::array<LevelDef, 10> kLevels = {
        level11(), level12(), level13(), level14(), level15(),
        level16(), level17(), level18(), level19(), level20(),
    };
    return kLevels;
}

}  // namespace perch::levels
