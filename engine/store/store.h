// Persistent key-value store of typed values (bool, int).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace eng {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    static KeyValueStore* getInstance();
    static void setInstance(std::unique_ptr<KeyValueStore> store);
    // True once an instance exists (getInstance() creates the default one).
    static bool hasInstance();

    virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
    virtual void setBoolForKey(const std::string& key, bool value) = 0;
    virtual int getIntegerForKey(const std::string& key, int defaultValue) = 0;
    virtual void setIntegerForKey(const std::string& key, int value) = 0;
    // Makes every set so far durable (nothing to do when nothing was set).
    virtual void flush() = 0;
    // Names the keys whose values only ever rise (best scores, unlocked
    // levels). Where another running copy of the game raised one meanwhile,
    // a flush keeps the higher value instead of this copy's stale one. A
    // store that no other copy shares has nothing to do.
    virtual void setRisingKeys(std::function<bool(const std::string&)> isRising) { (void)isRising; }
    // Where the values are kept, for log lines.
    virtual std::string location() const { return "the key-value store"; }
};

using StoreValue = std::variant<bool, int>;

// Kept in memory only (tests).
class MemoryStore : public KeyValueStore {
public:
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    void flush() override { ++flushes_; }
    const std::map<std::string, StoreValue>& values() const { return values_; }
    int flushCount() const { return flushes_; }

private:
    std::map<std::string, StoreValue> values_;
    int flushes_ = 0;
};

// A small JSON file. A flush writes a temporary file, syncs it and renames it
// over the old one; it re-reads the file first and merges only the keys
// changed since the last flush, so another running copy keeps its keys (and
// a rising key keeps the higher value).
//
// The file is read when the store is first used (so the rising keys named
// right after opening it count), together with its last good copy: both
// readable, they are merged key by key (a key only the copy has comes back,
// a rising key takes the higher value) and a file that lacked something is
// written back at once. A file that cannot be read is kept aside (renamed)
// and logged, and the copy alone is used; a file that is not a regular file
// at all (a FIFO, a device, a folder) is not read and not renamed either.
// Either way a launch never takes lost progress for a first run.
//
// Files beside `path` ("progress.json"): "progress.json.bak", the copy written
// by the last successful flush; "progress.json.corrupt-N", unreadable files
// kept aside (and a copy or lock that is not a regular file, as
// "progress.json.bak.corrupt-N", "progress.json.lock.corrupt-N");
// "progress.json.lock", taken while a flush reads and writes, so two copies
// of the game flush one after the other; "progress.json.tmp-PID", the file
// being written (left behind only by a copy that died; removed by the next
// store opened on the file once that process is gone). A `path` that is a
// link to a regular file stays a link: its target is what a flush writes.
class FileStore : public KeyValueStore {
public:
    // The steps of a flush, in order (tests stop a flush after one of them,
    // as if the process died there).
    enum class FlushStep {
        TempCreated,
        TempHalfWritten,
        TempWritten,
        TempSynced,
        Renamed,
        DirSynced,
    };
    static void stopFlushAfterForTesting(std::optional<FlushStep> step);

    explicit FileStore(std::string path);
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    void flush() override;
    // Named before the first get or set, they also decide the merge of the
    // file with its last good copy.
    void setRisingKeys(std::function<bool(const std::string&)> isRising) override;
    std::string location() const override { return path_; }
    const std::string& path() const { return path_; }
    // True when the last flush reached the disk.
    bool lastFlushSucceeded() const { return lastFlushOk_; }

private:
    struct Loaded;
    void load();
    Loaded readBoth(bool atLaunch);
    std::string saveTarget();
    void writeBackup(const std::string& text);
    // Moves a last good copy that is `kind` ("a folder"), not a regular
    // file, out of the way, and says so; false when it cannot be moved.
    bool moveBackupAside(const std::string& kind);
    // Logs `line` unless this store logged it already.
    void logOnce(const std::string& line);

    std::string path_;
    bool loaded_ = false;
    bool lastFlushOk_ = true;
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreValue> dirty_;
    std::function<bool(const std::string&)> isRising_;
    std::set<std::string> logged_;
};

// "$XDG_DATA_HOME/perch" or "~/.local/share/perch".
std::string defaultDataDir();

}  // namespace eng
