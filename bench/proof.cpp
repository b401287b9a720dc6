// What proving a made level costs on the desktop, on one thread (the
// desktop's prover runs it so, on a thread of its own; the page's runs the
// same code in a Web Worker: bench/web_proof.py times that):
//   BM_Prove/0   the proof tests' small level (tests/app/made_level.json,
//                three pieces);
//   BM_Prove/1   level 40's file as a made level (ten pieces).
// Counters: the runs played, the frames they stepped (the opening run-ahead
// of each included) and the score of the win.
//
//   taskset -c 3 bench_proof --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/proof.h"
#include "engine/testing/headless.h"

namespace {

const char* const kLevels[] = {"/tests/app/made_level.json", "/assets/levels/level40.json"};

std::string levelText(int which) {
    std::ifstream in(std::string(PERCH_SOURCE_DIR) + kLevels[which], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_Prove(benchmark::State& state) {
    eng::testing::HeadlessEnv env;
    const std::string text = levelText(static_cast<int>(state.range(0)));
    perch::ProofResult result;
    long frames = 0;
    int tried = 0;
    for (auto _ : state) {
        frames = 0;
        perch::ProofHooks hooks;
        hooks.stopped = [&] { return ++frames, false; };
        hooks.progress = [&](const perch::ProofProgress& p) { tried = p.tried; };
        result = perch::prove(text, hooks);
    }
    if (result.verdict != perch::ProofVerdict::Proven) state.SkipWithError(result.why.c_str());
    state.counters["runs"] = tried;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["score"] = result.score;
}
BENCHMARK(BM_Prove)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
