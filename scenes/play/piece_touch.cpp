#include "scenes/play/piece_touch.h"

#include "app/progress.h"
#include "engine/engine.h"
#include "levels/break_effects.h"
#include "scenes/buttons.h"

namespace perch::play {
namespace {

// Wood and ice break with the same sound; the level's log line names which.
void breakSound(bool logs, const char* material) {
    if (MUSIC != 0) return;
    soundEffect("ice_break.mp3");
    if (logs) eng::debug("%s", material);
}

}  // namespace

void PieceTouch::breakEffects(eng::Node& layer, State& state, int kind) {
    state.break_kind = kind;
    if (kind == 2) {
        icebroke_sound(state);
    } else {
        boxbroke_sound(state);
    }
    particls(layer, state);
}

void PieceTouch::boxbroke_sound(const State& state) {
    breakSound(state.frame().logs_play, "wood");
}

void PieceTouch::icebroke_sound(const State& state) {
    breakSound(state.frame().logs_play, "ice");
}

void PieceTouch::particls(eng::Node& layer, const State& state) {
    levels::debris_burst(layer, state.touch_point, state.break_kind, state.designScaleX,
                         state.designScaleY, debris_sprite_);
}

void PieceTouch::fixedPieceTouched(const State& state, int number) {
    soundEffect("knock.mp3");
    if (number < 1 || number > static_cast<int>(state.piece_sprite.size())) return;
    eng::Sprite* piece = state.piece_sprite[number - 1];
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

levels::Surroundings PieceTouch::surroundings(const State& state, const eng::Sprite* ground) {
    levels::Surroundings around;
    around.chick = state.chick_sprite;
    around.ground = ground;
    for (const eng::Sprite* button : {state.levels_btn, state.refresh_btn})
        if (button) around.buttons.push_back(button->getBoundingBox());
    return around;
}

}  // namespace perch::play
