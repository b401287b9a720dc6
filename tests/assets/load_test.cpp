// Every image decodes at its manifest size, every particle file parses and
// its texture loads, every body-shape file parses and holds the bodies the
// game asks of it, and every level's outlines lie on their pictures, each
// polygon convex and wound as the physics needs.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"
#include "levels/level_def.h"
#include "manifest_rows.h"
#include "play/play_test_support.h"

namespace {

using assets_test::Row;

// Loads the asset files that the manifest lists and measures what comes out, with one test case
// for each row of kind image, particle or shape. The rows are read when gtest instantiates the
// suites, before a test body runs, and each reaches its test through GetParam. Image and particle
// cases share a fixture that points the file search at the assets folder, so bare names resolve;
// shape cases read by full path and need no such setup. The shape test looks its file up in a
// table of bodies and images, then checks the polygons in the loader's reversed order.
class ImageRow : public ::testing::TestWithParam<Row> {
protected:
    // Being a member, this is built before SetUp runs and destroyed only after the test body, so
    // it outlasts the texture the body holds.
    eng::testing::HeadlessEnv env_;
    void SetUp() override { eng::FileUtils::getInstance()->setSearchPaths({assets_test::assetsDir()}); }
};

TEST_P(ImageRow, DecodesAtItsManifestSize) {
    const Row& r = GetParam();
    auto tex = eng::TextureCache::getInstance()->addImage(r.file);
    // Stops the case here, because the lines below read through the pointer.
    ASSERT_NE(tex, nullptr) << r.file << " does not decode";
    EXPECT_EQ(tex->getPixelsWide(), r.width) << r.file;
    EXPECT_EQ(tex->getPixelsHigh(), r.height) << r.file;
    // a picture, not an empty canvas
    size_t visible = 0;
    const auto& px = tex->rgba();
    // Alpha is the fourth byte of each pixel, so the loop visits offsets 3, 7, 11 and so on, and
    // adds one for each value above 16.
    for (size_t i = 3; i < px.size(); i += 4) visible += px[i] > 16;
    // Dividing by 4 turns bytes into pixels, and dividing by 50 takes two percent of them. A 100
    // by 100 image has 40000 bytes and 10000 pixels, so more than 200 must be visible.
    EXPECT_GT(visible, px.size() / 4 / 50) << r.file << " is (nearly) transparent";
}

// gtest accepts only letters, digits and underscores in a case name and wants each name once. Two
// files that differ only in punctuation, such as a-b.png and a_b.png, would get the same name
// here.
INSTANTIATE_TEST_SUITE_P(Assets, ImageRow, ::testing::ValuesIn(assets_test::rowsOfKind("image")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

// The 2x twin is the same drawing on twice the pixels each way: the game
// takes it at the high art scale with the picture's own content size, and
// shrunk back to 1x it is the 1x picture but for the antialiasing of edges
// (under 0.7 levels a channel for every picture when this was written).
class TwinRow : public ImageRow {};

TEST_P(TwinRow, IsTheSameDrawingAtTwiceThePixels) {
    const Row& r = GetParam();
    auto* cache = eng::TextureCache::getInstance();
    auto one = cache->addImage(r.file);
    ASSERT_NE(one, nullptr);
    const std::vector<uint8_t> small = one->rgba();
    cache->removeAllTextures();
    cache->setArtScale(eng::kHighScale);
    auto two = cache->addImage(r.file);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getScale(), eng::kHighScale) << r.file << " has no twin in 2x/";
    ASSERT_EQ(two->getPixelsWide(), 2 * r.width) << r.file;
    ASSERT_EQ(two->getPixelsHigh(), 2 * r.height) << r.file;
    EXPECT_EQ(two->getContentSize(), (eng::Size{float(r.width), float(r.height)}));
    const std::vector<uint8_t>& big = two->rgba();
    // each 1x pixel against the mean of its four (colours weighted by alpha)
    double off = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const uint8_t* p = &small[(static_cast<size_t>(y) * r.width + x) * 4];
            double mean[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint8_t* q = &big[(static_cast<size_t>(2 * y + k / 2) * 2 * r.width + 2 * x + k % 2) * 4];
                for (int c = 0; c < 3; ++c) mean[c] += q[c] * q[3] / 255.0 / 4;
                mean[3] += q[3] / 4.0;
            }
            for (int c = 0; c < 3; ++c) off += std::fabs(mean[c] - p[c] * p[3] / 255.0);
            off += std::fabs(mean[3] - p[3]);
        }
    off /= 4.0 * r.width * r.height;
    EXPECT_LT(off, 2.0) << r.file << ": its twin differs from it by " << off << " levels a channel";
}

std::vector<Row> twinRows() {
    std::vector<Row> out;
    for (const Row& r : assets_test::rowsOfKind("image"))
        if (!assets_test::isOneSize(r)) out.push_back(r);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Assets, TwinRow, ::testing::ValuesIn(twinRows()),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

// A suite of its own on the same fixture, so that particle rows get the search path without being
// run through the image test.
class ParticleRow : public ImageRow {};

TEST_P(ParticleRow, ParsesWithATextureThatLoads) {
    const Row& r = GetParam();
    eng::ParticleConfig cfg;
    ASSERT_TRUE(eng::loadParticleConfig(r.file, cfg)) << r.file;
    EXPECT_GT(cfg.maxParticles, 0) << r.file;
    // Must be above zero because the emission rate is found by dividing by it.
    EXPECT_GT(cfg.lifespan, 0.f) << r.file;
    EXPECT_GT(cfg.startSize, 0.f) << r.file;
    // Exactly -1 marks an effect that goes on without end. Any other duration has to be a positive
    // time, so 0 and -2 both fail.
    EXPECT_TRUE(cfg.duration == -1.f || cfg.duration > 0.f) << r.file;
    ASSERT_FALSE(cfg.textureFileName.empty()) << r.file;
    EXPECT_NE(eng::TextureCache::getInstance()->addImage(cfg.textureFileName), nullptr)
        << r.file << ": texture " << cfg.textureFileName;
    // The rows are a temporary here, so the pointer into them is good only until this statement
    // ends. It is compared with null and not kept.
    EXPECT_NE(assets_test::findRow(assets_test::readManifest(), cfg.textureFileName), nullptr)
        << cfg.textureFileName << " is not a manifest row";
}

INSTANTIATE_TEST_SUITE_P(Assets, ParticleRow, ::testing::ValuesIn(assets_test::rowsOfKind("particle")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

TEST(ParticleEffects, BurstsAreFullAndEndWhileTheSunGlowsOn) {
    eng::testing::HeadlessEnv env;
    eng::FileUtils::getInstance()->setSearchPaths({assets_test::assetsDir()});
    // the fewest particles each effect must show at once to read as a burst or a glow
    struct Case { const char* file; bool forever; float maxSeconds; float fewest; };
    // For the endless effect maxSeconds is not looked at, hence its 0. For the other two it limits
    // the time from the first particle to the last one's end.
    for (const Case& c : {Case{"sun.plist", true, 0, 12}, Case{"Feather.plist", false, 2.5f, 10},
                          Case{"dust.plist", false, 2.0f, 20}}) {
        eng::ParticleConfig cfg;
        ASSERT_TRUE(eng::loadParticleConfig(c.file, cfg)) << c.file;
        EXPECT_EQ(cfg.duration == -1.f, c.forever) << c.file;
        // emitters emit maxParticles / lifespan per second
        const float rate = cfg.maxParticles / cfg.lifespan;
        // A particle born as emission stops may still live its lifespan plus the variance. With a
        // duration of 0.5, a lifespan of 1 and a variance of 0.5 the last is gone at 2.0 seconds.
        if (!c.forever) {
            // a burst: emission stops, and the last particle is gone soon after
            float lastDeath = cfg.duration + cfg.lifespan + cfg.lifespanVariance;
            EXPECT_LE(lastDeath, c.maxSeconds) << c.file;
            // Rate times duration is the number emitted in the whole burst. With 40 particles, a
            // lifespan of 1 and a duration of 0.5 that is 20, just enough for the dust.
            EXPECT_GE(rate * cfg.duration, c.fewest) << c.file << " emits too few particles in its burst";
        } else {
            // Once an endless emitter has run for a lifespan, the number alive settles at rate
            // times lifespan, which is maxParticles again, so that is compared directly.
            EXPECT_GE(float(cfg.maxParticles), c.fewest) << c.file;
        }
    }
}

// A result panel button's white label (its letters, not its dark outline)
// stays well inside the button's rim and is big enough to read. The buttons
// are drawn 3 points in from the image's edges with a 5-point rim.
TEST(PanelButtons, LabelsFitInsideTheirButtonsWithAMargin) {
    eng::testing::HeadlessEnv env;
    eng::FileUtils::getInstance()->setSearchPaths({assets_test::assetsDir()});
    constexpr int kRim = 3 + 5;
    constexpr int kMargin = 8;
    for (const char* file : {"replay.png", "level.png", "Next.png"}) {
        SCOPED_TRACE(file);
        auto tex = eng::TextureCache::getInstance()->addImage(file);
        ASSERT_NE(tex, nullptr);
        const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
        const auto& px = tex->rgba();
        // the label is right of the icon, which keeps to the left third
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        // The box starts inside out, with its low sides at the image's size and its high sides at
        // -1. The first pixel that counts sets all four, and if none does x1 stays below x0.
        for (int y = 0; y < h; ++y)
            for (int x = w / 3; x < w; ++x) {
                // Pixels lie row by row, four bytes each. In an image 200 wide, the pixel at x 5,
                // y 2 starts at byte (2 * 200 + 5) * 4 = 1620.
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                // Only nearly white and nearly opaque pixels count. Grey or faded ones at the
                // letters' edges are skipped, so the box hugs the solid part of the label.
                if (p[0] < 235 || p[1] < 235 || p[2] < 235 || p[3] < 200) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        // Without this stop the untouched starting values would go into the checks below, and x1
        // at -1 would pass the right edge check.
        ASSERT_GE(x1, x0) << "no label";
        // The last column is w - 1. In an image 200 wide the label may reach column 199 - 8 - 8 =
        // 183. The left side has no such check, because the scan itself begins at a third of the
        // width.
        EXPECT_LE(x1, w - 1 - kRim - kMargin) << "the label runs into the right edge";
        EXPECT_GE(y0, kRim + kMargin);
        EXPECT_LE(y1, h - 1 - kRim - kMargin);
        // Both rows belong to the label, hence the + 1. An image 90 high needs a label at least 15
        // pixels tall.
        EXPECT_GE(y1 - y0 + 1, h / 6) << "the label is too small to read";
    }
}

// The line that says why a level was lost reads on a phone: its letters (the
// light fill, not the dark outline) are at least 16 CSS px tall where the
// 768-point-wide design is 390 CSS px wide.
TEST(PanelLettering, TheLossReasonIsSixteenCssPixelsTallOnAPhone) {
    eng::testing::HeadlessEnv env;
    eng::FileUtils::getInstance()->setSearchPaths({assets_test::assetsDir()});
    constexpr double kCssPxPerPoint = 390.0 / 768.0;
    for (const char* file : {"lost_fall.png", "lost_time.png"}) {
        SCOPED_TRACE(file);
        auto tex = eng::TextureCache::getInstance()->addImage(file);
        ASSERT_NE(tex, nullptr);
        const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
        const auto& px = tex->rgba();
        int y0 = h, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                if (p[0] > 200 && p[3] > 200) y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        ASSERT_GE(y1, y0) << "no letters";
        EXPECT_GE((y1 - y0 + 1) * kCssPxPerPoint, 16.0) << "letters " << y1 - y0 + 1 << " points tall";
    }
}

// The bodies the chick and the title's tableau build from their shape files,
// with the image each is for (the levels' bodies are their own files'
// outlines, below).
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& bodiesAsked() {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> m = {
        {"chickenscene.json", {{"angry", "nrml_chick.png"}}},
        {"scene15.json", {{"tringle_ice_15", "main_tringle_ice_2.png"}}},
        {"scene17.json", {{"plus17", "main_plus.png"}}},
    };
    return m;
}

// A point in the shape file's units, where 1 is the image's width on both axes.
struct Pt {
    double x, y;
};

// The loader's vertex order: the file's points reversed.
std::vector<Pt> loaderPolygon(const rapidjson::Value& poly) {
    std::vector<Pt> pts;
    // The index is tested before it is lowered, so it runs from the last point down to 0 without
    // an unsigned wrap, and an empty polygon gives no points.
    for (rapidjson::SizeType k = poly.Size(); k-- > 0;) pts.push_back({poly[k]["x"].GetDouble(), poly[k]["y"].GetDouble()});
    return pts;
}

// Sums the cross products of neighbouring points and halves the total, which is positive for a
// counter-clockwise outline and negative for a clockwise one. The square (0,0), (1,0), (1,1),
// (0,1) sums to 2 and gives 1; reversed, it gives -1.
double signedArea(const std::vector<Pt>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt& u = p[i];
        // The modulo joins the last point back to the first, so the closing edge is counted too.
        const Pt& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

// The part of convex polygon `subject` inside convex polygon `clip` (both
// counter-clockwise): Sutherland-Hodgman, one clip edge at a time.
std::vector<Pt> convexOverlap(std::vector<Pt> subject, const std::vector<Pt>& clip) {
    for (size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
        const Pt& a = clip[i];
        const Pt& b = clip[(i + 1) % clip.size()];
        auto side = [&](const Pt& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        std::vector<Pt> kept;
        for (size_t j = 0; j < subject.size(); ++j) {
            const Pt& p = subject[j];
            const Pt& q = subject[(j + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) kept.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        subject = std::move(kept);
    }
    return subject;
}

// Takes each corner's two edges and fails on a right turn. From (0,0) to (1,0), going on to (1,1)
// gives 1 and passes, while (1,-1) gives -1 and fails. A clockwise polygon therefore fails even
// when it is convex. The small tolerance lets points on a straight line through, so a flat polygon
// passes and the area check has to catch it.
bool convexCounterClockwise(const std::vector<Pt>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % p.size()];
        const Pt& c = p[(i + 2) % p.size()];
        double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (cross < -1e-9) return false;
    }
    return true;
}

// A body's polygons (counter-clockwise, in units of the width of a w x h
// picture) lie on the picture, each convex, and together cover a good part
// of it and never more than all of it.
void expectOutlineOnItsPicture(const std::vector<std::vector<Pt>>& parts, double w, double h) {
    double area = 0;
    for (const std::vector<Pt>& pts : parts) {
        ASSERT_GE(pts.size(), 3u);
        for (const Pt& p : pts) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            // both axes are in units of the width; the outline stays on the image
            EXPECT_GE(p.x * w, -0.5);
            EXPECT_LE(p.x * w, w + 0.5);
            EXPECT_GE(p.y * w, -0.5);
            EXPECT_LE(p.y * w, h + 0.5);
        }
        EXPECT_GT(signedArea(pts), 0) << "a polygon must run counter-clockwise";
        EXPECT_TRUE(convexCounterClockwise(pts)) << "a polygon is not convex";
        area += signedArea(pts) * w * w;
    }
    // what two parts share (a cross's beams) is counted once
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j) {
            const std::vector<Pt> both = convexOverlap(parts[i], parts[j]);
            if (both.size() >= 3) area -= signedArea(both) * w * w;
        }
    EXPECT_GT(area, 0.15 * w * h);
    EXPECT_LE(area, w * h * 1.001);
}

class ShapeRow : public ::testing::TestWithParam<Row> {};

TEST_P(ShapeRow, HoldsEveryBodyAskedOfItAsConvexPolygonsInsideItsImage) {
    const Row& r = GetParam();
    std::string text = assets_test::readFile(assets_test::assetsDir() + "/" + r.file);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << r.file;
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("rigidBodies") && doc["rigidBodies"].IsArray()) << r.file;
    auto asked = bodiesAsked().find(r.file);
    ASSERT_NE(asked, bodiesAsked().end()) << r.file << " is a shape file nobody asks for";
    auto rows = assets_test::readManifest();
    for (const auto& [name, image] : asked->second) {
        SCOPED_TRACE(r.file + ": " + name);
        const rapidjson::Value* body = nullptr;
        for (const auto& b : doc["rigidBodies"].GetArray())
            if (b.IsObject() && b.HasMember("name") && b["name"].IsString() && name == b["name"].GetString()) {
                body = &b;
                break;
            }
        ASSERT_NE(body, nullptr) << "no body " << name;
        ASSERT_TRUE(body->HasMember("origin") && (*body)["origin"].HasMember("x") && (*body)["origin"].HasMember("y"));
        ASSERT_TRUE(body->HasMember("polygons") && (*body)["polygons"].IsArray());
        const Row* img = assets_test::findRow(rows, image);
        ASSERT_NE(img, nullptr) << image;
        std::vector<std::vector<Pt>> parts;
        for (const auto& poly : (*body)["polygons"].GetArray()) {
            ASSERT_TRUE(poly.IsArray());
            parts.push_back(loaderPolygon(poly));
        }
        expectOutlineOnItsPicture(parts, img->width, img->height);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShapeRow, ::testing::ValuesIn(assets_test::rowsOfKind("shape")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

class LevelOutlines : public ::testing::TestWithParam<int> {
protected:
    eng::testing::HeadlessEnv env_;
};

// Every outline a level's pieces take as bodies lies on the picture it is
// drawn round, as the game reads it from the level's file.
TEST_P(LevelOutlines, LieOnTheirPictures) {
    const perch::levels::LevelDef* def = perch::levels::level_def(GetParam());
    ASSERT_NE(def, nullptr) << perch::levels::level_error(GetParam());
    auto rows = assets_test::readManifest();
    std::set<std::string> used;
    for (const auto& piece : def->pieces)
        if (piece.body.kind == perch::levels::BodyKind::Outline) used.insert(piece.body.outline);
    for (const auto& [image, outline] : def->outlines) {
        SCOPED_TRACE(image);
        EXPECT_TRUE(used.count(image)) << "an outline no piece takes";
        const Row* img = assets_test::findRow(rows, image);
        ASSERT_NE(img, nullptr);
        std::vector<std::vector<Pt>> parts;
        for (const auto& polygon : outline) {
            parts.emplace_back();
            for (const perch::levels::OutlinePoint& p : polygon) parts.back().push_back({p.x, p.y});
        }
        expectOutlineOnItsPicture(parts, img->width, img->height);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelOutlines, ::testing::ValuesIn(playtest::levelNumbers()), playtest::levelName);

}  // namespace
