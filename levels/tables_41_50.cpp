// Levels 41 to 50 (the aurora dusk). Rows are in creation order: a later row
// draws over an earlier one. Positions are design units; every body takes its
// size from its image. Every piece is dynamic and free to turn; only level
// 45's stone has more set on its body.
#include "levels/level_tables.h"

#include <array>
#include <span>

namespace perch::levels {
namespace {

// The aurora dusk backdrop, no sky of its own; the pieces draw over the bar.
constexpr LevelFrame kDusk{.backdrop = "bg4.png"};

// Two glass balls and a stone hold up two planks under a plus shape; the
// stone can never be tapped away.
LevelDef level41() {
    return {
        .number = 41,
        .frame = kDusk,
        .shape_file = "scene41.json",
        .chick = {384, 880},
        .pieces = {
            {"long_wood41.png", 384, 501, box(), {}, Tap::Break1},
            {"long_wood41.png", 255, 657, box(), {}, Tap::Break1},
            {"long_wood41.png", 513, 657, box(), {}, Tap::Break1},
            {"glass41.png", 276, 578, circle(), {}, Tap::Break2},
            {"glass41.png", 486, 579, circle(), {}, Tap::Break2},
            {"plus41.png", 384, 764, polygon("plus41"), {}, Tap::Break3},
            {"wood41.png", 382, 366, box(), {}, Tap::Break1},
            {"Stone41.png", 384, 579, box()},
        },
    };
}

// A T on a post between two crosses, each with a round piece in its top;
// the stone on the T stays.
LevelDef level42() {
    return {
        .number = 42,
        .frame = kDusk,
        .shape_file = "scene42.json",
        .chick = {430, 798},
        .pieces = {
            {"cross42.png", 286, 327, polygon("cross42"), {}, Tap::Break3},
            {"cross42.png", 486, 327, polygon("cross42"), {}, Tap::Break3},
            {"round42.png", 286, 428, circle(), {}, Tap::Break2},
            {"round42.png", 486, 428, circle(), {}, Tap::Break2},
            {"box42.png", 411, 701, box(), {}, Tap::Break1},
            {"long_box42.png", 384, 388, box(), {}, Tap::Break1},
            {"t_shape42.png", 384, 577, polygon("t_shape42"), {}, Tap::Break1},
            {"square_ston42.png", 314, 674, box()},
        },
        .test_order = {1, 3, 2, 4, 5, 6, 7},
    };
}

// Six crosses in three rows with round pieces between them, a plank on top.
LevelDef level43() {
    LevelDef def{.number = 43, .frame = kDusk, .shape_file = "scene43.json", .chick = {370, 765}};
    constexpr std::array<eng::Vec2, 6> kCrosses = {{
        {280, 327}, {470, 327}, {234, 420}, {516, 420}, {278, 512}, {470, 515},
    }};
    constexpr std::array<eng::Vec2, 4> kRounds = {{{376, 424}, {374, 610}, {267, 620}, {480, 623}}};
    for (eng::Vec2 p : kCrosses)
        def.pieces.push_back({"cross43.png", p.x, p.y, polygon("cross43"), {}, Tap::Break3});
    for (eng::Vec2 p : kRounds)
        def.pieces.push_back({"round43.png", p.x, p.y, circle(), {}, Tap::Break2});
    def.pieces.push_back({"long_wood43.png", 368, 700, box(), {}, Tap::Break1});
    return def;
}

// Boxes and round pieces only: no shape file.
LevelDef level44() {
    return {
        .number = 44,
        .frame = kDusk,
        .shape_file = "",
        .chick = {242, 688},
        .pieces = {
            {"box44.png", 250, 320, box(), {}, Tap::Break1},
            {"round44.png", 384, 312, circle(), {}, Tap::Break2},
            {"wood44.png", 273, 543, box(), {}, Tap::Break1},
            {"box44.png", 515, 320, box(), {}, Tap::Break1},
            {"round44.png", 367, 686, circle(), {}, Tap::Break2},
            {"wood44.png", 460, 543, box(), {}, Tap::Break1},
            {"long_wood44.png", 368, 409, box(), {}, Tap::Break1},
        },
    };
}

// The stone shared with level 26 is turned a quarter round right after it is
// added; its box, made from the image as for any box, gets a quarter-round
// offset before it is attached, which comes on top of the sprite's turn: the
// box lies the way the unturned picture does (190 wide, 170 tall) while the
// picture stands 170 wide and 190 tall. The pile is built around the box.
constexpr Settings kTurnedStone{.rotation_offset = 90.f, .rotation_offset_first = true,
                                .sprite_rotation = 90.f};

LevelDef level45() {
    return {
        .number = 45,
        .frame = kDusk,
        .shape_file = "scene45.json",
        .chick = {384, 838},
        .pieces = {
            {"cross45.png", 234, 688, polygon("cross45"), {}, Tap::Break3},
            {"plus45.png", 152, 494, polygon("plus45"), {}, Tap::Break3},
            {"wood45_1.png", 278, 569, box(), {}, Tap::Break1},
            {"wood45_2.png", 222, 367, box(), {}, Tap::Break1},
            {"cross45.png", 540, 688, polygon("cross45"), {}, Tap::Break3},
            {"plus45.png", 621, 494, polygon("plus45"), {}, Tap::Break3},
            {"wood45_1.png", 496, 565, box(), {}, Tap::Break1},
            {"wood45_2.png", 543, 366, box(), {}, Tap::Break1},
            {"long_wood45.png", 384, 782, box(), {}, Tap::Break1},
            {"stand_long_wood45.png", 384, 388, box(), {}, Tap::Break1},
            {"square_ston26.png", 384, 640, box(), kTurnedStone},
        },
    };
}

LevelDef level46() {
    return {
        .number = 46,
        .frame = kDusk,
        .shape_file = "scene46.json",
        .chick = {366, 832},
        .pieces = {
            {"wood_46.png", 311, 553, box(), {}, Tap::Break1},
            {"wood_46.png", 460, 553, box(), {}, Tap::Break1},
            {"triangle46.png", 260, 303, polygon("triangle46"), {}, Tap::Break2},
            {"plus46.png", 242, 430, polygon("plus46"), {}, Tap::Break3},
            {"triangle46.png", 507, 303, polygon("triangle46"), {}, Tap::Break2},
            {"plus46.png", 530, 430, polygon("plus46"), {}, Tap::Break3},
            {"triangle46.png", 384, 394, polygon("triangle46"), {}, Tap::Break2},
            {"plus46.png", 384, 680, polygon("plus46"), {}, Tap::Break3},
            {"t_shape46.png", 321, 747, polygon("t_shape46"), {}, Tap::Break1},
        },
    };
}

// The round piece in the middle is tested last.
LevelDef level47() {
    return {
        .number = 47,
        .frame = kDusk,
        .shape_file = "scene47.json",
        .chick = {384, 871},
        .pieces = {
            {"traingle47.png", 258, 303, polygon("traingle47"), {}, Tap::Break2},
            {"traingle47.png", 506, 304, polygon("traingle47"), {}, Tap::Break2},
            {"traingle47.png", 290, 396, polygon("traingle47"), {}, Tap::Break2},
            {"traingle47.png", 475, 396, polygon("traingle47"), {}, Tap::Break2},
            {"traingle47.png", 384, 487, polygon("traingle47"), {}, Tap::Break2},
            {"stand_longwood47.png", 267, 570, box(), {}, Tap::Break1},
            {"plus47.png", 307, 715, polygon("plus47"), {}, Tap::Break3},
            {"stand_longwood47.png", 500, 570, box(), {}, Tap::Break1},
            {"plus47.png", 458, 715, polygon("plus47"), {}, Tap::Break3},
            {"round47.png", 384, 585, circle(), {}, Tap::Break2},
            {"t_shape47.png", 383, 782, polygon("t_shape47"), {}, Tap::Break1},
        },
        .test_order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10},
    };
}

// Sixteen pieces, every one touchable: two Ts on the ground carry boxes and a
// ladder of crosses up to a triangle.
LevelDef level48() {
    return {
        .number = 48,
        .frame = kDusk,
        .shape_file = "scene48.json",
        .chick = {384, 882},
        .pieces = {
            {"box48.png", 186, 367, box(), {}, Tap::Break1},
            {"t_shape48.png", 144, 242, polygon("t_shape48"), {}, Tap::Break1},
            {"box48.png", 576, 367, box(), {}, Tap::Break1},
            {"t_shape48.png", 621, 242, polygon("t_shape48"), {}, Tap::Break1},
            {"round48.png", 308, 310, circle(), {}, Tap::Break2},
            {"round48.png", 443, 310, circle(), {}, Tap::Break2},
            {"round48.png", 384, 682, circle(), {}, Tap::Break2},
            {"cross48.png", 185, 497, polygon("cross48"), {}, Tap::Break3},
            {"cross48.png", 574, 497, polygon("cross48"), {}, Tap::Break3},
            {"cross48.png", 231, 590, polygon("cross48"), {}, Tap::Break3},
            {"cross48.png", 525, 589, polygon("cross48"), {}, Tap::Break3},
            {"cross48.png", 275, 691, polygon("cross48"), {}, Tap::Break3},
            {"cross48.png", 486, 691, polygon("cross48"), {}, Tap::Break3},
            {"triangle48.png", 384, 803, polygon("triangle48"), {}, Tap::Break2},
            {"longwood48.png", 384, 387, box(), {}, Tap::Break1},
            {"wood48.png", 384, 520, box(), {}, Tap::Break1},
        },
    };
}

// Shaped planks around a plus, every piece touchable.
LevelDef level49() {
    return {
        .number = 49,
        .frame = kDusk,
        .shape_file = "scene49.json",
        .chick = {369, 882},
        .pieces = {
            {"t_shape49_1.png", 227, 363, polygon("t_shape49_1"), {}, Tap::Break1},
            {"t_shape49_2.png", 537, 363, polygon("t_shape49_2"), {}, Tap::Break1},
            {"t_shape49.png", 377, 789, polygon("t_shape49"), {}, Tap::Break1},
            {"longwood49.png", 382, 408, box(), {}, Tap::Break1},
            {"wood49_3.png", 493, 483, polygon("wood49_3"), {}, Tap::Break1},
            {"wood49_4.png", 269, 483, polygon("wood49_4"), {}, Tap::Break1},
            {"plus49.png", 379, 599, polygon("plus49"), {}, Tap::Break3},
            {"wood49_5.png", 161, 578, box(), {}, Tap::Break1},
            {"wood49_5.png", 604, 578, box(), {}, Tap::Break1},
            {"wood49_1.png", 492, 670, polygon("wood49_1"), {}, Tap::Break1},
            {"wood49_2.png", 264, 670, polygon("wood49_2"), {}, Tap::Break1},
        },
        .test_order = {4, 7, 3, 1, 2, 10, 11, 5, 6, 8, 9},
    };
}

// The last level: a tower of Ts and triangles on one box; pieces 2 and 3
// share their outline.
LevelDef level50() {
    return {
        .number = 50,
        .frame = kDusk,
        .shape_file = "scene50.json",
        .chick = {384, 820},
        .pieces = {
            {"box50.png", 384, 306, box(), {}, Tap::Break1},
            {"t_shape50_1.png", 384, 416, polygon("t_shape50_1"), {}, Tap::Break1},
            {"t_shape50_1.png", 384, 741, polygon("t_shape50_1"), {}, Tap::Break1},
            {"triangle50_2.png", 384, 523, polygon("triangle50_2"), {}, Tap::Break2},
            {"triangle50_1.png", 384, 615, polygon("triangle50_1"), {}, Tap::Break2},
            {"t_shape50_2.png", 253, 344, polygon("t_shape50_2"), {}, Tap::Break1},
            {"t_shape50_3.png", 514, 344, polygon("t_shape50_3"), {}, Tap::Break1},
        },
        .test_order = {1, 4, 5, 6, 7, 2, 3},
    };
}

}  // namespace

std::span<const LevelDef> tables_41_50() {
    static const std::array<LevelDef, 10> kLevels = {
        level41(), level42(), level43(), level44(), level45(),
        level46(), level47(), level48(), level49(), level50(),
    };
    return kLevels;
}

}  // namespace perch::levels
