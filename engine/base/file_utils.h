// Whole-file reading through the resource search paths, and the one checked
// way every file the game reads is read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// How much a file of each kind may hold: far beyond the biggest real one, so
// that a huge or endless file is refused instead of filling memory.
namespace filelimit {
// 4 MB (a real one is 1 kB): the store never writes more, and every file an
// earlier build wrote, pretty-printed, from files within its 1 MB, is read.
inline constexpr size_t kProgress = size_t{4} << 20;
inline constexpr size_t kTapScript = size_t{4} << 20;  // 4 MB (a few hundred bytes)
inline constexpr size_t kShapes = size_t{4} << 20;     // 4 MB (5 kB)
inline constexpr size_t kParticles = size_t{4} << 20;  // 4 MB (3 kB)
inline constexpr size_t kPicture = size_t{16} << 20;   // 16 MB (40 kB)
inline constexpr size_t kSound = size_t{16} << 20;     // 16 MB (the 32 s music: 380 kB)
}  // namespace filelimit

enum class ReadStatus {
    Ok,
    Missing,   // nothing of that name
    NotAFile,  // a folder, a FIFO, a device or a socket (or a link to one)
    TooBig,    // more than the limit
    Failed,    // could not be opened or read (permissions, I/O)
};

// Reads the regular file at `path` (a link to one is fine) whole, if it holds
// at most `limit` bytes. Nothing else is read: the file is opened without
// blocking and checked on the opened descriptor, so a FIFO or a device can
// neither stall the game nor be swapped in between a check and the open, and
// a file that is or grows too big is refused after `limit` + 1 bytes. `out`
// is empty unless the result is Ok; `why`, when given, says what was wrong in
// a few words for a log line ("a FIFO", "more than 1 MB").
ReadStatus readFile(const std::string& path, size_t limit, std::string& out,
                    std::string* why = nullptr);

// What a path names, in the words readFile uses ("a folder", "a FIFO"), or ""
// for a regular file or nothing at all. Looks without opening.
std::string describeNonFile(const std::string& path);

// mkdir -p: makes every missing folder on the way to `dir` (mode 0755).
// Failures are left for the caller to find when it uses the folder.
void makeDirs(const std::string& dir);

class FileUtils {
public:
    static FileUtils* getInstance();

    // Directories searched in order; a relative file name is tried in each.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Full path of an existing regular file, or "" when it is in no search path.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    // What stands under `name` where no regular file does, in readFile's
    // words ("a FIFO"), or "" when there is nothing.
    std::string describeNonFileFor(const std::string& name) const;
    // The whole file, through readFile; empty, with one log line naming the
    // file and what is wrong with it, when it is missing, not a regular file,
    // bigger than `limit` or unreadable (`status`, when given, says which).
    std::string getDataFromFile(const std::string& name, size_t limit = filelimit::kShapes,
                                ReadStatus* status = nullptr) const;

private:
    std::vector<std::string> searchPaths_;
};

}  // namespace eng
