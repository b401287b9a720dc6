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

// What became of the saves: the last one landed, is still on its way (a
// browser's storage commits a moment after the write), or failed, and why.
// A failed save keeps the progress in memory and is tried again.
enum class SaveStatus {
    Saved,
    Pending,
    DiskFull,      // no space left (or over a quota)
    ReadOnly,      // a read-only disk
    NoPermission,  // the data folder or its files are not the player's to write
    Unreadable,    // a progress file that cannot be read is in the way
    WriteError,    // any other failure of the disk
};
inline bool saveFailed(SaveStatus s) { return s >= SaveStatus::DiskFull; }
// The why of a failed save, in a few words ("the disk is full"); "" otherwise.
const char* saveStatusText(SaveStatus s);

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
    // Names the keys the game itself uses: a save that would not fit within
    // what the store reads back leaves other keys out first.
    virtual void setGameKeys(std::function<bool(const std::string&)> isGameKey) { (void)isGameKey; }
    // Whether the saves so far have landed.
    virtual SaveStatus saveStatus() const { return SaveStatus::Saved; }
    // Where the values are kept, for log lines.
    virtual std::string location() const { return "the key-value store"; }
};

using StoreValue = std::variant<bool, int>;

// Kept in memory only (tests). A test can make its flushes fail or stay on
// their way, as a full disk or a browser's slow storage would.
class MemoryStore : public KeyValueStore {
public:
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    // Counted; with a failure set, the flush fails and what was set waits
    // for the next one.
    void flush() override;
    SaveStatus saveStatus() const override { return status_; }
    const std::map<std::string, StoreValue>& values() const { return values_; }
    // What the flushes so far made durable.
    const std::map<std::string, StoreValue>& saved() const { return saved_; }
    int flushCount() const { return flushes_; }
    // Every flush from now on ends with `status` (Saved: they land again).
    void setFlushOutcomeForTesting(SaveStatus status) { outcome_ = status; }
    // A flush that stays Pending lands when this is called.
    void landPendingForTesting();

private:
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreValue> saved_;
    int flushes_ = 0;
    SaveStatus outcome_ = SaveStatus::Saved;
    SaveStatus status_ = SaveStatus::Saved;
};

// A small JSON file, one key a line; never more than the store reads back
// (a file of thousands of keys of some tool is written compact). A flush writes a
// temporary file (created new, never through a link), syncs it and renames it
// over the old one, keeping the old file's mode; it re-reads the file first
// and merges only the keys changed since the last flush, so another running
// copy keeps its keys (and a rising key keeps the higher value). A flush that
// fails keeps every value in memory and its changes for the next flush.
//
// The file is read when the store is first used (so the rising keys named
// right after opening it count), together with its last good copy: both
// readable, they are merged key by key (a key only the copy has comes back,
// a rising key takes the higher value) and a file that lacked something is
// written back at once. A file whose content is bad (not JSON, too big) is
// kept aside (renamed) and logged, and the copy alone is used; a file that
// is not a regular file (a FIFO, a device) is not read and not renamed
// either, but a folder in its place is moved aside. A file that cannot be
// read for lack of permission (or a disk error) is never taken for empty:
// the store goes on from what it could read, says so once, and writes over
// neither file until it can read it. Either way a launch never takes lost
// progress for a first run.
//
// Files beside `path` ("progress.json"): "progress.json.bak", the copy written
// by the last successful flush; "progress.json.corrupt-N", unreadable files
// kept aside (and a copy or lock that is not a regular file, as
// "progress.json.bak.corrupt-N", "progress.json.lock.corrupt-N");
// "progress.json.lock", taken while a flush reads and writes, so two copies
// of the game flush one after the other; "progress.json.tmp-PID[-N]", the
// file being written (left behind only by a copy that died; removed by the
// next store opened on the file once that process is gone). A `path` that is
// a link to a regular file inside the data folder (the folder of `path`)
// stays a link: its target is what a flush writes. A link to anything
// outside the data folder is not read: the next save replaces the link.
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
    // Every write of the file fails with `error` (ENOSPC: a full disk) until
    // cleared.
    static void failWritesForTesting(std::optional<int> error);

    explicit FileStore(std::string path);
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    void flush() override;
    // Named before the first get or set, they also decide the merge of the
    // file with its last good copy.
    void setRisingKeys(std::function<bool(const std::string&)> isRising) override;
    void setGameKeys(std::function<bool(const std::string&)> isGameKey) override;
    // Saved, or why the last flush failed; Pending while the platform's
    // storage has not yet committed a flush that landed here.
    SaveStatus saveStatus() const override;
    std::string location() const override { return path_; }
    const std::string& path() const { return path_; }
    // True when the last flush reached the disk.
    bool lastFlushSucceeded() const { return lastFlushOk_; }

private:
    struct Loaded;
    void load();
    Loaded readBoth(bool atLaunch);
    std::string saveTarget();
    void writeBackup(const std::string& text, unsigned mode);
    // Moves a last good copy that is `kind` ("a folder"), not a regular
    // file, out of the way, and says so; false when it cannot be moved.
    bool moveBackupAside(const std::string& kind);
    // Logs `line` unless this store logged it already.
    void logOnce(const std::string& line);
    // Records a failed flush: logged, and kept for the player to see.
    void failed(SaveStatus why, const std::string& detail);

    std::string path_;
    std::string dataDir_;  // the folder of path_, links resolved
    bool loaded_ = false;
    bool lastFlushOk_ = true;
    SaveStatus status_ = SaveStatus::Saved;
    int failures_ = 0;  // flushes failed since the last one that landed
    std::map<std::string, StoreValue> values_;
    std::map<std::string, StoreValue> dirty_;
    std::function<bool(const std::string&)> isRising_;
    std::function<bool(const std::string&)> isGameKey_;
    std::set<std::string> logged_;
};

// True when a store in `dir` can name every file it makes there (the
// longest, "progress.json.bak.tmp-PID-N", within the system's path limit);
// else false with `why`.
bool storeFolderFits(const std::string& dir, std::string& why);

// "$XDG_DATA_HOME/perch" or "~/.local/share/perch".
std::string defaultDataDir();

}  // namespace eng
