// Drawing with the headless software renderer, read back from screenshots:
// positions (y up), rotation, scale, opacity, visibility, z-order, device size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;
using eng::testing::TempDir;

namespace {

struct Picture {
    std::shared_ptr<Texture> tex;
    // Pixel at scene point (x, y), y up.
    Color4B at(float x, float y) const {
        int px = static_cast<int>(x), py = tex->getPixelsHigh() - 1 - static_cast<int>(y);
        const uint8_t* p = tex->rgba().data() + (static_cast<size_t>(py) * tex->getPixelsWide() + px) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

class Render : public ::testing::Test {
protected:
    void SetUp() override { start({768, 1024}); }

    void start(Size frame) {
        std::string err;
        auto view = platform::createRenderView(frame, "test", true, err);
        ASSERT_NE(view, nullptr) << err;
        Director::getInstance()->setRenderView(std::move(view));
        ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("red.png"), 100, 50, {255, 0, 0, 255}));
        ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("green.png"), 100, 20, {0, 255, 0, 255}));
        ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("blue.png"), 40, 40, {0, 0, 255, 255}));
        FileUtils::getInstance()->addSearchPath(dir.path());
        scene = env.runScene(Scene::create());
    }

    Picture shoot() {
        Director::getInstance()->render();
        std::string file = dir.file("shot" + std::to_string(shots++) + ".png");
        EXPECT_TRUE(Director::getInstance()->getRenderView()->renderer().saveScreenshot(file));
        TextureCache::getInstance()->removeAllTextures();
        return {TextureCache::getInstance()->addImage(file)};
    }

    Sprite* add(const char* file, Vec2 pos, int z = 0) {
        Sprite* s = scene->addChild(Sprite::create(file), z);
        s->setPosition(pos);
        return s;
    }

    HeadlessEnv env;
    TempDir dir;
    Scene* scene = nullptr;
    int shots = 0;
};

bool isColor(Color4B c, uint8_t r, uint8_t g, uint8_t b, int tol = 3) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

}  // namespace

TEST_F(Render, SpritesLandWhereTheirBoundingBoxesSay) {
    add("red.png", {100, 900});  // box 50..150 x 875..925
    Picture p = shoot();
    ASSERT_TRUE(p.tex);
    EXPECT_EQ(p.tex->getPixelsWide(), 768);
    EXPECT_EQ(p.tex->getPixelsHigh(), 1024);
    EXPECT_TRUE(isColor(p.at(100, 900), 255, 0, 0));
    EXPECT_TRUE(isColor(p.at(52, 877), 255, 0, 0));
    EXPECT_TRUE(isColor(p.at(148, 923), 255, 0, 0));
    EXPECT_TRUE(isColor(p.at(100, 930), 0, 0, 0)) << "y is up: nothing above the box";
    EXPECT_TRUE(isColor(p.at(100, 100), 0, 0, 0));
    EXPECT_TRUE(isColor(p.at(160, 900), 0, 0, 0));
}

TEST_F(Render, RotationAndScaleFollowTheNodeTransform) {
    Sprite* g = add("green.png", {400, 500});
    g->setRotation(90);  // now 20 wide, 100 high
    Sprite* b = add("blue.png", {600, 200});
    b->setScale(2.f, 0.5f);  // 80 x 20
    Picture p = shoot();
    EXPECT_TRUE(isColor(p.at(400, 545), 0, 255, 0));
    EXPECT_TRUE(isColor(p.at(400, 455), 0, 255, 0));
    EXPECT_TRUE(isColor(p.at(440, 500), 0, 0, 0));
    EXPECT_TRUE(isColor(p.at(637, 200), 0, 0, 255));
    EXPECT_TRUE(isColor(p.at(600, 215), 0, 0, 0));
}

TEST_F(Render, OpacityVisibilityAndZOrder) {
    Sprite* half = add("red.png", {100, 100});
    half->setOpacity(128);
    add("red.png", {300, 100})->setVisible(false);
    add("blue.png", {500, 100}, 2);
    add("green.png", {500, 100}, 1);  // under the blue one despite being added later
    Picture p = shoot();
    Color4B c = p.at(100, 100);
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_TRUE(isColor(p.at(300, 100), 0, 0, 0));
    EXPECT_TRUE(isColor(p.at(500, 100), 0, 0, 255));
    EXPECT_TRUE(isColor(p.at(540, 100), 0, 255, 0));
}

TEST_F(Render, ChildrenDrawInTheirParentsSpace) {
    Node* parent = scene->addChild(Node::create());
    parent->setPosition(200, 200);
    parent->setScale(2.f);
    Sprite* child = parent->addChild(Sprite::create("blue.png"));
    child->setPosition(50, 50);  // scene point (300, 300), 80 x 80
    Picture p = shoot();
    EXPECT_TRUE(isColor(p.at(300, 300), 0, 0, 255));
    EXPECT_TRUE(isColor(p.at(262, 338), 0, 0, 255));
    EXPECT_TRUE(isColor(p.at(345, 300), 0, 0, 0));
}

TEST_F(Render, MissingImageGivesAnEmptySpriteAndOneLogLine) {
    Sprite* s = add("nope.png", {100, 100});
    add("nope.png", {200, 100});
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getTextureName(), "");
    EXPECT_EQ(eng::logsink::count("image not found: \"nope.png\""), 1);
    Picture p = shoot();
    EXPECT_TRUE(isColor(p.at(100, 100), 0, 0, 0));
    s->setTexture("red.png");
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
    EXPECT_EQ(s->getTextureName(), "red.png");
}

TEST(RenderDevice, TheScreenshotHasTheDeviceSize) {
    HeadlessEnv env({1536, 2048});
    TempDir dir;
    std::string err;
    auto view = platform::createRenderView({1536, 2048}, "t", true, err);
    ASSERT_NE(view, nullptr) << err;
    Director::getInstance()->setRenderView(std::move(view));
    env.runScene(Scene::create());
    Director::getInstance()->render();
    ASSERT_TRUE(Director::getInstance()->getRenderView()->renderer().saveScreenshot(dir.file("s.png")));
    auto tex = TextureCache::getInstance()->addImage(dir.file("s.png"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getPixelsWide(), 1536);
    EXPECT_EQ(tex->getPixelsHigh(), 2048);
}

TEST_F(Render, EnlargedImagesAreFilteredWithoutDarkFringes) {
    // Left texel opaque red, right one clear: drawn 100 times larger over white.
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 0, 0, 0};
    ASSERT_TRUE(savePng(dir.file("edge.png"), 2, 1, px));
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("white.png"), 768, 1024, {255, 255, 255, 255}));
    add("white.png", {384, 512}, -1);
    Sprite* s = add("edge.png", {384, 512});
    s->setScale(100.f);  // 200 x 100, texel centres at x = 334 and 434
    Sprite* sharp = add("edge.png", {100, 100});  // at its own size: 2 x 1
    Picture p = shoot();
    EXPECT_TRUE(isColor(p.at(300, 512), 255, 0, 0));
    EXPECT_TRUE(isColor(p.at(470, 512), 255, 255, 255));
    // Halfway the red is half covering white: pink, not a dark red.
    Color4B mid = p.at(384, 512);
    EXPECT_NEAR(mid.r, 255, 4);
    EXPECT_NEAR(mid.g, 128, 8);
    EXPECT_NEAR(mid.b, 128, 8);
    // Smooth in between: the green rises steadily across the edge.
    EXPECT_LT(p.at(360, 512).g, mid.g);
    EXPECT_GT(p.at(410, 512).g, mid.g);
    (void)sharp;
    EXPECT_TRUE(isColor(p.at(99.5f, 100.5f), 255, 0, 0));
    EXPECT_TRUE(isColor(p.at(100.5f, 100.5f), 255, 255, 255));
}

TEST(HeadlessScreenshot, DrawsTheRunningSceneWithoutChangingTheView) {
    HeadlessEnv env({400, 300});
    TempDir dir;
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("blue.png"), 40, 40, {0, 0, 255, 255}));
    FileUtils::getInstance()->addSearchPath(dir.path());
    Scene* s = env.runScene(Scene::create());
    s->addChild(Sprite::create("blue.png"))->setPosition(200, 150);
    ASSERT_TRUE(env.saveScreenshot(dir.file("shot.png")));
    auto tex = TextureCache::getInstance()->addImage(dir.file("shot.png"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getPixelsWide(), 400);
    EXPECT_EQ(tex->getPixelsHigh(), 300);
    Picture p{tex};
    EXPECT_TRUE(isColor(p.at(200, 150), 0, 0, 255));
    EXPECT_TRUE(isColor(p.at(250, 150), 0, 0, 0));
    EXPECT_EQ(Director::getInstance()->getVisibleSize(), Size(400, 300));
}

// A picture is decoded when a frame first needs it, not when its sprite is
// made: a run that never draws decodes nothing, and a frame decodes all the
// new pictures before it draws them.
TEST_F(Render, PicturesAreDecodedWhenAFrameFirstNeedsThem) {
    Sprite* s = add("red.png", {200, 200});
    const std::shared_ptr<Texture> tex = TextureCache::getInstance()->addImage("red.png");
    ASSERT_TRUE(tex);
    EXPECT_EQ(s->getContentSize(), Size(100, 50)) << "the size comes from the file's header";
    EXPECT_FALSE(tex->isDecoded());
    env.frames(3);
    EXPECT_FALSE(tex->isDecoded()) << "stepping draws nothing";
    Picture p = shoot();
    EXPECT_TRUE(tex->isDecoded());
    EXPECT_TRUE(isColor(p.at(200, 200), 255, 0, 0));
}

// A file whose header reads as a PNG but whose pixels do not decode keeps its
// size, draws nothing and is named in one log line, when it is first drawn.
TEST_F(Render, APictureThatDoesNotDecodeIsNamedOnceAndDrawsNothing) {
    std::string png;
    {
        std::ifstream in(dir.file("red.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(png.size(), 40u);
    png.resize(40);  // the header, and then the file ends
    std::ofstream(dir.file("cut.png"), std::ios::binary) << png;
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("white.png"), 768, 1024, {255, 255, 255, 255}));
    add("white.png", {384, 512}, -1);
    Sprite* s = add("cut.png", {200, 200});
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
    Picture first = shoot();
    EXPECT_TRUE(isColor(first.at(200, 200), 255, 255, 255));
    shoot();
    int lines = 0;
    for (const auto& l : eng::logsink::lines())
        if (l.find("image cannot be decoded: \"cut.png\"") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

namespace {

uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A well-formed PNG header claiming `w` x `h` RGBA pixels, with almost no data after it.
std::string pngClaiming(uint32_t w, uint32_t h) {
    const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string idat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);  // zlib of one 0 byte
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

}  // namespace

// Pictures the game should not even try to decode: a header claiming more
// than kMaxPictureSide on a side (20000 x 20000 would take 1.6 GB), no PNG at
// all, a FIFO or a device. Each is named in one line and treated as missing;
// its file is read once, however many sprites ask for it.
TEST_F(Render, HostilePicturesAreRefusedBeforeDecodingAndReadOnce) {
    std::ofstream(dir.file("huge.png"), std::ios::binary) << pngClaiming(20000, 20000);
    std::ofstream(dir.file("wide.png"), std::ios::binary) << pngClaiming(4097, 1);
    std::ofstream(dir.file("edge.png"), std::ios::binary) << pngClaiming(4096, 1);
    std::ofstream(dir.file("text.png"), std::ios::binary) << "not a picture at all";
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero.png").c_str()), 0);
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"huge.png",
         "image cannot be decoded: \"huge.png\" (20000 x 20000 pixels, beyond 4096 x 4096)"},
        {"wide.png", "image cannot be decoded: \"wide.png\" (4097 x 1 pixels, beyond 4096 x 4096)"},
        {"text.png", "image cannot be decoded: \"text.png\" (not a PNG file)"},
        {"fifo.png", "image cannot be read: \"fifo.png\" (a FIFO)"},
        {"zero.png", "image cannot be read: \"zero.png\" (a device)"},
    };
    EXPECT_EQ(pngClaiming(20000, 20000).size(), 66u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        eng::logsink::clear();
        Sprite* s = add(c.file, {100, 100});
        add(c.file, {200, 100});
        EXPECT_EQ(s->getTexture(), nullptr);
        EXPECT_EQ(s->getContentSize(), Size(0, 0));
        EXPECT_EQ(eng::logsink::lines(), std::vector<std::string>{c.logged});
    }
    // The failure is remembered: the file is not read again, even if it is mended.
    ASSERT_TRUE(eng::testing::writeSolidPng(dir.file("huge.png"), 10, 10, {255, 0, 0, 255}));
    EXPECT_EQ(TextureCache::getInstance()->addImage("huge.png"), nullptr);
    // Right at the limit is a picture (whose missing pixels then draw nothing).
    const std::shared_ptr<Texture> edge = TextureCache::getInstance()->addImage("edge.png");
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->getPixelsWide(), 4096);
    Picture p = shoot();
    EXPECT_TRUE(isColor(p.at(100, 100), 0, 0, 0));
}
