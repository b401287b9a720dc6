/*
 * Splits a batch of simulated runs between this process and forked helpers, and returns the
 * reports in the order of the setups. A token read from a pipe shared across forks is the right to
 * start one helper; it is written back once that helper is reaped, or at once if it could not
 * start. A helper sends its reports as lines of text through a pipe of its own, which the parent
 * reads to the end before reaping it. encode and decode are the two halves of that line format and
 * have to change together.
 */
#include "tools/levelbot/pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace levelbot {
namespace {

// Not owned: nothing here deletes it. A fork copies the pointer and the descriptors behind it, so
// a child draws on its parent's pipe if the pool was set before the fork.
TokenPool* g_pool = nullptr;

// A report as text. Floats are written in hex so that they come back exact.
void putFloat(std::ostringstream& s, float v) {
    char text[48];
    std::snprintf(text, sizeof text, " %a", static_cast<double>(v));
    s << text;
}

void putHits(std::ostringstream& s, const HitSet& hits) {
    s << ' ' << hits.size();
    for (int n : hits) s << ' ' << n;
}

std::string encode(const RunReport& r) {
    std::ostringstream s;
    s << static_cast<int>(r.outcome) << ' ' << r.score << ' ' << r.contactFrame << ' ' << r.endFrame
      << ' ' << r.piecesGone << ' ' << r.restSteps;
    for (float v : {r.chickStartY, r.chickY, r.chickMinY, r.chickMaxDrift, r.chickRotation})
        putFloat(s, v);
    s << ' ' << r.taps.size();
    for (const ResolvedTap& t : r.taps) {
        s << ' ' << t.frame;
        putFloat(s, t.point.x);
        putFloat(s, t.point.y);
        putHits(s, t.hits);
        s << ' ' << t.onShapes;
        putFloat(s, t.inset);
    }
    s << ' ' << r.options.size();
    for (const auto& [frame, options] : r.options) {
        s << ' ' << frame << ' ' << options.size();
        for (const Option& o : options) {
            putHits(s, o.hits);
            putFloat(s, o.point.x);
            putFloat(s, o.point.y);
        }
    }
    s << '\n';
    return s.str();
}

// Leaves the parsing to strtof, which reads the hex form (1.5 is written 0x1.8p+0); stream
// extraction into a float does not do so reliably. With no word left it gives 0, and the failed
// stream is what decode reports.
float getFloat(std::istringstream& s) {
    std::string word;
    s >> word;
    return std::strtof(word.c_str(), nullptr);
}

HitSet getHits(std::istringstream& s) {
    size_t n = 0;
    s >> n;
    HitSet hits(n);
    for (int& h : hits) s >> h;
    return hits;
}

// Appends to taps and options, so r must come in fresh; after a false return it may be half
// filled. The loops also test the stream, so a line cut short ends them whatever count was read.
bool decode(const std::string& line, RunReport& r) {
    std::istringstream s(line);
    int outcome = 0;
    s >> outcome >> r.score >> r.contactFrame >> r.endFrame >> r.piecesGone >> r.restSteps;
    r.outcome = static_cast<Outcome>(outcome);
    for (float* v : {&r.chickStartY, &r.chickY, &r.chickMinY, &r.chickMaxDrift, &r.chickRotation})
        *v = getFloat(s);
    size_t taps = 0;
    s >> taps;
    for (size_t i = 0; i < taps && s; ++i) {
        ResolvedTap t;
        s >> t.frame;
        t.point.x = getFloat(s);
        t.point.y = getFloat(s);
        t.hits = getHits(s);
        s >> t.onShapes;
        t.inset = getFloat(s);
        r.taps.push_back(std::move(t));
    }
    size_t frames = 0;
    s >> frames;
    for (size_t i = 0; i < frames && s; ++i) {
        int frame = 0;
        size_t count = 0;
        s >> frame >> count;
        std::vector<Option>& options = r.options[frame];
        for (size_t j = 0; j < count && s; ++j) {
            Option o;
            o.hits = getHits(s);
            o.point.x = getFloat(s);
            o.point.y = getFloat(s);
            options.push_back(std::move(o));
        }
    }
    return static_cast<bool>(s);
}

}  // namespace

TokenPool::TokenPool(int spare) {
    if (spare <= 0 || pipe(fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    fcntl(fds_[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds_[1], F_SETFD, FD_CLOEXEC);
    const std::string self = "/proc/self/fd/" + std::to_string(fds_[0]);
    tryFd_ = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    for (int i = 0; i < spare; ++i) give();
}

TokenPool::~TokenPool() {
    for (int fd : {fds_[0], fds_[1], tryFd_})
        if (fd >= 0) close(fd);
}

bool TokenPool::tryTake() {
    if (tryFd_ < 0) return false;
    char token = 0;
    // An empty pipe fails at once here instead of blocking; that, like an interrupted read, counts
    // as no token free.
    return read(tryFd_, &token, 1) == 1;
}

void TokenPool::take() {
    if (fds_[0] < 0) return;
    char token = 0;
    while (read(fds_[0], &token, 1) != 1 && errno == EINTR) {
    }
}

void TokenPool::give() {
    if (fds_[1] < 0) return;
    const char token = '+';
    while (write(fds_[1], &token, 1) != 1 && errno == EINTR) {
    }
}

TokenPool* sharedPool() { return g_pool; }
void setSharedPool(TokenPool* pool) { g_pool = pool; }

bool Children::start(int tag, const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // What is buffered would be written twice, by the parent and the child.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // The fork copied the read ends of the other children's pipes. Kept open here, they could
        // leave a sibling blocked on a full pipe after the parent had gone.
        for (const Child& c : running_) close(c.fd);
        const std::string out = work();
        // A pipe takes what it has room for: the rest goes in later writes.
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(1);
            done += static_cast<size_t>(n);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which are the
        // parent's to run and flush.
        _exit(0);
    }
    // The parent's copy of the write end has to go, or the pipe would never reach its end and
    // readSome would block for ever.
    close(fds[1]);
    running_.push_back({pid, fds[0], tag, {}});
    return true;
}

bool Children::readSome(Child& child) {
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = read(child.fd, buf, sizeof buf);
        if (n > 0) {
            child.text.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;  // the end, or a pipe that cannot be read
    }
}

Children::Ended Children::reap(size_t index) {
    Child child = std::move(running_[index]);
    running_.erase(running_.begin() + static_cast<long>(index));
    // Closed before the wait: after a failed poll the child may still be writing, and with no
    // reader left its write fails instead of blocking while waitpid waits for it.
    close(child.fd);
    Ended ended;
    ended.tag = child.tag;
    ended.text = std::move(child.text);
    while (waitpid(child.pid, &ended.status, 0) < 0 && errno == EINTR) {
    }
    return ended;
}

Children::Ended Children::waitAny() {
    if (running_.empty()) return {-1, "", 0};
    // Children take different times: whichever pipe ends first.
    for (;;) {
        std::vector<pollfd> fds;
        for (const Child& c : running_) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return reap(0);
        }
        // fds[i] and running_[i] match until reap erases an entry, hence the return straight after
        // it. Another pipe that has also ended is still reported by the next call's poll.
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0 && !readSome(running_[i])) return reap(i);
    }
}

Children::Ended Children::wait(int tag) {
    size_t i = 0;
    while (running_[i].tag != tag) ++i;
    while (readSome(running_[i])) {
    }
    return reap(i);
}

std::vector<RunReport> runAll(const Level& level, const std::vector<RunSetup>& setups) {
    std::vector<RunReport> reports(setups.size());
    // Plans are dealt round-robin: helper k (k = 1..) plays setups k, k + parts, ...
    size_t parts = 1;
    // No more parts than setups, so no helper is started without work. With 7 setups and 2 tokens
    // taken, parts is 3: this process plays 0, 3 and 6, helper 1 plays 1 and 4, helper 2 plays 2
    // and 5.
    if (TokenPool* pool = sharedPool())
        while (parts < setups.size() && pool->tryTake()) ++parts;
    Children helpers;
    // This process plays its own share and that of every helper that could not start.
    std::vector<bool> mine(parts, true);
    for (size_t k = 1; k < parts; ++k) {
        const bool started = helpers.start(static_cast<int>(k), [&, k] {
            std::string out;
            for (size_t i = k; i < setups.size(); i += parts) out += encode(run(level, setups[i]));
            return out;
        });
        if (started) {
            mine[k] = false;
        } else {
            sharedPool()->give();
        }
    }
    for (size_t i = 0; i < setups.size(); ++i)
        if (mine[i % parts]) reports[i] = run(level, setups[i]);
    for (size_t k = 1; k < parts; ++k) {
        if (mine[k]) continue;
        const Children::Ended ended = helpers.wait(static_cast<int>(k));
        sharedPool()->give();
        std::istringstream lines(ended.text);
        std::string line;
        // Walks the indices in the helper's own order, so its nth line belongs to the nth setup of
        // its share. A rerun assigns the whole report, so nothing half decoded is left.
        for (size_t i = k; i < setups.size(); i += parts) {
            // A helper that died leaves its plans to this process.
            if (!std::getline(lines, line) || !decode(line, reports[i]))
                reports[i] = run(level, setups[i]);
        }
    }
    return reports;
}

}  // namespace levelbot
