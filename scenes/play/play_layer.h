// The gameplay layer of every level. It builds an attempt's parts in their
// drawing order (the scenery and the chick, the top buttons, the result
// panel waiting off screen, the pile and the countdown bar), hands each
// touch to a top button or to the level's touch rule, and runs the attempt
// to its ending: lost when the countdown runs out or the chick falls, won at
// the completion check after the chick's first landing. All that differs
// from level to level comes from the level's data (levels/level_def.h):
// its table and its frame.
//
// Its parts, in scenes/play/: what the attempt is at (play_state.h), the
// scenery (scenery.h), the chick (chick.h), the countdown and the fall
// watch (countdown.h), the pieces' touch handling (piece_touch.h) and the
// result panel (result_panel.h).
#pragma once

#include <memory>
#include <vector>

#include "app/outcome.h"
#include "engine/engine.h"
#include "levels/level_def.h"
#include "levels/level_host.h"
#include "scenes/play/countdown.h"
#include "scenes/play/piece_touch.h"
#include "scenes/play/play_state.h"
#include "scenes/play/result_panel.h"
#include "scenes/play/scenery.h"

class PlayLayer : public eng::Layer, private perch::levels::LevelHost {
public:
    // What tests and the level bot read of an attempt. Only the layer writes
    // it; the nodes belong to the scene.
    using State = perch::play::State;

    // The scene of level `lvl`: a physics world with the game's gravity and a
    // new layer (after a short loading view when the levels' art has not
    // come yet). It is the one way a level is opened.
    static std::unique_ptr<eng::Scene> createScene();
    // A new layer for level `lvl`, or null when there is no such level, its
    // file is refused or the base layer fails.
    static std::unique_ptr<PlayLayer> create();

    ~PlayLayer() override;

    // A level opens on its pile at rest: runs the scene's world ahead,
    // before the scene is shown or its countdown starts, until every piece
    // and the chick lie still (rules::kOpeningRestLimit at most). The scene
    // does it when it is made (createScene).
    void comeToRest(eng::PhysicsWorld& world);

    bool init() override;
    void update(float dt) override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    bool onContactBegan(eng::PhysicsContact& contact);

    // The countdown tick, every half second.
    void pr(float dt);
    void gameover();
    // Checks the chick's height; on a win saves it, then (once the save has
    // landed or failed) shows the celebration, the panel and the stars.
    void level_complete(float dt);
    // Saves the win: the best score and, at the frontier, the next level
    // (perch::progress::saveWin).
    void star_save();
    void replay_method();
    void levels_method();
    void next_method();

    const State& state() const { return state_; }
    perch::Outcome outcome() const { return state_.outcome; }
    // What besides the pieces a touch can land on, for the touch rule
    // (levels/touch_rule.h): the chick, the ground strip, the top buttons.
    perch::levels::Surroundings touchSurroundings() const override;

private:
    PlayLayer();

    // LevelHost: what the builder and the touch rules use.
    eng::Node& pieceParent() override { return *this; }
    perch::DesignScale designScale() const override { return state_.scale(); }
    eng::Size visibleSize() const override { return state_.visible_size; }
    eng::Vec2 touchPoint() const override { return state_.touch_point; }
    eng::Sprite* chickSprite() override { return state_.chick_sprite; }
    eng::PhysicsBody* chickBody() override { return state_.chick_body; }
    void setChickBody(eng::PhysicsBody* body) override { state_.chick_body = body; }
    std::vector<eng::Sprite*>& pieceSprites() override { return state_.piece_sprite; }
    std::vector<eng::PhysicsBody*>& pieceBodies() override { return state_.piece_body; }
    void breakEffects(const perch::levels::Material& material) override {
        pieces_.breakEffects(*this, state_, material);
    }
    void fixedPieceTouched(int number) override { pieces_.fixedPieceTouched(state_, number); }

    void setupScaleAndListeners();
    void startTimers();
    // The level's returning piece, once out on the left, comes back once.
    void bringPieceBack();
    // Game over once the chick has fallen (perch::play::chickHasFallen).
    void watchFall();
    // The result panel of the ending, clear of the chick and under the bar.
    void showPanel();

    State state_;
    perch::play::Scenery scenery_;
    perch::play::ResultPanel panel_;
    perch::play::Countdown countdown_;
    perch::play::PieceTouch pieces_;
};

// The game's design calls the gameplay layer of levels 1-20 `Level1` and that
// of levels 21-50 `Level2`. There is one layer for all fifty: the level's
// data says what differed.
using Level1 = PlayLayer;
using Level2 = PlayLayer;

namespace perch {

// Sets `lvl` to n and makes its scene (PlayLayer::createScene): how the
// launcher, the replays and the level bot open a level.
std::unique_ptr<eng::Scene> createLevelScene(int n);
// The gameplay layer inside a level scene, or null.
PlayLayer* findPlayLayer(eng::Scene& scene);

}  // namespace perch
