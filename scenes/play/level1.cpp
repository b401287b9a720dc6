/*
 * Runs levels 1 to 20 as one class, with the shared lvl deciding which level a new layer becomes.
 * init sets up the surroundings, then buildLevel picks the builder for lvl, and each builder
 * passes its number to buildFromDef. From then on update recycles clouds and watches for a fall,
 * while next_method raises lvl and fades to a fresh scene.
 */
#include "scenes/play/level1.h"

#include "app/progress.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/play/level2.h"

std::unique_ptr<eng::Scene> Level1::createScene() {
    // create runs inside the lambda, so when the art is late the layer is built, and lvl read,
    // only once it has come.
    return sceneWhenLevelArtReady([] { return makePlayScene(create()); });
}

std::unique_ptr<Level1> Level1::create() {
    std::unique_ptr<Level1> layer(new Level1());
    if (!layer->init()) return nullptr;
    return layer;
}

bool Level1::init() {
    if (!initBase()) return false;
    time_left = 100;
    setupScaleAndListeners();
    addBackground(lvl >= 1 && lvl <= 10 ? "bg.png" : "bg1.png");
    // Level 20 has its ground 100 units lower than the rest, and update lowers the limit it gives
    // watchFall by the same 100.
    addGround(lvl == 20 ? 36.f : 136.f);
    addDaySky();
    addChick();
    addTopButtons();
    addPanel();
    addStarHolders();
    // Here the pieces come before the bar, which draws over them.
    if (lvl >= 1 && lvl <= 20) buildLevel(lvl);
    addBar();
    startTimers();
    return true;
}

void Level1::update(float) {
    // A cloud that has drifted out on the left comes back in on the right.
    // Its drift goes on from the new place.
    for (eng::Sprite* cloud : cloud_sprite) {
        if (!cloud) continue;
        // Half a width on both sides: a cloud 100 wide leaves once x is below -50 and returns at
        // the screen width + 50.
        const float half = cloud->getContentSize().width / 2.f;
        if (cloud->getPositionX() < -half)
            cloud->setPosition(visible_size.width + half, cloud->getPositionY());
    }
    watchFall(lvl == 20 ? 100.f : 200.f);
}

bool Level1::onContactBegan(eng::PhysicsContact& contact) {
    // Read before the base handler runs, as that call may change contact_done.
    const bool first = contact_done == 0;
    PlayLayer::onContactBegan(contact);
    if (first) eng::log("done");
    return true;
}

void Level1::next_method() {
    pressPulse(next_item);
    // Must come before createScene, because the new layer's init reads lvl. From 19 it becomes 20
    // and stays in this class; from 20 it becomes 21 and goes to Level2.
    lvl = lvl + 1;
    auto scene = lvl < 21 ? Level1::createScene() : Level2::createScene();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, std::move(scene)));
}

void Level1::boxbroke_sound() {
    if (MUSIC != 0) return;
    eng::AudioEngine::getInstance()->playEffect("ice_break.mp3", false, 1.0f, 0.0f, 1.0f);
    eng::log("wood");
}

void Level1::icebroke_sound() {
    if (MUSIC != 0) return;
    eng::AudioEngine::getInstance()->playEffect("ice_break.mp3", false, 1.0f, 0.0f, 1.0f);
    eng::log("ice");
}

// Kind 2 is ice and any other value counts as wood. Both play the same effect and differ only in
// the log line.
void Level1::break_sound(int kind) {
    if (kind == 2)
        icebroke_sound();
    else
        boxbroke_sound();
}

// lvl is left alone, so the new scene is the current level again.
std::unique_ptr<eng::Scene> Level1::sameClassScene() const { return Level1::createScene(); }

// A number outside 1 to 20 adds no pieces.
void Level1::buildLevel(int n) {
    switch (n) {
        case 1: init1(); break;
        case 2: init2(); break;
        case 3: init3(); break;
        case 4: init4(); break;
        case 5: init5(); break;
        case 6: init6(); break;
        case 7: init7(); break;
        case 8: init8(); break;
        case 9: init9(); break;
        case 10: init10(); break;
        case 11: init11(); break;
        case 12: init12(); break;
        case 13: init13(); break;
        case 14: init14(); break;
        case 15: init15(); break;
        case 16: init16(); break;
        case 17: init17(); break;
        case 18: init18(); break;
        case 19: init19(); break;
        case 20: init20(); break;
        default: break;
    }
}

// Every builder is the one table-driven builder with its level's table.
void Level1::init1() { buildFromDef(1); }
void Level1::init2() { buildFromDef(2); }
void Level1::init3() { buildFromDef(3); }
void Level1::init4() { buildFromDef(4); }
void Level1::init5() { buildFromDef(5); }
void Level1::init6() { buildFromDef(6); }
void Level1::init7() { buildFromDef(7); }
void Level1::init8() { buildFromDef(8); }
void Level1::init9() { buildFromDef(9); }
void Level1::init10() { buildFromDef(10); }
void Level1::init11() { buildFromDef(11); }
void Level1::init12() { buildFromDef(12); }
void Level1::init13() { buildFromDef(13); }
void Level1::init14() { buildFromDef(14); }
void Level1::init15() { buildFromDef(15); }
void Level1::init16() { buildFromDef(16); }
void Level1::init17() { buildFromDef(17); }
void Level1::init18() { buildFromDef(18); }
void Level1::init19() { buildFromDef(19); }
void Level1::init20() { buildFromDef(20); }
