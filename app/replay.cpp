#include "app/replay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/rules.h"
#include "engine/engine.h"
#include "scenes/play/play_layer.h"

namespace perch {
namespace {

std::string trim(const std::string& s) {
    // The carriage return counts as blank, so an empty line of a CRLF file trims to nothing and is
    // skipped.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The words of a line, split at white space as C's isspace knows it. (Plain
// string work: the stream library would double the browser build's code.)
std::vector<std::string> words(const std::string& s) {
    constexpr const char* kSpace = " \t\n\v\f\r";
    std::vector<std::string> out;
    for (auto b = s.find_first_not_of(kSpace); b != std::string::npos;
         b = s.find_first_not_of(kSpace, b)) {
        const auto e = s.find_first_of(kSpace, b);
        out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        b = e;
    }
    return out;
}

// The whole word is the number (a NUL byte inside it does not end it early),
// and it fits a float.
bool parseNumber(const std::string& word, float& out) {
    // strtod sets errno on overflow but never clears it, so a leftover error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // strtod also accepts "inf" and "nan", which isfinite turns away. 1e39 fits a double but is
    // above the largest float, about 3.4e38, so it is refused before the cast; on failure the
    // caller's value stays untouched.
    if (word.empty() || end != word.c_str() + word.size() || errno != 0 || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(v);
    return true;
}

// Script text quoted in an error line: control bytes shown as '?', and a
// long text cut, so the error stays one readable line.
std::string shownWord(const std::string& text) {
    return "'" + eng::shownText(text, 60) + "'";
}

}  // namespace

bool parseTapScript(const std::string& text, const std::string& source,
                    std::vector<ScriptTap>& taps, std::string& error) {
    taps.clear();
    int line = 0;
    float last = 0.f;
    for (size_t at = 0; at < text.size();) {
        ++line;
        const size_t nl = text.find('\n', at);
        std::string content = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        if (auto hash = content.find('#'); hash != std::string::npos) content.erase(hash);
        content = trim(content);
        if (content.empty()) continue;
        const std::vector<std::string> w = words(content);
        const std::string where = source + ":" + std::to_string(line) + ": ";
        if (w.size() != 3) {
            error = where + "expected 'seconds x y', got " + shownWord(content);
            return false;
        }
        ScriptTap tap;
        tap.line = line;
        const char* names[3] = {"time", "x", "y"};
        float* slots[3] = {&tap.time, &tap.point.x, &tap.point.y};
        for (int i = 0; i < 3; ++i) {
            if (!parseNumber(w[i], *slots[i])) {
                error = where + "bad " + names[i] + " " + shownWord(w[i]);
                return false;
            }
        }
        if (tap.time < 0.f) {
            error = where + "bad time " + shownWord(w[0]) + " (before the start)";
            return false;
        }
        if (!taps.empty() && tap.time < last) {
            error = where + "time " + shownWord(w[0]) + " is earlier than the tap before it";
            return false;
        }
        last = tap.time;
        taps.push_back(tap);
    }
    return true;
}

bool loadTapScript(const std::string& path, std::vector<ScriptTap>& taps, std::string& error) {
    // Only a regular file of a sane size: a FIFO would stall the launch and
    // a device never ends. A folder is no empty script either.
    std::string text, why;
    const eng::ReadStatus r = eng::readFile(path, eng::filelimit::kTapScript, text, &why);
    if (r != eng::ReadStatus::Ok) {
        error = "cannot read tap script '" + eng::shownText(path) + "'" +
                (r == eng::ReadStatus::Missing ? "" : " (" + why + ")");
        return false;
    }
    return parseTapScript(text, path, taps, error);
}

std::string describe(const ReplayResult& r) {
    if (r.outcome == Outcome::Won)
        return "won score=" + std::to_string(r.score) + " stars=" + std::to_string(r.stars);
    return outcomeName(r.outcome == Outcome::Playing ? Outcome::Unfinished : r.outcome);
}

std::unique_ptr<ReplayRunner> ReplayRunner::create(PlayLayer* layer, std::vector<ScriptTap> taps,
                                                   Options options) {
    std::unique_ptr<ReplayRunner> runner(new ReplayRunner());
    runner->layer_ = layer;
    runner->taps_ = std::move(taps);
    runner->options_ = options;
    if (!layer) runner->result_->outcome = Outcome::NoLevel;
    runner->scheduleUpdate();
    return runner;
}

void ReplayRunner::onEnter(eng::Scene* scene) {
    eng::Node::onEnter(scene);
    queueDue();
}

void ReplayRunner::onExit() {
    if (!finished()) {
        // A top button replaces the scene, so the new one is pending while
        // this one exits; with none pending the run itself is stopping (its
        // --frames are used up) before the attempt ended.
        const bool left = eng::Director::getInstance()->hasPendingScene();
        result_->outcome = left ? Outcome::Left : Outcome::Unfinished;
        result_->seconds = time_;
        report();
        if (options_.quit && !quitAsked_) {
            quitAsked_ = true;
            eng::Director::getInstance()->requestQuit(0);
        }
    }
    eng::Node::onExit();
}

void ReplayRunner::takeState() {
    const eng::Scene* scene = getScene();
    if (const eng::PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr)
        result_->state = world->state();
}

void ReplayRunner::report() {
    if (!options_.print) return;
    std::printf("%s\n", describe(*result_).c_str());
    if (options_.printState) std::printf("%s\n", eng::describe(result_->state).c_str());
    std::fflush(stdout);
}

void ReplayRunner::queueDue() {
    if (!layer_) return;
    eng::Director* director = eng::Director::getInstance();
    // Called after update has advanced the clock, so time_ is the start of the coming frame. A tap
    // at 0.5 s is due after 30 frames of 1/60 s, and the margin still catches it if the float sum
    // comes to 0.49999. Several taps can be due at once.
    while (next_ < taps_.size() && taps_[next_].time <= time_ + kTapDueMargin) {
        const ScriptTap& tap = taps_[next_++];
        const PlayLayer::State& state = layer_->state();
        // Design units become screen units: at a scale of 2 on both axes, a tap at (100, 200) is
        // queued at (200, 400).
        director->queueTap({tap.point.x * state.designScaleX, tap.point.y * state.designScaleY});
    }
}

void ReplayRunner::update(float dt) {
    time_ += dt;
    if (!finished() && layer_) {
        // Each frame, since a scene's exit takes its bodies out before this
        // runner hears of it.
        takeState();
        const Outcome now = layer_->outcome();
        if (now != Outcome::Playing) {
            result_->outcome = now;
            result_->seconds = time_;
            if (now == Outcome::Won) {
                result_->score = layer_->state().time_left;
                result_->stars = rules::starsForScore(result_->score);
            }
            report();
        }
    }
    if (finished()) {
        sinceEnd_ += dt;
        if (options_.quit && !quitAsked_ && sinceEnd_ >= options_.quitDelay) {
            quitAsked_ = true;
            eng::Director::getInstance()->requestQuit(result_->outcome == Outcome::NoLevel ? 2 : 0);
        }
        return;
    }
    queueDue();
}

ReplayResult playTapScript(int n, const std::vector<ScriptTap>& taps, float limitSeconds) {
    return playTapScript(createLevelScene(n), taps, limitSeconds);
}

ReplayResult playTapScript(std::unique_ptr<eng::Scene> scene, const std::vector<ScriptTap>& taps,
                           float limitSeconds) {
    eng::Director* director = eng::Director::getInstance();
    PlayLayer* layer = findPlayLayer(*scene);
    ReplayRunner::Options options;
    options.print = false;
    ReplayRunner* runner = scene->addChild(ReplayRunner::create(layer, taps, options));
    // A top button can take the run out of the scene, runner and all.
    const std::shared_ptr<const ReplayResult> result = runner->sharedResult();
    if (director->getRunningScene()) {
        // The director switches scenes at the start of a frame: this one is
        // the level's first.
        director->replaceScene(std::move(scene));
        director->step(eng::kFrameSeconds);
    } else {
        director->runWithScene(std::move(scene));
    }
    const int limit = static_cast<int>(std::ceil(limitSeconds * eng::kFramesPerSecond));
    for (int frame = 0; frame < limit && result->outcome == Outcome::Playing; ++frame)
        director->step(eng::kFrameSeconds);
    return *result;
}

}  // namespace perch
