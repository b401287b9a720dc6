#include "scenes/play/play_layer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/progress.h"
#include "app/rules.h"
#include "levels/break_effects.h"
#include "levels/level_builder.h"
#include "levels/touch_rule.h"
#include "physics/my_body_parser.h"
#include "scenes/buttons.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/select/level_screen.h"

namespace {

using perch::levels::Pile;
using perch::levels::Sky;
namespace rules = perch::rules;

// The result panel, in design units. It waits this far right until an
// ending brings it in at kPanelX, at the height that leaves the chick in
// view; its parts sit at these offsets from its centre. After a win: the
// title, the stars with the score beside them, then next and levels; after a
// loss: the title, the line that says why, then replay and levels.
constexpr float kPanelWaitX = 1384.f;
constexpr float kPanelX = 384.f;
constexpr float kPanelY = 512.f;  // where it stands when the chick is clear of it
constexpr float kTitleDY = 83.f;
constexpr float kRowDY = 5.f;  // the stars and the score, or the line that says why
constexpr float kButtonsDY = -87.f;
constexpr float kLeftButtonDX = -140.f;  // next, or replay
constexpr float kRightButtonDX = 140.f;  // levels
// After a win the stars and the score beside them make one row, centred.
constexpr float kStarSpacing = 116.f;
constexpr float kScoreGap = 18.f;  // between the last star and the score
// The star holders wait far right: 10000 units right of the places they
// would have, centred, on a panel at its usual place.
constexpr float kStarWaitX[3] = {10000.f + kPanelX - kStarSpacing, 10000.f + kPanelX,
                                 10000.f + kPanelX + kStarSpacing};
// The panel keeps this far from the chick's outline.
constexpr float kChickMargin = 12.f;

// A won chick jumps this much (raw points) over and over: up to the point
// kJumpUp above where it won, in an arc kJumpHeight high.
constexpr float kJumpUp = 10.f;
constexpr float kJumpHeight = 10.f;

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
    if (logs) eng::debug("%s", material);
}

// Wraps a new layer in a physics scene with the game's gravity.
std::unique_ptr<eng::Scene> makePlayScene(std::unique_ptr<PlayLayer> layer) {
    auto scene = eng::Scene::createWithPhysics();
    if (eng::PhysicsWorld* world = scene->getPhysicsWorld()) world->setGravity(rules::kGravity);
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

eng::Sprite* PlayLayer::addScaledSprite(const char* image, float x, float y, int z) {
    return perch::addScaledSprite(*this, image, designScale(), {x, y}, z);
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
    perch::levels::set_category(*body, rules::kGround);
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

    if (auto body = perch::levels::chick_body(*sprite)) {
        sprite->setPhysicsBody(std::move(body));
        state_.chick_body = sprite->getPhysicsBody();
    }
}

void PlayLayer::addTopButtons() {
    state_.levels_btn = addScaledSprite("lvlscreen_btn.png", 80.f, 780.f, 0);
    state_.refresh_btn = addScaledSprite("refresh_btn.png", 180.f, 780.f, 0);
}

void PlayLayer::addPanel() {
    panel_sprite = addScaledSprite("panel.png", kPanelWaitX, kPanelY, 5);
    panel_title = addScaledSprite("go_text.png", kPanelWaitX, kPanelY + kTitleDY, 5);
    panel_reason = addScaledSprite("lost_time.png", kPanelWaitX, kPanelY + kRowDY, 5);

    auto makeMenu = [this](const char* image, void (PlayLayer::*method)(), eng::MenuItemImage*& item_out) {
        auto item = eng::MenuItemImage::create(image, image, [this, method](eng::Node*) {
            (this->*method)();
        });
        item->setScale(state_.designScaleX, state_.designScaleY);
        item_out = item.get();
        auto menu = eng::Menu::createWithItem(std::move(item));
        menu->setPosition(kPanelWaitX * state_.designScaleX, (kPanelY + kButtonsDY) * state_.designScaleY);
        return addChild(std::move(menu), 5);
    };
    replay_menu = makeMenu("replay.png", &PlayLayer::replay_method, replay_item);
    levels_menu = makeMenu("level.png", &PlayLayer::levels_method, levels_item);
    next_menu = makeMenu("Next.png", &PlayLayer::next_method, next_item);
}

void PlayLayer::addStarHolders() {
    for (int i = 0; i < 3; ++i) {
        star_holder[i] = addScaledSprite("back_star.png", kStarWaitX[i], kPanelY + kRowDY, 5);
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
    perch::levels::Surroundings around;
    around.chick = state_.chick_sprite;
    around.ground = ground_sprite;
    for (const eng::Sprite* button : {state_.levels_btn, state_.refresh_btn})
        if (button) around.buttons.push_back(button->getBoundingBox());
    return around;
}

void PlayLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    state_.touch_point = convertToNodeSpace(touch->getLocation());
    eng::debug("%f %f", state_.touch_point.x, state_.touch_point.y);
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

void PlayLayer::fixedPieceTouched(int number) {
    if (MUSIC == 0) playEffectOnce("knock.mp3");
    if (number < 1 || number > static_cast<int>(state_.piece_sprite.size())) return;
    eng::Sprite* piece = state_.piece_sprite[number - 1];
    // Moving the piece would move its body: a stand-in of its picture, a
    // child that goes where the piece goes, shakes in its place instead. A
    // second touch while it shakes lets it finish.
    if (!piece || piece->getOpacity() == 0) return;
    auto made = eng::Sprite::create(piece->getFileName());
    const eng::Size size = piece->getContentSize();
    made->setPosition(size.width / 2.f, size.height / 2.f);
    eng::Sprite* stand_in = piece->addChild(std::move(made));
    const uint8_t opacity = piece->getOpacity();
    piece->setOpacity(0);
    // Image pixels, so a design unit on every screen: side to side, back home.
    constexpr float kSway = 6.f, kSwing = 0.05f;
    stand_in->runAction(eng::Sequence::create(eng::actions(
        eng::MoveBy::create(kSwing / 2.f, {kSway, 0.f}), eng::MoveBy::create(kSwing, {-2.f * kSway, 0.f}),
        eng::MoveBy::create(kSwing, {2.f * kSway, 0.f}), eng::MoveBy::create(kSwing, {-2.f * kSway, 0.f}),
        eng::MoveBy::create(kSwing / 2.f, {kSway, 0.f}), eng::CallFunc::create([piece, stand_in, opacity] {
            piece->setOpacity(opacity);
            stand_in->removeFromParent();
        }))));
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
    if (state_.outcome != perch::Outcome::Playing) return;
    if (state_.time_left <= rules::kCountdownLast) {
        unschedule("pr");
        state_.outcome = perch::Outcome::LostTime;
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
    if (state_.outcome != perch::Outcome::Playing) return;
    // A chick off the screen at a side is as lost as one that has dropped:
    // its centre leaving is the moment it falls.
    const eng::Vec2 at = state_.chick_sprite->getPosition();
    const bool off_side = at.x < 0.f || at.x > state_.visible_size.width;
    if (at.y > frame().fall_height && !off_side) return;
    unscheduleUpdate();
    state_.outcome = perch::Outcome::LostFall;
    gameover();
}

bool PlayLayer::onContactBegan(eng::PhysicsContact&) {
    if (state_.contact_done == 0) {
        scheduleOnce([this](float dt) { level_complete(dt); }, rules::kCompletionDelay, "level_complete");
        state_.contact_done = 1;
        if (frame().logs_play) eng::debug("done");
    }
    return true;
}

eng::Rect PlayLayer::chickBox(bool tuft) const {
    eng::Sprite* chick = state_.chick_sprite;
    if (!state_.chick_body || state_.chick_body->getShapes().empty()) return chick->getBoundingBox();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto take = [&](eng::Vec2 p, float r) {
        x0 = std::min(x0, p.x - r);
        y0 = std::min(y0, p.y - r);
        x1 = std::max(x1, p.x + r);
        y1 = std::max(y1, p.y + r);
    };
    for (const auto& shape : state_.chick_body->getShapes()) {
        if (shape->isCircle()) {
            take(shape->getWorldCenter(), shape->getRadius());
        } else {
            for (eng::Vec2 p : shape->getWorldPoints()) take(p, 0.f);
        }
    }
    if (!tuft) return {x0, y0, x1 - x0, y1 - y0};
    // The tuft on its head stands above the body, up to its picture's top.
    const eng::Affine to_layer = chick->getNodeToParentTransform();
    const eng::Size size = chick->getContentSize();
    take(to_layer.apply({0.f, size.height}), 0.f);
    take(to_layer.apply({size.width, size.height}), 0.f);
    return {x0, y0, x1 - x0, y1 - y0};
}

void PlayLayer::fixChickWhereShown() {
    // The world goes on after the loss: a fixed body keeps the chick where it
    // is shown, and one that touches nothing leaves the pile's fall alone.
    if (state_.chick_body) {
        state_.chick_body->setDynamic(false);
        state_.chick_body->setCollisionBitmask(0);
    }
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
    fixChickWhereShown();
}

void PlayLayer::layChickOnSoil() {
    if (!ground_body || ground_body->getShapes().empty()) return;
    // The soil's surface is the top of the ground's body, where pieces rest.
    float surface = -INFINITY;
    for (const auto& shape : ground_body->getShapes())
        for (eng::Vec2 p : shape->getWorldPoints()) surface = std::max(surface, p.y);
    const float lift = surface - chickBox(false).getMinY();
    if (std::isfinite(lift))
        state_.chick_sprite->setPosition(state_.chick_sprite->getPosition() + eng::Vec2{0.f, lift});
    fixChickWhereShown();
}

void PlayLayer::gameover() {
    if (MUSIC == 0) playEffectOnce("gameover.mp3");
    state_.chick_sprite->setTexture("sad_chick.png");
    holdChickInView();
    // It counts as fallen half sunk into the soil, or beside the screen; it
    // is shown lying on the soil's surface where it went down.
    if (state_.outcome == perch::Outcome::LostFall) layChickOnSoil();
    // The bar stops at its last value while the level is played; at the end
    // there is no time left.
    if (state_.outcome == perch::Outcome::LostTime && bar_timer) bar_timer->setPercentage(0.f);
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);
    auto feathers = eng::ParticleSystem::create("Feather.plist");
    feathers->setPosition(state_.chick_sprite->getPosition());
    addChild(std::move(feathers), 3);
    pause();
    showPanel();
}

void PlayLayer::level_complete(float) {
    eng::Sprite* chick = state_.chick_sprite;
    if (state_.outcome == perch::Outcome::Playing) {
        // Heights are scene points, whatever the screen.
        if (chick->getPositionY() < frame().win_height) return;
        state_.outcome = perch::Outcome::Won;
        // The win is saved before anything shows it.
        pause();
        star_save();
    }
    if (state_.outcome != perch::Outcome::Won || state_.win_shown) return;
    // The panel waits until the save has landed or failed: a browser's
    // storage has it a moment after the write. (The layer is paused: its
    // scene asks again each frame.)
    if (eng::KeyValueStore::getInstance()->saveStatus() == eng::SaveStatus::Pending && getParent()) {
        getParent()->scheduleOnce([this](float dt) { level_complete(dt); }, 0.f, "win_saved");
        return;
    }
    state_.win_shown = true;

    if (MUSIC == 0) playEffectOnce("levelddone.mp3");
    state_.levels_btn->setOpacity(100);
    state_.refresh_btn->setOpacity(100);

    if (state_.chick_body) state_.chick_body->setRotationOffset(0.f);
    chick->runAction(eng::RotateTo::create(0.5f, 0.f));
    const eng::Vec2 at = chick->getPosition();
    chick->runAction(eng::RepeatForever::create(eng::Spawn::create(eng::actions(
        eng::Animate::create({"hpy1_chick.png", "hpy1_chick.png", "nrml_chick.png"}, 0.1f),
        eng::Sequence::create(
            eng::actions(eng::JumpTo::create(0.5f, {at.x, at.y + kJumpUp}, kJumpHeight, 1),
                         eng::RotateTo::create(0.5f, 0.f)))))));

    showPanel();
}

float PlayLayer::panelHeightClearOfChick() const {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    // In design units: the chick as drawn with the panel's margin around it
    // (and, after a win, the height its jumps reach), the panel's size, and
    // the bar's lower edge, which the panel stays under where it can so that
    // the bar shows the time left.
    const eng::Rect chick = chickBox(true);
    const float rise = state_.outcome == perch::Outcome::Won ? kJumpUp + kJumpHeight : 0.f;
    const float c_x0 = chick.getMinX() / sx - kChickMargin, c_x1 = chick.getMaxX() / sx + kChickMargin;
    const float c_y0 = chick.getMinY() / sy - kChickMargin;
    const float c_y1 = (chick.getMaxY() + rise) / sy + kChickMargin;
    const eng::Size panel = panel_sprite->getContentSize();
    const float half_w = panel.width / 2.f, half_h = panel.height / 2.f;
    const float screen_top = state_.visible_size.height / sy;
    const float bar_bottom = bar_frame ? bar_frame->getBoundingBox().getMinY() / sy : screen_top;

    const bool clear_across = c_x1 <= kPanelX - half_w || c_x0 >= kPanelX + half_w;
    if (clear_across || c_y1 <= kPanelY - half_h || c_y0 >= kPanelY + half_h) return kPanelY;
    // Under the chick, or over it: the nearer of the two that fit on the
    // screen and under the bar, else over it up to the screen's top.
    const float below = c_y0 - half_h;
    const float above = c_y1 + half_h;
    const bool below_fits = below - half_h >= 0.f;
    const bool above_fits = above + half_h <= bar_bottom;
    if (below_fits && above_fits) return kPanelY - below <= above - kPanelY ? below : above;
    if (below_fits) return below;
    if (above_fits || above + half_h <= screen_top) return above;
    return kPanelY;  // a chick too big to keep clear of
}

void PlayLayer::showPanel() {
    const float sx = state_.designScaleX, sy = state_.designScaleY;
    const bool won = state_.outcome == perch::Outcome::Won;
    const float y = panelHeightClearOfChick();
    auto place = [sx, sy](eng::Node* node, float x, float y) { node->setPosition(x * sx, y * sy); };

    panel_title->setTexture(won ? "lo_text.png" : "go_text.png");
    place(panel_sprite, kPanelX, y);
    place(panel_title, kPanelX, y + kTitleDY);
    place(won ? next_menu : replay_menu, kPanelX + kLeftButtonDX, y + kButtonsDY);
    place(levels_menu, kPanelX + kRightButtonDX, y + kButtonsDY);
    if (!won) {
        panel_reason->setTexture(state_.outcome == perch::Outcome::LostFall ? "lost_fall.png" : "lost_time.png");
        place(panel_reason, kPanelX, y + kRowDY);
        return;
    }
    // The row of stars and score, centred on the panel.
    const std::vector<eng::Sprite*> digits = makeScore();
    float score_w = 0.f;
    for (eng::Sprite* d : digits) score_w += d->getContentSize().width;
    const float star_w = star_holder[0]->getContentSize().width;
    const float stars_w = 2.f * kStarSpacing + star_w;
    float x = kPanelX - (stars_w + kScoreGap + score_w) / 2.f;
    for (int i = 0; i < 3; ++i)
        place(star_holder[i], x + star_w / 2.f + static_cast<float>(i) * kStarSpacing, y + kRowDY);
    x += stars_w + kScoreGap;
    for (eng::Sprite* d : digits) {
        const float w = d->getContentSize().width;
        place(d, x + w / 2.f, y + kRowDY);
        x += w;
    }
    showStars(rules::starsForScore(state_.time_left));
}

std::vector<eng::Sprite*> PlayLayer::makeScore() {
    std::vector<eng::Sprite*> digits;
    for (char digit : std::to_string(state_.time_left)) {
        auto sprite = eng::Sprite::create(std::string("score") + digit + ".png");
        sprite->setScale(state_.designScaleX, state_.designScaleY);
        digits.push_back(addChild(std::move(sprite), 5));
    }
    return digits;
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
    perch::progress::saveWin(state_.level, state_.time_left);
}
