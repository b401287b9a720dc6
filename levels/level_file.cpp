/*
 * Reads level files and the level list from JSON text into checked structures, refusing a file at
 * its first fault. parse_level parses the text and runs readLevel, which hands the larger parts to
 * readers of their own; they share one Fault, and some of their results are ignored because done()
 * fails once a fault is recorded. Pieces are read before the test order, the bomb and the wrap,
 * which are checked against them. Results are built in locals and moved out on success, so a
 * refused file leaves the caller's data alone. read_level_asset fetches an asset's text by name.
 */
#include "levels/level_file.h"

#include <cmath>
#include <set>

#include "app/rules.h"
#include "engine/base/file_utils.h"
#include "levels/break_effects.h"
#include "levels/json_fields.h"
#include "levels/level_limits.h"

namespace perch::levels {
namespace {

using json::Fault;
using json::Fields;
using Value = rapidjson::Value;

// The one format number accepted; readFormat passes it as both ends of the range.
constexpr int kFormat = 1;
constexpr double kWidth = rules::kDesignWidth;
constexpr double kHeight = rules::kDesignHeight;
constexpr double kTurn = 360.0;  // degrees either way
constexpr size_t kAbout = 4096;  // bytes of a note

std::string pieceWhere(int number) { return "piece " + std::to_string(number); }

// Takes the member so that done() knows it, checks that it is a string within the limit, and drops
// the text.
bool note(Fields& f, const char* name) {
    if (const Value* v = f.optional(name)) {
        std::string ignored;
        return json::text(*v, f.at(name), kAbout, ignored, f.fault());
    }
    return true;
}

// A member the game leaves to the generator or the checks: only its kind is
// the loader's business.
bool objectOf(Fields& f, const char* name) {
    // Taking it keeps done() from calling it unknown; what is inside is not looked at.
    const Value* v = f.optional(name);
    if (v && !v->IsObject()) return f.fault()(f.at(name), "expected an object");
    return true;
}

bool readFormat(Fields& f) {
    const Value* v = f.required("format");
    if (!v) return false;
    // A higher format gets a message of its own. Other wrong values, such as 0 or a string, fall
    // to integer() below, whose range here is 1 to 1.
    if (v->IsInt() && v->GetInt() > kFormat)
        return f.fault()("\"format\"", "format " + std::to_string(v->GetInt()) +
                                           " is newer than this game reads (" + std::to_string(kFormat) + ")");
    int format = 0;
    return json::integer(*v, "\"format\"", kFormat, kFormat, format, f.fault());
}

// Reads on after a fault, with 0 in place of a number that could not be read. Such a half-read
// frame goes no further: readLevel ignores the result but stops at fault.found before it reads the
// pieces.
bool readFrame(const Value& v, LevelFrame& frame, Fault& fault) {
    Fields f(v, "\"frame\"", fault);
    if (const Value* b = f.required("backdrop")) json::fileName(*b, f.at("backdrop"), ".png", frame.backdrop, fault);
    int sky = 0;
    // The index in the list is cast to the enum below, so the names must stay in the order of Sky:
    // "day" gives 1, which is Sky::Day.
    if (const Value* s = f.required("sky")) json::choice(*s, f.at("sky"), "none\0day\0night\0", sky, fault);
    frame.sky = static_cast<Sky>(sky);
    double ground = 0, fall = 0, win = 0;
    if (const Value* g = f.required("ground_y")) json::number(*g, f.at("ground_y"), 0, kHeight, ground, fault);
    if (const Value* h = f.required("fall_height"))
        json::number(*h, f.at("fall_height"), 0, limits::kMostHeight, fall, fault);
    if (const Value* h = f.required("win_height"))
        json::number(*h, f.at("win_height"), 0, limits::kMostHeight, win, fault);
    frame.ground_y = static_cast<float>(ground);
    frame.fall_height = static_cast<float>(fall);
    frame.win_height = static_cast<float>(win);
    // Equal heights pass. After a fault the comparison is skipped, since either height may be a 0
    // that stands for a missing value.
    if (!fault.found && frame.win_height < frame.fall_height)
        fault(f.at("win_height"), "lower than the fall height: no chick could win");
    int pile = 0;
    // Listed in the order of Pile for the same cast as the sky's.
    if (const Value* p = f.required("pieces"))
        json::choice(*p, f.at("pieces"), "under_the_bar\0over_the_bar\0", pile, fault);
    frame.pile = static_cast<Pile>(pile);
    if (const Value* l = f.required("logs_play")) json::boolean(*l, f.at("logs_play"), frame.logs_play, fault);
    return f.done();
}

bool readBody(Fields& f, Piece& piece) {
    Fault& fault = f.fault();
    int kind = 0;
    // The names follow the order of BodyKind, so "box_less" gives 3 and "outline" 5. A kind added
    // to one must go in at the same place in the other.
    const Value* body = f.required("body");
    if (!body ||
        !json::choice(*body, f.at("body"), "none\0box\0box_height_unscaled\0box_less\0circle\0outline\0", kind, fault))
        return false;
    piece.body.kind = static_cast<BodyKind>(kind);
    // Both are taken whatever the kind, so that one given for the wrong kind gets its own message
    // below and not "unknown field".
    const Value* less = f.optional("less");
    const Value* outline = f.optional("outline");
    switch (piece.body.kind) {
        // "less" has two forms: a pair for this kind, one for each side, and a single number for a
        // circle.
        case BodyKind::BoxLess: {
            if (!less) return fault(f.at("less"), "a box_less body needs \"less\": [a, b], points off its sides");
            double a = 0, b = 0;
            if (!json::pair(*less, f.at("less"), 0, kWidth * 4, 0, kHeight * 4, a, b, fault)) return false;
            piece.body.a = static_cast<float>(a);
            piece.body.b = static_cast<float>(b);
            break;
        }
        // Optional for a circle: without it a stays 0, and the builder makes the radius half the
        // image's width.
        case BodyKind::Circle:
            if (less) {
                double a = 0;
                if (!json::number(*less, f.at("less"), 0, kWidth, a, fault)) return false;
                piece.body.a = static_cast<float>(a);
            }
            break;
        default:
            if (less) return fault(f.at("less"), "only a box_less or a circle body is made smaller");
    }
    if (piece.body.kind == BodyKind::Outline) {
        // The piece's own picture is the default, so the image has to be read before the body.
        piece.body.outline = piece.image;
        if (outline && !json::fileName(*outline, f.at("outline"), ".png", piece.body.outline, fault)) return false;
    } else if (outline) {
        return fault(f.at("outline"), "only an outline body takes another picture's outline");
    }
    return true;
}

bool readSettings(Fields& f, Settings& s) {
    Fault& fault = f.fault();
    if (const Value* v = f.optional("static")) json::boolean(*v, f.at("static"), s.is_static, fault);
    if (const Value* v = f.optional("rotation_locked"))
        json::boolean(*v, f.at("rotation_locked"), s.rotation_locked, fault);
    // Scratch space for three fields. It is copied out only after a successful read, so an absent
    // member leaves its optional empty and the builder skips that call.
    double d = 0;
    if (const Value* v = f.optional("turn"); v && json::number(*v, f.at("turn"), -kTurn, kTurn, d, fault))
        s.sprite_rotation = static_cast<float>(d);
    if (const Value* v = f.optional("body_turn"); v && json::number(*v, f.at("body_turn"), -kTurn, kTurn, d, fault))
        s.rotation_offset = static_cast<float>(d);
    // Looks at rotation_offset, so "body_turn" has to be read first. Without a "body_turn" this
    // member is refused even when it is false.
    if (const Value* v = f.optional("body_turn_first")) {
        json::boolean(*v, f.at("body_turn_first"), s.rotation_offset_first, fault);
        if (!fault.found && !s.rotation_offset) fault(f.at("body_turn_first"), "no \"body_turn\" to set first");
    }
    if (const Value* v = f.optional("body_offset")) {
        double x = 0, y = 0;
        if (json::pair(*v, f.at("body_offset"), -kWidth, kWidth, -kHeight, kHeight, x, y, fault))
            s.position_offset = eng::Vec2{static_cast<float>(x), static_cast<float>(y)};
    }
    if (const Value* v = f.optional("mass"); v && json::number(*v, f.at("mass"), 0, limits::kMostMass, d, fault)) {
        // number() includes its lower bound, so a mass of 0 gets this far and is turned away here.
        if (d <= 0) return fault(f.at("mass"), "a mass must be more than 0");
        s.mass = static_cast<float>(d);
    }
    return !fault.found;
}

bool readPiece(const Value& v, int number, Piece& piece, Fault& fault) {
    Fields f(v, pieceWhere(number), fault);
    if (const Value* image = f.required("image")) json::fileName(*image, f.at("image"), ".png", piece.image, fault);
    if (const Value* at = f.required("at")) {
        double x = 0, y = 0;
        // So wide a range leaves pair() to check little but the form. A point such as [-5, 100]
        // then passes it and gets the plainer "off the screen" message below.
        constexpr double kAny = 1e300;
        if (json::pair(*at, f.at("at"), -kAny, kAny, -kAny, kAny, x, y, fault) &&
            (x < 0 || x > kWidth || y < 0 || y > kHeight))
            fault(f.at("at"), json::shown(*at) + " is off the screen (0..768 x 0..1024)");
        piece.x = static_cast<float>(x);
        piece.y = static_cast<float>(y);
    }
    // readBody uses piece.image as the default outline, so it is not run on an image that was
    // refused.
    if (fault.found) return false;
    // The result is not needed here, nor that of readSettings below: a fault in either makes
    // done() return false.
    readBody(f, piece);
    // A piece that is read without a fault has a material. readTestOrder and the bomb check in
    // readLevel rely on that when they follow the pointer.
    if (const Value* m = f.required("material")) {
        std::string name;
        if (json::text(*m, f.at("material"), 32, name, fault)) {
            piece.material = material(name);
            if (!piece.material) {
                // A name may also be missing because the materials themselves have an error; then
                // that is the cause reported, not the name in this file.
                if (!materials_error().empty()) return fault(f.at("material"), materials_error());
                std::string known;
                for (const std::string& n : material_names()) known += (known.empty() ? "" : ", ") + n;
                return fault(f.at("material"), "no material " + json::shown(*m) + " (" + known + ")");
            }
        }
    }
    readSettings(f, piece.settings);
    note(f, "about");
    return f.done();
}

// Walks the members directly and not through Fields, which takes at most 64 members and must be
// asked for each by name, while the names here are the file's own.
bool readOutlines(const Value& v, std::map<std::string, Outline>& out, Fault& fault) {
    if (!v.IsObject()) return fault("\"outlines\"", "expected an object: a picture's outline by its name");
    if (v.MemberCount() > static_cast<unsigned>(limits::kMostPieces))
        return fault("\"outlines\"", std::to_string(v.MemberCount()) + " outlines, more than the " +
                                         std::to_string(limits::kMostPieces) + " a level may hold");
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        std::string image;
        if (!json::fileName(it->name, "\"outlines\"", ".png", image, fault)) return false;
        const std::string where = "outline \"" + image + "\"";
        // Tested before the polygons are read, because emplace below would quietly keep the first
        // of two.
        if (out.count(image)) return fault(where, "given twice");
        const Value& polys = it->value;
        if (!polys.IsArray() || polys.Empty() || polys.Size() > static_cast<unsigned>(limits::kMostPolygons))
            return fault(where, "expected a list of 1 to " + std::to_string(limits::kMostPolygons) + " polygons");
        Outline outline;
        for (rapidjson::SizeType j = 0; j < polys.Size(); ++j) {
            const std::string at = where + " polygon " + std::to_string(j + 1);
            const Value& poly = polys[j];
            if (!poly.IsArray() || poly.Size() < 3 || poly.Size() > static_cast<unsigned>(limits::kMostPoints))
                return fault(at, "expected a list of 3 to " + std::to_string(limits::kMostPoints) + " points [x, y]");
            std::vector<OutlinePoint> points(poly.Size());
            for (rapidjson::SizeType k = 0; k < poly.Size(); ++k)
                if (!json::pair(poly[k], at + " point " + std::to_string(k + 1), -limits::kMostOutlineSpan,
                                limits::kMostOutlineSpan, -limits::kMostOutlineSpan, limits::kMostOutlineSpan,
                                points[k].x, points[k].y, fault))
                    return false;
            // Convex and counter-clockwise, as the physics takes a polygon:
            // every corner turns left, and the corners turn once round.
            double area = 0, turned = 0;
            const size_t n = points.size();
            for (size_t k = 0; k < n; ++k) {
                // The corner looked at is b, between the edges a to b and b to c. The remainder
                // wraps round to the first points, so the closing edge is covered too.
                const OutlinePoint a = points[k], b = points[(k + 1) % n], c = points[(k + 2) % n];
                const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
                // Positive for a left turn. In the square (0,0), (1,0), (1,1), (0,1) each cross is
                // 1 and each angle a quarter turn, which makes 2 pi in all; area comes to 2 and is
                // halved below to 1.
                const double cross = ux * vy - uy * vx;
                // A cross slightly below 0 is let through, so that rounding does not refuse points
                // in a straight line. Two equal neighbours are refused, since an edge of no length
                // has no direction. The number reported is that of b, counted from 1.
                if (cross < -1e-12 || (ux == 0 && uy == 0))
                    return fault(at, "not convex and counter-clockwise at point " + std::to_string((k + 1) % n + 1));
                turned += std::atan2(cross, ux * vx + uy * vy);
                area += a.x * b.y - b.x * a.y;
            }
            // Points on one line have a cross of 0 and pass the corner test, so a flat polygon is
            // caught by its area.
            if (area / 2 < 1e-9) return fault(at, "encloses no area");
            // Left turns alone do not rule out crossing edges: a five-pointed star drawn in one
            // stroke can turn left by 144 degrees at each of five corners, 720 in all, and is
            // refused as going 2 times round.
            if (std::fabs(turned - 2 * M_PI) > 1e-6)
                return fault(at, "not convex: its edges cross, going " +
                                     std::to_string(std::lround(turned / (2 * M_PI))) + " times round");
            outline.push_back(std::move(points));
        }
        out.emplace(image, std::move(outline));
    }
    return true;
}

// Needs the finished piece table, for the count and for what each piece is made of. An empty list
// is accepted and leaves the order as if the member were absent.
bool readTestOrder(const Value& v, const LevelDef& def, std::vector<int>& order, Fault& fault) {
    const int n = static_cast<int>(def.pieces.size());
    if (!v.IsArray() || v.Size() > def.pieces.size())
        return fault("\"test_order\"", "expected a list of piece numbers, each at most once");
    std::set<int> seen;
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        int number = 0;
        if (!json::integer(v[i], "\"test_order\"", 1, n, number, fault)) return false;
        if (!seen.insert(number).second) return fault("\"test_order\"", "piece " + std::to_string(number) + " twice");
        // number lies within 1 to n by now, so number - 1 is a valid index.
        if (!touchable(def.pieces[number - 1]))
            return fault("\"test_order\"", "piece " + std::to_string(number) + " is " +
                                               def.pieces[number - 1].material->name + ", which no tap takes");
        order.push_back(number);
    }
    return true;
}

bool readBombAction(const Value& v, int index, int pieces, BombAction& a, Fault& fault) {
    Fields f(v, "bomb action " + std::to_string(index), fault);
    if (const Value* t = f.required("target")) {
        // The chick is stored as 0, which a file cannot give as a number, since piece numbers
        // start at 1. The IsInt test comes before integer() so that a wrong type gets a message
        // that mentions "chick".
        if (t->IsString() && std::string_view(t->GetString()) == "chick")
            a.target = kChick;
        else if (!t->IsInt())
            return fault(f.at("target"), "expected a piece number or \"chick\", not " + json::shown(*t));
        else if (!json::integer(*t, f.at("target"), 1, pieces, a.target, fault))
            return false;
    }
    const Value* move = f.optional("move");
    const Value* jump = f.optional("jump");
    if (move && jump) return fault(f.at("jump"), "an action moves or jumps, not both");
    // Set in every case, because a BombAction starts out as Move and one that just turns would
    // otherwise keep that motion.
    a.motion = move ? BombAction::Motion::Move : jump ? BombAction::Motion::Jump : BombAction::Motion::None;
    constexpr double far = limits::kMostOffset;
    double x = 0, y = 0, d = 0;
    if (move || jump) {
        const char* name = move ? "move" : "jump";
        if (!json::pair(*(move ? move : jump), f.at(name), -far, far, -far, far, x, y, fault)) return false;
        a.offset = {static_cast<float>(x), static_cast<float>(y)};
        // Taken only with a move or a jump, so "seconds" on an action that just turns is left over
        // and done() refuses it.
        const Value* s = f.required("seconds");
        if (!s || !json::number(*s, f.at("seconds"), 0, limits::kMostSeconds, d, fault)) return false;
        a.duration = static_cast<float>(d);
    }
    if (const Value* h = f.optional("height")) {
        if (!jump) return fault(f.at("height"), "only a jump has a height");
        if (!json::number(*h, f.at("height"), 0, far, d, fault)) return false;
        a.jump_height = static_cast<float>(d);
    } else if (jump) {
        return fault(f.at("height"), "a jump needs its \"height\" (points)");
    }
    const Value* to = f.optional("turn_to");
    const Value* ts = f.optional("turn_seconds");
    // True when exactly one of the two is there, and the fault names the absent one: "turn_to"
    // alone is reported at "turn_seconds".
    if (!to != !ts) return fault(f.at(to ? "turn_seconds" : "turn_to"), "a turn needs \"turn_to\" and \"turn_seconds\"");
    if (to) {
        a.rotates = true;
        if (!json::number(*to, f.at("turn_to"), -kTurn, kTurn, d, fault)) return false;
        a.angle = static_cast<float>(d);
        if (!json::number(*ts, f.at("turn_seconds"), 0, limits::kMostSeconds, d, fault)) return false;
        a.rotate_duration = static_cast<float>(d);
    }
    if (!move && !jump && !to) return fault(f.at("move"), "the action neither moves, jumps nor turns");
    note(f, "about");
    return f.done();
}

bool readHooks(const Value& v, LevelDef& def, Fault& fault) {
    Fields f(v, "\"hooks\"", fault);
    // Receives an index that is not looked at: each list holds one name, so a successful choice
    // already settles the function. A second name in a list would need a test of this value.
    int which = 0;
    if (const Value* h = f.optional("before_chick"); h && json::choice(*h, f.at("before_chick"), "box_chick_body\0", which, fault))
        def.before_chick = box_chick_body;
    if (const Value* h = f.optional("after_bomb"); h && json::choice(*h, f.at("after_bomb"), "level18_bomb_push\0", which, fault))
        def.after_bomb = level18_bomb_push;
    return f.done();
}

bool readLevel(const Value& root, LevelDef& def, Fault& fault) {
    Fields f(root, "", fault);
    // Comes first, so that a file of a newer format is reported as such and not for some field
    // this reader does not know.
    if (!readFormat(f)) return false;
    note(f, "about");
    note(f, "art_about");
    if (const Value* frame = f.required("frame")) readFrame(*frame, def.frame, fault);
    if (const Value* chick = f.required("chick")) {
        double x = 0, y = 0;
        json::pair(*chick, f.at("chick"), 0, kWidth, 0, kHeight, x, y, fault);
        def.chick = {static_cast<float>(x), static_cast<float>(y)};
    }
    // The frame and chick readers above record faults without returning, so this is where such a
    // file is stopped before its pieces are read.
    if (fault.found) return false;
    const Value* pieces = f.required("pieces");
    if (!pieces) return false;
    if (!pieces->IsArray()) return fault("\"pieces\"", "expected a list of pieces");
    if (pieces->Empty()) return fault("\"pieces\"", "no pieces: the chick has nothing to stand on");
    if (pieces->Size() > static_cast<unsigned>(limits::kMostPieces))
        return fault("\"pieces\"", std::to_string(pieces->Size()) + " pieces, more than the " +
                                       std::to_string(limits::kMostPieces) + " a level may hold");
    for (rapidjson::SizeType i = 0; i < pieces->Size(); ++i) {
        Piece piece;
        // Pieces are numbered from 1, in messages as well as in the test order, the bomb's targets
        // and the wrap.
        if (!readPiece((*pieces)[i], static_cast<int>(i) + 1, piece, fault)) return false;
        def.pieces.push_back(std::move(piece));
    }
    if (const Value* outlines = f.optional("outlines"); outlines && !readOutlines(*outlines, def.outlines, fault))
        return false;
    // Needs both the pieces and the outlines. After it, a piece of kind Outline has an entry in
    // def.outlines, which is where the builder looks it up.
    for (size_t i = 0; i < def.pieces.size(); ++i) {
        const BodySpec& body = def.pieces[i].body;
        if (body.kind == BodyKind::Outline && !def.outlines.count(body.outline))
            return fault(pieceWhere(static_cast<int>(i) + 1) + " \"body\"",
                         "no outline \"" + body.outline + "\" in \"outlines\" (the generator writes it from the art)");
    }
    if (const Value* order = f.optional("test_order"); order && !readTestOrder(*order, def, def.test_order, fault))
        return false;
    if (const Value* bomb = f.optional("bomb")) {
        if (!bomb->IsArray() || bomb->Size() > static_cast<unsigned>(limits::kMostBombActions))
            return fault("\"bomb\"", "expected a list of at most " + std::to_string(limits::kMostBombActions) +
                                         " actions");
        bool hasBomb = false;
        for (const Piece& p : def.pieces) hasBomb = hasBomb || p.material->taken == Taken::Blast;
        // An empty list passes without a bomb, and a bomb passes without this member.
        if (!hasBomb && !bomb->Empty()) return fault("\"bomb\"", "actions, but no piece is a bomb");
        for (rapidjson::SizeType i = 0; i < bomb->Size(); ++i) {
            BombAction a;
            if (!readBombAction((*bomb)[i], static_cast<int>(i) + 1, static_cast<int>(def.pieces.size()), a, fault))
                return false;
            def.bomb_actions.push_back(a);
        }
    }
    if (const Value* hooks = f.optional("hooks"); hooks && !readHooks(*hooks, def, fault)) return false;
    if (const Value* wrap = f.optional("wrap")) {
        // An object of its own, with its own Fields and its own done(). Without "wrap", wrap_piece
        // keeps its 0, which means none.
        Fields w(*wrap, "\"wrap\"", fault);
        if (const Value* p = w.required("piece"))
            json::integer(*p, w.at("piece"), 1, static_cast<int>(def.pieces.size()), def.wrap_piece, fault);
        if (const Value* to = w.required("to")) {
            double x = 0, y = 0;
            json::pair(*to, w.at("to"), 0, kWidth, 0, kHeight, x, y, fault);
            def.wrap_to = {static_cast<float>(x), static_cast<float>(y)};
        }
        if (!w.done()) return false;
    }
    // The results are dropped because done() below returns false for a fault recorded in either.
    objectOf(f, "art");
    objectOf(f, "check");
    return f.done();
}

}  // namespace

// On failure out is left as it was, and on success error is. doc has to live through readLevel,
// since the readers hold references into it.
bool parse_level(std::string_view text, const std::string& file, LevelDef& out, std::string& error) {
    Fault fault;
    rapidjson::Document doc;
    LevelDef def;
    if (json::parseObject(text, doc, fault) && readLevel(doc, def, fault)) {
        out = std::move(def);
        return true;
    }
    error = fault.line(file);
    return false;
}

bool parse_level_list(std::string_view text, const std::string& file, std::vector<std::string>& names,
                      std::string& error) {
    Fault fault;
    rapidjson::Document doc;
    std::vector<std::string> found;
    if (json::parseObject(text, doc, fault)) {
        Fields f(doc, "", fault);
        readFormat(f);
        note(f, "about");
        if (const Value* levels = f.required("levels")) {
            if (!levels->IsArray()) {
                fault("\"levels\"", "expected a list of level files");
            } else if (levels->Size() > static_cast<unsigned>(limits::kMostLevels)) {
                fault("\"levels\"", std::to_string(levels->Size()) + " levels, more than the " +
                                        std::to_string(limits::kMostLevels) + " the game keeps scores for");
            } else {
                std::set<std::string> seen;
                for (rapidjson::SizeType i = 0; i < levels->Size() && !fault.found; ++i) {
                    std::string name;
                    const std::string where = "level " + std::to_string(i + 1);
                    // The name is inserted only when it was read, so a refused name is not also
                    // tested as a duplicate.
                    if (json::fileName((*levels)[i], where, ".json", name, fault) && !seen.insert(name).second)
                        fault(where, "\"" + name + "\" is listed twice");
                    // After a refused name this adds an empty string, but the whole list is then
                    // dropped below.
                    found.push_back(name);
                }
            }
        }
        f.done();
    }
    if (fault.found) {
        error = fault.line(file);
        return false;
    }
    names = std::move(found);
    return true;
}

bool read_level_asset(const std::string& name, std::string& text, std::string& error) {
    const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(name);
    // An empty path means the name led to no file. The description, when there is one, takes the
    // place of "not found".
    if (path.empty()) {
        const std::string what = eng::FileUtils::getInstance()->describeNonFileFor(name);
        error = name + ": " + (what.empty() ? "not found" : what);
        return false;
    }
    std::string why;
    if (eng::readFile(path, limits::kFileBytes, text, &why) != eng::ReadStatus::Ok) {
        // The name comes first and the reason after a colon, as in Fault::line, so a failed read
        // looks like a fault in the file.
        error = name + ": " + why;
        return false;
    }
    return true;
}

}  // namespace perch::levels
