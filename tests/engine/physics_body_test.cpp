/*
 * Checks physics bodies on scene nodes: mass and moment from shapes, refusal of bad polygons and
 * far-off values, offsets between node and body, point queries, collisions and contact callbacks.
 * Tests that need a world call start() first, place nodes with box(), polygon() or attach(), and
 * let time pass with run(); resting heights are then compared with what the geometry gives. Moving
 * a node moves its body at once, and a moving body brings its node along during the steps.
 * Contacts are reported only where test and category masks meet, so the contact tests set those
 * masks before running.
 */
#include <cmath>
#include <limits>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/input/event_listener.h"
#include "engine/scene/sprite.h"
#include "physics_fixture.h"

using eng::PhysicsBody;
using eng::Vec2;
using perch_test::PhysicsScene;

// ---- mass ---------------------------------------------------------------------------

TEST(PhysicsMass, TwoPolygonBodyHasTheSummedMassAndMoment) {
    auto body = PhysicsBody::create();
    Vec2 square[4] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};   // area 10000
    Vec2 tri[3] = {{60, -50}, {160, -50}, {60, 50}};                  // area 5000
    ASSERT_NE(body->addPolygon(square, 4), nullptr);
    // The first number of the material is the density. The square has the default 0.1, so each
    // part weighs 1000 (0.1 * 10000 and 0.2 * 5000) and the body 2000.
    ASSERT_NE(body->addPolygon(tri, 3, {0.2f, 0.5f, 0.5f}), nullptr);
    EXPECT_FLOAT_EQ(body->getMass(), 0.1f * 10000.f + 0.2f * 5000.f);
    float sq = body->getShapes()[0]->getMoment(), tr = body->getShapes()[1]->getMoment();
    // The moment is about the common centre of mass, so it exceeds the sum of
    // the shapes' own moments.
    EXPECT_GT(body->getMoment(), sq + tr);
}

TEST(PhysicsMass, BoxAndCircleMassFromDensityTimesArea) {
    EXPECT_FLOAT_EQ(PhysicsBody::createBox({100, 100})->getMass(), 1000.f);
    EXPECT_FLOAT_EQ(PhysicsBody::createBox({300, 50})->getMass(), 1500.f);
    // The one mass that involves pi, about 196.35, hence a tolerance in place of the exact float
    // comparison.
    EXPECT_NEAR(PhysicsBody::createCircle(25.f)->getMass(), 0.1f * 3.14159265f * 625.f, 0.01f);
}

TEST(PhysicsMass, SetMassScalesTheMoment) {
    auto body = PhysicsBody::createBox({100, 50});
    float m0 = body->getMass(), i0 = body->getMoment();
    body->setMass(1000.f);
    EXPECT_FLOAT_EQ(body->getMass(), 1000.f);
    // The moment grows in proportion to the mass: the box weighs 500 at first, so 1000 doubles it.
    EXPECT_NEAR(body->getMoment(), i0 * 1000.f / m0, i0 * 1e-4f);
    body->setRotationEnable(false);
    // An infinite moment is what locks the rotation, as no torque can then turn the body.
    EXPECT_TRUE(std::isinf(body->getMoment()));
}

TEST_F(PhysicsScene, RemoveAllShapesLeavesNothingToCollideWith) {
    start();
    box({384.f, 100.f}, {400.f, 40.f}, false);
    auto* resting = box({384.f, 140.f}, {40.f, 40.f});
    run(1.f);
    // The shelf's top is at 120 and the box is 40 high, so its centre rests at 140.
    ASSERT_NEAR(resting->getPositionY(), 140.f, 1.f);
    resting->getPhysicsBody()->removeAllShapes();
    EXPECT_TRUE(resting->getPhysicsBody()->getShapes().empty());
    EXPECT_FLOAT_EQ(resting->getPhysicsBody()->getMass(), 0.f);
    run(1.f);
    // Below the shelf's own centre, where the box can only get by passing through. With no shapes
    // and a mass of 0 the body still falls.
    EXPECT_LT(resting->getPositionY(), 100.f);
}

// ---- polygons that cannot be built -----------------------------------------------------

struct BadPolygon {
    const char* what;
    // The size of this list is handed over as the point count, so an empty list asks for a polygon
    // of 0 points.
    std::vector<Vec2> pts;
};

TEST(PhysicsPolygon, BadPolygonsAreSkippedWithALogLineNamingTheBody) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Too few points, then points that enclose no area, then coordinates that are not finite, then
    // finite ones that are too far out. The last two are proper triangles whose size or place
    // alone rules them out.
    std::vector<BadPolygon> cases = {
        {"two points", {{0, 0}, {10, 0}}},
        {"no points", {}},
        {"collinear", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
        {"all the same point", {{5, 5}, {5, 5}, {5, 5}}},
        {"NaN", {{0, 0}, {10, 0}, {nan, 10}}},
        {"infinite", {{0, 0}, {inf, 0}, {0, 10}}},
        {"far off", {{0, 0}, {1e13f, 0}, {0, 1e13f}}},
        {"just beyond the range", {{-2e6f, 0}, {0, 0}, {0, 10}}},
    };
    for (const auto& c : cases) {
        eng::logsink::clear();
        auto body = PhysicsBody::create();
        // Set before the polygon is added, since the name has to be there when the log line is
        // written.
        body->setName("plank_3");
        EXPECT_EQ(body->addPolygon(c.pts.data(), static_cast<int>(c.pts.size())), nullptr) << c.what;
        EXPECT_TRUE(body->getShapes().empty()) << c.what;
        EXPECT_FLOAT_EQ(body->getMass(), 0.f) << c.what;
        bool named = false;
        for (const auto& l : eng::logsink::lines()) named |= l.find("plank_3") != std::string::npos;
        EXPECT_TRUE(named) << c.what;
    }
}

TEST_F(PhysicsScene, SkippedPolygonNamesTheSpriteWhenTheBodyHasNoName) {
    start();
    auto sprite = eng::Sprite::create("no_such_image_for_physics.png");
    eng::Sprite* s = layer_->addChild(std::move(sprite));
    s->setPhysicsBody(PhysicsBody::create());
    // An empty sprite has no texture name; give the node a name to fall back on.
    s->setName("wheel");
    // Drops whatever creating the sprite and the body has logged, so that only the polygon's line
    // can hold the name.
    eng::logsink::clear();
    Vec2 pts[2] = {{0, 0}, {1, 1}};
    EXPECT_EQ(s->getPhysicsBody()->addPolygon(pts, 2), nullptr);
    bool named = false;
    for (const auto& l : eng::logsink::lines()) named |= l.find("wheel") != std::string::npos;
    EXPECT_TRUE(named);
    run(0.5f);  // a body without shapes in the world is harmless
}

// ---- offsets and node <-> body ----------------------------------------------------------

TEST_F(PhysicsScene, RotationAndPositionOffsetsPlaceTheBody) {
    start({0.f, 0.f});
    // The body's rotation is the node's plus the offset, 90 + 15 = 105. The position offset turns
    // with the node's 90 degrees and not with the body's 105, which would put the body near
    // (185.5, 303.9).
    auto* n = attach({200.f, 300.f}, PhysicsBody::createBox({40, 20}), 90.f);
    PhysicsBody* b = n->getPhysicsBody();
    b->setRotationOffset(15.f);
    b->setPositionOffset({0.f, -15.f});
    EXPECT_NEAR(b->getRotation(), 105.f, 1e-3f);
    // (0, -15) turned 90 degrees clockwise is (-15, 0).
    EXPECT_NEAR(b->getPosition().x, 185.f, 1e-3f);
    EXPECT_NEAR(b->getPosition().y, 300.f, 1e-3f);
    // A moving body brings its node along, offsets taken back off.
    b->setVelocity({30.f, 0.f});
    run(1.f);
    float nodeRot = n->getRotation();
    EXPECT_NEAR(b->getRotation() - nodeRot, 15.f, 1e-3f);
    double r = nodeRot * 3.14159265358979 / 180.0;
    // The offset (0, -15) turned clockwise by the node's rotation at this moment. The node may
    // have turned a little, so it is worked out again and not taken as (-15, 0).
    Vec2 off{static_cast<float>(-15.0 * std::sin(r)), static_cast<float>(-15.0 * std::cos(r))};
    EXPECT_NEAR(b->getPosition().x, n->getPositionX() + off.x, 1e-2f);
    EXPECT_NEAR(b->getPosition().y, n->getPositionY() + off.y, 1e-2f);
    // One second at 30 units a second from x = 200.
    EXPECT_NEAR(n->getPositionX(), 230.f, 0.1f);
}

TEST_F(PhysicsScene, MovingTheSpriteTeleportsTheBodyKeepingItsVelocity) {
    start();
    auto* n = box({384.f, 800.f}, {50.f, 50.f});
    run(0.5f);
    Vec2 v = n->getPhysicsBody()->getVelocity();
    // The box has to be falling already, or keeping the velocity would prove nothing.
    ASSERT_LT(v.y, -50.f);
    n->setPosition(100.f, 900.f);
    n->setRotation(30.f);
    // Read before another step runs: setting the node's position and rotation reaches the body at
    // once.
    EXPECT_EQ(n->getPhysicsBody()->getPosition(), Vec2(100.f, 900.f));
    EXPECT_NEAR(n->getPhysicsBody()->getRotation(), 30.f, 1e-4f);
    EXPECT_FLOAT_EQ(n->getPhysicsBody()->getVelocity().y, v.y);
    env_->frames(1);
    // The kept velocity carries the body on down from its new place, with no sideways drift.
    EXPECT_LT(n->getPositionY(), 900.f);
    EXPECT_NEAR(n->getPositionX(), 100.f, 1e-3f);
}

TEST_F(PhysicsScene, NonFiniteMovesAndOffsetsLeaveTheBodyWhereItWas) {
    start();
    // Not dynamic, so gravity cannot move it and a change of position could come only from the
    // refused calls.
    auto* n = box({300.f, 500.f}, {20.f, 20.f}, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    eng::logsink::clear();
    n->setPosition(nan, 10.f);
    n->getPhysicsBody()->setPositionOffset({0.f, nan});
    n->getPhysicsBody()->setRotationOffset(std::numeric_limits<float>::infinity());
    // One line for each refused call: the move, the position offset and the rotation offset.
    EXPECT_EQ(eng::logsink::lines().size(), 3u);
    EXPECT_EQ(n->getPhysicsBody()->getPosition(), Vec2(300.f, 500.f));
    EXPECT_FLOAT_EQ(n->getPhysicsBody()->getRotationOffset(), 0.f);
    run(0.5f);
    n->setPosition(200.f, 400.f);
    // An exact match also shows that no part of the refused offsets was kept, and that a refusal
    // does not block later moves.
    EXPECT_EQ(n->getPhysicsBody()->getPosition(), Vec2(200.f, 400.f));
}

// ---- point queries ------------------------------------------------------------------

// A point's distance to a body is to its shapes where the body is now: turned
// with it, moved with its node at once (no step in between), negative inside.
TEST_F(PhysicsScene, PointDistanceIsToTheShapesWhereTheBodyIsNow) {
    start({0.f, 0.f});
    // An L of two parts at (300, 300): a 100 x 20 bar on a 20 x 80 stem at its left.
    auto* l = polygon({300.f, 300.f}, {{-50, 30}, {50, 30}, {50, 50}, {-50, 50}});
    const Vec2 stem[4] = {{-50, -50}, {-30, -50}, {-30, 30}, {-50, 30}};
    l->getPhysicsBody()->addPolygon(stem, 4);
    auto* ball = attach({600.f, 300.f}, PhysicsBody::createCircle(25.f));
    auto* bar = attach({300.f, 700.f}, PhysicsBody::createBox({200, 20}), 90.f);  // now upright
    env_->frames(1);
    struct Case {
        const char* what;
        eng::Node* node;
        Vec2 at;
        float distance;
    };
    // The nearest shape counts: (330, 300) is 30 below the bar but 60 from the stem, so 30.
    // Inside, it is the distance to the nearest edge, negated: (340, 340) is 10 from the bar's
    // top, bottom and right edge. For the ball it is the distance to the centre less 25, so 10 -
    // 25 = -15. The turned bar covers x 290 to 310 and y 600 to 800, which puts (380, 700) 70
    // away.
    const Case cases[] = {
        {"in the L's bar", l, {340, 340}, -10.f},
        {"in the L's stem", l, {260, 280}, -10.f},
        {"in the empty corner of the L", l, {330, 300}, 30.f},  // 30 under the bar
        {"beside the L", l, {235, 300}, 15.f},
        {"in the ball", ball, {600, 310}, -15.f},
        {"beside the ball", ball, {640, 300}, 15.f},
        {"in the turned bar, where the upright one is", bar, {300, 780}, -10.f},
        {"where the bar lay before it was turned", bar, {380, 700}, 70.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.node->getPhysicsBody()->pointDistance(c.at), c.distance, 1e-3f);
    }
    Vec2 nearest;
    // The optional second argument receives the closest point on the outline, here the ball's
    // rightmost point, 600 + 25.
    ball->getPhysicsBody()->pointDistance({700, 300}, &nearest);
    EXPECT_NEAR(nearest.x, 625.f, 1e-3f);
    EXPECT_NEAR(nearest.y, 300.f, 1e-3f);
    // Moved by code, the body is asked where it went, before any step.
    ball->setPosition(10000.f, 10000.f);
    EXPECT_GT(ball->getPhysicsBody()->pointDistance({600, 300}), 1000.f);
    EXPECT_NEAR(ball->getPhysicsBody()->pointDistance({10000, 10010}), -15.f, 1e-3f);
    // A body without shapes has nothing to be near, so the distance is infinite and any comparison
    // with a reach fails.
    EXPECT_TRUE(std::isinf(PhysicsBody::create()->pointDistance({0, 0})));
}

// Asking changes nothing the world does: the same pile falls bit for bit
// alike with and without questions between its steps.
TEST(PhysicsQuery, AskingWhereAPointLiesLeavesTheWorldAsItWas) {
    // Builds a scene of its own, runs it for 240 frames and returns each node's position after
    // each frame. Both runs differ in nothing but the questions, so a difference in the tracks
    // comes from them.
    auto fall = [](bool ask) {
        eng::testing::HeadlessEnv env;
        auto scene = eng::Scene::createWithPhysics();
        scene->getPhysicsWorld()->setGravity(perch::rules::kGravity);
        eng::Layer* layer = scene->addChild(eng::Layer::create());
        std::vector<eng::Node*> nodes;
        auto add = [&](Vec2 at, std::unique_ptr<PhysicsBody> b, float turn, bool dynamic) {
            b->setDynamic(dynamic);
            auto n = eng::Node::create();
            n->setPosition(at);
            n->setRotation(turn);
            n->setPhysicsBody(std::move(b));
            nodes.push_back(layer->addChild(std::move(n)));
        };
        add({384, 50}, PhysicsBody::createBox({748, 100}), 0.f, false);
        add({300, 200}, PhysicsBody::createBox({120, 30}), 10.f, true);
        add({330, 300}, PhysicsBody::createCircle(30.f), 0.f, true);
        add({280, 420}, PhysicsBody::createBox({60, 60}), -20.f, true);
        eng::Director::getInstance()->runWithScene(std::move(scene));
        std::vector<Vec2> track;
        for (int f = 0; f < 240; ++f) {
            if (ask)
                for (eng::Node* n : nodes) n->getPhysicsBody()->pointDistance({300.f + f, 250.f});
            // Done in both runs. The questions that follow in the asking run fall between this
            // move and the next step, when the world has not yet taken the new place in.
            if (f == 60) nodes[1]->setPosition(10000.f, 10000.f);  // taken away, as a tap does
            if (ask && f == 60)
                for (eng::Node* n : nodes) n->getPhysicsBody()->pointDistance({300.f, 200.f});
            env.frames(1);
            for (eng::Node* n : nodes) track.push_back(n->getPosition());
        }
        return track;
    };
    const std::vector<Vec2> quiet = fall(false);
    const std::vector<Vec2> asked = fall(true);
    ASSERT_EQ(quiet.size(), asked.size());
    for (size_t i = 0; i < quiet.size(); ++i) {
        // Compared exactly and not within a tolerance: in a pile of touching bodies the smallest
        // difference soon grows, and it would show in a replay long before it could be seen.
        ASSERT_EQ(quiet[i].x, asked[i].x) << i;
        ASSERT_EQ(quiet[i].y, asked[i].y) << i;
    }
}

// The physics library aborts the game on a value it rejects (its assertions
// are on): far-off sizes, masses, offsets and moves are refused before they
// reach it, each with a log line naming the body, and the world steps on.
TEST_F(PhysicsScene, FarOffValuesAreRefusedBeforeThePhysicsAndTheWorldStepsOn) {
    start();
    ground();
    eng::logsink::clear();
    auto circle = PhysicsBody::createCircle(1e13f);
    EXPECT_TRUE(circle->getShapes().empty());
    EXPECT_EQ(eng::logsink::lines().size(), 1u);
    // The body that was left without shapes joins the world too, to show that it does not disturb
    // the steps.
    attach({384.f, 600.f}, std::move(circle));

    auto* n = box({300.f, 500.f}, {20.f, 20.f});
    PhysicsBody* body = n->getPhysicsBody();
    body->setName("crate");
    const float mass = body->getMass();
    body->setMass(1e30f);
    EXPECT_FLOAT_EQ(body->getMass(), mass);
    body->setPositionOffset({0.f, 5e12f});
    EXPECT_EQ(body->getPositionOffset(), Vec2{});
    n->setPosition(3e13f, 500.f);
    EXPECT_EQ(body->getPosition(), Vec2(300.f, 500.f));
    body->setVelocity({0.f, 1e20f});
    EXPECT_EQ(body->getVelocity(), Vec2{});
    int named = 0;
    for (const auto& l : eng::logsink::lines()) named += l.find("\"crate\"") != std::string::npos;
    // The velocity is refused as well but adds no line with the body's name, or the count would be
    // 4.
    EXPECT_EQ(named, 3) << "mass, offset and move";
    n->setPosition(300.f, 500.f);
    run(1.f);
    // The box still falls, so the refusals have harmed neither the body nor the world.
    EXPECT_LT(body->getPosition().y, 500.f);
}

TEST_F(PhysicsScene, AnActionMovesAStaticBodyAndWhatRestsOnIt) {
    start();
    auto* shelf = box({384.f, 300.f}, {300.f, 20.f}, false);
    // The shelf's top is at 310 and the crate is 50 high, so it starts at its resting height of
    // 335.
    auto* crate = box({384.f, 335.f}, {50.f, 50.f});
    run(2.f);
    shelf->runAction(eng::MoveBy::create(1.f, {0.f, 100.f}));
    // Half a second longer than the action, so the crate can settle. The shelf ends at 400 with
    // its top at 410, which puts the crate at 435.
    run(1.5f);
    EXPECT_NEAR(shelf->getPhysicsBody()->getPosition().y, 400.f, 1e-3f);
    EXPECT_NEAR(crate->getPositionY(), 435.f, 2.f);
}

TEST_F(PhysicsScene, BodiesJoinTheWorldOnEnterAndLeaveOnExit) {
    start();
    auto node = eng::Node::create();
    node->setPosition(100.f, 500.f);
    node->setPhysicsBody(PhysicsBody::createBox({10, 10}));
    // Having a node is not enough: the body joins a world only when that node enters a running
    // scene with physics.
    EXPECT_EQ(node->getPhysicsBody()->getWorld(), nullptr);
    eng::Node* n = layer_->addChild(std::move(node));
    EXPECT_EQ(n->getPhysicsBody()->getWorld(), world());
    EXPECT_EQ(world()->getBodies().size(), 1u);
    n->removeFromParent();
    // The body is looked for only after a frame has ended, as a removed node leaves at the end of
    // the frame.
    env_->frames(1);
    EXPECT_TRUE(world()->getBodies().empty());
    // A scene without physics simply keeps bodies out of any world.
    auto plain = eng::Scene::create();
    EXPECT_EQ(plain->getPhysicsWorld(), nullptr);
}

TEST_F(PhysicsScene, NonDynamicAndRotationLockedBodies) {
    start();
    ground();
    auto* fixed = box({100.f, 600.f}, {50.f, 50.f}, false);
    auto locked = PhysicsBody::createBox({100.f, 20.f});
    locked->setRotationEnable(false);
    // Resting half over the edge of a pillar: it would tip if it could turn.
    box({500.f, 150.f}, {40.f, 100.f}, false);
    // The pillar's top covers x 480 to 520 at y 200 and the plank covers x 490 to 590, so its
    // centre, 540, has nothing beneath it. Only the locked rotation keeps it level at 210.
    auto* plank = attach({540.f, 210.f}, std::move(locked));
    run(3.f);
    EXPECT_EQ(fixed->getPosition(), Vec2(100.f, 600.f));
    EXPECT_FLOAT_EQ(plank->getRotation(), 0.f);
    EXPECT_NEAR(plank->getPositionY(), 210.f, 1.f);
}

// ---- bitmasks and contacts --------------------------------------------------------------

struct MaskCase {
    const char* what;
    // A is the floor and B the box that falls on it. Each has its category, the categories it
    // collides with and those it wants contacts reported for.
    uint32_t catA, collA, testA;
    uint32_t catB, collB, testB;
    bool collides;
    bool reported;
};

TEST_F(PhysicsScene, BitmaskPairsDecideCollisionAndContactReports) {
    const uint32_t all = 0xFFFFFFFFu;
    // Both directions must match. Bodies collide when A's category meets B's collision mask and
    // B's category meets A's. Reports follow the same rule with the test masks, apart from
    // collision. In "one side refuses" 1 & 1 matches but 2 & 1 is 0, so the box falls through. In
    // "report test bits must meet categories" 2 & 2 and 1 & 1 both match, so a contact is
    // reported.
    std::vector<MaskCase> cases = {
        {"engine defaults", all, all, 0, all, all, 0, true, false},
        {"chick on ground", all, 1, 1, all, 2, 1, true, true},
        {"piece on chick", all, all, 0, all, 2, 1, true, false},
        {"categories miss collision masks", 1, 2, 0, 1, 2, 0, false, false},
        {"one side refuses", 1, 1, 0, 2, 1, 0, false, false},
        {"report without collision", 4, 8, 4, 4, 8, 4, false, true},
        {"only one side asks for reports", all, all, 1, all, all, 0, true, false},
        {"report test bits must meet categories", 2, all, 1, 1, all, 2, true, true},
        {"report test bits miss", 2, all, 2, 1, all, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so bodies and listeners of the last one cannot touch or count
        // here.
        start();
        int reports = 0;
        auto l = eng::EventListenerPhysicsContact::create();
        l->onContactBegin = [&](eng::PhysicsContact& ct) {
            EXPECT_NE(ct.getShapeA(), nullptr);
            EXPECT_NE(ct.getShapeB(), nullptr);
            ++reports;
            return true;
        };
        layer_->addEventListener(std::move(l));
        auto* floor = box({384.f, 100.f}, {400.f, 40.f}, false);
        auto* falling = box({384.f, 200.f}, {40.f, 40.f});
        PhysicsBody* a = floor->getPhysicsBody();
        PhysicsBody* b = falling->getPhysicsBody();
        a->setCategoryBitmask(c.catA);
        a->setCollisionBitmask(c.collA);
        a->setContactTestBitmask(c.testA);
        b->setCategoryBitmask(c.catB);
        b->setCollisionBitmask(c.collB);
        b->setContactTestBitmask(c.testB);
        run(2.f);
        // The floor's top is at 120 and the box is 40 high, so a box that is held rests at 140.
        bool rests = std::fabs(falling->getPositionY() - 140.f) < 2.f;
        EXPECT_EQ(rests, c.collides) << "y = " << falling->getPositionY();
        if (!c.collides) {
            // With its centre below 60 the box is wholly under the floor, whose bottom is at 80.
            EXPECT_LT(falling->getPositionY(), 60.f);
        }
        EXPECT_EQ(reports > 0, c.reported);
    }
}

TEST_F(PhysicsScene, ContactListenerIsPausedWithItsNode) {
    start();
    int calls = 0;
    auto l = eng::EventListenerPhysicsContact::create();
    l->onContactBegin = [&](eng::PhysicsContact&) {
        ++calls;
        return true;
    };
    layer_->addEventListener(std::move(l));
    auto* floor = box({384.f, 100.f}, {600.f, 40.f}, false);
    floor->getPhysicsBody()->setContactTestBitmask(1);
    auto drop = [&](float x) {
        auto* n = box({x, 200.f}, {40.f, 40.f});
        n->getPhysicsBody()->setContactTestBitmask(1);
        return n;
    };
    // Pausing the layer silences its listener only; the world goes on stepping, and boxes added
    // meanwhile still fall.
    layer_->pause();
    auto* first = drop(200.f);
    run(2.f);
    EXPECT_EQ(calls, 0);
    // A paused listener does not stop the bodies colliding.
    EXPECT_NEAR(first->getPositionY(), 140.f, 2.f);
    layer_->resume();
    // Far enough from the first box, at x = 200, to land on the floor and not on it.
    drop(500.f);
    run(2.f);
    EXPECT_GE(calls, 1);
}

TEST_F(PhysicsScene, ContactListenerSayingNoLetsTheBodiesPass) {
    start();
    auto l = eng::EventListenerPhysicsContact::create();
    // The masks would let these two collide; returning false cancels the contact, so the box falls
    // through the floor.
    l->onContactBegin = [](eng::PhysicsContact&) { return false; };
    layer_->addEventListener(std::move(l));
    auto* floor = box({384.f, 100.f}, {400.f, 40.f}, false);
    auto* n = box({384.f, 200.f}, {40.f, 40.f});
    floor->getPhysicsBody()->setContactTestBitmask(1);
    n->getPhysicsBody()->setContactTestBitmask(1);
    run(2.f);
    EXPECT_LT(n->getPositionY(), 60.f);
}

TEST_F(PhysicsScene, ChangesMadeInsideAContactCallbackWaitForTheStepToEnd) {
    start();
    eng::Node* spawned = nullptr;
    eng::Node* floorNode = nullptr;
    auto l = eng::EventListenerPhysicsContact::create();
    l->onContactBegin = [&](eng::PhysicsContact& c) {
        EXPECT_TRUE(world()->isLocked());
        // Done at the first contact only, since further reports would spawn more boxes.
        if (!spawned) {
            spawned = box({600.f, 400.f}, {30.f, 30.f});
            // Teleporting, retyping and reshaping bodies mid-step.
            c.getShapeB()->getBody()->getNode()->setPosition(c.getShapeB()->getBody()->getNode()->getPosition());
            // The lambda holds floorNode by reference. It is still null when the listener is made
            // and is set before the first step runs.
            floorNode->getPhysicsBody()->setMass(50.f);
            Vec2 pts[3] = {{0, 0}, {10, 0}, {0, 10}};
            spawned->getPhysicsBody()->addPolygon(pts, 3);
        }
        return true;
    };
    layer_->addEventListener(std::move(l));
    floorNode = box({384.f, 100.f}, {600.f, 40.f}, false);
    auto* n = box({384.f, 200.f}, {40.f, 40.f});
    floorNode->getPhysicsBody()->setContactTestBitmask(1);
    n->getPhysicsBody()->setContactTestBitmask(1);
    run(4.f);
    ASSERT_NE(spawned, nullptr);
    // The box it was created with and the triangle added during the callback.
    EXPECT_EQ(spawned->getPhysicsBody()->getShapes().size(), 2u);
    // The body added during the callback is simulated: it fell onto the floor.
    EXPECT_NEAR(spawned->getPositionY(), 135.f, 3.f);
}

// Reported contacts reach the listeners in the scene graph's order: a node's
// own before its children's, children in drawing order (z, then the order
// added); a listener of a node about to be removed is not asked.
TEST_F(PhysicsScene, ContactListenersAreAskedInSceneGraphOrder) {
    start();
    std::vector<std::string> asked;
    auto listenOn = [&](eng::Node* n, const std::string& name) {
        auto l = eng::EventListenerPhysicsContact::create();
        l->onContactBegin = [&asked, name](eng::PhysicsContact&) {
            asked.push_back(name);
            return true;
        };
        n->addEventListener(std::move(l));
    };
    // Depths and the order of the listenOn() calls are mixed on purpose: were listeners asked in
    // the order they were added, "front" would come first. Only two on the same node, "layer" and
    // "layer again", keep that order.
    eng::Node* front = layer_->addChild(eng::Node::create(), 2);
    eng::Node* back = layer_->addChild(eng::Node::create(), -1);
    eng::Node* inBack = back->addChild(eng::Node::create());
    eng::Node* leaving = layer_->addChild(eng::Node::create(), 1);
    listenOn(front, "front");
    listenOn(layer_, "layer");
    listenOn(inBack, "in back");
    listenOn(back, "back");
    listenOn(leaving, "leaving");
    listenOn(scene_, "scene");
    listenOn(layer_, "layer again");
    leaving->removeFromParent();  // gone at the end of the frame, and not asked meanwhile
    auto* floor = box({384.f, 100.f}, {400.f, 40.f}, false);
    // The box's bottom, at 110, already reaches into the floor, whose top is at 120, so the
    // contact begins in the single frame that runs.
    auto* n = box({384.f, 130.f}, {40.f, 40.f});
    floor->getPhysicsBody()->setContactTestBitmask(1);
    n->getPhysicsBody()->setContactTestBitmask(1);
    env_->frame();
    EXPECT_EQ(asked, (std::vector<std::string>{"scene", "layer", "layer again", "back", "in back",
                                                "front"}));
}

// Bodies removed, destroyed or added back inside a contact callback leave and
// join the world when the step is over; the rest of the step ignores their
// contacts.
TEST_F(PhysicsScene, BodiesTakenAwayInsideAContactCallbackLeaveAfterTheStep) {
    start();
    eng::Node* floor = ground();
    auto* kept = box({200.f, 130.f}, {40.f, 40.f});
    auto* dropped = box({400.f, 130.f}, {40.f, 40.f});
    auto* replaced = box({600.f, 130.f}, {40.f, 40.f});
    // Only these first bodies ask for reports. The one put in later keeps the default test mask
    // and makes no call.
    for (eng::Node* n : {floor, kept, dropped, replaced}) n->getPhysicsBody()->setContactTestBitmask(1);
    int calls = 0;
    auto l = eng::EventListenerPhysicsContact::create();
    l->onContactBegin = [&](eng::PhysicsContact&) {
        // The changes are made at the first contact only. Later calls just let the bodies collide.
        if (++calls > 1) return true;
        EXPECT_TRUE(world()->isLocked());
        dropped->setPhysicsBody(nullptr);  // destroyed at once
        replaced->setPhysicsBody(PhysicsBody::createBox({40.f, 40.f}));
        // The list shows the outcome while the step still runs: four bodies less the destroyed
        // one, with the replacement taking the place of the old.
        EXPECT_EQ(world()->getBodies().size(), 3u);
        return true;
    };
    layer_->addEventListener(std::move(l));
    run(2.f);
    EXPECT_GE(calls, 1);
    // Still the ground, the kept box and the replacement, so the end of the step neither lost a
    // body nor added one twice.
    EXPECT_EQ(world()->getBodies().size(), 3u);
    EXPECT_EQ(dropped->getPhysicsBody(), nullptr);
    // The body that stayed, and the one put in, rest on the ground.
    EXPECT_NEAR(kept->getPositionY(), 120.f, 2.f);
    EXPECT_NEAR(replaced->getPositionY(), 120.f, 2.f);
}

// A body given masks of its own while it is in the world is judged by them
// from its next touch on.
TEST_F(PhysicsScene, MasksSetWhileInTheWorldDecideTheNextTouch) {
    start();
    auto* floor = box({384.f, 100.f}, {400.f, 40.f}, false);
    auto* first = box({300.f, 145.f}, {40.f, 40.f});
    run(1.f);
    ASSERT_NEAR(first->getPositionY(), 140.f, 2.f);
    floor->getPhysicsBody()->setCollisionBitmask(2);  // nothing of category 2 here
    auto* second = box({500.f, 300.f}, {40.f, 40.f});
    // Category 1 does not meet the floor's new collision mask (1 & 2 is 0), and one side refusing
    // is enough to let the box through. It is set before any step runs, so the first touch is
    // already judged by it.
    second->getPhysicsBody()->setCategoryBitmask(1);
    run(2.f);
    EXPECT_NEAR(first->getPositionY(), 140.f, 2.f) << "a pair that touched already stays as it was";
    EXPECT_LT(second->getPositionY(), 60.f) << "a new touch is judged by the new masks";
}
