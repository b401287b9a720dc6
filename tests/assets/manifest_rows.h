// The asset manifest (assets/manifest.tsv) read into rows, shared by the
// asset tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace assets_test {

struct Row {
    std::string file;
    std::string kind;  // image, sound, particle, shape
    int width = 0;
    int height = 0;
    std::string purpose;
};

inline std::string sourceDir() { return PERCH_SOURCE_DIR; }
inline std::string assetsDir() { return sourceDir() + "/assets"; }

// Empty when the manifest is missing; a malformed row comes back with an
// empty kind so the caller's checks name it.
inline std::vector<Row> readManifest(const std::string& path = assetsDir() + "/manifest.tsv") {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return rows;  // header
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        Row r;
        r.file = cols.empty() ? line : cols[0];
        if (cols.size() == 5) {
            r.kind = cols[1];
            r.width = std::atoi(cols[2].c_str());
            r.height = std::atoi(cols[3].c_str());
            r.purpose = cols[4];
        }
        rows.push_back(r);
    }
    return rows;
}

// The pictures drawn at one size only: the platform's icons, whose pixels
// are their purpose, the page's poster (the title's frame, small), and the
// margins' continuations of the scenery, drawn at half the design
// resolution. Every other image has a twin of twice its size in each
// direction in assets/2x/ (the generator's common output).
inline bool isOneSize(const Row& r) {
    for (const char* prefix : {"icon_", "web_icon_", "web_poster", "margin/"})
        if (r.file.rfind(prefix, 0) == 0) return true;
    return false;
}
inline constexpr const char* kHighDir = "2x";

// The files of a row: its own, and the 2x twin of a picture that has one.
inline std::vector<std::string> filesOfRow(const Row& r) {
    std::vector<std::string> files = {r.file};
    if (r.kind == "image" && !isOneSize(r)) files.push_back(std::string(kHighDir) + "/" + r.file);
    return files;
}

inline std::vector<Row> rowsOfKind(const std::string& kind) {
    std::vector<Row> out;
    for (const auto& r : readManifest())
        if (r.kind == kind) out.push_back(r);
    return out;
}

inline const Row* findRow(const std::vector<Row>& rows, const std::string& file) {
    for (const auto& r : rows)
        if (r.file == file) return &r;
    return nullptr;
}

// A gtest parameter name from a file name ("num12.png" -> "num12_png").
inline std::string paramName(const std::string& file) {
    std::string s;
    for (char c : file) s += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return s;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace assets_test
