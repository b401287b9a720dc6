#include "app/game_app.h"

#include <memory>

#include "app/options.h"
#include "app/progress.h"
#include "engine/engine.h"
#include "scenes/menu/hello_world.h"

namespace {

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
    eng::log("CURRENT_LEVEL===%d", CURRENT_LEVEL);
    DEFAULT_LEVEL = store.getIntegerForKey("DEFAULT", DEFAULT_LEVEL);
    eng::log("DEFAULT_LEVEL===%d", DEFAULT_LEVEL);
    for (int i = 1; i <= kLevelCount; ++i) prt[i] = store.getIntegerForKey(perch::scoreKey(i), prt[i]);
}

}  // namespace

GameApp::GameApp() { eng::logTagged("main", "starting the game app"); }

GameApp::~GameApp() = default;

void GameApp::initContextAttrs() {
    // The engine's renderer picks its own pixel format; the wish is kept for
    // whoever asks.
    context_attrs_ = ContextAttrs{8, 8, 8, 8, 24, 8};
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    if (!director->getRenderView()) director->setRenderView(eng::createRenderView("My Game"));

    // A play-testing launch goes straight into a level instead of the menu.
    const int launch_level = perch::launchLevel();
    std::unique_ptr<eng::Scene> scene;
    if (launch_level == 0) scene = HelloWorld::createScene();

    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    if (!store->getBoolForKey("isRunMoreThanOnce", false)) initialiseStore(*store);
    loadProgress(*store);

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
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
}
