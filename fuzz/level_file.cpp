// Level files: parsed by the game's loader; a file it refuses has one short
// error line, and one it takes is built as a level, comes to rest and is
// played a little, with a tap on each of its first pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "levels/level_def.h"
#include "levels/level_file.h"
#include "scenes/play/play_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    perch::levels::LevelDef def;
    std::string error;
    if (!perch::levels::parse_level(text, "levels/fuzz.json", def, error)) {
        if (error.empty() || error.find('\n') != std::string::npos || error.size() > 400) std::abort();
        return 0;
    }
    eng::testing::HeadlessEnv env;
    perch::progress::reset();
    perch::levels::set_level_def_override(1, &def);
    env.runScene(perch::createLevelScene(1));
    env.frames(10);
    if (PlayLayer* layer = perch::findPlayLayer(*env.runningScene())) {
        const auto& sprites = layer->state().piece_sprite;
        for (size_t i = 0; i < sprites.size() && i < 4; ++i) {
            env.tap(sprites[i]->getPosition());
            env.frames(5);
        }
    }
    env.frames(10);
    perch::levels::clear_level_def_overrides();
    return 0;
}
