#include "tools/levelbot/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/replay.h"
#include "app/rules.h"
#include "engine/engine.h"
#include "levels/level_builder.h"
#include "levels/level_def.h"
#include "levels/touch_rule.h"
#include "scenes/play/play_layer.h"

namespace levelbot {
namespace {

using perch::levels::LevelDef;

// The completion check comes this many countdown ticks after the landing;
// one of them may fall in the check's own frame, after it.
constexpr int kTicksToCheck =
    static_cast<int>(perch::rules::kCompletionDelay / perch::rules::kCountdownTick);

// A value as a script holds it: rounded to two decimals, as "%.2f" writes it
// and the game reads it back.
float scriptValue(float v) {
    // 12.346 becomes 1234.6, then 1235, then 12.35.
    return static_cast<float>(std::nearbyint(static_cast<double>(v) * 100.0) / 100.0);
}

// Whether a tap took a piece is the game's one rule (perch::levels::taken);
// a piece on the screen is one a finger can reach and a player can see.
bool onScreen(const eng::Rect& box, eng::Size screen) {
    const float cx = box.getMidX();
    const float cy = box.getMidY();
    return cx >= 0.f && cx <= screen.width && cy >= 0.f && cy <= screen.height;
}

class Table {
public:
    Table(const PlayLayer& layer, bool person)
        : layer_(layer.state()), def_(*layer_.def), around_(layer.touchSurroundings()), person_(person) {
        for (size_t i = 0; i < def_.pieces.size(); ++i)
            if (perch::levels::touchable(def_.pieces[i])) touchable_.push_back(static_cast<int>(i) + 1);
    }

    // Takes a 1-based number. The result is null for a number out of range and also when the slot
    // itself is empty, so callers check it.
    eng::Sprite* sprite(int number) const {
        auto& sprites = layer_.piece_sprite;
        if (number < 1 || number > static_cast<int>(sprites.size())) return nullptr;
        return sprites[static_cast<size_t>(number - 1)];
    }

    // Touchable pieces not yet taken and on screen now, with their boxes.
    std::vector<std::pair<int, eng::Rect>> liveBoxes() const {
        std::vector<std::pair<int, eng::Rect>> out;
        for (int n : touchable_) {
            eng::Sprite* s = sprite(n);
            if (!s || perch::levels::taken(*s)) continue;
            eng::Rect box = s->getBoundingBox();
            if (onScreen(box, layer_.visible_size)) out.emplace_back(n, box);
        }
        return out;
    }

    // The buttons' boxes at this frame: a planned tap keeps off them.
    struct Boxes {
        std::vector<eng::Rect> buttons;
    };

    Boxes tapBoxes() const {
        Boxes boxes;
        for (eng::Sprite* b : {layer_.levels_btn, layer_.refresh_btn})
            if (b) boxes.buttons.push_back(b->getBoundingBox());
        return boxes;
    }

    // What a tap at p (scene points) takes by the game's own touch rule, in
    // test order, and how many touchable pieces' drawn shapes hold p (the
    // rest is a finger's reach).
    HitSet takes(eng::Vec2 p, int* onShapes = nullptr) const {
        HitSet hits;
        const perch::levels::Touch touch = perch::levels::touch_pieces(
            def_, layer_.piece_sprite, around_, p, layer_.designScaleX,
            layer_.designScaleY, [&](int n) { hits.push_back(n); });
        if (onShapes) *onShapes = touch.landing == perch::levels::Landing::Pieces ? touch.taken : 0;
        return hits;
    }

    // Whether a tap at p (scene points) takes exactly `target` and presses no
    // button; `onShape` says whether it lands on the pieces' drawn shapes.
    bool takesExactly(const Boxes& boxes, eng::Vec2 p, const HitSet& target, bool& onShape) const {
        for (const eng::Rect& b : boxes.buttons)
            if (b.containsPoint(p)) return false;
        int on = 0;
        HitSet hits = takes(p, &on);
        std::sort(hits.begin(), hits.end());
        onShape = on > 0;
        return hits == target;
    }

    // A point inside `region` (scene points) that takes exactly `target`:
    // one on the pieces' drawn shapes when there is one, as a person would
    // tap, nearest the region's centre; false when there is none on the grid.
    bool exactPoint(const Boxes& boxes, const eng::Rect& region, const HitSet& target,
                    eng::Vec2& out) const {
        const float sx = layer_.designScaleX;
        const float sy = layer_.designScaleY;
        const eng::Vec2 centre{region.getMidX(), region.getMidY()};
        bool found = false;
        bool foundOnShape = false;
        float bestDist = 0.f;
        for (int iy = 0; iy < kTapGrid; ++iy) {
            for (int ix = 0; ix < kTapGrid; ++ix) {
                // Inner points only: the very edges are where boxes touch.
                const float fx = (static_cast<float>(ix) + 0.5f) / kTapGrid;
                const float fy = (static_cast<float>(iy) + 0.5f) / kTapGrid;
                eng::Vec2 p{region.getMinX() + fx * region.size.width,
                            region.getMinY() + fy * region.size.height};
                if (p.x < 1.f || p.y < 1.f || p.x > layer_.visible_size.width - 1.f ||
                    p.y > layer_.visible_size.height - 1.f)
                    continue;
                // Where the script puts it, back in scene points.
                const eng::Vec2 design{scriptValue(p.x / sx), scriptValue(p.y / sy)};
                const eng::Vec2 scene{design.x * sx, design.y * sy};
                bool onShape = false;
                if (!takesExactly(boxes, scene, target, onShape)) continue;
                const float dist = (scene - centre).length();
                if (!found || (onShape && !foundOnShape) ||
                    (onShape == foundOnShape && dist < bestDist)) {
                    found = true;
                    foundOnShape = onShape;
                    bestDist = dist;
                    out = design;
                }
            }
        }
        return found;
    }

    // How far inside piece n's drawn shape the scene point p lies, in design
    // units (negative outside): its body's outline, or its box without one.
    float depthIn(int n, eng::Vec2 p) const {
        eng::Sprite* s = sprite(n);
        if (!s) return -INFINITY;
        const float scale = std::min(layer_.designScaleX, layer_.designScaleY);
        eng::PhysicsBody* body = s->getPhysicsBody();
        if (!body || body->getShapes().empty()) {
            const eng::Rect b = s->getBoundingBox();
            if (!b.containsPoint(p)) return -perch::levels::design_distance(b, p, layer_.designScaleX,
                                                                            layer_.designScaleY);
            return std::min({p.x - b.getMinX(), b.getMaxX() - p.x, p.y - b.getMinY(), b.getMaxY() - p.y}) /
                   scale;
        }
        return -body->pointDistance(p) / scale;
    }

    // Whether the scene point p lies on something drawn other than piece n:
    // another piece, the chick (its body, and its picture above the body:
    // the head and the tuft), the ground strip, which is drawn over the foot
    // of the pile, or a top button.
    bool onOtherThan(int n, eng::Vec2 p, const Boxes& boxes) const {
        for (const eng::Rect& b : boxes.buttons)
            if (b.containsPoint(p)) return true;
        if (around_.ground && around_.ground->getBoundingBox().containsPoint(p)) return true;
        if (eng::PhysicsBody* chick = layer_.chick_body) {
            if (chick->pointDistance(p) <= 0.f) return true;
            float lowest = INFINITY;
            for (const auto& shape : chick->getShapes()) {
                if (shape->isCircle()) {
                    lowest = std::min(lowest, shape->getWorldCenter().y - shape->getRadius());
                } else {
                    for (eng::Vec2 q : shape->getWorldPoints()) lowest = std::min(lowest, q.y);
                }
            }
            if (layer_.chick_sprite->getBoundingBox().containsPoint(p) && p.y >= lowest) return true;
        }
        for (int other = 1; other <= static_cast<int>(layer_.piece_sprite.size()); ++other)
            if (other != n && depthIn(other, p) >= 0.f) return true;
        return false;
    }

    // What a person's tap at p (scene points) is: how far inside the drawn
    // shape of the one piece it takes it lies, when it lies on nothing else
    // drawn; 0 when it takes none or more than one, or lands on something
    // else too.
    float personInset(eng::Vec2 p, const HitSet& hits, const Boxes& boxes) const {
        if (hits.size() != 1 || onOtherThan(hits[0], p, boxes)) return 0.f;
        return std::max(depthIn(hits[0], p), 0.f);
    }

    // Where a person taps to take piece n alone: the deepest point of a grid
    // over its box that lies kPersonInset or more inside its drawn shape and
    // on nothing else drawn (nearest the box's centre among equals), where
    // the game's rule takes that piece alone; false when there is none.
    bool personPoint(const Boxes& boxes, int n, eng::Vec2& out) const {
        eng::Sprite* s = sprite(n);
        if (!s) return false;
        const float sx = layer_.designScaleX;
        const float sy = layer_.designScaleY;
        const eng::Rect box = s->getBoundingBox();
        const eng::Vec2 centre{box.getMidX(), box.getMidY()};
        struct Candidate {
            float depth, dist;
            eng::Vec2 design;
        };
        std::vector<Candidate> candidates;
        for (int iy = 0; iy < kPersonGrid; ++iy) {
            for (int ix = 0; ix < kPersonGrid; ++ix) {
                const float fx = (static_cast<float>(ix) + 0.5f) / kPersonGrid;
                const float fy = (static_cast<float>(iy) + 0.5f) / kPersonGrid;
                const eng::Vec2 p{box.getMinX() + fx * box.size.width, box.getMinY() + fy * box.size.height};
                if (p.x < 1.f || p.y < 1.f || p.x > layer_.visible_size.width - 1.f ||
                    p.y > layer_.visible_size.height - 1.f)
                    continue;
                // Where the script puts it, back in scene points.
                const eng::Vec2 design{scriptValue(p.x / sx), scriptValue(p.y / sy)};
                const eng::Vec2 scene{design.x * sx, design.y * sy};
                const float depth = depthIn(n, scene);
                if (depth >= kPersonInset) candidates.push_back({depth, (scene - centre).length(), design});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.dist < b.dist;
        });
        for (const Candidate& c : candidates) {
            const eng::Vec2 scene{c.design.x * sx, c.design.y * sy};
            if (onOtherThan(n, scene, boxes)) continue;
            if (takes(scene) != HitSet{n}) continue;
            out = c.design;
            return true;
        }
        return false;
    }

    std::vector<Option> options() const {
        std::vector<Option> out;
        auto boxes = liveBoxes();
        const Boxes tap = tapBoxes();
        if (person_) {
            for (auto& [n, box] : boxes) {
                eng::Vec2 p;
                if (personPoint(tap, n, p)) out.push_back({{n}, p});
            }
            return out;
        }
        auto add = [&](const eng::Rect& region, HitSet target) {
            for (const Option& o : out)
                if (o.hits == target) return;
            eng::Vec2 p;
            if (exactPoint(tap, region, target, p)) out.push_back({std::move(target), p});
        };
        for (auto& [n, box] : boxes) add(box, {n});
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const eng::Rect& a = boxes[i].second;
                const eng::Rect& b = boxes[j].second;
                if (!a.intersectsRect(b)) continue;
                const float x0 = std::max(a.getMinX(), b.getMinX());
                const float y0 = std::max(a.getMinY(), b.getMinY());
                const float x1 = std::min(a.getMaxX(), b.getMaxX());
                const float y1 = std::min(a.getMaxY(), b.getMaxY());
                HitSet both{boxes[i].first, boxes[j].first};
                std::sort(both.begin(), both.end());
                add(eng::Rect(x0, y0, x1 - x0, y1 - y0), both);
            }
        }
        return out;
    }

    // The point for a planned tap: exactly its pieces when possible.
    bool resolve(const HitSet& target, ResolvedTap& out) const {
        auto boxes = liveBoxes();
        if (person_) {
            if (target.size() != 1) return false;
            const bool live = std::any_of(boxes.begin(), boxes.end(),
                                          [&](const auto& b) { return b.first == target[0]; });
            eng::Vec2 p;
            if (!live || !personPoint(tapBoxes(), target[0], p)) return false;
            out.point = p;
            resolveAt(out);
            return true;
        }
        eng::Rect region;
        bool first = true;
        for (int n : target) {
            auto it = std::find_if(boxes.begin(), boxes.end(),
                                   [n](const auto& b) { return b.first == n; });
            if (it == boxes.end()) return false;
            const eng::Rect& b = it->second;
            if (first) {
                region = b;
                first = false;
            } else {
                const float x0 = std::max(region.getMinX(), b.getMinX());
                const float y0 = std::max(region.getMinY(), b.getMinY());
                const float x1 = std::min(region.getMaxX(), b.getMaxX());
                const float y1 = std::min(region.getMaxY(), b.getMaxY());
                if (x1 < x0 || y1 < y0) return false;
                region = eng::Rect(x0, y0, x1 - x0, y1 - y0);
            }
        }
        if (first) return false;
        eng::Vec2 p;
        if (!exactPoint(tapBoxes(), region, target, p)) return false;
        out.point = p;
        resolveAt(out);
        return true;
    }

    // What the game really does at a tap's point, and what it is to a
    // person, counted as a recorded tap is.
    void resolveAt(ResolvedTap& tap) const {
        const eng::Vec2 scene{tap.point.x * layer_.designScaleX, tap.point.y * layer_.designScaleY};
        tap.hits = takes(scene, &tap.onShapes);
        tap.inset = personInset(scene, tap.hits, tapBoxes());
    }

    // Pieces that left the screen without a tap taking them.
    int offScreenCount() const {
        int n = 0;
        for (eng::Sprite* s : layer_.piece_sprite)
            if (s && !perch::levels::taken(*s) && !onScreen(s->getBoundingBox(), layer_.visible_size)) ++n;
        return n;
    }

    // True when the chick and every piece on screen are at rest (a taken
    // piece, far off it, falls on for ever).
    bool still() const {
        auto quiet = [](eng::PhysicsBody* b) {
            // A missing body or one that is not dynamic counts as at rest.
            if (!b || !b->isDynamic()) return true;
            return b->getVelocity().length() < kStillSpeed &&
                   std::fabs(b->getAngularVelocity()) < kStillSpin;
        };
        if (!quiet(layer_.chick_body)) return false;
        for (size_t i = 0; i < layer_.piece_sprite.size(); ++i) {
            eng::Sprite* s = layer_.piece_sprite[i];
            // A piece that has left the screen may go on falling, and would otherwise keep the
            // pile from ever counting as still.
            if (!s || !onScreen(s->getBoundingBox(), layer_.visible_size)) continue;
            // The body list may be shorter than the sprite list; a piece without an entry counts
            // as at rest.
            if (!quiet(i < layer_.piece_body.size() ? layer_.piece_body[i] : nullptr)) return false;
        }
        return true;
    }

private:
    const PlayLayer::State& layer_;
    const LevelDef& def_;
    // What else a tap can land on: the chick and the ground by their
    // sprites, and the top buttons' boxes, which stay as they are since a
    // planned tap never presses one.
    const perch::levels::Surroundings around_;
    const bool person_;
    std::vector<int> touchable_;
};

}  // namespace

std::unique_ptr<eng::Scene> Level::scene() const {
    return made ? perch::createLevelScene(made) : perch::createLevelScene(number);
}

const LevelDef* Level::def() const { return made ? made.get() : perch::levels::level_def(number); }

RunReport run(const Level& level, const RunSetup& setup) {
    RunReport report;
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    auto scene = level.scene();
    PlayLayer* layer = perch::findPlayLayer(*scene);
    director->runWithScene(std::move(scene));
    if (!layer || !layer->state().chick_sprite) {
        report.outcome = Outcome::Broken;
        return report;
    }
    const PlayLayer::State& game = layer->state();
    Table table(*layer, setup.person);
    report.restSteps = game.rest_steps;

    std::vector<int> observe = setup.observe;
    std::sort(observe.begin(), observe.end());
    const int lastPlanned = setup.plan.empty() ? -1 : setup.plan.back().frame;
    const int lastObserved = observe.empty() ? -1 : observe.back();
    const int quietFrom = std::max(lastPlanned, lastObserved);

    report.chickStartY = game.chick_sprite->getPositionY();
    report.chickMinY = report.chickStartY;
    eng::Vec2 settledAt = game.chick_sprite->getPosition();
    size_t nextTap = 0;
    size_t nextObserve = 0;
    int stillFor = 0;
    int contactTimeLeft = 0;

    for (int frame = 0; frame < setup.maxFrames; ++frame) {
        if (setup.stopped && setup.stopped()) {
            report.outcome = Outcome::Unfinished;
            return report;
        }
        while (nextObserve < observe.size() && observe[nextObserve] < frame) ++nextObserve;
        if (nextObserve < observe.size() && observe[nextObserve] == frame)
            report.options[frame] = table.options();
        while (nextTap < setup.plan.size() && setup.plan[nextTap].frame == frame) {
            ResolvedTap tap;
            tap.frame = frame;
            if (const auto& at = setup.plan[nextTap].point) {
                tap.point = *at;
                table.resolveAt(tap);
            } else if (!table.resolve(setup.plan[nextTap].target, tap)) {
                report.outcome = Outcome::Broken;
                report.endFrame = frame;
                return report;
            }
            director->queueTap({tap.point.x * game.designScaleX, tap.point.y * game.designScaleY});
            report.taps.push_back(tap);
            ++nextTap;
        }

        director->step(eng::kFrameSeconds);
        report.endFrame = frame + 1;

        const float y = game.chick_sprite->getPositionY();
        report.chickY = y;
        report.chickRotation = game.chick_sprite->getRotation();
        report.piecesGone = table.offScreenCount();
        report.chickMinY = std::min(report.chickMinY, y);
        if (frame == kDriftFromFrame) settledAt = game.chick_sprite->getPosition();
        if (frame > kDriftFromFrame)
            report.chickMaxDrift =
                std::max(report.chickMaxDrift, (game.chick_sprite->getPosition() - settledAt).length());
        if (report.contactFrame < 0 && game.contact_done != 0) {
            report.contactFrame = frame;
            contactTimeLeft = game.time_left;
        }

        if (game.outcome != Outcome::Playing) {
            report.outcome = game.outcome;
            if (game.outcome == Outcome::Won) report.score = game.time_left;
            return report;
        }

        if (setup.scoreToBeat >= 0) {
            const int reachable = (report.contactFrame >= 0 ? contactTimeLeft : game.time_left) -
                                  (kTicksToCheck - 1);
            if (reachable <= setup.scoreToBeat) {
                report.outcome = Outcome::Pruned;
                return report;
            }
        }

        if (setup.toTheEnd || report.contactFrame >= 0 || frame <= quietFrom) continue;
        stillFor = table.still() ? stillFor + 1 : 0;
        if (stillFor >= setup.settleFrames || frame - quietFrom >= setup.settleLimit) break;
    }
    report.outcome = Outcome::Playing;
    return report;
}

std::string frameTime(int frame) {
    // Rounded down to four decimals: never later than the frame's start, and
    // far less than a frame before it.
    const double t =
        std::floor(static_cast<double>(frame) / eng::kFramesPerSecond * 10000.0) / 10000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", t);
    return text;
}

Untouched untouched(const Level& level, std::function<bool()> stopped) {
    RunSetup still;
    still.toTheEnd = true;
    still.stopped = std::move(stopped);
    Untouched u;
    u.report = run(level, still);
    const RunReport& r = u.report;
    const LevelDef* def = level.def();
    const float fallHeight = def ? def->frame.fall_height : 0.f;
    u.stands = r.outcome == Outcome::LostTime && r.contactFrame < 0 && r.chickMinY > fallHeight;
    char why[160];
    const int frame = r.contactFrame >= 0 ? r.contactFrame : r.endFrame;
    const double at = static_cast<double>(frame) / eng::kFramesPerSecond;
    // (A pile that does not stand may come down before it is shown, while
    // it comes to rest: then it is there as the level opens.)
    char when[48];
    if (frame <= 1)
        std::snprintf(when, sizeof when, "as the level opens");
    else
        std::snprintf(when, sizeof when, "after %.1f s", at);
    if (u.stands)
        std::snprintf(why, sizeof why, "Left alone, the pile stands and the time runs out.");
    else if (r.outcome == Outcome::Unfinished)
        std::snprintf(why, sizeof why, "Stopped before the level was played to its end.");
    else if (r.outcome == Outcome::Broken || !def)
        std::snprintf(why, sizeof why, "The level cannot be played.");
    else if (r.outcome == Outcome::LostFall)
        std::snprintf(why, sizeof why, "Left alone, the chick falls %s: the pile must stand by itself.", when);
    else if (r.contactFrame >= 0)
        std::snprintf(why, sizeof why,
                      "Left alone, the chick comes down to the ground by itself %s: it must need a tap.",
                      when);
    else
        std::snprintf(why, sizeof why, "Left alone, the chick drops below its fall height: the pile must stand by itself.");
    u.why = why;
    return u;
}

std::string scriptText(int level, const RunReport& report) {
    return scriptText("Level " + std::to_string(level), report);
}

std::string scriptText(const std::string& title, const RunReport& report) {
    std::string out = "# " + title + ", found by tools/levelbot.\n";
    if (report.outcome == Outcome::Won) {
        out += "# expect: won score=" + std::to_string(report.score) +
               " stars=" + std::to_string(perch::rules::starsForScore(report.score)) + "\n";
    }
    out += "# seconds x y    (pieces taken)\n";
    for (const ResolvedTap& tap : report.taps) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %.2f %.2f", frameTime(tap.frame).c_str(),
                      static_cast<double>(tap.point.x), static_cast<double>(tap.point.y));
        out += line;
        out += "    #";
        for (int n : tap.hits) out += " " + std::to_string(n);
        out += "\n";
    }
    return out;
}

}  // namespace levelbot
