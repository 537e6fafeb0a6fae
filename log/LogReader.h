#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogHeader.h"

namespace bw {

/// Where the bytes of a log come from: a file or, for tests and fuzzing, memory.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// Reads up to `size` bytes at the current position; returns the count, 0 at the end.
    /// Throws bw::Error when the read fails.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    /// Bytes the source expects to deliver in all, when known; sizes the read buffer.
    virtual std::uint64_t SizeHint() const { return UINT64_MAX; }
    /// True when the source can go back to an earlier offset (SeekTo).
    virtual bool CanSeek() const { return false; }
    /// Goes to `offset` from the start, so that the next Read starts there. Throws bw::Error
    /// when that fails or the source cannot go back.
    virtual void SeekTo(std::uint64_t offset);
};

/// Identity of a file on disk, so that an output can be told apart from the input it came from.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

/// A log file opened for reading; the descriptor is kept at full width and closed on destruction.
class FileSource final : public ByteSource {
  public:
    /// Opens `path` read-only. Throws bw::Error when it cannot be opened or is not a regular file.
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t Read(void* buffer, std::size_t size) override;
    std::uint64_t SizeHint() const override { return size_; }
    bool CanSeek() const override { return true; }
    void SeekTo(std::uint64_t offset) override;
    /// Device and inode of the open file.
    FileId Id() const { return id_; }

  private:
    std::string path_;
    int fd_ = -1;
    FileId id_;
    std::uint64_t size_ = 0;
};

/// A log read from a stream (standard input, a pipe) once, front to back, as the pass reads
/// any log. The descriptor is not owned. A read that waits ends when a stop is asked for.
class StreamSource final : public ByteSource {
  public:
    /// Reads from `fd`; messages quote `name`.
    StreamSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    std::size_t Read(void* buffer, std::size_t size) override;

  private:
    int fd_;
    std::string name_;
};

/// Bytes held in memory, read front to back.
class MemorySource final : public ByteSource {
  public:
    /// Takes the bytes to read.
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    std::uint64_t SizeHint() const override { return bytes_.size(); }
    bool CanSeek() const override { return true; }
    void SeekTo(std::uint64_t offset) override;

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

/// Reads a log strictly front to back: the header once, then one frame after another.
/// Frames arrive through a large buffer, so a frame costs a copy, not a system call.
class LogReader {
  public:
    /// Wraps a source positioned at offset 0.
    explicit LogReader(std::unique_ptr<ByteSource> source);

    /// Reads up to 512 header bytes; returns how many arrived (fewer only at the end of the file).
    std::size_t ReadHeaderBytes(std::uint8_t* out);

    /// Sets the frame size in samples; call once, after the header.
    void SetCurveCount(int curveCount);

    /// Reads the next frame into `out` (room for the curve count). Returns the number of bytes
    /// that arrived: the whole frame, fewer when the file ends inside it, or 0 after the end.
    /// Samples that did not arrive are left as they were in `out`.
    std::size_t ReadFrame(float* out);

    /// Bytes consumed so far, counted from offset 0.
    std::uint64_t Position() const { return position_; }

    /// True when the frames can be read once more from the first (RestartFrames): a file or
    /// memory, not a stream.
    bool CanRestartFrames() const { return source_->CanSeek(); }

    /// Goes back to the first frame, as after the header. A log that the read buffer holds
    /// whole is read again from the buffer. Throws bw::Error when the source cannot go back.
    void RestartFrames();

  private:
    std::size_t Fill(std::uint8_t* out, std::size_t size);

    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t bufferStart_ = 0;  // the offset of the buffer's first byte in the log
    bool atEnd_ = false;
    std::size_t frameBytes_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace bw
