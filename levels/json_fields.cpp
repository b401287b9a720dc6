/*
 * Turns JSON values into checked C++ values, and whatever does not fit into one readable fault.
 * parseObject fills the document, a Fields wraps one object in it and hands out members by name,
 * and the free readers check a member's type and range before they write their output. They share
 * a Fault passed by reference: calling it returns false, so a reader can record and fail in one
 * return statement, and a later fault leaves the first in place. Callers end an object with
 * done(), after taking the members they know, since it refuses those left over.
 */
#include "levels/json_fields.h"

#include <rapidjson/error/en.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "levels/level_limits.h"

namespace perch::levels::json {
namespace {

// A number as a person wrote it: 768, 0.5, 1e+30.
std::string plain(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

const char* typeName(const rapidjson::Value& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return "true or false";
    if (v.IsNumber()) return "a number";
    if (v.IsString()) return "a string";
    if (v.IsArray()) return "a list";
    // No test is needed here: an object is the one JSON type left.
    return "an object";
}

}  // namespace

bool Fault::operator()(std::string w, std::string y) {
    if (!found) {
        where = std::move(w);
        why = std::move(y);
        found = true;
    }
    return false;
}

std::string Fault::line(const std::string& file) const {
    return where.empty() ? file + ": " + why : file + ": " + where + ": " + why;
}

bool parseObject(std::string_view text, rapidjson::Document& doc, Fault& fault) {
    // Iterative, so that a file of nested brackets cannot exhaust the stack;
    // the length is given, so the text needs no NUL (and one in it is a fault).
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError())
        return fault("", "not JSON at byte " + std::to_string(doc.GetErrorOffset()) + ": " +
                             rapidjson::GetParseError_En(doc.GetParseError()));
    if (!doc.IsObject()) return fault("", std::string("expected an object, not ") + typeName(doc));
    return true;
}

Fields::Fields(const rapidjson::Value& object, std::string where, Fault& fault)
    : object_(object), where_(std::move(where)), fault_(fault) {
    // taken_ has 64 bits, and a 65th member would need a shift by 64, which is undefined. The
    // excess is just noted here and reported by done(). IsObject comes first because MemberCount
    // asserts on other types.
    tooMany_ = object_.IsObject() && object_.MemberCount() > 64;
}

std::string Fields::at(const char* name) const {
    return where_.empty() ? "\"" + std::string(name) + "\"" : where_ + " \"" + name + "\"";
}

// Null also stands for an object that is refused and for a duplicate, so a caller that must tell
// these from an absent member looks at the fault. The loop runs on after a match to catch a second
// one: in {"at": 1, "at": 2} the first sets bit 0, the second sets bit 1 and is the fault.
const rapidjson::Value* Fields::optional(const char* name) {
    if (!object_.IsObject() || tooMany_) return nullptr;
    const rapidjson::Value* found = nullptr;
    size_t i = 0;
    for (auto it = object_.MemberBegin(); it != object_.MemberEnd(); ++it, ++i) {
        // Compared by the key's stored length, so a key with a NUL inside is not cut short and
        // taken for another.
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) != name) continue;
        taken_ |= uint64_t{1} << i;
        if (found) {
            fault_(at(name), "given twice");
            return nullptr;
        }
        found = &it->value;
    }
    return found;
}

const rapidjson::Value* Fields::required(const char* name) {
    const rapidjson::Value* v = optional(name);
    if (!v && !fault_.found) fault_(where_, "no \"" + std::string(name) + "\"");
    return v;
}

bool Fields::done() {
    // The Fault may be shared with other objects, so an earlier fault elsewhere fails this one
    // too. Callers can therefore ignore the result of a single reader and rely on this.
    if (fault_.found) return false;
    if (!object_.IsObject()) return fault_(where_, std::string("expected an object, not ") + typeName(object_));
    if (tooMany_) return fault_(where_, std::to_string(object_.MemberCount()) + " fields: no field of a level "
                                                                           "file has so many");
    size_t i = 0;
    // With three members and taken_ at binary 101, bit 1 is clear and the second member is
    // reported.
    for (auto it = object_.MemberBegin(); it != object_.MemberEnd(); ++it, ++i)
        if (!(taken_ & (uint64_t{1} << i)))
            return fault_(where_, "unknown field " + shown(it->name));
    return true;
}

bool number(const rapidjson::Value& v, const std::string& where, double lo, double hi, double& out,
            Fault& fault) {
    if (!v.IsNumber()) return fault(where, std::string("expected a number, not ") + typeName(v));
    const double d = v.GetDouble();
    // NaN compares false with both bounds, so it takes the finite test to refuse it. Both bounds
    // belong to the range.
    if (!std::isfinite(d) || d < lo || d > hi)
        return fault(where, plain(d) + " is not within " + plain(lo) + " to " + plain(hi));
    out = d;
    return true;
}

bool integer(const rapidjson::Value& v, const std::string& where, int lo, int hi, int& out, Fault& fault) {
    // IsInt goes by how RapidJSON holds the number, so 2.5, 3.0 and values beyond int all fail
    // here.
    if (!v.IsInt()) return fault(where, std::string("expected a whole number, not ") + (v.IsNumber() ? shown(v) : typeName(v)));
    const int n = v.GetInt();
    if (n < lo || n > hi)
        return fault(where, std::to_string(n) + " is not within " + std::to_string(lo) + " to " + std::to_string(hi));
    out = n;
    return true;
}

bool boolean(const rapidjson::Value& v, const std::string& where, bool& out, Fault& fault) {
    if (!v.IsBool()) return fault(where, std::string("expected true or false, not ") + typeName(v));
    out = v.GetBool();
    return true;
}

bool pair(const rapidjson::Value& v, const std::string& where, double xlo, double xhi, double ylo,
          double yhi, double& x, double& y, Fault& fault) {
    // The size is tested before the elements, since indexing past the end asserts.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber())
        return fault(where, "expected [x, y], two numbers, not " + shown(v));
    const double a = v[0].GetDouble(), b = v[1].GetDouble();
    if (!std::isfinite(a) || !std::isfinite(b) || a < xlo || a > xhi || b < ylo || b > yhi)
        return fault(where, shown(v) + " is not within " + plain(xlo) + ".." + plain(xhi) + " x " + plain(ylo) +
                                ".." + plain(yhi));
    // Written together after both passed, so a fault leaves x and y as they were.
    x = a;
    y = b;
    return true;
}

bool text(const rapidjson::Value& v, const std::string& where, size_t most, std::string& out, Fault& fault) {
    if (!v.IsString()) return fault(where, std::string("expected a string, not ") + typeName(v));
    // Counts bytes, so a letter outside ASCII uses up two or more of them.
    if (v.GetStringLength() > most)
        return fault(where, "a string of " + std::to_string(v.GetStringLength()) + " bytes, more than " +
                                std::to_string(most));
    out.assign(v.GetString(), v.GetStringLength());
    return true;
}

bool fileName(const rapidjson::Value& v, const std::string& where, std::string_view ending,
              std::string& out, Fault& fault) {
    std::string name;
    if (!text(v, where, limits::kMostNameBytes, name, fault)) return false;
    // Refusing a leading dot rules out "..", and the characters allowed below include no slash or
    // backslash, so the result cannot hold a path.
    bool plainName = !name.empty() && name[0] != '.';
    for (char c : name)
        plainName = plainName && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '_' || c == '-' || c == '.');
    if (!plainName)
        return fault(where, shown(v) + " is not a plain file name (letters, digits, '_', '-' and '.')");
    // The size test keeps the subtraction from wrapping and asks for something before the ending:
    // "a.png" with ".png" is compared from position 1.
    if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return fault(where, shown(v) + " does not end in \"" + std::string(ending) + "\"");
    out = std::move(name);
    return true;
}

bool choice(const rapidjson::Value& v, const std::string& where, const char* choices, int& out,
            Fault& fault) {
    std::string known;
    int i = 0;
    // Steps by a name's length plus its NUL and stops at an empty name, which is the literal's own
    // closing NUL. In "none\0day\0night\0" the names start at 0, 5 and 9, and position 15 ends the
    // walk. A list written without its last \0 would be read past its end.
    for (const char* c = choices; *c; c += std::char_traits<char>::length(c) + 1, ++i) {
        if (v.IsString() && v.GetString() == std::string_view(c)) {
            out = i;
            return true;
        }
        known += (known.empty() ? "\"" : ", \"") + std::string(c) + "\"";
    }
    return fault(where, shown(v) + " is none of " + known);
}

namespace {

// At most `budget` bytes of v, and only two levels into lists and objects:
// a value in a log line is a hint, never the whole of a large file.
void show(const rapidjson::Value& v, int depth, std::string& out) {
    constexpr size_t kShown = 48;
    // Tested against the string built so far, which nested calls share, so a long list stops
    // growing wherever it passes the limit.
    if (out.size() > kShown) return;
    if (v.IsString()) {
        // As JSON writes it: a line break in a name stays out of the log line.
        out += '"';
        const size_t n = std::min<size_t>(v.GetStringLength(), kShown);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(v.GetString()[i]);
            if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
        if (v.GetStringLength() > kShown) out += "...";
        out += '"';
    } else if (v.IsNumber()) {
        out += plain(v.GetDouble());
    } else if (v.IsBool()) {
        out += v.GetBool() ? "true" : "false";
    } else if (v.IsNull()) {
        out += "null";
    } else if (v.IsArray()) {
        // The outermost value has depth 0, so [[[1]]] comes out as [[[...]]].
        if (depth >= 2) {
            out += "[...]";
            return;
        }
        out += '[';
        for (rapidjson::SizeType i = 0; i < v.Size() && out.size() <= kShown; ++i) {
            if (i) out += ", ";
            show(v[i], depth + 1, out);
        }
        out += ']';
    } else {
        out += depth >= 2 || v.MemberCount() ? "{...}" : "{}";
    }
}

}  // namespace

std::string shown(const rapidjson::Value& v) {
    std::string out;
    show(v, 0, out);
    constexpr size_t kMost = 60;
    // One string can still pass show's limit, since an escape turns one byte into six: 48 line
    // breaks make 288. This cut holds the result to 63 bytes with its dots.
    if (out.size() > kMost) out = out.substr(0, kMost) + "...";
    return out;
}

}  // namespace perch::levels::json
