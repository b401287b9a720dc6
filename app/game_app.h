// The one application object of the game.
#pragma once

#include "engine/app/application.h"

class GameApp : public eng::Application {
public:
    GameApp();
    ~GameApp() override;
    void initContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
