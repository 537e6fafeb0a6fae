#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bw {

/// Where the bytes of a table go: a file, or memory for tests and fuzzing.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    /// Takes all `size` bytes or throws bw::Error.
    virtual void Write(const char* data, std::size_t size) = 0;
    /// True when Rewind can take back everything written so far.
    virtual bool CanRewind() const { return false; }
    /// Drops every byte written so far, so that writing starts again where it first began.
    /// Only when CanRewind; throws bw::Error when the bytes cannot be dropped.
    virtual void Rewind() {}
};

/// Appends everything to a string.
class StringSink final : public ByteSink {
  public:
    /// Appends to `out`, which must outlive the sink.
    explicit StringSink(std::string& out) : out_(out), start_(out.size()) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }
    bool CanRewind() const override { return true; }
    /// Leaves `out` as it was before the sink wrote to it.
    void Rewind() override { out_.resize(start_); }

  private:
    std::string& out_;
    std::size_t start_;
};

/// Writes to an open file descriptor (not owned); `name` is the path that messages quote.
class FdSink final : public ByteSink {
  public:
    /// Bytes between two write-back starts: large enough that each start is a big request to
    /// the disk, small enough that little is left for the final sync. Of 2, 4, 8 and 32 MiB,
    /// 8 brought a durable 169 MB table closest to one written without syncs.
    static constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;

    /// Writes to `fd`; failures name `name`. With `writeBack`, the disk starts writing each
    /// kWriteBackStep bytes behind the writer (only meaningful for a regular file). With
    /// `rewindable`, `fd` is a regular file of this run's own, written from its start, that
    /// Rewind may empty.
    FdSink(int fd, std::string name, bool writeBack = false, bool rewindable = false)
        : fd_(fd), name_(std::move(name)), writeBack_(writeBack), rewindable_(rewindable) {}
    void Write(const char* data, std::size_t size) override;
    bool CanRewind() const override { return rewindable_; }
    /// Empties the file and writes again from its start.
    void Rewind() override;

  private:
    void StartWriteBack();

    int fd_;
    std::string name_;
    bool writeBack_;
    bool rewindable_;
    std::uint64_t written_ = 0;       // bytes written through this sink
    std::uint64_t writeBackEnd_ = 0;  // end of the bytes whose write-back has been started
};

/// A large buffer in front of a ByteSink: text is formatted straight into it and leaves in
/// big blocks, so the cost per cell is a bounds check, not a call into the system.
class OutputBuffer {
  public:
    /// Most bytes one Reserve may ask for.
    static constexpr std::size_t kMaxReserve = 8192;

    /// Buffers `capacity` bytes (at least 2 * kMaxReserve) in front of `sink`.
    explicit OutputBuffer(ByteSink& sink, std::size_t capacity = std::size_t{1} << 20);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    /// Room for `size` (at most kMaxReserve) bytes; write them, then Commit the end.
    char* Reserve(std::size_t size) {
        if (capacity_ - used_ < size) Flush();
        return data_.get() + used_;
    }
    /// Marks everything up to `end` (inside the last reservation) as written.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }

    /// Appends bytes as they are.
    void Append(std::string_view bytes);
    /// Appends one byte.
    void Put(char c) {
        *Reserve(1) = c;
        ++used_;
    }

    /// Appends bytes formatted elsewhere: a short run is copied like Append, a long one goes to
    /// the sink as it is, after what is buffered, without a copy.
    void AppendBlock(std::string_view bytes);

    /// Hands everything buffered to the sink.
    void Flush();
    /// The bytes taken and not yet handed to the sink.
    std::string_view Buffered() const { return {data_.get(), used_}; }
    /// Forgets the buffered bytes unwritten and starts counting again from zero, so that the
    /// buffer can hold a new block.
    void Clear() {
        used_ = 0;
        flushed_ = 0;
    }
    /// Bytes taken so far, flushed or not.
    std::uint64_t Size() const { return flushed_ + used_; }

  private:
    ByteSink& sink_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
};

}  // namespace bw
