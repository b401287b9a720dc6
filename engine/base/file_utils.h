// Whole-file reading through the resource search paths.
#pragma once

#include <string>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Directories searched in order; a relative file name is tried in each.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Full path of an existing file, or "" when it is in no search path.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    // The whole file; empty (and one log line naming the file) when missing.
    std::string getDataFromFile(const std::string& name) const;

private:
    std::vector<std::string> searchPaths_;
};

}  // namespace eng
