/*
 * Runs a program in a forked child, with standard input from /dev/null, standard output and error
 * sent to files in a temporary folder, and an optional folder, file-size limit and user set before
 * exec. A close-on-exec pipe tells the parent whether exec happened. The child writes its errno
 * there when any step up to exec fails, while a successful exec closes the write end with nothing
 * written. The parent then polls waitpid with a growing pause until the program ends, or kills it
 * at the time bound, and reads both capture files only after that.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "LogBuilder.h"

namespace bw::test {
namespace {

std::string Slurp(const std::string& path) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// errno is saved before write can change it, and _exit skips atexit handlers and the stdio buffers
// copied from the parent.
[[noreturn]] void ReportAndExit(int reportFd) {
    const int err = errno;
    (void)!::write(reportFd, &err, sizeof err);
    ::_exit(127);
}

// Runs in the forked child: only calls that are safe between fork and exec.
[[noreturn]] void StartProgram(const char* program, char* const* argv, const char* cwd, int outFd,
                               int errFd, int reportFd, const ChildOptions& options) {
    auto fail = [reportFd] { ReportAndExit(reportFd); };
    const int nullFd = ::open("/dev/null", O_RDONLY);
    // dup2 clears close-on-exec on descriptors 0, 1 and 2, so the capture files opened with
    // O_CLOEXEC survive exec while their originals close.
    if (nullFd < 0 || ::dup2(nullFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) fail();
    if (cwd != nullptr && ::chdir(cwd) != 0) fail();
    if (options.fileSizeLimit) {
        // Ignored signals stay ignored across exec, so the program sees the failed write.
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are equal, so the program cannot raise its own limit.
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail();
    }
    if (options.user) {
        const gid_t group = static_cast<gid_t>(*options.user);
        // Groups and group id are dropped before the user id, since a process that is no longer
        // root could not change them afterwards; the group id used is the user id's number.
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*options.user) != 0) {
            fail();
        }
    }
    ::execv(program, argv);
    // Reached only when execv fails; its errno goes to the parent.
    ReportAndExit(reportFd);
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int report[2];
    if (outFd < 0 || errFd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot prepare to run " + program);
    }

    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork to run " + program);
    if (pid == 0) {
        StartProgram(program.c_str(), argv.data(),
                     options.cwd.empty() ? nullptr : options.cwd.c_str(), outFd, errFd, report[1],
                     options);
    }
    ::close(report[1]);
    ::close(outFd);
    ::close(errFd);

    ChildResult result;
    int startErrno = 0;
    // Blocks until the child reports or exec closes the pipe's write end; the read can only see
    // end of file because the parent's own copy of that end was closed above.
    const ssize_t got = ::read(report[0], &startErrno, sizeof startErrno);
    ::close(report[0]);
    result.started = got != static_cast<ssize_t>(sizeof startErrno);
    if (!result.started) result.startErrno = startErrno;

    // Polled rather than waited for, so that a program that hangs can be killed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // The pause doubles from 200 µs up to a cap of 20 ms: 200, 400, ... 12800, then 20000.
    auto pause = std::chrono::microseconds(200);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed for " + program);
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The blocking wait reaps the killed child, so status records SIGKILL.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    // exitCode keeps -1 when a signal ended the program.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

std::string Describe(const ChildResult& result) {
    if (!result.started) return std::string("not started: ") + std::strerror(result.startErrno);
    if (result.timedOut) return "killed at the time bound";
    if (result.signal != 0) return "ended by signal " + std::to_string(result.signal);
    return "exit code " + std::to_string(result.exitCode);
}

}  // namespace bw::test
