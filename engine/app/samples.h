// Engine sample scenes (the engine without the game: physics, particles,
// ...), run by name with `--sample NAME` in a binary that has some: the
// launcher offers the option only then. engine/samples/ builds them into
// perch_samples; the game's binary has none.
//
// Register a sample before eng::launch parses the command line, e.g. with a
// registrar object at namespace scope:
//
//   static const bool registered = eng::registerSample("physics", [] { return makeScene(); });
//
// Such a registrar must sit in a .cpp file that the binary links anyway (a
// file of a static library that nothing references is left out by the linker).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Scene;
using SampleFactory = std::function<std::unique_ptr<Scene>()>;

// Returns true so it can initialise a static; a second registration of a name replaces the first.
bool registerSample(const std::string& name, SampleFactory factory);
// Registered names, sorted.
std::vector<std::string> sampleNames();
// Null when no sample has that name.
SampleFactory findSample(const std::string& name);

}  // namespace eng
