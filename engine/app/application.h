// The app object the launcher drives: launching finished, then the real main
// loop (window, input, fixed 1/60 s frames from clamped wall time) with the
// calls for going to the background and coming back.
#pragma once

#include <memory>
#include <string>

#include "engine/base/types.h"

namespace eng {

struct LaunchOptions {
    Size device{768, 1024};      // device frame size = visible size
    bool headless = false;       // dummy video driver, offscreen software rendering
    std::string screenshot;      // write this PNG after `frames` frames, then quit
    std::string dumpScene;       // write the scene's nodes and bodies as JSON there, likewise
    int frames = -1;             // frames to run (-1: until the window closes or a quit)
    std::string dataDir;         // key-value store folder ("" = default)
};

class Application {
public:
    virtual ~Application() = default;
    // Called first, before the render view is made: the rendering context
    // the app would like. The renderers here choose their own pixel format.
    virtual void initContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Sets up the platform (store from --data-dir, audio, asset search path),
    // creates the render view (so the first scene already sees the device
    // size), calls applicationDidFinishLaunching and runs the loop: in a
    // window, runWindowLoop (window_loop.h); headless, exactly `frames`
    // frames (one with a screenshot or scene dump and no --frames, else until
    // Director::requestQuit). Stops after a frame that requested a quit and
    // returns its status; 2 when the platform cannot start or the screenshot
    // or scene dump cannot be written.
    int run(const LaunchOptions& options);
};

// The options of the running launch (the game asks for --headless and --data-dir).
const LaunchOptions& currentLaunchOptions();

// Searches the assets folder for files, unless search paths are set
// already: $PERCH_ASSETS_DIR, beside the binary, in the data folder of an
// installed copy (share/perch/assets next to its bin/), or in the source
// tree the binary was built from, wherever the build folder is. The launch
// does it before the app starts; the game's options ask for it earlier, to
// read what they check a value against.
void setDefaultSearchPaths();

// The platform render view for the current launch options with the given
// title, for an app started without run() (as tests start the game); run()
// makes the view before the app starts.
std::unique_ptr<class RenderView> createRenderView(const std::string& title);

}  // namespace eng
