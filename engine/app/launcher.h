// Command line of the `perch` binary: one table of options, the engine's own
// (--help, --version, --device WxH, --headless, --screenshot FILE,
// --dump-scene FILE, --frames N, --data-dir DIR, --verbose, and --sample NAME in a binary
// that has samples) followed by the game's. --help is printed from the table.
// A bad option or value gets a one-line error naming it and exit status 2.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"

namespace eng {

// One entry of the table; the engine's options and the game's are the same kind.
struct CommandLineOption {
    std::string name;   // e.g. "--level"
    std::string value;  // placeholder shown in --help ("" = takes no value)
    std::string help;
    // Takes the value ("" for an option without one). Returns false with
    // `error` set when the value is bad; the error line is then
    // "bad value 'VALUE' for NAME: ERROR" ("option NAME: ERROR" without a value).
    std::function<bool(const std::string& value, std::string& error)> apply;
    // Run once the whole command line is read, for an option that was given
    // (e.g. one that needs another); returns false with `error` set.
    std::function<bool(std::string& error)> check;
    // The value may be left out ("--edit" or "--edit FILE"): the next word
    // is its value unless there is none or it is an option.
    bool optionalValue = false;
};

// What the game calls the entries it adds.
using ExtraOption = CommandLineOption;

using AppFactory = std::function<std::unique_ptr<Application>()>;

// Parses the command line, then runs the app (or, with --sample, an engine
// sample scene; a binary without an app factory runs samples only).
int launch(int argc, char** argv, AppFactory makeApp, std::vector<ExtraOption> extra);

}  // namespace eng
