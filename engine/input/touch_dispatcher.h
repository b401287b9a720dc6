// Hands touches to the touch listeners of a scene in scene-graph priority
// order (top-most drawn first: later and higher-z nodes before earlier ones,
// children before their parent), tracks which listeners claimed each touch.
// Listeners of paused, disabled or removed nodes are skipped; a transition
// scene receives no touches.
#pragma once

#include <map>
#include <vector>

#include "engine/base/types.h"
#include "engine/input/event_listener.h"

namespace eng {

class Scene;
class EventListener;
class EventListenerTouchOneByOne;

class TouchDispatcher {
public:
    static TouchDispatcher* getInstance();
    void began(Scene& scene, int id, Vec2 p);
    void moved(Scene& scene, int id, Vec2 p);
    void ended(Scene& scene, int id, Vec2 p);
    // Time goes on for the touches that are down: a touch held still long
    // enough is a long press (onTouchHeld).
    void advance(Scene& scene, float dt);
    // A key pressed: every live keyboard listener of the scene, in priority order.
    void key(Scene& scene, int code, int modifiers);
    // Forgets every claim (scene switches).
    void reset();
    // Drops every claim held by `listener` (its node left the scene or died).
    void forgetListener(EventListener* listener);
    // Listeners of `scene` in the order a touch is offered to them.
    static std::vector<EventListenerTouchOneByOne*> listenersInPriorityOrder(Scene& scene);

private:
    struct Active {
        Touch touch{0, {}};
        std::vector<EventListenerTouchOneByOne*> claimedBy;
        float heldFor = 0.f;
        bool wandered = false;  // it went beyond kHoldReach: no long press
    };
    using Handler = std::function<void(Touch*, Event*)>;
    // Hands touch `id` to each listener that still claims it.
    void tellClaimants(int id, Handler EventListenerTouchOneByOne::*handler);

    std::map<int, Active> active_;
};

}  // namespace eng
