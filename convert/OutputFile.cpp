#include "OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>

#include "Error.h"
#include "Stop.h"

namespace bw {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what, int err) {
    throw Error(QuotePath(path) + ": " + what + ": " + SystemReason(err));
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw Error(QuotePath(path) + ": cannot write the table: " + why);
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) Fail(path, "cannot resolve the link to write the table", errno);
    return real.get();
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new name beside `target` that no one else uses: `create` makes the file under a candidate
// name and returns false when the name is taken.
template <typename Create>
std::string UnusedName(const std::string& target, Create&& create) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Kept short of NAME_MAX whatever the target's name.
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            Fail(target, "cannot name a temporary file", errno);
        }
        std::string candidate = stem;
        for (unsigned char r : random) candidate += kLetters[r % (sizeof kLetters - 1)];
        candidate += ".tmp";
        if (create(candidate)) return candidate;
    }
    Fail(target, "cannot create the table", EEXIST);
}

// An unnamed file can be given a name only through /proc without special privileges.
std::string ProcFdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

bool SameFile(const struct stat& st, const std::optional<FileId>& input) {
    return input && input->device == static_cast<std::uint64_t>(st.st_dev) &&
           input->inode == static_cast<std::uint64_t>(st.st_ino);
}

[[noreturn]] void RefuseInput(const std::string& path) {
    Refuse(path, "it is the open log file itself; choose another output file");
}

// A failed sync is a write error, except where the file kind has nothing to sync.
bool SyncFailed(int fd) {
    return ::fsync(fd) != 0 && errno != EINVAL;
}

}  // namespace

bool NamesOwnDescriptor(const std::string& path, int& fd) {
    if (path == "/dev/stdout") {
        fd = STDOUT_FILENO;
        return true;
    }
    if (path == "/dev/stderr") {
        fd = STDERR_FILENO;
        return true;
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        const char* first = path.data() + prefix.size();
        const char* last = path.data() + path.size();
        int n = -1;
        const auto [ptr, ec] = std::from_chars(first, last, n);
        if (ec == std::errc() && ptr == last && n >= 0 && *first != '+') {
            fd = n;
            return true;
        }
    }
    return false;
}

OutputFile::OutputFile(const std::string& path, const std::optional<FileId>& input, bool sync)
    : path_(path), target_(path), sync_(sync) {
    if (path.empty()) throw Error("cannot write the table: no output file is named");

    int own = -1;
    if (NamesOwnDescriptor(path, own)) {
        struct stat st {};
        if (::fstat(own, &st) != 0) Fail(path, "cannot write the table", errno);
        if (S_ISDIR(st.st_mode)) Refuse(path, "it is a folder");
        if (S_ISBLK(st.st_mode)) Refuse(path, "it is a block device; refused to protect the disk");
        if (SameFile(st, input)) RefuseInput(path);
        // The program's own descriptor keeps its offset and O_APPEND: `-o /dev/stdout >> f`
        // appends to f instead of replacing it.
        fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) Fail(path, "cannot write the table", errno);
        direct_ = true;
        return;
    }

    struct stat linkSt {};
    const bool exists = ::lstat(path.c_str(), &linkSt) == 0;
    if (!exists && errno != ENOENT) Fail(path, "cannot write the table", errno);

    struct stat st {};
    if (exists && ::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) Refuse(path, "it is a symbolic link to a missing file");
        Fail(path, "cannot write the table", errno);
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) Refuse(path, "it is a folder");
        // Writing a table over a disk destroys it; no table is ever meant for one.
        if (S_ISBLK(st.st_mode)) Refuse(path, "it is a block device; refused to protect the disk");
        if (SameFile(st, input)) RefuseInput(path);
        // A file the user may not write stays protected, although the folder would let a
        // rename replace it.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail(path, "cannot write the table", errno);
        }
        if (!S_ISREG(st.st_mode)) {
            OpenStream(S_ISFIFO(st.st_mode) ? O_NONBLOCK : 0);
            return;
        }
        // Through a link, the file the link points to gets the table and the link stays.
        if (S_ISLNK(linkSt.st_mode)) target_ = RealPath(path);
    }
    OpenTemporary(exists, st.st_mode & 07777);
}

void OutputFile::OpenStream(int mode) {
    direct_ = true;
    for (;;) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | mode);
        if (fd_ >= 0) break;
        // A FIFO that no one reads yet: wait for a reader, a little at a time, so that a stop
        // ends the wait.
        if (errno != ENXIO || (mode & O_NONBLOCK) == 0)
            Fail(path_, "cannot write the table", errno);
        ThrowIfStopped();
        const timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
    }
    // Blocking writes from here; a stop interrupts them (EINTR) and the sink checks for it.
    if ((mode & O_NONBLOCK) != 0) {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            Fail(path_, "cannot write the table", errno);
        }
    }
}

void OutputFile::OpenTemporary(bool exists, unsigned mode) {
    replacing_ = exists;
    // The mode 0666 lets the kernel apply the umask and the folder's default permissions, as for
    // any new file.
    if (CanLinkUnnamedFiles()) {
        fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed_ = fd_ >= 0;
    }
    // No unnamed files on this file system (or no /proc to link them): a named one, which a
    // crash can leave behind.
    if (fd_ < 0) {
        tempPath_ = UnusedName(target_, [&](const std::string& candidate) {
            fd_ =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ >= 0) return true;
            if (errno != EEXIST) Fail(path_, "cannot create the table", errno);
            return false;
        });
    }
    // A replaced file keeps its permissions, as it would if it were rewritten in place.
    if (exists && ::fchmod(fd_, mode) != 0) {
        Fail(path_, "cannot give the table the permissions of the file it replaces", errno);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void OutputFile::LinkIntoPlace() {
    const std::string source = ProcFdPath(fd_);
    // A new table gets its name in one step, so that nothing but the whole table ever appears.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        unnamed_ = false;
        return;
    }
    if (errno != EEXIST) Fail(path_, "cannot put the table in place", errno);
    // A table to replace: a name of its own first, then a rename over the old one.
    tempPath_ = UnusedName(target_, [&](const std::string& candidate) {
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            return true;
        }
        if (errno != EEXIST) Fail(path_, "cannot put the table in place", errno);
        return false;
    });
    unnamed_ = false;
}

void OutputFile::Commit() {
    if (!direct_ && sync_ && SyncFailed(fd_)) Fail(path_, "cannot write the table", errno);
    if (unnamed_) LinkIntoPlace();
    const int fd = fd_;
    fd_ = -1;
    // close reports write errors that a network or quota-limited file system delays until then.
    if (::close(fd) != 0) Fail(path_, "cannot write the table", errno);
    if (direct_) {
        committed_ = true;
        return;
    }
    if (!tempPath_.empty() && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        Fail(path_, "cannot put the table in place", errno);
    }
    committed_ = true;
    // The new name is only durable once the folder is: until then a power cut can bring back the
    // old table, or none.
    if (sync_) {
        const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) Fail(path_, "cannot write the table", errno);
        const bool failed = SyncFailed(folder);
        const int err = errno;
        ::close(folder);
        if (failed) Fail(path_, "cannot write the table", err);
    }
}

}  // namespace bw
