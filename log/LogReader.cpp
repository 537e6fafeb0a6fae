#include "LogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "Error.h"
#include "Stop.h"

namespace bw {
namespace {

// Small enough to stay in the core's own cache: read() copies into it and the frames are copied
// out of it right after, and a buffer of 1 MiB made both copies go to memory (8 ms more of a
// 51 MB log's 12 ms of reading).
constexpr std::size_t kReadBufferSize = std::size_t{1} << 17;
constexpr std::size_t kMinReadBufferSize = 4096;

}  // namespace

FileSource::FileSource(const std::string& path) : path_(path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below as not a regular file.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw Error(QuotePath(path) + ": cannot open: " + SystemReason(errno));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        throw Error(QuotePath(path) + ": cannot open: " + SystemReason(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(QuotePath(path) + ": cannot open: " +
                    (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    id_ = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    size_ = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        throw Error(QuotePath(path_) + ": cannot read: " + SystemReason(errno));
    }
}

void ByteSource::SeekTo(std::uint64_t offset) {
    throw Error("a stream cannot go back to offset " + std::to_string(offset));
}

void FileSource::SeekTo(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw Error(QuotePath(path_) + ": cannot go back to offset " + std::to_string(offset) +
                    ": " + SystemReason(errno));
    }
}

std::size_t StreamSource::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) {
            ThrowIfStopped();
            continue;
        }
        throw Error(QuotePath(name_) + ": cannot read: " + SystemReason(errno));
    }
}

std::size_t MemorySource::Read(void* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemorySource::SeekTo(std::uint64_t offset) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
}

LogReader::LogReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    // Small logs get a small buffer; a file that grows while it is read still works, it just
    // takes more reads.
    const std::uint64_t hint = source_->SizeHint();
    capacity_ = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(hint, kMinReadBufferSize, kReadBufferSize));
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
}

std::size_t LogReader::Fill(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (begin_ == end_) {
            if (atEnd_) break;
            bufferStart_ += end_;
            begin_ = 0;
            end_ = source_->Read(buffer_.get(), capacity_);
            if (end_ == 0) {
                atEnd_ = true;
                break;
            }
        }
        const std::size_t n = std::min(size - done, end_ - begin_);
        std::memcpy(out + done, buffer_.get() + begin_, n);
        begin_ += n;
        done += n;
    }
    position_ += done;
    return done;
}

std::size_t LogReader::ReadHeaderBytes(std::uint8_t* out) {
    return Fill(out, kHeaderSize);
}

void LogReader::SetCurveCount(int curveCount) {
    frameBytes_ =
        static_cast<std::size_t>(std::clamp(curveCount, 0, kFrameCapacity)) * sizeof(float);
}

void LogReader::RestartFrames() {
    // While the buffer still holds the start of the log (a log of up to its size), the frames
    // are read again from it: no system call, and the very bytes of the first reading.
    if (bufferStart_ == 0 && end_ >= kHeaderSize) {
        begin_ = kHeaderSize;
    } else {
        source_->SeekTo(kHeaderSize);
        bufferStart_ = kHeaderSize;
        begin_ = 0;
        end_ = 0;
        atEnd_ = false;
    }
    position_ = kHeaderSize;
}

std::size_t LogReader::ReadFrame(float* out) {
    if (frameBytes_ == 0) return 0;
    // A whole frame in the buffer, as nearly every frame is, goes straight to `out`.
    if constexpr (std::endian::native == std::endian::little) {
        if (end_ - begin_ >= frameBytes_) {
            std::memcpy(out, buffer_.get() + begin_, frameBytes_);
            begin_ += frameBytes_;
            position_ += frameBytes_;
            return frameBytes_;
        }
    }
    std::uint8_t raw[kFrameCapacity * sizeof(float)];
    const std::size_t got = Fill(raw, frameBytes_);
    // Samples are little-endian on disk; only whole samples are taken.
    const std::size_t samples = got / sizeof(float);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, raw, samples * sizeof(float));
    } else {
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint32_t u;
            std::memcpy(&u, raw + i * 4, 4);
            u = __builtin_bswap32(u);
            std::memcpy(out + i, &u, 4);
        }
    }
    return got;
}

}  // namespace bw
