// The level files' loader: a bad level file is refused with one line that
// names the file, the piece and the field and says why, and the game goes on
// with every other level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "levels/level_file.h"
#include "levels/level_limits.h"
#include "play/play_test_support.h"
#include "scenes/select/level_screen.h"

namespace {

namespace fs = std::filesystem;
using playtest::PlayEnv;

// A small level that loads: a crate, and above it a piece of outline body.
const std::string kGood = R"({
  "format": 1,
  "frame": {"backdrop": "bg.png", "sky": "day", "ground_y": 136, "fall_height": 200,
            "win_height": 230, "pieces": "under_the_bar", "logs_play": true},
  "chick": [380, 600],
  "pieces": [
    {"image": "box2_1.png", "at": [380, 300], "body": "box", "material": "wood"},
    {"image": "cross3_1.png", "at": [380, 420], "body": "outline", "material": "shaped"}
  ],
  "test_order": [2, 1],
  "outlines": {"cross3_1.png": [[[0, 0], [1, 0], [1, 0.5], [0, 0.5]]]}
})";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "the fixture has no " << from;
    else text.replace(at, from.size(), to);
    return text;
}

std::string manyPieces(int n) {
    std::string pieces;
    for (int i = 0; i < n; ++i) pieces += std::string(i ? "," : "") + "{}";
    return replaced(kGood, kGood.substr(kGood.find("[\n    {\"image\""), kGood.find("],\n  \"test_order\"") + 1 -
                                                                            kGood.find("[\n    {\"image\"")),
                    "[" + pieces + "]");
}

std::string deeplyNested(int depth) { return replaced(kGood, "\"chick\": [380, 600]", "\"chick\": " + std::string(depth, '[') + std::string(depth, ']')); }

struct Bad {
    const char* what;
    std::string text;
    std::string line;  // what the loader says, after "levels/refused.json: "
    off_t bytes = 0;   // the file made this long (a hole after the text), when not 0
};

void PrintTo(const Bad& b, std::ostream* os) { *os << b.what; }

std::vector<Bad> badFiles() {
    return {
        {"missing_field", replaced(kGood, "\"chick\": [380, 600],", ""), "no \"chick\""},
        {"wrong_type", replaced(kGood, "\"at\": [380, 300]", "\"at\": \"low\""),
         "piece 1 \"at\": expected [x, y], two numbers, not \"low\""},
        {"unknown_material", replaced(kGood, "\"wood\"", "\"glas\""),
         "piece 1 \"material\": no material \"glas\" (wood, ice, shaped, bomb, stone)"},
        {"piece_off_the_screen", replaced(kGood, "[380, 300]", "[900, 300]"),
         "piece 1 \"at\": [900, 300] is off the screen (0..768 x 0..1024)"},
        {"polygon_not_convex", replaced(kGood, "[[0, 0], [1, 0], [1, 0.5], [0, 0.5]]",
                                        "[[0, 0], [1, 0], [0.5, 0.1], [1, 0.5], [0, 0.5]]"),
         "outline \"cross3_1.png\" polygon 1: not convex and counter-clockwise at point 3"},
        {"polygon_clockwise", replaced(kGood, "[[0, 0], [1, 0], [1, 0.5], [0, 0.5]]",
                                       "[[0, 0.5], [1, 0.5], [1, 0], [0, 0]]"),
         "outline \"cross3_1.png\" polygon 1: not convex and counter-clockwise at point 2"},
        // a five-pointed star: every corner turns left, twice round
        {"polygon_crossing_itself", replaced(kGood, "[[0, 0], [1, 0], [1, 0.5], [0, 0.5]]",
                                             "[[0.5, 1], [0.21, 0.1], [0.98, 0.65], [0.02, 0.65], [0.79, 0.1]]"),
         "outline \"cross3_1.png\" polygon 1: not convex: its edges cross, going 2 times round"},
        {"a_hundred_thousand_pieces", manyPieces(100000),
         "\"pieces\": 100000 pieces, more than the 64 a level may hold"},
        {"unknown_field", replaced(kGood, "\"body\": \"box\"", "\"body\": \"box\", \"rotation_lockd\": true"),
         "piece 1: unknown field \"rotation_lockd\""},
        {"no_outline_for_the_body", replaced(kGood, "\"outlines\": {\"cross3_1.png\"", "\"outlines\": {\"cross.png\""),
         "piece 2 \"body\": no outline \"cross3_1.png\" in \"outlines\" (the generator writes it from the art)"},
        {"a_stone_in_the_test_order", replaced(kGood, "\"wood\"", "\"stone\""),
         "\"test_order\": piece 1 is stone, which no tap takes"},
        {"a_path_for_a_picture", replaced(kGood, "\"box2_1.png\"", "\"../../secret.png\""),
         "piece 1 \"image\": \"../../secret.png\" is not a plain file name (letters, digits, '_', '-' and '.')"},
        {"a_newer_format", replaced(kGood, "\"format\": 1", "\"format\": 2"),
         "\"format\": format 2 is newer than this game reads (1)"},
        {"not_json", kGood.substr(0, 40), "not JSON at byte 40: Invalid value."},
        {"deep_brackets", deeplyNested(200000), "\"chick\": expected [x, y], two numbers, not [[[...]]]"},
        // 50 MB, most of it a hole: the size alone refuses it.
        {"fifty_megabytes", kGood, "more than 1 MB", off_t{50} << 20},
    };
}

// A level list of three levels in a folder searched before the assets:
// levels 1 and 3 the game's own, level 2 `text` in "refused.json" (none
// when it is empty), made `bytes` long when that is given.
class LevelFolder {
public:
    explicit LevelFolder(const std::string& text, off_t bytes = 0) {
        const std::string real = std::string(PERCH_SOURCE_DIR) + "/assets/levels/";
        fs::create_directories(dir_.path() + "/levels");
        for (const char* name : {"level1.json", "level3.json", "materials.json"})
            fs::copy_file(real + name, dir_.path() + "/levels/" + name);
        std::ofstream(dir_.path() + "/levels/index.json")
            << R"({"format": 1, "levels": ["level1.json", "refused.json", "level3.json"]})";
        if (!text.empty()) std::ofstream(dir_.path() + "/levels/refused.json", std::ios::binary) << text;
        if (bytes > 0 && ::truncate(file("refused.json").c_str(), bytes) != 0) ADD_FAILURE() << "no room";
        eng::FileUtils::getInstance()->setSearchPaths({dir_.path(), eng::testing::assetsDir()});
        perch::levels::reload_levels();
    }
    ~LevelFolder() {
        eng::FileUtils::getInstance()->setSearchPaths({eng::testing::assetsDir()});
        perch::levels::reload_levels();
    }
    std::string file(const std::string& name) const { return dir_.path() + "/levels/" + name; }

private:
    eng::testing::TempDir dir_;
};

TEST(LevelFile, TheSmallLevelLoads) {
    PlayEnv play;
    perch::levels::LevelDef def;
    std::string error;
    ASSERT_TRUE(perch::levels::parse_level(kGood, "levels/refused.json", def, error)) << error;
    EXPECT_EQ(def.pieces.size(), 2u);
    EXPECT_EQ(def.pieces[1].body.kind, perch::levels::BodyKind::Outline);
    EXPECT_EQ(def.pieces[1].material->name, "shaped");
    EXPECT_EQ(def.test_order, (std::vector<int>{2, 1}));
}

class BadLevelFile : public ::testing::TestWithParam<Bad> {};

// The bad file is level 2: it is refused with its one line, and levels 1 and
// 3 load and play.
TEST_P(BadLevelFile, IsRefusedWithItsOneLineWhileTheOtherLevelsPlay) {
    const Bad& bad = GetParam();
    PlayEnv play;
    LevelFolder folder(bad.text, bad.bytes);
    eng::logsink::clear();
    EXPECT_EQ(perch::levels::level_count(), 3);
    EXPECT_EQ(perch::levels::level_def(2), nullptr);
    const std::string line = "levels/refused.json: " + bad.line;
    EXPECT_EQ(perch::levels::level_error(2), line);
    EXPECT_EQ(eng::logsink::lines(), std::vector<std::string>{"level 2 refused: " + line});
    for (int n : {1, 3}) {
        ASSERT_NE(perch::levels::level_def(n), nullptr) << perch::levels::level_error(n);
        PlayLayer* layer = play.start(n);
        ASSERT_NE(layer, nullptr);
        play.frames(30);
        EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadLevelFile, ::testing::ValuesIn(badFiles()),
                         [](const auto& info) { return std::string(info.param.what); });

// Files that are not there, or no files at all: the reader's word for it,
// the game's own levels untouched.
TEST(LevelFile, AMissingOrOddFileIsRefusedWithTheReadersLine) {
    PlayEnv play;
    {
        LevelFolder folder("");
        EXPECT_EQ(perch::levels::level_def(2), nullptr);
        EXPECT_EQ(perch::levels::level_error(2), "levels/refused.json: not found");
        EXPECT_NE(perch::levels::level_def(1), nullptr);
    }
    {
        LevelFolder folder("");
        ASSERT_EQ(::mkfifo(folder.file("refused.json").c_str(), 0600), 0);
        EXPECT_EQ(perch::levels::level_def(2), nullptr);
        EXPECT_EQ(perch::levels::level_error(2), "levels/refused.json: a FIFO");
    }
}

// A level list that is no list leaves no level to play, with one line; the
// level select still opens, with no number on it.
TEST(LevelFile, ABadLevelListLeavesNoLevelsAndTheGameGoesOn) {
    PlayEnv play;
    LevelFolder folder(kGood);
    std::ofstream(folder.file("index.json")) << R"({"format": 1, "levels": ["level1.json", "../refused.json"]})";
    perch::levels::reload_levels();
    eng::logsink::clear();
    EXPECT_EQ(perch::levels::level_count(), 0);
    EXPECT_EQ(eng::logsink::lines(),
              std::vector<std::string>{"levels: no levels to play: levels/index.json: level 2: \"../refused.json\" "
                                       "is not a plain file name (letters, digits, '_', '-' and '.')"});
    EXPECT_EQ(perch::levels::level_def(1), nullptr);
    eng::Director::getInstance()->runWithScene(Level_screen::createScene());
    play.frames(2);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_TRUE(scene && !scene->getChildren().empty());
    auto* select = dynamic_cast<Level_screen*>(scene->getChildren().front().get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->num_sprite.size(), 1u) << "no level, no number";
    EXPECT_FALSE(select->next_sprite->isVisible());
    play.env().tap(select->next_sprite->getPosition());
    play.frames(10);
    EXPECT_EQ(select->page_no, 0);
}

// A refused level cannot be opened from the command line either: --level
// says the loader's line, and the next level opens.
TEST(LevelFile, ARefusedLevelIsNoLaunchLevel) {
    PlayEnv play;
    LevelFolder folder(replaced(kGood, "\"wood\"", "\"glas\""));
    perch::resetGameOptions();
    auto options = perch::gameOptions();
    ASSERT_FALSE(options.empty());
    std::string error;
    EXPECT_FALSE(options[0].apply("2", error));
    EXPECT_EQ(error, "levels/refused.json: piece 1 \"material\": no material \"glas\" (wood, ice, shaped, bomb, stone)");
    EXPECT_EQ(perch::launchLevel(), 0);
    EXPECT_TRUE(options[0].apply("3", error)) << error;
    EXPECT_EQ(perch::launchLevel(), 3);
    perch::resetGameOptions();
}

// On the level select a refused level's number opens nothing: the select
// comes back, and the next tap opens another level.
TEST(LevelFile, ARefusedLevelLeavesThePlayerOnTheLevelSelect) {
    PlayEnv play;
    LevelFolder folder(replaced(kGood, "\"wood\"", "\"glas\""));
    CURRENT_LEVEL = 4;
    eng::Director::getInstance()->runWithScene(Level_screen::createScene());
    play.frames(2);
    auto select = [] {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        return scene && !scene->isTransition() && !scene->getChildren().empty()
                   ? dynamic_cast<Level_screen*>(scene->getChildren().front().get())
                   : nullptr;
    };
    ASSERT_NE(select(), nullptr);
    play.env().tap(select()->num_sprite[2]->getPosition());
    play.run(0.7f + 1.2f);
    ASSERT_NE(select(), nullptr) << "the refused level left the level select";
    play.env().tap(select()->num_sprite[3]->getPosition());
    play.run(0.7f + 1.2f);
    EXPECT_EQ(select(), nullptr);
    EXPECT_EQ(lvl, 3);
}

}  // namespace
