// Every level as it ships: each has one table, each piece gets its picture
// and its body, the recorded best script replays to its recorded win, and
// the untouched pile stands, holds the chick and is lost when the time runs
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/replay.h"
#include "levels/level_def.h"
#include "levels/level_tables.h"
#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;

std::string levelName(const ::testing::TestParamInfo<int>& info) {
    return "level" + std::to_string(info.param);
}

// The registry finds a level by the number its table gives: every number
// from 1 to the level count must be given once, and no other.
TEST(Tables, EveryLevelHasOneTableUnderItsNumber) {
    std::map<int, int> tables;
    for (auto file : {perch::levels::tables_01_10, perch::levels::tables_11_20,
                      perch::levels::tables_21_30, perch::levels::tables_31_40,
                      perch::levels::tables_41_50})
        for (const perch::levels::LevelDef& def : file()) ++tables[def.number];
    ASSERT_EQ(tables.size(), static_cast<size_t>(perch::rules::kLevelCount));
    for (const auto& [number, count] : tables) {
        EXPECT_TRUE(perch::rules::isLevel(number)) << number;
        EXPECT_EQ(count, 1) << "level " << number;
        ASSERT_NE(perch::levels::table_level(number), nullptr);
        EXPECT_EQ(perch::levels::table_level(number)->number, number);
    }
    EXPECT_EQ(perch::levels::table_level(0), nullptr);
    EXPECT_EQ(perch::levels::table_level(perch::rules::kLevelCount + 1), nullptr);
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
// touchable piece is taken with the break kind of its table row (its debris,
// one break sound, and on the day levels the "wood" or "ice" log line); a
// piece a tap never takes knocks once and stays where it is, and nothing else
// goes: no debris, no break sound.
TEST_P(EveryPiece, IsTakenWithItsBreakKindOrStaysWhenTapped) {
    const int level = GetParam();
    const auto& pieces = perch::levels::table_level(level)->pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const perch::levels::Tap tap = pieces[i].tap;
        if (tap == perch::levels::Tap::Bomb) continue;  // the bomb rules have tests of their own
        SCOPED_TRACE("piece " + std::to_string(number) + " " + pieces[i].image);
        PlayEnv play;
        PlayLayer* layer = play.start(level);
        ASSERT_NE(layer, nullptr);
        const auto at = playtest::pointOnlyOn(*layer, {number}, 20);
        ASSERT_TRUE(at.has_value()) << "no place takes it alone";
        eng::Sprite* sprite = layer->state().piece_sprite[i];
        const eng::Vec2 before = sprite->getPosition();
        play.tap(*at);
        if (tap == perch::levels::Tap::None) {
            EXPECT_LT((sprite->getPosition() - before).length(), 2.f);
            EXPECT_EQ(layer->state().break_kind, 0);
            EXPECT_EQ(playtest::debrisCount(play), 0);
            EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 0);
            EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), 1);
            for (eng::Sprite* other : layer->state().piece_sprite) EXPECT_FALSE(playtest::taken(other));
            continue;
        }
        const int kind = static_cast<int>(tap);
        EXPECT_EQ(sprite->getPositionX(), perch::levels::kRemovalPoint.x) << "taken to the removal point";
        EXPECT_EQ(layer->state().break_kind, kind);
        EXPECT_EQ(play.spritesWithTexture("p" + std::to_string(kind) + ".png").size(), 5u);
        EXPECT_EQ(playtest::debrisCount(play), 5);
        EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 1);
        EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), 0);
        if (level <= 20) EXPECT_EQ(play.logCount(kind == 2 ? "ice" : "wood"), 1);
        else EXPECT_EQ(play.logCount("wood") + play.logCount("ice"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryPiece, ::testing::Range(1, 51), levelName);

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

INSTANTIATE_TEST_SUITE_P(Levels, RecordedScript, ::testing::Range(1, 51), levelName);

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

// The start drop (the pieces and the chick fall the little way onto what is
// under them) is over within three seconds; after that nothing slides, rolls
// or tips, and nothing has left the screen.
TEST_P(UntouchedPile, ComesToRestWithinThreeSeconds) {
    PlayEnv play;
    PlayLayer* layer = play.start(GetParam());
    ASSERT_NE(layer, nullptr);
    auto places = [layer] {
        std::vector<eng::Vec2> at{layer->state().chick_sprite->getPosition()};
        for (eng::Sprite* s : layer->state().piece_sprite) at.push_back(s->getPosition());
        return at;
    };
    play.run(3.f);
    const std::vector<eng::Vec2> settled = places();
    play.run(2.f);
    const std::vector<eng::Vec2> later = places();
    EXPECT_LT((later[0] - settled[0]).length(), 10.f) << "the chick is still moving";
    for (size_t i = 1; i < later.size(); ++i) {
        EXPECT_LT((later[i] - settled[i]).length(), 10.f) << "piece " << i << " is still moving";
        EXPECT_FALSE(playtest::offScreen(layer->state().piece_sprite[i - 1], layer->state().visible_size))
            << "piece " << i << " left the screen";
    }
}

// Nobody taps: the countdown runs out with the chick still up.
TEST_P(UntouchedPile, IsLostWhenTheTimeRunsOut) {
    const int level = GetParam();
    PlayEnv play;
    const perch::ReplayResult result = perch::playTapScript(level, {}, 45.f);
    EXPECT_EQ(result.outcome, perch::Outcome::LostTime) << perch::describe(result);
}

INSTANTIATE_TEST_SUITE_P(Levels, UntouchedPile, ::testing::Range(1, 51), levelName);

}  // namespace
