#include "OutputBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Error.h"
#include "Stop.h"

namespace bw {

void FdSink::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // A stop interrupts a write that waits for a slow reader; anything else retries.
            if (errno == EINTR) {
                ThrowIfStopped();
                continue;
            }
            throw Error(QuotePath(name_) + ": cannot write the table: " + SystemReason(errno));
        }
        if (n == 0) {
            throw Error(QuotePath(name_) +
                        ": cannot write the table: the file takes no more bytes");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    if (writeBack_ && written_ - writeBackEnd_ >= kWriteBackStep) StartWriteBack();
}

void FdSink::Rewind() {
    if (!rewindable_) return;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        throw Error(QuotePath(name_) + ": cannot write the table: " + SystemReason(errno));
    }
    written_ = 0;
    writeBackEnd_ = 0;
}

void FdSink::StartWriteBack() {
    // The final fsync would otherwise find the whole table dirty and wait for all of it while
    // the processor idles; started here, the disk writes while the next blocks are formatted.
    // SYNC_FILE_RANGE_WRITE only queues the pages, it does not wait for them. A failure is left
    // to the final fsync, which reports every write error, so the start is advisory only.
    const std::uint64_t end = written_ - written_ % kWriteBackStep;
    ::sync_file_range(fd_, static_cast<off64_t>(writeBackEnd_),
                      static_cast<off64_t>(end - writeBackEnd_), SYNC_FILE_RANGE_WRITE);
    writeBackEnd_ = end;
}

OutputBuffer::OutputBuffer(ByteSink& sink, std::size_t capacity)
    : sink_(sink), capacity_(std::max(capacity, 2 * kMaxReserve)) {
    data_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void OutputBuffer::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kMaxReserve);
        char* p = Reserve(n);
        std::memcpy(p, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void OutputBuffer::AppendBlock(std::string_view bytes) {
    // A copy costs less than an extra call into the system for a few kilobytes.
    if (bytes.size() <= kMaxReserve) {
        Append(bytes);
        return;
    }
    Flush();
    flushed_ += bytes.size();
    sink_.Write(bytes.data(), bytes.size());
}

void OutputBuffer::Flush() {
    if (used_ == 0) return;
    // Counted as flushed before the write, so that a failed write is not retried by a later
    // flush; the caller abandons the table on the error anyway.
    const std::size_t n = used_;
    used_ = 0;
    flushed_ += n;
    sink_.Write(data_.get(), n);
}

}  // namespace bw
