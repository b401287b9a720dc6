// Shared by the gameplay and level tests: a headless engine with the progress
// globals reset, fixture levels put in place of real ones, and helpers that
// find nodes of the running level the way a player sees them: by their
// pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "levels/level_builder.h"
#include "levels/level_def.h"
#include "levels/level_file.h"
#include "levels/touch_rule.h"
#include "scenes/play/play_layer.h"

namespace playtest {

using perch::levels::LevelDef;
using perch::levels::Piece;

// A fixture level played in the frame of level n (its sky, ground, heights
// and drawing order), with no pieces yet.
inline LevelDef fixtureOn(int n) {
    LevelDef def;
    def.number = n;
    def.frame = perch::levels::level_def(n)->frame;
    return def;
}

// The unscaled (design) size of an asset image (zero when it is missing).
inline eng::Size imageSize(const std::string& file) {
    auto tex = eng::TextureCache::getInstance()->addImage(file);
    if (!tex) return {};
    return tex->getContentSize();
}

// The top of the ground's box in scene points for a ground sprite at y
// (design units): the box is the image's height and sits a little lower.
inline float groundTop(float groundY, float sy = 1.f) {
    const eng::Size g = imageSize("bgground.png");
    return groundY * sy - perch::play::kGroundBoxLower * sy + g.height * sy / 2.f;
}

// Plain images of known sizes for fixture pieces, so that a fixture's layout
// does not hang on the game's art.
struct FixtureImage {
    const char* name;
    int w, h;
};
inline constexpr FixtureImage kFixtureImages[] = {
    {"fx_shelf.png", 120, 30},  // holds the chick
    {"fx_wood.png", 80, 50},
    {"fx_ice.png", 60, 60},
    {"fx_stone.png", 50, 40},
    {"fx_bomb.png", 60, 60},
};

class PlayEnv {
public:
    explicit PlayEnv(eng::Size frame = {768, 1024}) : env_(frame) {
        perch::progress::reset();
        perch::levels::clear_level_def_overrides();
        for (const FixtureImage& img : kFixtureImages)
            eng::testing::writeSolidPng(images_.file(img.name), img.w, img.h, {200, 120, 60, 255});
        eng::FileUtils::getInstance()->addSearchPath(images_.path());
    }
    ~PlayEnv() { perch::levels::clear_level_def_overrides(); }

    eng::testing::HeadlessEnv& env() { return env_; }

    // Runs level n (fixture `def` in place of its table when given).
    PlayLayer* start(int n, const LevelDef* def = nullptr) {
        if (def) perch::levels::set_level_def_override(n, def);
        auto scene = perch::createLevelScene(n);
        if (env_.runningScene()) {
            // A second attempt: the new scene takes over with the next frame.
            eng::Director::getInstance()->replaceScene(std::move(scene));
            env_.frame();
        } else {
            env_.runScene(std::move(scene));
        }
        layer_ = currentLayer();
        return layer_;
    }

    PlayLayer* layer() const { return layer_; }

    // The gameplay layer of the running scene (null for other scenes).
    PlayLayer* currentLayer() const {
        eng::Scene* scene = env_.runningScene();
        if (!scene) return nullptr;
        for (const auto& child : scene->getChildren())
            if (auto* l = dynamic_cast<PlayLayer*>(child.get())) return l;
        return nullptr;
    }

    void run(float seconds) { env_.run(seconds); }
    void frames(int n) { env_.frames(n); }
    void frame() { env_.frames(1); }
    // A tap in scene points, delivered by the next frame, which is stepped.
    void tap(eng::Vec2 p) {
        env_.tap(p);
        env_.frame();
    }
    // Steps until `done` holds or `limit` seconds pass; the seconds stepped.
    template <class F>
    float runUntil(F done, float limit) {
        int n = 0;
        const int max = static_cast<int>(limit * eng::kFramesPerSecond + 0.5f);
        while (!done() && n < max) {
            env_.frame();
            ++n;
        }
        return static_cast<float>(n) * eng::kFrameSeconds;
    }

    // Children of the layer showing `texture`.
    std::vector<eng::Sprite*> spritesWithTexture(const std::string& texture) const {
        std::vector<eng::Sprite*> out;
        for (const auto& child : layer_->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child.get()))
                if (s->getTextureName() == texture) out.push_back(s);
        return out;
    }
    // The one child of the layer showing `texture` (null, and a failure,
    // when there is none or more than one).
    eng::Sprite* sprite(const std::string& texture) const {
        const std::vector<eng::Sprite*> found = spritesWithTexture(texture);
        EXPECT_EQ(found.size(), 1u) << "sprites showing " << texture;
        return found.size() == 1 ? found[0] : nullptr;
    }
    template <class T>
    std::vector<T*> childrenOfType() const {
        std::vector<T*> out;
        for (const auto& child : layer_->getChildren())
            if (auto* t = dynamic_cast<T*>(child.get())) out.push_back(t);
        return out;
    }
    // The result panel's menu whose button shows `image` ("replay.png",
    // "level.png", "Next.png"), or null.
    eng::Menu* menu(const std::string& image) const {
        for (eng::Menu* m : childrenOfType<eng::Menu>())
            for (eng::MenuItemImage* item : m->items())
                if (item->getNormalImage() && item->getNormalImage()->getTextureName() == image) return m;
        ADD_FAILURE() << "no menu of " << image;
        return nullptr;
    }
    // The panel's star places, left to right.
    std::vector<eng::Sprite*> starHolders() const {
        std::vector<eng::Sprite*> out = spritesWithTexture("back_star.png");
        for (eng::Sprite* s : spritesWithTexture("star.png")) out.push_back(s);
        std::sort(out.begin(), out.end(),
                  [](eng::Sprite* a, eng::Sprite* b) { return a->getPositionX() < b->getPositionX(); });
        return out;
    }
    int logCount(const std::string& line) const { return eng::logsink::count(line); }

private:
    eng::testing::HeadlessEnv env_;
    eng::testing::TempDir images_;
    PlayLayer* layer_ = nullptr;
};

// A piece row in scene points for a 768 x 1024 screen, of the material of
// that name (levels/materials.json).
inline Piece piece(std::string image, float x, float y, perch::levels::BodySpec body,
                   perch::levels::Settings settings = {}, const char* material = "stone") {
    Piece p;
    p.image = std::move(image);
    p.x = x;
    p.y = y;
    p.body = std::move(body);
    p.settings = settings;
    p.material = perch::levels::material(material);
    EXPECT_NE(p.material, nullptr) << "no material " << material << ": " << perch::levels::materials_error();
    return p;
}

// The name of the material the latest tap removal broke, "" before any.
inline std::string brokeAs(const PlayLayer& layer) {
    return layer.state().break_kind ? layer.state().break_kind->name : "";
}

// The name of a piece's material.
inline std::string materialOf(const Piece& p) { return p.material ? p.material->name : ""; }

// The levels of the level list, 1 to N, as the tests' parameters: read when
// the tests are made, before any game runs, from the source's assets.
inline std::vector<int> levelNumbers() {
    std::vector<int> numbers;
    std::vector<std::string> names;
    std::string error;
    std::ifstream in(std::string(PERCH_SOURCE_DIR) + "/assets/" + perch::levels::kLevelList, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // No levels leaves the suites that take them with no cases, which fails.
    if (!perch::levels::parse_level_list(text.str(), perch::levels::kLevelList, names, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    for (size_t i = 1; i <= names.size(); ++i) numbers.push_back(static_cast<int>(i));
    return numbers;
}

inline std::string levelName(const ::testing::TestParamInfo<int>& info) {
    return "level" + std::to_string(info.param);
}

inline bool offScreen(const eng::Node* n, eng::Size visible) {
    const eng::Vec2 p = n->getPosition();
    return p.x > visible.width || p.x < 0.f || p.y > visible.height || p.y < 0.f;
}

// The debris chips of every break kind on screen now.
inline int debrisCount(PlayEnv& play) {
    return static_cast<int>(play.spritesWithTexture("p1.png").size() +
                            play.spritesWithTexture("p2.png").size() +
                            play.spritesWithTexture("p3.png").size());
}

// Taken pieces wait far off screen to the right, at the removal point, where
// they go on falling and knock against each other.
inline bool taken(const eng::Sprite* s) { return perch::levels::taken(*s); }

// What a tap at p (scene points) would take now by the game's touch rule,
// in test order, and where it would land; nothing is taken.
inline std::vector<int> wouldTake(const PlayLayer& layer, eng::Vec2 p,
                                  perch::levels::Touch* touch = nullptr) {
    const PlayLayer::State& st = layer.state();
    std::vector<int> hits;
    const perch::levels::Touch t =
        perch::levels::touch_pieces(*st.def, st.piece_sprite, layer.touchSurroundings(), p,
                                    st.designScaleX, st.designScaleY, [&](int n) { hits.push_back(n); });
    if (touch) *touch = t;
    return hits;
}

// A point on the drawn shapes of all of `inside` and of no other touchable
// piece, so that a tap there takes just those; for one piece a tap never
// takes, a point on it, where a tap takes nothing. Searched on a `grid` x
// `grid` lattice over the first piece's box; none when no point of it will do.
inline std::optional<eng::Vec2> pointOnlyOn(const PlayLayer& layer, const std::set<int>& inside,
                                            int grid = 10) {
    const PlayLayer::State& st = layer.state();
    const int first = *inside.begin();
    const bool fixed = !perch::levels::touchable(st.def->pieces[first - 1]);
    const eng::Rect box = st.piece_sprite[first - 1]->getBoundingBox();
    for (int iy = 1; iy < grid; ++iy) {
        for (int ix = 1; ix < grid; ++ix) {
            const eng::Vec2 p{box.getMinX() + box.size.width * ix / grid,
                              box.getMinY() + box.size.height * iy / grid};
            perch::levels::Touch touch;
            std::vector<int> hits = wouldTake(layer, p, &touch);
            std::sort(hits.begin(), hits.end());
            const bool ok = fixed ? touch.landing == perch::levels::Landing::FixedPiece && touch.piece == first
                                  : touch.landing == perch::levels::Landing::Pieces &&
                                        std::set<int>(hits.begin(), hits.end()) == inside;
            if (ok) return p;
        }
    }
    return std::nullopt;
}
inline std::optional<eng::Vec2> pointOnlyOn(const PlayLayer& layer, int number) {
    return pointOnlyOn(layer, std::set<int>{number});
}

}  // namespace playtest
