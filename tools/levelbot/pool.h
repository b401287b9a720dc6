// Spare cores for the runs of one level.
//
// All of levelbot's processes share a pool of job tokens (a pipe holding one
// byte per spare job, as make's job server does): the main process takes a
// token for each level it starts beyond the first, and a level's process,
// when it has a batch of plans to try, takes whatever tokens are free at that
// moment and forks that many helpers to play part of the batch. So `--jobs J`
// keeps J processes busy both while many levels are left and at the end, when
// one slow level runs alone. A helper is a fork of the level's process: it
// starts from the same loaded engine and plays its plans from the start, as
// the level's own process would.
//
// Every process levelbot forks, a level's or a helper, is a Child of one
// kind: it does its work, writes the result back whole through a pipe of
// its own and exits; its parent reads the pipe to its end and reaps it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/levelbot/sim.h"

namespace levelbot {

// The processes one process has forked and not yet reaped.
class Children {
public:
    struct Ended {
        int tag = 0;
        std::string text;  // all the child wrote
        int status = 0;    // as waitpid gives it
    };

    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // Forks a child that runs `work` and writes what it returns; `tag` names
    // it to its parent. False when no pipe or process could be made (then
    // nothing runs).
    bool start(int tag, const std::function<std::string()>& work);
    bool empty() const { return running_.empty(); }
    // Waits for whichever child ends first, reading every child's pipe
    // meanwhile so that none waits on a full one.
    Ended waitAny();
    // Waits for the child `tag` (which must be running).
    Ended wait(int tag);

private:
    struct Child {
        pid_t pid;
        int fd;
        int tag;
        std::string text;
    };
    // Reads what the child has written; false once its pipe is at its end.
    static bool readSome(Child& child);
    Ended reap(size_t index);

    std::vector<Child> running_;
};

class TokenPool {
public:
    // A pool with `spare` tokens; none means every run stays in its process.
    explicit TokenPool(int spare);
    ~TokenPool();
    TokenPool(const TokenPool&) = delete;
    TokenPool& operator=(const TokenPool&) = delete;

    bool tryTake();  // never blocks
    void take();     // waits for a token
    void give();

private:
    int fds_[2] = {-1, -1};
    // The read end opened a second time, non-blocking for good: the status
    // flags of a descriptor belong to its open file, which every process of
    // the pool shares, so switching them for one read raced with the others
    // and could leave a take-if-free waiting for ever.
    int tryFd_ = -1;
};

// The pool levelbot's processes share; null until main sets it.
TokenPool* sharedPool();
void setSharedPool(TokenPool* pool);

// Plays every run of level n and returns the reports in the same order,
// spreading them over helper processes while tokens are free.
std::vector<RunReport> runAll(const Level& level, const std::vector<RunSetup>& setups);

}  // namespace levelbot
