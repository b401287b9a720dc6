// The store under kill -9: a child process that sets and flushes in a loop
// is killed at random moments, over and over, each child going on from what
// the last one left. After every kill the file must parse, hold every key
// the child saw flushed, and no value may have gone down.
//
// Bounded by PERCH_STORE_CRASH_SECONDS (default 10) and
// PERCH_STORE_CRASH_KILLS (default 5000), whichever ends first.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "engine/base/log.h"
#include "engine/store/store.h"
#include "engine/testing/headless.h"

namespace {

constexpr int kSlots = 64;      // "slot_0" ... "slot_63": rewritten, always higher
constexpr int kNewKeyEvery = 50;  // "new_N" for every N divisible by this: added, never touched again

std::string slotKey(int n) { return "slot_" + std::to_string(n % kSlots); }
std::string newKey(int n) { return "new_" + std::to_string(n); }

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end != v && d > 0 ? d : fallback;
}

// The child: goes on from the file's "count" and reports every flushed count
// on `ack` once flush() has returned.
[[noreturn]] void writeForever(const std::string& path, int ack) {
    eng::FileStore store(path);
    int n = store.getIntegerForKey("count", 0);
    for (;;) {
        ++n;
        store.setIntegerForKey("count", n);
        store.setIntegerForKey(slotKey(n), n);
        if (n % kNewKeyEvery == 0) store.setIntegerForKey(newKey(n), n);
        store.flush();
        if (!store.lastFlushSucceeded()) ::_exit(3);
        if (::write(ack, &n, sizeof n) != sizeof n) ::_exit(4);
    }
}

bool anyCorruptFile(const std::string& dir) {
    bool found = false;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            found = found || std::string(e->d_name).find(".corrupt-") != std::string::npos;
        ::closedir(d);
    }
    return found;
}

}  // namespace

TEST(StoreCrash, KillsAtRandomMomentsLeaveNoTornLostOrLoweredSave) {
    eng::logsink::setQuiet(true);
    eng::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("progress.json");
    const double seconds = envNumber("PERCH_STORE_CRASH_SECONDS", 10);
    const int maxKills = static_cast<int>(envNumber("PERCH_STORE_CRASH_KILLS", 5000));

    std::mt19937 rng(20261223);
    // Mostly within the first flushes, sometimes into the child's start-up.
    std::uniform_int_distribution<int> delayUs(0, 12000);
    int acked = 0;                        // the highest count any child saw flushed
    std::map<std::string, int> seen;      // every value found after the last kill
    int kills = 0, torn = 0, lost = 0, lowered = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    while (kills < maxKills && elapsed() < seconds) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeForever(path, fds[1]);
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        ++kills;
        for (int n; ::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);)
            acked = std::max(acked, n);
        ::close(fds[0]);

        eng::logsink::clear();
        eng::FileStore check(path);
        if (anyCorruptFile(dir.path()) || !eng::logsink::lines().empty()) {
            ++torn;
            ADD_FAILURE() << "after kill " << kills << ": "
                          << (eng::logsink::lines().empty() ? "a file kept aside"
                                                            : eng::logsink::lines().front());
            break;
        }
        const int count = check.getIntegerForKey("count", 0);
        // Every acknowledged count is in the file: its slot holds it or more,
        // and its new key (when it made one) is there.
        bool keyLost = count < acked;
        for (int n = std::max(1, acked - kSlots + 1); n <= acked; ++n)
            keyLost = keyLost || check.getIntegerForKey(slotKey(n), 0) < n;
        for (int n = kNewKeyEvery; n <= acked; n += kNewKeyEvery)
            keyLost = keyLost || check.getIntegerForKey(newKey(n), 0) != n;
        bool wentDown = false;
        for (auto& [key, value] : seen) {
            const int now = check.getIntegerForKey(key, 0);  // a key gone counts as 0
            wentDown = wentDown || now < value;
            value = std::max(value, now);
        }
        for (const std::string& key : {std::string("count"), slotKey(count)})
            seen.emplace(key, check.getIntegerForKey(key, 0));
        lost += keyLost;
        lowered += wentDown;
        if (keyLost || wentDown) {
            ADD_FAILURE() << "after kill " << kills << ": count " << count << ", acknowledged "
                          << acked << (keyLost ? ", a key lost" : "")
                          << (wentDown ? ", a value lowered" : "");
            break;
        }
    }
    std::printf("store crash test: %d kills in %.1f s, %d flushes acknowledged; %d torn, %d lost, "
                "%d lowered\n",
                kills, elapsed(), acked, torn, lost, lowered);
    EXPECT_GT(acked, 0) << "no child ever finished a flush: the kills came too early";
    EXPECT_GT(kills, 0);
}
