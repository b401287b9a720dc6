// Runs one scene at a time and drives the frame:
//   deliver input -> scheduler -> actions -> physics and contacts -> body
//   sync -> render.
// A replacement asked for during a frame takes effect at the start of the
// next frame; the old scene is destroyed after the switch.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/base/types.h"

namespace eng {

class Node;
class Renderer;
class Scene;
class Touch;

// The render view: the device frame the game sees and the renderer that
// draws it (a window, an offscreen surface or nothing).
class RenderView {
public:
    virtual ~RenderView() = default;
    virtual Size getFrameSize() const = 0;
    virtual Renderer& renderer() = 0;
    virtual const std::string& title() const = 0;
};

// A render view that draws nothing (tests).
std::unique_ptr<RenderView> createNullRenderView(Size frameSize, std::string title = "");

class Director {
public:
    static Director* getInstance();
    // Drops every scene and pending change and starts again (tests).
    void reset();

    void setRenderView(std::unique_ptr<RenderView> view);
    RenderView* getRenderView() const { return view_.get(); }
    // The device frame size (768 x 1024 unless the view says otherwise).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const { return {}; }

    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the start of the next frame. A transition scene can be passed.
    void replaceScene(std::unique_ptr<Scene> scene);
    Scene* getRunningScene() const { return running_.get(); }
    bool hasPendingScene() const { return pending_ != nullptr; }

    // While stopped, step() draws nothing and runs no timers, actions or physics.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // One frame of dt seconds.
    void step(float dt);
    // Draws the running scene with the view's renderer.
    void render();
    unsigned long getFrameCount() const { return frames_; }
    // Game time run by step() so far, in seconds.
    double getTotalTime() const { return totalTime_; }

    // Touches in scene coordinates, delivered at the start of the next step.
    void queueTouchBegan(int id, Vec2 p);
    void queueTouchMoved(int id, Vec2 p);
    void queueTouchEnded(int id, Vec2 p);
    // A tap: began and ended in the same frame.
    void queueTap(Vec2 p);

    // Asks the main loop to stop after this frame with the given exit status
    // (the replay runner and tools use it).
    void requestQuit(int exitStatus = 0) { quitRequested_ = true; exitStatus_ = exitStatus; }
    bool isQuitRequested() const { return quitRequested_; }
    int getExitStatus() const { return exitStatus_; }

    // Used by transitions: swaps the running scene in place without a frame delay.
    std::unique_ptr<Scene> swapRunningScene(std::unique_ptr<Scene> scene);

private:
    struct QueuedTouch {
        enum Phase { Began, Moved, Ended } phase;
        int id;
        Vec2 p;
    };
    void applyPendingScene();
    void deliverInput();

    std::unique_ptr<RenderView> view_;
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    std::deque<QueuedTouch> input_;
    bool animating_ = true;
    bool quitRequested_ = false;
    int exitStatus_ = 0;
    unsigned long frames_ = 0;
    double totalTime_ = 0.0;
};

}  // namespace eng
