// Node transforms, bounding boxes, children order, removal and scene entry.
#include <gtest/gtest.h>

#include <vector>

#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;

namespace {

// Checks node geometry, draw order, delayed removal and scene entry against fixed numbers and
// logged sequences. The box cases set up a bare Node from a table row and compare each part of its
// box here, with 1e-3 allowed for float rounding. Tests that need a running scene create a
// HeadlessEnv first and step frames by hand, because a removal is finished only at the end of a
// frame. Link and LinkedNode log what a node reports to the body link attached to it.
void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3) << what;
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3) << what;
}

struct BoxCase {
    const char* what;
    Size content;
    Vec2 anchor;
    Vec2 position;
    // Scale factors for x and y, then the rotation in degrees, clockwise when positive.
    float sx, sy, rotation;
    Rect expected;
};

class BoundingBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBox, IsTheAxisAlignedBoxOfTheTransformedContent) {
    const BoxCase& c = GetParam();
    // A node on the stack with no parent or scene is enough, as the box depends only on the node's
    // own values.
    Node n;
    n.setContentSize(c.content);
    n.setAnchorPoint(c.anchor);
    n.setPosition(c.position);
    n.setScale(c.sx, c.sy);
    n.setRotation(c.rotation);
    expectRect(n.getBoundingBox(), c.expected, c.what);
}

// Worked example, "rotated 90": 100x50 turns into 50x100 around the centre at (200, 300), so the
// origin is 200 - 25 = 175 and 300 - 50 = 250. At 45 degrees the sides become the square's
// diagonal, 141.4214, with half of it on each side of the anchor.
INSTANTIATE_TEST_SUITE_P(
    Nodes, BoundingBox,
    ::testing::Values(
        BoxCase{"plain, centre anchor", {100, 50}, {0.5f, 0.5f}, {200, 300}, 1, 1, 0, {150, 275, 100, 50}},
        BoxCase{"bottom-left anchor", {100, 50}, {0, 0}, {200, 300}, 1, 1, 0, {200, 300, 100, 50}},
        BoxCase{"scaled x/y", {100, 50}, {0.5f, 0.5f}, {200, 300}, 2, 0.5f, 0, {100, 287.5f, 200, 25}},
        BoxCase{"rotated 90", {100, 50}, {0.5f, 0.5f}, {200, 300}, 1, 1, 90, {175, 250, 50, 100}},
        BoxCase{"rotated 45", {100, 100}, {0.5f, 0.5f}, {0, 0}, 1, 1, 45,
                {-70.7107f, -70.7107f, 141.4214f, 141.4214f}},
        // Clockwise: the right edge's bottom corner swings down.
        BoxCase{"rotated 90 about the corner", {100, 50}, {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
        BoxCase{"scaled and rotated", {100, 50}, {0.5f, 0.5f}, {10, 20}, 2, 2, 90, {-40, -80, 100, 200}},
        BoxCase{"negative scale mirrors", {100, 50}, {0, 0}, {0, 0}, -1, 1, 0, {-100, 0, 100, 50}}));

}  // namespace

TEST(NodeTransform, RotationIsClockwise) {
    Node n;
    n.setRotation(90);
    Vec2 p = n.getNodeToParentTransform().apply({1, 0});
    // With y pointing up, a clockwise quarter turn takes (1, 0) to (0, -1); the other direction
    // would give y = +1. The tolerance covers the rounding of sine and cosine.
    EXPECT_NEAR(p.x, 0.f, 1e-5);
    EXPECT_NEAR(p.y, -1.f, 1e-5);
}

TEST(NodeTransform, ConvertToNodeSpaceUndoesEveryParent) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* layer = scene->addChild(Node::create());
    layer->setPosition(100, 50);
    layer->setScale(2.f);
    Node* child = layer->addChild(Node::create());
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(30);
    // Two opposite corners and a point outside the content, since the conversion is not limited to
    // the node's own area.
    for (Vec2 local : {Vec2{0, 0}, Vec2{40, 20}, Vec2{-7, 13}}) {
        Vec2 world = child->convertToWorldSpace(local);
        Vec2 back = child->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, local.x, 1e-3);
        EXPECT_NEAR(back.y, local.y, 1e-3);
    }
    // The child's anchor sits at its position in the parent, i.e. (120, 70) in the scene.
    Vec2 anchorWorld = child->convertToWorldSpace({20, 10});
    // Local (20, 10) is the middle of 40x20, which is the anchor. The rotation turns about it and
    // leaves it in place, so only the layer counts: 100 + 2 * 10 = 120 and 50 + 2 * 10 = 70.
    EXPECT_NEAR(anchorWorld.x, 120.f, 1e-3);
    EXPECT_NEAR(anchorWorld.y, 70.f, 1e-3);
    // The same sum backwards, (120 - 100) / 2 = 10 and (70 - 50) / 2 = 10, gives the child's
    // position in the layer.
    Vec2 inLayer = layer->convertToNodeSpace({120, 70});
    EXPECT_NEAR(inLayer.x, 10.f, 1e-3);
    EXPECT_NEAR(inLayer.y, 10.f, 1e-3);
}

TEST(NodeChildren, DrawOrderIsByZThenOrderAdded) {
    Node root;
    Node* a = root.addChild(Node::create(), 1);
    Node* b = root.addChild(Node::create(), 0);
    Node* c = root.addChild(Node::create(), 1);
    Node* d = root.addChild(Node::create(), -1);
    std::vector<Node*> order;
    for (const auto& ch : root.getChildren()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d, b, a, c}));
    // Going to 0 and back is not without effect: a node that changes its z goes behind those
    // already there, so a loses its place before c although its z ends as it began.
    a->setLocalZOrder(0);
    a->setLocalZOrder(1);  // re-ordered: now after c
    order.clear();
    for (const auto& ch : root.getChildren()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d, b, c, a}));
}

TEST(NodeChildren, RemoveFromParentWaitsForTheEndOfTheFrame) {
    HeadlessEnv env;
    Scene* scene = env.runScene(Scene::create());
    Node* a = scene->addChild(Node::create());
    Node* b = a->addChild(Node::create());
    b->removeFromParent();
    // Until the frame ends b is only marked and still owned by a, so the pointer stays valid for
    // this check.
    EXPECT_TRUE(b->isPendingRemoval());
    EXPECT_EQ(a->getChildrenCount(), 1u);
    env.frame();
    EXPECT_EQ(a->getChildrenCount(), 0u);
}

namespace {
struct Link : NodeBodyLink {
    // Not owned. The vector has to live until the node has exited, which is the last event logged
    // here.
    std::vector<std::string>* log;
    explicit Link(std::vector<std::string>* l) : log(l) {}
    void nodeTransformChanged() override { log->push_back("moved"); }
    // A null scene gets a word of its own, so a plain "entered" in the log also proves that a
    // scene was passed.
    void nodeEntered(Scene* s) override { log->push_back(s ? "entered" : "entered null"); }
    void nodeExited() override { log->push_back("exited"); }
};
struct LinkedNode : Node {
    void attach(std::unique_ptr<NodeBodyLink> l) { setBodyLink(std::move(l)); }
};
}  // namespace

TEST(NodeLifecycle, EnterAndExitReachEveryNodeAndItsBodyLink) {
    HeadlessEnv env;
    std::vector<std::string> log;
    auto scene = Scene::create();
    Node* parent = scene->addChild(Node::create());
    auto* linked = parent->addChild(std::make_unique<LinkedNode>());
    linked->attach(std::make_unique<Link>(&log));
    // The tree is complete but its scene is not running yet, so the node knows no scene and the
    // link has logged nothing.
    EXPECT_FALSE(linked->isRunning());
    EXPECT_EQ(linked->getScene(), nullptr);
    Scene* s = env.runScene(std::move(scene));
    EXPECT_TRUE(linked->isRunning());
    EXPECT_EQ(linked->getScene(), s);
    linked->setPosition(1, 2);
    linked->setRotation(10);
    linked->setTransformFromBody({5, 5}, 20);  // the body itself: not told back
    EXPECT_EQ(linked->getPosition(), Vec2(5, 5));
    EXPECT_FLOAT_EQ(linked->getRotation(), 20.f);
    // Removing the parent must reach the linked node below it. It also makes the exit happen while
    // log is alive, since log is declared after env and destroyed before it.
    parent->removeFromParent();
    env.frame();
    // The two moves come from setPosition and setRotation; a third would mean that
    // setTransformFromBody had reported back to the body that caused it.
    EXPECT_EQ(log, (std::vector<std::string>{"entered", "moved", "moved", "exited"}));
}

TEST(NodeLifecycle, ChildAddedToARunningNodeEntersAtOnce) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Node* n = s->addChild(Node::create());
    // No frame has run since addChild, so the node entered during that call.
    EXPECT_TRUE(n->isRunning());
    EXPECT_EQ(n->getScene(), s);
}

TEST(NodeChildren, RemoveAllChildrenFromAChildsCallbackIsSafe) {
    HeadlessEnv env;
    Scene* s = env.runScene(Scene::create());
    Node* holder = s->addChild(Node::create());
    int ticks = 0;
    for (int i = 0; i < 3; ++i) {
        Node* c = holder->addChild(Node::create());
        // Each child empties the holder from its own timer, so the running child and its callback
        // must survive until the frame ends. The first tick marks all three, and the two siblings
        // are then passed over in the same frame: 1 tick, not 3.
        c->schedule([&, holder](float) { ++ticks; holder->removeAllChildren(); }, 0.f, "t");
    }
    env.frames(3);
    EXPECT_EQ(ticks, 1) << "the removed siblings no longer tick";
    EXPECT_EQ(holder->getChildrenCount(), 0u);
}

TEST(Layers, LayerAndSceneFillTheVisibleSizeFromTheirOrigin) {
    HeadlessEnv env({1536, 2048});
    // Neither object is run or added to anything, so the sizes checked are those they have from
    // creation.
    auto layer = Layer::create();
    auto scene = Scene::create();
    EXPECT_EQ(layer->getContentSize(), Size(1536, 2048));
    EXPECT_EQ(scene->getContentSize(), Size(1536, 2048));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(Director::getInstance()->getVisibleSize(), Size(1536, 2048));
}
