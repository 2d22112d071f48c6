// The window program timed from the outside, for bench/bench_table.sh, one run a call:
//
//   korvis_window_timing first-paint COMMAND...
//       from starting COMMAND to its window's first paint: "ms T", then "cpuMs T": the
//       processor time of the whole run, which ends right after that paint
//   korvis_window_timing exit COMMAND...
//       COMMAND reads its source; from its close request, once the load is Ready, to the end
//       of its process: "ms T", then "leftovers N": what it left in its temporary folder
//
// COMMAND runs with KORVIS_TIMING_PROBE set (src/shell/timing_probe.h), which makes it report
// those moments on the monotonic clock, and with temporary, configuration and runtime folders
// of its own, fresh and removed afterwards. It opens its window wherever the environment says.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int timeoutMs = 300'000;

double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Run
{
    double startMs = 0;
    double endMs = 0;
    int status = 0;
    double processorMs = 0;
    std::string errors;
};

// Runs `command` to its end with the probe `probe`, its standard error kept.
std::optional<Run> runProbed(const char *probe, char **command, const std::filesystem::path &folder)
{
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return std::nullopt;
    Run run;
    run.startMs = monotonicMs();
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        setenv("KORVIS_TIMING_PROBE", probe, 1);
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    close(errors[1]);
    pollfd readable{errors[0], POLLIN, 0};
    char buffer[4096];
    const double deadline = run.startMs + timeoutMs;
    for (;;) {
        const int wait = int(deadline - monotonicMs());
        if (wait <= 0 || poll(&readable, 1, wait) <= 0) {
            kill(child, SIGKILL);
            run.errors += "(timed out)\n";
            break;
        }
        const ssize_t got = read(errors[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.errors.append(buffer, size_t(got));
    }
    close(errors[0]);
    rusage usage{};
    wait4(child, &run.status, 0, &usage);
    run.endMs = monotonicMs();
    const auto ms = [](const timeval &time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    run.processorMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}

// The value of the line "NAME value" that the probe wrote.
std::optional<double> moment(const std::string &errors, const std::string &name)
{
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ' ', 0) == 0)
            return std::strtod(line.c_str() + name.size() + 1, nullptr);
    }
    return std::nullopt;
}

int usage()
{
    std::fputs("usage: korvis_window_timing first-paint|exit COMMAND...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const std::string what = argv[1];
    if (what != "first-paint" && what != "exit")
        return usage();
    const bool firstPaint = what == "first-paint";

    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvis-window-timing-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "tmp");
    std::filesystem::create_directory(folder / "config");
    // Qt wants its runtime folder private.
    mkdir((folder / "runtime").c_str(), 0700);

    const std::optional<Run> run =
        runProbed(firstPaint ? "first-paint" : "close-after-load", argv + 2, folder);
    const auto leftovers = std::distance(std::filesystem::directory_iterator(folder / "tmp"),
                                         std::filesystem::directory_iterator());
    std::filesystem::remove_all(folder);
    if (!run) {
        std::perror("korvis_window_timing");
        return 1;
    }
    const std::optional<double> reported =
        moment(run->errors, firstPaint ? "firstPaintMs" : "closeRequestMs");
    if (!reported || !WIFEXITED(run->status) || WEXITSTATUS(run->status) != 0) {
        std::fprintf(stderr, "%s did not report its %s or failed:\n%s", argv[2],
                     firstPaint ? "first paint" : "close request", run->errors.c_str());
        return 1;
    }
    if (firstPaint)
        std::printf("ms %.1f\ncpuMs %.1f\n", *reported - run->startMs, run->processorMs);
    else
        std::printf("ms %.1f\nleftovers %ld\n", run->endMs - *reported, long(leftovers));
    return 0;
}
