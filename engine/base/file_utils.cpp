#include "engine/base/file_utils.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/base/log.h"

namespace eng {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) { searchPaths_ = std::move(paths); }

void FileUtils::addSearchPath(const std::string& path) { searchPaths_.push_back(path); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    for (const auto& dir : searchPaths_) {
        std::string p = join(dir, name);
        if (isRegularFile(p)) return p;
    }
    if (searchPaths_.empty() && isRegularFile(name)) return name;
    return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

std::string FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        log("file not found: \"%s\"", name.c_str());
        return {};
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        log("cannot read file: \"%s\"", name.c_str());
        return {};
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        log("cannot read file: \"%s\"", name.c_str());
        return {};
    }
    return data;
}

}  // namespace eng
