// The level bot's processes: every child's result comes back whole, however
// long, each child is reaped once, and one that dies says so by its status.
#include "tools/levelbot/pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string filler(size_t n, int tag) {
    return std::string(n, static_cast<char>('a' + tag));
}

}  // namespace

TEST(BotProcesses, EveryResultComesBackWholeWhateverItsSize) {
    levelbot::Children children;
    // Far more than a pipe holds (64 kB here): a parent that waited for a
    // child before reading it would wait for ever, and one write alone does
    // not take it all.
    const std::vector<size_t> sizes = {0, 10, 1u << 20, 3u << 20};
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int tag = static_cast<int>(i);
        ASSERT_TRUE(children.start(tag, [n = sizes[i], tag] { return filler(n, tag); }));
    }
    std::set<int> seen;
    while (!children.empty()) {
        const levelbot::Children::Ended ended = children.waitAny();
        ASSERT_TRUE(seen.insert(ended.tag).second) << "tag " << ended.tag << " twice";
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0);
        EXPECT_EQ(ended.text.size(), sizes[static_cast<size_t>(ended.tag)]);
        EXPECT_EQ(ended.text, filler(sizes[static_cast<size_t>(ended.tag)], ended.tag));
    }
    EXPECT_EQ(seen.size(), sizes.size());
}

TEST(BotProcesses, OneIsWaitedForByItsTagAndADeadOneLeavesItsStatus) {
    levelbot::Children children;
    ASSERT_TRUE(children.start(1, [] { return std::string("first\n"); }));
    ASSERT_TRUE(children.start(2, []() -> std::string { _exit(3); }));
    ASSERT_TRUE(children.start(3, [] { return filler(200000, 3); }));

    const levelbot::Children::Ended dead = children.wait(2);
    EXPECT_EQ(dead.tag, 2);
    EXPECT_EQ(dead.text, "");
    EXPECT_TRUE(WIFEXITED(dead.status) && WEXITSTATUS(dead.status) == 3);
    EXPECT_EQ(children.wait(3).text, filler(200000, 3));
    EXPECT_EQ(children.wait(1).text, "first\n");
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(children.waitAny().tag, -1) << "nothing to wait for";
}
