#include "scenes/play/play_layer.h"

#include "app/progress.h"
#include "app/rules.h"
#include "levels/level_builder.h"
#include "levels/touch_rule.h"
#include "scenes/buttons.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/play/chick.h"
#include "scenes/select/level_screen.h"

namespace {

using perch::Outcome;
namespace rules = perch::rules;

// Wraps a new layer in a physics scene with the game's gravity, its pile
// come to rest.
std::unique_ptr<eng::Scene> makePlayScene(std::unique_ptr<PlayLayer> layer) {
    auto scene = eng::Scene::createWithPhysics();
    eng::PhysicsWorld* world = scene->getPhysicsWorld();
    if (world) world->setGravity(rules::kGravity);
    if (!layer) {
        // A level that is refused (its file said why, in one line) leaves
        // the player on the level select, where every other level plays.
        return Level_screen::createScene();
    }
    PlayLayer* added = scene->addChild(std::move(layer));
    if (world) added->comeToRest(*world);
    return scene;
}

}  // namespace

PlayLayer::PlayLayer() = default;
PlayLayer::~PlayLayer() = default;

std::unique_ptr<eng::Scene> PlayLayer::createScene() {
    // The layer is made inside the callback, so init sees the `lvl` of the moment the callback
    // runs.
    return sceneWhenLevelArtReady([] { return makePlayScene(create()); });
}

std::unique_ptr<PlayLayer> PlayLayer::create() {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<PlayLayer> layer(new PlayLayer());
    if (!layer->init()) return nullptr;
    return layer;
}

namespace perch {

std::unique_ptr<eng::Scene> createLevelScene(int n) {
    // Must come before createScene, because init takes its level from `lvl` and gets no argument.
    lvl = n;
    return PlayLayer::createScene();
}

PlayLayer* findPlayLayer(eng::Scene& scene) {
    // Only direct children are looked at, and the first match wins; a layer nested deeper gives
    // null.
    for (const auto& child : scene.getChildren())
        if (auto* layer = dynamic_cast<PlayLayer*>(child.get())) return layer;
    return nullptr;
}

}  // namespace perch

// ---- the start ------------------------------------------------------------------

bool PlayLayer::init() {
    if (!eng::Layer::init()) return false;
    state_.level = lvl;
    state_.def = perch::levels::level_def(lvl);
    if (!state_.def) {
        // A refused level's file has said why.
        if (!perch::levels::is_level(lvl)) eng::log("level %d: no such level", lvl);
        return false;
    }
    state_.time_left = rules::kCountdownStart;
    setupScaleAndListeners();
    const perch::DesignScale scale = state_.scale();
    // Nodes of equal drawing order draw in the order they were added.
    scenery_.addBackdropGroundAndSky(*this, state_.frame(), scale);
    perch::play::addChick(*this, state_);
    scenery_.addTopButtons(*this, scale);
    state_.levels_btn = scenery_.levelsButton();
    state_.refresh_btn = scenery_.restartButton();
    panel_.add(
        *this, scale,
        {[this] { replay_method(); }, [this] { levels_method(); }, [this] { next_method(); }});
    const bool under_bar = state_.frame().pile == perch::levels::Pile::UnderTheBar;
    if (under_bar) perch::levels::build_level(*state_.def, *this);
    countdown_.addBar(*this, scale, state_.time_left);
    if (!under_bar) perch::levels::build_level(*state_.def, *this);
    startTimers();
    return true;
}

void PlayLayer::comeToRest(eng::PhysicsWorld& world) {
    // The pieces stand where their table puts them, a little above what holds
    // them where the rows do not meet; the player is shown them once they lie
    // on it. None of this is drawn, and the countdown has not started: its
    // timers tick only once the scene runs.
    const int limit = static_cast<int>(rules::kOpeningRestLimit / eng::kFrameSeconds + 0.5f);
    state_.rest_steps = world.runAhead(*this, limit);
}

void PlayLayer::setupScaleAndListeners() {
    state_.visible_size = eng::Director::getInstance()->getVisibleSize();
    const perch::DesignScale scale = perch::DesignScale::of(state_.visible_size);
    state_.designScaleX = scale.x;
    state_.designScaleY = scale.y;

    auto contact = eng::EventListenerPhysicsContact::create();
    contact->onContactBegin = [this](eng::PhysicsContact& c) { return onContactBegan(c); };
    addEventListener(std::move(contact));

    auto touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    touch->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    addEventListener(std::move(touch));
}

void PlayLayer::startTimers() {
    // The name is the key by which pr later unschedules itself.
    schedule([this](float dt) { pr(dt); }, rules::kCountdownTick, "pr");
    scheduleUpdate();
}

// ---- touches ------------------------------------------------------------------

bool PlayLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    state_.touch_point = convertToNodeSpace(touch->getLocation());
    // A top button does not take the touch: the level's rules still see it
    // (a touch near a button reaches for no piece), and its scene change
    // waits for the next frame.
    if (state_.levels_btn->getBoundingBox().containsPoint(state_.touch_point)) {
        perch::clickSound();
        perch::pressPulse(state_.levels_btn, sx, sy);
        levels_method();
    }
    if (state_.refresh_btn->getBoundingBox().containsPoint(state_.touch_point)) {
        perch::clickSound();
        perch::pressPulse(state_.refresh_btn, sx, sy);
        replay_method();
    }
    // Only the rules of the level that was built here, while it is `lvl`.
    if (state_.level == lvl) perch::levels::apply_touch_rules(*state_.def, *this);
    return true;
}

perch::levels::Surroundings PlayLayer::touchSurroundings() const {
    return perch::play::PieceTouch::surroundings(state_, scenery_.ground());
}

void PlayLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    state_.touch_point = convertToNodeSpace(touch->getLocation());
    eng::debug("%f %f", state_.touch_point.x, state_.touch_point.y);
}

void PlayLayer::onTouchEnded(eng::Touch*, eng::Event*) {}

// ---- navigation ---------------------------------------------------------------

void PlayLayer::replay_method() {
    perch::pressPulse(panel_.replayItem(), state_.designScaleX, state_.designScaleY);
    eng::Director::getInstance()->replaceScene(eng::TransitionFadeDown::create(1.0f, createScene()));
}

void PlayLayer::levels_method() {
    perch::pressPulse(panel_.levelsItem(), state_.designScaleX, state_.designScaleY);
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.0f, Level_screen::createScene()));
}

void PlayLayer::next_method() {
    perch::pressPulse(panel_.nextItem(), state_.designScaleX, state_.designScaleY);
    lvl = lvl + 1;
    // After the last level, the level select.
    auto scene = perch::levels::is_level(lvl) ? createScene() : Level_screen::createScene();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, std::move(scene)));
}

// ---- the attempt: the countdown, the fall watch, the endings -------------------

void PlayLayer::pr(float) {
    // Pausing the layer stops this tick; the check keeps a second ending out
    // even on a frame where another watcher got there first.
    if (state_.outcome != Outcome::Playing) return;
    if (countdown_.tick(state_.time_left)) {
        unschedule("pr");
        state_.outcome = Outcome::LostTime;
        gameover();
    }
}

void PlayLayer::update(float) {
    scenery_.bringCloudsBack(state_.visible_size);
    watchFall();
    bringPieceBack();
}

void PlayLayer::bringPieceBack() {
    const perch::levels::LevelDef& def = *state_.def;
    if (def.wrap_piece <= 0 || state_.stone_wrapped != 0 ||
        def.wrap_piece > static_cast<int>(state_.piece_sprite.size()))
        return;
    eng::Sprite* piece = state_.piece_sprite[def.wrap_piece - 1];
    if (piece && piece->getPositionX() <= -(piece->getContentSize().width / 2.f)) {
        state_.stone_wrapped = 1;
        piece->setPosition(state_.scale().at(def.wrap_to));
    }
}

void PlayLayer::watchFall() {
    if (state_.outcome != Outcome::Playing || !perch::play::chickHasFallen(state_)) return;
    unscheduleUpdate();
    state_.outcome = Outcome::LostFall;
    gameover();
}

bool PlayLayer::onContactBegan(eng::PhysicsContact&) {
    if (state_.contact_done == 0) {
        scheduleOnce([this](float dt) { level_complete(dt); }, rules::kCompletionDelay, "level_complete");
        state_.contact_done = 1;
        if (state_.frame().logs_play) eng::debug("done");
    }
    return true;
}

void PlayLayer::gameover() {
    perch::soundEffect("gameover.mp3");
    perch::play::showChickLost(state_, scenery_.groundBody());
    // The bar stops at its last value while the level is played; at the end
    // there is no time left.
    if (state_.outcome == Outcome::LostTime) countdown_.showTimeUp();
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);
    auto feathers = eng::ParticleSystem::create("Feather.plist");
    feathers->setPosition(state_.chick_sprite->getPosition());
    addChild(std::move(feathers), 3);
    pause();
    showPanel();
}

void PlayLayer::level_complete(float) {
    if (state_.outcome == Outcome::Playing) {
        // Heights are scene points, whatever the screen.
        if (state_.chick_sprite->getPositionY() < state_.frame().win_height) return;
        state_.outcome = Outcome::Won;
        // The win is saved before anything shows it.
        pause();
        star_save();
    }
    if (state_.outcome != Outcome::Won || state_.win_shown) return;
    // The panel waits until the save has landed or failed: a browser's
    // storage has it a moment after the write. (The layer is paused: its
    // scene asks again each frame.)
    if (eng::KeyValueStore::getInstance()->saveStatus() == eng::SaveStatus::Pending && getParent()) {
        getParent()->scheduleOnce([this](float dt) { level_complete(dt); }, 0.f, "win_saved");
        return;
    }
    state_.win_shown = true;

    perch::soundEffect("levelddone.mp3");
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);
    perch::play::celebrate(state_);
    showPanel();
}

void PlayLayer::star_save() {
    perch::progress::saveWin(state_.level, state_.time_left);
}

void PlayLayer::showPanel() {
    panel_.show(*this, state_, countdown_.barBottom(state_.visible_size.height));
}
