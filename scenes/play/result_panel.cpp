/*
 * Builds the result panel's nodes off screen at the start of an attempt and, at its ending, moves
 * in the ones that ending needs. PlayLayer calls add() first, and show() only once the outcome is
 * set, since the title, buttons and rows are picked by it. show() finds one height clear of the
 * chick, then lays everything out around that centre in design units, turned into scene points as
 * each node is placed. The layer owns the nodes; the panel keeps plain pointers to them.
 */
#include "scenes/play/result_panel.h"

#include <string>

#include "app/rules.h"
#include "engine/engine.h"
#include "scenes/play/chick.h"

namespace perch::play {

// Stars 100 wide and a score 60 wide make a row of 332 + 18 + 60 = 410, starting at 384 - 205 =
// 179. The star centres fall at 229, 345 and 461, and the score runs from 529 to 589, as far right
// of 384 as 179 is left of it.
ResultPanel::Row ResultPanel::winRow(float star_width, float score_width) {
    const float stars_w = 2.f * kStarSpacing + star_width;
    const float x = kX - (stars_w + kScoreGap + score_width) / 2.f;
    Row row{};
    for (int i = 0; i < 3; ++i)
        row.star_x[i] = x + star_width / 2.f + static_cast<float>(i) * kStarSpacing;
    row.score_x = x + (stars_w + kScoreGap);
    return row;
}

void ResultPanel::add(eng::Node& layer, DesignScale scale, Buttons buttons) {
    // All these nodes share drawing order 5, so the panel is added first to lie under the rest.
    panel_sprite_ = addScaledSprite(layer, "panel.png", scale, {kWaitX, kY}, 5);
    panel_title_ = addScaledSprite(layer, "go_text.png", scale, {kWaitX, kY + kTitleDY}, 5);
    panel_reason_ = addScaledSprite(layer, "lost_time.png", scale, {kWaitX, kY + kRowDY}, 5);

    auto makeMenu = [&](const char* image, std::function<void()> press,
                        eng::MenuItemImage*& item_out) {
        auto item = eng::MenuItemImage::create(image, image, [press](eng::Node*) { press(); });
        item->setScale(scale.x, scale.y);
        // The pointer is taken before the item moves into its menu; PlayLayer uses it later to
        // pulse the button.
        item_out = item.get();
        auto menu = eng::Menu::createWithItem(std::move(item));
        menu->setPosition(scale.at({kWaitX, kY + kButtonsDY}));
        return layer.addChild(std::move(menu), 5);
    };
    replay_menu_ = makeMenu("replay.png", std::move(buttons.replay), replay_item_);
    levels_menu_ = makeMenu("level.png", std::move(buttons.levels), levels_item_);
    next_menu_ = makeMenu("Next.png", std::move(buttons.next), next_item_);

    for (int i = 0; i < 3; ++i)
        star_holder_[i] =
            addScaledSprite(layer, "back_star.png", scale, {starWaitX(i), kY + kRowDY}, 5);
}

float ResultPanel::heightClearOfChick(const State& state, float bar_bottom_points) const {
    const float sx = state.designScaleX, sy = state.designScaleY;
    // In design units: the chick as drawn with the panel's margin around it
    // (and, after a win, the height its jumps reach), the panel's size, and
    // the bar's lower edge, which the panel stays under where it can so that
    // the bar shows the time left.
    const eng::Rect chick = chickBox(state, true);
    // The jump heights are scene points, so they are added before the division by sy.
    const float rise = state.outcome == Outcome::Won ? kJumpUp + kJumpHeight : 0.f;
    const float c_x0 = chick.getMinX() / sx - kChickMargin,
                c_x1 = chick.getMaxX() / sx + kChickMargin;
    const float c_y0 = chick.getMinY() / sy - kChickMargin;
    const float c_y1 = (chick.getMaxY() + rise) / sy + kChickMargin;
    const eng::Size panel = panel_sprite_->getContentSize();
    const float half_w = panel.width / 2.f, half_h = panel.height / 2.f;
    const float screen_top = state.visible_size.height / sy;
    const float bar_bottom = bar_bottom_points / sy;

    // With no width shared with the chick, the panel can keep its usual height; touching edges
    // count as clear.
    const bool clear_across = c_x1 <= kX - half_w || c_x0 >= kX + half_w;
    if (clear_across || c_y1 <= kY - half_h || c_y0 >= kY + half_h) return kY;
    // Under the chick, or over it: the nearer of the two that fit on the
    // screen and under the bar, else over it up to the screen's top.
    const float below = c_y0 - half_h;
    const float above = c_y1 + half_h;
    const bool below_fits = below - half_h >= 0.f;
    const bool above_fits = above + half_h <= bar_bottom;
    // With a panel 300 high and a chick from 400 to 520, margins included, below is 250 and above
    // is 670. If both fit, the moves are 262 and 158, so the panel goes over the chick; a tie goes
    // under.
    if (below_fits && above_fits) return kY - below <= above - kY ? below : above;
    if (below_fits) return below;
    if (above_fits || above + half_h <= screen_top) return above;
    return kY;  // a chick too big to keep clear of
}

void ResultPanel::show(eng::Node& layer, const State& state, float bar_bottom) {
    const DesignScale scale = state.scale();
    const bool won = state.outcome == Outcome::Won;
    const float y = heightClearOfChick(state, bar_bottom);
    auto place = [scale](eng::Node* node, float x, float y) {
        node->setPosition(scale.at({x, y}));
    };

    panel_title_->setTexture(won ? "lo_text.png" : "go_text.png");
    place(panel_sprite_, kX, y);
    place(panel_title_, kX, y + kTitleDY);
    // The menu this ending does not use stays off screen, as do the star holders after a loss and
    // the why line after a win.
    place(won ? next_menu_ : replay_menu_, kX + kLeftButtonDX, y + kButtonsDY);
    place(levels_menu_, kX + kRightButtonDX, y + kButtonsDY);
    if (!won) {
        panel_reason_->setTexture(state.outcome == Outcome::LostFall ? "lost_fall.png"
                                                                     : "lost_time.png");
        place(panel_reason_, kX, y + kRowDY);
        return;
    }
    const std::vector<eng::Sprite*> digits = makeScore(layer, state);
    float score_w = 0.f;
    for (eng::Sprite* d : digits) score_w += d->getContentSize().width;
    // The holder's width is read before showStars swaps its image.
    const Row row = winRow(star_holder_[0]->getContentSize().width, score_w);
    for (int i = 0; i < 3; ++i) place(star_holder_[i], row.star_x[i], y + kRowDY);
    float x = row.score_x;
    for (eng::Sprite* d : digits) {
        const float w = d->getContentSize().width;
        place(d, x + w / 2.f, y + kRowDY);
        x += w;
    }
    showStars(rules::starsForScore(state.time_left), scale);
}

// A score of 47 gives score4.png, then score7.png, in reading order.
std::vector<eng::Sprite*> ResultPanel::makeScore(eng::Node& layer, const State& state) {
    std::vector<eng::Sprite*> digits;
    for (char digit : std::to_string(state.time_left)) {
        auto sprite = eng::Sprite::create(std::string("score") + digit + ".png");
        sprite->setScale(state.designScaleX, state.designScaleY);
        digits.push_back(layer.addChild(std::move(sprite), 5));
    }
    return digits;
}

// The count must not exceed the three holders, which it indexes directly.
void ResultPanel::showStars(int stars, DesignScale scale) {
    const float sx = scale.x, sy = scale.y;
    auto pulse = [sx, sy] {
        return eng::Sequence::create(
            eng::actions(eng::ScaleTo::create(0.3f, kStarPulse * sx, kStarPulse * sy),
                         eng::ScaleTo::create(0.3f, sx, sy)));
    };
    // The stars light up at once; only their pulses are staggered.
    for (int i = 0; i < stars; ++i) {
        if (i == 0) {
            star_holder_[i]->runAction(pulse());
        } else {
            // Star 1 waits 0.7 s and star 2 waits 1.4 s; a pulse lasts 0.6 s, so each begins 0.1 s
            // after the one before ends.
            star_holder_[i]->runAction(eng::Sequence::create(
                eng::actions(eng::DelayTime::create(0.7f * static_cast<float>(i)), pulse())));
        }
    }
    for (int i = 0; i < stars; ++i) star_holder_[i]->setTexture("star.png");
}

}  // namespace perch::play
