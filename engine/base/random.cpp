#include "engine/base/random.h"

#include "engine/base/context.h"

namespace eng {
namespace {

// xoshiro256** seeded through splitmix64: small, fast, and the same numbers
// on every platform for a given seed (std:: distributions are not).
struct Rng {
    uint64_t s[4];

    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void seed(uint64_t v) {
        for (auto& w : s) w = splitmix(v);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        uint64_t result = rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};

Rng& rng() {
    return inContext<Rng>([] {
        auto* x = new Rng{};
        x->seed(1);
        return x;
    });
}

}  // namespace

void randomSeed(uint64_t seed) { rng().seed(seed); }

int randomInt(int lo, int hi) {
    if (hi < lo) {
        int t = lo;
        lo = hi;
        hi = t;
    }
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t v;
    do {
        v = rng().next();
    } while (v >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(v % range));
}

float randomMinus1To1() {
    // 24 random bits give every float step in [0, 1).
    float u = static_cast<float>(rng().next() >> 40) * (1.0f / 16777216.0f);
    return u * 2.f - 1.f;
}

}  // namespace eng
