#include "engine/app/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/samples.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/store/store.h"

namespace eng {
namespace {

bool parseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseDevice(const std::string& s, Size& out) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long w, h;
    if (!parseInt(s.substr(0, x), 1, 16384, w) || !parseInt(s.substr(x + 1), 1, 16384, h))
        return false;
    out = Size(static_cast<float>(w), static_cast<float>(h));
    return true;
}

// True when `path` can be written (created, or overwritten), without leaving a file behind.
bool canWrite(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return true;
    }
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

bool usableDir(const std::string& dir, std::string& why) {
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (!cur.empty()) ::mkdir(cur.c_str(), 0755);
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        why = std::string("cannot create the folder: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "not a folder";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void printHelp(const std::vector<ExtraOption>& extra) {
    std::printf(
        "Usage: perch [options]\n"
        "\n"
        "  --help               show this help and exit\n"
        "  --version            show the version and exit\n"
        "  --device WxH         device frame size in points (default 768x1024)\n"
        "  --headless           no window: render offscreen, no sound (fixed 1/60 s frames)\n"
        "  --screenshot FILE    write the last frame as a PNG, then quit\n"
        "  --dump-scene FILE    write the last frame's nodes and bodies as JSON, then quit\n"
        "  --frames N           run N frames of 1/60 s, then quit\n"
        "  --data-dir DIR       folder of the saved progress (default %s)\n"
        "  --sample NAME        run an engine sample scene instead of the game\n",
        defaultDataDir().c_str());
    for (const auto& e : extra) {
        std::string head = e.name + (e.value.empty() ? "" : " " + e.value);
        std::printf("  %-20s %s\n", head.c_str(), e.help.c_str());
    }
    auto names = sampleNames();
    if (!names.empty()) {
        std::printf("\nSamples:");
        for (const auto& n : names) std::printf(" %s", n.c_str());
        std::printf("\n");
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "perch: %s\n", message.c_str());
    return 2;
}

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
    LaunchOptions o;
    std::string sample;
    std::vector<const ExtraOption*> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string name = arg, value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        auto needsValue = [&] {
            return fail("option " + shownText(name) + " needs a value (see --help)");
        };
        auto noValue = [&] { return fail("option " + shownText(name) + " takes no value"); };

        if (name == "--help" || name == "-h") {
            printHelp(extra);
            return 0;
        } else if (name == "--version") {
            std::printf("perch %s\n", PERCH_VERSION);
            return 0;
        } else if (name == "--headless") {
            if (inlineValue) return noValue();
            o.headless = true;
        } else if (name == "--device") {
            if (!takeValue()) return needsValue();
            if (!parseDevice(value, o.device))
                return fail("bad value '" + shownText(value) +
                            "' for --device (expected WxH, e.g. 768x1024)");
        } else if (name == "--screenshot") {
            if (!takeValue()) return needsValue();
            std::string why;
            if (value.empty() || !canWrite(value, why))
                return fail("cannot write the screenshot '" + shownText(value) +
                            "': " + (why.empty() ? "empty path" : why));
            o.screenshot = value;
        } else if (name == "--dump-scene") {
            if (!takeValue()) return needsValue();
            std::string why;
            if (value.empty() || !canWrite(value, why))
                return fail("cannot write the scene dump '" + shownText(value) +
                            "': " + (why.empty() ? "empty path" : why));
            o.dumpScene = value;
        } else if (name == "--frames") {
            if (!takeValue()) return needsValue();
            long n;
            if (!parseInt(value, 1, INT_MAX, n))
                return fail("bad value '" + shownText(value) +
                            "' for --frames (expected a whole number >= 1)");
            o.frames = static_cast<int>(n);
        } else if (name == "--data-dir") {
            if (!takeValue()) return needsValue();
            std::string why;
            if (value.empty() || !usableDir(value, why))
                return fail("cannot use the data folder '" + shownText(value) +
                            "': " + (why.empty() ? "empty path" : why));
            o.dataDir = value;
        } else if (name == "--sample") {
            if (!takeValue()) return needsValue();
            if (!findSample(value)) {
                std::string known;
                for (const auto& n : sampleNames()) known += (known.empty() ? "" : ", ") + n;
                return fail("unknown sample '" + shownText(value) +
                            "' (known: " + (known.empty() ? "none" : known) + ")");
            }
            sample = value;
        } else {
            const ExtraOption* match = nullptr;
            for (const auto& e : extra)
                if (e.name == name) match = &e;
            if (!match) return fail("unknown option '" + shownText(arg) + "' (see --help)");
            if (match->value.empty()) {
                if (inlineValue) return noValue();
                value.clear();
            } else if (!takeValue()) {
                return needsValue();
            }
            std::string error;
            if (match->apply && !match->apply(value, error)) {
                if (match->value.empty()) return fail("option " + name + ": " + error);
                return fail("bad value '" + shownText(value) + "' for " + name +
                            (error.empty() ? "" : ": " + error));
            }
            given.push_back(match);
        }
    }
    for (const ExtraOption* e : given) {
        std::string error;
        if (e->check && !e->check(error)) return fail("option " + e->name + ": " + error);
    }
    std::unique_ptr<Application> app;
    if (!sample.empty())
        app = std::make_unique<SampleApp>(findSample(sample));
    else
        app = makeApp();
    if (!app) return fail("the app could not be created");
    return app->run(o);
}

}  // namespace eng
