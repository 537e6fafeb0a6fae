#include "OutputBuffer.h"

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
    }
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
