#pragma once

#include <optional>
#include <string>

#include "LogReader.h"

namespace bw {

/// The file a table is written into. A regular file (or a new one) is written as an unnamed
/// file in the target's folder where the file system allows it (otherwise as a hidden
/// temporary file there), synced, and put in the target's place only by Commit, which syncs
/// the folder too: after a crash or a power cut the target holds either its old bytes or the
/// whole table, and a killed run leaves no file behind. A stream (standard output,
/// /dev/stdout, /dev/fd/N, a pipe, a FIFO, a character device) cannot be replaced that way and
/// is written in place. A block device is refused.
class OutputFile {
  public:
    /// Prepares to write `path`, refusing a folder, a block device, a read-only file, a dangling
    /// symbolic link and the file `input` (the open log, also through links). "/dev/stdout",
    /// "/dev/stderr", "/dev/fd/N" and "/proc/self/fd/N" write to the descriptor the program
    /// already has, so that a shell's `>>` appends. A FIFO is opened without waiting for a
    /// reader; the wait for one ends when a stop is asked for (Stop.h). `sync` false skips the
    /// syncs, for throwaway tables. Throws bw::Error naming `path`.
    OutputFile(const std::string& path, const std::optional<FileId>& input, bool sync = true);
    /// Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Descriptor to write the table to.
    int Fd() const { return fd_; }
    /// The path as the user gave it, for messages.
    const std::string& Path() const { return path_; }
    /// True when the target is written in place (a stream).
    bool Direct() const { return direct_; }
    /// True when the disk should start writing the table while it is being written: it is to be
    /// synced, or it replaces a file, where the file system flushes it at the rename anyway.
    bool WantsEarlyWriteBack() const { return !direct_ && (sync_ || replacing_); }

    /// Syncs the table, closes it checking that everything reached it, puts it in the target's
    /// place and syncs the folder. A failure of any step is a write error.
    void Commit();

  private:
    void OpenStream(int mode);
    void OpenDescriptor(int fd);
    void OpenTemporary(bool exists, unsigned mode);
    void LinkIntoPlace();

    std::string path_;        // as given
    std::string target_;      // the file that ends up holding the table (links resolved)
    std::string tempPath_;    // the named temporary file, once there is one
    bool direct_ = false;     // written in place
    bool unnamed_ = false;    // an O_TMPFILE not yet linked anywhere
    bool replacing_ = false;  // a file of that name exists
    bool sync_ = true;
    int fd_ = -1;
    bool committed_ = false;
};

/// True when `path` names a descriptor the program already holds ("/dev/stdout",
/// "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N"); sets `fd` to it.
bool NamesOwnDescriptor(const std::string& path, int& fd);

}  // namespace bw
