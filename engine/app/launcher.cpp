/*
 * Turns the command line into launch options and runs the app or a sample with them. The options
 * form one table whose entries carry their own parsing: each is applied as its word is read,
 * writing into a shared launch record, and the checks follow once all words are read. Errors come
 * back as one line of text that is printed with exit status 2. The entries hold references to the
 * record and to the table itself, so both must stay in place until the reading is over.
 */
#include "engine/app/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/app/samples.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/base/parse_int.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/store/store.h"

namespace eng {
namespace {

// Splits at the first 'x': "768x1024" gives 768 and 1024, each limited to 1..16384. `out` is
// written only when both halves parse, so a bad value leaves the size as it was.
bool parseDevice(const std::string& s, Size& out) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    int w, h;
    if (!parseInt(s.substr(0, x), 1, 16384, w) || !parseInt(s.substr(x + 1), 1, 16384, h))
        return false;
    out = Size(static_cast<float>(w), static_cast<float>(h));
    return true;
}

// True when `path` can be written (created, or overwritten), without leaving a file behind.
bool canWrite(const std::string& path, std::string& why) {
    // O_EXCL makes the open succeed only when the file did not exist, so the unlink below can
    // remove nothing but the file just made. Without it an existing file would be deleted by the
    // test.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return true;
    }
    // Something is there already: it must be a regular file with write permission, so a folder or
    // a device is refused. It is not opened, and its contents stay as they are.
    if (errno == EEXIST) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(path.c_str(), W_OK) == 0)
            return true;
        why = "not a writable file";
        return false;
    }
    why = std::strerror(errno);
    return false;
}

// --screenshot and --dump-scene: a file that can be written.
bool takeOutputPath(const std::string& path, std::string& to, std::string& error) {
    std::string why;
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    if (!canWrite(path, why)) {
        error = "cannot be written (" + why + ")";
        return false;
    }
    to = path;
    return true;
}

// --data-dir: a folder, made if missing, that can be written, whose files'
// paths stay within the system's limit.
bool takeDataDir(const std::string& dir, std::string& to, std::string& error) {
    if (dir.empty()) {
        error = "empty path";
        return false;
    }
    if (!storeFolderFits(dir, error)) return false;
    makeDirs(dir);
    // (made now, the folder's real path may be longer than the one given)
    if (!storeFolderFits(dir, error)) return false;
    // Looks at what is really there instead of asking makeDirs: the path may have existed before,
    // and may be a plain file.
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        error = std::string("cannot create the folder: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "not a folder";
        return false;
    }
    // Making files in a folder takes both write and search permission on it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    to = dir;
    return true;
}

std::string knownSamples() {
    std::string known;
    for (const auto& n : sampleNames()) known += (known.empty() ? "" : ", ") + n;
    return known.empty() ? "none" : known;
}

void printHelp(const std::vector<CommandLineOption>& table) {
    std::printf("Usage: perch [options]\n\n");
    for (const auto& e : table) {
        // A required value shows as "--device WxH", an optional one in brackets, as "--edit
        // [FILE]". Heads are padded to 20 columns; a longer one pushes its help text to the right.
        std::string head = e.name + (e.value.empty() ? "" : e.optionalValue ? " [" + e.value + "]" : " " + e.value);
        std::printf("  %-20s %s\n", head.c_str(), e.help.c_str());
    }
    if (!sampleNames().empty()) std::printf("\nSamples: %s\n", knownSamples().c_str());
}

// Returns the status as well, so that a caller can print and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "perch: %s\n", message.c_str());
    return 2;
}

// What the engine's options fill in.
struct Launch {
    LaunchOptions options;
    std::string sample;
    bool answered = false;  // --help or --version: nothing to run
};

// The engine's part of the table. --help prints `table`, the whole of it.
std::vector<CommandLineOption> engineOptions(Launch& l,
                                             const std::vector<CommandLineOption>& table) {
    LaunchOptions& o = l.options;
    // Wraps a printing function as an option that ends the launch: readCommandLine sees `answered`
    // right after the call and returns 0.
    auto answer = [&l](auto print) {
        return [&l, print](const std::string&, std::string&) {
            print();
            l.answered = true;
            return true;
        };
    };
    std::vector<CommandLineOption> t = {
        {"--help", "", "show this help and exit", answer([&table] { printHelp(table); })},
        {"--version", "", "show the version and exit",
         answer([] { std::printf("perch %s\n", PERCH_VERSION); })},
        {"--device", "WxH", "device frame size in points (default 768x1024)",
         [&o](const std::string& v, std::string& error) {
             if (parseDevice(v, o.device)) return true;
             error = "expected WxH, e.g. 768x1024";
             return false;
         }},
        {"--headless", "", "no window: render offscreen, no sound (fixed 1/60 s frames)",
         [&o](const std::string&, std::string&) {
             o.headless = true;
             return true;
         }},
        {"--screenshot", "FILE", "write the last frame as a PNG, then quit",
         [&o](const std::string& v, std::string& error) {
             return takeOutputPath(v, o.screenshot, error);
         }},
        {"--dump-scene", "FILE", "write the last frame's nodes and bodies as JSON, then quit",
         [&o](const std::string& v, std::string& error) {
             return takeOutputPath(v, o.dumpScene, error);
         }},
        {"--frames", "N", "run N frames of 1/60 s, then quit",
         [&o](const std::string& v, std::string& error) {
             // The lower limit of 1 keeps the default of -1 free to mean that no count was given.
             if (parseInt(v, 1, INT_MAX, o.frames)) return true;
             error = "expected a whole number >= 1";
             return false;
         }},
        {"--data-dir", "DIR", "folder of the saved progress (default " + defaultDataDir() + ")",
         [&o](const std::string& v, std::string& error) {
             return takeDataDir(v, o.dataDir, error);
         }},
        {"--verbose", "", "show the debug log on stderr (as PERCH_LOG=debug does)",
         [](const std::string&, std::string&) {
             setDebugLog(true);
             return true;
         }},
    };
    if (!sampleNames().empty())
        t.push_back({"--sample", "NAME", "run an engine sample scene instead of the game",
                     [&l](const std::string& v, std::string& error) {
                         if (!findSample(v)) {
                             error = "no such sample (known: " + knownSamples() + ")";
                             return false;
                         }
                         l.sample = v;
                         return true;
                     }});
    return t;
}

const CommandLineOption* findOption(const std::vector<CommandLineOption>& table,
                                    const std::string& name) {
    // The first match wins. The engine's entries stand before the added ones, so an added entry
    // with the same name would not be reached.
    for (const auto& e : table)
        if (e.name == name) return &e;
    return nullptr;
}

// Hands each option of the command line to its entry ("--name value" or
// "--name=value"), then runs the checks of those given. -1 to go on with the
// launch; else the exit status (2 after an error line, 0 after --help).
int readCommandLine(int argc, char** argv, const std::vector<CommandLineOption>& table,
                    const Launch& l) {
    // Points into `table`, which must therefore not grow or move while the command line is read.
    // An option given twice is listed twice, and its check runs twice.
    std::vector<const CommandLineOption*> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string name = arg, value;
        // Only words that begin with "--" are split, and at the first '=': "--screenshot=a=b.png"
        // gives the value "a=b.png".
        const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (name == "-h") name = "--help";
        const CommandLineOption* e = findOption(table, name);
        if (!e) return fail("unknown option '" + shownText(arg) + "' (see --help)");
        if (e->value.empty() && eq != std::string::npos)
            return fail("option " + shownText(name) + " takes no value");
        if (!e->value.empty() && eq == std::string::npos && e->optionalValue &&
            (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)) {
            // no value given: "" stands for none
        } else if (!e->value.empty() && eq == std::string::npos) {
            if (i + 1 >= argc)
                return fail("option " + shownText(name) + " needs a value (see --help)");
            // Steps past the value, so that the loop does not read it as an option.
            value = argv[++i];
        }
        std::string error;
        if (e->apply && !e->apply(value, error)) {
            if (e->value.empty()) return fail("option " + name + ": " + error);
            return fail("bad value '" + shownText(value) + "' for " + name +
                        (error.empty() ? "" : ": " + error));
        }
        // Words after --help are not looked at and no check runs, but an error in an earlier word
        // has already ended the launch with 2.
        if (l.answered) return 0;
        given.push_back(e);
    }
    // Waits until every option is applied, so a check that depends on another option works in
    // whichever order the two were given.
    for (const CommandLineOption* e : given) {
        std::string error;
        if (e->check && !e->check(error)) return fail("option " + e->name + ": " + error);
    }
    return -1;
}

// Runs one sample scene as an app. The scene is made only when launching finishes, not in the
// constructor; a factory that gives no scene makes the launch report failure.
class SampleApp : public Application {
public:
    explicit SampleApp(SampleFactory f) : factory_(std::move(f)) {}
    bool applicationDidFinishLaunching() override {
        auto scene = factory_();
        if (!scene) return false;
        Director::getInstance()->runWithScene(std::move(scene));
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }

private:
    SampleFactory factory_;
};

}  // namespace

int launch(int argc, char** argv, AppFactory makeApp, std::vector<ExtraOption> extra) {
    Launch l;
    std::vector<CommandLineOption> table;
    // Passes the still empty table by reference: --help reads it only when applied, by which time
    // it holds the engine's entries and the added ones.
    table = engineOptions(l, table);
    table.insert(table.end(), std::make_move_iterator(extra.begin()),
                 std::make_move_iterator(extra.end()));
    if (const int status = readCommandLine(argc, argv, table, l); status >= 0) return status;
    std::unique_ptr<Application> app;
    // A named sample goes before the app factory. Its name was looked up when the option was
    // applied, so findSample has a factory to give here.
    if (!l.sample.empty())
        app = std::make_unique<SampleApp>(findSample(l.sample));
    else if (makeApp)
        app = makeApp();
    else
        return fail("name the sample to run: --sample NAME (known: " + knownSamples() + ")");
    if (!app) return fail("the app could not be created");
    return app->run(l.options);
}

}  // namespace eng
