// Reading the level files, the level list and the materials field by field,
// so that a fault is one line that names where it is and why: the file, the
// piece, the field ("levels/level7.json: piece 3 \"at\": expected [x, y],
// two numbers"). Every member of an object is read once; one nobody asked
// for is an unknown field, and a fault, so that a misspelt setting is never
// silently ignored.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace perch::levels::json {

// The first fault found, and where.
struct Fault {
    std::string where;  // 'piece 3 "at"', or "" for the file as a whole
    std::string why;
    bool found = false;
    // Records the fault (the first one stays) and returns false.
    bool operator()(std::string w, std::string y);
    std::string line(const std::string& file) const;
};

// Parses `text` (which need not end in a NUL) into `doc`; a fault when it is
// no JSON or not an object.
bool parseObject(std::string_view text, rapidjson::Document& doc, Fault& fault);

// The members of one object, taken by name; whatever is left when done() is
// asked is an unknown field.
class Fields {
public:
    Fields(const rapidjson::Value& object, std::string where, Fault& fault);
    // The member, or null when the object has none (the field is optional).
    const rapidjson::Value* optional(const char* name);
    // The member; a fault when it is missing.
    const rapidjson::Value* required(const char* name);
    // False, with a fault, when a member was never taken.
    bool done();
    // 'piece 3 "at"' for member `name`.
    std::string at(const char* name) const;
    Fault& fault() { return fault_; }

private:
    const rapidjson::Value& object_;
    std::string where_;
    Fault& fault_;
    uint64_t taken_ = 0;  // bit i: member i was taken (objects of more members are refused)
    bool tooMany_ = false;
};

// A number within [lo, hi]; a fault (saying the range) otherwise.
bool number(const rapidjson::Value& v, const std::string& where, double lo, double hi, double& out,
            Fault& fault);
// A whole number within [lo, hi].
bool integer(const rapidjson::Value& v, const std::string& where, int lo, int hi, int& out, Fault& fault);
bool boolean(const rapidjson::Value& v, const std::string& where, bool& out, Fault& fault);
// [x, y]: two numbers, x within [lo.x, hi.x] and y within [lo.y, hi.y].
bool pair(const rapidjson::Value& v, const std::string& where, double xlo, double xhi, double ylo,
          double yhi, double& x, double& y, Fault& fault);
// A string of at most `most` bytes.
bool text(const rapidjson::Value& v, const std::string& where, size_t most, std::string& out, Fault& fault);
// A file name the assets folder can hold: letters, digits, '_', '-' and '.',
// not starting with '.', ending in `ending` (".png"), at most
// limits::kMostNameBytes long. It can name no other folder.
bool fileName(const rapidjson::Value& v, const std::string& where, std::string_view ending,
              std::string& out, Fault& fault);
// One of `choices` (a NUL-separated list, "day\0night\0none\0"); its index.
bool choice(const rapidjson::Value& v, const std::string& where, const char* choices, int& out,
            Fault& fault);

// A value for a log line: cut after a few dozen bytes.
std::string shown(const rapidjson::Value& v);

}  // namespace perch::levels::json
