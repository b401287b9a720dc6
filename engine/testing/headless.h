// Headless test environment. Constructing a HeadlessEnv gives a fresh engine:
//   - the director reset, with a null render view of `frame` (the visible size);
//   - RecordingAudio and an empty MemoryStore installed as the instances;
//   - the log captured and not echoed (eng::logsink, log_capture.h), the capture cleared;
//   - the search path set to the assets folder, the texture cache emptied;
//   - the random source seeded with `seed`.
// A test then builds its scene, runs it and steps frames of exactly 1/60 s:
//
//   eng::testing::HeadlessEnv env;
//   env.runScene(MyLayer::createScene());
//   env.tap({100, 200});          // delivered by the next frame
//   env.frames(30);               // half a second
//   EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
//
// The destructor resets the director (the scene is destroyed) so that the
// next test starts clean.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/base/frame.h"
#include "engine/base/types.h"
#include "engine/store/store.h"
#include "engine/testing/log_capture.h"

namespace eng {
class Scene;
}

namespace eng::testing {

class HeadlessEnv {
public:
    explicit HeadlessEnv(Size frame = {768, 1024}, uint64_t seed = 1);
    ~HeadlessEnv();
    HeadlessEnv(const HeadlessEnv&) = delete;
    HeadlessEnv& operator=(const HeadlessEnv&) = delete;

    // The instances installed by the constructor (valid unless a test installs others).
    RecordingAudio& audio();
    MemoryStore& store();

    // Runs `scene` as the first scene (entered at once).
    Scene* runScene(std::unique_ptr<Scene> scene);
    Scene* runningScene() const;

    // Steps the director `seconds` of game time in frames (rounded
    // to the nearest whole frame).
    void run(float seconds);
    void frames(int n);
    void frame() { frames(1); }

    // Queued, delivered by the next frame.
    void tap(Vec2 p);
    void touchBegan(Vec2 p, int id = 0);
    void touchMoved(Vec2 p, int id = 0);
    void touchEnded(Vec2 p, int id = 0);

    // Captured log lines since the constructor (or logsink::clear()).
    bool logged(const std::string& line) const;

    // Draws the running scene with the headless software renderer (the picture
    // `perch --headless --screenshot` gives) and writes it as a PNG; the
    // director keeps its own view.
    bool saveScreenshot(const std::string& path);

private:
    RecordingAudio* audio_;
    MemoryStore* store_;
};

// The assets/ folder of the source tree.
std::string assetsDir();

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes a plain-coloured w x h PNG (test images); false on failure.
bool writeSolidPng(const std::string& path, int w, int h, Color4B color = {255, 255, 255, 255});

}  // namespace eng::testing
