// Every image decodes at its manifest size, every particle file parses and
// its texture loads, every body-shape file parses and holds the bodies the
// game asks of it, each polygon convex and wound as the loader needs.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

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
        {"scene15.json", {{"tringle_ice_15", "main_tringle_ice_2.png"}}},
        {"scene17.json", {{"plus17", "main_plus.png"}}},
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
        }
        // the body covers a good part of its picture, never more than all of it
        EXPECT_GT(area, 0.15 * w * h);
        EXPECT_LE(area, w * h * 1.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShapeRow, ::testing::ValuesIn(assets_test::rowsOfKind("shape")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

}  // namespace
