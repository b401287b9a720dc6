// Headless test environment: null render view of a chosen size, recording
// audio, in-memory store (or a file store in a temp dir), captured log,
// asset search path, fixed random seed, and a fresh director.
#pragma once

#include <string>

#include "engine/audio/audio.h"
#include "engine/base/types.h"
#include "engine/store/store.h"

namespace eng::testing {

class HeadlessEnv {
public:
    explicit HeadlessEnv(Size frame = {768, 1024}, uint64_t seed = 1);
    ~HeadlessEnv();
    RecordingAudio& audio();
    MemoryStore& store();
    // Steps the director `seconds` of game time in frames of 1/60 s.
    void run(float seconds);
    void frames(int n);
    void tap(Vec2 p);  // queued, delivered by the next frame
};

// The assets/ folder of the source tree.
std::string assetsDir();

}  // namespace eng::testing
