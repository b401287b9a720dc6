// Piles at the game's magnitudes (gravity -150, pieces 50..300 points,
// density 0.1, a chick of mass 1000 on top) must stand still.
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "physics_fixture.h"

using eng::Vec2;
using perch_test::PhysicsScene;

namespace {

struct Pose {
    Vec2 p;
    float r;
};

float maxDrift(const std::vector<eng::Node*>& nodes, const std::vector<Pose>& start) {
    float worst = 0.f;
    for (size_t i = 0; i < nodes.size(); ++i)
        worst = std::max(worst, (nodes[i]->getPosition() - start[i].p).length());
    return worst;
}

std::vector<Pose> poses(const std::vector<eng::Node*>& nodes) {
    std::vector<Pose> v;
    for (auto* n : nodes) v.push_back({n->getPosition(), n->getRotation()});
    return v;
}

}  // namespace

TEST_F(PhysicsScene, TenBoxStackStandsTenSeconds) {
    start();
    ground();
    std::vector<eng::Node*> stack;
    for (int i = 0; i < 10; ++i) stack.push_back(box({384.f, 150.f + 100.f * i}, {100.f, 100.f}));
    ASSERT_FLOAT_EQ(stack[0]->getPhysicsBody()->getMass(), 1000.f);
    auto start0 = poses(stack);
    run(10.f);
    EXPECT_LT(maxDrift(stack, start0), 1.f);
    for (auto* n : stack) EXPECT_NEAR(n->getRotation(), 0.f, 0.5f);
}

TEST_F(PhysicsScene, MixedPolygonPileWithChickStandsTenSeconds) {
    start();
    ground();
    std::vector<eng::Node*> pile;
    // A wide plank on two pillars; a triangle, a pentagon and a small box on
    // the plank; the chick (mass 1000) on the small box.
    pile.push_back(box({234.f, 200.f}, {60.f, 200.f}));
    pile.push_back(box({534.f, 200.f}, {60.f, 200.f}));
    pile.push_back(box({384.f, 325.f}, {300.f, 50.f}));
    pile.push_back(polygon({300.f, 390.f}, {{-40.f, -40.f}, {40.f, -40.f}, {0.f, 40.f}}));
    std::vector<Vec2> pent;
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 2.f * 3.14159265f / 5.f - 3.14159265f / 2.f + 3.14159265f / 5.f;
        pent.push_back({60.f * std::cos(a), 60.f * std::sin(a)});
    }
    // The pentagon's flat side down: its lowest points sit at -60*cos(36°).
    float pentBottom = 60.f * std::cos(3.14159265f / 5.f);
    pile.push_back(polygon({460.f, 350.f + pentBottom}, pent));
    pile.push_back(box({370.f, 375.f}, {50.f, 50.f}));
    auto chick = eng::PhysicsBody::create();
    std::vector<Vec2> chickPts{{-30.f, -25.f}, {30.f, -25.f}, {35.f, 10.f}, {0.f, 30.f}, {-35.f, 10.f}};
    chick->addPolygon(chickPts.data(), static_cast<int>(chickPts.size()));
    chick->setMass(1000.f);
    pile.push_back(attach({370.f, 425.f}, std::move(chick)));
    auto start0 = poses(pile);
    run(10.f);
    EXPECT_LT(maxDrift(pile, start0), 1.f);
    for (size_t i = 0; i < pile.size(); ++i)
        EXPECT_LT((pile[i]->getPosition() - start0[i].p).length(), 1.f) << "piece " << i;
    for (size_t i = 0; i < pile.size(); ++i)
        EXPECT_NEAR(pile[i]->getRotation(), start0[i].r, 1.f) << "piece " << i;
}

TEST_F(PhysicsScene, PileFallsWhenAPieceIsTakenOut) {
    start();
    ground();
    auto* bottom = box({384.f, 150.f}, {100.f, 100.f});
    auto* top = box({384.f, 250.f}, {100.f, 100.f});
    run(3.f);  // long enough for the stack to fall asleep
    bottom->setPosition(10000.f, 10000.f);
    run(2.f);
    EXPECT_NEAR(top->getPositionY(), 150.f, 1.f);
}

TEST_F(PhysicsScene, PiecesTakenOutToTheSamePointStayHarmless) {
    start();
    ground();
    std::vector<eng::Node*> out;
    for (int i = 0; i < 3; ++i) out.push_back(box({200.f + 120.f * i, 150.f}, {100.f, 100.f}));
    out.push_back(polygon({600.f, 150.f}, {{-50, -50}, {50, -50}, {0, 50}}));
    run(1.f);
    // Taken out one after the other onto the very same point, as taps do.
    for (auto* n : out) n->setPosition(10000.f, 10000.f);
    run(5.f);
    for (auto* n : out) {
        EXPECT_TRUE(std::isfinite(n->getPositionX()));
        EXPECT_TRUE(std::isfinite(n->getPositionY()));
        EXPECT_LT(n->getPositionY(), 10000.f);
    }
}

TEST_F(PhysicsScene, PileFallsWhenAStaticSupportIsMovedAway) {
    start();
    auto* shelf = box({384.f, 300.f}, {200.f, 20.f}, false);
    auto* onShelf = box({384.f, 335.f}, {50.f, 50.f});
    run(3.f);
    EXPECT_NEAR(onShelf->getPositionY(), 335.f, 1.f);
    shelf->setPosition(10000.f, 10000.f);
    run(1.f);
    EXPECT_LT(onShelf->getPositionY(), 300.f);
}

namespace {

// A small scene: a pile knocked over by a heavy box dropped on its corner.
std::vector<float> runTopple(perch_test::PhysicsScene& t) {
    t.start();
    t.ground();
    std::vector<eng::Node*> nodes;
    for (int i = 0; i < 5; ++i) nodes.push_back(t.box({300.f + 25.f * i, 150.f + 100.f * i}, {100.f, 100.f}));
    nodes.push_back(t.polygon({300.f, 900.f}, {{-50.f, -30.f}, {60.f, -20.f}, {0.f, 50.f}}));
    t.run(8.f);
    std::vector<float> out;
    for (auto* n : nodes) {
        out.push_back(n->getPositionX());
        out.push_back(n->getPositionY());
        out.push_back(n->getRotation());
    }
    return out;
}

}  // namespace

TEST_F(PhysicsScene, TwoRunsGiveBitIdenticalPositions) {
    std::vector<float> a = runTopple(*this);
    std::vector<float> b = runTopple(*this);  // a fresh scene replaces the first
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // The run must actually have moved things (a topple, not a resting pile).
    float turned = 0.f;
    for (size_t i = 2; i < a.size(); i += 3) turned = std::max(turned, std::fabs(a[i]));
    EXPECT_GT(turned, 5.f);
}

// A settled pile falls asleep, but nothing that is still plainly moving is
// frozen: a box drifting at a few points a second more than the rest speed
// keeps drifting, however long it takes.
TEST_F(PhysicsScene, ASlowlyMovingBodyIsNotFrozen) {
    start({0.f, 0.f});
    auto* drifter = box({100.f, 500.f}, {60.f, 60.f});
    drifter->getPhysicsBody()->setVelocity({12.f, 0.f});
    run(3.f);
    EXPECT_NEAR(drifter->getPositionX(), 136.f, 1.f);
    EXPECT_NEAR(drifter->getPhysicsBody()->getVelocity().x, 12.f, 0.1f);
}
