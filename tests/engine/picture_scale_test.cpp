// Pictures at two scales: a texture holds the 1x picture or its 2x twin
// ("2x/NAME"), its content size is the same either way, and the director
// picks the set from how many device pixels the view gives a design unit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"
#include "engine/testing/log_capture.h"
#include "draw_recorder.h"

using namespace eng;
using eng::testing::HeadlessEnv;
using eng::testing::TempDir;

namespace {

// The captured log lines that start with `prefix`.
int linesStartingWith(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : logsink::lines()) n += line.rfind(prefix, 0) == 0;
    return n;
}

class PictureScale : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.file(kHighScaleFolder).c_str(), 0755), 0);
        FileUtils::getInstance()->addSearchPath(dir.path());
    }
    // A picture of w x h design units, and its twin at twice the pixels (or
    // of the size given).
    void picture(const std::string& name, int w, int h, int twinW = -1, int twinH = -1) {
        perch_test::writePng(dir.file(name), w, h, 0xff0000ffu);
        if (twinW != 0)
            perch_test::writePng(dir.file(highScaleName(name)), twinW < 0 ? 2 * w : twinW,
                                 twinH < 0 ? 2 * h : twinH, 0x00ff00ffu);
    }
    HeadlessEnv env;
    TempDir dir;
    TextureCache* cache = TextureCache::getInstance();
};

TEST(PictureScaleNames, TheTwinLivesInTheFolderBesideThePicture) {
    EXPECT_EQ(highScaleName("box4.png"), "2x/box4.png");
    EXPECT_EQ(highScaleName("margin/bg.png"), "margin/2x/bg.png");
    EXPECT_EQ(highScaleName("/tmp/x/a.png"), "/tmp/x/2x/a.png");
}

TEST_F(PictureScale, TheSameTextureSharpensInPlaceAndKeepsItsContentSize) {
    picture("a.png", 30, 20);
    std::shared_ptr<Texture> a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getScale(), 1);
    EXPECT_EQ(a->getPixelsWide(), 30);
    EXPECT_EQ(a->rgba()[0], 255);  // the 1x file's red

    auto sprite = Sprite::create("a.png");
    sprite->setScale(1.5f);
    const Rect box = sprite->getBoundingBox();
    // an upload of the 1x pixels, which the twin must drop
    static int released = 0;
    a->backendHandle = &released;
    a->releaseBackendHandle = [](void* p) { ++*static_cast<int*>(p); };

    cache->setArtScale(2);
    EXPECT_EQ(cache->addImage("a.png"), a) << "one texture per name, at either scale";
    EXPECT_EQ(a->getScale(), 2);
    EXPECT_EQ(a->getPixelsWide(), 60);
    EXPECT_EQ(a->getPixelsHigh(), 40);
    EXPECT_EQ(a->getContentSize(), (Size{30, 20}));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(a->backendHandle, nullptr);
    EXPECT_EQ(a->rgba()[1], 255);  // the twin's green
    EXPECT_EQ(a->rgba().size(), 60u * 40u * 4u);
    EXPECT_EQ(sprite->getContentSize(), (Size{30, 20}));
    EXPECT_EQ(sprite->getBoundingBox(), box);

    // drawn with all of the twin's pixels over the same quad
    perch_test::RecordingRenderer r;
    sprite->draw(r, Affine::identity());
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_EQ(r.quads[0].src, (Rect{0, 0, 60, 40}));
    EXPECT_EQ(r.quads[0].tr, (Vec2{30, 20}));

    // a part of the picture is given in design units and taken from the twin's pixels
    sprite->setTextureRect(Rect{10, 5, 10, 10});
    EXPECT_EQ(sprite->getContentSize(), (Size{10, 10}));
    r.clear();
    sprite->draw(r, Affine::identity());
    EXPECT_EQ(r.quads.at(0).src, (Rect{20, 10, 20, 20}));

    // a smaller window keeps what is sharp; pictures added then come at 1x
    cache->setArtScale(1);
    EXPECT_EQ(a->getScale(), 2);
    picture("b.png", 8, 8);
    EXPECT_EQ(cache->addImage("b.png")->getScale(), 1);
}

TEST_F(PictureScale, AtTheHighScaleAPictureIsTakenFromItsTwinAtOnce) {
    picture("c.png", 10, 12);
    cache->setArtScale(2);
    std::shared_ptr<Texture> c = cache->addImage("c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getScale(), 2);
    EXPECT_EQ(c->getPixelsHigh(), 24);
    EXPECT_EQ(c->getContentSize(), (Size{10, 12}));
}

TEST_F(PictureScale, ATwinOfTheWrongSizeOrNoneLeavesThe1xPicture) {
    struct Case {
        const char* name;
        int twinW, twinH;  // 0: no twin
        const char* said;  // the log line's start, "" for none
    };
    for (const Case& k : {Case{"odd.png", 41, 40, "image \"2x/odd.png\" is 41 x 40 pixels, not 40 x 40"},
                          Case{"same.png", 20, 20, "image \"2x/same.png\" is 20 x 20 pixels, not 40 x 40"},
                          Case{"alone.png", 0, 0, ""}}) {
        SCOPED_TRACE(k.name);
        logsink::clear();
        picture(k.name, 20, 20, k.twinW, k.twinH);
        cache->setArtScale(2);
        std::shared_ptr<Texture> t = cache->addImage(k.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getScale(), 1);
        EXPECT_EQ(t->getContentSize(), (Size{20, 20}));
        EXPECT_EQ(linesStartingWith(k.said), *k.said ? 1 : 0);
        EXPECT_EQ(logsink::lines().size(), *k.said ? 1u : 0u);
        // told once: looking again says nothing more and keeps the 1x picture
        logsink::clear();
        cache->sharpenCached();
        EXPECT_EQ(t->getScale(), 1);
        EXPECT_TRUE(logsink::lines().empty());
        cache->setArtScale(1);
    }
}

TEST_F(PictureScale, ATwinThatComesLaterIsTakenWhenTheCacheLooksAgain) {
    picture("late.png", 16, 8, 0);
    cache->setArtScale(2);
    std::shared_ptr<Texture> t = cache->addImage("late.png");
    EXPECT_EQ(t->getScale(), 1);
    // the page has written the 2x set since
    perch_test::writePng(dir.file(highScaleName("late.png")), 32, 16, 0x00ff00ffu);
    cache->sharpenCached();
    EXPECT_EQ(t->getScale(), 2);
    EXPECT_EQ(t->getContentSize(), (Size{16, 8}));
}

// The director asks for the set the view needs: more than 1.2 device pixels
// per design unit takes the 2x one.
TEST_F(PictureScale, TheDirectorPicksTheSetFromTheViewsPixelsPerDesignUnit) {
    struct Case {
        Size frame;
        bool headless;  // a picture of the frame's pixels; else a view that shows nothing
        int scale;
    };
    for (const Case& k : {Case{{768, 1024}, true, 1}, Case{{900, 1200}, true, 1},
                          Case{{1000, 1024}, true, 2}, Case{{1536, 2048}, true, 2},
                          Case{{1536, 2048}, false, 1}}) {
        SCOPED_TRACE(::testing::Message() << k.frame.width << "x" << k.frame.height);
        cache->removeAllTextures();
        std::string err;
        Director* d = Director::getInstance();
        d->setRenderView(k.headless ? platform::createRenderView(k.frame, "t", true, err)
                                    : createNullRenderView(k.frame));
        ASSERT_NE(d->getRenderView(), nullptr) << err;
        EXPECT_EQ(cache->getArtScale(), k.scale) << "as soon as the view is set";
        d->render();
        EXPECT_EQ(cache->getArtScale(), k.scale);
    }
}

}  // namespace
