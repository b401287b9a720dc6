// Every image decodes at its manifest size, every particle file parses and
// its texture loads, every body-shape file parses and holds the bodies the
// game asks of it, each polygon convex and wound as the loader needs.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"
#include "manifest_rows.h"

namespace {

using assets_test::Row;

class ImageRow : public ::testing::TestWithParam<Row> {
protected:
    eng::testing::HeadlessEnv env_;
    void SetUp() override { eng::FileUtils::getInstance()->setSearchPaths({assets_test::assetsDir()}); }
};

TEST_P(ImageRow, DecodesAtItsManifestSize) {
    const Row& r = GetParam();
    auto tex = eng::TextureCache::getInstance()->addImage(r.file);
    ASSERT_NE(tex, nullptr) << r.file << " does not decode";
    EXPECT_EQ(tex->getPixelsWide(), r.width) << r.file;
    EXPECT_EQ(tex->getPixelsHigh(), r.height) << r.file;
    // a picture, not an empty canvas
    size_t visible = 0;
    const auto& px = tex->rgba();
    for (size_t i = 3; i < px.size(); i += 4) visible += px[i] > 16;
    EXPECT_GT(visible, px.size() / 4 / 50) << r.file << " is (nearly) transparent";
}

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

class ParticleRow : public ImageRow {};

TEST_P(ParticleRow, ParsesWithATextureThatLoads) {
    const Row& r = GetParam();
    eng::ParticleConfig cfg;
    ASSERT_TRUE(eng::loadParticleConfig(r.file, cfg)) << r.file;
    EXPECT_GT(cfg.maxParticles, 0) << r.file;
    EXPECT_GT(cfg.lifespan, 0.f) << r.file;
    EXPECT_GT(cfg.startSize, 0.f) << r.file;
    EXPECT_TRUE(cfg.duration == -1.f || cfg.duration > 0.f) << r.file;
    ASSERT_FALSE(cfg.textureFileName.empty()) << r.file;
    EXPECT_NE(eng::TextureCache::getInstance()->addImage(cfg.textureFileName), nullptr)
        << r.file << ": texture " << cfg.textureFileName;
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
    for (const Case& c : {Case{"sun.plist", true, 0, 12}, Case{"Feather.plist", false, 2.5f, 10},
                          Case{"dust.plist", false, 2.0f, 20}}) {
        eng::ParticleConfig cfg;
        ASSERT_TRUE(eng::loadParticleConfig(c.file, cfg)) << c.file;
        EXPECT_EQ(cfg.duration == -1.f, c.forever) << c.file;
        // emitters emit maxParticles / lifespan per second
        const float rate = cfg.maxParticles / cfg.lifespan;
        if (!c.forever) {
            // a burst: emission stops, and the last particle is gone soon after
            float lastDeath = cfg.duration + cfg.lifespan + cfg.lifespanVariance;
            EXPECT_LE(lastDeath, c.maxSeconds) << c.file;
            EXPECT_GE(rate * cfg.duration, c.fewest) << c.file << " emits too few particles in its burst";
        } else {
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
        for (int y = 0; y < h; ++y)
            for (int x = w / 3; x < w; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                if (p[0] < 235 || p[1] < 235 || p[2] < 235 || p[3] < 200) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        ASSERT_GE(x1, x0) << "no label";
        EXPECT_LE(x1, w - 1 - kRim - kMargin) << "the label runs into the right edge";
        EXPECT_GE(y0, kRim + kMargin);
        EXPECT_LE(y1, h - 1 - kRim - kMargin);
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

// The bodies the game builds from each shape file, with the image each is for.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& bodiesAsked() {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> m = {
        {"chickenscene.json", {{"angry", "nrml_chick.png"}}},
        {"scene3.json", {{"cross3_1", "cross3_1.png"}, {"tshape3_1", "tshape3_1.png"}}},
        {"scene4.json", {{"plus4", "plus4.png"}, {"triangle4", "triangle4.png"}, {"t_shape4", "t_shape4.png"}}},
        {"scene5.json", {{"plus5", "plus5.png"}}},
        {"scene7.json", {{"triangle_ston7", "triangle_ston7.png"}}},
        {"scene8.json", {{"swood8", "swood8.png"}}},
        {"scene9.json", {{"cross9", "cross9.png"}, {"ice_triangle9", "ice_triangle9.png"}}},
        {"scene10.json", {{"cross10", "cross10.png"}}},
        {"scene11.json",
         {{"wood11_1", "wood11_1.png"}, {"wood11_2", "wood11_2.png"}, {"wood11_3", "wood11_3.png"},
          {"wood11_4", "wood11_4.png"}, {"wood11_5", "wood11_5.png"}}},
        {"scene12.json", {{"tringleice12_1", "tringleice12_1.png"}}},
        {"scene14.json", {{"wood14_2", "wood14_2.png"}, {"wood14_1", "wood14_1.png"}}},
        {"scene15.json", {{"tringle_ice_15", "main_tringle_ice_2.png"}, {"t_shape15", "t_shape15.png"}}},
        {"scene16.json", {{"triangle16", "triangle16.png"}, {"t_shape16", "t_shape16.png"}, {"ston16", "ston16.png"}}},
        {"scene17.json", {{"plus17", "main_plus.png"}}},
        // levels 31-40
        {"scene31.json", {{"cross31", "cross31.png"}, {"triangle31", "triangle31.png"}}},
        {"scene32.json", {{"triangle32", "triangle32.png"}, {"cross32", "cross32.png"}}},
        {"scene33.json", {{"wood_triangle33", "wood_triangle33.png"}, {"glass_triangle33", "glass_triangle33.png"}, {"plus33", "plus33.png"}}},
        {"scene34.json", {{"wood34_1", "wood34_1.png"}, {"wood34_3", "wood34_3.png"}, {"stone34", "stone34.png"}}},
        {"scene35.json", {{"plus35", "plus35.png"}, {"t_shape35", "t_shape35.png"}, {"glass_triangle35", "glass_triangle35.png"}}},
        {"scene36.json", {{"wood_traingle36", "wood_traingle36.png"}, {"triangle36", "triangle36.png"}}},
        {"scene37.json", {{"cross37", "cross37.png"}, {"t_shape37", "t_shape37.png"}, {"stone37", "stone37.png"}}},
        {"scene38.json", {{"wood38_2", "wood38_2.png"}}},
        {"scene39.json", {{"plus39", "plus39.png"}, {"cross39", "cross39.png"}}},
        {"scene40.json", {{"triangle_stone40", "triangle_stone40.png"}, {"triangle_glass40", "triangle_glass40.png"}, {"t_shape40", "t_shape40.png"}, {"cross40", "cross40.png"}, {"wood_tshape40", "wood_tshape40.png"}}},
        // levels 41-50
        {"scene41.json", {{"plus41", "plus41.png"}}},
        {"scene42.json", {{"cross42", "cross42.png"}, {"t_shape42", "t_shape42.png"}}},
        {"scene43.json", {{"cross43", "cross43.png"}}},
        {"scene45.json", {{"cross45", "cross45.png"}, {"plus45", "plus45.png"}}},
        {"scene46.json", {{"triangle46", "triangle46.png"}, {"plus46", "plus46.png"}, {"t_shape46", "t_shape46.png"}}},
        {"scene47.json", {{"traingle47", "traingle47.png"}, {"plus47", "plus47.png"}, {"t_shape47", "t_shape47.png"}}},
        {"scene48.json", {{"t_shape48", "t_shape48.png"}, {"cross48", "cross48.png"}, {"triangle48", "triangle48.png"}}},
        {"scene49.json", {{"t_shape49", "t_shape49.png"}, {"t_shape49_1", "t_shape49_1.png"},
                          {"t_shape49_2", "t_shape49_2.png"}, {"wood49_3", "wood49_3.png"},
                          {"wood49_4", "wood49_4.png"}, {"plus49", "plus49.png"},
                          {"wood49_1", "wood49_1.png"}, {"wood49_2", "wood49_2.png"}}},
        {"scene50.json", {{"t_shape50_1", "t_shape50_1.png"}, {"triangle50_2", "triangle50_2.png"},
                          {"triangle50_1", "triangle50_1.png"}, {"t_shape50_2", "t_shape50_2.png"},
                          {"t_shape50_3", "t_shape50_3.png"}}},
        {"scene19.json", {{"plus19", "plus19.png"}}},
        {"scene21.json", {{"cross_21", "cross_21.png"}, {"plus_21", "plus_21.png"}, {"triangle_21", "triangle_21.png"}}},
        {"scene22.json", {{"t_shape22", "t_shape22.png"}, {"ice_triangle22", "ice_triangle22.png"}}},
        {"scene23.json", {{"plus23", "plus23.png"}, {"ston23", "ston23.png"}}},
        {"scene24.json", {{"plus24", "plus24.png"}}},
        {"scene26.json", {{"triangle_ston26", "triangle_ston26.png"}}},
        {"scene27.json", {{"tringle_ice27", "tringle_ice27.png"}}},
        {"scene28.json", {{"wood28_1", "wood28_1.png"}, {"wood28_2", "wood28_2.png"}, {"wood28_3", "wood28_3.png"},
                          {"wood28_4", "wood28_4.png"}, {"cross28", "cross28.png"}}},
        {"scene29.json", {{"t_shape29_1", "t_shape29_1.png"}, {"t_shape29_2", "t_shape29_2.png"},
                          {"triangle_ston29_1", "triangle_ston29_1.png"}}},
        {"scene30.json", {{"t_shape30_1", "t_shape30_1.png"}, {"t_shape30_2", "t_shape30_2.png"},
                          {"t_shape30_3", "t_shape30_3.png"}, {"t_shape30_4", "t_shape30_4.png"}}},
    };
    return m;
}

struct Pt {
    double x, y;
};

// The loader's vertex order: the file's points reversed.
std::vector<Pt> loaderPolygon(const rapidjson::Value& poly) {
    std::vector<Pt> pts;
    for (rapidjson::SizeType k = poly.Size(); k-- > 0;) pts.push_back({poly[k]["x"].GetDouble(), poly[k]["y"].GetDouble()});
    return pts;
}

double signedArea(const std::vector<Pt>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt& u = p[i];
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
        const double w = img->width, h = img->height;
        double area = 0;
        std::vector<std::vector<Pt>> parts;
        for (const auto& poly : (*body)["polygons"].GetArray()) {
            ASSERT_TRUE(poly.IsArray());
            ASSERT_GE(poly.Size(), 3u);
            auto pts = loaderPolygon(poly);
            for (const Pt& p : pts) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                // both axes are in units of the width; the outline stays on the image
                EXPECT_GE(p.x * w, -0.5);
                EXPECT_LE(p.x * w, w + 0.5);
                EXPECT_GE(p.y * w, -0.5);
                EXPECT_LE(p.y * w, h + 0.5);
            }
            EXPECT_GT(signedArea(pts), 0) << "after the loader's reversal a polygon must run counter-clockwise";
            EXPECT_TRUE(convexCounterClockwise(pts)) << "a polygon is not convex";
            area += signedArea(pts) * w * w;
            parts.push_back(std::move(pts));
        }
        // what two parts share (a cross's beams) is counted once
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const std::vector<Pt> both = convexOverlap(parts[i], parts[j]);
                if (both.size() >= 3) area -= signedArea(both) * w * w;
            }
        // the body covers a good part of its picture, never more than all of it
        EXPECT_GT(area, 0.15 * w * h);
        EXPECT_LE(area, w * h * 1.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShapeRow, ::testing::ValuesIn(assets_test::rowsOfKind("shape")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

}  // namespace
