// The result panel of an ending: it waits off screen to the right from the
// start of the attempt, and the ending brings it in at the height that
// leaves the chick in view. After a win it shows its title, the stars with
// the score beside them, then next and levels; after a loss its title, the
// line that says why, then replay and levels. Design units.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "app/design.h"
#include "scenes/play/play_state.h"

namespace eng {
class Menu;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace eng

namespace perch::play {

class ResultPanel {
public:
    // Where the panel stands: its usual place, clear of the chick, and where
    // it waits until an ending.
    static constexpr float kX = 384.f;
    static constexpr float kY = 512.f;
    static constexpr float kWaitX = 1384.f;
    // Its parts, at these offsets from its centre.
    static constexpr float kTitleDY = 83.f;
    static constexpr float kRowDY = 5.f;  // the stars and the score, or the line that says why
    static constexpr float kButtonsDY = -87.f;
    static constexpr float kLeftButtonDX = -140.f;  // next, or replay
    static constexpr float kRightButtonDX = 140.f;  // levels
    // After a win the stars and the score beside them make one row, centred.
    static constexpr float kStarSpacing = 116.f;
    static constexpr float kScoreGap = 18.f;  // between the last star and the score
    // A won star swells to this many times its size and back.
    static constexpr float kStarPulse = 1.3f;
    // The star holders wait this far right of their places on a panel at its
    // usual place (a row of three stars, centred).
    static constexpr float kStarsAway = 10000.f;
    // The panel keeps this far from the chick's outline.
    static constexpr float kChickMargin = 12.f;

    // The win's row, centred on the panel: the design x of each star's
    // centre and of the score's left edge, for stars and a score this wide.
    struct Row {
        std::array<float, 3> star_x;
        float score_x;
    };
    static Row winRow(float star_width, float score_width);
    // Where star holder i (0 to 2) waits.
    static constexpr float starWaitX(int i) {
        return kStarsAway + (kX + static_cast<float>(i - 1) * kStarSpacing);
    }

    struct Buttons {
        std::function<void()> replay, levels, next;
    };
    // The panel, its title and its why line, its three buttons (each in a
    // menu of its own), then the three star holders, all waiting.
    void add(eng::Node& layer, DesignScale scale, Buttons buttons);
    // Brings the panel in for the attempt's ending (a win or a loss), clear
    // of the chick and, where it can be, under the countdown bar, whose
    // lower edge is at `bar_bottom` (scene points).
    void show(eng::Node& layer, const State& state, float bar_bottom);

    eng::MenuItemImage* replayItem() const { return replay_item_; }
    eng::MenuItemImage* levelsItem() const { return levels_item_; }
    eng::MenuItemImage* nextItem() const { return next_item_; }

private:
    // The height (design units) of the panel's centre that keeps the chick
    // in view: its usual place where the chick allows, else under or over
    // the chick.
    float heightClearOfChick(const State& state, float bar_bottom) const;
    // A win's score: one sprite a digit, added to the layer, not yet placed.
    std::vector<eng::Sprite*> makeScore(eng::Node& layer, const State& state);
    // The won stars, one to three, each with its pulse.
    void showStars(int stars, DesignScale scale);

    eng::Sprite* panel_sprite_ = nullptr;
    eng::Sprite* panel_title_ = nullptr;
    eng::Sprite* panel_reason_ = nullptr;  // under the title after a loss: why
    eng::MenuItemImage* replay_item_ = nullptr;
    eng::MenuItemImage* levels_item_ = nullptr;
    eng::MenuItemImage* next_item_ = nullptr;
    eng::Menu* replay_menu_ = nullptr;
    eng::Menu* levels_menu_ = nullptr;
    eng::Menu* next_menu_ = nullptr;
    std::array<eng::Sprite*, 3> star_holder_{};
};

}  // namespace perch::play
