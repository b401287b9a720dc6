#include "scenes/loading/loading_screen.h"

#include "app/design.h"
#include "engine/app/later_assets.h"
#include "engine/engine.h"

std::unique_ptr<eng::Scene> sceneWhenLevelArtReady(std::function<std::unique_ptr<eng::Scene>()> make) {
    if (eng::laterAssetsProgress() >= 1.f) return make();
    auto scene = eng::Scene::create();
    auto layer = std::make_unique<LoadingScreen>(std::move(make));
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

LoadingScreen::LoadingScreen(std::function<std::unique_ptr<eng::Scene>()> make)
    : make_(std::move(make)) {}

LoadingScreen::~LoadingScreen() {
    if (!done_) eng::awaitLaterAssets(false);
}

bool LoadingScreen::init() {
    if (!eng::Layer::init()) return false;
    eng::debug("loading the levels' art");
    eng::awaitLaterAssets(true);
    const perch::DesignScale scale = perch::DesignScale::ofScreen();
    perch::addScaledSprite(*this, "bg.png", scale, {384, 512})->setBackdrop(true);
    eng::Sprite* chick = perch::addScaledSprite(*this, "tazzo.png", scale, {384, 560});
    const float sx = scale.x, sy = scale.y;
    chick->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::actions(eng::ScaleTo::create(0.4f, 1.1f * sx, 0.9f * sy), eng::ScaleTo::create(0.4f, sx, sy)))));
    scheduleUpdate();
    return true;
}

void LoadingScreen::update(float) {
    if (done_ || eng::laterAssetsProgress() < 1.f) return;
    // Set before the switch, so a later update of this layer cannot build the level a second time.
    done_ = true;
    eng::awaitLaterAssets(false);
    eng::debug("the levels' art has come");
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.f, make_()));
}
