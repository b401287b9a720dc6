#include "engine/store/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/context.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/platform.h"

namespace eng {

// ---- instance ---------------------------------------------------------------------

namespace {
std::unique_ptr<KeyValueStore>& instance() {
    return inContext<std::unique_ptr<KeyValueStore>>();
}
}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    if (!instance()) instance() = std::make_unique<FileStore>(defaultDataDir() + "/progress.json");
    return instance().get();
}

void KeyValueStore::setInstance(std::unique_ptr<KeyValueStore> store) { instance() = std::move(store); }

bool KeyValueStore::hasInstance() { return instance() != nullptr; }

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/perch";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/perch";
}

// ---- typed access shared by both stores ----------------------------------------------

namespace {

bool asBool(const std::map<std::string, StoreValue>& m, const std::string& key, bool def) {
    auto it = m.find(key);
    if (it == m.end()) return def;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return std::get<int>(it->second) != 0;
}

int asInt(const std::map<std::string, StoreValue>& m, const std::string& key, int def) {
    auto it = m.find(key);
    if (it == m.end()) return def;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return std::get<bool>(it->second) ? 1 : 0;
}

}  // namespace

const char* saveStatusText(SaveStatus s) {
    switch (s) {
        case SaveStatus::Saved:
        case SaveStatus::Pending: return "";
        case SaveStatus::DiskFull: return "the disk is full";
        case SaveStatus::ReadOnly: return "the disk is read-only";
        case SaveStatus::NoPermission: return "no permission to write the data folder";
        case SaveStatus::Unreadable: return "a progress file cannot be read";
        case SaveStatus::WriteError: return "the disk could not be written";
    }
    return "";
}

bool MemoryStore::getBoolForKey(const std::string& key, bool d) { return asBool(values_, key, d); }
void MemoryStore::setBoolForKey(const std::string& key, bool v) { values_[key] = v; }
int MemoryStore::getIntegerForKey(const std::string& key, int d) { return asInt(values_, key, d); }
void MemoryStore::setIntegerForKey(const std::string& key, int v) { values_[key] = v; }

void MemoryStore::flush() {
    ++flushes_;
    status_ = outcome_;
    if (status_ == SaveStatus::Saved) saved_ = values_;
}

void MemoryStore::landPendingForTesting() {
    if (status_ != SaveStatus::Pending) return;
    saved_ = values_;
    status_ = SaveStatus::Saved;
}

bool FileStore::getBoolForKey(const std::string& key, bool d) {
    load();
    return asBool(values_, key, d);
}
void FileStore::setBoolForKey(const std::string& key, bool v) {
    load();
    values_[key] = v;
    dirty_[key] = v;
}
int FileStore::getIntegerForKey(const std::string& key, int d) {
    load();
    return asInt(values_, key, d);
}
void FileStore::setIntegerForKey(const std::string& key, int v) {
    load();
    values_[key] = v;
    dirty_[key] = v;
}

// ---- the file ------------------------------------------------------------------------------

namespace {

using Values = std::map<std::string, StoreValue>;

std::optional<FileStore::FlushStep>& stopAfter() {
    static std::optional<FileStore::FlushStep> s;
    return s;
}

bool stopHere(FileStore::FlushStep step) { return stopAfter() && *stopAfter() == step; }

std::optional<int>& failWrites() {
    static std::optional<int> s;
    return s;
}

std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// `path` with every link resolved, or "" when some part of it is missing.
std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

// The data folder, links resolved (as given while it does not exist yet).
std::string dataDirOf(const std::string& path) {
    const std::string dir = dirOf(path);
    const std::string real = resolved(dir);
    return real.empty() ? dir : real;
}

bool isInside(const std::string& target, const std::string& dir) {
    if (dir == "/") return !target.empty() && target[0] == '/';
    return target.size() > dir.size() && target.compare(0, dir.size(), dir) == 0 &&
           target[dir.size()] == '/';
}

// What a name of the store is when it is a link: nothing (no link), a link to
// a regular file inside the data folder (`target` set), one to a file outside
// it (`target` set too), or one to no regular file at all.
enum class LinkKind { None, Inside, Outside, Dangling };

LinkKind linkKind(const std::string& path, const std::string& dataDir, std::string* target = nullptr) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return LinkKind::None;
    const std::string real = resolved(path);
    if (target) *target = real;
    if (!real.empty() && !isInside(real, dataDir)) return LinkKind::Outside;
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return LinkKind::Dangling;
    return LinkKind::Inside;
}

// One progress file (or its last good copy) as read from the disk.
struct ProgressFile {
    ReadStatus status = ReadStatus::Missing;
    bool parsed = false;  // a JSON object: `values` holds its booleans and integers
    bool outside = false;  // a link to a file outside the data folder, not read
    std::string why;       // what is wrong with it, for a log line
    Values values;
    std::vector<std::string> ignored;  // the first few members that are neither
    long long ignoredCount = 0;

    bool usable() const { return status == ReadStatus::Ok && parsed; }
    // Could not be opened or read at all (permissions, a disk error): its
    // content is unknown, so it is neither used nor written over.
    bool unreadable() const { return status == ReadStatus::Failed; }
};

constexpr size_t kIgnoredShown = 3;

ProgressFile readProgress(const std::string& path, const std::string& dataDir) {
    ProgressFile f;
    std::string target;
    if (linkKind(path, dataDir, &target) == LinkKind::Outside) {
        // Another program's file, say: merging it would bring in its
        // numbers, and saving would write over it.
        f.status = ReadStatus::NotAFile;
        f.outside = true;
        f.why = "a link to \"" + shownText(target) + "\", outside the data folder";
        return f;
    }
    std::string text;
    f.status = readFile(path, filelimit::kProgress, text, &f.why);
    if (f.status != ReadStatus::Ok) return f;
    rapidjson::Document doc;
    // Iterative, so a file of nested brackets cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        f.why = doc.HasParseError() ? "not valid JSON" : "not a JSON object";
        return f;
    }
    f.parsed = true;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (it->value.IsBool()) {
            f.values[key] = it->value.GetBool();
        } else if (it->value.IsInt()) {
            f.values[key] = it->value.GetInt();
        } else {
            if (f.ignored.size() < kIgnoredShown) f.ignored.push_back(std::move(key));
            ++f.ignoredCount;
        }
    }
    return f;
}

// Members that are no boolean or integer are skipped: a few are named, the
// rest counted.
void warnIgnored(const ProgressFile& f, const std::string& path) {
    RepeatedWarning warning("keys ignored in \"" + path + "\"", static_cast<int>(kIgnoredShown));
    for (long long i = 0; i < f.ignoredCount; ++i) {
        if (!warning.take()) continue;
        log("store: ignoring key \"%s\" in \"%s\" (not a boolean or integer)",
            shownText(f.ignored[static_cast<size_t>(i)]).c_str(), path.c_str());
    }
}

int asNumber(const StoreValue& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    return std::get<bool>(v) ? 1 : 0;
}

struct MergeCount {
    int added = 0;   // keys only the copy had
    int raised = 0;  // rising keys the copy held higher
    bool any() const { return added + raised > 0; }
};

// Brings the last good copy's keys into `out`: every value the game keeps
// only rises and nothing deletes a key, so a key the file lacks, or a rising
// one it holds lower, was lost from the file, not changed on purpose.
MergeCount mergeCopy(Values& out, const Values& copy,
                     const std::function<bool(const std::string&)>& isRising) {
    MergeCount n;
    for (const auto& [k, v] : copy) {
        auto [it, added] = out.emplace(k, v);
        if (added) {
            ++n.added;
        } else if (isRising && isRising(k) && asNumber(v) > asNumber(it->second)) {
            it->second = v;
            ++n.raised;
        }
    }
    return n;
}

// Pretty-printed, one key a line, as a person would read it; compact when
// that would be more than the store reads back (a file of many keys of some
// tool: pretty-printing adds half again to it).
std::string serialise(const Values& values, bool pretty) {
    rapidjson::StringBuffer sb;
    auto write = [&](auto& w) {
        w.StartObject();
        for (const auto& [k, v] : values) {
            w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
            if (auto* b = std::get_if<bool>(&v))
                w.Bool(*b);
            else
                w.Int(std::get<int>(v));
        }
        w.EndObject();
    };
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
        write(w);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        write(w);
    }
    std::string s(sb.GetString(), sb.GetSize());
    s += '\n';
    return s;
}

// The file to write for `values`, never more than the store reads back:
// pretty when it fits, else compact, which is never bigger than the files
// it was read from. Only a file merged with a copy that held other keys can
// still come out bigger; then keys the game does not use are left out (the
// last ones first) until it fits, and `dropped` counts them. The game's own
// keys take a kilobyte.
std::string serialiseWithin(Values& values, const std::function<bool(const std::string&)>& isGameKey,
                            int& dropped) {
    dropped = 0;
    std::string out = serialise(values, true);
    if (out.size() <= filelimit::kProgress) return out;
    out = serialise(values, false);
    while (out.size() > filelimit::kProgress) {
        const size_t excess = out.size() - filelimit::kProgress;
        size_t freed = 0;
        for (auto it = values.end(); it != values.begin() && freed < excess;) {
            --it;
            if (isGameKey && isGameKey(it->first)) continue;
            // At least the key, its quotes, the colon, one digit and the comma.
            freed += it->first.size() + 5;
            it = values.erase(it);
            ++dropped;
        }
        if (freed == 0) break;
        out = serialise(values, false);
    }
    return out;
}

bool syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const char* data, size_t len) {
    if (failWrites() && len > 0) {
        errno = *failWrites();
        return false;
    }
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The mode a new `path` gets: the one of the regular file there now, else
// `fallback` (0: the system's default for a new file).
mode_t modeFor(const std::string& path, mode_t fallback) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return fallback;
}

// A temporary file beside `path`, made new: never a name that is there
// already (a link planted there would have the write go through it).
int createTemp(const std::string& path, std::string& tmp) {
    const std::string base = path + ".tmp-" + std::to_string(::getpid());
    for (int n = 0; n < 100; ++n) {
        tmp = n == 0 ? base : base + "-" + std::to_string(n);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

enum class WriteResult { Ok, Failed, Stopped };

// Writes `text` to `path` through a synced temporary file and a rename, so
// `path` holds either its old or its new content at every moment. The file
// keeps the mode it had (a new one gets `newMode`, or the default). On
// failure errno says why.
WriteResult writeAtomically(const std::string& path, const std::string& text, bool withStops,
                            mode_t newMode = 0) {
    std::string tmp;
    int fd = createTemp(path, tmp);
    if (fd < 0) return WriteResult::Failed;
    auto stop = [&](FileStore::FlushStep s) {
        if (withStops && stopHere(s)) {
            if (fd >= 0) ::close(fd);
            return true;
        }
        return false;
    };
    const mode_t mode = modeFor(path, newMode);
    bool ok = mode == 0 || ::fchmod(fd, mode) == 0;
    if (stop(FileStore::FlushStep::TempCreated)) return WriteResult::Stopped;
    size_t half = text.size() / 2;
    ok = ok && writeAll(fd, text.data(), half);
    if (ok && stop(FileStore::FlushStep::TempHalfWritten)) return WriteResult::Stopped;
    ok = ok && writeAll(fd, text.data() + half, text.size() - half);
    if (ok && stop(FileStore::FlushStep::TempWritten)) return WriteResult::Stopped;
    ok = ok && ::fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok) err = 0;
    else if (err == 0) err = errno;
    fd = -1;
    if (ok && stop(FileStore::FlushStep::TempSynced)) return WriteResult::Stopped;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
        return WriteResult::Failed;
    }
    if (stop(FileStore::FlushStep::Renamed)) return WriteResult::Stopped;
    syncDir(dirOf(path));
    if (stop(FileStore::FlushStep::DirSynced)) return WriteResult::Stopped;
    return WriteResult::Ok;
}

SaveStatus statusOf(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return SaveStatus::DiskFull;
        case EROFS: return SaveStatus::ReadOnly;
        case EACCES:
        case EPERM: return SaveStatus::NoPermission;
        default: return SaveStatus::WriteError;
    }
}

// Renames `path` to "<path>.corrupt-N" (first free N); "" when it cannot.
std::string keepAside(const std::string& path) {
    for (int n = 1; n < 10000; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        struct stat st;
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        break;
    }
    return {};
}

// Held while a flush reads and writes. A lock file that is not a regular
// file (a folder, a FIFO, a link: opening it would create or touch what the
// link names) would leave every flush unlocked: it is moved aside and a
// fresh one made.
class FlushLock {
public:
    FlushLock(const std::string& path, const std::function<void(const std::string&)>& logOnce) {
        const std::string lock = path + ".lock";
        for (int attempt = 0; attempt < 2; ++attempt) {
            fd_ = ::open(lock.c_str(),
                         O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0644);
            struct stat st;
            if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) break;
            if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            } else if (errno != EISDIR && errno != ELOOP) {
                return;  // no folder yet, or not ours to write: unlocked, as before
            }
            if (attempt > 0) break;
            struct stat lst;
            const bool link = ::lstat(lock.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
            const std::string kind = link ? "a link" : describeNonFile(lock);
            const std::string aside = keepAside(lock);
            if (aside.empty()) {
                logOnce("store: the lock \"" + lock + "\" is " +
                        (kind.empty() ? "unusable" : kind) +
                        " and could not be moved aside; saving without it");
                return;
            }
            log("store: the lock \"%s\" was %s; moved aside as \"%s\"", lock.c_str(),
                kind.empty() ? "not a regular file" : kind.c_str(), aside.c_str());
        }
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FlushLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FlushLock(const FlushLock&) = delete;
    FlushLock& operator=(const FlushLock&) = delete;

private:
    int fd_ = -1;
};

// The process id in a temporary file's name after `prefix` ("PID" or
// "PID-N"), or 0.
long tempOwner(const std::string& rest) {
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || end == rest.c_str() || pid <= 0) return 0;
    if (*end == '-') {
        const char* n = end + 1;
        if (*n == '\0') return 0;
        for (; *n; ++n)
            if (*n < '0' || *n > '9') return 0;
    } else if (*end != '\0') {
        return 0;
    }
    return pid;
}

// Temporary files left by a copy of the game that died while flushing.
void removeStaleTemps(const std::string& path) {
    std::string dir = dirOf(path);
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        for (const std::string& prefix : {base + ".tmp-", base + ".bak.tmp-"}) {
            if (name.rfind(prefix, 0) != 0) continue;
            const long pid = tempOwner(name.substr(prefix.size()));
            if (pid == 0) continue;
            // Still running (another copy in the middle of a flush): leave it.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            ::unlink((dir + "/" + name).c_str());
        }
    }
    ::closedir(d);
}

// The longest name the store makes beside "progress.json", and then some.
constexpr size_t kLongestName = sizeof("/progress.json.bak.tmp-4294967295-99") + 8;

}  // namespace

bool storeFolderFits(const std::string& dir, std::string& why) {
    const std::string real = resolved(dir);
    const size_t longest = std::max(dir.size(), real.size()) + kLongestName;
    if (longest < PATH_MAX) return true;
    why = "too long a path for the files kept there (" + std::to_string(longest) +
          " bytes with their names; at most " + std::to_string(PATH_MAX - 1) + ")";
    return false;
}

void FileStore::stopFlushAfterForTesting(std::optional<FlushStep> step) { stopAfter() = step; }

void FileStore::failWritesForTesting(std::optional<int> error) { failWrites() = error; }

FileStore::FileStore(std::string path) : path_(std::move(path)) {
    removeStaleTemps(path_);
    std::string target;
    if (linkKind(path_, dataDirOf(path_), &target) == LinkKind::Inside) removeStaleTemps(target);
}

void FileStore::logOnce(const std::string& line) {
    if (logged_.insert(line).second) log("%s", line.c_str());
}

struct FileStore::Loaded {
    Values values;
    bool mended = false;  // the values differ from the file's: it needs writing back
    bool mainUnreadable = false;  // the file is there but cannot be read: not to be written over
    bool copyUnreadable = false;  // the same of the last good copy
};

// Reads the file and its last good copy and makes one set of values of them,
// logging what was wrong. Called under the flush lock, as it may rename files.
FileStore::Loaded FileStore::readBoth(bool atLaunch) {
    Loaded got;
    const std::string dataDir = dataDirOf(path_);
    ProgressFile main = readProgress(path_, dataDir);
    if (atLaunch) warnIgnored(main, path_);
    // What is wrong with the file, if anything: the start of its one log line.
    std::string problem;
    bool folderMoved = false;
    if (main.outside) {
        problem = "store: \"" + path_ + "\" is " + main.why +
                  "; not used (the next save replaces the link with a file)";
    } else if (main.unreadable()) {
        got.mainUnreadable = true;
        problem = "store: \"" + path_ + "\" cannot be read (" + main.why +
                  "); not used, and not saved over until it can be read";
    } else if (main.status == ReadStatus::NotAFile && main.why == "a folder") {
        // A folder cannot be replaced by a save: out of the way, as a bad copy is.
        const std::string aside = keepAside(path_);
        folderMoved = !aside.empty();
        problem = "store: \"" + path_ + "\" is a folder, not a regular file" +
                  (aside.empty() ? "; it could not be moved aside"
                                 : "; moved aside as \"" + aside + "\"");
    } else if (main.status == ReadStatus::NotAFile) {
        // Not renamed: a FIFO or a device is no file of ours to keep. A save
        // replaces the name with a file.
        problem = "store: \"" + path_ + "\" is " + main.why + ", not a regular file; not used";
    } else if (main.status != ReadStatus::Missing && !main.usable()) {
        const std::string aside = keepAside(path_);
        problem = "store: \"" + path_ + "\" is unreadable (" + main.why + ")" +
                  (aside.empty() ? " and could not be kept aside" : "; kept aside as \"" + aside + "\"");
    }

    const std::string bakPath = path_ + ".bak";
    ProgressFile bak = readProgress(bakPath, dataDir);
    if (bak.unreadable()) {
        got.copyUnreadable = true;
        logOnce("store: the last good copy \"" + bakPath + "\" cannot be read (" + bak.why +
                "); not used, and not saved over until it can be read");
    } else if (bak.status == ReadStatus::NotAFile) {
        // Every save would fail to write the copy over it: out of the way.
        moveBackupAside(bak.why);
    } else if (bak.status != ReadStatus::Missing && !bak.usable()) {
        // Its content may still be worth something to someone: kept, as a
        // bad file is, not written over.
        const std::string aside = keepAside(bakPath);
        logOnce("store: the last good copy \"" + bakPath + "\" is unreadable (" + bak.why + ")" +
                (aside.empty() ? "; the next save replaces it" : "; kept aside as \"" + aside + "\""));
    }

    if (main.usable()) {
        got.values = std::move(main.values);
        if (bak.usable()) {
            const MergeCount n = mergeCopy(got.values, bak.values, isRising_);
            if (n.any()) {
                got.mended = true;
                logOnce("store: \"" + path_ + "\" lacked " + std::to_string(n.added) +
                        " keys and held " + std::to_string(n.raised) +
                        " values lower than its last good copy \"" + bakPath +
                        "\"; merged the two, keeping the higher");
            }
        }
        return got;
    }
    if (bak.usable()) {
        got.values = std::move(bak.values);
        got.mended = !got.mainUnreadable && (main.status != ReadStatus::NotAFile || folderMoved);
        if (problem.empty()) problem = "store: \"" + path_ + "\" is missing";
        logOnce(problem + "; restored the last good copy \"" + bakPath + "\"");
        return got;
    }
    if (!problem.empty())
        logOnce(problem + (got.mainUnreadable ? "; no other copy to play from"
                                              : "; no good copy of it, starting empty"));
    return got;
}

void FileStore::load() {
    if (loaded_) return;
    loaded_ = true;
    const std::string dataDir = dataDirOf(path_);
    // The usual launch: a good file and a copy that adds nothing to it.
    ProgressFile main = readProgress(path_, dataDir);
    if (main.status == ReadStatus::Missing &&
        readProgress(path_ + ".bak", dataDir).status == ReadStatus::Missing)
        return;  // a first run
    if (main.usable()) {
        const ProgressFile bak = readProgress(path_ + ".bak", dataDir);
        Values merged = main.values;
        if (bak.status == ReadStatus::Missing ||
            (bak.usable() && !mergeCopy(merged, bak.values, isRising_).any())) {
            warnIgnored(main, path_);
            values_ = std::move(main.values);
            return;
        }
    }
    // Under the lock: a copy that is flushing now finishes first.
    FlushLock lock(path_, [this](const std::string& line) { logOnce(line); });
    Loaded got = readBoth(true);
    values_ = std::move(got.values);
    // Written back at once: a launch that saves nothing must not leave the
    // next one without the file, taking it for a first run.
    if (!got.mended) return;
    int dropped = 0;
    Values fitting = values_;
    const std::string text = serialiseWithin(fitting, isGameKey_, dropped);
    if (writeAtomically(saveTarget(), text, false) != WriteResult::Ok)
        logOnce("store: cannot write back \"" + path_ + "\": " + std::strerror(errno));
}

void FileStore::setRisingKeys(std::function<bool(const std::string&)> isRising) {
    isRising_ = std::move(isRising);
}

void FileStore::setGameKeys(std::function<bool(const std::string&)> isGameKey) {
    isGameKey_ = std::move(isGameKey);
}

SaveStatus FileStore::saveStatus() const {
    if (saveFailed(status_)) return status_;
    return platform::savePending() ? SaveStatus::Pending : SaveStatus::Saved;
}

// Where a save goes: a link to a regular file in the data folder stays a
// link, and its target gets the new content; any other link is replaced by
// the file.
std::string FileStore::saveTarget() {
    std::string target;
    switch (linkKind(path_, dataDirOf(path_), &target)) {
        case LinkKind::Inside: return target;
        case LinkKind::Dangling:
            logOnce("store: \"" + path_ +
                    "\" is a link to no regular file; saving replaces the link "
                    "with a file");
            break;
        case LinkKind::Outside:
        case LinkKind::None: break;
    }
    return path_;
}

bool FileStore::moveBackupAside(const std::string& kind) {
    const std::string bak = path_ + ".bak";
    const std::string aside = keepAside(bak);
    if (aside.empty()) {
        logOnce("store: the last good copy \"" + bak + "\" is " + kind +
                ", not a regular file, and could not be moved aside");
        return false;
    }
    log("store: the last good copy \"%s\" is %s, not a regular file; moved aside as \"%s\"",
        bak.c_str(), kind.c_str(), aside.c_str());
    return true;
}

// The copy gets the file's mode when it is new: a file kept private stays so.
void FileStore::writeBackup(const std::string& text, unsigned mode) {
    const std::string bak = path_ + ".bak";
    if (writeAtomically(bak, text, false, mode) == WriteResult::Ok) return;
    // A folder (or the like) in its place, made since the launch: moved
    // aside once, so that there is a last good copy again.
    const std::string kind = describeNonFile(bak);
    if (!kind.empty() && moveBackupAside(kind) &&
        writeAtomically(bak, text, false, mode) == WriteResult::Ok)
        return;
    logOnce("store: cannot write the copy \"" + bak + "\"");
}

void FileStore::failed(SaveStatus why, const std::string& detail) {
    lastFlushOk_ = false;
    status_ = why;
    ++failures_;
    log("store: cannot save \"%s\": %s; the progress is kept and saved at the next chance",
        path_.c_str(), detail.c_str());
}

void FileStore::flush() {
    load();
    // Nothing set since the last flush: the file already says it all.
    if (dirty_.empty()) return;
    makeDirs(dirOf(path_));
    FlushLock lock(path_, [this](const std::string& line) { logOnce(line); });
    // Start from what is on disk now, so keys another copy wrote survive;
    // this copy's own changes go over them, except that a rising key another
    // copy raised higher keeps that value. Keys the file lost come back.
    Loaded disk = readBoth(false);
    if (disk.mainUnreadable) {
        failed(SaveStatus::Unreadable, "\"" + path_ + "\" cannot be read, and is not written over");
        return;
    }
    Values merged = std::move(disk.values);
    for (const auto& [k, v] : values_) {
        auto [it, added] = merged.emplace(k, v);
        if (added) continue;
        const bool rising = isRising_ && isRising_(k);
        if (rising ? asNumber(v) > asNumber(it->second) : dirty_.count(k) != 0) it->second = v;
    }

    int dropped = 0;
    const std::string out = serialiseWithin(merged, isGameKey_, dropped);
    if (dropped > 0)
        logOnce("store: \"" + path_ + "\" and its copy held more than " +
                std::to_string(filelimit::kProgress >> 20) + " MB together; " +
                std::to_string(dropped) + " keys the game does not use were left out");
    const std::string target = saveTarget();
    WriteResult w = writeAtomically(target, out, true);
    if (w == WriteResult::Stopped) {
        lastFlushOk_ = false;
        return;
    }
    if (w == WriteResult::Failed) {
        const int err = errno;
        failed(statusOf(err), std::strerror(err));
        return;
    }
    values_ = std::move(merged);
    dirty_.clear();
    lastFlushOk_ = true;
    status_ = SaveStatus::Saved;
    if (failures_ > 0)
        log("store: \"%s\" saved again after %d failed saves", path_.c_str(), failures_);
    failures_ = 0;
    if (disk.copyUnreadable) return;  // said so already; the file itself is saved
    writeBackup(out, modeFor(target, 0));
}

}  // namespace eng
