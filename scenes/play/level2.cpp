/*
 * Sets up, runs and leaves the gameplay of levels 21 to 50. The global `lvl` steers it: init picks
 * the backdrop, the sky and, through buildLevel, the level's table from it, so `lvl` must be set
 * before a scene is made. After that, update watches the chick's fall and brings one stone back
 * per attempt, and next_method moves `lvl` on and replaces the scene.
 */
#include "scenes/play/level2.h"

#include "app/progress.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/select/level_screen.h"

std::unique_ptr<eng::Scene> Level2::createScene() {
    // The layer is made inside the callback, so it takes the value `lvl` has when the callback
    // runs, not when createScene is called.
    return sceneWhenLevelArtReady([] { return makePlayScene(create()); });
}

std::unique_ptr<Level2> Level2::create() {
    std::unique_ptr<Level2> layer(new Level2());
    if (!layer->init()) return nullptr;
    return layer;
}

bool Level2::init() {
    if (!initBase()) return false;
    stone_wrapped = 0;
    time_left = 100;
    setupScaleAndListeners();
    // Levels 21 to 30 get bg2, 31 to 40 get bg3, and the rest, here 41 to 50, get bg4.
    addBackground(lvl >= 21 && lvl <= 30 ? "bg2.png" : lvl >= 31 && lvl <= 40 ? "bg3.png" : "bg4.png");
    addGround(136.f);
    if (lvl >= 21 && lvl <= 30) addNightSky();
    addChick();
    addPanel();
    addStarHolders();
    addTopButtons();
    addBar();
    // Here the pieces come last, so they draw over the bar and the buttons.
    if (lvl >= 21 && lvl <= 50) buildLevel(lvl);
    startTimers();
    return true;
}

void Level2::update(float) {
    watchFall(200.f);
    // The stone that rolls out on the left comes back once on the right.
    if (def_ && def_->wrap_piece > 0 && stone_wrapped == 0 &&
        def_->wrap_piece <= static_cast<int>(piece_sprite.size())) {
        // `wrap_piece` counts from 1, with 0 for none, so 3 means piece_sprite[2].
        eng::Sprite* stone = piece_sprite[def_->wrap_piece - 1];
        // An image 80 wide counts as gone once its x is -40 or less.
        if (stone && stone->getPositionX() <= -(stone->getContentSize().width / 2.f)) {
            // Stays set until the next init, so a stone that leaves a second time stays out.
            stone_wrapped = 1;
            stone->setPosition(def_->wrap_to.x * designScaleX, def_->wrap_to.y * designScaleY);
        }
    }
}

// `lvl` goes up before the scene is made because init reads it: 49 opens level 50, while 50 gives
// 51 and so the level select.
void Level2::next_method() {
    pressPulse(next_item);
    lvl = lvl + 1;
    auto scene = lvl < 51 ? Level2::createScene() : Level_screen::createScene();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, std::move(scene)));
}

void Level2::boxbroke_sound() {
    if (MUSIC != 0) return;
    eng::AudioEngine::getInstance()->playEffect("ice_break.mp3", false, 1.0f, 0.0f, 1.0f);
}

// The kind is ignored: wood or ice, a break sounds the same here.
void Level2::break_sound(int) { boxbroke_sound(); }

std::unique_ptr<eng::Scene> Level2::sameClassScene() const { return Level2::createScene(); }

// A number outside 21 to 50 builds nothing. A further level needs a case here, a wider range check
// in init and a higher bound in next_method.
void Level2::buildLevel(int n) {
    switch (n) {
        case 21: init21(); break;
        case 22: init22(); break;
        case 23: init23(); break;
        case 24: init24(); break;
        case 25: init25(); break;
        case 26: init26(); break;
        case 27: init27(); break;
        case 28: init28(); break;
        case 29: init29(); break;
        case 30: init30(); break;
        case 31: init31(); break;
        case 32: init32(); break;
        case 33: init33(); break;
        case 34: init34(); break;
        case 35: init35(); break;
        case 36: init36(); break;
        case 37: init37(); break;
        case 38: init38(); break;
        case 39: init39(); break;
        case 40: init40(); break;
        case 41: init41(); break;
        case 42: init42(); break;
        case 43: init43(); break;
        case 44: init44(); break;
        case 45: init45(); break;
        case 46: init46(); break;
        case 47: init47(); break;
        case 48: init48(); break;
        case 49: init49(); break;
        case 50: init50(); break;
        default: break;
    }
}

// Every builder is the one table-driven builder with its level's table.
void Level2::init21() { buildFromDef(21); }
void Level2::init22() { buildFromDef(22); }
void Level2::init23() { buildFromDef(23); }
void Level2::init24() { buildFromDef(24); }
void Level2::init25() { buildFromDef(25); }
void Level2::init26() { buildFromDef(26); }
void Level2::init27() { buildFromDef(27); }
void Level2::init28() { buildFromDef(28); }
void Level2::init29() { buildFromDef(29); }
void Level2::init30() { buildFromDef(30); }
void Level2::init31() { buildFromDef(31); }
void Level2::init32() { buildFromDef(32); }
void Level2::init33() { buildFromDef(33); }
void Level2::init34() { buildFromDef(34); }
void Level2::init35() { buildFromDef(35); }
void Level2::init36() { buildFromDef(36); }
void Level2::init37() { buildFromDef(37); }
void Level2::init38() { buildFromDef(38); }
void Level2::init39() { buildFromDef(39); }
void Level2::init40() { buildFromDef(40); }
void Level2::init41() { buildFromDef(41); }
void Level2::init42() { buildFromDef(42); }
void Level2::init43() { buildFromDef(43); }
void Level2::init44() { buildFromDef(44); }
void Level2::init45() { buildFromDef(45); }
void Level2::init46() { buildFromDef(46); }
void Level2::init47() { buildFromDef(47); }
void Level2::init48() { buildFromDef(48); }
void Level2::init49() { buildFromDef(49); }
void Level2::init50() { buildFromDef(50); }
