// Cold starts, process start to exit, as medians of side-by-side runs:
//   bare      bench_sdl_bare: SDL video (dummy driver), a window, one present;
//   frames1   perch --headless --frames 1;
//   attempt   perch --headless --level N --replay <empty script>: one untouched
//             attempt of level N (the countdown runs out, 40.5 s of play).
// It prints each median and its ratio to the bare start.
//
//   bench_cold_start [--runs R] [--level N]   (defaults: 31 runs, level 10)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_cold_start: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&quiet);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_cold_start: %s failed\n", argv[0]);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 31;
    int level = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--level") level = std::atoi(argv[i + 1]);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string dir = PERCH_BIN_DIR;
    char data[] = "/tmp/perch-cold-start-XXXXXX";
    if (!mkdtemp(data)) return 1;
    const std::string script = std::string(data) + "/empty.txt";
    std::ofstream(script) << "# no taps\n";

    const std::vector<std::vector<std::string>> commands = {
        {dir + "/bench_sdl_bare"},
        {dir + "/perch", "--headless", "--frames", "1", "--data-dir", data},
        {dir + "/perch", "--headless", "--level", std::to_string(level), "--replay", script,
         "--data-dir", data},
    };
    const char* names[] = {"bare", "frames1", "attempt"};
    std::vector<std::vector<double>> times(commands.size());
    for (auto& c : commands) runOnce(c);  // warm the page cache
    for (int r = 0; r < runs; ++r)
        for (size_t c = 0; c < commands.size(); ++c) times[c].push_back(runOnce(commands[c]));
    const double bare = median(times[0]);
    for (size_t c = 0; c < commands.size(); ++c) {
        const double m = median(times[c]);
        std::printf("%-8s median %7.2f ms  %5.2fx bare\n", names[c], m, m / bare);
    }
    std::printf("(%d side-by-side runs; attempt = level %d untouched)\n", runs, level);
    std::filesystem::remove_all(data);
    return 0;
}
