// The fingerprint of a world's bodies: one bit of any body's position,
// angle, velocities or sleep changes it, and it covers the bodies in the
// world now, nothing else.
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <vector>

#include "physics_fixture.h"

using perch_test::PhysicsScene;

namespace {

std::vector<cpBody*> bodiesIn(const eng::PhysicsWorld& world) {
    std::vector<cpBody*> out;
    cpSpaceEachBody(
        static_cast<cpSpace*>(world.cpSpaceHandle()),
        [](cpBody* b, void* list) { static_cast<std::vector<cpBody*>*>(list)->push_back(b); }, &out);
    return out;
}

double up(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

}  // namespace

TEST_F(PhysicsScene, StateTellsOneBitOfAnyBodyApart) {
    start();
    ground();
    box({300.f, 400.f}, {60.f, 40.f});
    box({330.f, 480.f}, {50.f, 50.f});
    run(0.4f);  // both falling and turning by now
    const eng::PhysicsState before = world()->state();
    EXPECT_EQ(before.bodies, 3);
    EXPECT_EQ(world()->state().hash, before.hash);  // reading it changes nothing

    struct Field {
        const char* name;
        std::function<double(cpBody*)> get;
        std::function<void(cpBody*, double)> put;
    };
    const Field fields[] = {
        {"x", [](cpBody* b) { return cpBodyGetPosition(b).x; },
         [](cpBody* b, double v) { cpBodySetPosition(b, cpv(v, cpBodyGetPosition(b).y)); }},
        {"y", [](cpBody* b) { return cpBodyGetPosition(b).y; },
         [](cpBody* b, double v) { cpBodySetPosition(b, cpv(cpBodyGetPosition(b).x, v)); }},
        {"angle", cpBodyGetAngle, cpBodySetAngle},
        {"x speed", [](cpBody* b) { return cpBodyGetVelocity(b).x; },
         [](cpBody* b, double v) { cpBodySetVelocity(b, cpv(v, cpBodyGetVelocity(b).y)); }},
        {"y speed", [](cpBody* b) { return cpBodyGetVelocity(b).y; },
         [](cpBody* b, double v) { cpBodySetVelocity(b, cpv(cpBodyGetVelocity(b).x, v)); }},
        {"turning speed", cpBodyGetAngularVelocity, cpBodySetAngularVelocity},
    };
    for (cpBody* body : bodiesIn(*world())) {
        if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) continue;
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            const double kept = f.get(body);
            f.put(body, up(kept));
            EXPECT_NE(world()->state().hash, before.hash);
            f.put(body, kept);
            EXPECT_EQ(world()->state().hash, before.hash);
        }
    }
    // A body asleep is not the same state as one awake where it is.
    cpBody* first = nullptr;
    for (cpBody* b : bodiesIn(*world()))
        if (!first && cpBodyGetType(b) == CP_BODY_TYPE_DYNAMIC) first = b;
    ASSERT_NE(first, nullptr);
    cpBodySleep(first);
    EXPECT_NE(world()->state().hash, before.hash);
}

// Only the bodies in the world count: one taken out is gone from it, and
// the same world built again gives the same state.
TEST_F(PhysicsScene, StateCoversTheBodiesInTheWorldNow) {
    auto build = [this] {
        start();
        ground();
        box({300.f, 400.f}, {60.f, 40.f});
        return box({500.f, 400.f}, {60.f, 40.f});
    };
    eng::Node* second = build();
    run(0.5f);
    const eng::PhysicsState whole = world()->state();
    EXPECT_EQ(whole.bodies, 3);
    second->removeFromParent();
    run(1.f / 60);
    const eng::PhysicsState less = world()->state();
    EXPECT_EQ(less.bodies, 2);
    EXPECT_NE(less.hash, whole.hash);

    build();
    run(0.5f);
    EXPECT_EQ(world()->state().hash, whole.hash);
    EXPECT_TRUE(std::regex_match(eng::describe(whole), std::regex("state hash=[0-9a-f]{16} bodies=3")))
        << eng::describe(whole);
    // Sixteen digits always, the leading zeros too.
    EXPECT_EQ(eng::describe({0xabcull, 7}), "state hash=0000000000000abc bodies=7");
}
