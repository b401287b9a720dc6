// Start-up: first-run initialisation of the store, loading the progress on
// every launch, the music, and going to the background and back.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "play/play_test_support.h"
#include "scenes/menu/hello_world.h"
#include "scenes/play/play_layer.h"

namespace {

// The last level of the level list.
const int kLast = static_cast<int>(playtest::levelNumbers().size());

// A store that lists every write and flush in the order they happen.
class RecordingStore : public eng::MemoryStore {
public:
    // The call is noted as plain text, "bool KEY=true" or "bool KEY=false", and then passed on, so
    // the store still works as a real one. Tests compare these strings word for word, so a change
    // of format must be made in them too.
    void setBoolForKey(const std::string& key, bool value) override {
        calls.push_back("bool " + key + "=" + (value ? "true" : "false"));
        MemoryStore::setBoolForKey(key, value);
    }
    void setIntegerForKey(const std::string& key, int value) override {
        calls.push_back("int " + key + "=" + std::to_string(value));
        MemoryStore::setIntegerForKey(key, value);
    }
    // Noted in the same list as the writes, so a test can tell that the flush came after them and
    // not just that there was one. Passing it on keeps flushCount() counting.
    void flush() override {
        calls.push_back("flush");
        MemoryStore::flush();
    }
    // Writes a test makes itself to prepare the store land here too, so tests clear the list
    // before the launch they measure.
    std::vector<std::string> calls;
};

// Base of the start-up tests: each test gets a new recording store and drives GameApp through its
// real start-up calls. The store outlives a single launch(), so a test can launch twice over the
// same stored data.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        perch::resetGameOptions();
        perch::progress::reset();
        auto owned = std::make_unique<RecordingStore>();
        // The raw pointer is taken before the move, because KeyValueStore owns the store from the
        // next line on.
        store = owned.get();
        eng::KeyValueStore::setInstance(std::move(owned));
        eng::logsink::clear();
    }

    // One launch of the game as the engine makes it: a fresh process has
    // its globals at their starting values.
    void launch() {
        perch::progress::reset();
        // On a second launch the new GameApp is built before the assignment destroys the old one.
        app = std::make_unique<GameApp>();
        app->initContextAttrs();
        // A failed ASSERT leaves only this helper; the test that called launch() goes on to its
        // next line.
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }

    // Null when no scene runs, when the scene is empty, or when its first child is some other
    // layer, such as the one a straight launch into a level shows.
    HelloWorld* menu() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<HelloWorld*>(scene->getChildren().front().get());
    }

    // Declared before `app`, so it is built first and destroyed last: the app never outlives the
    // environment it runs in.
    eng::testing::HeadlessEnv env;
    RecordingStore* store = nullptr;
    std::unique_ptr<GameApp> app;
};

// Two keys of the unlocking and a best score for each level of the list.
TEST_F(Launch, FirstLaunchWritesTheFlagThenAnIntegerForEachKeyInOrderAndFlushesOnce) {
    launch();
    // Comparing whole vectors checks order, values and the absence of extra calls at once. For N
    // levels the list has N + 4 entries: the flag, two unlock keys, N scores and the flush.
    std::vector<std::string> expected = {"bool isRunMoreThanOnce=true", "int CURRENT=1",
                                         "int DEFAULT=1"};
    for (int i = 1; i <= kLast; ++i) expected.push_back("int prt_" + std::to_string(i) + "=0");
    expected.push_back("flush");
    EXPECT_EQ(store->calls, expected);
    EXPECT_EQ(eng::logsink::count("CURRENT_LEVEL===1"), 1);
    EXPECT_EQ(eng::logsink::count("DEFAULT_LEVEL===1"), 1);
}

TEST_F(Launch, SecondLaunchWritesNothingAndLoadsWhatIsStored) {
    // This launch leaves the first-run flag in the store, which is what makes the next one skip
    // the initialisation.
    launch();
    // Two equal values within 1..N + 1 need no mending, so the load has no reason to write.
    store->setIntegerForKey("CURRENT", 4);
    store->setIntegerForKey("DEFAULT", 4);
    store->setIntegerForKey("prt_3", 95);
    store->calls.clear();
    eng::logsink::clear();

    launch();
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(store->calls.empty()) << store->calls.front();
    EXPECT_EQ(CURRENT_LEVEL, 4);
    EXPECT_EQ(DEFAULT_LEVEL, 4);
    // The score has to show both in the named global and in the array slot of the same level.
    EXPECT_EQ(prt_3, 95);
    EXPECT_EQ(prt[3], 95);
    EXPECT_EQ(eng::logsink::count("CURRENT_LEVEL===4"), 1);
    EXPECT_EQ(eng::logsink::count("DEFAULT_LEVEL===4"), 1);
}

// One case: the keys put in the store, then the globals expected after a launch. A key left out of
// `keys` is missing from the store.
struct StoredProgress {
    const char* what;
    std::vector<std::pair<std::string, int>> keys;
    int current, deflt, prt7, prt12;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const StoredProgress& c, std::ostream* os) { *os << c.what; }

// Launch is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LoadFromStore : public Launch, public ::testing::WithParamInterface<StoredProgress> {};

TEST_P(LoadFromStore, GlobalsTakeTheStoredValuesAndMissingKeysTheirStartingValues) {
    const StoredProgress& c = GetParam();
    store->setBoolForKey("isRunMoreThanOnce", true);
    for (const auto& [key, value] : c.keys) store->setIntegerForKey(key, value);
    store->calls.clear();

    launch();
    // A missing key gets its starting value in memory only; it is not written back.
    EXPECT_TRUE(store->calls.empty());
    EXPECT_EQ(CURRENT_LEVEL, c.current);
    EXPECT_EQ(DEFAULT_LEVEL, c.deflt);
    EXPECT_EQ(prt_7, c.prt7);
    EXPECT_EQ(prt_12, c.prt12);
    EXPECT_EQ(eng::logsink::count("CURRENT_LEVEL===" + std::to_string(c.current)), 1);
}

// "keys_differ" has CURRENT 9 ahead of DEFAULT 8 and expects both unchanged: only a CURRENT that
// is behind gets mended.
INSTANTIATE_TEST_SUITE_P(
    Stores, LoadFromStore,
    ::testing::Values(
        StoredProgress{"seven_and_seven", {{"CURRENT", 7}, {"DEFAULT", 7}, {"prt_7", 0}}, 7, 7, 0, 0},
        StoredProgress{"no_prt_12",
                       {{"CURRENT", 13}, {"DEFAULT", 13}, {"prt_7", 64}, {"prt_11", 88}},
                       13, 13, 64, 0},
        StoredProgress{"only_the_flag", {}, 1, 1, 0, 0},
        StoredProgress{"keys_differ", {{"CURRENT", 9}, {"DEFAULT", 8}, {"prt_12", 20}}, 9, 8, 0,
                       20}),
    [](const auto& info) { return std::string(info.param.what); });

// A store that lost its first-run flag but still holds progress must not be
// wiped back to level 1 by the first-run initialisation.
TEST_F(Launch, FirstRunInitialisationNeverLowersProgressAlreadyStored) {
    // No flag is set here, so the launch takes the first-run path over a store that already holds
    // values.
    store->setIntegerForKey("CURRENT", 12);
    store->setIntegerForKey("DEFAULT", 12);
    store->setIntegerForKey("prt_5", 90);
    store->setIntegerForKey("prt_6", -4);
    store->calls.clear();

    launch();
    EXPECT_EQ(store->calls.size(), static_cast<size_t>(kLast) + 4);  // still one flag, 52 integers, one flush
    EXPECT_EQ(CURRENT_LEVEL, 12);
    EXPECT_EQ(DEFAULT_LEVEL, 12);
    EXPECT_EQ(prt_5, 90);
    // A negative score loads as 0, while the valid 90 beside it is kept.
    EXPECT_EQ(prt_6, 0);
    EXPECT_EQ(store->getIntegerForKey("prt_5", -1), 90);
}

// "CURRENT" behind "DEFAULT" (an older game killed between its two unlock
// flushes) would keep the next level locked for good, and values outside
// 1..N + 1 for N levels lock every level or none: the load mends them with one log line,
// writes back what it raised and lowers nothing in the store.
struct UnlockKeys {
    const char* what;
    int current, deflt;             // stored
    int current_now, deflt_now;     // the globals after the launch
    int current_kept, deflt_kept;   // the store after the launch
};

void PrintTo(const UnlockKeys& c, std::ostream* os) { *os << c.what; }

class MendUnlockKeys : public Launch, public ::testing::WithParamInterface<UnlockKeys> {};

TEST_P(MendUnlockKeys, OnLoadWithOneLogLine) {
    const UnlockKeys& c = GetParam();
    store->setBoolForKey("isRunMoreThanOnce", true);
    store->setIntegerForKey("CURRENT", c.current);
    store->setIntegerForKey("DEFAULT", c.deflt);
    // Counted after the preparation above, so the difference below belongs to the launch alone.
    const int flushes = store->flushCount();
    launch();
    EXPECT_EQ(CURRENT_LEVEL, c.current_now);
    EXPECT_EQ(DEFAULT_LEVEL, c.deflt_now);
    // The fallback -99 is no case's expected value, so a missing key cannot pass for a kept one.
    EXPECT_EQ(store->getIntegerForKey("CURRENT", -99), c.current_kept);
    EXPECT_EQ(store->getIntegerForKey("DEFAULT", -99), c.deflt_kept);
    // A flush is due only if the store itself was raised. 3 and 4 become 4 and 4, one flush; 900
    // and 960 are limited in memory but stay as stored, no flush.
    const bool raised = c.current_kept > c.current || c.deflt_kept > c.deflt;
    EXPECT_EQ(store->flushCount() - flushes, raised ? 1 : 0);
    int lines = 0;
    for (const auto& l : eng::logsink::lines()) lines += l.find("mended") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// The last case mixes both repairs: 980 is limited to kLast + 1 in memory but stays in the store,
// while CURRENT, at -2, is raised to kLast + 1 in both.
INSTANTIATE_TEST_SUITE_P(
    Stores, MendUnlockKeys,
    ::testing::Values(UnlockKeys{"current_behind_default", 3, 4, 4, 4, 4, 4},
                      UnlockKeys{"both_below_one", 0, -7, 1, 1, 1, 1},
                      UnlockKeys{"both_above_the_last", 900, 960, kLast + 1, kLast + 1, 900, 960},
                      UnlockKeys{"default_above_current_below", -2, 980, kLast + 1, kLast + 1, kLast + 1, 980}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Launch, StartsTheLoopingMusicAndRunsTheMenu) {
    launch();
    const auto& music = env.audio().music();
    EXPECT_EQ(music.file, "bg.mp3");
    EXPECT_TRUE(music.loop);
    EXPECT_TRUE(music.playing);
    env.frames(1);
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(app->contextAttrs().depth, 24);
    EXPECT_EQ(app->contextAttrs().stencil, 8);
    EXPECT_EQ(app->contextAttrs().alpha, 8);
}

TEST_F(Launch, CreatesARenderViewOnlyWhenThereIsNone) {
    eng::RenderView* before = eng::Director::getInstance()->getRenderView();
    ASSERT_NE(before, nullptr);
    launch();
    EXPECT_EQ(eng::Director::getInstance()->getRenderView(), before);
}

TEST_F(Launch, TheAppObjectLogsItsStart) {
    eng::logsink::clear();
    // Only the constructor runs, without a launch, so the single line must come from it.
    GameApp made;
    EXPECT_EQ(eng::logsink::lines().size(), 1u);
}

TEST_F(Launch, BackgroundStopsFramesAndMusicForegroundResumesBoth) {
    launch();
    env.frames(1);
    app->applicationDidEnterBackground();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    EXPECT_TRUE(env.audio().music().paused);
    // The drop figure is falling; while in the background it stays put.
    HelloWorld* layer = menu();
    ASSERT_NE(layer, nullptr);
    const eng::Vec2 frozen = layer->drop_sprite->getPosition();
    // A second passes with the Director stopped. No step moves the figure, so its position can be
    // compared exactly.
    env.run(1.f);
    EXPECT_EQ(layer->drop_sprite->getPosition(), frozen);

    app->applicationWillEnterForeground();
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
    EXPECT_FALSE(env.audio().music().paused);
    EXPECT_TRUE(env.audio().music().playing);
    env.run(0.5f);
    EXPECT_LT(layer->drop_sprite->getPositionY(), frozen.y);
}

TEST_F(Launch, MutedMusicStaysSilentThroughBackgroundAndForeground) {
    launch();
    env.frames(1);
    HelloWorld* layer = menu();
    ASSERT_NE(layer, nullptr);
    env.tap(layer->sound_sprite->getPosition());
    env.frames(1);
    ASSERT_EQ(MUSIC, 1);

    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(env.audio().music().playing);
    EXPECT_FALSE(env.audio().music().paused);
    // The music is playing and not paused, so the silence has to come from the volume, which the
    // return to the foreground must leave at 0.
    EXPECT_EQ(env.audio().music().volume, 0.f);

    // Drops the sounds recorded so far, so that the check below sees only what the tap on play
    // causes.
    env.audio().clear();
    env.tap(layer->play_sprite->getPosition());
    env.run(0.5f);
    EXPECT_TRUE(env.audio().effects().empty());
}

}  // namespace

namespace {

// Sets an option by name, as the command line would. False means the name is unknown or the value
// was refused; the error text is dropped.
bool applyOption(const std::string& name, const std::string& value) {
    for (eng::ExtraOption& option : perch::gameOptions()) {
        std::string error;
        if (option.name == name) return option.apply(value, error);
    }
    return false;
}

eng::Node* firstLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene && !scene->getChildren().empty() ? scene->getChildren().front().get() : nullptr;
}

struct LaunchLevelCase {
    int level;
};

void PrintTo(const LaunchLevelCase& c, std::ostream* os) { *os << "level " << c.level; }

class LaunchStraightIntoALevel : public Launch,
                                 public ::testing::WithParamInterface<LaunchLevelCase> {
protected:
    // Clears the chosen level, so that later tests in this process, whatever their fixture, do not
    // start in it.
    void TearDown() override { perch::resetGameOptions(); }
};

TEST_P(LaunchStraightIntoALevel, RunsThatLevelAfterTheUsualStartUp) {
    const LaunchLevelCase& c = GetParam();
    // Must come before launch(), which resets the progress but leaves the options alone.
    ASSERT_TRUE(applyOption("--level", std::to_string(c.level)));
    launch();
    env.frames(1);
    EXPECT_EQ(lvl, c.level);
    auto* layer = dynamic_cast<PlayLayer*>(firstLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->state().level, c.level);
    // The store was still initialised and read, and the music started.
    EXPECT_EQ(store->calls.size(), static_cast<size_t>(kLast) + 4);
    // The chosen level does not touch the progress: even a start in level 20 still loads CURRENT
    // as 1.
    EXPECT_EQ(eng::logsink::count("CURRENT_LEVEL===1"), 1);
    EXPECT_EQ(env.audio().music().file, "bg.mp3");
}

// The level number is the test's name, and GoogleTest wants names unique, so kLast must differ
// from the other three values.
INSTANTIATE_TEST_SUITE_P(Levels, LaunchStraightIntoALevel,
                         ::testing::Values(LaunchLevelCase{1}, LaunchLevelCase{20}, LaunchLevelCase{21},
                                           LaunchLevelCase{kLast}),
                         [](const auto& info) { return "level_" + std::to_string(info.param.level); });

}  // namespace
