#pragma once

#include <optional>
#include <string>

#include "LogReader.h"

namespace bw {

/// The file a table is written into. For a regular file (or a new one) that is a temporary file
/// in the target's folder, put in the target's place only by Commit, so that the target holds
/// either its old bytes or a whole table. A device or pipe cannot be replaced that way and is
/// written directly.
class OutputFile {
  public:
    /// Prepares to write `path`, refusing a folder, a read-only file, a dangling symbolic link
    /// and the file `input` (the open log, also through links). Throws bw::Error naming `path`.
    OutputFile(const std::string& path, const std::optional<FileId>& input);
    /// Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Descriptor to write the table to.
    int Fd() const { return fd_; }
    /// The path as the user gave it, for messages.
    const std::string& Path() const { return path_; }
    /// True when the target is written directly (a device or pipe).
    bool Direct() const { return tempPath_.empty(); }

    /// Closes the file, checking that everything reached it, and puts it in the target's place.
    void Commit();

  private:
    std::string path_;      // as given
    std::string target_;    // the file that ends up holding the table (links resolved)
    std::string tempPath_;  // empty when writing directly
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace bw
