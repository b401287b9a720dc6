// Hands touches to the touch listeners of a scene in scene-graph priority
// order (top-most drawn first), tracks which listener claimed each touch.
#pragma once

#include <map>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Scene;
class EventListenerTouchOneByOne;

class TouchDispatcher {
public:
    static TouchDispatcher* getInstance();
    void began(Scene& scene, int id, Vec2 p);
    void moved(Scene& scene, int id, Vec2 p);
    void ended(Scene& scene, int id, Vec2 p);
    // Forgets every claim (scene switches).
    void reset();
    // Listeners of `scene` in the order a touch is offered to them.
    static std::vector<EventListenerTouchOneByOne*> listenersInPriorityOrder(Scene& scene);
};

}  // namespace eng
