// Scene transitions. The outgoing scene stops running when the transition
// starts; the incoming one starts running (timers, actions, physics) when it
// ends. During a transition no scene receives touches.
#pragma once

#include <memory>

#include "engine/scene/layer.h"

namespace eng {

class TransitionScene : public Scene {
public:
    TransitionScene(float duration, std::unique_ptr<Scene> in);
    bool isTransition() const override { return true; }
    float getDuration() const { return duration_; }
    float getElapsed() const { return elapsed_; }
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    // Director hooks: takes the outgoing scene, advances, finishes.
    void setOutScene(std::unique_ptr<Scene> out);
    void advance(float dt);  // when done, the director runs the incoming scene
    bool isFinished() const { return elapsed_ >= duration_; }
    std::unique_ptr<Scene> takeInScene() { return std::move(in_); }

    void visit(Renderer& r, const Affine& parentToWorld) override;
    // The outgoing scene's backdrop in the first half, the incoming one's
    // after: the margins change once, as the picture turns over.
    const Scene* backdropScene() const override;

protected:
    // Draws both scenes at progress t in [0, 1].
    virtual void drawTransition(Renderer& r, float t) = 0;
    float duration_;
    float elapsed_ = 0.f;
    std::unique_ptr<Scene> in_;
    std::unique_ptr<Scene> out_;
};

// Old scene fades to a colour (black), then the new one fades in.
class TransitionFade : public TransitionScene {
public:
    static std::unique_ptr<TransitionFade> create(float duration, std::unique_ptr<Scene> in,
                                                  Color3B color = {0, 0, 0});
    TransitionFade(float duration, std::unique_ptr<Scene> in, Color3B color);

protected:
    void drawTransition(Renderer& r, float t) override;

private:
    Color3B color_;
};

// The old scene fades out in tiles, row by row from the top: each tile shrinks
// to its centre and fades as it goes, showing the new one.
class TransitionFadeDown : public TransitionScene {
public:
    static std::unique_ptr<TransitionFadeDown> create(float duration, std::unique_ptr<Scene> in);
    TransitionFadeDown(float duration, std::unique_ptr<Scene> in);

    static constexpr int kRows = 12;
    static constexpr int kRamp = 3;
    // Scale of the old scene's tiles in a row (0 top row) at progress t: 1
    // whole, 0 gone.
    static float tileScale(int rowFromTop, float t);
    int columns() const;

protected:
    void drawTransition(Renderer& r, float t) override;
};

}  // namespace eng
