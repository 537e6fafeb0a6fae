// The floor of the whole-process comparison (bench/ratios): the cost of just writing a table's
// bytes. Reads SOURCE into memory, then writes it to OUT with 1 MiB write() calls, as the
// converter's output buffer does, and prints the seconds of the writing alone:
//
//   write_floor SOURCE OUT      ->  "wall 0.123456 cpu 0.100000"
//
// The file is created new (an existing OUT is removed first), so the figure is that of a new
// table.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool ReadAll(const char* path, std::vector<char>& bytes) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUT\n", argv[0]);
        return 2;
    }
    std::vector<char> bytes;
    if (!ReadAll(argv[1], bytes)) {
        std::fprintf(stderr, "write_floor: cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    ::unlink(argv[2]);
    const double wall = Seconds(CLOCK_MONOTONIC);
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "write_floor: cannot create %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(kBlock, bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "write_floor: cannot write %s: %s\n", argv[2],
                         std::strerror(errno));
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        std::fprintf(stderr, "write_floor: cannot close %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::printf("wall %.6f cpu %.6f\n", Seconds(CLOCK_MONOTONIC) - wall,
                Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    return 0;
}
