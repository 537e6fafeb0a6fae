/*
 * Runs a test program with posix_spawn and collects its result. Standard input comes from
 * /dev/null, and stderr goes to a file in a fresh TempDir held by the RunningProgram. Stdout goes
 * to that TempDir too, unless the caller names a path. WaitProgram reaps the child and reads the
 * captured files back. RunProgram does both in sequence. Callers may also start a program, act
 * while it runs, and then wait.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

// The child inherits the test process's environment.
extern char** environ;

namespace bw::test {

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& stdoutPath) {
    // Outputs go to files rather than pipes, so a chatty program can never block on a full pipe.
    RunningProgram running;
    running.capture = std::make_unique<TempDir>();
    // WaitProgram reads stdout back only when it went to the TempDir; otherwise result.out stays
    // empty.
    running.outCaptured = stdoutPath.empty();
    const std::string outPath = stdoutPath.empty() ? running.capture->file("stdout") : stdoutPath;
    const std::string errPath = running.capture->file("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads standard input sees end of file instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // File actions run in order, so the three opens above resolve against the parent's working
    // directory, and only then does the child change folder.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    // words keeps the strings alive while argv holds pointers into them; argv[0] is the program
    // path and a null pointer ends the list.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // posix_spawn does not search PATH, so program must be a path.
    const int rc =
        posix_spawn(&running.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Released before the possible throw, so a failed start does not leak it.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    return running;
}

ProgramResult WaitProgram(RunningProgram& running) {
    int status = 0;
    // Retried when a signal interrupts the wait.
    while (waitpid(running.pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    ProgramResult result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // A death by signal is reported as 128 plus its number, like a shell's $?: SIGTERM (15) gives
    // 143.
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    if (running.outCaptured) {
        const auto out = ReadFile(running.capture->file("stdout"));
        result.out.assign(out.begin(), out.end());
    }
    const auto err = ReadFile(running.capture->file("stderr"));
    result.err.assign(err.begin(), err.end());
    return result;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& stdoutPath) {
    // running owns the capture folder, which must outlive the reads in WaitProgram.
    RunningProgram running = StartProgram(program, args, cwd, stdoutPath);
    return WaitProgram(running);
}

}  // namespace bw::test
