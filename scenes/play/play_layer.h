// The gameplay layer of every level: the frame around the pile (backdrop,
// sky, ground, chick, top buttons, the result panel waiting off screen, the
// countdown bar), touch dispatch, the fall watch, game over and completion.
// All that differs from level to level comes from the level's data
// (levels/level_def.h): its table and its frame.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/outcome.h"
#include "engine/engine.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

class PlayLayer : public eng::Layer, private perch::levels::LevelHost {
public:
    // What tests and the level bot read of an attempt. Only the layer writes
    // it; the nodes belong to the scene.
    struct State {
        int level = 0;  // the level built here
        const perch::levels::LevelDef* def = nullptr;  // its table and frame
        perch::Outcome outcome = perch::Outcome::Playing;  // how the attempt has ended so far
        int time_left = 0;     // the countdown; at a win, the score
        int contact_done = 0;  // 1 once the chick's first ground contact is handled
        int stone_wrapped = 0;  // 1 once the level's returning piece has come back
        bool win_shown = false;  // the won panel is up (its save landed or failed first)
        int break_kind = 0;     // of the latest tap removal
        eng::Vec2 touch_point;  // the last touch, in the layer's space
        eng::Size visible_size;
        float designScaleX = 0.f;
        float designScaleY = 0.f;
        eng::Sprite* chick_sprite = nullptr;
        eng::PhysicsBody* chick_body = nullptr;
        std::vector<eng::Sprite*> piece_sprite;     // in table order
        std::vector<eng::PhysicsBody*> piece_body;  // null for a piece without one
        eng::Sprite* levels_btn = nullptr;
        eng::Sprite* refresh_btn = nullptr;
    };

    // The scene of level `lvl`: a physics world with the game's gravity and a
    // new layer (after a short loading view when the levels' art has not
    // come yet). It is the one way a level is opened.
    static std::unique_ptr<eng::Scene> createScene();
    // A new layer for level `lvl`, or null when there is no such level or the
    // base layer fails.
    static std::unique_ptr<PlayLayer> create();

    ~PlayLayer() override;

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
    void boxbroke_sound();
    void icebroke_sound();
    void particls();

    const State& state() const { return state_; }
    perch::Outcome outcome() const { return state_.outcome; }
    // What besides the pieces a touch can land on, for the touch rule
    // (levels/touch_rule.h): the chick, the ground strip, the top buttons.
    perch::levels::Surroundings touchSurroundings() const override;

private:
    PlayLayer();

    // LevelHost: what the builder and the touch rules use.
    eng::Node& pieceParent() override { return *this; }
    perch::DesignScale designScale() const override {
        return {state_.designScaleX, state_.designScaleY};
    }
    eng::Size visibleSize() const override { return state_.visible_size; }
    eng::Vec2 touchPoint() const override { return state_.touch_point; }
    eng::Sprite* chickSprite() override { return state_.chick_sprite; }
    eng::PhysicsBody* chickBody() override { return state_.chick_body; }
    void setChickBody(eng::PhysicsBody* body) override { state_.chick_body = body; }
    std::vector<eng::Sprite*>& pieceSprites() override { return state_.piece_sprite; }
    std::vector<eng::PhysicsBody*>& pieceBodies() override { return state_.piece_body; }
    void breakEffects(int kind) override;
    // A fixed piece touched: a dull knock (sound on) and a short shake of
    // its picture, while the piece and its body stay where they are.
    void fixedPieceTouched(int number) override;

    const perch::levels::LevelFrame& frame() const { return state_.def->frame; }
    void setupScaleAndListeners();
    // A sprite at (x, y) design units, scaled to the screen, added with z.
    eng::Sprite* addScaledSprite(const char* image, float x, float y, int z);
    void addGround();
    void addDaySky();
    void addNightSky();
    void addChick();
    void addTopButtons();
    void addPanel();
    void addStarHolders();
    void addBar();
    void startTimers();
    // A cloud that has drifted out on the left comes back in on the right.
    void bringCloudsBack();
    // The level's returning piece, once out on the left, comes back once.
    void bringPieceBack();
    // The fall watch: game over once the chick is at or below the level's
    // fall height, or its centre has left the screen at a side.
    void watchFall();
    // The box of the chick in scene points: its body's shapes (its outline)
    // and, with `tuft`, the top of its picture, where the tuft on its head
    // stands above the body: the chick as drawn, without the picture's clear
    // lower part. Its picture's box when it has no body.
    eng::Rect chickBox(bool tuft) const;
    // After a loss the world goes on; the chick stays where it is shown.
    void fixChickWhereShown();
    // A chick that has left the screen is held at its edge, where it left,
    // so that the player sees it after the loss.
    void holdChickInView();
    // Puts the chick's lowest point on the soil's surface, straight above or
    // below where it is.
    void layChickOnSoil();
    // The result panel of the ending: where it comes on screen and what it
    // shows. The one place that builds it.
    void showPanel();
    // The height (design units) of the panel's centre that keeps the chick
    // in view: its usual place where the chick allows, else under or over
    // the chick.
    float panelHeightClearOfChick() const;
    // A win's score: one sprite a digit, added to the layer, not yet placed.
    std::vector<eng::Sprite*> makeScore();
    // Runs the slow pulse of the sun and the moon forever.
    void runSlowPulse(eng::Node* node);
    // The won stars of the result panel, one to three, each with its pulse.
    void showStars(int stars);

    State state_;
    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* ground_sprite = nullptr;
    eng::PhysicsBody* ground_body = nullptr;
    eng::Sprite* sun_sprite = nullptr;
    eng::ParticleSystem* sun_particle = nullptr;
    std::array<eng::Sprite*, 3> cloud_sprite{};
    eng::Sprite* moon_sprite = nullptr;
    std::array<eng::Sprite*, 6> night_star{};
    eng::Sprite* panel_sprite = nullptr;
    eng::Sprite* panel_title = nullptr;
    eng::Sprite* panel_reason = nullptr;  // under the title after a loss: why
    eng::MenuItemImage* replay_item = nullptr;
    eng::MenuItemImage* levels_item = nullptr;
    eng::MenuItemImage* next_item = nullptr;
    eng::Menu* replay_menu = nullptr;
    eng::Menu* levels_menu = nullptr;
    eng::Menu* next_menu = nullptr;
    std::array<eng::Sprite*, 3> star_holder{};
    eng::ProgressTimer* bar_timer = nullptr;
    eng::Sprite* bar_frame = nullptr;
    std::array<eng::Sprite*, 5> debris_sprite{};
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
