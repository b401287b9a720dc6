#include "engine/app/application.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/app/window_loop.h"
#include "engine/audio/audio.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene_dump.h"
#include "engine/store/store.h"

namespace eng {
namespace {

LaunchOptions& options() {
    static LaunchOptions o;
    return o;
}

// An hour of game time.
constexpr long kHeadlessLimit = 60L * 60 * kFramesPerSecond;

std::string exeDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool isDir(const std::string& p) { return ::access(p.c_str(), R_OK | X_OK) == 0; }

}  // namespace

void setDefaultSearchPaths() {
    FileUtils* fu = FileUtils::getInstance();
    if (!fu->getSearchPaths().empty()) return;
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("PERCH_ASSETS_DIR")) candidates.emplace_back(env);
    const std::string dir = exeDir();
    candidates.push_back(dir + "/assets");
#ifdef PERCH_DATA_FROM_BIN
    candidates.push_back(dir + "/" PERCH_DATA_FROM_BIN "/assets");
#endif
#ifdef PERCH_SOURCE_ASSETS_DIR
    candidates.emplace_back(PERCH_SOURCE_ASSETS_DIR);
#endif
    for (const auto& c : candidates) {
        if (isDir(c)) {
            fu->setSearchPaths({c});
            return;
        }
    }
    std::string looked;
    for (const auto& c : candidates) looked += (looked.empty() ? "" : ", ") + c;
    log("assets folder not found (looked in %s)", looked.c_str());
}

namespace {

// Exactly the requested number of fixed frames; the last one is drawn only
// for a screenshot. Without --frames: one frame for a screenshot or a scene
// dump, else until the game asks to quit (an hour of game time at most).
void runHeadless(Director& d, const LaunchOptions& o) {
    const bool snapshot = !o.screenshot.empty() || !o.dumpScene.empty();
    const long frames = o.frames > 0 ? o.frames : snapshot ? 1 : kHeadlessLimit;
    long i = 0;
    for (; i < frames && !d.isQuitRequested(); ++i) d.step(kFrameSeconds);
    if (i == kHeadlessLimit && o.frames <= 0) log("headless run stopped after an hour of game time");
    if (!o.screenshot.empty()) d.render();
}

// The --screenshot and --dump-scene of the last frame; 2 when one cannot be written.
int writeLastFrame(Director& d, const LaunchOptions& o) {
    if (!o.screenshot.empty() && d.getRenderView() &&
        !d.getRenderView()->renderer().saveScreenshot(o.screenshot)) {
        std::fprintf(stderr, "perch: cannot write the screenshot '%s'\n", o.screenshot.c_str());
        return 2;
    }
    if (!o.dumpScene.empty() && !writeSceneDump(d.getRunningScene(), o.dumpScene)) {
        std::fprintf(stderr, "perch: cannot write the scene dump '%s'\n", o.dumpScene.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

const LaunchOptions& currentLaunchOptions() { return options(); }

std::unique_ptr<RenderView> createRenderView(const std::string& title) {
    const LaunchOptions& o = options();
    std::string error;
    auto view = platform::createRenderView(o.device, title, o.headless, error);
    if (!view) log("%s", error.c_str());
    return view;
}

int Application::run(const LaunchOptions& opts) {
    options() = opts;
    const LaunchOptions& o = options();
    std::string error;
    if (!platform::initVideo(o.headless, error)) {
        std::fprintf(stderr, "perch: %s\n", error.c_str());
        return 2;
    }
    setDefaultSearchPaths();
    if (!o.dataDir.empty())
        KeyValueStore::setInstance(std::make_unique<FileStore>(o.dataDir + "/progress.json"));
    AudioEngine::setInstance(o.headless ? std::make_unique<RecordingAudio>() : platform::createAudio());

    // The app says what rendering context it would like before the view is
    // made (the renderers here choose their own pixel format).
    initContextAttrs();
    Director* d = Director::getInstance();
    // The view exists before the app starts, so the first scene sees the
    // device size.
    auto view = platform::createRenderView(o.device, "Perch", o.headless, error);
    if (!view) {
        std::fprintf(stderr, "perch: %s\n", error.c_str());
        platform::shutdownVideo();
        return 2;
    }
    d->setRenderView(std::move(view));
    if (!o.screenshot.empty()) platform::keepFramesForScreenshot(*d->getRenderView());

    int status = 0;
    if (!applicationDidFinishLaunching()) {
        std::fprintf(stderr, "perch: the app failed to start\n");
        status = 1;
    } else if (o.headless) {
        runHeadless(*d, o);
    } else {
        platform::AppEvents events;
        events.enterBackground = [this] { applicationDidEnterBackground(); };
        events.enterForeground = [this] { applicationWillEnterForeground(); };
        PlatformLoopHost host;
        runWindowLoop(*d, host, std::move(events), o.frames);
    }
    if (status == 0) status = writeLastFrame(*d, o);
    if (status == 0 && d->isQuitRequested()) status = d->getExitStatus();

    d->reset();
    // Whatever was set and not yet flushed is kept too.
    if (KeyValueStore::hasInstance()) KeyValueStore::getInstance()->flush();
    d->setRenderView(nullptr);
    AudioEngine::setInstance(nullptr);
    platform::shutdownVideo();
    return status;
}

}  // namespace eng
