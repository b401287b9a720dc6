// A level opened before its art has come (the browser fetches it after the
// title) waits in a short loading view, then starts as usual; a replayed
// script's clock starts with the level, not with the wait.
#include <fstream>

#include "app/options.h"
#include "app/replay.h"
#include "engine/app/later_assets.h"
#include "play_test_support.h"
#include "scenes/loading/loading_screen.h"

using namespace playtest;

namespace {

// The hook captures `this`, so a test can change `progress` and the engine sees the new value at
// its next read. The destructor must take the hook out again, or it would refer to a dead object
// in the tests that follow.
struct LaterAssets {
    float progress = 0.3f;
    LaterAssets() { eng::setLaterAssetsProgressForTesting([this] { return progress; }); }
    ~LaterAssets() { eng::setLaterAssetsProgressForTesting(nullptr); }
};

// Looks at direct children only and returns the first of type T, or null when there is none or no
// scene.
template <class T>
T* childOf(eng::Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren())
        if (auto* t = dynamic_cast<T*>(child.get())) return t;
    return nullptr;
}

}  // namespace

TEST(LoadingView, ALevelWaitsForItsArtThenStarts) {
    PlayEnv play;
    LaterAssets assets;
    lvl = 3;
    play.env().runScene(PlayLayer::createScene());
    ASSERT_NE(childOf<LoadingScreen>(play.env().runningScene()), nullptr);
    // Three seconds is well over the 1.2 that are enough once the art is there, so it is the
    // progress of 0.3 that holds the level back.
    play.env().run(3.f);
    EXPECT_EQ(play.currentLayer(), nullptr) << "no level while its art is on its way";
    EXPECT_NE(childOf<LoadingScreen>(play.env().runningScene()), nullptr);
    EXPECT_TRUE(eng::laterAssetsAwaited()) << "the page knows that a level waits";

    assets.progress = 1.f;
    play.env().run(1.2f);  // the fade into the level
    EXPECT_FALSE(eng::laterAssetsAwaited());
    PlayLayer* layer = play.currentLayer();
    ASSERT_NE(layer, nullptr);
    // A countdown running during the three seconds of waiting would have lost six ticks of half a
    // second.
    EXPECT_EQ(layer->state().time_left, 100) << "the countdown starts with the level";
    EXPECT_EQ(layer->state().level, 3);
}

TEST(LoadingView, AReplayedScriptStartsWithTheLevel) {
    PlayEnv play;
    LaterAssets assets;
    // The options are global, so they are reset before use and again at the end, to keep this
    // script out of later tests.
    perch::resetGameOptions();
    auto options = perch::gameOptions();
    eng::testing::TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the option is applied.
    std::ofstream(dir.file("taps.txt")) << "0 100 100\n";
    std::string error;
    ASSERT_TRUE(options[0].apply("3", error));
    ASSERT_TRUE(options[1].apply(dir.file("taps.txt"), error)) << error;
    play.env().runScene(perch::createLaunchScene());
    play.env().run(1.f);
    EXPECT_EQ(childOf<perch::ReplayRunner>(play.env().runningScene()), nullptr);

    assets.progress = 1.f;
    play.env().run(1.2f);
    EXPECT_NE(play.currentLayer(), nullptr);
    EXPECT_NE(childOf<perch::ReplayRunner>(play.env().runningScene()), nullptr);
    perch::resetGameOptions();
}

TEST(LoadingView, ArtAlreadyThereBuildsTheSceneAtOnce) {
    PlayEnv play;
    lvl = 2;
    auto scene = PlayLayer::createScene();
    EXPECT_EQ(childOf<LoadingScreen>(scene.get()), nullptr);
    EXPECT_NE(perch::findPlayLayer(*scene), nullptr);
}

TEST(LoadingView, ALoadingViewGoneBeforeTheArtNoLongerWaits) {
    PlayEnv play;
    LaterAssets assets;
    lvl = 4;
    {
        auto scene = PlayLayer::createScene();
        ASSERT_NE(childOf<LoadingScreen>(scene.get()), nullptr);
        // Creating the scene is enough to register the wait; it is never run here, and the end of
        // the block destroys it.
        EXPECT_TRUE(eng::laterAssetsAwaited());
    }
    EXPECT_FALSE(eng::laterAssetsAwaited());
}
