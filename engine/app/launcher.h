// Command line of the `perch` binary. The engine knows the generic options
// (--help, --version, --device WxH, --headless, --screenshot FILE,
// --dump-scene FILE, --frames N, --data-dir DIR, --sample NAME); the game adds
// its own. A bad option or value gets a one-line error naming it and exit
// status 2.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"

namespace eng {

struct ExtraOption {
    std::string name;   // e.g. "--level"
    std::string value;  // placeholder shown in --help ("" = takes no value)
    std::string help;
    // Returns false with `error` set when the value is bad.
    std::function<bool(const std::string& value, std::string& error)> apply;
    // Run once the whole command line is read, for an option that was given
    // (e.g. one that needs another); returns false with `error` set.
    std::function<bool(std::string& error)> check;
};

using AppFactory = std::function<std::unique_ptr<Application>()>;

// Parses the command line, then runs the app (or an engine sample scene).
int launch(int argc, char** argv, AppFactory makeApp, std::vector<ExtraOption> extra);

}  // namespace eng
