/*
 * Finds files through the search paths and reads them whole under a size limit. getDataFromFile
 * ties the parts together: fullPathForFilename picks the first regular file that matches, readFile
 * checks and reads it, and describeNonFileFor supplies the words for the log when only something
 * else has that name. The free functions keep no state; the search paths are the one thing
 * remembered, and they belong to the current context's FileUtils.
 */
#include "engine/base/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/context.h"
#include "engine/base/log.h"

namespace eng {
namespace {

// stat follows links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Uses a larger unit only when it divides evenly, so the text is exact: 2048 is "2 kB", but 1536
// stays "1536 bytes".
std::string sizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " kB";
    return std::to_string(bytes) + " bytes";
}

// ENOTDIR means that a part of the path before the last is no folder, so nothing can exist under
// that name.
ReadStatus openFailure(int err) {
    return err == ENOENT || err == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
}

}  // namespace

std::string describeNonFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return kindOf(st.st_mode);
}

void makeDirs(const std::string& dir) {
    // Each prefix that ends before a '/' (a leading one included), then the whole.
    for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
        // For "a/b" the passes make "a" and then, with pos at npos, the whole "a/b". A folder that
        // already exists only makes mkdir fail, which is ignored.
        const std::string prefix = dir.substr(0, pos);
        if (!prefix.empty()) ::mkdir(prefix.c_str(), 0755);
        if (pos == std::string::npos) return;
    }
}

ReadStatus readFile(const std::string& path, size_t limit, std::string& out, std::string* why) {
    out.clear();
    // The shared way out for failures: out may already hold part of the file, so it is emptied and
    // its memory given back.
    auto refuse = [&](ReadStatus status, std::string reason) {
        out.clear();
        out.shrink_to_fit();
        if (why) *why = std::move(reason);
        return status;
    };
    auto tooBig = [&] { return refuse(ReadStatus::TooBig, "more than " + sizeText(limit)); };
    // A look first, so that nothing but a regular file is even opened
    // (opening some devices does something by itself).
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Copied at once, because later library calls may change errno.
        const int err = errno;
        return refuse(openFailure(err), err == ENOENT ? "not found" : std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) return refuse(ReadStatus::NotAFile, kindOf(st.st_mode));
    // The name may have been replaced since the look: the descriptor is what
    // counts, and opening without blocking keeps a FIFO put there meanwhile
    // from stalling the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return refuse(openFailure(err), err == ENOENT ? "not found" : std::strerror(err));
    }
    // Closes the descriptor on every return below, early ones included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return refuse(ReadStatus::Failed, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse(ReadStatus::NotAFile, kindOf(st.st_mode));
    // Refuses by the reported size before reading anything, and so before the reserve below can
    // ask for more than the limit.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) return tooBig();
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        // One byte past the limit tells a file that grew too big from one
        // that is exactly at it.
        const size_t room = limit + 1 - out.size();
        const ssize_t n = ::read(fd, buf, room < sizeof buf ? room : sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal came before any byte was read; the same read is tried again.
            if (errno == EINTR) continue;
            return refuse(ReadStatus::Failed, std::strerror(errno));
        }
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > limit) return tooBig();
    }
    if (why) why->clear();
    return ReadStatus::Ok;
}

FileUtils* FileUtils::getInstance() {
    // Each context has its own instance, so the pointer must not be kept past the end of a
    // ContextScope.
    return &inContext<FileUtils>();
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) { searchPaths_ = std::move(paths); }

void FileUtils::addSearchPath(const std::string& path) { searchPaths_.push_back(path); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    // An absolute name bypasses the search paths.
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    for (const auto& dir : searchPaths_) {
        std::string p = join(dir, name);
        if (isRegularFile(p)) return p;
    }
    // The working directory serves only while no search path is set; after that, a relative name
    // is looked for in those paths alone.
    if (searchPaths_.empty() && isRegularFile(name)) return name;
    return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

std::string FileUtils::describeNonFileFor(const std::string& name) const {
    if (name.empty()) return {};
    // Looks in the same places and order as fullPathForFilename, so the description fits the
    // lookup that failed.
    if (name.front() == '/' || searchPaths_.empty()) return describeNonFile(name);
    for (const auto& dir : searchPaths_) {
        std::string kind = describeNonFile(join(dir, name));
        if (!kind.empty()) return kind;
    }
    return {};
}

std::string FileUtils::getDataFromFile(const std::string& name, size_t limit,
                                       ReadStatus* status) const {
    ReadStatus ignored;
    // Lets the code below set the result without asking each time whether the caller wants it.
    ReadStatus& result = status ? *status : ignored;
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        // Something that is no regular file under that name is named as what it is.
        const std::string kind = describeNonFileFor(name);
        result = kind.empty() ? ReadStatus::Missing : ReadStatus::NotAFile;
        if (kind.empty())
            log("file not found: \"%s\"", shownText(name).c_str());
        else
            log("cannot read file: \"%s\" (%s)", shownText(name).c_str(), kind.c_str());
        return {};
    }
    std::string data, why;
    // The lookup was a separate step, so this can still report a missing or replaced file.
    result = readFile(path, limit, data, &why);
    if (result != ReadStatus::Ok) {
        log("cannot read file: \"%s\" (%s)", shownText(name).c_str(), why.c_str());
        return {};
    }
    return data;
}

}  // namespace eng
