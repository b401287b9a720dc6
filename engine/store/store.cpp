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

bool FileStore::getBoolForKey(const std::string& key, bool d) { return asBool(values_, key, d); }
void FileStore::setBoolForKey(const std::string& key, bool v) {
    values_[key] = v;
    dirty_[key] = v;
}
int FileStore::getIntegerForKey(const std::string& key, int d) { return asInt(values_, key, d); }
void FileStore::setIntegerForKey(const std::string& key, int v) {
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

enum class ReadResult { Ok, Missing, Unreadable };

ReadResult readWhole(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Unreadable;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// A JSON object of booleans and integers; other members are skipped, with a
// warning when `warn` (a flush re-reads the file it loaded and stays quiet).
bool parseValues(const std::string& text, const std::string& path, Values& out,
                 bool warn = true) {
    rapidjson::Document doc;
    // Iterative, so a file of nested brackets cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    out.clear();
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (it->value.IsBool())
            out[key] = it->value.GetBool();
        else if (it->value.IsInt())
            out[key] = it->value.GetInt();
        else if (warn)
            log("store: ignoring key \"%s\" in \"%s\" (not a boolean or integer)", key.c_str(),
                path.c_str());
    }
    return true;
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

void makeDirs(const std::string& dir) {
    if (dir.empty()) return;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (!cur.empty()) ::mkdir(cur.c_str(), 0755);
    }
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
        ::unlink(tmp.c_str());
        return WriteResult::Failed;
    }
    if (stop(FileStore::FlushStep::Renamed)) return WriteResult::Stopped;
    syncDir(dirOf(path));
    if (stop(FileStore::FlushStep::DirSynced)) return WriteResult::Stopped;
    return WriteResult::Ok;
}

// Renames an unreadable file to "<path>.corrupt-N" (first free N).
std::string keepAside(const std::string& path) {
    for (int n = 1; n < 10000; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        struct stat st;
        if (::stat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        break;
    }
    return {};
}

// The last good copy "<path>.bak"; false when there is none or it is unreadable.
bool loadBackup(const std::string& path, Values& out) {
    std::string text;
    std::string bak = path + ".bak";
    ReadResult r = readWhole(bak, text);
    if (r == ReadResult::Missing) return false;
    if (r == ReadResult::Ok && parseValues(text, bak, out)) return true;
    log("store: the last good copy \"%s\" is unreadable too", bak.c_str());
    return false;
}

enum class Loaded { File, LastGoodCopy, Nothing };

// Reads `path`. A file that exists but cannot be read or parsed is kept
// aside; then, as for a missing file, the last good copy is used. Skipped
// members are warned about when `warn` (a flush re-reads the file it loaded
// and stays quiet).
Loaded loadFile(const std::string& path, Values& out, bool warn = true) {
    std::string text;
    ReadResult r = readWhole(path, text);
    if (r == ReadResult::Ok && parseValues(text, path, out, warn)) return Loaded::File;
    if (r != ReadResult::Missing) {
        std::string aside = keepAside(path);
        if (!aside.empty())
            log("store: \"%s\" is unreadable; kept aside as \"%s\"", path.c_str(), aside.c_str());
        else
            log("store: \"%s\" is unreadable and could not be kept aside", path.c_str());
    }
    if (loadBackup(path, out)) {
        log("store: \"%s\" is %s; restored the last good copy \"%s.bak\"", path.c_str(),
            r == ReadResult::Missing ? "missing" : "unreadable", path.c_str());
        return Loaded::LastGoodCopy;
    }
    if (r != ReadResult::Missing) log("store: no good copy of \"%s\"; starting empty", path.c_str());
    return Loaded::Nothing;
}

int asNumber(const StoreValue& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    return std::get<bool>(v) ? 1 : 0;
}

class FlushLock {
public:
    explicit FlushLock(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FlushLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }

private:
    int fd_ = -1;
};

}  // namespace

namespace {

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
    std::string text;
    Values v;
    if (readWhole(path_, text) == ReadResult::Ok && parseValues(text, path_, v)) {
        values_ = std::move(v);
    } else {
        // Under the lock: a copy that is flushing now finishes first.
        FlushLock lock(path_);
        Loaded got = loadFile(path_, v);
        values_ = std::move(v);
        // Written back at once: a launch that saves nothing must not leave
        // the next one without the file, taking it for a first run.
        if (got == Loaded::LastGoodCopy &&
            writeAtomically(path_, serialise(values_), false) != WriteResult::Ok)
            log("store: cannot write back \"%s\": %s", path_.c_str(), std::strerror(errno));
    }
    removeStaleTemps(path_);
}

void FileStore::setRisingKeys(std::function<bool(const std::string&)> isRising) {
    isRising_ = std::move(isRising);
}

void FileStore::flush() {
    // Nothing set since the last flush: the file already says it all.
    if (dirty_.empty()) return;
    makeDirs(dirOf(path_));
    FlushLock lock(path_);
    // Start from what is on disk now, so keys another copy wrote survive;
    // this copy's own changes go over them, except that a rising key another
    // copy raised higher keeps that value. Keys the file lost come back.
    Values merged;
    loadFile(path_, merged, false);
    for (const auto& [k, v] : values_) {
        auto [it, added] = merged.emplace(k, v);
        if (added) continue;
        const bool rising = isRising_ && isRising_(k);
        if (rising ? asNumber(v) > asNumber(it->second) : dirty_.count(k) != 0) it->second = v;
    }

    std::string out = serialise(merged);
    WriteResult w = writeAtomically(path_, out, true);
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
    if (writeAtomically(path_ + ".bak", out, false) != WriteResult::Ok)
        log("store: cannot write the copy \"%s.bak\"", path_.c_str());
}

}  // namespace eng
