// What a real level costs, headless and without drawing:
//   BM_LevelAttempt/N      one untouched attempt of level N: the scene built,
//                          then the countdown's 40.5 s of frames;
//   BM_LevelEngineFrame/N  the engine's whole frame (scheduler, actions,
//                          particles, physics, node sync) over the first 5 s
//                          of level N, while its pile settles;
//   BM_LevelBareChipmunk/N Chipmunk alone stepping the very same bodies and
//                          shapes (copied out of that level's space, with the
//                          same solver settings) for the same 5 s.
// Level 10 is the heaviest attempt: its heap of sixteen crossed-beam pieces
// tumbles for three and a half seconds before it sleeps.
//
//   bench_level_frame --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <map>
#include <memory>
#include <vector>

#include "app/progress.h"
#include "app/rules.h"
#include "engine/director.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless.h"
#include "scenes/play/play_layer.h"

namespace {

constexpr int kAttemptFrames =
    static_cast<int>(perch::rules::kCountdownSeconds * eng::kFramesPerSecond);  // 40.5 s
constexpr int kSettleFrames = 5 * eng::kFramesPerSecond;
// Chipmunk alone takes the steps the physics world takes: one frame each.
constexpr double kBareStep = eng::kFrameSeconds;

std::unique_ptr<eng::Scene> levelScene(int n) {
    perch::progress::reset();
    return perch::createLevelScene(n);
}

// A plain Chipmunk space holding copies of every body and shape of `from`.
class BareCopy {
public:
    explicit BareCopy(cpSpace* from) : space_(cpSpaceNew()) {
        cpSpaceSetIterations(space_, cpSpaceGetIterations(from));
        cpSpaceSetGravity(space_, cpSpaceGetGravity(from));
        cpSpaceSetCollisionSlop(space_, cpSpaceGetCollisionSlop(from));
        cpSpaceSetCollisionBias(space_, cpSpaceGetCollisionBias(from));
        cpSpaceSetSleepTimeThreshold(space_, cpSpaceGetSleepTimeThreshold(from));
        cpSpaceSetIdleSpeedThreshold(space_, cpSpaceGetIdleSpeedThreshold(from));
        cpSpaceSetDamping(space_, cpSpaceGetDamping(from));
        bodies_[cpSpaceGetStaticBody(from)] = cpSpaceGetStaticBody(space_);
        cpSpaceEachBody(from, copyBody, this);
        cpSpaceEachShape(from, copyShape, this);
    }
    ~BareCopy() {
        for (cpShape* s : shapes_) {
            cpSpaceRemoveShape(space_, s);
            cpShapeFree(s);
        }
        for (auto& [orig, b] : bodies_) {
            if (b == cpSpaceGetStaticBody(space_)) continue;
            cpSpaceRemoveBody(space_, b);
            cpBodyFree(b);
        }
        cpSpaceFree(space_);
    }
    cpSpace* space() const { return space_; }
    int shapeCount() const { return static_cast<int>(shapes_.size()); }

private:
    static void copyBody(cpBody* b, void* data) {
        auto* self = static_cast<BareCopy*>(data);
        cpBody* c = nullptr;
        switch (cpBodyGetType(b)) {
            case CP_BODY_TYPE_DYNAMIC: c = cpBodyNew(cpBodyGetMass(b), cpBodyGetMoment(b)); break;
            case CP_BODY_TYPE_KINEMATIC: c = cpBodyNewKinematic(); break;
            case CP_BODY_TYPE_STATIC: c = cpBodyNewStatic(); break;
        }
        cpSpaceAddBody(self->space_, c);
        cpBodySetCenterOfGravity(c, cpBodyGetCenterOfGravity(b));
        cpBodySetPosition(c, cpBodyGetPosition(b));
        cpBodySetAngle(c, cpBodyGetAngle(b));
        cpBodySetVelocity(c, cpBodyGetVelocity(b));
        cpBodySetAngularVelocity(c, cpBodyGetAngularVelocity(b));
        self->bodies_[b] = c;
    }
    static void copyShape(cpShape* s, void* data) {
        auto* self = static_cast<BareCopy*>(data);
        cpBody* body = self->bodies_.at(cpShapeGetBody(s));
        cpShape* c = nullptr;
        const auto* engineShape = static_cast<const eng::PhysicsShape*>(cpShapeGetUserData(s));
        if (engineShape && engineShape->isCircle()) {
            c = cpCircleShapeNew(body, cpCircleShapeGetRadius(s), cpCircleShapeGetOffset(s));
        } else {
            std::vector<cpVect> v(static_cast<size_t>(cpPolyShapeGetCount(s)));
            for (size_t i = 0; i < v.size(); ++i) v[i] = cpPolyShapeGetVert(s, static_cast<int>(i));
            c = cpPolyShapeNewRaw(body, static_cast<int>(v.size()), v.data(), cpPolyShapeGetRadius(s));
        }
        cpShapeSetFriction(c, cpShapeGetFriction(s));
        cpShapeSetElasticity(c, cpShapeGetElasticity(s));
        cpShapeSetSurfaceVelocity(c, cpShapeGetSurfaceVelocity(s));
        cpShapeSetSensor(c, cpShapeGetSensor(s));
        cpShapeSetFilter(c, cpShapeGetFilter(s));
        cpSpaceAddShape(self->space_, c);
        self->shapes_.push_back(c);
    }

    cpSpace* space_;
    std::map<cpBody*, cpBody*> bodies_;
    std::vector<cpShape*> shapes_;
};

// Whether any body of `space` is awake (so that the two sides can be seen to
// simulate the same settling).
bool anyAwake(cpSpace* space) {
    bool awake = false;
    cpSpaceEachBody(
        space,
        [](cpBody* b, void* data) {
            if (cpBodyGetType(b) == CP_BODY_TYPE_DYNAMIC && !cpBodyIsSleeping(b)) *static_cast<bool*>(data) = true;
        },
        &awake);
    return awake;
}

void perFrame(benchmark::State& state, int frames) {
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LevelAttempt(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto* d = eng::Director::getInstance();
    for (auto _ : state) {
        d->reset();
        d->runWithScene(levelScene(n));
        for (int f = 0; f < kAttemptFrames; ++f) d->step(eng::kFrameSeconds);
    }
}

void BM_LevelEngineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto* d = eng::Director::getInstance();
    // Once, untimed: the frames in which the pile was still awake.
    int awakeFrames = 0;
    d->reset();
    auto* space = static_cast<cpSpace*>(env.runScene(levelScene(n))->getPhysicsWorld()->cpSpaceHandle());
    for (int f = 0; f < kSettleFrames; ++f) {
        d->step(eng::kFrameSeconds);
        awakeFrames += anyAwake(space);
    }
    for (auto _ : state) {
        state.PauseTiming();
        d->reset();
        d->runWithScene(levelScene(n));
        state.ResumeTiming();
        for (int f = 0; f < kSettleFrames; ++f) d->step(eng::kFrameSeconds);
    }
    perFrame(state, kSettleFrames);
    state.counters["awake_frames"] = awakeFrames;
}

void BM_LevelBareChipmunk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto* d = eng::Director::getInstance();
    d->reset();
    eng::Scene* scene = env.runScene(levelScene(n));
    auto* from = static_cast<cpSpace*>(scene->getPhysicsWorld()->cpSpaceHandle());
    int shapes = 0, awakeFrames = 0;
    {
        BareCopy once(from);
        for (int f = 0; f < kSettleFrames; ++f) {
            cpSpaceStep(once.space(), kBareStep);
            awakeFrames += anyAwake(once.space());
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<BareCopy>(from);
        shapes = bare->shapeCount();
        state.ResumeTiming();
        for (int f = 0; f < kSettleFrames; ++f) cpSpaceStep(bare->space(), kBareStep);
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
    perFrame(state, kSettleFrames);
    state.counters["shapes"] = shapes;
    state.counters["awake_frames"] = awakeFrames;
}

}  // namespace

BENCHMARK(BM_LevelAttempt)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelEngineFrame)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelBareChipmunk)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
