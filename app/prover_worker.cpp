// The page's prover: the search runs in a Web Worker (the prover program,
// app/prover_main.cpp), so the page keeps drawing its frames; the page
// script (web_library.js, PerchProver) starts the worker, keeps what it
// tells and ends it on a stop. A stopped proof keeps the last win the worker
// told of, once a replay here gives it (stoppedProof).
#include <emscripten.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>

#include "app/proof.h"

extern "C" {
// web_library.js
void perch_prover_start(const char* levelFileText);
int perch_prover_poll(double* fraction, int* tried, int* best);
int perch_prover_result(int* verdict, int* score, int* stars);
char* perch_prover_text(int which);
void perch_prover_stop();
}

namespace perch {
namespace {

// PerchProver.state
enum State { kNone = 0, kRunning = 1, kDone = 2, kEnded = 3 };
// perch_prover_text's texts
enum Text { kScript = 0, kWhy = 1, kFound = 2, kFailed = 3 };

std::string text(Text which) {
    char* t = perch_prover_text(which);
    std::string out = t ? t : "";
    std::free(t);
    return out;
}

class WorkerProver : public Prover {
public:
    ~WorkerProver() override { perch_prover_stop(); }

    void start(const std::string& levelFileText) override {
        level_ = levelFileText;
        taken_ = false;
        perch_prover_start(levelFileText.c_str());
    }

    ProofProgress progress() override {
        ProofProgress p;
        p.running = poll(p) == kRunning;
        return p;
    }

    std::optional<ProofResult> result() override {
        ProofProgress p;
        const int state = poll(p);
        if (taken_ || (state != kDone && state != kEnded)) return std::nullopt;
        taken_ = true;
        if (state == kEnded) {
            ProofResult stopped = stoppedProof(level_, text(kFound), p.tried);
            if (const std::string failed = text(kFailed); !failed.empty()) stopped.why = "Stopped: " + failed + ".";
            return stopped;
        }
        int verdict = 0;
        ProofResult r;
        perch_prover_result(&verdict, &r.score, &r.stars);
        r.verdict = static_cast<ProofVerdict>(verdict);
        r.script = text(kScript);
        r.why = text(kWhy);
        return r;
    }

    void stop() override { perch_prover_stop(); }

private:
    static int poll(ProofProgress& p) { return perch_prover_poll(&p.fraction, &p.tried, &p.bestScore); }

    std::string level_;
    bool taken_ = true;
};

}  // namespace

std::unique_ptr<Prover> Prover::make() { return std::make_unique<WorkerProver>(); }

}  // namespace perch

// For the browser test and a developer at the page's console: a level
// file's text proven by the page's prover, polled from the page's script, and
// a script played against such a text at once. The texts they give stay
// valid until the next call.
namespace {
std::unique_ptr<perch::Prover> consoleProver;
std::string consoleAnswer;

void writeString(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void perch_web_prove(const char* levelFileText) {
    if (!consoleProver) consoleProver = perch::Prover::make();
    consoleProver->start(levelFileText);
}

extern "C" EMSCRIPTEN_KEEPALIVE void perch_web_prove_stop() {
    if (consoleProver) consoleProver->stop();
}

// {"running": true, "fraction", "tried", "best"} while it searches, then once
// {"verdict": N, "script", "score", "stars", "why"}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* perch_web_proof() {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    if (consoleProver) {
        if (std::optional<perch::ProofResult> r = consoleProver->result()) {
            w.Key("verdict");
            w.Int(static_cast<int>(r->verdict));
            writeString(w, "script", r->script);
            w.Key("score");
            w.Int(r->score);
            w.Key("stars");
            w.Int(r->stars);
            writeString(w, "why", r->why);
        } else {
            const perch::ProofProgress p = consoleProver->progress();
            w.Key("running");
            w.Bool(p.running);
            w.Key("fraction");
            w.Double(p.fraction);
            w.Key("tried");
            w.Int(p.tried);
            w.Key("best");
            w.Int(p.bestScore);
        }
    }
    w.EndObject();
    consoleAnswer = out.GetString();
    return consoleAnswer.c_str();
}

// The outcome line of the script played against the level (or why either
// was refused).
extern "C" EMSCRIPTEN_KEEPALIVE const char* perch_web_replay_proof(const char* levelFileText, const char* script) {
    std::string error;
    const perch::ReplayResult r = perch::replayProof(levelFileText, script, &error);
    consoleAnswer = error.empty() ? perch::describe(r) : error;
    return consoleAnswer.c_str();
}
