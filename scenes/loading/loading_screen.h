// The short loading view of a level whose art has not come yet (the browser
// fetches the levels' art in the background once the title shows): the
// title's sky with the title's drop figure bobbing, until the files are in;
// then the level fades in as from the level select. While it waits, the page
// knows (eng::awaitLaterAssets) and says so if the files could not be
// fetched, with a button that tries again.
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/layer.h"

// The scene `make` builds, at once when the levels' art is there (always on
// the desktop), else a loading view that builds it when the art has come.
std::unique_ptr<eng::Scene> sceneWhenLevelArtReady(std::function<std::unique_ptr<eng::Scene>()> make);

class LoadingScreen : public eng::Layer {
public:
    explicit LoadingScreen(std::function<std::unique_ptr<eng::Scene>()> make);
    ~LoadingScreen() override;
    bool init() override;
    void update(float dt) override;

private:
    std::function<std::unique_ptr<eng::Scene>()> make_;
    bool done_ = false;
};
