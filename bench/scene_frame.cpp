// The engine's own share of a frame, no drawing:
//   BM_RestingLevelFrame  one director step of level 23 once its pile rests
//                         (physics asleep: what is left is the scene graph's
//                         walk, the countdown, the fall watch and the night
//                         sky's pulses);
//   BM_IdleTreeFrame      one step of a tree of `n` sprites in groups of ten
//                         under plain nodes, one in ten pulsing, nothing else
//                         to tick.
// Run: build/bench_scene_frame --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "app/progress.h"
#include "engine/action/action.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"
#include "scenes/play/play_layer.h"

namespace {

void BM_RestingLevelFrame(benchmark::State& state) {
    eng::testing::HeadlessEnv env;
    perch::progress::reset();
    lvl = 23;
    env.runScene(PlayLayer::createScene());
    // The pile is asleep after half a second; the countdown runs out at
    // 40.5 s, so stay well inside it and start over when it nears.
    constexpr int kSettle = 60, kLast = 2300;
    auto* d = eng::Director::getInstance();
    for (int i = 0; i < kSettle; ++i) d->step(eng::kFrameSeconds);
    int frame = kSettle;
    for (auto _ : state) {
        if (++frame > kLast) {
            state.PauseTiming();
            d->reset();
            d->runWithScene(PlayLayer::createScene());
            for (int i = 0; i < kSettle; ++i) d->step(eng::kFrameSeconds);
            frame = kSettle;
            state.ResumeTiming();
        }
        d->step(eng::kFrameSeconds);
    }
}
BENCHMARK(BM_RestingLevelFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleTreeFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    eng::Scene* scene = env.runScene(eng::Scene::create());
    eng::Layer* layer = scene->addChild(eng::Layer::create());
    eng::Node* group = nullptr;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) group = layer->addChild(eng::Node::create());
        eng::Sprite* s = group->addChild(eng::Sprite::create(), i % 3);
        s->setPosition(static_cast<float>(i % 700), static_cast<float>(i % 900));
        if (i % 10 == 0)
            s->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::actions(eng::ScaleTo::create(0.5f, 1.2f), eng::ScaleTo::create(0.5f, 1.f)))));
    }
    auto* d = eng::Director::getInstance();
    d->step(eng::kFrameSeconds);
    for (auto _ : state) d->step(eng::kFrameSeconds);
}
BENCHMARK(BM_IdleTreeFrame)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
