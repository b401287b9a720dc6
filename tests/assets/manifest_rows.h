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
