#include "scenes/select/level_screen.h"

#include <algorithm>
#include <string>

#include "app/design.h"
#include "app/rules.h"
#include "engine/engine.h"
#include "levels/level_def.h"
#include "scenes/buttons.h"
#include "scenes/menu/hello_world.h"
#include "scenes/play/play_layer.h"

namespace {

constexpr float kColumnX[2] = {220.f, 510.f};
constexpr float kRowY[5] = {805.f, 645.f, 485.f, 325.f, 165.f};
// A number's opacity is its lock state: only fully opaque numbers open.
constexpr uint8_t kUnlocked = 255;
constexpr uint8_t kLocked = 150;
// The star strip of a finished level, by its stars.
constexpr const char* kStarStrip[4] = {"", "1_star.png", "2_star.png", "3_star.png"};
// A locked number wears a padlock where its stars would hang, in the
// number's own space; a tap on it shakes it this far to each side (design
// units) and back, in 0.3 s.
constexpr eng::Vec2 kLockPlace{70.f, 18.f};
constexpr float kShake = 8.f;

// A page holds ten levels, two columns of five; the arrows walk the pages
// from 0 to the last.
constexpr int kPerPage = 10;

// Slot 0..9 on the page. Levels count from 1, so the subtraction keeps level 10 on the first page
// (slot 9) and starts the next page with level 11 (slot 0).
int placeOnPage(int level) {
    return (level - 1) % kPerPage;
}
// The first level of page p (counted from 0).
int firstOnPage(int p) {
    // Page 0 starts at 1 and page 1 at 11. The paging loops also use this as the exclusive end of
    // the page before.
    return p * kPerPage + 1;
}

}  // namespace

int Level_screen::lastPage() const { return std::max(0, (levels_ + kPerPage - 1) / kPerPage - 1); }

// Fills the page row by row: level 14 has slot 3, so column 1 and row 1, which is {510, 645}.
eng::Vec2 Level_screen::gridPlace(int level) {
    const int j = placeOnPage(level);
    return {kColumnX[j % 2], kRowY[j / 2]};
}

eng::Vec2 Level_screen::rightWaitingPlace(int level) {
    const eng::Vec2 p = gridPlace(level);
    return {p.x + 1000.f, p.y};
}

// Mirrors x about the left edge, so the columns wait at -220 and -510.
eng::Vec2 Level_screen::leftWaitingPlace(int level) {
    const eng::Vec2 p = gridPlace(level);
    return {-p.x, p.y};
}

// If the layer fails to initialise, the caller still gets a scene, but an empty one.
std::unique_ptr<eng::Scene> Level_screen::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Level_screen> Level_screen::create() {
    auto layer = std::make_unique<Level_screen>();
    if (!layer->init()) return nullptr;
    return layer;
}

bool Level_screen::init() {
    if (!eng::Layer::init()) return false;
    total_star = 0;
    page_no = 0;
    levels_ = perch::levels::level_count();
    num_sprite.assign(static_cast<size_t>(levels_) + 1, nullptr);
    star_sprite.assign(static_cast<size_t>(levels_) + 1, nullptr);
    lock_sprite.assign(static_cast<size_t>(levels_) + 1, nullptr);

    eng::ads::fullScreen();

    visible_size = eng::Director::getInstance()->getVisibleSize();
    const perch::DesignScale screen = perch::DesignScale::of(visible_size);
    designScaleX = screen.x;
    designScaleY = screen.y;

    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    addEventListener(std::move(listener));

    bg_sprite = perch::addScaledSprite(*this, "bg.png", scale(), {384, 512});
    bg_sprite->setBackdrop(true);
    prev_sprite = perch::addScaledSprite(*this, "previousbtn.png", scale(), {220, 50});
    prev_sprite->setVisible(false);
    next_sprite = perch::addScaledSprite(*this, "nextbtn.png", scale(), {510, 50});
    next_sprite->setVisible(lastPage() > 0);

    auto item = eng::MenuItemImage::create("homebtn.png", "homebtn.png",
                                           [this](eng::Node*) { home_method(); });
    home_item = item.get();
    home_item->setScaleX(designScaleX);
    home_item->setScaleY(designScaleY);
    auto menu = eng::Menu::createWithItem(std::move(item));
    menu->setPosition(scale().at({690, 80}));
    home_menu = addChild(std::move(menu));

    for (int i = 1; i <= levels_; ++i) {
        // The first page shows; the others wait on the right.
        num_sprite[i] =
            perch::addScaledSprite(*this, "num" + std::to_string(i) + ".png", scale(),
                                   i < firstOnPage(1) ? gridPlace(i) : rightWaitingPlace(i));
        num_sprite[i]->setOpacity(kLocked);

        // The star strip is a child of its number, which already carries the
        // screen scale: scaling it again would blow it up on larger screens.
        // It sits in the number's own (unscaled) space, so at the same spot of
        // the badge on every screen.
        auto star = eng::Sprite::create("blank_star.png");
        star_sprite[i] = num_sprite[i]->addChild(std::move(star));
        star_sprite[i]->setOpacity(0);
        star_sprite[i]->setPosition(kStarPlace.x, kStarPlace.y);
    }

    apply_lock_and_stars();
    eng::debug("total==%d star", total_star);
    return true;
}

void Level_screen::apply_lock_and_stars() {
    for (int i = 1; i <= levels_; ++i) {
        if (perch::progress::isOpen(i)) {
            num_sprite[i]->setOpacity(kUnlocked);
        } else {
            auto padlock = eng::Sprite::create("lock.png");
            padlock->setPosition(kLockPlace.x, kLockPlace.y);
            lock_sprite[i] = num_sprite[i]->addChild(std::move(padlock));
        }
    }
    for (int i = 1; i <= levels_; ++i) {
        const int stars = perch::progress::stars(i);
        if (stars == 0) continue;
        star_sprite[i]->setOpacity(255);
        star_sprite[i]->setTexture(kStarStrip[stars]);
        total_star += stars;
    }
}

void Level_screen::slide(int level, eng::Vec2 design) {
    num_sprite[level]->runAction(
        eng::EaseBackOut::create(eng::MoveTo::create(1.f, scale().at(design))));
}

void Level_screen::refuse(int level) {
    // Moves by, not to: a shake during a page slide rides on the slide.
    const float d = kShake * designScaleX;
    num_sprite[level]->runAction(eng::Sequence::create(eng::actions(
        eng::MoveBy::create(0.05f, {-d, 0.f}), eng::MoveBy::create(0.1f, {2.f * d, 0.f}),
        eng::MoveBy::create(0.1f, {-2.f * d, 0.f}), eng::MoveBy::create(0.05f, {d, 0.f}))));
    perch::clickSound();
}

bool Level_screen::onTouchBegan(eng::Touch* touch, eng::Event*) {
    touch_point = convertToNodeSpace(touch->getLocation());

    // The arrows answer even while hidden; the page number is clamped instead.
    if (next_sprite->getBoundingBox().containsPoint(touch_point)) {
        perch::clickSound();
        prev_sprite->setVisible(true);
        page_no += 1;
        eng::debug("%d", page_no);
        if (page_no >= 1 && page_no <= lastPage()) {
            const int p = page_no;
            if (p == lastPage()) next_sprite->setVisible(false);
            for (int level = firstOnPage(p - 1); level < firstOnPage(p); ++level)
                slide(level, leftWaitingPlace(level));
            for (int level = firstOnPage(p); level < firstOnPage(p + 1) && level <= levels_;
                 ++level)
                slide(level, gridPlace(level));
        }
        if (page_no == lastPage() + 1) page_no = lastPage();
    }

    if (prev_sprite->getBoundingBox().containsPoint(touch_point)) {
        perch::clickSound();
        page_no -= 1;
        eng::debug("%d", page_no);
        if (page_no >= 0 && page_no < lastPage()) {
            const int p = page_no;
            for (int level = firstOnPage(p); level < firstOnPage(p + 1); ++level)
                slide(level, gridPlace(level));
            for (int level = firstOnPage(p + 1); level < firstOnPage(p + 2) && level <= levels_;
                 ++level)
                slide(level, rightWaitingPlace(level));
            if (p == 0) prev_sprite->setVisible(false);
            if (p == lastPage() - 1) next_sprite->setVisible(true);
        }
        if (page_no == -1) page_no = 0;
    }

    for (int i = 1; i <= levels_; ++i) {
        if (!num_sprite[i]->getBoundingBox().containsPoint(touch_point)) continue;
        if (num_sprite[i]->getOpacity() != kUnlocked) {
            refuse(i);
            continue;
        }
        perch::pressPulse(num_sprite[i], designScaleX, designScaleY);
        auto burst = eng::ParticleSystem::create("Feather.plist");
        burst->setPosition(num_sprite[i]->getPosition());
        feather = addChild(std::move(burst));
        perch::clickSound();
        lvl = i;
        scheduleOnce([this](float dt) { start(dt); }, 0.7f, "start");
    }
    return true;
}

void Level_screen::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touch_point = convertToNodeSpace(touch->getLocation());
    eng::debug("%f %f", touch_point.x, touch_point.y);
}

void Level_screen::onTouchEnded(eng::Touch*, eng::Event*) {}

void Level_screen::start(float) {
    if (!perch::levels::is_level(lvl)) return;
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.f, PlayLayer::createScene()));
}

void Level_screen::home_method() {
    perch::pressPulse(home_item, designScaleX, designScaleY);
    perch::clickSound();
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.f, HelloWorld::createScene()));
}
