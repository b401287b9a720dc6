/*
 * Hands the engine's launcher a GameApp factory and the game's own options.
 */
#include <memory>

#include "app/game_app.h"
#include "app/options.h"
#include "engine/app/launcher.h"

int main(int argc, char** argv) {
    return eng::launch(
        argc, argv, [] { return std::make_unique<GameApp>(); }, perch::gameOptions());
}
