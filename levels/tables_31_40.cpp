// Levels 31 to 40 (the sunset sky). Rows are in creation order: a later row
// draws over an earlier one. Positions are design units; every body takes its
// size from its image, and nothing else is set on any of them.
#include "levels/level_tables.h"

#include <array>
#include <span>

namespace perch::levels {
namespace {

// The sunset backdrop, no sky of its own; the pieces draw over the bar.
constexpr LevelFrame kSunset{.backdrop = "bg3.png"};

// Two crosses and four glass posts hold two planks; a triangle and a stone
// between the upper posts, a box and the chick on top.
LevelDef level31() {
    return {
        .number = 31,
        .frame = kSunset,
        .shape_file = "scene31.json",
        .chick = {384, 865},
        .pieces = {
            {"cross31.png", 318, 320, polygon("cross31"), {}, Tap::Break3},
            {"cross31.png", 444, 320, polygon("cross31"), {}, Tap::Break3},
            {"wood31.png", 384, 470, box(), {}, Tap::Break1},
            {"wood31.png", 387, 711, box(), {}, Tap::Break1},
            {"glass31.png", 223, 348, box(), {}, Tap::Break2},
            {"glass31.png", 540, 350, box(), {}, Tap::Break2},
            {"glass31.png", 485, 590, box(), {}, Tap::Break2},
            {"glass31.png", 280, 590, box(), {}, Tap::Break2},
            {"stone31.png", 383, 637, box()},
            {"box31.png", 385, 785, box(), {}, Tap::Break1},
            {"triangle31.png", 383, 550, polygon("triangle31"), {}, Tap::Break3},
        },
        .test_order = {1, 3, 2, 4, 5, 6, 7, 8, 10, 11},
    };
}

// Glass and standing planks on either side, three crosses between them, a
// long glass over all; the two stone triangles carry the box.
LevelDef level32() {
    return {
        .number = 32,
        .frame = kSunset,
        .shape_file = "scene32.json",
        .chick = {384, 833},
        .pieces = {
            {"square_glass32.png", 229, 314, box(), {}, Tap::Break2},
            {"long_wood32.png", 229, 472, box(), {}, Tap::Break1},
            {"triangle32.png", 309, 670, polygon("triangle32")},
            {"square_glass32.png", 537, 314, box(), {}, Tap::Break2},
            {"long_wood32.png", 537, 472, box(), {}, Tap::Break1},
            {"triangle32.png", 465, 667, polygon("triangle32")},
            {"cross32.png", 383, 319, polygon("cross32"), {}, Tap::Break3},
            {"cross32.png", 315, 429, polygon("cross32"), {}, Tap::Break3},
            {"cross32.png", 452, 429, polygon("cross32"), {}, Tap::Break3},
            {"longglaas32.png", 384, 602, box(), {}, Tap::Break2},
            {"box32.png", 390, 753, box(), {}, Tap::Break1},
        },
    };
}

// A long glass on two wooden triangles and a round stone (its circle 4 points
// smaller than its picture); three pluses, a plank and a glass triangle above.
LevelDef level33() {
    return {
        .number = 33,
        .frame = kSunset,
        .shape_file = "scene33.json",
        .chick = {415, 762},
        .pieces = {
            {"wood_triangle33.png", 250, 310, polygon("wood_triangle33"), {}, Tap::Break3},
            {"wood_triangle33.png", 520, 310, polygon("wood_triangle33"), {}, Tap::Break3},
            {"stone33.png", 384, 311, circle(4)},
            {"longglass33.png", 384, 384, box(), {}, Tap::Break2},
            {"longwood33.png", 396, 592, box(), {}, Tap::Break1},
            {"glass_triangle33.png", 395, 667, polygon("glass_triangle33"), {}, Tap::Break2},
            {"plus33.png", 250, 483, polygon("plus33"), {}, Tap::Break3},
            {"plus33.png", 398, 483, polygon("plus33"), {}, Tap::Break3},
            {"plus33.png", 547, 485, polygon("plus33"), {}, Tap::Break3},
        },
        .test_order = {7, 8, 9, 6, 4, 5, 1, 2},
    };
}

// Two posts, a wheel and two hooked boards with a glass ball under the upper
// one (its circle 4 points smaller than its picture); a stone slab on top.
LevelDef level34() {
    return {
        .number = 34,
        .frame = kSunset,
        .shape_file = "scene34.json",
        .chick = {420, 848},
        .pieces = {
            {"wood34_5.png", 500, 367, box(), {}, Tap::Break1},
            {"wood34_5.png", 260, 367, box(), {}, Tap::Break1},
            {"glass_circle34.png", 451, 641, circle(4), {}, Tap::Break2},
            {"wood34_1.png", 384, 535, polygon("wood34_1"), {}, Tap::Break1},
            {"wheel34.png", 286, 513, circle(), {}, Tap::Break3},
            {"wood34_3.png", 380, 665, polygon("wood34_3"), {}, Tap::Break1},
            {"stone34.png", 396, 774, polygon("stone34")},
        },
        .test_order = {1, 2, 3, 5, 4, 6},
    };
}

// Two columns of box, glass and stone beside a bomb under a round stone. The
// bomb is tested last, so a tap that also lies on another piece takes that
// piece first; the blast pushes the boxes apart, throws the glass, the pluses
// and the upper pieces up and sideways, and makes the chick hop.
LevelDef level35() {
    return {
        .number = 35,
        .frame = kSunset,
        .shape_file = "scene35.json",
        .chick = {384, 800},
        .pieces = {
            {"wood_box35.png", 508, 315, box(), {}, Tap::Break1},
            {"plus35.png", 229, 460, polygon("plus35"), {}, Tap::Break3},
            {"glass_square35.png", 283, 406, box(), {}, Tap::Break2},
            {"square_stone35.png", 283, 512, box()},
            {"wood_box35.png", 250, 315, box(), {}, Tap::Break1},
            {"plus35.png", 532, 460, polygon("plus35"), {}, Tap::Break3},
            {"glass_square35.png", 480, 406, box(), {}, Tap::Break2},
            {"square_stone35.png", 476, 512, box()},
            {"boom_box35.png", 384, 303, box(), {}, Tap::Bomb},
            {"box35.png", 384, 485, box(), {}, Tap::Break1},
            {"t_shape35.png", 384, 653, polygon("t_shape35"), {}, Tap::Break1},
            {"round_stone35.png", 384, 396, circle()},
            {"longwood35.png", 384, 575, box(), {}, Tap::Break1},
            {"glass_triangle35.png", 384, 732, polygon("glass_triangle35"), {}, Tap::Break2},
        },
        .test_order = {1, 2, 3, 5, 6, 7, 14, 13, 10, 11, 9},
        // Every move and jump takes 0.2 s; every jump is one hop 150 high.
        .bomb_actions = {
            move_to(1, 200, 0),
            move_to(5, -200, 0),
            jump_to(12, 150, 0, 150),
            jump_to(3, -150, 0, 150),
            jump_to(7, 150, 0, 150),
            turning(jump_to(2, -150, 100, 150), 180, 3.0f),
            turning(jump_to(6, 150, 100, 150), -180, 3.0f),
            turning(jump_to(13, 0, 150, 150), 20, 2.0f),
            jump_to(11, 0, 150, 150),
            jump_to(14, 0, 150, 150),
            move_to(4, -50, 100),
            move_to(8, 50, 100),
            jump_to(10, 0, 150, 150),
            jump_to(kChick, 0, 200, 150),
        },
    };
}

// Two wooden triangles stacked point to point, a round stone on the upper
// one; a plank over the posts, two boxes and a stone triangle on top.
LevelDef level36() {
    return {
        .number = 36,
        .frame = kSunset,
        .shape_file = "scene36.json",
        .chick = {378, 797},
        .pieces = {
            {"wood36.png", 529, 372, box(), {}, Tap::Break1},
            {"box36.png", 317, 594, box(), {}, Tap::Break1},
            {"wood_traingle36.png", 377, 297, polygon("wood_traingle36"), {}, Tap::Break3},
            {"wood36.png", 228, 372, box(), {}, Tap::Break1},
            {"box36.png", 441, 594, box(), {}, Tap::Break1},
            {"wood_traingle36.png", 377, 376, polygon("wood_traingle36"), {}, Tap::Break3},
            {"round_stone36.png", 377, 451, circle()},
            {"longwood36.png", 375, 512, box(), {}, Tap::Break1},
            {"triangle36.png", 380, 707, polygon("triangle36")},
        },
    };
}

// Two wooden Ts and a glass cube below, two crosses around a glass ball, two
// planks (the lower one level 36's) and a stone slab under the chick.
LevelDef level37() {
    return {
        .number = 37,
        .frame = kSunset,
        .shape_file = "scene37.json",
        .chick = {411, 783},
        .pieces = {
            {"cross37.png", 285, 470, polygon("cross37"), {}, Tap::Break3},
            {"t_shape37.png", 275, 320, polygon("t_shape37"), {}, Tap::Break1},
            {"cross37.png", 480, 470, polygon("cross37"), {}, Tap::Break3},
            {"t_shape37.png", 490, 320, polygon("t_shape37"), {}, Tap::Break1},
            {"glass_qube37.png", 380, 298, box(), {}, Tap::Break2},
            {"glass_circle37.png", 380, 473, circle(), {}, Tap::Break2},
            {"longwood36.png", 384, 584, box(), {}, Tap::Break1},
            {"long_wood37.png", 384, 640, box(), {}, Tap::Break1},
            {"stone37.png", 384, 710, polygon("stone37")},
        },
        .test_order = {1, 2, 3, 4, 6, 5, 7, 8},
    };
}

// Three wooden slabs on the ground, boxes with glass balls at both ends, two
// short planks between; a long plank and a glass block carry the chick.
LevelDef level38() {
    return {
        .number = 38,
        .frame = kSunset,
        .shape_file = "scene38.json",
        .chick = {422, 776},
        .pieces = {
            {"wood38_2.png", 270, 310, polygon("wood38_2"), {}, Tap::Break1},
            {"wood38_2.png", 401, 310, polygon("wood38_2"), {}, Tap::Break1},
            {"wood38_2.png", 530, 309, polygon("wood38_2"), {}, Tap::Break1},
            {"wood_box38.png", 255, 420, box(), {}, Tap::Break1},
            {"round38.png", 258, 530, circle(), {}, Tap::Break2},
            {"wood38_1.png", 370, 471, box(), {}, Tap::Break1},
            {"wood_box38.png", 590, 420, box(), {}, Tap::Break1},
            {"round38.png", 588, 530, circle(), {}, Tap::Break2},
            {"wood38_1.png", 475, 471, box(), {}, Tap::Break1},
            {"glass_squre38.png", 418, 687, box(), {}, Tap::Break2},
            {"long_wood38.png", 418, 609, box(), {}, Tap::Break1},
        },
    };
}

// A tall tower: glass and wood at the foot, pluses and a cross, a plank, two
// stones between standing glass, a long glass and a box under the chick.
LevelDef level39() {
    return {
        .number = 39,
        .frame = kSunset,
        .shape_file = "scene39.json",
        .chick = {378, 886},
        .pieces = {
            {"glass_box39.png", 267, 313, box(), {}, Tap::Break2},
            {"wood_box39.png", 384, 307, box(), {}, Tap::Break1},
            {"plus39.png", 262, 433, polygon("plus39"), {}, Tap::Break3},
            {"stone_box39.png", 384, 576, box()},
            {"stand_glass39.png", 296, 620, box(), {}, Tap::Break2},
            {"glass_box39.png", 500, 313, box(), {}, Tap::Break2},
            {"wood_box39.png", 384, 804, box(), {}, Tap::Break1},
            {"plus39.png", 505, 433, polygon("plus39"), {}, Tap::Break3},
            {"stone_box39.png", 384, 659, box()},
            {"stand_glass39.png", 466, 620, box(), {}, Tap::Break2},
            {"cross39.png", 383, 408, polygon("cross39"), {}, Tap::Break3},
            {"long_wood39.png", 384, 517, box(), {}, Tap::Break1},
            {"long_glass39.png", 384, 730, box(), {}, Tap::Break2},
        },
    };
}

// Stone triangles and a wooden T at the foot, a plank, glass triangles beside
// two Ts with a cross between them, and a glass block under the chick.
LevelDef level40() {
    return {
        .number = 40,
        .frame = kSunset,
        .shape_file = "scene40.json",
        .chick = {397, 847},
        .pieces = {
            {"triangle_stone40.png", 282, 307, polygon("triangle_stone40")},
            {"triangle_glass40.png", 246, 452, polygon("triangle_glass40"), {}, Tap::Break2},
            {"t_shape40.png", 384, 467, polygon("t_shape40"), {}, Tap::Break1},
            {"triangle_stone40.png", 490, 307, polygon("triangle_stone40")},
            {"triangle_glass40.png", 520, 452, polygon("triangle_glass40"), {}, Tap::Break2},
            {"t_shape40.png", 384, 674, polygon("t_shape40"), {}, Tap::Break1},
            {"cross40.png", 384, 582, polygon("cross40"), {}, Tap::Break3},
            {"glass_box40.png", 384, 769, box(), {}, Tap::Break2},
            {"long_wood40.png", 384, 390, box(), {}, Tap::Break1},
            {"wood_tshape40.png", 384, 312, polygon("wood_tshape40"), {}, Tap::Break3},
        },
        .test_order = {2, 3, 5, 6, 10, 9, 8, 7},
    };
}

}  // namespace

std::span<const LevelDef> tables_31_40() {
    static const std::array<LevelDef, 10> kLevels = {
        level31(), level32(), level33(), level34(), level35(),
        level36(), level37(), level38(), level39(), level40(),
    };
    return kLevels;
}

}  // namespace perch::levels
