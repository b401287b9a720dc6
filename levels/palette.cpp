/*
 * Reads the editor's palette from JSON, checks it and answers queries over its pieces. Parsing
 * fills a local Palette section by section, pieces before outlines before backdrops, then checks
 * the sections against each other and hands the result over only if no fault was found. Pieces
 * point at entries of the materials table, which outlive a reload of that table. palette() keeps
 * one parsed palette for each engine context and tries again on each call until a read succeeds.
 */
#include "levels/palette.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include "engine/base/context.h"
#include "engine/base/log.h"
#include "levels/json_fields.h"
#include "levels/level_file.h"

namespace perch::levels {
namespace {

using json::Fault;
using json::Fields;
using Value = rapidjson::Value;

// Reads one entry and appends it to `out`; `index` counts from 1 and serves only the fault
// messages.
bool readItem(const Value& v, int index, Palette& out, Fault& fault) {
    Fields f(v, "piece " + std::to_string(index), fault);
    PaletteItem item;
    if (const Value* i = f.required("image")) json::fileName(*i, f.at("image"), ".png", item.image, fault);
    if (const Value* k = f.required("kind")) json::text(*k, f.at("kind"), 32, item.kind, fault);
    double w = 0, h = 0;
    if (const Value* s = f.required("size")) json::pair(*s, f.at("size"), 1, 1024, 1, 1024, w, h, fault);
    item.size = {static_cast<float>(w), static_cast<float>(h)};
    int body = 0;
    if (const Value* b = f.required("body")) json::choice(*b, f.at("body"), "box\0circle\0outline\0", body, fault);
    item.body = body == 0 ? BodyKind::Box : body == 1 ? BodyKind::Circle : BodyKind::Outline;
    std::string name;
    if (const Value* m = f.required("material"); m && json::text(*m, f.at("material"), 32, name, fault)) {
        // The lookup also gives null when the materials table itself could not be read, so that
        // ends in this fault too.
        item.material = material(name);
        if (!item.material) return fault(f.at("material"), "no material \"" + name + "\"");
    }
    // Checked, then dropped: PaletteItem does not keep it.
    std::string look;
    if (const Value* l = f.required("look")) json::text(*l, f.at("look"), 32, look, fault);
    // Must come before the next line, which dereferences the material: an entry with a fault may
    // have none.
    if (!f.done()) return false;
    // Derived, not read: a piece is fixed exactly when its material's `taken` is Never.
    item.fixed = !takes(*item.material);
    // Pictures are the key of find() and of the outlines, so each may appear once.
    if (out.find(item.image)) return fault(f.at("image"), "given twice");
    out.items.push_back(std::move(item));
    return true;
}

}  // namespace

const PaletteItem* Palette::find(std::string_view image) const {
    for (const PaletteItem& i : items)
        if (i.image == image) return &i;
    return nullptr;
}

// Kinds come in order of first appearance: crate, crate, plank, crate gives crate, plank.
// Comparing with the last one first spares the search within a run of one kind.
std::vector<std::string> Palette::kinds() const {
    std::vector<std::string> out;
    for (const PaletteItem& i : items)
        if (out.empty() || (out.back() != i.kind && std::find(out.begin(), out.end(), i.kind) == out.end()))
            out.push_back(i.kind);
    return out;
}

// Counts only the items that match both kind and `fixed`, so `index` is a place among those, not
// in `items`. A negative index or one past the last match gives null.
const PaletteItem* Palette::item(std::string_view kind, int index, bool fixed) const {
    int at = 0;
    for (const PaletteItem& i : items) {
        if (i.kind != kind || i.fixed != fixed) continue;
        if (at++ == index) return &i;
    }
    return nullptr;
}

// Fixed twins are left out, so a size present in both forms counts once.
int Palette::sizes(std::string_view kind) const {
    int n = 0;
    for (const PaletteItem& i : items) n += i.kind == kind && !i.fixed;
    return n;
}

// The inverse of item(): with a small crate, a large crate and a fixed small crate, the large one
// gives 1 and the fixed one 0. Items are told apart by address, so `item` must be an element of
// this palette; a copy gives 0.
int Palette::sizeIndex(const PaletteItem& item) const {
    int at = 0;
    for (const PaletteItem& i : items) {
        if (&i == &item) return at;
        if (i.kind == item.kind && i.fixed == item.fixed) ++at;
    }
    return 0;
}

// `out` is replaced only on success; after a fault it is as it was and `error` is set.
bool parse_palette(std::string_view text, const std::string& file, Palette& out, std::string& error) {
    Fault fault;
    rapidjson::Document doc;
    Palette p;
    if (json::parseObject(text, doc, fault)) {
        Fields f(doc, "", fault);
        int format = 0;
        if (const Value* v = f.required("format")) json::integer(*v, "\"format\"", 1, 1, format, fault);
        std::string about;
        if (const Value* a = f.optional("about")) json::text(*a, f.at("about"), 4096, about, fault);
        if (const Value* items = f.required("pieces"); items && !fault.found) {
            if (!items->IsArray() || items->Empty()) fault("\"pieces\"", "expected a list of pieces");
            for (rapidjson::SizeType i = 0; items->IsArray() && i < items->Size() && !fault.found; ++i)
                readItem((*items)[i], static_cast<int>(i) + 1, p, fault);
        }
        if (const Value* outlines = f.required("outlines"); outlines && !fault.found) {
            // The outlines are read as a level file reads its own: the same
            // checks, through the one loader.
            std::string levelText = R"({"format":1,"frame":{"backdrop":"bg.png","sky":"day","ground_y":136,)"
                                    R"("fall_height":200,"win_height":230,"pieces":"under_the_bar","logs_play":false},)"
                                    R"("chick":[384,700],"pieces":[{"image":"bg.png","at":[1,1],"body":"none",)"
                                    R"("material":"wood"}],"outlines":)";
            rapidjson::StringBuffer buf;
            rapidjson::Writer<rapidjson::StringBuffer> w(buf);
            outlines->Accept(w);
            levelText += std::string(buf.GetString(), buf.GetSize()) + "}";
            LevelDef def;
            std::string why;
            if (!parse_level(levelText, file, def, why)) fault("\"outlines\"", why);
            p.outlines = std::move(def.outlines);
        }
        if (const Value* b = f.required("backdrops"); b && !fault.found) {
            if (!b->IsArray() || b->Empty()) fault("\"backdrops\"", "expected a list of backdrops");
            for (rapidjson::SizeType i = 0; b->IsArray() && i < b->Size() && !fault.found; ++i) {
                Fields bf((*b)[i], "backdrop " + std::to_string(i + 1), fault);
                Backdrop d;
                int sky = 0;
                if (const Value* v = bf.required("backdrop")) json::fileName(*v, bf.at("backdrop"), ".png", d.image, fault);
                if (const Value* v = bf.required("sky")) json::choice(*v, bf.at("sky"), "none\0day\0night\0", sky, fault);
                // The cast relies on the words above standing in the order of Sky's values.
                d.sky = static_cast<Sky>(sky);
                if (bf.done()) p.backdrops.push_back(d);
            }
        }
        f.done();
    }
    // Waits until both sections are read, since the pieces are parsed before the outlines they
    // need.
    for (const PaletteItem& i : p.items)
        if (!fault.found && i.body == BodyKind::Outline && !p.outlines.count(i.image))
            fault("\"outlines\"", "no outline of " + i.image);
    if (fault.found) {
        error = fault.line(file);
        return false;
    }
    out = std::move(p);
    return true;
}

namespace {
// The game's palette, one for each engine context (its materials are that
// context's).
struct Read {
    Palette palette;
    bool ok = false;
    bool logged = false;
};
}  // namespace

// The pointer leads into the context's own Read. Once a read has succeeded, later calls return the
// same palette without touching the file.
const Palette* palette() {
    Read& r = eng::inContext<Read>();
    // Read again while it cannot be: in a browser its package may still be
    // on its way. Said once.
    if (!r.ok) {
        std::string text, error;
        // The parse runs only if the read succeeded, so `error` tells of whichever step failed.
        r.ok = read_level_asset(kPaletteFile, text, error) && parse_palette(text, kPaletteFile, r.palette, error);
        if (!r.ok && !r.logged) eng::log("editor: no palette: %s", error.c_str());
        r.logged = r.logged || !r.ok;
    }
    return r.ok ? &r.palette : nullptr;
}

}  // namespace perch::levels
