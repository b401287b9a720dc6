// Runs one scene at a time and drives the frame. One step(dt):
//   1. a pending replacement takes over (see below);
//   2. a running transition advances; when it is finished its incoming scene
//      becomes the running scene (and runs the rest of this frame);
//   3. queued touches are delivered (never to a transition);
//   4. scheduler: per-frame updates of the whole tree, then its timers;
//   5. actions;
//   6. scene->stepSystems(dt): physics in fixed steps, contacts, node sync;
//   7. nodes removed with removeFromParent are detached and destroyed.
// Drawing is separate: render() draws the running scene as it stands, also
// while the animation is stopped, and the notification node over it.
//
// Scene switches. replaceScene() only stores the scene; the switch happens at
// the start of the next step(), never inside a callback of the old scene:
//   - the old running scene gets onExit() and touch claims are dropped;
//   - a plain scene is then entered (onEnter) and the old one destroyed;
//   - a TransitionScene is handed the old scene with setOutScene() and is
//     entered itself (it is the running scene, its incoming scene is not yet
//     entered: no timers, actions or physics run in either). Every following
//     step() calls advance(dt) on it; once isFinished(), the director takes
//     takeInScene(), destroys the transition (and the old scene it holds) and
//     enters the incoming scene, which runs from that frame on.
// A replacement asked for while a transition runs ends that transition (its
// scenes are destroyed) and proceeds in the same way.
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
    // Hands the view back to the caller; the director has none until the next setRenderView.
    std::unique_ptr<RenderView> takeRenderView() { return std::move(view_); }
    // The device frame size (768 x 1024 unless the view says otherwise).
    Size getVisibleSize() const;
    // The size the game's pictures are drawn for: their 1x pixel sizes are in
    // its units (768 x 1024 unless the game says otherwise). Where the view
    // shows one of its units on more than kHighScaleAbove device pixels,
    // pictures come from the 2x set (texture.h); checked at every frame.
    void setDesignSize(Size size);
    Size getDesignSize() const { return design_; }

    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the start of the next frame. A transition scene can be passed.
    void replaceScene(std::unique_ptr<Scene> scene);
    Scene* getRunningScene() const { return running_.get(); }
    bool hasPendingScene() const { return pending_ != nullptr; }

    // While stopped, step() runs no timers, actions or physics.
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

    // A node drawn over every scene (transitions too) and stepped with each
    // frame, its updates, timers and actions: something the player must see
    // whatever screen they are on. Null for none; reset() drops it.
    void setNotificationNode(std::unique_ptr<Node> node);
    Node* getNotificationNode() const { return notification_.get(); }

    // Touches in scene coordinates, delivered at the start of the next step.
    void queueTouchBegan(int id, Vec2 p);
    void queueTouchMoved(int id, Vec2 p);
    void queueTouchEnded(int id, Vec2 p);
    // A tap: began and ended in the same frame.
    void queueTap(Vec2 p);
    // A key pressed (EventListenerKeyboard's codes), delivered with the touches.
    void queueKey(int code, int modifiers = 0);

    // Asks the main loop to stop after this frame with the given exit status
    // (the replay runner and tools use it).
    void requestQuit(int exitStatus = 0) { quitRequested_ = true; exitStatus_ = exitStatus; }
    bool isQuitRequested() const { return quitRequested_; }
    int getExitStatus() const { return exitStatus_; }

    // Swaps the running scene at once (old one exited and handed back, new one
    // entered). The director does the transition hand-off itself (see above);
    // this is for tools that need a scene switch without a frame delay.
    std::unique_ptr<Scene> swapRunningScene(std::unique_ptr<Scene> scene);

private:
    struct QueuedTouch {
        enum Phase { Began, Moved, Ended, Key } phase;
        int id;
        Vec2 p;
    };
    void applyPendingScene();
    // The art scale the view needs, files that have come, and the margins;
    // true when it drew a new scene's margins.
    bool prepareFrame(Renderer& r);
    void advanceTransition(float dt);
    void enterRunning();
    void deliverInput();

    std::unique_ptr<RenderView> view_;
    Size design_{768.f, 1024.f};
    unsigned arrivals_ = 0;  // platform::arrivals() when last looked
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    std::unique_ptr<Node> notification_;
    std::deque<QueuedTouch> input_;
    bool animating_ = true;
    bool quitRequested_ = false;
    int exitStatus_ = 0;
    unsigned long frames_ = 0;
    double totalTime_ = 0.0;
};

}  // namespace eng
