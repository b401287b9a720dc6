/*
 * Changes a node over time: its position, rotation, scale or texture, or a callback run at a given
 * moment. A finite action turns elapsed seconds into a fraction of its duration and passes that to
 * update, which sets the node; advance returns the time left past the end. Sequence and
 * RepeatForever hand that rest on, so no time is lost between steps, while EaseBackOut drives its
 * child through update with a bent fraction. Starting an action records the values it works from,
 * so it must come before any stepping. A callback may stop the action that is running it, which is
 * why target_ is tested again after children run.
 */
#include "engine/action/action.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace eng {

namespace {
// Frame time within this much of a duration counts as reaching it, so six
// frames of 1/60 s finish a 0.1 s action.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

void Action::startWithTarget(Node* target) { target_ = target; }

// ---- FiniteTimeAction ----------------------------------------------------------

FiniteTimeAction::FiniteTimeAction(float duration) : duration_(std::max(0.f, duration)) {}

// Clears the clock and the ticked flag, so one object can be run again and again, as RepeatForever
// does.
void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    ticked_ = false;
}

// Time alone is not enough: an action of zero duration would count as done before its update had
// run. Spawn tests isDone before it advances a child, so it would then skip a CallFunc altogether.
bool FiniteTimeAction::isDone() const {
    return ticked_ && elapsed_ + kTimeTolerance >= duration_;
}

double FiniteTimeAction::advance(double dt) {
    if (!target_) return 0.0;
    elapsed_ += dt;
    ticked_ = true;
    bool end = elapsed_ + kTimeTolerance >= duration_;
    // The end passes exactly 1, so the final value does not depend on frame lengths, and a zero
    // duration never reaches the division.
    update(end ? 1.f : static_cast<float>(elapsed_ / duration_));
    // The rest of the frame goes back to the caller: a 0.5 s action at 0.52 s returns 0.02. The
    // clamp is for an end reached within the tolerance, where the difference is slightly negative.
    return end ? std::max(0.0, elapsed_ - duration_) : 0.0;
}

// ---- MoveTo / MoveBy ----------------------------------------------------------------

namespace {
// Moves stack: whatever moved the node since the action last set it (code,
// another action, its physics body) is kept and the path goes on from there.
// So a piece taken far away by code stays away, and a drifting cloud put
// back on the other side drifts on from where it was put.
void stackOutsideMove(const Node& node, Vec2& start, Vec2 previous) {
    // If the action last set x = 100 and the node is now at 150, the start moves by 50 and so does
    // the rest of the path, its end included.
    start += node.getPosition() - previous;
}
}  // namespace

std::unique_ptr<MoveTo> MoveTo::create(float duration, Vec2 target) {
    return std::make_unique<MoveTo>(duration, target);
}
MoveTo::MoveTo(float duration, Vec2 target) : FiniteTimeAction(duration), end_(target) {}
// The distance is fixed here, from where the node stands at the start and not at creation. The
// node arrives at end_ exactly only if nothing else moves it meanwhile.
void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    delta_ = end_ - start_;
}
void MoveTo::update(float t) {
    if (!target_) return;
    stackOutsideMove(*target_, start_, previous_);
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}

std::unique_ptr<MoveBy> MoveBy::create(float duration, Vec2 delta) {
    return std::make_unique<MoveBy>(duration, delta);
}
MoveBy::MoveBy(float duration, Vec2 delta) : FiniteTimeAction(duration), delta_(delta) {}
// The offset is given and not worked out from an end point, so each restart goes the same distance
// on from the current position.
void MoveBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
void MoveBy::update(float t) {
    if (!target_) return;
    stackOutsideMove(*target_, start_, previous_);
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}

// ---- JumpTo ---------------------------------------------------------------------------

std::unique_ptr<JumpTo> JumpTo::create(float duration, Vec2 target, float height, int jumps) {
    return std::make_unique<JumpTo>(duration, target, height, jumps);
}
JumpTo::JumpTo(float duration, Vec2 target, float height, int jumps)
    : FiniteTimeAction(duration), end_(target), height_(height), jumps_(jumps) {}
void JumpTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    delta_ = end_ - start_;
}
void JumpTo::update(float t) {
    if (!target_) return;
    stackOutsideMove(*target_, start_, previous_);
    // Each jump is a parabola over the straight line: highest halfway, back on
    // the line at its end.
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.f);
    // The factor 4 makes the peak equal height_, since frac * (1 - frac) is 0.25 at frac = 0.5.
    // With two jumps the peaks come at t = 0.25 and 0.75; at t = 1 frac is 0 and the node is on
    // its end point.
    float y = height_ * 4.f * frac * (1.f - frac) + delta_.y * t;
    float x = delta_.x * t;
    previous_ = start_ + Vec2{x, y};
    target_->setPosition(previous_);
}

// ---- RotateTo ---------------------------------------------------------------------------

std::unique_ptr<RotateTo> RotateTo::create(float duration, float degrees) {
    return std::make_unique<RotateTo>(duration, degrees);
}
RotateTo::RotateTo(float duration, float degrees) : FiniteTimeAction(duration), dst_(degrees) {}
void RotateTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.f);
    diff_ = dst_ - start_;
    // The short way round.
    diff_ = std::fmod(diff_, 360.f);
    // From 350 to 10 the difference is -340, which becomes 20, so the node turns on to 370 and not
    // back through 340 degrees. The rotation may thus end a full turn away from dst_; the next
    // start takes the remainder again. A difference of exactly 180 either way is left alone.
    if (diff_ > 180.f) diff_ -= 360.f;
    if (diff_ < -180.f) diff_ += 360.f;
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

// ---- ScaleTo ----------------------------------------------------------------------------

std::unique_ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return std::make_unique<ScaleTo>(duration, scale, scale);
}
std::unique_ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return std::make_unique<ScaleTo>(duration, sx, sy);
}
ScaleTo::ScaleTo(float duration, float sx, float sy)
    : FiniteTimeAction(duration), endX_(sx), endY_(sy) {}
void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // The end values are set directly, since start + (end - start) can be off by a rounding error.
    // A fraction above 1, from an ease, goes through the formula and scales past the end.
    if (t == 1.f)
        target_->setScale(endX_, endY_);
    else
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

// ---- DelayTime / CallFunc ----------------------------------------------------------------

std::unique_ptr<DelayTime> DelayTime::create(float duration) {
    return std::make_unique<DelayTime>(duration);
}
DelayTime::DelayTime(float duration) : FiniteTimeAction(duration) {}

std::unique_ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
// With zero duration the first advance is already the end, so the callback runs in that step and
// the whole frame time is passed on.
CallFunc::CallFunc(std::function<void()> fn) : FiniteTimeAction(0.f), fn_(std::move(fn)) {}
void CallFunc::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    called_ = false;
}
// Runs the callback once per start. The flag is needed because an eased parent can call update
// many times, with a fraction of 1 each time for a child without duration.
void CallFunc::update(float) {
    if (called_) return;
    called_ = true;
    // A copy: the callback may stop the action that holds it.
    if (auto fn = fn_) fn();
}

// ---- Sequence ------------------------------------------------------------------------------

namespace {
// Sums in double, so that rounding errors do not pile up over a long list.
float totalDuration(const std::vector<ActionPtr>& v) {
    double d = 0.0;
    for (const auto& a : v) d += a ? a->getDuration() : 0.f;
    return static_cast<float>(d);
}
float longestDuration(const std::vector<ActionPtr>& v) {
    float d = 0.f;
    for (const auto& a : v) d = std::max(d, a ? a->getDuration() : 0.f);
    return d;
}
// Drops null entries and keeps the order, so the containers can use their children without testing
// them.
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> v) {
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
    return v;
}
}  // namespace

std::unique_ptr<Sequence> Sequence::create(std::vector<ActionPtr> actions) {
    return std::make_unique<Sequence>(std::move(actions));
}
Sequence::Sequence(std::vector<ActionPtr> actions)
    : FiniteTimeAction(0.f), actions_(withoutNulls(std::move(actions))) {
    // Reads the member, because the parameter has been moved from by now.
    duration_ = totalDuration(actions_);
}

// No child is started here. Each one starts when its turn comes, so it takes its start values from
// where the previous child left the node.
void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// Only the current child can be running: advance has stopped the earlier ones, and the later ones
// have not started.
void Sequence::stop() {
    if (current_ >= 0 && current_ < static_cast<int>(actions_.size()) && currentStarted_)
        actions_[current_]->stop();
    FiniteTimeAction::stop();
}

// Decided by the children and not by the clock. An empty sequence is done after its first advance.
bool Sequence::isDone() const {
    return ticked_ && current_ >= static_cast<int>(actions_.size());
}

double Sequence::advance(double dt) {
    if (!target_) return 0.0;
    elapsed_ += dt;
    ticked_ = true;
    double rem = dt;
    const int n = static_cast<int>(actions_.size());
    while (current_ < n) {
        FiniteTimeAction* a = actions_[current_].get();
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        // Each child gets what the one before left over. With two 0.1 s children and a step of
        // 0.15 s, the first returns 0.05 and the second starts and advances by 0.05 in the same
        // frame.
        rem = a->advance(rem);
        if (!target_) return 0.0;  // stopped from inside a callback
        if (!a->isDone()) return 0.0;
        a->stop();
        ++current_;
        currentStarted_ = false;
    }
    // Reached once every child is done; an empty sequence returns the whole step.
    return rem;
}

void Sequence::update(float t) {
    // Seeking by normalised time, as an ease drives it.
    const int n = static_cast<int>(actions_.size());
    if (n == 0 || !target_) return;
    double T = static_cast<double>(t) * duration_;
    double acc = 0.0;
    int k = 0;
    // Finds the child that covers time T, with acc as its start time. With children of 1 s and 3
    // s, t = 0.5 gives T = 2, so k = 1, acc = 1 and the second child gets 1/3. The last child is
    // never tested, so it also takes any time past the end.
    for (; k < n - 1; ++k) {
        double d = actions_[k]->getDuration();
        if (T < acc + d) break;
        acc += d;
    }
    // Children jumped over are still started and brought to their end, because later ones build on
    // the state they leave.
    while (current_ < k) {
        if (!currentStarted_) actions_[current_]->startWithTarget(target_);
        actions_[current_]->update(1.f);
        if (!target_) return;
        ++current_;
        currentStarted_ = false;
    }
    FiniteTimeAction* a = actions_[k].get();
    // When an ease swings back to an earlier child, k is below current_ and the child is not
    // restarted, so it keeps the start values it first recorded.
    if (current_ == k && !currentStarted_) {
        a->startWithTarget(target_);
        currentStarted_ = true;
    }
    double d = a->getDuration();
    a->update(d > 0.0 ? static_cast<float>((T - acc) / d) : 1.f);
}

// ---- Spawn ----------------------------------------------------------------------------------

std::unique_ptr<Spawn> Spawn::create(std::vector<ActionPtr> actions) {
    return std::make_unique<Spawn>(std::move(actions));
}
Spawn::Spawn(std::vector<ActionPtr> actions)
    : FiniteTimeAction(0.f), actions_(withoutNulls(std::move(actions))) {
    duration_ = longestDuration(actions_);
}

// All children start together, before any of them changes the node. Moves still add up, since each
// keeps the others' shifts: MoveBy children of 10 and 20 points take the node 30.
void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    for (auto& a : actions_) {
        a->startWithTarget(target);
        if (!target_) return;
    }
}

// Children that finished early were not stopped in advance, so they are stopped here with the
// rest.
void Spawn::stop() {
    for (auto& a : actions_)
        if (a->getTarget()) a->stop();
    FiniteTimeAction::stop();
}

bool Spawn::isDone() const {
    if (!ticked_) return false;
    for (const auto& a : actions_)
        if (!a->isDone()) return false;
    return true;
}

double Spawn::advance(double dt) {
    if (!target_) return 0.0;
    elapsed_ += dt;
    ticked_ = true;
    for (auto& a : actions_) {
        // Each child gets the full step, and its own rest is dropped. A finished child is left
        // out, so it no longer writes its end value over other changes.
        if (!a->isDone()) a->advance(dt);
        if (!target_) return 0.0;
    }
    // The rest counts from the longest child: with children of 0.1 s and 0.3 s, a first step of
    // 0.35 s returns 0.05.
    return isDone() ? std::max(0.0, elapsed_ - duration_) : 0.0;
}

void Spawn::update(float t) {
    double T = static_cast<double>(t) * duration_;
    for (auto& a : actions_) {
        double d = a->getDuration();
        // Children keep their own pace: in a 1 s spawn, a 0.5 s child gets 0.5 at t = 0.25 and
        // stays at 1 from t = 0.5 on.
        float local = d > 0.0 ? static_cast<float>(std::min(1.0, T / d)) : 1.f;
        // An ease's overshoot past the end reaches every child.
        if (t > 1.f) local = t;
        a->update(local);
        if (!target_) return;
    }
}

// ---- RepeatForever --------------------------------------------------------------------------

std::unique_ptr<RepeatForever> RepeatForever::create(ActionPtr inner) {
    return std::make_unique<RepeatForever>(std::move(inner));
}
RepeatForever::RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_ && inner_->getTarget()) inner_->stop();
    Action::stop();
}

// Runs as many cycles as fit in the frame: a 0.1 s cycle with a step of 0.25 s completes twice and
// goes 0.05 s into the third. The guard bounds the loop when cycles are tiny compared with the
// step.
void RepeatForever::step(float dt) {
    if (!inner_) return;
    double rem = dt;
    // A cycle that ends inside this frame restarts with the rest of the frame.
    for (int guard = 0; target_ && guard < 10000; ++guard) {
        rem = inner_->advance(rem);
        if (!target_ || !inner_->isDone()) return;
        inner_->startWithTarget(target_);
        // A cycle without duration uses up no time, so it runs once per step; otherwise it would
        // repeat until the guard ran out.
        if (rem <= 0.0 || inner_->getDuration() <= 0.f) return;
    }
}

// ---- EaseBackOut ------------------------------------------------------------------------------

std::unique_ptr<EaseBackOut> EaseBackOut::create(ActionPtr inner) {
    return std::make_unique<EaseBackOut>(std::move(inner));
}
// The base is initialised before inner_, so the duration is read while the parameter still holds
// the action.
EaseBackOut::EaseBackOut(ActionPtr inner)
    : FiniteTimeAction(inner ? inner->getDuration() : 0.f), inner_(std::move(inner)) {}

void EaseBackOut::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void EaseBackOut::stop() {
    if (inner_ && inner_->getTarget()) inner_->stop();
    FiniteTimeAction::stop();
}

void EaseBackOut::update(float t) {
    if (!inner_) return;
    constexpr float overshoot = 1.70158f;
    float u = t - 1.f;
    // Runs from 0 at t = 0 to 1 at t = 1, but passes 1 on the way: t = 0.5 gives about 1.088, so a
    // scale from 1 to 2 stands near 2.09 halfway and then settles back. The child is driven by
    // update alone, so the ease's own clock decides the end.
    inner_->update(t == 1.f ? 1.f : u * u * ((overshoot + 1.f) * u + overshoot) + 1.f);
}

// ---- Animate -----------------------------------------------------------------------------------

std::unique_ptr<Animate> Animate::create(std::vector<std::string> frames, float delayPerFrame) {
    return std::make_unique<Animate>(std::move(frames), delayPerFrame);
}
// The frame count is read before the list is moved into frames_. Three frames at 0.2 s make 0.6 s.
Animate::Animate(std::vector<std::string> frames, float delayPerFrame)
    : FiniteTimeAction(static_cast<float>(frames.size()) * delayPerFrame),
      frames_(std::move(frames)) {}

void Animate::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // No frame has index -1, so the first update after a start sets a texture even for frame 0.
    shown_ = -1;
}

void Animate::update(float t) {
    // On a node that is not a sprite nothing is shown, but the time still runs, so a sequence goes
    // on as planned.
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || frames_.empty()) return;
    int n = static_cast<int>(frames_.size());
    // Frame i shows from i/n of the time on.
    int idx = static_cast<int>(std::floor(static_cast<double>(t) * n + 1e-4));
    // With four frames t = 0.5 gives frame 2, while t = 1 gives 4 and is held at 3. The small
    // addition above keeps a fraction just under a boundary from showing the previous frame.
    idx = std::clamp(idx, 0, n - 1);
    // Sets the texture only when the frame changes, not on every step.
    if (idx == shown_) return;
    shown_ = idx;
    sprite->setTexture(frames_[idx]);
}

}  // namespace eng
