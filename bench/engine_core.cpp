// Engine core frame costs:
//   BM_Frame500SpritesWithActions  one director step of 500 sprites each running
//                                  a repeating sequence of actions (no drawing);
//   BM_SoftwareFrame100Sprites     one step plus a headless software-rendered
//                                  768 x 1024 frame of 100 textured sprites.
// Run: build/bench_engine_core --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "engine/action/action.h"
#include "engine/base/file_utils.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"

using namespace eng;

namespace {

// One round lasts 4.5 d, since the Spawn runs its two actions together and the delay takes half:
// 0.45 s for i = 0 and 0.72 s for i = 6. The seven lengths keep the sprites from all changing
// action on the same frame. JumpTo and the last ScaleTo have absolute targets, so repeating
// neither drifts nor grows a sprite.
std::unique_ptr<FiniteTimeAction> wiggle(int i) {
    float d = 0.1f + 0.01f * static_cast<float>(i % 7);
    return Sequence::create(actions(
        Spawn::create(actions(MoveBy::create(d, {10, 5}), RotateTo::create(d, 15))),
        JumpTo::create(d, {static_cast<float>(i % 700), 300}, 20, 2),
        EaseBackOut::create(ScaleTo::create(d, 1.2f, 0.8f)), DelayTime::create(d / 2),
        ScaleTo::create(d, 1.f)));
}

// Adds to the running scene, so the caller must have run one first.
Scene* buildScene(int count, bool textured, const testing::TempDir& dir) {
    Scene* scene = Director::getInstance()->getRunningScene();
    Layer* layer = scene->addChild(Layer::create());
    for (int i = 0; i < count; ++i) {
        Sprite* s = layer->addChild(textured ? Sprite::create(i % 2 ? "box.png" : "plank.png")
                                             : Sprite::create(),
                                    i % 3);
        // The remainders keep x in 40 to 739 and y in 40 to 989, inside the 768 x 1024 frame; i =
        // 20 lands at (80, 150).
        s->setPosition(static_cast<float>(40 + (i * 37) % 700), static_cast<float>(40 + (i * 53) % 950));
        s->setRotation(static_cast<float>((i * 29) % 360));
        // Stays between 150 and 249, so each sprite is partly transparent and has to be blended.
        s->setOpacity(static_cast<uint8_t>(150 + i % 100));
        s->runAction(RepeatForever::create(wiggle(i)));
    }
    (void)dir;
    return scene;
}

void BM_Frame500SpritesWithActions(benchmark::State& state) {
    testing::HeadlessEnv env;
    testing::TempDir dir;
    env.runScene(Scene::create());
    buildScene(500, false, dir);
    // Ten untimed frames let the actions get going before measuring.
    env.frames(10);
    Director* d = Director::getInstance();
    // A fixed step makes the simulated time per iteration the same however fast the machine is.
    for (auto _ : state) d->step(eng::kFrameSeconds);
}
BENCHMARK(BM_Frame500SpritesWithActions)->Unit(benchmark::kMillisecond);

void BM_SoftwareFrame100Sprites(benchmark::State& state) {
    testing::HeadlessEnv env;
    testing::TempDir dir;
    testing::writeSolidPng(dir.file("box.png"), 96, 96, {180, 120, 60, 255});
    testing::writeSolidPng(dir.file("plank.png"), 240, 30, {150, 200, 240, 200});
    // Needed before the sprites are built, as they name their pictures without a directory.
    FileUtils::getInstance()->addSearchPath(dir.path());
    std::string err;
    auto view = platform::createRenderView({768, 1024}, "bench", true, err);
    if (!view) {
        state.SkipWithError(err.c_str());
        // SkipWithError does not leave the function, so the return is needed.
        return;
    }
    Director::getInstance()->setRenderView(std::move(view));
    env.runScene(Scene::create());
    Scene* scene = buildScene(100, true, dir);
    // A full-screen background, as every game screen has.
    testing::writeSolidPng(dir.file("bg.png"), 768, 1024, {90, 160, 230, 255});
    // Order -1 puts it behind the layer of sprites, though it is added later.
    Sprite* bg = scene->addChild(Sprite::create("bg.png"), -1);
    bg->setPosition(384, 512);
    Director* d = Director::getInstance();
    // The first step and draw are left untimed, so one-time costs stay out of the figure.
    d->step(eng::kFrameSeconds);
    d->render();
    for (auto _ : state) {
        d->step(eng::kFrameSeconds);
        d->render();
    }
}
BENCHMARK(BM_SoftwareFrame100Sprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
