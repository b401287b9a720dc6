/*
 * Turns a made level into the text of a level file and reads such text back. Writing fills in the
 * fixed frame and takes each piece's body, material and outline from the palette, so a made level
 * itself holds just a backdrop, the chick's place and each piece's picture, place and turn.
 * Reading runs the general loader first, then refuses whatever differs from what the palette would
 * have given. The two directions must therefore change together, or levels written here stop being
 * readable.
 */
#include "levels/made_level.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/rules.h"
#include "levels/level_file.h"

namespace perch::levels {
namespace {

// The frame of every made level: the game's ground, the chick's heights, and
// the countdown bar drawn over the pile.
constexpr float kGroundY = 136.f;
// Indexed by the number of the backdrop's sky, so the order must follow that enum and a new sky
// needs its word here.
constexpr const char* kSkies[] = {"none", "day", "night"};

const char* bodyName(BodyKind kind) {
    switch (kind) {
        case BodyKind::Circle: return "circle";
        case BodyKind::Outline: return "outline";
        default: return "box";
    }
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void pair(Writer& w, double x, double y) {
    w.StartArray();
    w.Double(x);
    w.Double(y);
    w.EndArray();
}

// Piece numbers count from 1: piece 3 and "material" give: piece 3 "material".
std::string where(int piece, const char* field) {
    return "piece " + std::to_string(piece) + " \"" + field + "\"";
}

}  // namespace

// Rounds to the nearest tenth, halves away from zero: 12.34 becomes 123.4, then 123, then 12.3.
float to_tenth(float v) { return std::round(v * 10.f) / 10.f; }

std::string made_level_text(const MadeLevel& level, const Palette& palette) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    // A float tenth widened to double carries a tail (12.3 is 12.30000019...); six places cut it
    // off, so the file reads 12.3.
    w.SetMaxDecimalPlaces(6);
    // An index out of range takes the nearest backdrop: of three, 7 gives the last and -1 the
    // first. The palette must hold at least one.
    const Backdrop& backdrop = palette.backdrops.at(
        static_cast<size_t>(std::clamp(level.backdrop, 0, static_cast<int>(palette.backdrops.size()) - 1)));
    w.StartObject();
    w.Key("format");
    w.Int(1);
    w.Key("frame");
    w.StartObject();
    w.Key("backdrop");
    w.String(backdrop.image.c_str());
    w.Key("sky");
    w.String(kSkies[static_cast<int>(backdrop.sky)]);
    w.Key("ground_y");
    w.Double(kGroundY);
    w.Key("fall_height");
    w.Double(rules::kFallHeight);
    w.Key("win_height");
    w.Double(rules::kWinHeight);
    w.Key("pieces");
    w.String("under_the_bar");
    w.Key("logs_play");
    w.Bool(false);
    w.EndObject();
    w.Key("chick");
    pair(w, to_tenth(level.chick.x), to_tenth(level.chick.y));
    w.Key("pieces");
    w.StartArray();
    std::vector<const PaletteItem*> shaped;
    for (const MadePiece& p : level.pieces) {
        // A picture the palette lacks is still written, as a wooden box, but read_made_level
        // refuses it with the same palette.
        const PaletteItem* item = palette.find(p.image);
        w.StartObject();
        w.Key("image");
        w.String(p.image.c_str());
        w.Key("at");
        pair(w, to_tenth(p.at.x), to_tenth(p.at.y));
        w.Key("body");
        w.String(item ? bodyName(item->body) : "box");
        w.Key("material");
        w.String(item && item->material ? item->material->name.c_str() : "wood");
        // The turn is tested after rounding: -0.04 becomes -0, which equals 0, so the key is left
        // out and reads back as no turn.
        if (const float turn = to_tenth(p.turn); turn != 0.f) {
            w.Key("turn");
            w.Double(turn);
        }
        if (item && item->fixed) {
            w.Key("static");
            w.Bool(true);
        }
        w.EndObject();
        // Each outlined picture is kept once, in order of first use: pieces A, B, A give outlines
        // A, B.
        if (item && item->body == BodyKind::Outline && std::find(shaped.begin(), shaped.end(), item) == shaped.end())
            shaped.push_back(item);
    }
    w.EndArray();
    if (!shaped.empty()) {
        w.Key("outlines");
        w.StartObject();
        for (const PaletteItem* item : shaped) {
            w.Key(item->image.c_str());
            w.StartArray();
            for (const auto& polygon : palette.outlines.at(item->image)) {
                w.StartArray();
                for (const OutlinePoint& pt : polygon) pair(w, pt.x, pt.y);
                w.EndArray();
            }
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

// Either output may be null, and both are written only on success; a refusal leaves them alone and
// sets the error.
bool read_made_level(std::string_view text, const std::string& source, const Palette& palette, MadeLevel* out,
                     LevelDef* defOut, std::string& error) {
    LevelDef def;
    if (!parse_level(text, source, def, error)) return false;
    // Returns false so that a check can set the error and leave in one statement; an empty place
    // drops the middle part of the line.
    auto refuse = [&](const std::string& at, const std::string& why) {
        error = source + ": " + (at.empty() ? "" : at + ": ") + why;
        return false;
    };
    if (static_cast<int>(def.pieces.size()) > made_limits::kMostPieces)
        return refuse("\"pieces\"", std::to_string(def.pieces.size()) + " pieces, more than the " +
                                        std::to_string(made_limits::kMostPieces) + " a made level may hold");
    MadeLevel made;
    made.backdrop = -1;
    // Picture and sky must both match, as the made level keeps just the index and the sky is taken
    // from the palette when it is written again.
    for (size_t i = 0; i < palette.backdrops.size(); ++i)
        if (palette.backdrops[i].image == def.frame.backdrop && palette.backdrops[i].sky == def.frame.sky)
            made.backdrop = static_cast<int>(i);
    if (made.backdrop < 0) return refuse("\"frame\" \"backdrop\"", "\"" + def.frame.backdrop + "\" with its sky is none of the game's frames");
    const LevelFrame& f = def.frame;
    // Exact comparison suits these numbers: the writer puts down the same constants.
    if (f.ground_y != kGroundY || f.fall_height != rules::kFallHeight || f.win_height != rules::kWinHeight ||
        f.pile != Pile::UnderTheBar || f.logs_play)
        return refuse("\"frame\"", "not the frame of a made level (the game's ground and heights)");
    if (!def.test_order.empty() || !def.bomb_actions.empty() || def.before_chick || def.after_bomb || def.wrap_piece)
        return refuse("", "a made level has no test order, bomb actions, hooks or returning piece");
    made.chick = def.chick;
    for (size_t i = 0; i < def.pieces.size(); ++i) {
        const Piece& p = def.pieces[i];
        const int n = static_cast<int>(i) + 1;
        const PaletteItem* item = palette.find(p.image);
        if (!item) return refuse(where(n, "image"), "\"" + p.image + "\" is no piece of the editor's palette");
        // A body with its own sizes is refused too, since a made piece has no room for them and
        // they would be lost at the next save.
        if (p.body.kind != item->body || (item->body == BodyKind::Outline && p.body.outline != item->image) ||
            p.body.a != 0.f || p.body.b != 0.f)
            return refuse(where(n, "body"), std::string("not the body of ") + item->image + " (" + bodyName(item->body) + ")");
        if (p.material != item->material)
            return refuse(where(n, "material"), "not the material of " + item->image + " (" + item->material->name + ")");
        const Settings& s = p.settings;
        if (s.is_static != item->fixed)
            return refuse(where(n, "static"), item->fixed ? "a fixed piece is static" : "only a fixed piece is static");
        if (s.rotation_locked || s.rotation_offset || s.position_offset || s.mass)
            return refuse(where(n, "body"), "a made piece takes no body settings but \"turn\" and \"static\"");
        if (item->body == BodyKind::Outline) {
            const Outline& mine = def.outlines.at(item->image);
            // Polygons and points must match in number, order and exact value, so a palette
            // outline has to survive being written with six decimals.
            if (mine.size() != palette.outlines.at(item->image).size() ||
                !std::equal(mine.begin(), mine.end(), palette.outlines.at(item->image).begin(),
                            [](const auto& a, const auto& b) {
                                return a.size() == b.size() &&
                                       std::equal(a.begin(), a.end(), b.begin(), [](OutlinePoint u, OutlinePoint v) {
                                           return u.x == v.x && u.y == v.y;
                                       });
                            }))
                return refuse("outline \"" + item->image + "\"", "not the palette's outline of that picture");
        }
        // The place and turn are kept as read; rounding to tenths happens when the level is
        // written.
        made.pieces.push_back({p.image, {p.x, p.y}, s.sprite_rotation.value_or(0.f)});
    }
    // The loop above sees only outlines that pieces use; this one also catches those that belong
    // to no palette picture.
    for (const auto& [image, outline] : def.outlines)
        if (!palette.find(image)) return refuse("outline \"" + image + "\"", "no piece of the palette");
    if (out) *out = std::move(made);
    if (defOut) *defOut = std::move(def);
    return true;
}

// The id depends on the exact bytes, so even a changed space gives another one. Other starting
// numbers or multipliers would change the ids of existing levels.
std::string made_level_id(std::string_view text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
    // Unsigned, so that a byte above 127 alters just the low eight bits before the multiplication
    // instead of being sign-extended.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the closing null.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace perch::levels
