#include "app/game_app.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/options.h"
#include "app/progress.h"
#include "app/save_notice.h"
#include "engine/engine.h"
#include "scenes/menu/hello_world.h"

namespace {

using perch::rules::kLevelCount;

// The very first launch writes every progress key once. A key that is already
// there (a store that lost only its first-run flag) keeps its value, and no
// key is written lower than its starting value, so no save is ever lowered.
void initialiseStore(eng::KeyValueStore& store) {
    auto keep = [&store](const char* key, int initial) {
        const int stored = store.getIntegerForKey(key, initial);
        store.setIntegerForKey(key, stored > initial ? stored : initial);
    };
    store.setBoolForKey("isRunMoreThanOnce", true);
    keep("CURRENT", CURRENT_LEVEL);
    keep("DEFAULT", DEFAULT_LEVEL);
    for (int i = 1; i <= kLevelCount; ++i) keep(perch::scoreKey(i), prt[i]);
    store.flush();
}

void loadProgress(eng::KeyValueStore& store) {
    CURRENT_LEVEL = store.getIntegerForKey("CURRENT", CURRENT_LEVEL);
    eng::debug("CURRENT_LEVEL===%d", CURRENT_LEVEL);
    DEFAULT_LEVEL = store.getIntegerForKey("DEFAULT", DEFAULT_LEVEL);
    eng::debug("DEFAULT_LEVEL===%d", DEFAULT_LEVEL);
    for (int i = 1; i <= kLevelCount; ++i) prt[i] = store.getIntegerForKey(perch::scoreKey(i), prt[i]);
}

// The game saves "CURRENT" and "DEFAULT" together, but an older game that
// died between its two unlock flushes, or a hand-edited file, can leave them
// apart or outside 1..51. Levels open up to "CURRENT" and only a win of
// level "DEFAULT" opens the next one, so a "CURRENT" behind "DEFAULT" would
// never catch up: it is raised to it. A raised value is written back; one
// above the range stays in the store (nothing is lowered there) and only the
// globals are brought into range.
void mendUnlockedLevels(eng::KeyValueStore& store) {
    const int current = CURRENT_LEVEL, deflt = DEFAULT_LEVEL;
    DEFAULT_LEVEL = std::clamp(deflt, 1, kLevelCount + 1);
    CURRENT_LEVEL = std::max(std::clamp(current, 1, kLevelCount + 1), DEFAULT_LEVEL);
    if (CURRENT_LEVEL == current && DEFAULT_LEVEL == deflt) return;
    eng::log("progress: \"CURRENT\" %d and \"DEFAULT\" %d in \"%s\" mended to %d and %d", current,
             deflt, store.location().c_str(), CURRENT_LEVEL, DEFAULT_LEVEL);
    bool raised = false;
    if (CURRENT_LEVEL > current) {
        store.setIntegerForKey("CURRENT", CURRENT_LEVEL);
        raised = true;
    }
    if (DEFAULT_LEVEL > deflt) {
        store.setIntegerForKey("DEFAULT", DEFAULT_LEVEL);
        raised = true;
    }
    if (raised) store.flush();
}

}  // namespace

GameApp::GameApp() { eng::debugTagged("main", "starting the game app"); }

GameApp::~GameApp() {
    if (scratch_dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(scratch_dir_, ec);
}

void GameApp::initContextAttrs() {
    // The engine's renderer picks its own pixel format; the wish is kept for
    // whoever asks.
    context_attrs_ = ContextAttrs{8, 8, 8, 8, 24, 8};
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    director->setDesignSize({perch::rules::kDesignWidth, perch::rules::kDesignHeight});
    if (!director->getRenderView()) director->setRenderView(eng::createRenderView("My Game"));

    // Watching a recorded script must not change the player's progress: it
    // plays against a fresh store in a temporary folder, removed at exit. An
    // explicit --data-dir is still saved to (the level bot and the tests read
    // the outcome there).
    if (!perch::replayFile().empty() && eng::currentLaunchOptions().dataDir.empty()) {
        std::error_code ec;
        std::string dir = (std::filesystem::temp_directory_path(ec) / "perch-replay-XXXXXX").string();
        if (::mkdtemp(dir.data())) {
            scratch_dir_ = dir;
            eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(dir + "/progress.json"));
        } else {
            // Nowhere to keep it: in memory only, still never the player's file.
            eng::log("replay: no temporary folder (%s); the replay's progress is not kept",
                     dir.c_str());
            eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryStore>());
        }
    }

    // A play-testing launch goes straight into a level instead of the menu.
    const int launch_level = perch::launchLevel();
    std::unique_ptr<eng::Scene> scene;
    if (launch_level == 0) scene = HelloWorld::createScene();

    // A save that fails says so on whatever screen the player is on.
    director->setNotificationNode(perch::SaveNotice::create());

    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    // Another copy of the game may be running on the same store.
    store->setRisingKeys(perch::isRisingKey);
    store->setGameKeys(perch::isGameKey);
    if (!store->getBoolForKey("isRunMoreThanOnce", false)) initialiseStore(*store);
    loadProgress(*store);
    mendUnlockedLevels(*store);

    eng::AudioEngine::getInstance()->playBackgroundMusic("bg.mp3", true);

    if (launch_level != 0) {
        scene = perch::createLaunchScene();
        // A bad replay script has already asked to quit; run an empty scene
        // for that last frame.
        if (!scene) scene = eng::Scene::create();
    }
    director->runWithScene(std::move(scene));
    return true;
}

void GameApp::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    eng::AudioEngine::getInstance()->pauseBackgroundMusic();
    // A save that failed is tried again: the player may not come back.
    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    if (eng::saveFailed(store->saveStatus())) store->flush();
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
}
