#include "scenes/play/piece_touch.h"

#include "app/progress.h"
#include "engine/engine.h"
#include "levels/break_effects.h"
#include "scenes/buttons.h"

namespace perch::play {
void PieceTouch::breakEffects(eng::Node& layer, State& state, const levels::Material& material) {
    state.break_kind = &material;
    break_sound(state);
    particls(layer, state);
}

// Every material breaks with a sound of its own (wood, ice and the shapes
// share one); a level that logs its play logs the material's word.
void PieceTouch::break_sound(const State& state) {
    if (MUSIC != 0 || !state.break_kind) return;
    soundEffect(state.break_kind->sound.c_str());
    if (state.frame().logs_play) eng::debug("%s", state.break_kind->log.c_str());
}

void PieceTouch::particls(eng::Node& layer, const State& state) {
    if (!state.break_kind) return;
    levels::debris_burst(layer, state.touch_point, state.break_kind->debris, state.designScaleX,
                         state.designScaleY, debris_sprite_);
}

void PieceTouch::fixedPieceTouched(const State& state, int number) {
    if (number < 1 || number > static_cast<int>(state.piece_sprite.size())) return;
    const levels::Material* material = state.def->pieces[number - 1].material;
    if (material && !material->sound.empty()) soundEffect(material->sound.c_str());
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
