// The one application object of the game: the engine calls it before the
// rendering context is made, when launching has finished, and when the app
// goes to the background and comes back.
#pragma once

#include <string>

#include "engine/app/application.h"

class GameApp : public eng::Application {
public:
    // Bits per channel and buffer the game asks of the rendering context.
    struct ContextAttrs {
        int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    };

    GameApp();
    ~GameApp() override;
    void initContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    const ContextAttrs& contextAttrs() const { return context_attrs_; }

private:
    ContextAttrs context_attrs_;
    // The temporary folder a replay saves into, removed with the app ("" = none).
    std::string scratch_dir_;
};
