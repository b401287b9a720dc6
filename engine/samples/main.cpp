// perch_samples: the engine's sample scenes, run by name with the launcher's
// options (`perch_samples --sample physics`, `--headless --screenshot ...`).
// The game's own binary has none of them.
#include "engine/app/launcher.h"

int main(int argc, char** argv) { return eng::launch(argc, argv, nullptr, {}); }
