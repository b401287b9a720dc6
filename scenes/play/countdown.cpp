#include "scenes/play/countdown.h"

#include "app/rules.h"
#include "engine/engine.h"

namespace perch::play {

void Countdown::addBar(eng::Node& layer, DesignScale scale, int time_left) {
    // The fill is scaled like the frame drawn over it, so that it fills the
    // frame on every screen size.
    if (auto timer = eng::ProgressTimer::create(eng::Sprite::create("back_progress.png"))) {
        timer->setType(eng::ProgressTimer::Type::Bar);
        timer->setMidpoint({0.f, 0.f});
        timer->setBarChangeRate({1.f, 0.f});
        timer->setPercentage(static_cast<float>(time_left));
        timer->setPosition(scale.at(kBarAt));
        timer->setScale(scale.x, scale.y);
        bar_timer_ = layer.addChild(std::move(timer), 0);
    }
    bar_frame_ = addScaledSprite(layer, "progress.png", scale, kBarAt, 0);
}

bool Countdown::tick(int& time_left) {
    if (time_left <= rules::kCountdownLast) return true;
    --time_left;
    if (bar_timer_) bar_timer_->setPercentage(static_cast<float>(time_left));
    return false;
}

void Countdown::showTimeUp() {
    if (bar_timer_) bar_timer_->setPercentage(0.f);
}

float Countdown::barBottom(float otherwise) const {
    return bar_frame_ ? bar_frame_->getBoundingBox().getMinY() : otherwise;
}

bool chickHasFallen(const State& state) {
    const eng::Vec2 at = state.chick_sprite->getPosition();
    const bool off_side = at.x < 0.f || at.x > state.visible_size.width;
    // (Written so that a chick whose height is no number has fallen too.)
    return !(at.y > state.frame().fall_height && !off_side);
}

}  // namespace perch::play
