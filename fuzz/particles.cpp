// Particle files: parsed, and a system of what they give run and drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/testing/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::testing::HeadlessEnv env;
    eng::ParticleConfig config;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Text that is refused ends the run before a scene is built; the file name is only a label for
    // the parser.
    if (!eng::parseParticleConfig(text, "fuzz.plist", config)) return 0;
    auto scene = eng::Scene::create();
    auto layer = eng::Layer::create();
    auto system = eng::ParticleSystem::createWithConfig(config, nullptr);
    system->setPosition(384.f, 512.f);
    layer->addChild(std::move(system));
    scene->addChild(std::move(layer));
    env.runScene(std::move(scene));
    // Values that parse can still cause trouble once used, so the system has to run for some
    // frames.
    env.frames(30);
    return 0;
}
