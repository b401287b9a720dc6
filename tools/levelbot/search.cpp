/*
 * Looks for a winning tap plan by growing plans one tap at a time, then moving the taps of the
 * best win earlier. run calls beam with up to three lists of waits and then, if there is a win,
 * squeeze; both play their plans through evaluate or evaluateAll, which pass every report to note.
 * The state they share is result_: its best score is the bar that new runs are given, and its
 * frame count and stop flag feed spent, which the loops check to know when to end.
 */
#include "tools/levelbot/search.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

namespace levelbot {
namespace {

using Clock = std::chrono::steady_clock;

// A played plan. parent is an index into the beam of the round before, so it means something only
// while that round's children are being picked; a lower key ranks first.
struct Node {
    std::vector<PlanTap> plan;
    RunReport report;
    int parent = -1;
    double key = 0.0;
};

int lastFrame(const std::vector<PlanTap>& plan) { return plan.empty() ? -1 : plan.back().frame; }

class Searcher {
public:
    Searcher(const Level& level, const SearchConfig& config, int scoreToBeat, const SearchHooks& hooks)
        : level_(level), config_(config), hooks_(hooks), start_(Clock::now()) {
        // Until won is set, best.score is the caller's bar and not a score that was found, so code
        // that reports a score has to check won first.
        result_.best.score = scoreToBeat;
    }

    SearchResult run() {
        const double beamBudget = config_.beamShare;
        for (const std::vector<int>* waits : {&config_.waits, &config_.finerWaits, &config_.widerWaits}) {
            if (spent() > beamBudget) break;
            // The last list is for searches that still lack a win or a good enough score; the
            // first two are tried regardless, as far as the budget allows.
            if (waits == &config_.widerWaits && result_.won && result_.best.score >= config_.enoughScore)
                break;
            beam(*waits, beamBudget);
        }
        if (result_.won) squeeze();
        result_.seconds = elapsed();
        return result_;
    }

private:
    double elapsed() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }
    // The share of the budget spent: of its wall time or of its frames,
    // whichever is further; past 1 once the search was stopped.
    double spent() const {
        // Infinity fails every `spent() < until` test, so one flag ends the beam and the squeeze
        // alike.
        if (result_.stopped) return std::numeric_limits<double>::infinity();
        double share = elapsed() / config_.budgetSeconds;
        // A frame budget of 0 or less sets no limit. With 15 of 60 seconds gone (0.25) and 40 of
        // 100 thousand frames run (0.4), the share is 0.4.
        if (config_.budgetFrames > 0)
            share = std::max(share, static_cast<double>(result_.framesRun) / static_cast<double>(config_.budgetFrames));
        return share;
    }
    void tell() const {
        if (hooks_.progress)
            hooks_.progress({std::min(spent(), 1.0), result_.evaluations, result_.won ? result_.best.score : -1,
                             result_.won ? &result_.best : nullptr});
    }
    int scoreToBeat() const { return result_.best.score; }

    RunSetup setupFor(const std::vector<PlanTap>& plan, const std::vector<int>& waits, int toBeat) const {
        RunSetup setup;
        setup.plan = plan;
        setup.person = config_.person;
        // A person's first tap comes a moment after the level opens, and
        // each one a moment after the one before.
        const int gap = config_.person ? kPersonGap : 0;
        const int last = lastFrame(plan);
        if (last < 0) {
            for (int f : config_.firstFrames) setup.observe.push_back(std::max(f, gap));
        } else {
            for (int w : waits) setup.observe.push_back(last + std::max(w, gap));
        }
        // Raising waits to the gap can make them equal, and unique drops only neighbours, so the
        // sort comes first. If the gap were 12, waits 5, 10 and 30 after a tap at 100 would give
        // 112, 112 and 130, kept as 112 and 130.
        std::sort(setup.observe.begin(), setup.observe.end());
        setup.observe.erase(std::unique(setup.observe.begin(), setup.observe.end()),
                              setup.observe.end());
        setup.scoreToBeat = toBeat;
        setup.stopped = hooks_.stopped;
        return setup;
    }

    void note(const std::vector<PlanTap>& plan, const RunReport& r) {
        ++result_.evaluations;
        result_.framesRun += r.restSteps + r.endFrame;
        // A run stopped from outside ends the search with what it has.
        if (r.outcome == Outcome::Unfinished && hooks_.stopped) result_.stopped = true;
        // Strictly better, so of equal wins the first one noted stays; squeeze stores its ties
        // itself.
        if (r.outcome == Outcome::Won && r.score > result_.best.score) {
            result_.won = true;
            result_.best = r;
            result_.plan = plan;
        }
    }

    RunReport evaluate(const std::vector<PlanTap>& plan, const std::vector<int>& waits,
                       int toBeat) {
        RunReport r = levelbot::run(level_, setupFor(plan, waits, toBeat));
        note(plan, r);
        tell();
        return r;
    }

    // Plays a batch of plans, on spare cores when there are any; wins are
    // taken in the batch's order, as if played one after the other.
    std::vector<RunReport> evaluateAll(const std::vector<std::vector<PlanTap>>& plans,
                                       const std::vector<int>& waits) {
        std::vector<RunSetup> setups;
        // The whole batch gets the bar as it stood before the batch; a win in it raises the bar
        // from the next batch on. Two wins in one batch are still settled correctly, because note
        // compares them in turn.
        for (const auto& plan : plans) setups.push_back(setupFor(plan, waits, scoreToBeat()));
        std::vector<RunReport> reports;
        if (hooks_.runAll) {
            reports = hooks_.runAll(level_, setups);
        } else {
            for (const RunSetup& setup : setups) {
                reports.push_back(levelbot::run(level_, setup));
                // Leaves fewer reports than plans, which is why the loops over the results count
                // reports. A runAll hook has to keep the same order: report i is taken to be that
                // of plan i.
                if (reports.back().outcome == Outcome::Unfinished) break;
            }
        }
        for (size_t i = 0; i < reports.size(); ++i) note(plans[i], reports[i]);
        tell();
        return reports;
    }

    void beam(const std::vector<int>& waits, double until) {
        std::vector<Node> beam;
        beam.push_back({{}, evaluate({}, waits, scoreToBeat()), -1, 0.0});
        while (!beam.empty() && spent() < until) {
            // Every plan of this round: each kept plan and one more tap.
            std::vector<std::vector<PlanTap>> plans;
            std::vector<int> parentOf;
            for (size_t p = 0; p < beam.size(); ++p) {
                for (const auto& [frame, options] : beam[p].report.options) {
                    for (const Option& option : options) {
                        plans.push_back(beam[p].plan);
                        plans.back().push_back({frame, option.hits});
                        parentOf.push_back(static_cast<int>(p));
                    }
                }
            }
            std::vector<Node> children;
            for (size_t at = 0; at < plans.size() && spent() < until; at += config_.batch) {
                const size_t end = std::min(plans.size(), at + config_.batch);
                const std::vector<std::vector<PlanTap>> batch(plans.begin() + static_cast<long>(at),
                                                              plans.begin() + static_cast<long>(end));
                std::vector<RunReport> reports = evaluateAll(batch, waits);
                for (size_t i = 0; i < reports.size(); ++i) {
                    RunReport& r = reports[i];
                    // Wins were already recorded by note, and a decided or stopped run has nothing
                    // to extend.
                    if (r.outcome != Outcome::Playing) continue;
                    // Lower is nearer the ground, and sooner is better.
                    const int frame = batch[i].back().frame;
                    // Time is charged as height: at 20 points a second, a last tap one second
                    // later must leave the chick 20 lower to rank the same. Worked out before r is
                    // moved into the node.
                    const double key =
                        r.chickY + config_.pointsPerSecond * frame / eng::kFramesPerSecond;
                    children.push_back({batch[i], std::move(r), parentOf[at + i], key});
                }
            }
            std::stable_sort(children.begin(), children.end(),
                             [](const Node& a, const Node& b) { return a.key < b.key; });
            std::vector<Node> next;
            std::map<int, int> taken;
            std::vector<bool> used(children.size(), false);
            // Best first, but at most perParent children of one parent, so that one plan's
            // variants do not crowd out the rest. With width 4, perParent 2 and parents 0, 0, 0,
            // 1, 0 in key order, this pass keeps the first, second and fourth.
            for (size_t i = 0; i < children.size() && next.size() < static_cast<size_t>(config_.beamWidth); ++i) {
                if (taken[children[i].parent] >= config_.perParent) continue;
                ++taken[children[i].parent];
                used[i] = true;
                next.push_back(children[i]);
            }
            // Fills the places left over with the best of those passed by, whatever their parent:
            // the third child in that example.
            for (size_t i = 0; i < children.size() && next.size() < static_cast<size_t>(config_.beamWidth); ++i)
                if (!used[i]) next.push_back(children[i]);
            beam = std::move(next);
        }
    }

    // Shortens the waits of the best win, one tap at a time, while it still
    // wins at least as well. A tap that moves earlier takes every later one
    // with it.
    void squeeze() {
        const double until = 1.0;
        bool better = true;
        // Goes round again after any gain, since moving one tap can make room for another.
        while (better && spent() < until) {
            better = false;
            for (size_t i = 0; i < result_.plan.size() && spent() < until; ++i) {
                // As a person, no earlier than a moment after the tap before
                // (or the level's opening).
                const int gap = config_.person ? kPersonGap : 1;
                const int floor = i == 0 ? (config_.person ? kPersonGap : 0) : result_.plan[i - 1].frame + gap;
                for (int step : config_.squeezeSteps) {
                    // With the tap before at 100 and a gap of 1 the floor is 101: a tap at 110 may
                    // move by 8 to 102, but not by 16.
                    if (result_.plan[i].frame - step < floor || spent() >= until) continue;
                    std::vector<PlanTap> plan = result_.plan;
                    for (size_t j = i; j < plan.size(); ++j) plan[j].frame -= step;
                    const int before = result_.best.score;
                    // One below the current score, so that a run heading for a tie is not cut
                    // short as unable to beat the bar. No waits are passed because the plan gets
                    // no further taps.
                    RunReport r = evaluate(plan, {}, before - 1);
                    if (r.outcome == Outcome::Won && r.score >= before) {
                        // Ties are kept too: earlier taps leave room for more.
                        result_.best = r;
                        result_.plan = plan;
                        better = true;
                        // The first step that holds is taken, so the order of squeezeSteps
                        // matters; this tap gets another try in the next round.
                        break;
                    }
                }
            }
        }
    }

    Level level_;
    SearchConfig config_;
    SearchHooks hooks_;
    Clock::time_point start_;
    SearchResult result_;
};

}  // namespace

SearchResult search(const Level& level, const SearchConfig& config, int scoreToBeat,
                    const SearchHooks& hooks) {
    // A Searcher serves one search: its clock starts in the constructor and its counts are not
    // reset.
    return Searcher(level, config, scoreToBeat, hooks).run();
}

}  // namespace levelbot
