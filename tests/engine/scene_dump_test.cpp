// The scene dump (--dump-scene): every node in drawing order with its body,
// in scene points, checked against numbers worked out by hand.
#include "engine/scene/scene_dump.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/director.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;
using eng::testing::TempDir;

namespace {

constexpr double kTol = 0.002;

class SceneDump : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("a.png"), 40, 20));
        ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("b.png"), 60, 30));
        FileUtils::getInstance()->addSearchPath(dir.path());
    }

    // Parses a dump and hands back its node list.
    const rapidjson::Value& nodes(const std::string& json) {
        doc.Parse(json.c_str());
        EXPECT_FALSE(doc.HasParseError()) << json;
        EXPECT_TRUE(doc.IsObject() && doc.HasMember("nodes") && doc["nodes"].IsArray()) << json;
        return doc["nodes"];
    }

    HeadlessEnv env;
    TempDir dir;
    rapidjson::Document doc;
};

void expectNear(const rapidjson::Value& v, double expected, const char* what) {
    ASSERT_TRUE(v.IsNumber()) << what;
    EXPECT_NEAR(v.GetDouble(), expected, kTol) << what;
}

void expectBox(const rapidjson::Value& node, double x, double y, double w, double h) {
    const rapidjson::Value& b = node["bbox"];
    ASSERT_TRUE(b.IsArray() && b.Size() == 4);
    expectNear(b[0], x, "bbox x");
    expectNear(b[1], y, "bbox y");
    expectNear(b[2], w, "bbox w");
    expectNear(b[3], h, "bbox h");
}

// True when some point of `points` lies within kTol of (x, y).
bool hasPoint(const rapidjson::Value& points, double x, double y) {
    for (const auto& p : points.GetArray())
        if (std::fabs(p[0].GetDouble() - x) < kTol && std::fabs(p[1].GetDouble() - y) < kTol)
            return true;
    return false;
}

}  // namespace

TEST_F(SceneDump, EveryNodeInDrawingOrderWithItsBodyInScenePoints) {
    auto owned = Scene::createWithPhysics();
    owned->getPhysicsWorld()->setGravity({0.f, 0.f});
    Scene* scene = owned.get();
    Layer* layer = scene->addChild(Layer::create());
    layer->setPosition(100, 50);

    // Added first but drawn last (z 2), with a child of its own.
    Sprite* a = layer->addChild(Sprite::create("a.png"), 2);
    a->setPosition(10, 20);
    a->setScale(2.f, 0.5f);
    a->addChild(Sprite::create("a.png"));

    // Turned 30 degrees; its box turns 60 more and sits 10 points along the
    // sprite's own x axis from its centre.
    Sprite* b = layer->addChild(Sprite::create("b.png"));
    b->setPosition(200, 100);
    b->setRotation(30.f);
    b->setPhysicsBody(PhysicsBody::createBox({60, 30}));
    PhysicsBody* box = b->getPhysicsBody();
    box->setRotationOffset(60.f);
    box->setPositionOffset({10, 0});
    box->setCategoryBitmask(2);
    box->setCollisionBitmask(5);
    box->setContactTestBitmask(8);

    // A missing image keeps its name; the sprite has no size.
    Sprite* missing = layer->addChild(Sprite::create("nope.png"));
    missing->setPosition(50, 60);
    missing->setVisible(false);

    // A plain node turned a quarter clockwise, with a static circle 5 points
    // off its centre; drawn first (z -1).
    auto plain = Node::create();
    plain->setPosition(300, 300);
    plain->setRotation(90.f);
    auto circle = PhysicsBody::createCircle(15.f, PHYSICSBODY_MATERIAL_DEFAULT, {5, 0});
    circle->setDynamic(false);
    plain->setPhysicsBody(std::move(circle));
    layer->addChild(std::move(plain), -1);

    env.runScene(std::move(owned));
    env.frame();

    const rapidjson::Value& list = nodes(dumpSceneJson(scene));
    ASSERT_EQ(list.Size(), 7u);
    std::vector<int> depths;
    for (const auto& n : list.GetArray()) depths.push_back(n["depth"].GetInt());
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 2, 2, 2, 3}));

    const rapidjson::Value& root = list[0];
    EXPECT_TRUE(root["image"].IsNull());
    EXPECT_TRUE(root["body"].IsNull());
    expectBox(root, 0, 0, 768, 1024);

    const rapidjson::Value& lay = list[1];
    expectNear(lay["x"], 100, "layer x");
    expectNear(lay["y"], 50, "layer y");
    expectBox(lay, 100, 50, 768, 1024);

    // The plain node: world (400, 350); the circle's offset (5, 0) turned a
    // quarter clockwise is (0, -5).
    const rapidjson::Value& pn = list[2];
    EXPECT_TRUE(pn["image"].IsNull());
    EXPECT_EQ(pn["z"].GetInt(), -1);
    expectNear(pn["x"], 400, "plain x");
    expectNear(pn["y"], 350, "plain y");
    expectNear(pn["rotation"], 90, "plain rotation");
    const rapidjson::Value& cb = pn["body"];
    ASSERT_TRUE(cb.IsObject());
    EXPECT_FALSE(cb["dynamic"].GetBool());
    expectNear(cb["mass"], 0.1 * M_PI * 225.0, "circle mass");
    EXPECT_EQ(cb["category"].GetUint(), 0xFFFFFFFFu);
    EXPECT_EQ(cb["collision"].GetUint(), 0xFFFFFFFFu);
    EXPECT_EQ(cb["contact_test"].GetUint(), 0u);
    ASSERT_EQ(cb["shapes"].Size(), 1u);
    const rapidjson::Value& disc = cb["shapes"][0];
    EXPECT_FALSE(disc.HasMember("points"));
    expectNear(disc["center"][0], 400, "circle x");
    expectNear(disc["center"][1], 345, "circle y");
    expectNear(disc["radius"], 15, "circle radius");

    // The turned sprite: world (300, 150). Its box is 60 x 30 turned 90
    // degrees in all, centred at (300, 150) + (10 cos 30, -10 sin 30).
    const rapidjson::Value& bn = list[3];
    EXPECT_STREQ(bn["image"].GetString(), "b.png");
    expectNear(bn["x"], 300, "b x");
    expectNear(bn["y"], 150, "b y");
    expectNear(bn["rotation"], 30, "b rotation");
    expectNear(bn["scale_x"], 1, "b scale_x");
    EXPECT_EQ(bn["z"].GetInt(), 0);
    EXPECT_TRUE(bn["visible"].GetBool());
    // Half extents of the turned 60 x 30 rectangle: 30 cos 30 + 15 sin 30 and
    // 30 sin 30 + 15 cos 30, around (200, 100) in the layer.
    const double hx = 30 * std::cos(M_PI / 6) + 15 * 0.5, hy = 30 * 0.5 + 15 * std::cos(M_PI / 6);
    expectBox(bn, 200 - hx, 100 - hy, 2 * hx, 2 * hy);
    const rapidjson::Value& bb = bn["body"];
    ASSERT_TRUE(bb.IsObject());
    EXPECT_TRUE(bb["dynamic"].GetBool());
    expectNear(bb["mass"], 180, "box mass");
    EXPECT_EQ(bb["category"].GetUint(), 2u);
    EXPECT_EQ(bb["collision"].GetUint(), 5u);
    EXPECT_EQ(bb["contact_test"].GetUint(), 8u);
    ASSERT_EQ(bb["shapes"].Size(), 1u);
    const rapidjson::Value& corners = bb["shapes"][0]["points"];
    ASSERT_EQ(corners.Size(), 4u);
    const double cx = 300 + 10 * std::cos(M_PI / 6), cy = 150 - 5;
    // A quarter turn clockwise takes (x, y) to (y, -x): the long side stands up.
    for (auto [dx, dy] : {std::pair{-15.0, 30.0}, {-15.0, -30.0}, {15.0, -30.0}, {15.0, 30.0}})
        EXPECT_TRUE(hasPoint(corners, cx + dx, cy + dy)) << cx + dx << ", " << cy + dy;
    double area2 = 0;  // twice the signed area: positive when counter-clockwise
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        const auto& p = corners[i];
        const auto& q = corners[(i + 1) % 4];
        area2 += p[0].GetDouble() * q[1].GetDouble() - q[0].GetDouble() * p[1].GetDouble();
    }
    EXPECT_NEAR(area2, 2 * 60 * 30, 0.1);

    const rapidjson::Value& mn = list[4];
    EXPECT_STREQ(mn["image"].GetString(), "nope.png");
    EXPECT_FALSE(mn["visible"].GetBool());
    expectBox(mn, 50, 60, 0, 0);
    EXPECT_TRUE(mn["body"].IsNull());

    // Scaled (2, 0.5): 80 x 10 around (10, 20) in the layer.
    const rapidjson::Value& an = list[5];
    EXPECT_STREQ(an["image"].GetString(), "a.png");
    EXPECT_EQ(an["z"].GetInt(), 2);
    expectNear(an["x"], 110, "a x");
    expectNear(an["y"], 70, "a y");
    expectNear(an["scale_x"], 2, "a scale_x");
    expectNear(an["scale_y"], 0.5, "a scale_y");
    expectBox(an, -30, 15, 80, 10);

    // Its child sits at a's bottom-left corner; its box is in a's space.
    const rapidjson::Value& child = list[6];
    expectNear(child["x"], 70, "child x");
    expectNear(child["y"], 65, "child y");
    expectNear(child["scale_x"], 1, "child scale_x");
    expectBox(child, -20, -10, 40, 20);
}

TEST_F(SceneDump, NumbersHaveThreeDecimalsAndWhatIsNotFiniteIsNull) {
    auto scene = Scene::create();
    Node* third = scene->addChild(Node::create());
    third->setPosition(1.f / 3.f, -0.0001f);
    Node* lost = scene->addChild(Node::create());
    lost->setPosition(std::numeric_limits<float>::infinity(), std::nanf(""));
    const std::string json = dumpSceneJson(scene.get());
    EXPECT_NE(json.find("\"x\":0.333,\"y\":0.0,"), std::string::npos) << json;
    const rapidjson::Value& list = nodes(json);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list[2]["x"].IsNull());
    EXPECT_TRUE(list[2]["y"].IsNull());
    EXPECT_EQ(json.find("nan"), std::string::npos);
    EXPECT_EQ(json.find("inf"), std::string::npos);
}

TEST_F(SceneDump, NoSceneIsAnEmptyListAndAnUnwritablePathFails) {
    EXPECT_EQ(dumpSceneJson(nullptr), "{\"nodes\": [\n]}\n");
    EXPECT_EQ(nodes(dumpSceneJson(nullptr)).Size(), 0u);

    auto scene = Scene::create();
    ASSERT_TRUE(writeSceneDump(scene.get(), dir.file("s.json")));
    EXPECT_EQ(FileUtils::getInstance()->getDataFromFile(dir.file("s.json")),
              dumpSceneJson(scene.get()));

    ::mkdir(dir.file("a folder").c_str(), 0755);
    EXPECT_FALSE(writeSceneDump(scene.get(), dir.file("a folder")));
    EXPECT_FALSE(writeSceneDump(scene.get(), dir.file("no/such/dir/s.json")));
}

TEST_F(SceneDump, ASpriteShowsTheImageItShowsNow) {
    auto chick = Sprite::create("a.png");
    EXPECT_EQ(chick->getFileName(), "a.png");
    chick->setTexture("b.png");
    EXPECT_EQ(chick->getFileName(), "b.png");
    chick->setTexture("nope.png");
    EXPECT_EQ(chick->getFileName(), "nope.png");
    EXPECT_EQ(chick->getTextureName(), "");
    chick->setTexture(TextureCache::getInstance()->addImage("a.png"));
    EXPECT_EQ(chick->getFileName(), "a.png");
    EXPECT_EQ(Sprite::create()->getFileName(), "");
}
