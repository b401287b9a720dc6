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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"

namespace eng {

// ---- instance ---------------------------------------------------------------------

namespace {
std::unique_ptr<KeyValueStore>& instance() {
    static std::unique_ptr<KeyValueStore> s;
    return s;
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

bool MemoryStore::getBoolForKey(const std::string& key, bool d) { return asBool(values_, key, d); }
void MemoryStore::setBoolForKey(const std::string& key, bool v) { values_[key] = v; }
int MemoryStore::getIntegerForKey(const std::string& key, int d) { return asInt(values_, key, d); }
void MemoryStore::setIntegerForKey(const std::string& key, int v) { values_[key] = v; }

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

// One progress file (or its last good copy) as read from the disk.
struct ProgressFile {
    ReadStatus status = ReadStatus::Missing;
    bool parsed = false;  // a JSON object: `values` holds its booleans and integers
    std::string why;      // what is wrong with it, for a log line
    Values values;
    std::vector<std::string> ignored;  // the first few members that are neither
    long long ignoredCount = 0;

    bool usable() const { return status == ReadStatus::Ok && parsed; }
};

constexpr size_t kIgnoredShown = 3;

ProgressFile readProgress(const std::string& path) {
    ProgressFile f;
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

std::string serialise(const Values& values) {
    rapidjson::StringBuffer sb;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    for (const auto& [k, v] : values) {
        w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        if (auto* b = std::get_if<bool>(&v))
            w.Bool(*b);
        else
            w.Int(std::get<int>(v));
    }
    w.EndObject();
    std::string s(sb.GetString(), sb.GetSize());
    s += '\n';
    return s;
}

std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const char* data, size_t len) {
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

enum class WriteResult { Ok, Failed, Stopped };

// Writes `text` to `path` through a synced temporary file and a rename, so
// `path` holds either its old or its new content at every moment.
WriteResult writeAtomically(const std::string& path, const std::string& text, bool withStops) {
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return WriteResult::Failed;
    auto stop = [&](FileStore::FlushStep s) {
        if (withStops && stopHere(s)) {
            if (fd >= 0) ::close(fd);
            return true;
        }
        return false;
    };
    if (stop(FileStore::FlushStep::TempCreated)) return WriteResult::Stopped;
    size_t half = text.size() / 2;
    bool ok = writeAll(fd, text.data(), half);
    if (ok && stop(FileStore::FlushStep::TempHalfWritten)) return WriteResult::Stopped;
    ok = ok && writeAll(fd, text.data() + half, text.size() - half);
    if (ok && stop(FileStore::FlushStep::TempWritten)) return WriteResult::Stopped;
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    fd = -1;
    if (ok && stop(FileStore::FlushStep::TempSynced)) return WriteResult::Stopped;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return WriteResult::Failed;
    }
    if (stop(FileStore::FlushStep::Renamed)) return WriteResult::Stopped;
    syncDir(dirOf(path));
    if (stop(FileStore::FlushStep::DirSynced)) return WriteResult::Stopped;
    return WriteResult::Ok;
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

// The regular file a link names, or "" when `path` is no link.
std::string linkTarget(const std::string& path, bool& dangling) {
    dangling = false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char* real = ::realpath(path.c_str(), nullptr);
    std::string target = real ? real : "";
    std::free(real);
    if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        dangling = true;
        return {};
    }
    return target;
}

// Held while a flush reads and writes. A lock file that is not a regular
// file (a folder, a FIFO) would leave every flush unlocked: it is moved
// aside and a fresh one made.
class FlushLock {
public:
    FlushLock(const std::string& path, const std::function<void(const std::string&)>& logOnce) {
        const std::string lock = path + ".lock";
        for (int attempt = 0; attempt < 2; ++attempt) {
            fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
            struct stat st;
            if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) break;
            if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            } else if (errno != EISDIR) {
                return;  // no folder yet, or not ours to write: unlocked, as before
            }
            if (attempt > 0) break;
            const std::string kind = describeNonFile(lock);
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
            std::string rest = name.substr(prefix.size());
            char* end = nullptr;
            long pid = std::strtol(rest.c_str(), &end, 10);
            if (rest.empty() || *end != '\0' || pid <= 0) continue;
            // Still running (another copy in the middle of a flush): leave it.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            ::unlink((dir + "/" + name).c_str());
        }
    }
    ::closedir(d);
}

}  // namespace

void FileStore::stopFlushAfterForTesting(std::optional<FlushStep> step) { stopAfter() = step; }

FileStore::FileStore(std::string path) : path_(std::move(path)) {
    removeStaleTemps(path_);
    bool dangling = false;
    const std::string target = linkTarget(path_, dangling);
    if (!target.empty()) removeStaleTemps(target);
}

void FileStore::logOnce(const std::string& line) {
    if (logged_.insert(line).second) log("%s", line.c_str());
}

struct FileStore::Loaded {
    Values values;
    bool mended = false;  // the values differ from the file's: it needs writing back
};

// Reads the file and its last good copy and makes one set of values of them,
// logging what was wrong. Called under the flush lock, as it may rename files.
FileStore::Loaded FileStore::readBoth(bool atLaunch) {
    Loaded got;
    ProgressFile main = readProgress(path_);
    if (atLaunch) warnIgnored(main, path_);
    // What is wrong with the file, if anything: the start of its one log line.
    std::string problem;
    if (main.status == ReadStatus::NotAFile) {
        // Not renamed: a FIFO or a device is no file of ours to keep. A save
        // replaces the name with a file (a folder stays, and saving fails).
        problem = "store: \"" + path_ + "\" is " + main.why + ", not a regular file; not used";
    } else if (main.status != ReadStatus::Missing && !main.usable()) {
        const std::string aside = keepAside(path_);
        problem = "store: \"" + path_ + "\" is unreadable (" + main.why + ")" +
                  (aside.empty() ? " and could not be kept aside" : "; kept aside as \"" + aside + "\"");
    }

    const std::string bakPath = path_ + ".bak";
    ProgressFile bak = readProgress(bakPath);
    if (bak.status == ReadStatus::NotAFile) {
        // Every save would fail to write the copy over it: out of the way.
        moveBackupAside(bak.why);
    } else if (bak.status != ReadStatus::Missing && !bak.usable()) {
        logOnce("store: the last good copy \"" + bakPath + "\" is unreadable (" + bak.why +
                "); the next save replaces it");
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
        got.mended = main.status != ReadStatus::NotAFile;
        if (problem.empty()) problem = "store: \"" + path_ + "\" is missing";
        logOnce(problem + "; restored the last good copy \"" + bakPath + "\"");
        return got;
    }
    if (!problem.empty()) logOnce(problem + "; no good copy of it, starting empty");
    return got;
}

void FileStore::load() {
    if (loaded_) return;
    loaded_ = true;
    // The usual launch: a good file and a copy that adds nothing to it.
    ProgressFile main = readProgress(path_);
    if (main.status == ReadStatus::Missing &&
        readProgress(path_ + ".bak").status == ReadStatus::Missing)
        return;  // a first run
    if (main.usable()) {
        const ProgressFile bak = readProgress(path_ + ".bak");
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
    if (got.mended && writeAtomically(saveTarget(), serialise(values_), false) != WriteResult::Ok)
        logOnce("store: cannot write back \"" + path_ + "\": " + std::strerror(errno));
}

void FileStore::setRisingKeys(std::function<bool(const std::string&)> isRising) {
    isRising_ = std::move(isRising);
}

// Where a save goes: a link to a regular file stays a link, and its target
// gets the new content; any other link is replaced by the file.
std::string FileStore::saveTarget() {
    bool dangling = false;
    const std::string target = linkTarget(path_, dangling);
    if (!target.empty()) return target;
    if (dangling)
        logOnce("store: \"" + path_ +
                "\" is a link to no regular file; saving replaces the link "
                "with a file");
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

void FileStore::writeBackup(const std::string& text) {
    const std::string bak = path_ + ".bak";
    if (writeAtomically(bak, text, false) == WriteResult::Ok) return;
    // A folder (or the like) in its place, made since the launch: moved
    // aside once, so that there is a last good copy again.
    const std::string kind = describeNonFile(bak);
    if (!kind.empty() && moveBackupAside(kind) &&
        writeAtomically(bak, text, false) == WriteResult::Ok)
        return;
    logOnce("store: cannot write the copy \"" + bak + "\"");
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
    Values merged = readBoth(false).values;
    for (const auto& [k, v] : values_) {
        auto [it, added] = merged.emplace(k, v);
        if (added) continue;
        const bool rising = isRising_ && isRising_(k);
        if (rising ? asNumber(v) > asNumber(it->second) : dirty_.count(k) != 0) it->second = v;
    }

    std::string out = serialise(merged);
    WriteResult w = writeAtomically(saveTarget(), out, true);
    if (w == WriteResult::Stopped) {
        lastFlushOk_ = false;
        return;
    }
    if (w == WriteResult::Failed) {
        log("store: cannot save \"%s\": %s", path_.c_str(), std::strerror(errno));
        lastFlushOk_ = false;
        return;
    }
    values_ = std::move(merged);
    dirty_.clear();
    lastFlushOk_ = true;
    writeBackup(out);
}

}  // namespace eng
