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
#pragma once

#include <vector>

#include "tools/levelbot/sim.h"

namespace levelbot {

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
std::vector<RunReport> runAll(int level, const std::vector<RunSpec>& specs);

}  // namespace levelbot
