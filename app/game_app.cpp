#include "app/game_app.h"

#include "engine/director.h"
#include "engine/scene/layer.h"

// Placeholder until the title scene exists: runs an empty scene.
GameApp::GameApp() = default;
GameApp::~GameApp() = default;
void GameApp::initContextAttrs() {}
bool GameApp::applicationDidFinishLaunching() {
    eng::Director::getInstance()->runWithScene(eng::Scene::create());
    return true;
}
void GameApp::applicationDidEnterBackground() { eng::Director::getInstance()->stopAnimation(); }
void GameApp::applicationWillEnterForeground() { eng::Director::getInstance()->startAnimation(); }
