// Levels 1 to 10. Rows are in creation order: a later row draws over an
// earlier one. Positions are design units; every body takes its size from its
// image. Only the planks of level 1 are kept from turning.
#include "levels/level_tables.h"

#include <array>
#include <span>

namespace perch::levels {
namespace {

// The day sky; the pieces draw under the countdown bar, and every break and
// the first landing are logged.
constexpr LevelFrame kDay{
    .backdrop = "bg.png", .sky = Sky::Day, .pile = Pile::UnderTheBar, .logs_play = true};

constexpr Settings kLocked{.rotation_locked = true};

// Three planks stacked straight; the top one is tested first.
LevelDef level1() {
    return {
        .number = 1,
        .frame = kDay,
        .shape_file = "",
        .chick = {380, 607},
        .pieces = {
            {"wood1_1.png", 380, 295, box(), kLocked, Tap::Break1},
            {"wood1_2.png", 380, 361, box(), kLocked, Tap::Break1},
            {"wood1_3.png", 380, 460, box(), kLocked, Tap::Break1},
        },
        .test_order = {3, 2, 1},
    };
}

// Four boxes in two rows with an ice cube between the lower two and one on top.
LevelDef level2() {
    return {
        .number = 2,
        .frame = kDay,
        .shape_file = "",
        .chick = {377, 707},
        .pieces = {
            {"box2_1.png", 260, 318, box(), {}, Tap::Break1},
            {"box2_1.png", 510, 318, box(), {}, Tap::Break1},
            {"box2_1.png", 445, 443, box(), {}, Tap::Break1},
            {"box2_1.png", 323, 443, box(), {}, Tap::Break1},
            {"cube2_1.png", 385, 318, box(), {}, Tap::Break2},
            {"cube2_1.png", 380, 567, box(), {}, Tap::Break2},
        },
    };
}

LevelDef level3() {
    return {
        .number = 3,
        .frame = kDay,
        .shape_file = "scene3.json",
        .chick = {385, 752},
        .pieces = {
            {"cross3_1.png", 384, 342, polygon("cross3_1"), {}, Tap::Break3},
            {"longbox3_1.png", 384, 456, box(), {}, Tap::Break1},
            {"cube3_1.png", 384, 535, box(), {}, Tap::Break2},
            {"tshape3_1.png", 384, 650, polygon("tshape3_1"), {}, Tap::Break1},
        },
        .test_order = {1, 3, 2, 4},
    };
}

// The two stones can never be tapped away.
LevelDef level4() {
    return {
        .number = 4,
        .frame = kDay,
        .shape_file = "scene4.json",
        .chick = {397, 701},
        .pieces = {
            {"t_shape4.png", 390, 601, polygon("t_shape4"), {}, Tap::Break1},
            {"box4.png", 388, 482, box(), {}, Tap::Break1},
            {"ston4.png", 323, 386, box()},
            {"ston4.png", 460, 387, box()},
            {"plus4.png", 280, 340, polygon("plus4"), {}, Tap::Break3},
            {"plus4.png", 505, 340, polygon("plus4"), {}, Tap::Break3},
            {"triangle4.png", 392, 310, polygon("triangle4"), {}, Tap::Break3},
        },
    };
}

// Four stones around a bomb; the blast throws the plus shapes sideways, lifts
// and turns the stones and makes the chick hop.
LevelDef level5() {
    return {
        .number = 5,
        .frame = kDay,
        .shape_file = "scene5.json",
        .chick = {376, 601},
        .pieces = {
            {"box5.png", 350, 286, box(), {}, Tap::Break1},
            {"box5.png", 415, 286, box(), {}, Tap::Break1},
            {"box5.png", 376, 535, box(), {}, Tap::Break1},
            {"ston5.png", 302, 389, box()},
            {"ston5.png", 460, 388, box()},
            {"ston5.png", 331, 464, box()},
            {"ston5.png", 425, 463, box()},
            {"plus5.png", 248, 337, polygon("plus5"), {}, Tap::Break3},
            {"plus5.png", 514, 337, polygon("plus5"), {}, Tap::Break3},
            {"bomb_box5.png", 380, 356, box(), {}, Tap::Bomb},
        },
        .bomb_actions = {
            move_to(8, -150, 0),
            move_to(9, 150, 0),
            turning(move_to(4, -150, 100), 180, 1.0f),
            turning(move_to(5, 150, 100), 180, 1.0f),
            turning(move_to(6, -150, 150), 180, 1.0f),
            turning(move_to(7, 150, 150), 180, 1.0f),
            jump_to(kChick, 0, 200, 50),
        },
    };
}

// The round stone sits on a circle one point smaller than its picture.
LevelDef level6() {
    return {
        .number = 6,
        .frame = kDay,
        .shape_file = "",
        .chick = {384, 900},
        .pieces = {
            {"box6.png", 379, 465, box(), {}, Tap::Break1},
            {"box6.png", 382, 620, box(), {}, Tap::Break1},
            {"ice_ball6.png", 455, 542, circle(), {}, Tap::Break2},
            {"ice_square6.png", 281, 349, box(), {}, Tap::Break2},
            {"ice_square6.png", 478, 349, box(), {}, Tap::Break2},
            {"round_ston6.png", 312, 542, circle(1)},
            {"wood6.png", 377, 753, box(), {}, Tap::Break1},
        },
    };
}

// The bomb between the stone triangles is tested last, so a tap that also
// hits a box takes the box first.
LevelDef level7() {
    return {
        .number = 7,
        .frame = kDay,
        .shape_file = "scene7.json",
        .chick = {392, 760},
        .pieces = {
            {"triangle_ston7.png", 277, 313, polygon("triangle_ston7")},
            {"triangle_ston7.png", 497, 313, polygon("triangle_ston7")},
            {"bomb_box7.png", 386, 335, box(), {}, Tap::Bomb},
            {"long_box7.png", 390, 393, box(), {}, Tap::Break1},
            {"long_box7.png", 392, 701, box(), {}, Tap::Break1},
            {"standing_long_box7.png", 310, 547, box(), {}, Tap::Break1},
            {"standing_long_box7.png", 475, 547, box(), {}, Tap::Break1},
            {"ice_cube7.png", 393, 474, box(), {}, Tap::Break2},
            {"ice_cube7.png", 393, 584, box(), {}, Tap::Break2},
        },
        .test_order = {8, 9, 4, 5, 6, 7, 3},
        .bomb_actions = {
            move_to(8, 0, 200),
            move_to(9, 0, 200),
            move_to(1, -150, 0),
            move_to(2, 150, 0),
            move_to(4, 0, 150),
            move_to(5, 0, 150),
            move_to(6, 0, 150),
            move_to(7, 0, 150),
            jump_to(kChick, 0, 200, 50),
        },
    };
}

// Eight wooden slabs in three staggered rows; the chick starts on the right.
LevelDef level8() {
    LevelDef def{.number = 8, .frame = kDay, .shape_file = "scene8.json", .chick = {595, 604}};
    constexpr std::array<eng::Vec2, 8> kAt = {{
        {269, 310}, {404, 310}, {539, 310},
        {328, 416}, {465, 416}, {601, 416},
        {434, 520}, {569, 520},
    }};
    for (eng::Vec2 p : kAt) {
        def.pieces.push_back({"swood8.png", p.x, p.y, polygon("swood8"), {}, Tap::Break1});
    }
    return def;
}

// The round stone in the middle is the only piece a tap never removes.
LevelDef level9() {
    return {
        .number = 9,
        .frame = kDay,
        .shape_file = "scene9.json",
        .chick = {384, 687},
        .pieces = {
            {"cross9.png", 332, 316, polygon("cross9"), {}, Tap::Break3},
            {"cross9.png", 450, 313, polygon("cross9"), {}, Tap::Break3},
            {"cross9.png", 394, 410, polygon("cross9"), {}, Tap::Break3},
            {"round_ston9.png", 394, 490, circle()},
            {"ice_square9.png", 240, 347, box(), {}, Tap::Break2},
            {"ice_square9.png", 538, 347, box(), {}, Tap::Break2},
            {"box9.png", 238, 496, box(), {}, Tap::Break1},
            {"box9.png", 536, 496, box(), {}, Tap::Break1},
            {"ice_triangle9.png", 385, 602, polygon("ice_triangle9"), {}, Tap::Break2},
        },
        .test_order = {7, 8, 1, 2, 3, 5, 6, 9},
    };
}

// Sixteen crosses heaped under the chick, every one of them touchable.
LevelDef level10() {
    LevelDef def{.number = 10, .frame = kDay, .shape_file = "scene10.json", .chick = {402, 562}};
    constexpr std::array<eng::Vec2, 16> kAt = {{
        {244, 298}, {329, 298}, {453, 298}, {532, 298},
        {216, 356}, {289, 368}, {360, 354}, {423, 378},
        {496, 370}, {602, 408}, {521, 429}, {407, 510},
        {317, 426}, {379, 452}, {449, 438}, {567, 353},
    }};
    for (eng::Vec2 p : kAt) {
        def.pieces.push_back({"cross10.png", p.x, p.y, polygon("cross10"), {}, Tap::Break3});
    }
    return def;
}

}  // namespace

std::span<const LevelDef> tables_01_10() {
    static const std::array<LevelDef, 10> kLevels = {
        level1(), level2(), level3(), level4(), level5(),
        level6(), level7(), level8(), level9(), level10(),
    };
    return kLevels;
}

}  // namespace perch::levels
