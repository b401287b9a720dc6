// `perch --headless --level N --frames 1 --dump-scene FILE` through the real
// launch path: every piece of the level's table is in the dump, with its
// image, in its table's order (a fixed piece at its table position) and with
// the body its row asks for.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/progress.h"
#include "engine/app/launcher.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "levels/level_def.h"
#include "play/play_test_support.h"

namespace {

using perch::levels::BodyKind;
using perch::levels::Piece;

// A device that scales x and y differently: 1.5 and 2 times the design size.
constexpr float kSx = 1.5f, kSy = 2.f;
constexpr double kTol = 0.01;

// (x, y) turned `degrees` clockwise, then moved to `at`.
eng::Vec2 place(eng::Vec2 p, double degrees, eng::Vec2 at) {
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(at.x + c * p.x + s * p.y),
            static_cast<float>(at.y - s * p.x + c * p.y)};
}

bool hasPoint(const rapidjson::Value& points, eng::Vec2 p) {
    for (const auto& q : points.GetArray())
        if (std::fabs(q[0].GetDouble() - p.x) < kTol && std::fabs(q[1].GetDouble() - p.y) < kTol)
            return true;
    return false;
}

// The corners of a box body of w x h, local to its body.
std::vector<eng::Vec2> boxCorners(float w, float h) {
    return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
}

// The body a row asks for, checked against what Chipmunk has (`node` is the dumped sprite).
void expectBody(const perch::levels::LevelDef& def, const Piece& piece, const rapidjson::Value& node) {
    const rapidjson::Value& body = node["body"];
    if (piece.body.kind == BodyKind::None) {
        EXPECT_TRUE(body.IsNull());
        return;
    }
    ASSERT_TRUE(body.IsObject());
    EXPECT_EQ(body["dynamic"].GetBool(), !piece.settings.is_static);
    const rapidjson::Value& shapes = body["shapes"];
    auto image = eng::TextureCache::getInstance()->addImage(piece.image);
    ASSERT_TRUE(image);
    // The picture's design size, whichever set the launch drew it from.
    const float w = image->getContentSize().width;
    const float h = image->getContentSize().height;
    // Where the body is: the node plus its offsets.
    const double nodeRotation = node["rotation"].GetDouble();
    const double bodyRotation = nodeRotation + piece.settings.rotation_offset.value_or(0.f);
    eng::Vec2 offset;
    if (piece.settings.position_offset)
        offset = {piece.settings.position_offset->x * kSx, piece.settings.position_offset->y * kSy};
    const eng::Vec2 at = place(
        offset, nodeRotation,
        {static_cast<float>(node["x"].GetDouble()), static_cast<float>(node["y"].GetDouble())});

    std::vector<std::vector<eng::Vec2>> local;
    switch (piece.body.kind) {
        case BodyKind::Box:
            local = {boxCorners(w * kSx, h * kSy)};
            break;
        case BodyKind::BoxHeightUnscaled:
            local = {boxCorners(w * kSx, h)};
            break;
        case BodyKind::BoxLess:
            local = {boxCorners(w * kSx - piece.body.a, h * kSy - piece.body.b)};
            break;
        case BodyKind::Outline: {
            // Units of the picture's width from its bottom-left corner.
            auto outline = def.outlines.find(piece.body.outline);
            ASSERT_NE(outline, def.outlines.end());
            for (const auto& polygon : outline->second) {
                local.emplace_back();
                for (const perch::levels::OutlinePoint& p : polygon)
                    local.back().push_back({static_cast<float>((p.x * w - w / 2) * kSx),
                                            static_cast<float>((p.y * w - h / 2) * kSy)});
            }
            break;
        }
        case BodyKind::Circle: {
            ASSERT_EQ(shapes.Size(), 1u);
            const rapidjson::Value& disc = shapes[0];
            ASSERT_TRUE(disc.HasMember("radius"));
            EXPECT_NEAR(disc["radius"].GetDouble(), w / 2 - piece.body.a, kTol);
            EXPECT_NEAR(disc["center"][0].GetDouble(), at.x, kTol);
            EXPECT_NEAR(disc["center"][1].GetDouble(), at.y, kTol);
            return;
        }
        case BodyKind::None:
            break;
    }
    ASSERT_EQ(shapes.Size(), local.size());
    for (rapidjson::SizeType k = 0; k < shapes.Size(); ++k) {
        ASSERT_TRUE(shapes[k].HasMember("points"));
        const rapidjson::Value& points = shapes[k]["points"];
        EXPECT_GE(points.Size(), 3u);
        EXPECT_LE(points.Size(), local[k].size());
        // Every corner Chipmunk has is one of the row's, placed like the body.
        for (const auto& p : points.GetArray()) {
            bool found = false;
            for (eng::Vec2 v : local[k]) {
                eng::Vec2 e = place(v, bodyRotation, at);
                found = found || (std::fabs(p[0].GetDouble() - e.x) < kTol &&
                                  std::fabs(p[1].GetDouble() - e.y) < kTol);
            }
            EXPECT_TRUE(found) << "shape " << k << " point " << p[0].GetDouble() << ", "
                               << p[1].GetDouble();
        }
        if (piece.body.kind != BodyKind::Outline) {
            for (eng::Vec2 v : local[k]) EXPECT_TRUE(hasPoint(points, place(v, bodyRotation, at)));
        }
    }
}

class DumpedLevel : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { perch::resetGameOptions(); }
    eng::testing::HeadlessEnv env{{768 * kSx, 1024 * kSy}};
    eng::testing::TempDir dir;
};

TEST_P(DumpedLevel, ShowsEveryPieceOfItsTableWithItsBody) {
    const int n = GetParam();
    const perch::levels::LevelDef* def = perch::levels::level_def(n);
    ASSERT_NE(def, nullptr);
    perch::progress::reset();
    const std::string file = dir.file("level.json");
    std::vector<std::string> args = {"perch", "--headless", "--level", std::to_string(n)};
    args.insert(args.end(), {"--frames", "1", "--device", "1152x2048"});
    args.insert(args.end(), {"--data-dir", dir.file("data"), "--dump-scene", file});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    const int status = eng::launch(
        static_cast<int>(args.size()), argv.data(), [] { return std::make_unique<GameApp>(); },
        perch::gameOptions());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);

    rapidjson::Document doc;
    const std::string text = eng::FileUtils::getInstance()->getDataFromFile(file);
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
    const rapidjson::Value& nodes = doc["nodes"];


    // The pieces are the nodes with the table's images, in its order.
    rapidjson::SizeType k = 0;
    for (size_t i = 0; i < def->pieces.size(); ++i) {
        const Piece& piece = def->pieces[i];
        SCOPED_TRACE("level " + std::to_string(n) + " piece " + std::to_string(i + 1) + " " +
                     piece.image);
        while (k < nodes.Size() && !(nodes[k]["image"].IsString() && piece.image == nodes[k]["image"].GetString()))
            ++k;
        ASSERT_LT(k, nodes.Size()) << "no " << piece.image << " after the pieces before it";
        const rapidjson::Value& node = nodes[k++];
        const double x = piece.x * kSx, y = piece.y * kSy;
        const double rotation = node["rotation"].GetDouble();
        // A moving piece lies where the pile came to rest (on this screen,
        // which scales across and up differently, not always where it does on
        // a 3:4 one), its body still made as its row says.
        if (piece.settings.is_static || piece.body.kind == BodyKind::None) {
            EXPECT_NEAR(node["x"].GetDouble(), x, kTol);
            EXPECT_NEAR(node["y"].GetDouble(), y, kTol);
            EXPECT_NEAR(rotation, piece.settings.sprite_rotation.value_or(0.f), kTol);
        }
        if (piece.settings.rotation_locked) {
            EXPECT_NEAR(rotation, piece.settings.sprite_rotation.value_or(0.f), kTol);
        }
        EXPECT_NEAR(node["scale_x"].GetDouble(), kSx, kTol);
        EXPECT_NEAR(node["scale_y"].GetDouble(), kSy, kTol);
        expectBody(*def, piece, node);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, DumpedLevel, ::testing::ValuesIn(playtest::levelNumbers()),
                         [](const auto& info) { return "level_" + std::to_string(info.param); });

}  // namespace
