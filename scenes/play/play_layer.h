// The gameplay frame shared by Level1 and Level2: sky, ground, chick, top
// buttons, the result panel waiting off screen, the countdown bar, touch
// dispatch, the fall watch, game over and completion. The two classes differ
// only where they override.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

class PlayLayer : public eng::Layer, public perch::levels::LevelHost {
public:
    // How the attempt has ended so far.
    enum class Outcome { Playing, Won, LostTime, LostFall };

    ~PlayLayer() override;

    // The frame; each class runs its own order of steps.
    bool init() override = 0;
    void update(float dt) override = 0;
    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);
    virtual bool onContactBegan(eng::PhysicsContact& contact);

    // The countdown tick, every 0.5 s.
    void pr(float dt);
    void gameover();
    void level_complete(float dt);
    void star_save();
    void replay_method();
    void levels_method();
    virtual void next_method() = 0;
    virtual void boxbroke_sound() = 0;
    void particls();

    Outcome outcome() const { return outcome_; }
    // The definition this attempt was built from (null when none).
    const perch::levels::LevelDef* levelDef() const { return def_; }

    // LevelHost
    eng::Node& pieceParent() override { return *this; }
    float scaleX() const override { return designScaleX; }
    float scaleY() const override { return designScaleY; }
    eng::Size visibleSize() const override { return visible_size; }
    eng::Vec2 touchPoint() const override { return touch_point; }
    eng::Sprite* chickSprite() override { return chick_sprite; }
    eng::PhysicsBody* chickBody() override { return chick_body; }
    void setChickBody(eng::PhysicsBody* body) override { chick_body = body; }
    std::vector<eng::Sprite*>& pieceSprites() override { return piece_sprite; }
    std::vector<eng::PhysicsBody*>& pieceBodies() override { return piece_body; }
    void breakEffects(int kind) override;

    // ---- frame ----------------------------------------------------------
    eng::Vec2 touch_point;
    eng::Size visible_size;
    float designScaleX = 0.f;
    float designScaleY = 0.f;
    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* ground_sprite = nullptr;
    eng::PhysicsBody* ground_body = nullptr;
    eng::Sprite* sun_sprite = nullptr;  // Level1
    eng::ParticleSystem* sun_particle = nullptr;
    std::array<eng::Sprite*, 3> cloud_sprite{};
    eng::Sprite* moon_sprite = nullptr;  // Level2, levels 21-30
    std::array<eng::Sprite*, 6> night_star{};
    eng::Sprite* levels_btn = nullptr;
    eng::Sprite* refresh_btn = nullptr;
    eng::Sprite* chick_sprite = nullptr;
    eng::PhysicsBody* chick_body = nullptr;
    int contact_done = 0;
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
    int time_left = 0;
    int stone_wrapped = 0;  // Level2: the level's stone came back once

    // ---- pieces ---------------------------------------------------------
    std::vector<eng::Sprite*> piece_sprite;
    std::vector<eng::PhysicsBody*> piece_body;
    int break_kind = 0;
    std::array<eng::Sprite*, 5> debris_sprite{};

protected:
    PlayLayer();

    // The break sound of kind k in this class.
    virtual void break_sound(int kind) = 0;
    // A new scene of this class (replay).
    virtual std::unique_ptr<eng::Scene> sameClassScene() const = 0;
    // The builder initN of level n, when n belongs to this class.
    virtual void buildLevel(int n) = 0;
    // Builds the level of def (the one builder); every initN calls it.
    void buildFromDef(int n);

    // Steps of init shared by both classes.
    bool initBase();
    void setupScaleAndListeners();
    // A sprite at (x, y) design units, scaled to the screen, added with z.
    eng::Sprite* addScaledSprite(const char* image, float x, float y, int z);
    void addBackground(const char* image);
    void addGround(float y);
    void addDaySky();
    void addNightSky();
    void addChick();
    void addTopButtons();
    void addPanel();
    void addStarHolders();
    void addBar();
    void startTimers();
    // The fall watch: game over once the chick is at or below `height`.
    bool watchFall(float height);
    // A chick that has left the screen is held at its edge, where it left,
    // so that the player sees it after the loss.
    void holdChickInView();
    // Runs the slow pulse of the sun and the moon forever.
    void runSlowPulse(eng::Node* node);
    void pressPulse(eng::Node* node);
    void clickSound();

    Outcome outcome_ = Outcome::Playing;
    const perch::levels::LevelDef* def_ = nullptr;
    int built_level_ = 0;  // the level whose pieces this layer holds
};

// Wraps a new layer in a physics scene with the game's gravity.
std::unique_ptr<eng::Scene> makePlayScene(std::unique_ptr<PlayLayer> layer);
