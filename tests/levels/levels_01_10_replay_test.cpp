// Levels 1-10 as they ship: the recorded best script of each level replays
// to its recorded win, and each untouched pile stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/replay.h"
#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;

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
    ASSERT_EQ(result.outcome, perch::ReplayOutcome::Won) << perch::describe(result);
    EXPECT_EQ(result.score, score);
    EXPECT_EQ(result.stars, stars);
    // The win went through the real completion: the level's best score is kept.
    EXPECT_EQ(prt[level], score);
}

INSTANTIATE_TEST_SUITE_P(Levels1To10, RecordedScript, ::testing::Range(1, 11),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

class UntouchedPile : public ::testing::TestWithParam<int> {};

// Left alone, the pile settles and holds the chick up: no ground contact, no
// fall, no ending.
TEST_P(UntouchedPile, HoldsTheChickForFiveSeconds) {
    const int level = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(level);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->levelDef(), nullptr);
    ASSERT_EQ(layer->piece_sprite.size(), layer->levelDef()->pieces.size());

    float lowest = layer->chick_sprite->getPositionY();
    for (int frame = 0; frame < 300; ++frame) {
        play.frames(1);
        lowest = std::min(lowest, layer->chick_sprite->getPositionY());
    }
    EXPECT_EQ(layer->outcome(), PlayLayer::Outcome::Playing);
    EXPECT_EQ(layer->contact_done, 0) << "the chick reached the ground";
    EXPECT_GT(lowest, 200.f);
}

INSTANTIATE_TEST_SUITE_P(Levels1To10, UntouchedPile, ::testing::Range(1, 11),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
