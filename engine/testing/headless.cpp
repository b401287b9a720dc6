/*
 * Sets up the engine's process-wide singletons for a test and drives them by hand. The HeadlessEnv
 * constructor swaps in recording audio and a memory store, keeping plain pointers to both while
 * the singletons own them. Touches are queued on the director and take effect once frames() steps
 * it, so a test queues input first, then steps, then checks audio, store or log. As the state is
 * shared, two environments alive at once would disturb each other.
 */
#include "engine/testing/headless.h"

#include <ftw.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/director.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/texture.h"

namespace eng::testing {

std::string assetsDir() {
#ifdef PERCH_ASSETS_DIR
    return PERCH_ASSETS_DIR;
#else
    // Relative, so it depends on the folder the test is started from.
    return "assets";
#endif
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/perch-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy. On failure path_ stays empty, which the destructor checks before deleting.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
}

// FTW_DEPTH visits a folder's contents before the folder, since remove() only deletes empty
// folders. FTW_PHYS doesn't follow links, so a link is removed but its target stays.
TempDir::~TempDir() {
    if (path_.empty()) return;
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

bool writeSolidPng(const std::string& path, int w, int h, Color4B c) {
    // A negative side counts as 0. Four bytes a pixel: 2 x 3 gives 24.
    std::vector<uint8_t> px(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return savePng(path, w, h, px);
}

HeadlessEnv::HeadlessEnv(Size frame, uint64_t seed) {
    logsink::setQuiet(true);
    logsink::clear();
    Director* d = Director::getInstance();
    d->reset();
    d->setRenderView(createNullRenderView(frame, "test"));
    auto audio = std::make_unique<RecordingAudio>();
    // Taken before the move, which leaves the unique_ptr null.
    audio_ = audio.get();
    AudioEngine::setInstance(std::move(audio));
    auto store = std::make_unique<MemoryStore>();
    store_ = store.get();
    KeyValueStore::setInstance(std::move(store));
    FileUtils::getInstance()->setSearchPaths({assetsDir()});
    TextureCache::getInstance()->removeAllTextures();
    TouchDispatcher::getInstance()->reset();
    randomSeed(seed);
}

HeadlessEnv::~HeadlessEnv() { Director::getInstance()->reset(); }

RecordingAudio& HeadlessEnv::audio() { return *audio_; }
MemoryStore& HeadlessEnv::store() { return *store_; }

Scene* HeadlessEnv::runScene(std::unique_ptr<Scene> scene) {
    Director* d = Director::getInstance();
    d->runWithScene(std::move(scene));
    return d->getRunningScene();
}

Scene* HeadlessEnv::runningScene() const { return Director::getInstance()->getRunningScene(); }

void HeadlessEnv::run(float seconds) {
    // Rounding matters: 0.7f is slightly under 0.7, so at 60 frames a second the product is just
    // below 42 and truncation would run 41.
    frames(static_cast<int>(std::lround(static_cast<double>(seconds) * kFramesPerSecond)));
}

void HeadlessEnv::frames(int n) {
    Director* d = Director::getInstance();
    for (int i = 0; i < n; ++i) d->step(kFrameSeconds);
}

void HeadlessEnv::tap(Vec2 p) { Director::getInstance()->queueTap(p); }
void HeadlessEnv::touchBegan(Vec2 p, int id) { Director::getInstance()->queueTouchBegan(id, p); }
void HeadlessEnv::touchMoved(Vec2 p, int id) { Director::getInstance()->queueTouchMoved(id, p); }
void HeadlessEnv::touchEnded(Vec2 p, int id) { Director::getInstance()->queueTouchEnded(id, p); }

bool HeadlessEnv::logged(const std::string& line) const { return logsink::contains(line); }

bool HeadlessEnv::saveScreenshot(const std::string& path) {
    Director* d = Director::getInstance();
    std::string error;
    // Created before the director's view is taken, so a failure returns with the director
    // unchanged.
    auto view = platform::createRenderView(d->getVisibleSize(), "test", true, error);
    if (!view) {
        log("%s", error.c_str());
        return false;
    }
    // Draw through the offscreen view, then put the usual view back.
    auto previous = d->takeRenderView();
    d->setRenderView(std::move(view));
    d->render();
    bool ok = d->getRenderView()->renderer().saveScreenshot(path);
    d->setRenderView(std::move(previous));
    return ok;
}

}  // namespace eng::testing
