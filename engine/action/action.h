// Timed actions run on nodes. Moves (move-to, move-by, jump-to) stack: a
// change of position made from outside while one runs is kept, and the move
// goes on from there. Time is carried exactly: a sequence hands the
// time left over by one step to the next, and a repeat restarts without
// losing the remainder. Durations are seconds; positions are points.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Binds the action to its node and captures start values.
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() { target_ = nullptr; }
    Node* getTarget() const { return target_; }

protected:
    Node* target_ = nullptr;
};

// An action with a fixed duration, driven by update(t) with t in [0, 1].
class FiniteTimeAction : public Action {
public:
    explicit FiniteTimeAction(float duration);
    float getDuration() const { return duration_; }
    float getElapsed() const { return static_cast<float>(elapsed_); }
    void startWithTarget(Node* target) override;
    void step(float dt) override { advance(dt); }
    bool isDone() const override;
    // Advances by dt and returns the part of dt left over past the end (0
    // while still running); composites hand it on to the next action.
    virtual double advance(double dt);
    // Sets the state at normalised time t (0 start, 1 end; an ease may pass
    // values slightly outside).
    virtual void update(float t) = 0;

protected:
    float duration_;
    double elapsed_ = 0.0;
    bool ticked_ = false;
};

using ActionPtr = std::unique_ptr<FiniteTimeAction>;

class MoveTo : public FiniteTimeAction {
public:
    static std::unique_ptr<MoveTo> create(float duration, Vec2 target);
    MoveTo(float duration, Vec2 target);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 end_, start_, delta_, previous_;
};

class MoveBy : public FiniteTimeAction {
public:
    static std::unique_ptr<MoveBy> create(float duration, Vec2 delta);
    MoveBy(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 delta_, start_, previous_;
};

// Jumps to a target: `jumps` arcs of `height` points above the straight line.
class JumpTo : public FiniteTimeAction {
public:
    static std::unique_ptr<JumpTo> create(float duration, Vec2 target, float height, int jumps);
    JumpTo(float duration, Vec2 target, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_, start_, delta_, previous_;
    float height_;
    int jumps_;
};

// Rotates to an angle in degrees, the short way round.
class RotateTo : public FiniteTimeAction {
public:
    static std::unique_ptr<RotateTo> create(float duration, float degrees);
    RotateTo(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float dst_, start_ = 0.f, diff_ = 0.f;
};

class ScaleTo : public FiniteTimeAction {
public:
    static std::unique_ptr<ScaleTo> create(float duration, float scale);
    static std::unique_ptr<ScaleTo> create(float duration, float sx, float sy);
    ScaleTo(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float endX_, endY_, startX_ = 1.f, startY_ = 1.f;
};

class DelayTime : public FiniteTimeAction {
public:
    static std::unique_ptr<DelayTime> create(float duration);
    explicit DelayTime(float duration);
    void update(float) override {}
};

// Runs a callback once, at its turn in a sequence.
class CallFunc : public FiniteTimeAction {
public:
    static std::unique_ptr<CallFunc> create(std::function<void()> fn);
    explicit CallFunc(std::function<void()> fn);
    void update(float t) override;
    void startWithTarget(Node* target) override;

private:
    std::function<void()> fn_;
    bool called_ = false;
};

class Sequence : public FiniteTimeAction {
public:
    static std::unique_ptr<Sequence> create(std::vector<ActionPtr> actions);
    explicit Sequence(std::vector<ActionPtr> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    double advance(double dt) override;
    void update(float t) override;

private:
    std::vector<ActionPtr> actions_;
    int current_ = -1;
    bool currentStarted_ = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public FiniteTimeAction {
public:
    static std::unique_ptr<Spawn> create(std::vector<ActionPtr> actions);
    explicit Spawn(std::vector<ActionPtr> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    double advance(double dt) override;
    void update(float t) override;

private:
    std::vector<ActionPtr> actions_;
};

class RepeatForever : public Action {
public:
    static std::unique_ptr<RepeatForever> create(ActionPtr inner);
    explicit RepeatForever(ActionPtr inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }

private:
    ActionPtr inner_;
};

// Ease with a small overshoot past the end, then back (overshoot 1.70158).
class EaseBackOut : public FiniteTimeAction {
public:
    static std::unique_ptr<EaseBackOut> create(ActionPtr inner);
    explicit EaseBackOut(ActionPtr inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    ActionPtr inner_;
};

// Frame animation: sets the sprite's texture to each file in turn, `delay`
// seconds per frame.
class Animate : public FiniteTimeAction {
public:
    static std::unique_ptr<Animate> create(std::vector<std::string> frames, float delayPerFrame);
    Animate(std::vector<std::string> frames, float delayPerFrame);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    std::vector<std::string> frames_;
    int shown_ = -1;
};

// Small helpers for building composites in one expression.
template <class... A>
std::vector<ActionPtr> actions(std::unique_ptr<A>... a) {
    std::vector<ActionPtr> v;
    (v.push_back(std::move(a)), ...);
    return v;
}

}  // namespace eng
