#include "PlotOutput.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "Error.h"

namespace bw::app {
namespace {

// The folder of the running program, from the kernel rather than from argv[0] or the
// environment, so that no one but the installer decides which module is loaded.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) {
        throw Error("plot: cannot find the folder of this program: " +
                    SystemReason(n < 0 ? errno : ENAMETOOLONG));
    }
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

OffscreenPlots::OffscreenPlots(std::string modulePath) : modulePath_(std::move(modulePath)) {}

OffscreenPlots::~OffscreenPlots() {
    // The module stays loaded: Qt's libraries are not made to be unloaded.
    if (end_ != nullptr) end_();
}

void OffscreenPlots::Load() {
    // The program's folder is a real path, without links, so ".." in the module's path can be
    // taken away by the letters alone.
    const std::string path =
        std::filesystem::path(modulePath_.starts_with('/') ? modulePath_
                                                           : ProgramFolder() + modulePath_)
            .lexically_normal()
            .string();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        throw Error(QuotePath(path) + ": cannot load the plot drawing: " + ::dlerror());
    }
    auto write = reinterpret_cast<WritePlotEntry>(::dlsym(module, kWritePlotEntry));
    auto end = reinterpret_cast<EndPlotsEntry>(::dlsym(module, kEndPlotsEntry));
    if (write == nullptr || end == nullptr) {
        throw Error(QuotePath(path) + ": cannot load the plot drawing: it lacks " +
                    (write == nullptr ? kWritePlotEntry : kEndPlotsEntry));
    }
    write_ = write;
    end_ = end;
}

cli::PlotWriter OffscreenPlots::Writer() {
    return [this](const plot::PlotRequest& request) {
        if (write_ == nullptr) Load();
        std::string error;
        if (!write_(request, error)) throw Error(error);
    };
}

}  // namespace bw::app
