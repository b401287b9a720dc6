// What a frame of a level costs: the engine's full frame (scheduler, actions,
// physics, node sync; no drawing) against Chipmunk stepping the same bodies
// on its own, and a whole 40.5 s level attempt run headless.
//
//   bench_physics_frame --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <memory>
#include <vector>

#include "app/rules.h"
#include "engine/action/action.h"
#include "engine/director.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"

namespace {

// Frames per measured run: the pile drops its 2 points, settles and rests.
constexpr int kSettleFrames = 2 * eng::kFramesPerSecond;
constexpr int kAttemptFrames =
    static_cast<int>(perch::rules::kCountdownSeconds * eng::kFramesPerSecond);  // 40.5 s
// Chipmunk alone takes the steps the physics world takes: one frame each.
constexpr double kBareStep = eng::kFrameSeconds;

struct Piece {
    float x, y, w, h;
    bool wedge;
};

// A brick wall of `n` pieces on a ground strip whose top is at y = 100: rows
// of five 100 x 50 bricks, every third piece a wedge-topped brick (a
// polygon), each let go 2 points above its resting place.
std::vector<Piece> pile(int n) {
    std::vector<Piece> v;
    for (int i = 0; i < n; ++i) {
        int row = i / 5, col = i % 5;
        float x = 184.f + 100.f * col + (row % 2 ? 50.f : 0.f);
        float y = 100.f + 25.f + 50.f * row + 2.f * (row + 1);
        v.push_back({x, y, 98.f, 50.f, i % 3 == 2});
    }
    return v;
}

std::vector<eng::Vec2> wedgeBrick(float w, float h) {
    return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 4}, {0, h / 2}, {-w / 2, h / 4}};
}

// The engine's side: a physics scene like a level's, with a countdown timer,
// a per-frame update and a pulsing decoration running alongside the pile.
class LevelLike : public eng::Layer {
public:
    int ticks = 0;
    bool init() override {
        if (!Layer::init()) return false;
        schedule([this](float) { ++ticks; }, 0.5f, "pr");
        scheduleUpdate();
        return true;
    }
    void update(float) override { ++ticks; }
};

std::unique_ptr<eng::Scene> buildScene(int n) {
    auto scene = eng::Scene::createWithPhysics();
    scene->getPhysicsWorld()->setGravity(perch::rules::kGravity);
    auto layer = std::make_unique<LevelLike>();
    layer->init();
    auto sun = eng::Sprite::create();
    sun->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::actions(eng::ScaleTo::create(1.f, 1.f), eng::ScaleTo::create(1.f, 1.02f)))));
    layer->addChild(std::move(sun));
    auto ground = eng::Sprite::create();
    ground->setPosition(384.f, 50.f);
    auto gb = eng::PhysicsBody::createBox({748.f, 100.f});
    gb->setDynamic(false);
    ground->setPhysicsBody(std::move(gb));
    layer->addChild(std::move(ground));
    for (const Piece& p : pile(n)) {
        auto s = eng::Sprite::create();
        s->setPosition(p.x, p.y);
        std::unique_ptr<eng::PhysicsBody> b;
        if (p.wedge) {
            auto pts = wedgeBrick(p.w, p.h);
            b = eng::PhysicsBody::create();
            b->addPolygon(pts.data(), static_cast<int>(pts.size()));
        } else {
            b = eng::PhysicsBody::createBox({p.w, p.h});
        }
        s->setPhysicsBody(std::move(b));
        layer->addChild(std::move(s));
    }
    scene->addChild(std::move(layer));
    return scene;
}

// Chipmunk alone, with the same solver settings and the same bodies.
struct BareSpace {
    cpSpace* space = nullptr;
    std::vector<cpBody*> bodies;
    std::vector<cpShape*> shapes;

    BareSpace(int n, const cpSpace* like) {
        space = cpSpaceNew();
        cpSpaceSetIterations(space, cpSpaceGetIterations(const_cast<cpSpace*>(like)));
        cpSpaceSetCollisionSlop(space, cpSpaceGetCollisionSlop(const_cast<cpSpace*>(like)));
        cpSpaceSetSleepTimeThreshold(space, cpSpaceGetSleepTimeThreshold(const_cast<cpSpace*>(like)));
        cpSpaceSetGravity(space, cpv(perch::rules::kGravity.x, perch::rules::kGravity.y));
        cpShape* g = cpBoxShapeNew2(cpSpaceGetStaticBody(space), cpBBNew(10, 0, 758, 100), 0);
        cpShapeSetFriction(g, 0.5);
        cpShapeSetElasticity(g, 0.5);
        cpSpaceAddShape(space, g);
        shapes.push_back(g);
        for (const Piece& p : pile(n)) {
            std::vector<cpVect> v;
            if (p.wedge)
                for (auto q : wedgeBrick(p.w, p.h)) v.push_back(cpv(q.x, q.y));
            else
                v = {cpv(-p.w / 2, -p.h / 2), cpv(p.w / 2, -p.h / 2), cpv(p.w / 2, p.h / 2), cpv(-p.w / 2, p.h / 2)};
            double area = cpAreaForPoly(static_cast<int>(v.size()), v.data(), 0);
            double mass = 0.1 * area;
            cpVect c = cpCentroidForPoly(static_cast<int>(v.size()), v.data());
            cpBody* b = cpSpaceAddBody(
                space, cpBodyNew(mass, cpMomentForPoly(mass, static_cast<int>(v.size()), v.data(), cpvneg(c), 0)));
            cpBodySetCenterOfGravity(b, c);
            cpBodySetPosition(b, cpv(p.x, p.y));
            cpShape* s = cpSpaceAddShape(space, cpPolyShapeNew(b, static_cast<int>(v.size()), v.data(),
                                                               cpTransformIdentity, 0));
            cpShapeSetFriction(s, 0.5);
            cpShapeSetElasticity(s, 0.5);
            bodies.push_back(b);
            shapes.push_back(s);
        }
    }
    ~BareSpace() {
        for (cpShape* s : shapes) {
            cpSpaceRemoveShape(space, s);
            cpShapeFree(s);
        }
        for (cpBody* b : bodies) {
            cpSpaceRemoveBody(space, b);
            cpBodyFree(b);
        }
        cpSpaceFree(space);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto* d = eng::Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        d->reset();
        d->runWithScene(buildScene(n));
        state.ResumeTiming();
        for (int f = 0; f < kSettleFrames; ++f) d->step(eng::kFrameSeconds);
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSettleFrames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareChipmunkStep(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto like = eng::Scene::createWithPhysics();
    auto* likeSpace = static_cast<const cpSpace*>(like->getPhysicsWorld()->cpSpaceHandle());
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<BareSpace>(n, likeSpace);
        state.ResumeTiming();
        for (int f = 0; f < kSettleFrames; ++f) cpSpaceStep(bare->space, kBareStep);
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSettleFrames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A whole level attempt: the countdown's 40.5 s of frames, scene set-up included.
void BM_LevelAttempt(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    eng::testing::HeadlessEnv env;
    auto* d = eng::Director::getInstance();
    for (auto _ : state) {
        d->reset();
        d->runWithScene(buildScene(n));
        for (int f = 0; f < kAttemptFrames; ++f) d->step(eng::kFrameSeconds);
    }
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareChipmunkStep)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelAttempt)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
