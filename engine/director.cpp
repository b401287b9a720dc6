/*
 * Keeps one running scene and moves it on a frame at a time, with drawing split off into render().
 * Scenes are owned by the running and pending pointers: a running scene leaves through onExit(),
 * the touch dispatcher forgets its claims, and then the next scene goes through onEnter(). Input
 * only gathers in a queue between frames and is handed out inside step(), after scene changes and
 * before the scene's timers. The notification node is stepped apart from the scenes, so it goes on
 * when none is running.
 */
#include "engine/director.h"

#include <algorithm>

#include "engine/base/context.h"
#include "engine/base/deferred.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/texture.h"
#include "engine/transition/transition.h"

namespace eng {

namespace {
// The cast relies on isTransition() being true only for TransitionScene objects; null gives null.
TransitionScene* asTransition(Scene* s) {
    return s && s->isTransition() ? static_cast<TransitionScene*>(s) : nullptr;
}
}  // namespace

Director* Director::getInstance() {
    return &inContext<Director>();
}

// The scene exits before it is destroyed. The render view, the design size and the last arrivals
// count are kept.
void Director::reset() {
    FrameScope scope;
    if (running_ && running_->isRunning()) running_->onExit();
    running_.reset();
    pending_.reset();
    notification_.reset();
    input_.clear();
    TouchDispatcher::getInstance()->reset();
    animating_ = true;
    quitRequested_ = false;
    exitStatus_ = 0;
    frames_ = 0;
    totalTime_ = 0.0;
}

void Director::setRenderView(std::unique_ptr<RenderView> view) {
    view_ = std::move(view);
    // Pictures the first scene loads come from the right set at once.
    if (view_) prepareFrame(view_->renderer());
}

// A size with a zero or negative side is ignored, because prepareFrame() divides by both sides.
void Director::setDesignSize(Size size) {
    if (size.width > 0.f && size.height > 0.f) design_ = size;
}

void Director::setNotificationNode(std::unique_ptr<Node> node) { notification_ = std::move(node); }

Size Director::getVisibleSize() const {
    if (view_) return view_->getFrameSize();
    return {768.f, 1024.f};
}

void Director::enterRunning() {
    if (running_ && !running_->isRunning()) running_->onEnter(running_.get());
}

// Enters the scene at once only when none is running; otherwise it waits for the next step() like
// any replacement.
void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    enterRunning();
}

// Null is ignored. A second call before the next step() destroys the scene that was waiting.
void Director::replaceScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    pending_ = std::move(scene);
}

// A waiting replacement is left alone and still takes over at the next step(). Null leaves no
// scene running.
std::unique_ptr<Scene> Director::swapRunningScene(std::unique_ptr<Scene> scene) {
    std::unique_ptr<Scene> old = std::move(running_);
    if (old && old->isRunning()) old->onExit();
    TouchDispatcher::getInstance()->reset();
    running_ = std::move(scene);
    enterRunning();
    return old;
}

void Director::applyPendingScene() {
    if (!pending_) return;
    std::unique_ptr<Scene> old = std::move(running_);
    if (old && old->isRunning()) old->onExit();
    TouchDispatcher::getInstance()->reset();
    running_ = std::move(pending_);
    if (TransitionScene* t = asTransition(running_.get())) {
        t->setOutScene(std::move(old));
    } else {
        // A plain switch destroys the old scene before the new one is entered, so the two are
        // never live together.
        old.reset();
    }
    enterRunning();
}

void Director::advanceTransition(float dt) {
    TransitionScene* t = asTransition(running_.get());
    if (!t) return;
    t->advance(dt);
    if (!t->isFinished()) return;
    // The incoming scene has to be taken out first: assigning running_ below destroys the
    // transition, and t with it.
    std::unique_ptr<Scene> in = t->takeInScene();
    if (running_->isRunning()) running_->onExit();
    TouchDispatcher::getInstance()->reset();
    running_ = std::move(in);
    enterRunning();
}

void Director::step(float dt) {
    // While stopped, pending scenes and queued input wait too, and neither the frame count nor the
    // total time grows.
    if (!animating_) return;
    FrameScope scope;
    applyPendingScene();
    advanceTransition(dt);
    ++frames_;
    totalTime_ += dt;
    if (notification_) {
        notification_->tickScheduler(dt);
        notification_->tickActions(dt);
        notification_->sweepRemoved();
    }
    // Without a scene the queued input is dropped, so that it cannot reach a scene started later.
    if (!running_) {
        input_.clear();
        return;
    }
    deliverInput();
    if (running_) TouchDispatcher::getInstance()->advance(*running_, dt);
    // Input handlers may not replace the running scene before the frame ends,
    // but keep a plain pointer for clarity.
    Scene* scene = running_.get();
    scene->tickScheduler(dt);
    scene->tickActions(dt);
    scene->stepSystems(dt);
    scene->sweepRemoved();
}

void Director::render() {
    if (!view_) return;
    // Pictures added since the last frame are decoded together, not one by one
    // as the frame reaches them. A new scene's margins and its pictures'
    // decoding are the heavy parts of a frame: the platform gets a moment
    // after each (a page then lets the browser breathe between them, so that
    // a slow phone never sits on one long task).
    Renderer& r = view_->renderer();
    if (prepareFrame(r)) platform::breathe();
    if (TextureCache::getInstance()->decodePending()) platform::breathe();
    r.beginFrame(getVisibleSize());
    if (running_) running_->visit(r, Affine::identity());
    if (notification_) notification_->visit(r, Affine::identity());
    r.endFrame();
}

bool Director::prepareFrame(Renderer& r) {
    TextureCache* cache = TextureCache::getInstance();
    const Size visible = getVisibleSize();
    // Device pixels per design unit, by the side that is stretched more. With 2 pixels per point,
    // a 384 x 512 view and a 768 x 1024 design, both ratios are 0.5 and the result is 1.
    const float perUnit =
        r.pixelsPerPoint() * std::max(visible.width / design_.width, visible.height / design_.height);
    const int scale = perUnit > kHighScaleAbove ? kHighScale : 1;
    if (scale > 1) platform::wantPictureScale(scale);
    cache->setArtScale(scale);
    // Cached pictures are gone over only when the count has changed, so an ordinary frame skips
    // that work.
    if (const unsigned n = platform::arrivals(); n != arrivals_) {
        arrivals_ = n;
        cache->sharpenCached();
    }
    if (!r.showsMargins()) return false;
    const Scene* backdrop = running_ ? running_->backdropScene() : nullptr;
    // Asked before getMargins(), since that call may draw them and the answer would then hide that
    // this frame did the work.
    const bool drawn = !backdrop || backdrop->marginsDrawn();
    r.setMargins(backdrop ? backdrop->getMargins() : nullptr);
    return !drawn;
}

void Director::queueTouchBegan(int id, Vec2 p) { input_.push_back({QueuedTouch::Began, id, p}); }
void Director::queueTouchMoved(int id, Vec2 p) { input_.push_back({QueuedTouch::Moved, id, p}); }
void Director::queueTouchEnded(int id, Vec2 p) { input_.push_back({QueuedTouch::Ended, id, p}); }
// Uses touch id 0, so it replaces a touch with that id that is still down.
void Director::queueTap(Vec2 p) {
    queueTouchBegan(0, p);
    queueTouchEnded(0, p);
}

// A key travels in the touch queue to keep its place among the touches: the code sits in id and
// the modifiers in p.x. Shift with Ctrl is 3, stored as 3.0 and cast back to 3 in deliverInput().
void Director::queueKey(int code, int modifiers) {
    input_.push_back({QueuedTouch::Key, code, {static_cast<float>(modifiers), 0.f}});
}

void Director::deliverInput() {
    // Most frames have no touch; an empty batch would still cost a deque.
    if (input_.empty()) return;
    std::deque<QueuedTouch> batch;
    // Swapping first means that input queued by a handler lands in the emptied queue and waits for
    // the next step().
    batch.swap(input_);
    // The batch is already taken, so touches made during a transition are lost and do not reach
    // the incoming scene later.
    if (!running_ || running_->isTransition()) return;
    TouchDispatcher* d = TouchDispatcher::getInstance();
    for (const QueuedTouch& q : batch) {
        switch (q.phase) {
            case QueuedTouch::Began: d->began(*running_, q.id, q.p); break;
            case QueuedTouch::Moved: d->moved(*running_, q.id, q.p); break;
            case QueuedTouch::Ended: d->ended(*running_, q.id, q.p); break;
            case QueuedTouch::Key: d->key(*running_, q.id, static_cast<int>(q.p.x)); break;
        }
    }
}

}  // namespace eng
