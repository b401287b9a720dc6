#include "tools/levelbot/search.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace levelbot {
namespace {

using Clock = std::chrono::steady_clock;

struct Node {
    std::vector<PlanTap> plan;
    RunReport report;
    int parent = -1;
    double key = 0.0;
};

int lastFrame(const std::vector<PlanTap>& plan) { return plan.empty() ? -1 : plan.back().frame; }

class Searcher {
public:
    Searcher(int level, const SearchConfig& config, int scoreToBeat)
        : level_(level), config_(config), start_(Clock::now()) {
        result_.best.score = scoreToBeat;
    }

    SearchResult run() {
        // The beam gets most of the time; the rest squeezes the best win.
        const double beamShare = 0.85;
        for (const std::vector<int>* waits : {&config_.waits, &config_.widerWaits}) {
            if (elapsed() > config_.budgetSeconds * beamShare) break;
            // A three-star win with quick taps is hard to beat by waiting longer.
            if (waits == &config_.widerWaits && result_.won && result_.best.score >= 86) break;
            beam(*waits, config_.budgetSeconds * beamShare);
        }
        if (result_.won) squeeze();
        result_.seconds = elapsed();
        return result_;
    }

private:
    double elapsed() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }
    int scoreToBeat() const { return result_.best.score; }

    RunReport evaluate(const std::vector<PlanTap>& plan, const std::vector<int>& waits,
                       int toBeat) {
        RunSpec runSpec;
        runSpec.plan = plan;
        const int last = lastFrame(plan);
        if (last < 0) {
            runSpec.observe = config_.firstFrames;
        } else {
            for (int w : waits) runSpec.observe.push_back(last + w);
        }
        runSpec.scoreToBeat = toBeat;
        RunReport r = levelbot::run(level_, runSpec);
        ++result_.evaluations;
        if (r.ending == Ending::Won && r.score > result_.best.score) {
            result_.won = true;
            result_.best = r;
            result_.plan = plan;
        }
        return r;
    }

    void beam(const std::vector<int>& waits, double until) {
        std::vector<Node> beam;
        beam.push_back({{}, evaluate({}, waits, scoreToBeat()), -1, 0.0});
        while (!beam.empty() && elapsed() < until) {
            std::vector<Node> children;
            for (size_t p = 0; p < beam.size() && elapsed() < until; ++p) {
                const Node& parent = beam[p];
                for (const auto& [frame, options] : parent.report.options) {
                    for (const Option& option : options) {
                        if (elapsed() >= until) break;
                        std::vector<PlanTap> plan = parent.plan;
                        plan.push_back({frame, option.hits});
                        RunReport r = evaluate(plan, waits, scoreToBeat());
                        if (r.ending != Ending::Playing) continue;
                        // Lower is nearer the ground; a second spent weighs
                        // like twenty points of height.
                        const double key = r.chickY + 20.0 * frame / kFps;
                        children.push_back({std::move(plan), std::move(r), static_cast<int>(p), key});
                    }
                }
            }
            std::stable_sort(children.begin(), children.end(),
                             [](const Node& a, const Node& b) { return a.key < b.key; });
            std::vector<Node> next;
            std::map<int, int> taken;
            std::vector<bool> used(children.size(), false);
            for (size_t i = 0; i < children.size() && next.size() < static_cast<size_t>(config_.beamWidth); ++i) {
                if (taken[children[i].parent] >= config_.perParent) continue;
                ++taken[children[i].parent];
                used[i] = true;
                next.push_back(children[i]);
            }
            for (size_t i = 0; i < children.size() && next.size() < static_cast<size_t>(config_.beamWidth); ++i)
                if (!used[i]) next.push_back(children[i]);
            beam = std::move(next);
        }
    }

    // Shortens the waits of the best win, one tap at a time, while it still
    // wins at least as well. A tap that moves earlier takes every later one
    // with it.
    void squeeze() {
        const double until = config_.budgetSeconds;
        bool better = true;
        while (better && elapsed() < until) {
            better = false;
            for (size_t i = 0; i < result_.plan.size() && elapsed() < until; ++i) {
                const int floor = i == 0 ? 0 : result_.plan[i - 1].frame + 1;
                for (int step : {24, 12, 6, 3, 1}) {
                    if (result_.plan[i].frame - step < floor || elapsed() >= until) continue;
                    std::vector<PlanTap> plan = result_.plan;
                    for (size_t j = i; j < plan.size(); ++j) plan[j].frame -= step;
                    const int before = result_.best.score;
                    RunReport r = evaluate(plan, {}, before - 1);
                    if (r.ending == Ending::Won && r.score >= before) {
                        // Ties are kept too: earlier taps leave room for more.
                        result_.best = r;
                        result_.plan = plan;
                        better = true;
                        break;
                    }
                }
            }
        }
    }

    int level_;
    SearchConfig config_;
    Clock::time_point start_;
    SearchResult result_;
};

}  // namespace

SearchResult search(int level, const SearchConfig& config, int scoreToBeat) {
    return Searcher(level, config, scoreToBeat).run();
}

}  // namespace levelbot
