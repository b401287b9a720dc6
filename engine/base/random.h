// The engine's one random source: seedable, deterministic for a seed.
#pragma once

#include <cstdint>

namespace eng {

void randomSeed(uint64_t seed);
// Uniform integer in [lo, hi], both bounds included.
int randomInt(int lo, int hi);
// Uniform float in [-1, 1] (particle variances).
float randomMinus1To1();

}  // namespace eng
