// The key-value store: typed values, the JSON file, durability of a flush,
// corrupt and hostile files, saves that fail, links planted at its names and
// two copies of the game on one file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/store.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::TempDir;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        ::closedir(d);
    }
    return out;
}

struct QuietLog {
    QuietLog() {
        logsink::setQuiet(true);
        logsink::clear();
    }
};

bool loggedContaining(const std::string& part) {
    for (const auto& l : logsink::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(MemoryStore, TypedGetWithDefaultAndSet) {
    MemoryStore s;
    EXPECT_EQ(s.getIntegerForKey("prt_1", 0), 0);
    EXPECT_TRUE(s.getBoolForKey("isRunMoreThanOnce", true));
    s.setIntegerForKey("prt_1", 85);
    s.setBoolForKey("isRunMoreThanOnce", false);
    EXPECT_EQ(s.getIntegerForKey("prt_1", 0), 85);
    EXPECT_FALSE(s.getBoolForKey("isRunMoreThanOnce", true));
    s.flush();
    EXPECT_EQ(s.flushCount(), 1);
}

TEST(FileStore, ValuesSurviveAFlushAndANewStore) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("sub/perch/progress.json");
    {
        FileStore s(path);
        EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 1);
        s.setIntegerForKey("CURRENT", 7);
        s.setBoolForKey("isRunMoreThanOnce", true);
        s.setIntegerForKey("prt_3", -2);
        s.flush();
        EXPECT_TRUE(s.lastFlushSucceeded());
    }
    FileStore again(path);
    EXPECT_EQ(again.getIntegerForKey("CURRENT", 1), 7);
    EXPECT_TRUE(again.getBoolForKey("isRunMoreThanOnce", false));
    EXPECT_EQ(again.getIntegerForKey("prt_3", 0), -2);
    EXPECT_TRUE(exists(path + ".bak")) << "the last good copy is kept";
}

TEST(FileStore, UnflushedSetsAreNotOnDisk) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    {
        FileStore s(path);
        s.setIntegerForKey("CURRENT", 4);
        s.flush();
        s.setIntegerForKey("CURRENT", 9);
    }
    EXPECT_EQ(FileStore(path).getIntegerForKey("CURRENT", 0), 4);
}

// A flush stopped after each of its steps, as if the game died there: the
// file holds the old values or the new ones, whole, never a mix or a torn file.
class InterruptedFlush : public ::testing::TestWithParam<FileStore::FlushStep> {
protected:
    void TearDown() override { FileStore::stopFlushAfterForTesting(std::nullopt); }
};

TEST_P(InterruptedFlush, LeavesTheOldOrTheNewFile) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    {
        FileStore s(path);
        for (int i = 1; i <= 50; ++i) s.setIntegerForKey("prt_" + std::to_string(i), 20);
        s.flush();
    }
    std::string oldText = slurp(path);
    {
        FileStore s(path);
        for (int i = 1; i <= 50; ++i) s.setIntegerForKey("prt_" + std::to_string(i), 90);
        FileStore::stopFlushAfterForTesting(GetParam());
        s.flush();
        FileStore::stopFlushAfterForTesting(std::nullopt);
        EXPECT_FALSE(s.lastFlushSucceeded());
    }
    FileStore after(path);
    int first = after.getIntegerForKey("prt_1", -1);
    ASSERT_TRUE(first == 20 || first == 90) << "got " << first;
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ(after.getIntegerForKey("prt_" + std::to_string(i), -1), first) << "key " << i;
    bool renamed = GetParam() >= FileStore::FlushStep::Renamed;
    EXPECT_EQ(first, renamed ? 90 : 20);
    if (!renamed) {
        EXPECT_EQ(slurp(path), oldText);
    }
    EXPECT_FALSE(loggedContaining("unreadable"));
    // The next flush works and a stray temporary file does not get in the way.
    after.setIntegerForKey("prt_1", 55);
    after.flush();
    EXPECT_TRUE(after.lastFlushSucceeded());
    EXPECT_EQ(FileStore(path).getIntegerForKey("prt_1", -1), 55);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, InterruptedFlush,
                         ::testing::Values(FileStore::FlushStep::TempCreated,
                                           FileStore::FlushStep::TempHalfWritten,
                                           FileStore::FlushStep::TempWritten,
                                           FileStore::FlushStep::TempSynced,
                                           FileStore::FlushStep::Renamed,
                                           FileStore::FlushStep::DirSynced));

struct CorruptCase {
    const char* what;
    const char* text;
};

class CorruptFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, IsKeptAsideLoggedAndTheLastGoodCopyUsed) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    {
        FileStore s(path);
        s.setIntegerForKey("CURRENT", 12);
        s.flush();
    }
    spit(path, GetParam().text);
    FileStore s(path);
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 12) << GetParam().what;
    EXPECT_TRUE(exists(path + ".corrupt-1"));
    EXPECT_EQ(slurp(path + ".corrupt-1"), GetParam().text);
    EXPECT_TRUE(loggedContaining(path)) << "the log line names the file";
    // The next start, before anything was saved again, still finds the values.
    EXPECT_EQ(FileStore(path).getIntegerForKey("CURRENT", 1), 12);
    // It goes on working.
    s.setIntegerForKey("prt_1", 60);
    s.flush();
    FileStore again(path);
    EXPECT_EQ(again.getIntegerForKey("CURRENT", 1), 12);
    EXPECT_EQ(again.getIntegerForKey("prt_1", 0), 60);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptFile,
                         ::testing::Values(CorruptCase{"torn", "{\"CURRENT\": 12, \"prt_"},
                                           CorruptCase{"empty", ""},
                                           CorruptCase{"not an object", "[1, 2, 3]"},
                                           CorruptCase{"binary", "\x89PNG\r\n\x1a\n\x00\x01"}));

TEST(FileStore, CorruptFileWithoutAGoodCopyStartsEmptyAndKeepsEachBadFile) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    spit(path, "garbage");
    {
        FileStore s(path);
        EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 1);
    }
    spit(path, "more garbage");
    FileStore s(path);
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 1);
    EXPECT_EQ(slurp(path + ".corrupt-1"), "garbage");
    EXPECT_EQ(slurp(path + ".corrupt-2"), "more garbage");
    EXPECT_TRUE(loggedContaining("starting empty"));
}

TEST(FileStore, TwoCopiesOnOneFileKeepEachOthersKeys) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    FileStore first(path);
    FileStore second(path);
    first.setIntegerForKey("prt_1", 80);
    first.flush();
    second.setIntegerForKey("prt_2", 60);
    second.flush();
    // The first copy changes a key again; it must not wipe prt_2.
    first.setIntegerForKey("prt_1", 95);
    first.flush();
    FileStore check(path);
    EXPECT_EQ(check.getIntegerForKey("prt_1", 0), 95);
    EXPECT_EQ(check.getIntegerForKey("prt_2", 0), 60);
    // And a flush brings the other copy's keys into memory.
    EXPECT_EQ(first.getIntegerForKey("prt_2", 0), 60);
}

TEST(FileStore, OnlyBooleansAndIntegersAreRead) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    spit(path, R"({"CURRENT": 3, "MUSIC": true, "name": "x", "f": 1.5})");
    FileStore s(path);
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 0), 3);
    EXPECT_TRUE(s.getBoolForKey("MUSIC", false));
    EXPECT_EQ(s.getIntegerForKey("f", -1), -1);
    EXPECT_FALSE(exists(path + ".corrupt-1"));
    // Warned about once, when loaded, not again by the flush that re-reads the file.
    s.setIntegerForKey("CURRENT", 4);
    s.flush();
    int warnings = 0;
    for (const auto& l : logsink::lines()) warnings += l.find("\"name\"") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST(FileStore, AnUnwritableFolderIsLoggedAndTheValuesStayInMemory) {
    QuietLog q;
    TempDir dir;
    // A plain file where the folder should be: no one can create the store there.
    spit(dir.file("blocked"), "x");
    FileStore s(dir.file("blocked/progress.json"));
    s.setIntegerForKey("CURRENT", 5);
    s.flush();
    EXPECT_FALSE(s.lastFlushSucceeded());
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 0), 5);
    EXPECT_TRUE(loggedContaining("cannot save"));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"blocked"});
}

TEST(FileStore, DefaultDataDirFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(defaultDataDir(), "/tmp/xdg-test/perch");
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(defaultDataDir(), std::string(home) + "/.local/share/perch");
    }
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(FileStore, AFlushWithNothingSetWritesNothing) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    FileStore s(path);
    s.flush();
    EXPECT_FALSE(exists(path));
    s.setBoolForKey("isRunMoreThanOnce", true);
    s.flush();
    EXPECT_TRUE(exists(path));
}

TEST(FileStore, TemporaryFilesOfDeadCopiesAreRemovedAndLiveOnesKept) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    // A process id that cannot be running (above the kernel's limit), and ours.
    spit(path + ".tmp-99999999", "{\"CURRENT\": 4");
    spit(path + ".bak.tmp-99999999", "{");
    std::string mine = path + ".tmp-" + std::to_string(::getpid());
    spit(mine, "{}");
    FileStore s(path);
    EXPECT_FALSE(exists(path + ".tmp-99999999"));
    EXPECT_FALSE(exists(path + ".bak.tmp-99999999"));
    EXPECT_TRUE(exists(mine));
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 1);
}

// A progress file that is unreadable or gone, beside a good last copy: the
// store restores the copy and writes it back at once, so a launch that saves
// nothing does not leave the next one to take the folder for a first run.
struct LostCase {
    const char* what;
    bool removed;  // else overwritten with garbage
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.what; }

class LostProgress : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostProgress, IsRestoredFromTheLastGoodCopyAndWrittenBackAtOnce) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    {
        FileStore s(path);
        s.setBoolForKey("isRunMoreThanOnce", true);
        s.setIntegerForKey("CURRENT", 4);
        s.setIntegerForKey("DEFAULT", 4);
        for (int i = 1; i <= 3; ++i) s.setIntegerForKey("prt_" + std::to_string(i), 50 + i);
        s.flush();
    }
    const std::string good = slurp(path + ".bak");
    if (GetParam().removed)
        ::unlink(path.c_str());
    else
        spit(path, "garbage\n");
    {
        FileStore launch(path);  // a launch that wins nothing and quits
        EXPECT_EQ(launch.getIntegerForKey("CURRENT", 1), 4);
        EXPECT_TRUE(loggedContaining("restored the last good copy"));
    }
    EXPECT_EQ(slurp(path), good) << "written back before anything was saved";
    logsink::clear();
    FileStore next(path);
    EXPECT_TRUE(next.getBoolForKey("isRunMoreThanOnce", false));
    EXPECT_EQ(next.getIntegerForKey("CURRENT", 1), 4);
    EXPECT_EQ(next.getIntegerForKey("DEFAULT", 1), 4);
    EXPECT_EQ(next.getIntegerForKey("prt_3", 0), 53);
    EXPECT_TRUE(logsink::lines().empty()) << logsink::lines().front();
    EXPECT_EQ(slurp(path + ".bak"), good);
    EXPECT_EQ(exists(path + ".corrupt-1"), !GetParam().removed);
    EXPECT_FALSE(exists(path + ".corrupt-2"));
}

INSTANTIATE_TEST_SUITE_P(Files, LostProgress,
                         ::testing::Values(LostCase{"garbage", false}, LostCase{"removed", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Copy A starts and stays open; copy B wins more; then A saves its stale,
// lower values. A rising key keeps the higher value on disk and in A; other
// keys are still last writer wins.
TEST(FileStore, ACopyLeftRunningNeverLowersARisingKeyAnotherCopyRaised) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    auto rising = [](const std::string& key) { return key == "CURRENT" || key.rfind("prt_", 0) == 0; };
    {
        FileStore first(path);
        first.setIntegerForKey("CURRENT", 1);
        first.setIntegerForKey("prt_1", 0);
        first.setIntegerForKey("volume", 5);
        first.flush();
    }
    FileStore a(path);
    a.setRisingKeys(rising);
    FileStore b(path);
    b.setRisingKeys(rising);
    b.setIntegerForKey("prt_1", 86);
    b.setIntegerForKey("CURRENT", 3);
    b.setIntegerForKey("volume", 9);
    b.flush();

    a.setIntegerForKey("prt_1", 56);
    a.setIntegerForKey("CURRENT", 2);
    a.setIntegerForKey("prt_2", 40);
    a.setIntegerForKey("volume", 7);
    a.flush();
    ASSERT_TRUE(a.lastFlushSucceeded());
    FileStore check(path);
    EXPECT_EQ(check.getIntegerForKey("prt_1", -1), 86);
    EXPECT_EQ(check.getIntegerForKey("CURRENT", -1), 3);
    EXPECT_EQ(check.getIntegerForKey("prt_2", -1), 40);
    EXPECT_EQ(check.getIntegerForKey("volume", -1), 7);
    EXPECT_EQ(a.getIntegerForKey("prt_1", -1), 86) << "the flush brings the higher value in";
    // A genuinely higher value of A's still goes over B's.
    a.setIntegerForKey("prt_1", 95);
    a.flush();
    EXPECT_EQ(FileStore(path).getIntegerForKey("prt_1", -1), 95);
}

// A store whose file turns unreadable while the game runs keeps what it knew:
// the flush starts from the last good copy and puts back the keys it lacks.
TEST(FileStore, AFlushOverAFileThatTurnedUnreadableKeepsEveryKnownKey) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    FileStore s(path);
    s.setIntegerForKey("CURRENT", 5);
    s.flush();
    spit(path + ".bak", "{}");  // an older last copy without the key
    spit(path, "{\"CURRENT\": 5,");
    s.setIntegerForKey("prt_4", 70);
    s.flush();
    FileStore check(path);
    EXPECT_EQ(check.getIntegerForKey("CURRENT", -1), 5);
    EXPECT_EQ(check.getIntegerForKey("prt_4", -1), 70);
    EXPECT_TRUE(exists(path + ".corrupt-1"));
}

// Thousands of nested brackets are a corrupt file like any other, not a
// stack overflow at every launch.
TEST(FileStore, DeeplyNestedFileIsKeptAsideNotACrash) {
    QuietLog q;
    TempDir dir;
    std::string path = dir.file("progress.json");
    spit(path, std::string(200000, '['));
    FileStore s(path);
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 1);
    EXPECT_TRUE(exists(path + ".corrupt-1"));
    EXPECT_TRUE(loggedContaining("unreadable"));
}

// ---- hostile files ----------------------------------------------------------------------
//
// What an attacker of the saves (or a broken tool) can leave in the data
// folder. Whatever it is, the store opens without waiting on it (a reader
// that blocked on a FIFO would hang this test, and the ctest timeout of the
// "Hostile" tests fails it), says what it found in a line naming the file,
// loses no progress the folder holds, saves, and leaves a folder the next
// launch reads without a word.

namespace {

const auto kRising = [](const std::string& key) {
    return key == "CURRENT" || key == "DEFAULT" || key.rfind("prt_", 0) == 0;
};

// Eleven levels open and the first ten won: what a player has to lose.
const char* const kGoodProgress =
    "{\"isRunMoreThanOnce\": true, \"CURRENT\": 11, \"DEFAULT\": 11, \"prt_1\": 61, \"prt_2\": 62, "
    "\"prt_3\": 63, \"prt_4\": 64, \"prt_5\": 65, \"prt_6\": 66, \"prt_7\": 67, \"prt_8\": 68, "
    "\"prt_9\": 69, \"prt_10\": 70}";

bool isKind(const std::string& path, mode_t kind) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool loggedLineWith(const std::string& a, const std::string& b) {
    for (const auto& l : logsink::lines())
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
}

struct HostileCase {
    const char* name;
    // Fills the folder (`path` is its "progress.json").
    std::function<void(const TempDir& dir, const std::string& path)> make;
    // The file the log line names ("" for the progress file) and what it says of it.
    const char* file;
    const char* said;
    bool progressKept;  // false where the folder held no readable progress at all
    // Anything else to check once a save has been made.
    std::function<void(const TempDir& dir, const std::string& path)> after = nullptr;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// A file of another program, outside every test's data folder.
const char* const kOtherProgram = R"({"prt_9": 99, "CURRENT": 40})";
const std::string& otherProgramsFile() {
    static TempDir elsewhere;
    static const std::string file = elsewhere.file("settings.json");
    return file;
}

void goodCopy(const TempDir&, const std::string& path) {
    spit(path + ".bak", kGoodProgress);
}
void goodFile(const TempDir&, const std::string& path) {
    spit(path, kGoodProgress);
}

const HostileCase kHostileCases[] = {
    {"empty_object_beside_a_good_copy",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         spit(p, "{}");
     },
     "", "lacked 13 keys and held 0 values lower than its last good copy", true},
    {"every_value_a_string",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         spit(p, R"({"isRunMoreThanOnce": "true", "CURRENT": "1", "prt_1": "0", "prt_2": "0"})");
     },
     "", "\u2026 and 1 more keys ignored in", true},
    {"lower_values",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         spit(p, R"({"isRunMoreThanOnce": true, "CURRENT": 1, "DEFAULT": 1, "prt_1": 0})");
     },
     "", "lacked 9 keys and held 3 values lower", true},
    {"sixty_thousand_odd_keys",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         std::string text = "{";
         for (int i = 0; i < 60000; ++i) text += "\"k" + std::to_string(i) + "\":0.5,";
         text += "\"end\": null}";
         spit(p, text);
     },
     "", "\u2026 and 59998 more keys ignored in", true},
    {"fifo",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
     },
     "", "is a FIFO, not a regular file; not used", true},
    {"link_to_dev_zero",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0);
     },
     "", "is a link to \"/dev/zero\", outside the data folder; not used", true,
     [](const TempDir&, const std::string& p) {
         EXPECT_TRUE(loggedLineWith(p, "the next save replaces the link with a file"));
         EXPECT_TRUE(isKind("/dev/zero", S_IFCHR)) << "the device is left alone";
     }},
    {"link_to_dev_urandom",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         ASSERT_EQ(::symlink("/dev/urandom", p.c_str()), 0);
     },
     "", "is a link to \"/dev/urandom\", outside the data folder; not used", true},
    {"link_in_the_folder_to_a_fifo",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         ASSERT_EQ(::mkfifo(d.file("pipe").c_str(), 0644), 0);
         ASSERT_EQ(::symlink(d.file("pipe").c_str(), p.c_str()), 0);
     },
     "", "is a FIFO, not a regular file; not used", true,
     [](const TempDir& d, const std::string& p) {
         EXPECT_TRUE(loggedLineWith(p, "is a link to no regular file; saving replaces the link"));
         EXPECT_TRUE(isKind(d.file("pipe"), S_IFIFO)) << "the FIFO is left alone";
     }},
    {"bigger_than_the_limit",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         spit(p, "{" + std::string(5 << 20, ' ') + "}");
     },
     "", "is unreadable (more than 4 MB); kept aside as", true,
     [](const TempDir&, const std::string& p) { EXPECT_TRUE(isKind(p + ".corrupt-1", S_IFREG)); }},
    {"folder",
     [](const TempDir& d, const std::string& p) {
         goodCopy(d, p);
         ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
         spit(p + "/inside", "x");
     },
     "", "is a folder, not a regular file; moved aside as", true,
     [](const TempDir&, const std::string& p) {
         EXPECT_TRUE(isKind(p + ".corrupt-1", S_IFDIR));
         EXPECT_EQ(slurp(p + ".corrupt-1/inside"), "x") << "what the folder held is kept";
     }},
    {"copy_a_link_to_another_programs_file",
     [](const TempDir& d, const std::string& p) {
         goodFile(d, p);
         // Another program's numbers: merged, its prt_9 would become a best score.
         spit(otherProgramsFile(), kOtherProgram);
         ASSERT_EQ(::symlink(otherProgramsFile().c_str(), (p + ".bak").c_str()), 0);
     },
     ".bak", "outside the data folder, not a regular file; moved aside as", true,
     [](const TempDir&, const std::string& p) {
         EXPECT_EQ(slurp(otherProgramsFile()), kOtherProgram);
         EXPECT_EQ(FileStore(p).getIntegerForKey("prt_9", -1), 69);
     }},
    {"fifo_copy_and_no_file",
     [](const TempDir&, const std::string& p) {
         ASSERT_EQ(::mkfifo((p + ".bak").c_str(), 0644), 0);
     },
     ".bak", "is a FIFO, not a regular file; moved aside as", false,
     [](const TempDir&, const std::string& p) {
         EXPECT_TRUE(isKind(p + ".bak.corrupt-1", S_IFIFO));
     }},
    {"copy_a_link_to_dev_zero",
     [](const TempDir& d, const std::string& p) {
         goodFile(d, p);
         ASSERT_EQ(::symlink("/dev/zero", (p + ".bak").c_str()), 0);
     },
     ".bak", "is a link to \"/dev/zero\", outside the data folder, not a regular file; moved aside as",
     true},
    {"copy_a_folder",
     [](const TempDir& d, const std::string& p) {
         goodFile(d, p);
         ASSERT_EQ(::mkdir((p + ".bak").c_str(), 0755), 0);
         spit(p + ".bak/inside", "x");
     },
     ".bak", "is a folder, not a regular file; moved aside as", true,
     [](const TempDir&, const std::string& p) {
         EXPECT_TRUE(isKind(p + ".bak", S_IFREG)) << "a last good copy again";
         EXPECT_TRUE(isKind(p + ".bak.corrupt-1", S_IFDIR));
     }},
    {"lock_a_folder",
     [](const TempDir& d, const std::string& p) {
         goodFile(d, p);
         ASSERT_EQ(::mkdir((p + ".lock").c_str(), 0755), 0);
     },
     ".lock", "was a folder; moved aside as", true,
     [](const TempDir&, const std::string& p) { EXPECT_TRUE(isKind(p + ".lock", S_IFREG)); }},
    {"lock_a_fifo",
     [](const TempDir& d, const std::string& p) {
         goodFile(d, p);
         ASSERT_EQ(::mkfifo((p + ".lock").c_str(), 0644), 0);
     },
     ".lock", "was a FIFO; moved aside as", true,
     [](const TempDir&, const std::string& p) { EXPECT_TRUE(isKind(p + ".lock", S_IFREG)); }},
};

class HostileProgress : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostileProgress, StartsSaysSoOnceKeepsEveryValueAndSavesOn) {
    QuietLog q;
    TempDir dir;
    const HostileCase& c = GetParam();
    const std::string path = dir.file("progress.json");
    c.make(dir, path);
    if (::testing::Test::HasFatalFailure()) return;
    {
        FileStore s(path);
        s.setRisingKeys(kRising);
        EXPECT_EQ(s.getBoolForKey("isRunMoreThanOnce", false), c.progressKept);
        EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), c.progressKept ? 11 : 1);
        EXPECT_EQ(s.getIntegerForKey("DEFAULT", 1), c.progressKept ? 11 : 1);
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(s.getIntegerForKey("prt_" + std::to_string(i), 0),
                      c.progressKept ? 60 + i : 0);
        // A win, saved as the game saves it.
        s.setIntegerForKey("prt_12", 55);
        s.flush();
        EXPECT_TRUE(s.lastFlushSucceeded());
    }
    EXPECT_TRUE(loggedLineWith("\"" + path + c.file + "\"", c.said)) << c.said;
    EXPECT_LE(logsink::lines().size(), 6u) << "bounded, whatever the file holds";
    if (c.after) c.after(dir, path);
    EXPECT_TRUE(isKind(path, S_IFREG)) << "saved to a regular file";

    logsink::clear();
    FileStore next(path);
    next.setRisingKeys(kRising);
    EXPECT_EQ(next.getIntegerForKey("CURRENT", 1), c.progressKept ? 11 : 1);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(next.getIntegerForKey("prt_" + std::to_string(i), 0),
                  c.progressKept ? 60 + i : 0);
    EXPECT_EQ(next.getIntegerForKey("prt_12", 0), 55);
    EXPECT_TRUE(logsink::lines().empty()) << logsink::lines().front();
    EXPECT_EQ(slurp(path), slurp(path + ".bak")) << "the copy is the last save";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileProgress, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A progress file that is a link to the player's real file (kept elsewhere,
// say in a synced folder) stays a link: a save writes the file it names.
TEST(FileStore, HostileLinkedFileStaysALinkAndItsTargetIsSaved) {
    QuietLog q;
    TempDir dir;
    const std::string path = dir.file("progress.json");
    const std::string real = dir.file("synced/real.json");
    ASSERT_EQ(::mkdir(dir.file("synced").c_str(), 0755), 0);
    spit(real, kGoodProgress);
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    {
        FileStore s(path);
        s.setRisingKeys(kRising);
        EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), 11);
        s.setIntegerForKey("CURRENT", 12);
        s.flush();
        ASSERT_TRUE(s.lastFlushSucceeded());
    }
    EXPECT_TRUE(isKind(path, S_IFLNK));
    EXPECT_EQ(FileStore(real).getIntegerForKey("CURRENT", 1), 12);
    EXPECT_EQ(FileStore(path).getIntegerForKey("prt_10", 0), 70);
    EXPECT_TRUE(logsink::lines().empty()) << logsink::lines().front();
}

// ---- saves that fail ------------------------------------------------------------------
//
// A save that cannot land keeps the progress in memory, says why (for the
// line the player sees), writes nothing lower over what is on disk, and lands
// with the next flush once the disk takes it again.

namespace {

struct FailedWriteCase {
    const char* name;
    int error;
    SaveStatus status;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {
protected:
    void TearDown() override { FileStore::failWritesForTesting(std::nullopt); }
};

}  // namespace

TEST_P(FailedWrite, KeepsTheWinSaysWhyAndLandsOnceTheDiskTakesIt) {
    QuietLog q;
    TempDir dir;
    const std::string path = dir.file("progress.json");
    spit(path, kGoodProgress);
    FileStore s(path);
    s.setRisingKeys(kRising);
    ASSERT_EQ(s.getIntegerForKey("CURRENT", 1), 11);
    const std::string before = slurp(path);

    FileStore::failWritesForTesting(GetParam().error);
    // Three wins, each saved as the game saves it, and each failing.
    for (int level = 11; level <= 13; ++level) {
        s.setIntegerForKey("prt_" + std::to_string(level), 70 + level);
        s.setIntegerForKey("CURRENT", level + 1);
        s.setIntegerForKey("DEFAULT", level + 1);
        s.flush();
        EXPECT_FALSE(s.lastFlushSucceeded());
        EXPECT_EQ(s.saveStatus(), GetParam().status);
        EXPECT_STRNE(saveStatusText(s.saveStatus()), "");
    }
    EXPECT_TRUE(loggedLineWith("cannot save \"" + path + "\"", std::strerror(GetParam().error)));
    EXPECT_EQ(slurp(path), before) << "nothing written over the last save";
    EXPECT_EQ(s.getIntegerForKey("prt_12", 0), 82) << "kept in memory";
    EXPECT_EQ(s.getIntegerForKey("CURRENT", 0), 14);
    for (const std::string& name : filesIn(dir.path()))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " left behind";

    // The disk takes it again: the next flush, with nothing new set (the
    // game going to the background, or quitting), saves every win.
    FileStore::failWritesForTesting(std::nullopt);
    s.flush();
    EXPECT_TRUE(s.lastFlushSucceeded());
    EXPECT_EQ(s.saveStatus(), SaveStatus::Saved);
    EXPECT_TRUE(loggedContaining("saved again after 3 failed saves"));
    FileStore next(path);
    EXPECT_EQ(next.getIntegerForKey("CURRENT", 0), 14);
    EXPECT_EQ(next.getIntegerForKey("DEFAULT", 0), 14);
    for (int level = 1; level <= 13; ++level)
        EXPECT_EQ(next.getIntegerForKey("prt_" + std::to_string(level), 0), level <= 10 ? 60 + level : 70 + level)
            << level;
    EXPECT_EQ(slurp(path + ".bak"), slurp(path));
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedWrite,
                         ::testing::Values(FailedWriteCase{"no_space", ENOSPC, SaveStatus::DiskFull},
                                           FailedWriteCase{"quota", EDQUOT, SaveStatus::DiskFull},
                                           FailedWriteCase{"read_only", EROFS, SaveStatus::ReadOnly},
                                           FailedWriteCase{"permission", EACCES, SaveStatus::NoPermission},
                                           FailedWriteCase{"io", EIO, SaveStatus::WriteError}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files the player cannot read --------------------------------------------------------
//
// A file that cannot be opened for lack of permission may hold the player's
// whole progress: it is never taken for empty progress and never written over.

namespace {

// Runs `body` as a player who owns `dir` but is not root (root reads every
// file whatever its mode): in a child process as "nobody" when the tests run
// as root. Failures inside the child fail the test.
void asPlayer(const TempDir& dir, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const uid_t nobody = 65534;
        if (::chown(dir.path().c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0 ||
            ::setuid(nobody) != 0)
            ::_exit(2);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player's checks failed";
}

struct UnreadableCase {
    const char* name;
    bool mainUnreadable, copyUnreadable;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableProgress : public ::testing::TestWithParam<UnreadableCase> {};

}  // namespace

TEST_P(UnreadableProgress, IsNeitherTakenForEmptyNorWrittenOver) {
    QuietLog q;
    TempDir dir;
    const UnreadableCase c = GetParam();
    asPlayer(dir, [&] {
        const std::string path = dir.file("progress.json");
        spit(path, kGoodProgress);
        spit(path + ".bak", kGoodProgress);
        if (c.mainUnreadable) {
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        }
        if (c.copyUnreadable) {
            ASSERT_EQ(::chmod((path + ".bak").c_str(), 0), 0);
        }
        auto bytes = [&](const std::string& file) {
            ::chmod(file.c_str(), 0600);
            const std::string text = slurp(file);
            ::chmod(file.c_str(), 0);
            return text;
        };
        const std::string mainBefore = bytes(path), copyBefore = bytes(path + ".bak");
        if (!c.mainUnreadable) ::chmod(path.c_str(), 0644);
        if (!c.copyUnreadable) ::chmod((path + ".bak").c_str(), 0644);

        FileStore s(path);
        s.setRisingKeys(kRising);
        const bool anyReadable = !(c.mainUnreadable && c.copyUnreadable);
        EXPECT_EQ(s.getIntegerForKey("CURRENT", 1), anyReadable ? 11 : 1) << "played from what could be read";
        s.setIntegerForKey("prt_11", 77);
        s.setIntegerForKey("CURRENT", 12);
        s.flush();
        // The file itself unreadable: no save can land without writing over it.
        EXPECT_EQ(s.lastFlushSucceeded(), !c.mainUnreadable);
        EXPECT_EQ(s.saveStatus(), c.mainUnreadable ? SaveStatus::Unreadable : SaveStatus::Saved);
        s.flush();  // and a retry says nothing new
        int said = 0;
        for (const auto& l : logsink::lines()) said += l.find("cannot be read (Permission denied)") != std::string::npos;
        EXPECT_EQ(said, static_cast<int>(c.mainUnreadable) + static_cast<int>(c.copyUnreadable)) << "said once";
        if (c.mainUnreadable) {
            EXPECT_EQ(bytes(path), mainBefore);
        }
        if (c.copyUnreadable) {
            EXPECT_EQ(bytes(path + ".bak"), copyBefore);
        }
        EXPECT_EQ(filesIn(dir.path()).size(), 3u) << "nothing renamed or kept aside, only the lock made";

        // The player mends the permissions: the next save lands, with all of it.
        ::chmod(path.c_str(), 0644);
        ::chmod((path + ".bak").c_str(), 0644);
        s.setIntegerForKey("prt_12", 66);
        s.flush();
        EXPECT_TRUE(s.lastFlushSucceeded());
        FileStore next(path);
        next.setRisingKeys(kRising);
        EXPECT_EQ(next.getIntegerForKey("CURRENT", 0), 12);
        EXPECT_EQ(next.getIntegerForKey("prt_10", 0), 70);
        EXPECT_EQ(next.getIntegerForKey("prt_11", 0), 77);
        EXPECT_EQ(next.getIntegerForKey("prt_12", 0), 66);
    });
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableProgress,
                         ::testing::Values(UnreadableCase{"file", true, false},
                                           UnreadableCase{"copy", false, true},
                                           UnreadableCase{"both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the store reads what it writes -----------------------------------------------------

namespace {

// `keys` integer keys the game does not know, "k0" ... in the file's order.
std::string unknownKeys(int keys, const std::string& prefix = "k") {
    std::string text;
    for (int i = 0; i < keys; ++i) text += ",\"" + prefix + std::to_string(i) + "\":" + std::to_string(i % 10);
    return text;
}

}  // namespace

// Good progress and thousands of keys of some tool, compact: 700 kB (as a
// player had it), and 3 MB, which pretty-printed would be over the limit.
// Through a win and a relaunch, every key stays and the file stays readable.
TEST(FileStore, AFileOfUnknownKeysWithinTheLimitStaysReadableThroughAWinAndARelaunch) {
    QuietLog q;
    for (int keys : {64593, 280000}) {
        SCOPED_TRACE(keys);
        TempDir dir;
        const std::string path = dir.file("progress.json");
        std::string text = std::string(kGoodProgress);
        text.pop_back();
        text += unknownKeys(keys, "key") + "}";
        ASSERT_GT(text.size(), 700000u);
        spit(path, text);
        spit(path + ".bak", text);
        {
            FileStore s(path);
            s.setRisingKeys(kRising);
            ASSERT_EQ(s.getIntegerForKey("CURRENT", 1), 11);
            s.setIntegerForKey("prt_11", 80);
            s.setIntegerForKey("CURRENT", 12);
            s.setIntegerForKey("DEFAULT", 12);
            s.flush();
            ASSERT_TRUE(s.lastFlushSucceeded());
        }
        EXPECT_LE(slurp(path).size(), 4u << 20);
        logsink::clear();
        FileStore next(path);
        next.setRisingKeys(kRising);
        EXPECT_EQ(next.getIntegerForKey("CURRENT", 1), 12);
        EXPECT_EQ(next.getIntegerForKey("prt_11", 0), 80);
        EXPECT_EQ(next.getIntegerForKey("prt_10", 0), 70);
        EXPECT_EQ(next.getIntegerForKey("key" + std::to_string(keys - 1), -1), (keys - 1) % 10)
            << "the tool's keys are kept";
        EXPECT_TRUE(logsink::lines().empty()) << logsink::lines().front();
    }
}

// A file and its copy, each within the limit, that hold different keys of a
// tool: merged they would be over it. The save leaves out the tool's keys,
// never the game's, so the next launch reads it.
TEST(FileStore, AMergeOverTheLimitLeavesOutKeysTheGameDoesNotUse) {
    QuietLog q;
    TempDir dir;
    const std::string path = dir.file("progress.json");
    const std::string pad(60, 'x');
    std::string main = kGoodProgress, copy = kGoodProgress;
    main.pop_back();
    copy.pop_back();
    spit(path, main + unknownKeys(45000, "a" + pad) + "}");
    spit(path + ".bak", copy + unknownKeys(45000, "b" + pad) + "}");
    ASSERT_LE(slurp(path).size(), 4u << 20);
    ASSERT_GT(slurp(path).size() + slurp(path + ".bak").size(), 4u << 20);
    {
        FileStore s(path);
        s.setRisingKeys(kRising);
        s.setGameKeys([](const std::string& k) { return kRising(k) || k == "isRunMoreThanOnce"; });
        s.setIntegerForKey("prt_11", 80);
        s.flush();
        ASSERT_TRUE(s.lastFlushSucceeded());
    }
    EXPECT_LE(slurp(path).size(), 4u << 20);
    EXPECT_TRUE(loggedContaining("keys the game does not use were left out"));
    FileStore next(path);
    next.setRisingKeys(kRising);
    EXPECT_TRUE(next.getBoolForKey("isRunMoreThanOnce", false));
    EXPECT_EQ(next.getIntegerForKey("CURRENT", 1), 11);
    EXPECT_EQ(next.getIntegerForKey("prt_11", 0), 80);
    EXPECT_FALSE(exists(path + ".corrupt-1"));
}

// ---- links and names ------------------------------------------------------------------------
//
// Links planted at the names the store writes: a save goes into the data
// folder only, and no file outside it changes or appears.

namespace {

struct PlantedLinkCase {
    const char* name;
    // The name beside "progress.json" that is made a link to the victim file.
    std::string (*at)(const std::string& path);
    bool dangling;  // the victim does not exist (a save must not create it)
};

void PrintTo(const PlantedLinkCase& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public ::testing::TestWithParam<PlantedLinkCase> {};

}  // namespace

TEST_P(PlantedLink, NoFileOutsideTheDataFolderChanges) {
    QuietLog q;
    TempDir dir, outside;
    const PlantedLinkCase& c = GetParam();
    const std::string path = dir.file("progress.json");
    spit(path, kGoodProgress);
    spit(path + ".bak", kGoodProgress);
    const std::string victim = outside.file("victim.json");
    if (!c.dangling) spit(victim, kOtherProgram);
    ASSERT_EQ(::symlink(victim.c_str(), c.at(path).c_str()), 0);
    {
        FileStore s(path);
        s.setRisingKeys(kRising);
        EXPECT_EQ(s.getIntegerForKey("prt_9", 0), 69);
        s.setIntegerForKey("prt_11", 80);
        s.flush();
        EXPECT_TRUE(s.lastFlushSucceeded());
        s.setIntegerForKey("prt_12", 81);
        s.flush();
        EXPECT_TRUE(s.lastFlushSucceeded());
    }
    if (c.dangling)
        EXPECT_FALSE(exists(victim)) << "the link's target was made";
    else
        EXPECT_EQ(slurp(victim), kOtherProgram);
    EXPECT_TRUE(isKind(path, S_IFREG));
    EXPECT_TRUE(isKind(path + ".bak", S_IFREG));
    FileStore next(path);
    next.setRisingKeys(kRising);
    EXPECT_EQ(next.getIntegerForKey("prt_9", 0), 69);
    EXPECT_EQ(next.getIntegerForKey("CURRENT", 0), 11);
    EXPECT_EQ(next.getIntegerForKey("prt_12", 0), 81);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLink,
    ::testing::Values(
        PlantedLinkCase{"temporary_file",
                        [](const std::string& p) { return p + ".tmp-" + std::to_string(::getpid()); }, false},
        PlantedLinkCase{"copys_temporary_file",
                        [](const std::string& p) { return p + ".bak.tmp-" + std::to_string(::getpid()); },
                        false},
        PlantedLinkCase{"dangling_temporary_file",
                        [](const std::string& p) { return p + ".tmp-" + std::to_string(::getpid()); }, true},
        PlantedLinkCase{"lock", [](const std::string& p) { return p + ".lock"; }, false},
        PlantedLinkCase{"dangling_lock", [](const std::string& p) { return p + ".lock"; }, true},
        PlantedLinkCase{"progress_file_to_outside",
                        [](const std::string& p) {
                            ::unlink(p.c_str());
                            return p;
                        },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// A save keeps the mode the player gave the file, and a new copy takes it too.
TEST(FileStore, SavedFilesKeepTheirMode) {
    QuietLog q;
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.file("progress.json");
        spit(path, kGoodProgress);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        FileStore s(path);
        s.setIntegerForKey("prt_11", 80);
        s.flush();
        ASSERT_TRUE(s.lastFlushSucceeded());
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(::stat((path + ".bak").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << "the new copy";
    }
}

TEST(FileStore, AFolderWhosePathsWouldBeTooLongDoesNotFit) {
    std::string why;
    EXPECT_TRUE(storeFolderFits("/tmp/perch", why));
    const std::string deep = "/tmp/" + std::string(PATH_MAX - 30, 'a');
    EXPECT_FALSE(storeFolderFits(deep, why));
    EXPECT_NE(why.find("too long"), std::string::npos) << why;
}
