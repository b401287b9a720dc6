#include "scenes/play/play_layer.h"

#include "app/progress.h"
#include "levels/break_effects.h"
#include "levels/level_builder.h"
#include "physics/my_body_parser.h"
#include "scenes/select/level_screen.h"

namespace {

// The panel waits this far right, in design units, until an ending brings it in.
constexpr float kPanelWaitX = 1384.f;

// After a loss the panel says why in a line under its title, and its two
// buttons sit 22 units lower than the title alone would leave them.
constexpr float kReasonY = 544.f;
constexpr float kLostReplayY = 488.f;
constexpr float kLostLevelsY = 403.f;

// The day clouds (design units) and their drift in raw points: 20 points a
// second for the two high clouds, 5 for the low one.
struct Cloud {
    float x, y, dx, interval;
};
constexpr Cloud kClouds[3] = {
    {198.f, 916.f, -10.f, 0.5f}, {603.f, 880.f, -10.f, 0.5f}, {383.f, 695.f, -5.f, 1.f}};

void playEffectOnce(const char* file) {
    eng::AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

}  // namespace

PlayLayer::PlayLayer() = default;
PlayLayer::~PlayLayer() = default;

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

// ---- init steps ---------------------------------------------------------------

bool PlayLayer::initBase() { return eng::Layer::init(); }

void PlayLayer::setupScaleAndListeners() {
    visible_size = eng::Director::getInstance()->getVisibleSize();
    designScaleX = visible_size.width / 768.f;
    designScaleY = visible_size.height / 1024.f;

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
    sprite->setPosition(x * designScaleX, y * designScaleY);
    sprite->setScale(designScaleX, designScaleY);
    return addChild(std::move(sprite), z);
}

void PlayLayer::addBackground(const char* image) {
    bg_sprite = addScaledSprite(image, 384.f, 512.f, 0);
}

void PlayLayer::addGround(float y) {
    ground_sprite = addScaledSprite("bgground.png", 384.f, y, 1);

    // The box is 20 points narrower than the strip and sits 15 units lower.
    const eng::Size image = ground_sprite->getContentSize();
    auto body = eng::PhysicsBody::createBox(
        {designScaleX * image.width - 20.f, designScaleY * image.height});
    body->setName("ground");
    body->setRotationEnable(false);
    body->setDynamic(false);
    body->setCollisionBitmask(1);
    body->setContactTestBitmask(1);
    ground_sprite->setPhysicsBody(std::move(body));
    ground_body = ground_sprite->getPhysicsBody();
    ground_body->setPositionOffset({0.f, -15.f * designScaleY});
}

void PlayLayer::runSlowPulse(eng::Node* node) {
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
        eng::ScaleTo::create(1.f, designScaleX, designScaleY),
        eng::ScaleTo::create(1.f, 1.02f * designScaleX, 1.02f * designScaleY)))));
}

void PlayLayer::addDaySky() {
    // The glow is scaled with the sun it surrounds, or on a large screen the
    // sun would cover it.
    auto particle = eng::ParticleSystem::create("sun.plist");
    particle->setPosition(645.f * designScaleX, 825.f * designScaleY);
    particle->setScale(designScaleX, designScaleY);
    sun_particle = addChild(std::move(particle), 0);

    sun_sprite = addScaledSprite("bgsun.png", 645.f, 825.f, 0);
    runSlowPulse(sun_sprite);

    for (int i = 0; i < 3; ++i) {
        cloud_sprite[i] = addScaledSprite("bgcloud.png", kClouds[i].x, kClouds[i].y, 0);
        cloud_sprite[i]->runAction(eng::RepeatForever::create(
            eng::MoveBy::create(kClouds[i].interval, {kClouds[i].dx, 0.f})));
    }
}

void PlayLayer::addNightSky() {
    struct Star {
        float x, y, pause;
    };
    static constexpr Star stars[6] = {{553.f, 894.f, 0.8f}, {620.f, 602.f, 0.5f},
                                      {160.f, 908.f, 1.0f}, {74.f, 658.f, 1.1f},
                                      {539.f, 405.f, 0.9f}, {386.f, 826.f, 0.9f}};
    for (int i = 0; i < 6; ++i) {
        night_star[i] = addScaledSprite("main_star.png", stars[i].x, stars[i].y, 0);
        night_star[i]->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
            eng::ScaleTo::create(0.5f, 1.2f * designScaleX, 1.2f * designScaleY),
            eng::ScaleTo::create(0.5f, designScaleX, designScaleY),
            eng::DelayTime::create(stars[i].pause)))));
    }
    moon_sprite = addScaledSprite("moon.png", 645.f, 825.f, 0);
    runSlowPulse(moon_sprite);
}

void PlayLayer::addChick() {
    auto chick = eng::Sprite::create("nrml_chick.png");
    chick->setScale(designScaleX, designScaleY);
    chick_sprite = addChild(std::move(chick), 1);

    MyBodyParser* parser = MyBodyParser::getInstance();
    parser->parseJsonFile("chickenscene.json");
    if (auto body = parser->bodyFormJson(chick_sprite, "angry")) {
        body->setName("chick");
        body->setMass(1000.f);
        body->setCollisionBitmask(2);
        body->setContactTestBitmask(1);
        chick_sprite->setPhysicsBody(std::move(body));
        chick_body = chick_sprite->getPhysicsBody();
    }
}

void PlayLayer::addTopButtons() {
    levels_btn = addScaledSprite("lvlscreen_btn.png", 80.f, 780.f, 0);
    refresh_btn = addScaledSprite("refresh_btn.png", 180.f, 780.f, 0);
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
        item->setScale(designScaleX, designScaleY);
        item_out = item.get();
        auto menu = eng::Menu::createWithItem(std::move(item));
        menu->setPosition(kPanelWaitX * designScaleX, y * designScaleY);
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
        timer->setPercentage(static_cast<float>(time_left));
        timer->setPosition(134.f * designScaleX, 860.f * designScaleY);
        timer->setScale(designScaleX, designScaleY);
        bar_timer = addChild(std::move(timer), 0);
    }
    bar_frame = addScaledSprite("progress.png", 134.f, 860.f, 0);
}

void PlayLayer::startTimers() {
    schedule([this](float dt) { pr(dt); }, 0.5f, "pr");
    scheduleUpdate();
}

void PlayLayer::buildFromDef(int n) {
    built_level_ = n;
    def_ = perch::levels::level_def(n);
    if (!def_) {
        // A level whose table is not written yet: the chick drops onto the bare ground.
        eng::log("level %d: no table, empty pile", n);
        chick_sprite->setPosition(384.f * designScaleX, 700.f * designScaleY);
        return;
    }
    perch::levels::build_level(def_, *this);
}

// ---- touches ------------------------------------------------------------------

void PlayLayer::clickSound() {
    if (MUSIC == 0) playEffectOnce("Button.mp3");
}

void PlayLayer::pressPulse(eng::Node* node) {
    node->runAction(eng::Sequence::create(
        eng::actions(eng::ScaleTo::create(0.1f, 1.1f * designScaleX, 1.1f * designScaleY),
                     eng::ScaleTo::create(0.1f, designScaleX, designScaleY))));
}

bool PlayLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    touch_point = convertToNodeSpace(touch->getLocation());
    // A top button does not take the touch: the level's rules still see it,
    // and its scene change waits for the next frame. But a touch on a button
    // is not a near miss of a piece.
    bool on_button = false;
    if (levels_btn->getBoundingBox().containsPoint(touch_point)) {
        on_button = true;
        clickSound();
        pressPulse(levels_btn);
        levels_method();
    }
    if (refresh_btn->getBoundingBox().containsPoint(touch_point)) {
        on_button = true;
        clickSound();
        pressPulse(refresh_btn);
        replay_method();
    }
    // Only the rules of the level that was built here, while it is `lvl`.
    if (built_level_ == lvl)
        perch::levels::apply_touch_rules(
            def_, *this, on_button ? perch::levels::Reach::BoxesOnly : perch::levels::Reach::Finger);
    return true;
}

void PlayLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touch_point = convertToNodeSpace(touch->getLocation());
    eng::log("%f %f", touch_point.x, touch_point.y);
}

void PlayLayer::onTouchEnded(eng::Touch*, eng::Event*) {}

void PlayLayer::breakEffects(int kind) {
    break_kind = kind;
    break_sound(kind);
    particls();
}

void PlayLayer::particls() {
    perch::levels::debris_burst(*this, touch_point, break_kind, designScaleX, designScaleY,
                                debris_sprite);
}

// ---- navigation ---------------------------------------------------------------

void PlayLayer::replay_method() {
    pressPulse(replay_item);
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFadeDown::create(1.0f, sameClassScene()));
}

void PlayLayer::levels_method() {
    pressPulse(levels_item);
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.0f, Level_screen::createScene()));
}

// ---- countdown, fall watch, endings ---------------------------------------------

void PlayLayer::pr(float) {
    // Pausing the layer stops this tick; the check keeps a second ending out
    // even on a frame where another watcher got there first.
    if (outcome_ != Outcome::Playing) return;
    if (time_left < 21) {
        unschedule("pr");
        outcome_ = Outcome::LostTime;
        gameover();
        return;
    }
    --time_left;
    if (bar_timer) bar_timer->setPercentage(static_cast<float>(time_left));
}

bool PlayLayer::watchFall(float height) {
    if (outcome_ != Outcome::Playing) return false;
    if (chick_sprite->getPositionY() > height) return false;
    unscheduleUpdate();
    outcome_ = Outcome::LostFall;
    gameover();
    return true;
}

bool PlayLayer::onContactBegan(eng::PhysicsContact&) {
    if (contact_done == 0) {
        scheduleOnce([this](float dt) { level_complete(dt); }, 5.f, "level_complete");
        contact_done = 1;
    }
    return true;
}

void PlayLayer::holdChickInView() {
    const eng::Rect box = chick_sprite->getBoundingBox();
    auto inside = [](float lo, float hi, float size) {
        if (lo < 0.f) return -lo;
        if (hi > size) return size - hi;
        return 0.f;
    };
    const float dx = inside(box.getMinX(), box.getMaxX(), visible_size.width);
    const float dy = inside(box.getMinY(), box.getMaxY(), visible_size.height);
    if (dx == 0.f && dy == 0.f) return;
    chick_sprite->setPosition(chick_sprite->getPosition() + eng::Vec2{dx, dy});
    // The world goes on after the loss: a fixed body keeps the chick where it
    // is shown, and one that touches nothing leaves the pile's fall alone.
    if (chick_body) {
        chick_body->setDynamic(false);
        chick_body->setCollisionBitmask(0);
    }
}

void PlayLayer::gameover() {
    if (MUSIC == 0) playEffectOnce("gameover.mp3");
    chick_sprite->setTexture("sad_chick.png");
    holdChickInView();
    levels_btn->setOpacity(100);
    refresh_btn->setOpacity(100);
    auto feathers = eng::ParticleSystem::create("Feather.plist");
    feathers->setPosition(chick_sprite->getPosition());
    addChild(std::move(feathers), 3);
    pause();
    panel_title->setTexture("go_text.png");
    panel_reason->setTexture(outcome_ == Outcome::LostFall ? "lost_fall.png" : "lost_time.png");
    panel_sprite->setPosition(384.f * designScaleX, 512.f * designScaleY);
    panel_title->setPosition(384.f * designScaleX, 595.f * designScaleY);
    panel_reason->setPosition(384.f * designScaleX, kReasonY * designScaleY);
    replay_menu->setPosition(384.f * designScaleX, kLostReplayY * designScaleY);
    levels_menu->setPosition(384.f * designScaleX, kLostLevelsY * designScaleY);
}

void PlayLayer::level_complete(float) {
    if (outcome_ != Outcome::Playing) return;
    // Heights are scene points, whatever the screen.
    const float win_height = lvl == 20 ? 130.f : 230.f;
    if (chick_sprite->getPositionY() < win_height) return;
    outcome_ = Outcome::Won;

    if (MUSIC == 0) playEffectOnce("levelddone.mp3");
    levels_btn->setOpacity(100);
    refresh_btn->setOpacity(100);

    if (chick_body) chick_body->setRotationOffset(0.f);
    chick_sprite->runAction(eng::RotateTo::create(0.5f, 0.f));
    const eng::Vec2 at = chick_sprite->getPosition();
    chick_sprite->runAction(eng::RepeatForever::create(eng::Spawn::create(eng::actions(
        eng::Animate::create({"hpy1_chick.png", "hpy1_chick.png", "nrml_chick.png"}, 0.1f),
        eng::Sequence::create(eng::actions(eng::JumpTo::create(0.5f, {at.x, at.y + 10.f}, 10.f, 1),
                                           eng::RotateTo::create(0.5f, 0.f)))))));

    panel_title->setTexture("lo_text.png");
    panel_sprite->setPosition(384.f * designScaleX, 512.f * designScaleY);
    panel_title->setPosition(384.f * designScaleX, 595.f * designScaleY);
    next_menu->setPosition(250.f * designScaleX, 425.f * designScaleY);
    levels_menu->setPosition(530.f * designScaleX, 425.f * designScaleY);
    static constexpr float star_x[3] = {270.f, 390.f, 510.f};
    for (int i = 0; i < 3; ++i)
        star_holder[i]->setPosition(star_x[i] * designScaleX, 517.f * designScaleY);

    const int stars = time_left >= 80 ? 3 : time_left >= 50 ? 2 : 1;
    auto pulse = [this] {
        return eng::Sequence::create(
            eng::actions(eng::ScaleTo::create(0.3f, 1.3f * designScaleX, 1.3f * designScaleY),
                         eng::ScaleTo::create(0.3f, designScaleX, designScaleY)));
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

    pause();
    star_save();

    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    if (DEFAULT_LEVEL == lvl) {
        ++DEFAULT_LEVEL;
        store->setIntegerForKey("DEFAULT", DEFAULT_LEVEL);
        ++CURRENT_LEVEL;
        store->setIntegerForKey("CURRENT", CURRENT_LEVEL);
    }
    // One flush for the score and both unlock keys, in both classes: the win
    // is on disk the moment it is won, and no kill can keep "CURRENT" behind
    // "DEFAULT" or the unlock apart from its score.
    store->flush();
    // Another running copy may have saved more meanwhile; the flush kept it.
    perch::catchUpWithStore(*store);
}

void PlayLayer::star_save() {
    if (lvl < 1 || lvl > kLevelCount) return;
    // An equal score is written again; a lower one never replaces a higher.
    if (prt[lvl] <= time_left) {
        prt[lvl] = time_left;
        eng::KeyValueStore::getInstance()->setIntegerForKey(perch::scoreKey(lvl), time_left);
    }
}
