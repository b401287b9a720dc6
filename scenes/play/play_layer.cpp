#include "scenes/play/play_layer.h"

#include "app/progress.h"
#include "app/rules.h"
#include "levels/break_effects.h"
#include "levels/level_builder.h"
#include "physics/my_body_parser.h"
#include "scenes/buttons.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/select/level_screen.h"

namespace {

using perch::levels::Pile;
using perch::levels::Sky;
namespace rules = perch::rules;

// The panel waits this far right, in design units, until an ending brings it in.
constexpr float kPanelWaitX = 1384.f;

// After a loss the panel says why in a line under its title, and its two
// buttons sit 22 units lower than the title alone would leave them.
constexpr float kReasonY = 544.f;
constexpr float kLostReplayY = 488.f;
constexpr float kLostLevelsY = 403.f;

// The day clouds and their drift, both in design units: 20 units a second
// for the two high clouds, 5 for the low one, so that they cross the sky in
// the same time on every screen.
struct Cloud {
    float x, y, dx, interval;
};
constexpr Cloud kClouds[3] = {
    {198.f, 916.f, -10.f, 0.5f}, {603.f, 880.f, -10.f, 0.5f}, {383.f, 695.f, -5.f, 1.f}};

void playEffectOnce(const char* file) {
    eng::AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

// Wood and ice break with the same sound; the level's log line names which.
void breakSound(bool logs, const char* material) {
    if (MUSIC != 0) return;
    playEffectOnce("ice_break.mp3");
    if (logs) eng::log("%s", material);
}

// Wraps a new layer in a physics scene with the game's gravity.
std::unique_ptr<eng::Scene> makePlayScene(std::unique_ptr<PlayLayer> layer) {
    auto scene = eng::Scene::createWithPhysics();
    if (eng::PhysicsWorld* world = scene->getPhysicsWorld()) world->setGravity({0.f, -150.f});
    if (layer) {
        scene->addChild(std::move(layer));
    } else {
        eng::log("play scene: the level layer could not be made");
    }
    return scene;
}

}  // namespace

PlayLayer::PlayLayer() = default;
PlayLayer::~PlayLayer() = default;

std::unique_ptr<eng::Scene> PlayLayer::createScene() {
    return sceneWhenLevelArtReady([] { return makePlayScene(create()); });
}

std::unique_ptr<PlayLayer> PlayLayer::create() {
    std::unique_ptr<PlayLayer> layer(new PlayLayer());
    if (!layer->init()) return nullptr;
    return layer;
}

namespace perch {

std::unique_ptr<eng::Scene> createLevelScene(int n) {
    lvl = n;
    return PlayLayer::createScene();
}

PlayLayer* findPlayLayer(eng::Scene& scene) {
    for (const auto& child : scene.getChildren())
        if (auto* layer = dynamic_cast<PlayLayer*>(child.get())) return layer;
    return nullptr;
}

}  // namespace perch

// ---- init ---------------------------------------------------------------------

bool PlayLayer::init() {
    if (!eng::Layer::init()) return false;
    state_.level = lvl;
    state_.def = perch::levels::level_def(lvl);
    if (!state_.def) {
        eng::log("level %d: no such level", lvl);
        return false;
    }
    state_.time_left = rules::kCountdownStart;
    setupScaleAndListeners();
    bg_sprite = addScaledSprite(frame().backdrop, 384.f, 512.f, 0);
    bg_sprite->setBackdrop(true);
    addGround();
    if (frame().sky == Sky::Day) addDaySky();
    if (frame().sky == Sky::Night) addNightSky();
    addChick();
    addTopButtons();
    addPanel();
    addStarHolders();
    // Nodes of equal drawing order draw in the order they were added.
    const bool under_bar = frame().pile == Pile::UnderTheBar;
    if (under_bar) perch::levels::build_level(*state_.def, *this);
    addBar();
    if (!under_bar) perch::levels::build_level(*state_.def, *this);
    startTimers();
    return true;
}

void PlayLayer::setupScaleAndListeners() {
    state_.visible_size = eng::Director::getInstance()->getVisibleSize();
    state_.designScaleX = state_.visible_size.width / rules::kDesignWidth;
    state_.designScaleY = state_.visible_size.height / rules::kDesignHeight;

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

eng::Sprite* PlayLayer::addScaledSprite(const char* image, float x, float y, int z) {
    auto sprite = eng::Sprite::create(image);
    sprite->setPosition(x * state_.designScaleX, y * state_.designScaleY);
    sprite->setScale(state_.designScaleX, state_.designScaleY);
    return addChild(std::move(sprite), z);
}

void PlayLayer::addGround() {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    ground_sprite = addScaledSprite("bgground.png", 384.f, frame().ground_y, 1);
    ground_sprite->setBackdrop(true);

    // The box is 20 points narrower than the strip and sits 15 units lower.
    const eng::Size image = ground_sprite->getContentSize();
    auto body = eng::PhysicsBody::createBox({sx * image.width - 20.f, sy * image.height});
    body->setName("ground");
    body->setRotationEnable(false);
    body->setDynamic(false);
    body->setCollisionBitmask(1);
    body->setContactTestBitmask(1);
    ground_sprite->setPhysicsBody(std::move(body));
    ground_body = ground_sprite->getPhysicsBody();
    ground_body->setPositionOffset({0.f, -15.f * sy});
}

void PlayLayer::runSlowPulse(eng::Node* node) {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
        eng::ScaleTo::create(1.f, sx, sy), eng::ScaleTo::create(1.f, 1.02f * sx, 1.02f * sy)))));
}

void PlayLayer::addDaySky() {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    // The glow is scaled with the sun it surrounds, or on a large screen the
    // sun would cover it.
    auto particle = eng::ParticleSystem::create("sun.plist");
    particle->setPosition(645.f * sx, 825.f * sy);
    particle->setScale(sx, sy);
    sun_particle = addChild(std::move(particle), 0);

    sun_sprite = addScaledSprite("bgsun.png", 645.f, 825.f, 0);
    runSlowPulse(sun_sprite);

    for (int i = 0; i < 3; ++i) {
        cloud_sprite[i] = addScaledSprite("bgcloud.png", kClouds[i].x, kClouds[i].y, 0);
        cloud_sprite[i]->runAction(eng::RepeatForever::create(
            eng::MoveBy::create(kClouds[i].interval, {kClouds[i].dx * state_.designScaleX, 0.f})));
    }
}

void PlayLayer::addNightSky() {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    struct Star {
        float x, y, pause;
    };
    static constexpr Star stars[6] = {{553.f, 894.f, 0.8f}, {620.f, 602.f, 0.5f},
                                      {160.f, 908.f, 1.0f}, {74.f, 658.f, 1.1f},
                                      {539.f, 405.f, 0.9f}, {386.f, 826.f, 0.9f}};
    for (int i = 0; i < 6; ++i) {
        night_star[i] = addScaledSprite("main_star.png", stars[i].x, stars[i].y, 0);
        night_star[i]->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
            eng::ScaleTo::create(0.5f, 1.2f * sx, 1.2f * sy), eng::ScaleTo::create(0.5f, sx, sy),
            eng::DelayTime::create(stars[i].pause)))));
    }
    moon_sprite = addScaledSprite("moon.png", 645.f, 825.f, 0);
    runSlowPulse(moon_sprite);
}

void PlayLayer::addChick() {
    auto chick = eng::Sprite::create("nrml_chick.png");
    chick->setScale(state_.designScaleX, state_.designScaleY);
    eng::Sprite* sprite = addChild(std::move(chick), 1);
    state_.chick_sprite = sprite;

    MyBodyParser* parser = MyBodyParser::getInstance();
    parser->parseJsonFile("chickenscene.json");
    if (auto body = parser->bodyFormJson(sprite, "angry")) {
        body->setName("chick");
        body->setMass(1000.f);
        body->setCollisionBitmask(2);
        body->setContactTestBitmask(1);
        sprite->setPhysicsBody(std::move(body));
        state_.chick_body = sprite->getPhysicsBody();
    }
}

void PlayLayer::addTopButtons() {
    state_.levels_btn = addScaledSprite("lvlscreen_btn.png", 80.f, 780.f, 0);
    state_.refresh_btn = addScaledSprite("refresh_btn.png", 180.f, 780.f, 0);
}

void PlayLayer::addPanel() {
    panel_sprite = addScaledSprite("panel.png", kPanelWaitX, 512.f, 5);
    panel_title = addScaledSprite("go_text.png", kPanelWaitX, 595.f, 5);
    panel_reason = addScaledSprite("lost_time.png", kPanelWaitX, kReasonY, 5);

    auto makeMenu = [this](const char* image, void (PlayLayer::*method)(), float y,
                           eng::MenuItemImage*& item_out) {
        auto item = eng::MenuItemImage::create(image, image, [this, method](eng::Node*) {
            (this->*method)();
        });
        item->setScale(state_.designScaleX, state_.designScaleY);
        item_out = item.get();
        auto menu = eng::Menu::createWithItem(std::move(item));
        menu->setPosition(kPanelWaitX * state_.designScaleX, y * state_.designScaleY);
        return addChild(std::move(menu), 5);
    };
    replay_menu = makeMenu("replay.png", &PlayLayer::replay_method, 510.f, replay_item);
    levels_menu = makeMenu("level.png", &PlayLayer::levels_method, 425.f, levels_item);
    next_menu = makeMenu("Next.png", &PlayLayer::next_method, 510.f, next_item);
}

void PlayLayer::addStarHolders() {
    static constexpr float xs[3] = {10270.f, 10390.f, 10510.f};
    for (int i = 0; i < 3; ++i) {
        star_holder[i] = addScaledSprite("back_star.png", xs[i], 517.f, 5);
    }
}

void PlayLayer::addBar() {
    // The fill is scaled like the frame drawn over it, so that it fills the
    // frame on every screen size.
    if (auto timer = eng::ProgressTimer::create(eng::Sprite::create("back_progress.png"))) {
        timer->setType(eng::ProgressTimer::Type::Bar);
        timer->setMidpoint({0.f, 0.f});
        timer->setBarChangeRate({1.f, 0.f});
        timer->setPercentage(static_cast<float>(state_.time_left));
        timer->setPosition(134.f * state_.designScaleX, 860.f * state_.designScaleY);
        timer->setScale(state_.designScaleX, state_.designScaleY);
        bar_timer = addChild(std::move(timer), 0);
    }
    bar_frame = addScaledSprite("progress.png", 134.f, 860.f, 0);
}

void PlayLayer::startTimers() {
    schedule([this](float dt) { pr(dt); }, rules::kCountdownTick, "pr");
    scheduleUpdate();
}

// ---- touches ------------------------------------------------------------------

bool PlayLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    state_.touch_point = convertToNodeSpace(touch->getLocation());
    // A top button does not take the touch: the level's rules still see it,
    // and its scene change waits for the next frame. But a touch on a button
    // is not a near miss of a piece.
    bool on_button = false;
    if (state_.levels_btn->getBoundingBox().containsPoint(state_.touch_point)) {
        on_button = true;
        perch::clickSound();
        perch::pressPulse(state_.levels_btn, sx, sy);
        levels_method();
    }
    if (state_.refresh_btn->getBoundingBox().containsPoint(state_.touch_point)) {
        on_button = true;
        perch::clickSound();
        perch::pressPulse(state_.refresh_btn, sx, sy);
        replay_method();
    }
    // Only the rules of the level that was built here, while it is `lvl`.
    if (state_.level == lvl)
        perch::levels::apply_touch_rules(
            *state_.def, *this, on_button ? perch::levels::Reach::BoxesOnly : perch::levels::Reach::Finger);
    return true;
}

void PlayLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    state_.touch_point = convertToNodeSpace(touch->getLocation());
    eng::log("%f %f", state_.touch_point.x, state_.touch_point.y);
}

void PlayLayer::onTouchEnded(eng::Touch*, eng::Event*) {}

void PlayLayer::breakEffects(int kind) {
    state_.break_kind = kind;
    if (kind == 2) {
        icebroke_sound();
    } else {
        boxbroke_sound();
    }
    particls();
}

void PlayLayer::boxbroke_sound() { breakSound(frame().logs_play, "wood"); }

void PlayLayer::icebroke_sound() { breakSound(frame().logs_play, "ice"); }

void PlayLayer::particls() {
    perch::levels::debris_burst(*this, state_.touch_point, state_.break_kind, state_.designScaleX,
                                state_.designScaleY, debris_sprite);
}

// ---- navigation ---------------------------------------------------------------

void PlayLayer::replay_method() {
    perch::pressPulse(replay_item, state_.designScaleX, state_.designScaleY);
    eng::Director::getInstance()->replaceScene(eng::TransitionFadeDown::create(1.0f, createScene()));
}

void PlayLayer::levels_method() {
    perch::pressPulse(levels_item, state_.designScaleX, state_.designScaleY);
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.0f, Level_screen::createScene()));
}

void PlayLayer::next_method() {
    perch::pressPulse(next_item, state_.designScaleX, state_.designScaleY);
    lvl = lvl + 1;
    // After the last level, the level select.
    auto scene = rules::isLevel(lvl) ? createScene() : Level_screen::createScene();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, std::move(scene)));
}

// ---- countdown, fall watch, endings ---------------------------------------------

void PlayLayer::pr(float) {
    // Pausing the layer stops this tick; the check keeps a second ending out
    // even on a frame where another watcher got there first.
    if (state_.outcome != Outcome::Playing) return;
    if (state_.time_left <= rules::kCountdownLast) {
        unschedule("pr");
        state_.outcome = Outcome::LostTime;
        gameover();
        return;
    }
    --state_.time_left;
    if (bar_timer) bar_timer->setPercentage(static_cast<float>(state_.time_left));
}

void PlayLayer::update(float) {
    bringCloudsBack();
    watchFall();
    bringPieceBack();
}

void PlayLayer::bringCloudsBack() {
    // Its drift goes on from the new place.
    for (eng::Sprite* cloud : cloud_sprite) {
        if (!cloud) continue;
        const float half = cloud->getContentSize().width / 2.f;
        if (cloud->getPositionX() < -half)
            cloud->setPosition(state_.visible_size.width + half, cloud->getPositionY());
    }
}

void PlayLayer::bringPieceBack() {
    const perch::levels::LevelDef& def = *state_.def;
    if (def.wrap_piece <= 0 || state_.stone_wrapped != 0 ||
        def.wrap_piece > static_cast<int>(state_.piece_sprite.size()))
        return;
    eng::Sprite* piece = state_.piece_sprite[def.wrap_piece - 1];
    if (piece && piece->getPositionX() <= -(piece->getContentSize().width / 2.f)) {
        state_.stone_wrapped = 1;
        piece->setPosition(def.wrap_to.x * state_.designScaleX, def.wrap_to.y * state_.designScaleY);
    }
}

void PlayLayer::watchFall() {
    if (state_.outcome != Outcome::Playing) return;
    if (state_.chick_sprite->getPositionY() > frame().fall_height) return;
    unscheduleUpdate();
    state_.outcome = Outcome::LostFall;
    gameover();
}

bool PlayLayer::onContactBegan(eng::PhysicsContact&) {
    if (state_.contact_done == 0) {
        scheduleOnce([this](float dt) { level_complete(dt); }, rules::kCompletionDelay, "level_complete");
        state_.contact_done = 1;
        if (frame().logs_play) eng::log("done");
    }
    return true;
}

void PlayLayer::holdChickInView() {
    eng::Sprite* chick = state_.chick_sprite;
    const eng::Rect box = chick->getBoundingBox();
    auto inside = [](float lo, float hi, float size) {
        if (lo < 0.f) return -lo;
        if (hi > size) return size - hi;
        return 0.f;
    };
    const float dx = inside(box.getMinX(), box.getMaxX(), state_.visible_size.width);
    const float dy = inside(box.getMinY(), box.getMaxY(), state_.visible_size.height);
    if (dx == 0.f && dy == 0.f) return;
    chick->setPosition(chick->getPosition() + eng::Vec2{dx, dy});
    // The world goes on after the loss: a fixed body keeps the chick where it
    // is shown, and one that touches nothing leaves the pile's fall alone.
    if (state_.chick_body) {
        state_.chick_body->setDynamic(false);
        state_.chick_body->setCollisionBitmask(0);
    }
}

void PlayLayer::gameover() {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    if (MUSIC == 0) playEffectOnce("gameover.mp3");
    state_.chick_sprite->setTexture("sad_chick.png");
    holdChickInView();
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);
    auto feathers = eng::ParticleSystem::create("Feather.plist");
    feathers->setPosition(state_.chick_sprite->getPosition());
    addChild(std::move(feathers), 3);
    pause();
    panel_title->setTexture("go_text.png");
    panel_reason->setTexture(state_.outcome == Outcome::LostFall ? "lost_fall.png" : "lost_time.png");
    panel_sprite->setPosition(384.f * sx, 512.f * sy);
    panel_title->setPosition(384.f * sx, 595.f * sy);
    panel_reason->setPosition(384.f * sx, kReasonY * sy);
    replay_menu->setPosition(384.f * sx, kLostReplayY * sy);
    levels_menu->setPosition(384.f * sx, kLostLevelsY * sy);
}

void PlayLayer::level_complete(float) {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    eng::Sprite* chick = state_.chick_sprite;
    if (state_.outcome != Outcome::Playing) return;
    // Heights are scene points, whatever the screen.
    if (chick->getPositionY() < frame().win_height) return;
    state_.outcome = Outcome::Won;

    if (MUSIC == 0) playEffectOnce("levelddone.mp3");
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);

    if (state_.chick_body) state_.chick_body->setRotationOffset(0.f);
    chick->runAction(eng::RotateTo::create(0.5f, 0.f));
    const eng::Vec2 at = chick->getPosition();
    chick->runAction(eng::RepeatForever::create(eng::Spawn::create(eng::actions(
        eng::Animate::create({"hpy1_chick.png", "hpy1_chick.png", "nrml_chick.png"}, 0.1f),
        eng::Sequence::create(eng::actions(eng::JumpTo::create(0.5f, {at.x, at.y + 10.f}, 10.f, 1),
                                           eng::RotateTo::create(0.5f, 0.f)))))));

    panel_title->setTexture("lo_text.png");
    panel_sprite->setPosition(384.f * sx, 512.f * sy);
    panel_title->setPosition(384.f * sx, 595.f * sy);
    next_menu->setPosition(250.f * sx, 425.f * sy);
    levels_menu->setPosition(530.f * sx, 425.f * sy);
    static constexpr float star_x[3] = {270.f, 390.f, 510.f};
    for (int i = 0; i < 3; ++i) star_holder[i]->setPosition(star_x[i] * sx, 517.f * sy);

    showStars(rules::starsForScore(state_.time_left));

    pause();
    star_save();

    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    if (DEFAULT_LEVEL == lvl) {
        ++DEFAULT_LEVEL;
        store->setIntegerForKey("DEFAULT", DEFAULT_LEVEL);
        ++CURRENT_LEVEL;
        store->setIntegerForKey("CURRENT", CURRENT_LEVEL);
    }
    // One flush for the score and both unlock keys: the win is on disk the
    // moment it is won, and no kill can keep "CURRENT" behind "DEFAULT" or the
    // unlock apart from its score.
    store->flush();
    // Another running copy may have saved more meanwhile; the flush kept it.
    perch::catchUpWithStore(*store);
}

void PlayLayer::showStars(int stars) {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    auto pulse = [sx, sy] {
        return eng::Sequence::create(eng::actions(eng::ScaleTo::create(0.3f, 1.3f * sx, 1.3f * sy),
                                                  eng::ScaleTo::create(0.3f, sx, sy)));
    };
    // The stars light up at once; only their pulses are staggered.
    for (int i = 0; i < stars; ++i) {
        if (i == 0) {
            star_holder[i]->runAction(pulse());
        } else {
            star_holder[i]->runAction(eng::Sequence::create(
                eng::actions(eng::DelayTime::create(0.7f * static_cast<float>(i)), pulse())));
        }
    }
    for (int i = 0; i < stars; ++i) star_holder[i]->setTexture("star.png");
}

void PlayLayer::star_save() {
    if (!rules::isLevel(lvl)) return;
    // An equal score is written again; a lower one never replaces a higher.
    if (prt[lvl] <= state_.time_left) {
        prt[lvl] = state_.time_left;
        eng::KeyValueStore::getInstance()->setIntegerForKey(perch::scoreKey(lvl), state_.time_left);
    }
}
