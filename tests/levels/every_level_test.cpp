// Every level of the level list as it ships: each has one file that loads,
// each piece gets its picture and its body, the recorded best script
// replays to its recorded win, and the untouched pile stands, holds the
// chick and is lost when the time runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/replay.h"
#include "levels/level_def.h"
#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;

using playtest::levelName;
using playtest::levelNumbers;

// The level list names every level file of the folder once, in the order
// of their numbers, and nothing else; each one loads under its number, and
// no number beyond them is a level.
TEST(Levels, TheListNamesEveryLevelFileOnceAndEachLoads) {
    PlayEnv play;
    std::set<std::string> files;
    const std::string folder = std::string(PERCH_SOURCE_DIR) + "/assets/" + perch::levels::kLevelFolder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, std::regex("level[0-9]+\\.json"))) files.insert(name);
    }
    const int count = perch::levels::level_count();
    ASSERT_EQ(static_cast<size_t>(count), files.size()) << "re-run tools/assetgen/assetgen to list them";
    ASSERT_EQ(levelNumbers().size(), files.size());
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        EXPECT_TRUE(files.count("level" + std::to_string(n) + ".json"));
        const perch::levels::LevelDef* def = perch::levels::level_def(n);
        ASSERT_NE(def, nullptr) << perch::levels::level_error(n);
        EXPECT_EQ(def->number, n);
        EXPECT_TRUE(perch::levels::is_level(n));
    }
    for (int n : {0, -1, count + 1}) {
        EXPECT_FALSE(perch::levels::is_level(n)) << n;
        EXPECT_EQ(perch::levels::level_def(n), nullptr) << n;
    }
}

class EveryPiece : public ::testing::TestWithParam<int> {};

// A missing picture or a polygon name the shape file lacks would leave a
// piece without a body, hanging where it was put.
TEST_P(EveryPiece, HasItsPictureAndABody) {
    PlayEnv play;
    PlayLayer* layer = play.start(GetParam());
    ASSERT_NE(layer, nullptr);
    const auto& pieces = layer->state().def->pieces;
    ASSERT_EQ(layer->state().piece_body.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i + 1) + " " + pieces[i].image);
        EXPECT_EQ(layer->state().piece_sprite[i]->getTextureName(), pieces[i].image);
        EXPECT_GT(layer->state().piece_sprite[i]->getContentSize().width, 0.f);
        if (pieces[i].body.kind == perch::levels::BodyKind::None) {
            EXPECT_EQ(layer->state().piece_body[i], nullptr);
            continue;
        }
        ASSERT_NE(layer->state().piece_body[i], nullptr);
        EXPECT_EQ(layer->state().piece_body[i]->isDynamic(), !pieces[i].settings.is_static);
    }
}

// Piece by piece, on a fresh start of the level, a tap on what is drawn of
// it and of no other touchable piece; every piece has such a place. A
// touchable piece is taken as its material says (its debris,
// one break sound, and on the day levels the "wood" or "ice" log line); a
// piece a tap never takes knocks once and stays where it is, and nothing else
// goes: no debris, no break sound.
TEST_P(EveryPiece, IsTakenWithItsMaterialOrStaysWhenTapped) {
    const int level = GetParam();
    const perch::levels::LevelDef* def = perch::levels::level_def(level);
    ASSERT_NE(def, nullptr) << perch::levels::level_error(level);
    const auto& pieces = def->pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const perch::levels::Material& material = *pieces[i].material;
        if (material.taken == perch::levels::Taken::Blast) continue;  // the bomb rules have tests of their own
        SCOPED_TRACE("piece " + std::to_string(number) + " " + pieces[i].image);
        PlayEnv play;
        PlayLayer* layer = play.start(level);
        ASSERT_NE(layer, nullptr);
        const auto at = playtest::pointOnlyOn(*layer, {number}, 20);
        ASSERT_TRUE(at.has_value()) << "no place takes it alone";
        eng::Sprite* sprite = layer->state().piece_sprite[i];
        const eng::Vec2 before = sprite->getPosition();
        play.tap(*at);
        if (material.taken == perch::levels::Taken::Never) {
            EXPECT_LT((sprite->getPosition() - before).length(), 2.f);
            EXPECT_EQ(layer->state().break_kind, nullptr);
            EXPECT_EQ(playtest::debrisCount(play), 0);
            EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 0);
            EXPECT_EQ(play.env().audio().effectCount(material.sound), 1);
            for (eng::Sprite* other : layer->state().piece_sprite) EXPECT_FALSE(playtest::taken(other));
            continue;
        }
        // The frame's step has moved it on a little from where it was put:
        // a piece at rest keeps the slight speed it had when it fell asleep.
        EXPECT_NEAR(sprite->getPositionX(), perch::levels::kRemovalPoint.x, 1.f) << "taken to the removal point";
        EXPECT_EQ(layer->state().break_kind, &material);
        EXPECT_EQ(play.spritesWithTexture(material.debris).size(), 5u);
        EXPECT_EQ(playtest::debrisCount(play), 5);
        EXPECT_EQ(play.env().audio().effectCount(material.sound), 1);
        EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), 0);
        if (def->frame.logs_play) EXPECT_EQ(play.logCount(material.log), 1);
        else EXPECT_EQ(play.logCount("wood") + play.logCount("ice"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryPiece, ::testing::ValuesIn(levelNumbers()), levelName);

std::string readScript(int level) {
    const std::string path =
        std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level" + std::to_string(level) + ".txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The score a script promises on its "# expect: won score=S stars=K" line.
bool promisedScore(const std::string& text, int& score, int& stars) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "# expect: won score=%d stars=%d", &score, &stars) == 2)
            return true;
    return false;
}

class RecordedScript : public ::testing::TestWithParam<int> {};

TEST_P(RecordedScript, ReplaysToTheRecordedWinAndSavesItsScore) {
    const int level = GetParam();
    const std::string text = readScript(level);
    ASSERT_FALSE(text.empty()) << "no levels/scripts/level" << level << ".txt";
    int score = 0, stars = 0;
    ASSERT_TRUE(promisedScore(text, score, stars)) << "the script names no expected win";
    std::vector<perch::ScriptTap> taps;
    std::string error;
    ASSERT_TRUE(perch::parseTapScript(text, "level" + std::to_string(level) + ".txt", taps, error))
        << error;
    ASSERT_FALSE(taps.empty());

    PlayEnv play;
    const perch::ReplayResult result = perch::playTapScript(level, taps, 45.f);
    ASSERT_EQ(result.outcome, perch::Outcome::Won) << perch::describe(result);
    EXPECT_EQ(result.score, score);
    EXPECT_EQ(result.stars, stars);
    // The win went through the real completion: the level's best score is kept.
    EXPECT_EQ(prt[level], score);
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordedScript, ::testing::ValuesIn(levelNumbers()), levelName);

class UntouchedPile : public ::testing::TestWithParam<int> {};

// Left alone, the pile settles and holds the chick up: no ground contact, no
// fall, no ending.
TEST_P(UntouchedPile, HoldsTheChickForFiveSeconds) {
    const int level = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(level);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->state().piece_sprite.size(), layer->state().def->pieces.size());

    float lowest = layer->state().chick_sprite->getPositionY();
    for (int frame = 0; frame < 300; ++frame) {
        play.frames(1);
        lowest = std::min(lowest, layer->state().chick_sprite->getPositionY());
    }
    EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
    EXPECT_EQ(layer->state().contact_done, 0) << "the chick reached the ground";
    EXPECT_GT(lowest, layer->state().def->frame.fall_height);
}

using Outline = std::vector<std::vector<eng::Vec2>>;

// A body's outline where the physics has it now, in scene points: its
// polygons, and a circle as 32 points round it.
Outline outlineOf(const eng::PhysicsBody& body) {
    Outline out;
    for (const auto& shape : body.getShapes()) {
        if (!shape->isCircle()) {
            out.push_back(shape->getWorldPoints());
            continue;
        }
        std::vector<eng::Vec2> round;
        const eng::Vec2 c = shape->getWorldCenter();
        for (int i = 0; i < 32; ++i) {
            const float a = static_cast<float>(i) * 2.f * 3.14159265f / 32.f;
            round.push_back({c.x + shape->getRadius() * std::cos(a), c.y + shape->getRadius() * std::sin(a)});
        }
        out.push_back(std::move(round));
    }
    return out;
}

// The lowest and highest y of a convex polygon's edge at x, if it reaches x.
std::optional<std::pair<float, float>> spanAt(const std::vector<eng::Vec2>& poly, float x) {
    std::optional<std::pair<float, float>> span;
    for (size_t i = 0; i < poly.size(); ++i) {
        const eng::Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((a.x - x) * (b.x - x) > 0.f) continue;
        std::vector<float> ys;
        if (a.x == b.x) {
            ys = {a.y, b.y};
        } else {
            ys = {a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y)};
        }
        for (float y : ys) span = span ? std::pair{std::min(span->first, y), std::max(span->second, y)} : std::pair{y, y};
    }
    return span;
}

// How far convex polygon a lies above convex polygon b along the vertical
// lines through both (their shared x-range less half a point at each end,
// so that a neighbour beside it does not count): infinity when b is not
// under a. The least of a's lower edge less b's upper edge is at a corner
// of either or at an end of the range, as the difference is convex.
float gapAbove(const std::vector<eng::Vec2>& a, const std::vector<eng::Vec2>& b) {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    auto xs = [](const std::vector<eng::Vec2>& p) {
        auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](eng::Vec2 u, eng::Vec2 v) { return u.x < v.x; });
        return std::pair{lo->x, hi->x};
    };
    const auto [a0, a1] = xs(a);
    const auto [b0, b1] = xs(b);
    const float x0 = std::max(a0, b0) + 0.5f, x1 = std::min(a1, b1) - 0.5f;
    if (x1 <= x0) return kNone;
    const auto sa = spanAt(a, (x0 + x1) / 2.f), sb = spanAt(b, (x0 + x1) / 2.f);
    if (!sa || !sb || sb->first + sb->second >= sa->first + sa->second) return kNone;
    std::vector<float> at{x0, x1};
    for (const auto& p : {a, b})
        for (eng::Vec2 v : p)
            if (v.x > x0 && v.x < x1) at.push_back(v.x);
    float gap = kNone;
    for (float x : at) {
        const auto u = spanAt(a, x), w = spanAt(b, x);
        if (u && w) gap = std::min(gap, u->first - w->second);
    }
    return std::max(gap, 0.f);
}

// The farthest a corner of an outline has gone since `before`.
float farthestMove(const Outline& before, const Outline& now) {
    float far = 0.f;
    for (size_t i = 0; i < before.size() && i < now.size(); ++i)
        for (size_t k = 0; k < before[i].size() && k < now[i].size(); ++k)
            far = std::max(far, (now[i][k] - before[i][k]).length());
    return far;
}

// A level opens on its pile at rest. On the first frame a player sees, no
// piece lies more than 2 points above what is under it; left alone, no piece
// moves more than 5 points in the first second, none more than 10 in the
// first five or leaves the screen, and the chick stands upright (within 10
// degrees). Its drop was run before the level was shown, and it came to rest
// before the time allowed for it ran out.
TEST_P(UntouchedPile, OpensOnItsPileAtRest) {
    const int level = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(level);
    ASSERT_NE(layer, nullptr);
    EXPECT_LT(layer->state().rest_steps,
              static_cast<int>(perch::rules::kOpeningRestLimit / eng::kFrameSeconds + 0.5f))
        << "the pile never came to rest";
    play.frame();
    const auto& pieces = layer->state().piece_body;
    const std::vector<eng::PhysicsBody*>& world =
        layer->getScene()->getPhysicsWorld()->getBodies();
    std::vector<Outline> first;
    for (size_t i = 0; i < pieces.size(); ++i) {
        first.push_back(pieces[i] ? outlineOf(*pieces[i]) : Outline{});
        if (!pieces[i] || !pieces[i]->isDynamic()) continue;
        float under = std::numeric_limits<float>::infinity();
        for (const eng::PhysicsBody* other : world) {
            if (other == pieces[i]) continue;
            for (const auto& a : first.back())
                for (const auto& b : outlineOf(*other)) under = std::min(under, gapAbove(a, b));
        }
        EXPECT_LE(under, 2.f) << "piece " << i + 1 << " starts above what is under it";
    }
    for (int second = 1; second <= 5; ++second) {
        play.run(1.f);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!pieces[i] || !pieces[i]->isDynamic()) continue;
            const float moved = farthestMove(first[i], outlineOf(*pieces[i]));
            EXPECT_LE(moved, second == 1 ? 5.f : 10.f) << "piece " << i + 1 << " after " << second << " s";
            EXPECT_FALSE(playtest::offScreen(layer->state().piece_sprite[i], layer->state().visible_size))
                << "piece " << i + 1 << " left the screen";
        }
    }
    const float tilt = std::remainder(layer->state().chick_sprite->getRotation(), 360.f);
    EXPECT_LE(std::fabs(tilt), 10.f) << "the chick rests turned";
}

// Nobody taps: the countdown runs out with the chick still up.
TEST_P(UntouchedPile, IsLostWhenTheTimeRunsOut) {
    const int level = GetParam();
    PlayEnv play;
    const perch::ReplayResult result = perch::playTapScript(level, {}, 45.f);
    EXPECT_EQ(result.outcome, perch::Outcome::LostTime) << perch::describe(result);
}

INSTANTIATE_TEST_SUITE_P(Levels, UntouchedPile, ::testing::ValuesIn(levelNumbers()), levelName);

}  // namespace
