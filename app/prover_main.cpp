// The page's prover: a program of its own beside the game, run in a Web
// Worker (engine/platform/web/prover_pre.js writes its files and calls it),
// so that the page keeps drawing its frames while a level is proven. It
// proves one level a call and tells the page as it goes, in messages:
//
//   {type: "progress", fraction, tried, best}  after every batch of runs
//   {type: "found", script, score}             each better win's script
//   {type: "result", verdict, script, score, stars, why}   at the end
//
// (`verdict` is a perch::ProofVerdict as a number.) The page stops a proof by
// ending the worker: it keeps the last win it was told of
// (app/prover_worker.cpp).
#include <emscripten.h>

#include "app/proof.h"
#include "engine/base/file_utils.h"

extern "C" EMSCRIPTEN_KEEPALIVE void perch_prover_run(const char* levelFileText) {
    eng::FileUtils::getInstance()->setSearchPaths({PERCH_ASSETS_DIR});
    perch::ProofHooks hooks;
    hooks.progress = [](const perch::ProofProgress& p) {
        EM_ASM({ postMessage({type : 'progress', fraction : $0, tried : $1, best : $2}); }, p.fraction, p.tried,
               p.bestScore);
    };
    hooks.found = [](const std::string& script, int score) {
        EM_ASM({ postMessage({type : 'found', script : UTF8ToString($0), score : $1}); }, script.c_str(), score);
    };
    const perch::ProofResult r = perch::prove(levelFileText, hooks);
    EM_ASM(
        {
            postMessage({
                type : 'result',
                verdict : $0,
                script : UTF8ToString($1),
                score : $2,
                stars : $3,
                why : UTF8ToString($4)
            });
        },
        static_cast<int>(r.verdict), r.script.c_str(), r.score, r.stars, r.why.c_str());
}
