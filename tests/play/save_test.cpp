// A win's save: it comes before the win's sound and panel, the panel waits
// until the save has landed or failed, and a save that fails keeps the win,
// says so on the screen the player is on and lands at the next chance.
#include <fstream>
#include <sstream>

#include "app/game_app.h"
#include "app/save_notice.h"
#include "play_test_support.h"

using namespace playtest;

namespace {

float chickHalf() { return imageSize("nrml_chick.png").height / 2.f; }

// The chick just above the ground: it lands within the first frames, and the
// level is won five seconds later.
LevelDef groundLevel(int n) {
    LevelDef def = fixtureOn(n);
    def.chick = {384, groundTop(def.frame.ground_y) + chickHalf() + 2};
    return def;
}

bool panelShown(const PlayEnv& play) {
    return !offScreen(play.sprite("panel.png"), play.layer()->state().visible_size);
}

std::string fileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// What a store saw of the game at each flush: the win's sound played yet,
// its panel shown yet.
class WatchedStore : public eng::MemoryStore {
public:
    explicit WatchedStore(PlayEnv& play) : play_(play) {}
    void flush() override {
        MemoryStore::flush();
        soundsAtFlush.push_back(play_.env().audio().effectCount("levelddone.mp3"));
        panelAtFlush.push_back(play_.layer() && panelShown(play_));
    }
    std::vector<int> soundsAtFlush;
    std::vector<bool> panelAtFlush;

private:
    PlayEnv& play_;
};

}  // namespace

TEST(WinSave, ComesBeforeTheSoundAndThePanelWaitsUntilItHasLanded) {
    PlayEnv play;
    auto owned = std::make_unique<WatchedStore>(play);
    WatchedStore* store = owned.get();
    eng::KeyValueStore::setInstance(std::move(owned));
    // A browser's storage: the save is on its way for a while.
    store->setFlushOutcomeForTesting(eng::SaveStatus::Pending);
    const LevelDef def = groundLevel(4);
    CURRENT_LEVEL = DEFAULT_LEVEL = 4;
    PlayLayer* layer = play.start(4, &def);
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    ASSERT_EQ(store->flushCount(), 1);
    EXPECT_EQ(store->soundsAtFlush, std::vector<int>{0}) << "the sound came before the save";
    EXPECT_EQ(store->panelAtFlush, std::vector<bool>{false});
    EXPECT_TRUE(layer->isPaused()) << "no second ending while it waits";

    const int score = layer->state().time_left;
    play.frames(30);
    EXPECT_FALSE(panelShown(play)) << "shown before the save landed";
    EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 0);
    EXPECT_FALSE(layer->state().win_shown);
    EXPECT_EQ(layer->state().time_left, score) << "the countdown goes on";

    store->landPendingForTesting();
    play.frame();
    EXPECT_TRUE(panelShown(play));
    EXPECT_TRUE(layer->state().win_shown);
    EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 1);
    EXPECT_FALSE(offScreen(play.sprite("lo_text.png"), layer->state().visible_size));
    EXPECT_EQ(store->saved().at(perch::progress::scoreKey(4)),
              eng::StoreValue{layer->state().time_left});
    EXPECT_EQ(store->saved().at("CURRENT"), eng::StoreValue{5});
    play.frames(60);
    EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 1);
    EXPECT_EQ(store->flushCount(), 1);
}

// A save that fails shows the panel at once (nothing is on its way).
TEST(WinSave, APanelAfterAFailedSaveComesAtOnce) {
    PlayEnv play;
    play.env().store().setFlushOutcomeForTesting(eng::SaveStatus::DiskFull);
    const LevelDef def = groundLevel(4);
    PlayLayer* layer = play.start(4, &def);
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    EXPECT_TRUE(panelShown(play));
    EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 1);
}

// A full disk during a win, through the real store: the win is kept, the
// line says why on the screen the player is on, nothing on disk is lowered
// or lost, and once there is room again the next save (the game going to
// the background, or the next win) lands and the line goes.
struct FullDiskCase {
    const char* name;
    bool retryByNextWin;  // else by going to the background
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
protected:
    void TearDown() override { eng::FileStore::failWritesForTesting(std::nullopt); }
};

TEST_P(FullDisk, KeepsTheWinShowsTheLineAndSavesOnceThereIsRoom) {
    PlayEnv play;
    eng::testing::TempDir data;
    const std::string file = data.file("progress.json");
    std::ofstream(file) << R"({"isRunMoreThanOnce": true, "CURRENT": 7, "DEFAULT": 7, "prt_3": 90, "prt_6": 40})";
    eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(file));
    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    store->setRisingKeys(perch::progress::isRisingKey);
    CURRENT_LEVEL = DEFAULT_LEVEL = 7;
    prt[3] = 90;
    prt[6] = 40;
    auto notice = perch::SaveNotice::create();
    perch::SaveNotice* line = notice.get();
    eng::Director::getInstance()->setNotificationNode(std::move(notice));
    const std::string before = fileText(file);

    eng::FileStore::failWritesForTesting(ENOSPC);
    const LevelDef seven = groundLevel(7);
    PlayLayer* layer = play.start(7, &seven);
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    const int score = layer->state().time_left;
    play.frame();
    EXPECT_EQ(line->shown(), "save_full.png");
    EXPECT_TRUE(panelShown(play));
    EXPECT_EQ(prt[7], score) << "kept in memory";
    EXPECT_EQ(CURRENT_LEVEL, 8);
    EXPECT_EQ(fileText(file), before) << "the disk holds what it held";
    EXPECT_TRUE(play.env().logged("store: cannot save \"" + file +
                                  "\": No space left on device; the progress is kept and saved at "
                                  "the next chance"));

    // The line stays on the level select.
    layer->levels_method();
    play.run(1.5f);
    EXPECT_EQ(line->shown(), "save_full.png");

    eng::FileStore::failWritesForTesting(std::nullopt);
    if (GetParam().retryByNextWin) {
        const LevelDef six = groundLevel(6);
        PlayLayer* again = play.start(6, &six);
        play.runUntil([&] { return again->outcome() != perch::Outcome::Playing; }, 8.f);
        ASSERT_EQ(again->outcome(), perch::Outcome::Won);
    } else {
        GameApp app;
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
    }
    play.frame();
    EXPECT_EQ(line->shown(), "");
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("prt_7", 0), score);
    EXPECT_EQ(disk.getIntegerForKey("CURRENT", 0), 8);
    EXPECT_EQ(disk.getIntegerForKey("DEFAULT", 0), 8);
    EXPECT_EQ(disk.getIntegerForKey("prt_3", 0), 90) << "nothing lowered";
    EXPECT_GE(disk.getIntegerForKey("prt_6", 0), 40);
}

INSTANTIATE_TEST_SUITE_P(Retries, FullDisk,
                         ::testing::Values(FullDiskCase{"at_the_next_win", true},
                                           FullDiskCase{"going_to_the_background", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A win's flush brings in what another running copy of the game saved
// meanwhile, and the game takes it up; an unlock pair the store holds out of
// range (a file edited by hand) stays so in the store, while the game keeps
// its own in range: every level stays open after the win.
TEST(WinSave, TakesUpWhatAnotherCopySavedAndKeepsTheUnlockInRange) {
    PlayEnv play;
    eng::testing::TempDir data;
    const std::string file = data.file("progress.json");
    // Both beyond the level list's N levels: they are kept at N + 1.
    const int last = static_cast<int>(levelNumbers().size());
    std::ofstream(file) << R"({"isRunMoreThanOnce": true, "CURRENT": 900, "DEFAULT": )" << last + 10
                        << R"(, "prt_9": 40})";
    eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(file));
    perch::progress::load(*eng::KeyValueStore::getInstance());
    ASSERT_EQ(CURRENT_LEVEL, last + 1);
    ASSERT_EQ(DEFAULT_LEVEL, last + 1);
    {
        eng::FileStore other(file);
        other.setRisingKeys(perch::progress::isRisingKey);
        other.setIntegerForKey("prt_9", 95);
        other.flush();
    }

    const LevelDef three = groundLevel(3);
    PlayLayer* layer = play.start(3, &three);
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    EXPECT_EQ(prt[9], 95) << "the other copy's score";
    EXPECT_EQ(perch::progress::stars(9), 3);
    EXPECT_EQ(CURRENT_LEVEL, last + 1);
    EXPECT_EQ(DEFAULT_LEVEL, last + 1);
    for (int n : {1, 3, last}) EXPECT_TRUE(perch::progress::isOpen(n)) << n;
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("prt_3", 0), layer->state().time_left);
    EXPECT_EQ(disk.getIntegerForKey("CURRENT", 0), 900) << "nothing lowered";
}

// A best score is kept, and never lowered, for every level a level list may
// name, whatever its number of digits; a key that only looks like one (a
// leading zero, a number past the last a list may hold) is none of the
// game's.
TEST(ProgressKeys, EveryLevelAListMayNameHasAScoreKeyThatOnlyRises) {
    const int most = perch::levels::limits::kMostLevels;
    const int last = static_cast<int>(levelNumbers().size());
    for (int n : {1, 9, 10, 50, last, last + 1, 100, most}) {
        SCOPED_TRACE(n);
        const std::string key = "prt_" + std::to_string(n);
        EXPECT_EQ(perch::progress::scoreKey(n), key);
        EXPECT_TRUE(perch::progress::isRisingKey(key));
        EXPECT_TRUE(perch::progress::isGameKey(key));
    }
    for (int n : {0, -1, most + 1}) EXPECT_STREQ(perch::progress::scoreKey(n), "") << n;
    for (const std::string& key : std::vector<std::string>{"prt_0", "prt_07", "prt_" + std::to_string(most + 1),
                                                           "prt_10000", "prt_", "prt_5x", "prt_-5", "prt_+5",
                                                           "prt5", "PRT_5"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(perch::progress::isRisingKey(key));
        EXPECT_FALSE(perch::progress::isGameKey(key));
    }
}

// Every reason has its picture, and the line is drawn in the game's
// lettering over whatever the screen shows.
TEST(SaveNoticeLine, EveryFailureHasItsPictureAndNothingElseShowsOne) {
    PlayEnv play;
    for (auto s : {eng::SaveStatus::DiskFull, eng::SaveStatus::ReadOnly, eng::SaveStatus::NoPermission,
                   eng::SaveStatus::Unreadable, eng::SaveStatus::WriteError}) {
        const std::string image = perch::saveNoticeImage(s);
        EXPECT_NE(image, "");
        EXPECT_GT(imageSize(image).width, 0) << image;
    }
    EXPECT_STREQ(perch::saveNoticeImage(eng::SaveStatus::Saved), "");
    EXPECT_STREQ(perch::saveNoticeImage(eng::SaveStatus::Pending), "");
}
