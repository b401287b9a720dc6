#include "app/game_app.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/options.h"
#include "app/progress.h"
#include "app/save_notice.h"
#include "engine/engine.h"
#include "scenes/menu/hello_world.h"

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
    if ((!perch::replayFile().empty() || perch::watchesProof()) && eng::currentLaunchOptions().dataDir.empty()) {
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
    const bool direct = perch::hasLaunchScene();
    std::unique_ptr<eng::Scene> scene;
    if (!direct) scene = HelloWorld::createScene();

    // A save that fails says so on whatever screen the player is on.
    director->setNotificationNode(perch::SaveNotice::create());

    perch::progress::load(*eng::KeyValueStore::getInstance());

    eng::AudioEngine::getInstance()->playBackgroundMusic("bg.mp3", true);

    if (direct) {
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
    perch::progress::saveAgainIfFailed();
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
}
