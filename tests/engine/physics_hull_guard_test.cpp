// Building a polygon must stay inside its own buffers, also inside the
// physics library, which no sanitizer of ours sees into. While a guard is
// on, every allocation of this test binary ends right at a page that cannot
// be read, so a read one element past the end is a crash instead of a read
// of whatever lies there.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/physics/physics.h"

#if defined(__SANITIZE_ADDRESS__)
#define PERCH_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PERCH_HAS_ASAN 1
#endif
#endif

#ifndef PERCH_HAS_ASAN
namespace {

std::atomic<bool> guardOn{false};

struct GuardedBlock {
    void* user;
    void* base;
    size_t length;
};
// No allocation inside the allocator: a fixed table of the blocks handed out.
GuardedBlock guarded[4096];
std::atomic<int> guardedCount{0};

void* guardedAlloc(size_t n) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = (n + 15) & ~size_t{15};  // still aligned for any type
    const size_t dataPages = (size + page - 1) / page;
    const size_t length = (dataPages + 1) * page;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    char* guard = static_cast<char*>(base) + dataPages * page;
    ::mprotect(guard, page, PROT_NONE);
    void* user = guard - size;
    const int i = guardedCount.fetch_add(1);
    if (i >= static_cast<int>(sizeof guarded / sizeof guarded[0])) std::abort();
    guarded[i] = {user, base, length};
    return user;
}

bool releaseGuarded(void* p) {
    const int n = guardedCount.load();
    for (int i = 0; i < n; ++i) {
        if (guarded[i].user != p) continue;
        ::munmap(guarded[i].base, guarded[i].length);
        guarded[i].user = nullptr;
        return true;
    }
    return false;
}

struct HeapGuard {
    HeapGuard() { guardOn = true; }
    ~HeapGuard() { guardOn = false; }
};

}  // namespace

void* operator new(std::size_t n) {
    void* p = guardOn ? guardedAlloc(n) : std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept {
    if (p && !releaseGuarded(p)) std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

struct HullCase {
    const char* what;
    std::vector<eng::Vec2> points;
};

}  // namespace

TEST(PhysicsHull, ThePolygonBuildReadsNothingPastItsBuffers) {
#ifdef PERCH_HAS_ASAN
    GTEST_SKIP() << "the guard pages replace the allocator, which AddressSanitizer owns here";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both windings: the hull routine reads past the end for one of them.
    const HullCase cases[] = {
        {"triangle, counter-clockwise", {{0, 0}, {40, 0}, {40, 20}}},
        {"triangle, clockwise", {{40, 20}, {40, 0}, {0, 0}}},
        {"five points, one inside", {{0, 0}, {50, 0}, {50, 30}, {25, 10}, {0, 30}}},
    };
    for (const HullCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                auto body = eng::PhysicsBody::create();
                bool added = false;
                {
                    HeapGuard guard;
                    added = body->addPolygon(c.points.data(), static_cast<int>(c.points.size())) !=
                            nullptr;
                }
                std::_Exit(added ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
#endif
}
