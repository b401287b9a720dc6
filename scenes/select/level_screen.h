// The level select: fifty level numbers in five pages of ten, locked or
// open, with the stars of every finished level; paging, home, and the start
// of a level.
#pragma once

#include <memory>
#include <vector>

#include "app/design.h"
#include "app/progress.h"
#include "engine/base/types.h"
#include "engine/scene/layer.h"

namespace eng {
class Event;
class Menu;
class MenuItemImage;
class ParticleSystem;
class Sprite;
class Touch;
}  // namespace eng

class Level_screen : public eng::Layer {
public:
    // A plain scene (no physics) holding a new Level_screen.
    static std::unique_ptr<eng::Scene> createScene();
    // An initialised layer, or null when init fails.
    static std::unique_ptr<Level_screen> create();

    bool init() override;
    void home_method();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    // One-shot: opens level `lvl`.
    void start(float dt);

    // Design positions of a level's number: its slot on its page, and where it
    // waits while an earlier page (right) or a later page (left) is shown.
    static eng::Vec2 gridPlace(int level);
    // Where the star strip of a finished level hangs, in its number's own
    // (unscaled) space.
    static constexpr eng::Vec2 kStarPlace{70.f, 10.f};
    static eng::Vec2 rightWaitingPlace(int level);
    static eng::Vec2 leftWaitingPlace(int level);

    eng::Vec2 touch_point;
    eng::Size visible_size;
    float designScaleX = 0.f;
    float designScaleY = 0.f;
    eng::ParticleSystem* feather = nullptr;
    eng::MenuItemImage* home_item = nullptr;
    eng::Menu* home_menu = nullptr;
    int page_no = 0;
    int total_star = 0;
    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* prev_sprite = nullptr;
    eng::Sprite* next_sprite = nullptr;
    // One of each a level, index 1..N for the level list's N levels.
    std::vector<eng::Sprite*> star_sprite;
    std::vector<eng::Sprite*> num_sprite;
    // The padlock on each locked number, a child of it; null on an open one.
    std::vector<eng::Sprite*> lock_sprite;

private:
    int levels_ = 0;  // how many the level list names
    // The pages are 0 to lastPage(), ten levels a page.
    int lastPage() const;
    perch::DesignScale scale() const { return {designScaleX, designScaleY}; }
    // The lock state of every number and the stars of every finished level.
    void apply_lock_and_stars();
    // Starts the 1 s sliding move of a level's number to a design position.
    void slide(int level, eng::Vec2 design);
    // The answer to a tap on a locked number: a short shake and the click.
    void refuse(int level);
};
