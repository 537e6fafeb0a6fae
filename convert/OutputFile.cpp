#include "OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "Error.h"

namespace bw {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what, int err) {
    throw Error(QuotePath(path) + ": " + what + ": " + SystemReason(err));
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

// Creates a new file beside `target` under a name no one else uses. The mode 0666 lets the
// kernel apply the umask and the folder's default permissions, as for any new file.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Kept short of NAME_MAX whatever the target's name.
    const std::string name = NameOf(target).substr(0, 200);
    const std::string stem = FolderOf(target) + "/." + name + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            Fail(target, "cannot name a temporary file", errno);
        }
        std::string candidate = stem;
        for (unsigned char r : random) candidate += kLetters[r % (sizeof kLetters - 1)];
        candidate += ".tmp";
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            tempPath = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) Fail(target, "cannot create the table", errno);
    }
    Fail(target, "cannot create the table", EEXIST);
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const std::optional<FileId>& input)
    : path_(path), target_(path) {
    if (path.empty()) throw Error("cannot write the table: no output file is named");

    struct stat linkSt {};
    const bool exists = ::lstat(path.c_str(), &linkSt) == 0;
    if (!exists && errno != ENOENT) Fail(path, "cannot write the table", errno);

    struct stat st {};
    if (exists && ::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            throw Error(QuotePath(path) +
                        ": cannot write the table: it is a symbolic link to a missing file");
        }
        Fail(path, "cannot write the table", errno);
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            throw Error(QuotePath(path) + ": cannot write the table: it is a folder");
        }
        if (input && input->device == static_cast<std::uint64_t>(st.st_dev) &&
            input->inode == static_cast<std::uint64_t>(st.st_ino)) {
            throw Error(QuotePath(path) +
                        ": cannot write the table: it is the open log file itself; choose "
                        "another output file");
        }
        // A file the user may not write stays protected, although the folder would let a
        // rename replace it.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail(path, "cannot write the table", errno);
        }
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) Fail(path, "cannot write the table", errno);
            return;
        }
        // Through a link, the file the link points to gets the table and the link stays.
        if (S_ISLNK(linkSt.st_mode)) target_ = RealPath(path);
    }

    fd_ = CreateTemporary(target_, tempPath_);
    // A replaced file keeps its permissions, as it would if it were rewritten in place.
    if (exists && ::fchmod(fd_, st.st_mode & 07777) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempPath_.c_str());
        Fail(path, "cannot give the table the permissions of the file it replaces", err);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void OutputFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    // close reports write errors that a network or quota-limited file system delays until then.
    if (::close(fd) != 0) Fail(path_, "cannot write the table", errno);
    if (!tempPath_.empty() && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        Fail(path_, "cannot put the table in place", errno);
    }
    committed_ = true;
}

}  // namespace bw
