// Stands in for the prover until its branch is merged: no search (a proof
// says so), and a received proof replayed on the director before the first
// scene runs. Goes when app/proof.cpp arrives.
#include <optional>

#include "app/proof.h"
#include "app/replay.h"
#include "engine/director.h"
#include "levels/level_file.h"
#include "scenes/play/play_layer.h"

namespace perch {
namespace {

class NoProver : public Prover {
public:
    void start(const std::string&) override { done_ = true; }
    ProofProgress progress() override { return {}; }
    std::optional<ProofResult> result() override {
        if (!done_) return std::nullopt;
        done_ = false;
        return ProofResult{ProofVerdict::BadLevel, "", 0, 0, "this build has no prover"};
    }
    void stop() override {}

private:
    bool done_ = false;
};

}  // namespace

std::unique_ptr<Prover> Prover::make() { return std::make_unique<NoProver>(); }

Outcome replayProof(const std::string& levelFileText, const std::string& script) {
    auto def = std::make_shared<levels::LevelDef>();
    std::string error;
    if (!levels::parse_level(levelFileText, "proof", *def, error)) return Outcome::NoLevel;
    std::vector<ScriptTap> taps;
    if (!parseTapScript(script, "proof", taps, error)) return Outcome::NoLevel;
    PlayLayer::MadeRun run;
    run.def = def;
    run.back = [] { return eng::Scene::create(); };
    run.again = run.back;
    return playTapScript(PlayLayer::createMadeScene(std::move(run)), taps).outcome;
}

}  // namespace perch
