// The body-shape loader: geometry of the built polygons, which entry of which
// file is used, and what a bad file gives.
#include "physics/my_body_parser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/headless.h"

namespace {

// A folder of small shape files, put first on the search path.
class ShapeFiles {
public:
    // The members exist before this body runs, so dir_.path() already names a real folder. Because
    // it goes in at the front of the list, a bare name such as "tri.json" is looked for here
    // before the existing paths.
    ShapeFiles() {
        auto paths = eng::FileUtils::getInstance()->getSearchPaths();
        paths.insert(paths.begin(), dir_.path());
        eng::FileUtils::getInstance()->setSearchPaths(paths);
    }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a parser call on the next line sees the full content. Binary mode keeps the bytes
    // exactly as given.
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(dir_.file(name), std::ios::binary) << content;
    }
    // Gives the full path for tests that make the entry themselves, as with a FIFO or a symlink,
    // instead of going through write().
    std::string path(const std::string& name) const { return dir_.file(name); }

private:
    eng::testing::TempDir dir_;
};

// One body named `name` made of the given polygons (JSON arrays of points).
std::string bodyJson(const std::string& name, const std::vector<std::string>& polygons) {
    // The name goes in unescaped, so it must hold no quote or backslash. The polygons are pasted
    // in as they stand too, which lets a test pass entries that are no polygon at all, such as
    // "7".
    std::string s = R"({"name":")" + name + R"(","origin":{"x":0,"y":0},"polygons":[)";
    // The comma goes before each entry but the first, so one polygon gets none and an empty list
    // still gives a valid "[]".
    for (size_t i = 0; i < polygons.size(); ++i) s += (i ? "," : "") + polygons[i];
    return s + "]}";
}

std::string fileJson(const std::vector<std::string>& bodies) {
    std::string s = R"({"rigidBodies":[)";
    for (size_t i = 0; i < bodies.size(); ++i) s += (i ? "," : "") + bodies[i];
    return s + "]}";
}

// Both coordinates are fractions of the piece's width: on a piece 100 wide, x 1 becomes 100 and y
// 0.5 becomes 50, which is the full height of piece().
const std::string kTriangle = R"([{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":0.5}])";
// The two squares share the edge x = 0.5 and together cover the whole piece without overlapping,
// so their masses can simply be added.
const std::string kLeftSquare = R"([{"x":0,"y":0},{"x":0.5,"y":0},{"x":0.5,"y":0.5},{"x":0,"y":0.5}])";
const std::string kRightSquare =
    R"([{"x":0.5,"y":0},{"x":1,"y":0},{"x":1,"y":0.5},{"x":0.5,"y":0.5}])";

// The piece the shapes are for: 100 wide, 50 tall.
std::unique_ptr<eng::Node> piece(eng::Vec2 anchor = {0.5f, 0.5f}) {
    auto node = eng::Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint(anchor);
    return node;
}

struct GeometryCase {
    const char* what;
    eng::Size frame;
    eng::Vec2 anchor;
    // The triangle's points in body order: file points 3, 2, 1.
    std::vector<eng::Vec2> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages in place of the struct's raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.what; }

class ParserGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ParserGeometry, FitsTheTriangleToSpriteAndScreenInReversedOrder) {
    const GeometryCase& c = GetParam();
    // The frame size drives the scales checked below, so the environment must be set up with it
    // before the parser builds any geometry.
    eng::testing::HeadlessEnv env(c.frame);
    ShapeFiles files;
    files.write("tri.json", fileJson({bodyJson("tri", {kTriangle})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("tri.json"));

    auto node = piece(c.anchor);
    std::vector<std::vector<eng::Vec2>> polygons;
    // polygonsFor gives the computed points before the physics engine gets them, so the exact
    // values and their order can be compared.
    ASSERT_TRUE(parser->polygonsFor(node.get(), "tri", polygons));
    ASSERT_EQ(polygons.size(), 1u);
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the
    // expected count.
    ASSERT_EQ(polygons[0].size(), c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) {
        EXPECT_FLOAT_EQ(polygons[0][k].x, c.expected[k].x) << "vertex " << k;
        EXPECT_FLOAT_EQ(polygons[0][k].y, c.expected[k].y) << "vertex " << k;
    }
    // The scales are the frame over a 768 x 1024 design. The two axes are independent: a 768 x
    // 2048 frame gives 1 and 2, so the corner (50, 25) becomes (50, 50).
    EXPECT_FLOAT_EQ(parser->getScaleX(), c.frame.width / 768.f);
    EXPECT_FLOAT_EQ(parser->getScaleY(), c.frame.height / 1024.f);

    auto body = parser->bodyFormJson(node.get(), "tri");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getShapes().size(), 1u);
}

// Worked example for "tablet": file point 3 is (1, 0.5), which is (100, 50) on the piece; less the
// centred anchor (50, 25) that is (50, 25), and the scale of 2 makes it (100, 50). With a corner
// anchor nothing is subtracted. The case names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, ParserGeometry,
    ::testing::Values(
        GeometryCase{"phone", {768, 1024}, {0.5f, 0.5f}, {{50, 25}, {50, -25}, {-50, -25}}},
        GeometryCase{"tablet", {1536, 2048}, {0.5f, 0.5f}, {{100, 50}, {100, -50}, {-100, -50}}},
        GeometryCase{"tall", {768, 2048}, {0.5f, 0.5f}, {{50, 50}, {50, -50}, {-50, -50}}},
        GeometryCase{"corner_anchor", {768, 1024}, {0.f, 0.f}, {{100, 50}, {100, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ParserBody, TwoPolygonsMakeOneBodyWhoseMassIsTheirSum) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // The same squares appear joined in one body and alone in two others, so the joined mass can
    // be compared with masses the engine worked out separately.
    files.write("two.json", fileJson({bodyJson("two", {kLeftSquare, kRightSquare}),
                                      bodyJson("left", {kLeftSquare}),
                                      bodyJson("right", {kRightSquare})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("two.json"));
    auto node = piece();

    auto both = parser->bodyFormJson(node.get(), "two");
    auto left = parser->bodyFormJson(node.get(), "left");
    auto right = parser->bodyFormJson(node.get(), "right");
    // Stops here if a body is null, because the lines below dereference all three.
    ASSERT_TRUE(both && left && right);
    ASSERT_EQ(both->getShapes().size(), 2u);
    // Each square is 50 x 50 points; the default density is 0.1.
    EXPECT_NEAR(left->getMass(), 250.f, 0.01f);
    EXPECT_NEAR(right->getMass(), 250.f, 0.01f);
    EXPECT_NEAR(both->getMass(), left->getMass() + right->getMass(), 0.01f);
    // Checking each shape as well as the total catches a split that is wrong but still adds up to
    // 500, such as one square counted twice the size and one lost.
    for (const auto& shape : both->getShapes()) {
        EXPECT_NEAR(shape->getArea(), 2500.f, 0.01f);
        EXPECT_NEAR(shape->getMass(), 250.f, 0.01f);
    }
}

TEST(ParserLookup, OnlyTheMostRecentFileIsSearched) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    files.write("chick.json", fileJson({bodyJson("angry", {kTriangle})}));
    files.write("level.json", fileJson({bodyJson("plank", {kLeftSquare})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    auto node = piece();

    ASSERT_TRUE(parser->parseJsonFile("chick.json"));
    EXPECT_NE(parser->bodyFormJson(node.get(), "angry"), nullptr);
    ASSERT_TRUE(parser->parseJsonFile("level.json"));
    // "angry" was found a moment ago, so a null here shows that a load replaces the earlier file's
    // entries and does not add to them.
    EXPECT_EQ(parser->bodyFormJson(node.get(), "angry"), nullptr);
    EXPECT_NE(parser->bodyFormJson(node.get(), "plank"), nullptr);

    // Clearing leaves the parser as if nothing were loaded: "plank", found just above, is gone
    // without another file having been read.
    parser->clearCache();
    EXPECT_EQ(parser->bodyFormJson(node.get(), "plank"), nullptr);
}

TEST(ParserLookup, FirstEntryOfANameWinsAndNamesAreCaseSensitive) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // The entries differ in shape so the result tells which was used: the first gives one polygon,
    // the second would give two, and a merge of both would give three.
    files.write("dup.json", fileJson({bodyJson("plus", {kTriangle}),
                                      bodyJson("plus", {kLeftSquare, kRightSquare}),
                                      bodyJson("Plus", {kLeftSquare})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("dup.json"));
    auto node = piece();

    std::vector<std::vector<eng::Vec2>> polygons;
    ASSERT_TRUE(parser->polygonsFor(node.get(), "plus", polygons));
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].size(), 3u);
    // The vector still holds the triangle from the call above. Four points at index 0 show that
    // polygonsFor replaces the old content and does not append to it.
    ASSERT_TRUE(parser->polygonsFor(node.get(), "Plus", polygons));
    EXPECT_EQ(polygons[0].size(), 4u);
    EXPECT_EQ(parser->bodyFormJson(node.get(), "PLUS"), nullptr);
}

TEST(ParserParse, ReadsExactlyTheGivenLengthOfANonTerminatedBuffer) {
    eng::testing::HeadlessEnv env;
    const std::string json = fileJson({bodyJson("tri", {kTriangle})});
    // Bytes past the length are garbage that would break the parse.
    std::vector<char> buffer(json.begin(), json.end());
    // A vector of chars has no terminating zero, so the length argument is the only thing that
    // tells the parser where the JSON ends.
    for (char c : std::string("}}}garbage")) buffer.push_back(c);
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parse(buffer.data(), static_cast<long>(json.size())));
    auto node = piece();
    EXPECT_NE(parser->bodyFormJson(node.get(), "tri"), nullptr);
    // The same buffer at its full length must fail. This proves that the extra bytes do break a
    // parse, and so that the first call really stopped at the given length.
    EXPECT_FALSE(parser->parse(buffer.data(), static_cast<long>(buffer.size())));
}

struct FailureCase {
    const char* what;
    const char* content;  // nullptr: the file does not exist
    // The expected result of parseJsonFile. Well-formed JSON of the wrong structure still counts
    // as parsed; there the trouble shows in the lookup, which finds no body.
    bool parses;
    const char* logLine;  // expected line, or nullptr for none from the loader
    bool named;           // one log line names the file (the body-less name lines do not)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ParserFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ParserFailure, GivesNoBodyAndEmptiesWhatWasLoaded) {
    const FailureCase& c = GetParam();
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // The good file holds "tri", the very name looked up after the bad load, so an entry left over
    // from it would make the lookup succeed and fail the test.
    files.write("good.json", fileJson({bodyJson("tri", {kTriangle})}));
    if (c.content) files.write("bad.json", c.content);
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("good.json"));

    // Cleared after the good load, so that the counts below cover only the bad file and the lookup
    // that follows it.
    eng::logsink::clear();
    EXPECT_EQ(parser->parseJsonFile("bad.json"), c.parses);
    auto node = piece();
    // The lookup comes before the log is read, so a line written at load time and one written at
    // lookup time both count towards the single line expected.
    EXPECT_EQ(parser->bodyFormJson(node.get(), "tri"), nullptr)
        << "the earlier file must be gone after loading another";
    int naming = 0;
    for (const std::string& line : eng::logsink::lines())
        naming += line.find("\"bad.json\"") != std::string::npos;
    EXPECT_EQ(naming, c.named ? 1 : 0);
    if (c.logLine) {
        EXPECT_EQ(eng::logsink::count(c.logLine), 1);
    } else {
        for (const std::string& line : eng::logsink::lines())
            EXPECT_EQ(line.find("body:"), std::string::npos) << line;
    }
}

// Broken syntax, an empty file and a missing file make the parse fail. A top-level array or a
// "rigidBodies" of the wrong type parses but yields no body.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ParserFailure,
    ::testing::Values(
        FailureCase{"missing_file", nullptr, false, nullptr, true},
        FailureCase{"empty_file", "", false, nullptr, true},
        FailureCase{"malformed_json", R"({"rigidBodies":[{"name":"tri",)", false, nullptr, true},
        FailureCase{"trailing_garbage", R"({"rigidBodies":[]} x)", false, nullptr, true},
        FailureCase{"no_bodies", R"({"other":1})", true, nullptr, true},
        FailureCase{"bodies_not_an_array", R"({"rigidBodies":{"name":"tri"}})", true, nullptr,
                    true},
        FailureCase{"top_level_array", R"([1,2,3])", true, nullptr, true},
        FailureCase{"unknown_name", R"({"rigidBodies":[{"name":"other","polygons":[]}]})", true,
                    nullptr, true},
        FailureCase{"name_not_a_string", R"({"rigidBodies":[{"name":7,"polygons":[]}]})", true,
                    nullptr, true},
        FailureCase{"entry_not_an_object", R"({"rigidBodies":["tri"]})", true,
                    "body: tri not found!", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ParserFailure, AMissingFileIsNamedInTheLog) {
    eng::testing::HeadlessEnv env;
    eng::logsink::clear();
    EXPECT_FALSE(MyBodyParser::getInstance()->parseJsonFile("no_such_shapes.json"));
    bool named = false;
    for (const std::string& line : eng::logsink::lines())
        named = named || line.find("no_such_shapes.json") != std::string::npos;
    EXPECT_TRUE(named);
}

// A shape file that is no regular file, or far too big, is named in one line
// (a FIFO is not waited on, a device not read) and gives no bodies.
TEST(ParserFailure, HostileFilesAreNamedOnceAndGiveNoBody) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(files.path("fifo.json").c_str(), 0644), 0);
    // The link makes the loader judge what the name leads to and not the link itself; this device
    // never reaches an end of file.
    ASSERT_EQ(::symlink("/dev/urandom", files.path("random.json").c_str()), 0);
    // Trailing spaces are legal in JSON, so these 5,242,880 bytes of padding leave the content
    // valid and size is the only reason to refuse it.
    files.write("big.json", fileJson({bodyJson("tri", {kTriangle})}) + std::string(5 << 20, ' '));
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"fifo.json", "cannot read file: \"fifo.json\" (a FIFO)"},
        {"random.json", "cannot read file: \"random.json\" (a device)"},
        {"big.json", "cannot read file: \"big.json\" (more than 4 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        eng::logsink::clear();
        EXPECT_FALSE(MyBodyParser::getInstance()->parseJsonFile(c.file));
        auto node = piece();
        EXPECT_EQ(MyBodyParser::getInstance()->bodyFormJson(node.get(), "tri"), nullptr);
        // The whole log is compared, so the lookup after the failed load must not add a line of
        // its own.
        EXPECT_EQ(eng::logsink::lines(), std::vector<std::string>{c.logged});
    }
}

// Polygons the physics cannot take are passed on and refused there; the
// body still comes back, with the good shapes only, and the world steps on.
TEST(ParserFailure, BadPolygonsAreRefusedWithoutBreakingTheBody) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // Neither two points nor three points on one line enclose an area, so no solid shape can be
    // made from them.
    const std::string twoPoints = R"([{"x":0,"y":0},{"x":1,"y":0}])";
    const std::string flat = R"([{"x":0,"y":0},{"x":0.5,"y":0},{"x":1,"y":0}])";
    const std::string notNumbers = R"([{"x":"a","y":0},{"x":1,"y":0},{"x":1,"y":0.5}])";
    // Of the six entries in "mixed" only the triangle can become a shape. It stands second, so the
    // bad entries before and after it must not stop the loop over the polygons.
    files.write("bad_polys.json",
                fileJson({bodyJson("mixed", {twoPoints, kTriangle, flat, notNumbers, "[]", "7"}),
                          bodyJson("none", {twoPoints})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("bad_polys.json"));

    auto scene = eng::Scene::createWithPhysics();
    auto sprite = eng::Sprite::create();
    sprite->setContentSize({100, 50});
    sprite->setPosition(384, 512);
    auto mixed = parser->bodyFormJson(sprite.get(), "mixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getShapes().size(), 1u);
    // A body whose polygons are all refused is an empty body and not null; null is what an unknown
    // name gives.
    auto none = parser->bodyFormJson(sprite.get(), "none");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getShapes().empty());

    auto other = eng::Sprite::create();
    other->setContentSize({100, 50});
    other->setPosition(384, 700);
    // The move hands the body to the sprite and leaves the local pointer empty, so the shape
    // checks had to come first.
    other->setPhysicsBody(std::move(none));
    sprite->setPhysicsBody(std::move(mixed));
    scene->addChild(std::move(sprite));
    scene->addChild(std::move(other));
    eng::Director::getInstance()->runWithScene(std::move(scene));
    env.run(1.f);
    // The sprites now belong to the scene, so they are reached through it. A degenerate shape that
    // got into the simulation could turn positions into NaN or infinity, which this would show.
    for (const auto& child : eng::Director::getInstance()->getRunningScene()->getChildren()) {
        EXPECT_TRUE(std::isfinite(child->getPositionX()));
        EXPECT_TRUE(std::isfinite(child->getPositionY()));
    }
}

}  // namespace

// A shape file of nested brackets is malformed JSON like any other, not a
// stack overflow that takes its level down.
TEST(ParserFailure, DeeplyNestedFileIsMalformedNotACrash) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // A parser that recurses once per bracket would need 200,000 nested calls here. The brackets
    // are never closed, so the right answer is a plain parse failure.
    files.write("deep.json", R"({"rigidBodies":)" + std::string(200000, '['));
    eng::logsink::clear();
    EXPECT_FALSE(MyBodyParser::getInstance()->parseJsonFile("deep.json"));
    bool named = false;
    for (const std::string& line : eng::logsink::lines())
        named = named || line.find("\"deep.json\" is not valid JSON") != std::string::npos;
    EXPECT_TRUE(named);
}

// Every shape of a body meets every other one each step: a file may give a
// body only so many polygons, and polygons only so many points. What goes
// beyond is dropped with one log line naming the body and the file.
TEST(ParserFailure, ABodyKeepsAtMostSixtyFourPolygonsOfAtMostSixtyFourPoints) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    std::string many;
    for (int i = 0; i < 1000; ++i) many += (i ? "," : "") + kTriangle;
    std::string ring = "[";
    // One point over the limit, spread round an ellipse centred at (0.5, 0.25). It spans about 0.1
    // to 0.9 across and 0.05 to 0.45 up, so it is convex and lies within the piece, and its point
    // count is what sets it apart.
    for (int k = 0; k < 65; ++k) {
        const double a = 6.283185307179586 * k / 65;
        // The std::string wrapper is needed because two character pointers cannot be added with +.
        ring += (k ? "," : "") + std::string(R"({"x":)") + std::to_string(0.5 + 0.4 * std::cos(a)) +
                R"(,"y":)" + std::to_string(0.25 + 0.2 * std::sin(a)) + "}";
    }
    ring += "]";
    files.write("big.json", R"({"rigidBodies":[{"name":"many","polygons":[)" + many +
                                R"(]},{"name":"round","polygons":[)" + ring + "," + kTriangle +
                                "]}]}");
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("big.json"));
    auto node = piece();
    struct Case {
        const char* name;
        size_t shapes;
    };
    // "many" keeps 64 of its 1000 triangles. "round" loses the 65-point ring whole, not trimmed to
    // 64 points, and keeps the triangle after it, hence one shape.
    for (Case c : {Case{"many", 64}, Case{"round", 1}}) {
        SCOPED_TRACE(c.name);
        eng::logsink::clear();
        auto body = parser->bodyFormJson(node.get(), c.name);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getShapes().size(), c.shapes);
        int lines = 0;
        for (const std::string& line : eng::logsink::lines())
            lines += line.find(std::string("\"") + c.name + "\" in \"big.json\": dropped") !=
                     std::string::npos;
        // One line per body however much is dropped: the 936 triangles lost from "many" must not
        // give 936 lines.
        EXPECT_EQ(lines, 1);
    }
}

// Points far beyond any screen never reach the physics library, whose
// assertions would end the game: the polygon is refused, naming the body.
TEST(ParserFailure, FarOffPointsAreRefusedAndTheWorldStepsOn) {
    eng::testing::HeadlessEnv env;
    ShapeFiles files;
    // On a piece 100 wide, 1e13 becomes 1e15 points. The ordinary triangle beside it in the body
    // shows that only the far polygon is refused.
    const std::string far = R"([{"x":0,"y":0},{"x":1e13,"y":0},{"x":1e13,"y":1e13}])";
    files.write("far.json", fileJson({bodyJson("far", {far, kTriangle})}));
    MyBodyParser* parser = MyBodyParser::getInstance();
    ASSERT_TRUE(parser->parseJsonFile("far.json"));
    auto scene = eng::Scene::createWithPhysics();
    auto sprite = eng::Sprite::create();
    sprite->setContentSize({100, 50});
    sprite->setPosition(384, 512);
    eng::logsink::clear();
    auto body = parser->bodyFormJson(sprite.get(), "far");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getShapes().size(), 1u);
    bool named = false;
    for (const std::string& line : eng::logsink::lines())
        named = named || line.find("far.json:far") != std::string::npos;
    EXPECT_TRUE(named);
    // Ownership moves to the scene, so the returned raw pointer is kept to reach the sprite for
    // the rest of the test.
    eng::Sprite* s = scene->addChild(std::move(sprite));
    s->setPhysicsBody(std::move(body));
    eng::Director::getInstance()->runWithScene(std::move(scene));
    env.run(0.5f);
    // The sprite started at 512, so a lower position shows that the body with its remaining shape
    // is really simulated and falls.
    EXPECT_LT(s->getPositionY(), 512.f);
}
