/*
 * Gives each INPUT its output path, then refuses, before anything is written, any INPUT whose
 * output would overwrite an INPUT and every INPUT that shares its output with another. Each path
 * becomes an Identity: the text it resolves to and, when the file exists, its device and inode.
 * The overwrite check looks each output up among the INPUTs' identities. A union-find then groups
 * INPUTs whose outputs match by text or by id, and every member of a group of two or more is
 * refused. CheckOutputDir is a separate check on the -d folder.
 */
#include "OutputPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <numeric>

#include "Error.h"
#include "LogReader.h"
#include "Options.h"
#include "OutputFile.h"
#include "OutputPath.h"

namespace bw::cli {
namespace {

namespace fs = std::filesystem;

// A path as the file system sees it: resolved, and with its inode when it exists.
struct Identity {
    std::string resolved;
    // Empty when stat or fstat fails, as for an output not yet written; matching then rests on
    // `resolved` alone.
    std::optional<FileId> id;
};

// The file `path` ends up naming once every symbolic link is followed, a dangling one too: a
// table written through a link to a missing file creates that file, which may be another table
// of the batch. Falls back to the path made absolute when it cannot be read.
std::string FollowLinks(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // No absolute path, for example when the current folder is gone: the path is only tidied
    // lexically and no link is followed.
    if (ec) return fs::path(path).lexically_normal().string();
    // As the kernel does, give up after 40 links (a loop).
    for (int hops = 0; hops < 40; ++hops) {
        // Only the parent folder is resolved here, so ".." and links above the last component are
        // followed, while the last component is tested as a link itself on the next lines.
        fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
        if (ec) folder = p.parent_path().lexically_normal();
        p = (folder / p.filename()).lexically_normal();
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link target counts from the link's own folder, and the next pass normalizes
        // it again.
        p = target.is_absolute() ? target : folder / target;
    }
    std::string text = p.string();
    // Drops a trailing slash so "out/" and "out" compare equal, but keeps the root "/" whole (size
    // 1).
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A stream has no path: it is known by its descriptor, and by its file when it is one.
Identity IdentifyStream(int fd) {
    Identity who;
    // Two streams on one descriptor match by this text; a stream matches a named file only through
    // device and inode.
    who.resolved = "(descriptor " + std::to_string(fd) + ")";
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        who.id =
            FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    return who;
}

Identity Identify(const std::string& path, bool isOutput) {
    int fd = -1;
    if (path == kStandardStream) return IdentifyStream(isOutput ? STDOUT_FILENO : STDIN_FILENO);
    // When NamesOwnDescriptor accepts the output path it sets `fd`, and that descriptor is
    // identified instead of a path.
    if (isOutput && NamesOwnDescriptor(path, fd)) return IdentifyStream(fd);
    Identity who;
    who.resolved = FollowLinks(path);
    struct stat st {};
    // stat follows links, so the id is the final file's; a missing file leaves the id empty.
    if (::stat(path.c_str(), &st) == 0) {
        who.id =
            FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    return who;
}

bool SameFile(const Identity& a, const Identity& b) {
    return a.resolved == b.resolved || (a.id && b.id && *a.id == *b.id);
}

struct UnionFind {
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t Find(std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(std::size_t a, std::size_t b) { parent[Find(a)] = Find(b); }
    std::vector<std::size_t> parent;
};

}  // namespace

std::string OutputPathFor(const std::string& input, const std::optional<std::string>& output,
                          const std::optional<std::string>& outputDir, std::string_view extension) {
    // With -o every INPUT gets the same path, so for two or more INPUTs the grouping below refuses
    // them all.
    if (output) return *output;
    const std::string proposal =
        extension == ".txt" ? ProposeOutputPath(input) : ChangeFileExt(input, extension);
    if (!outputDir) return proposal;
    std::string dir = *outputDir;
    // The proposal keeps only its file name: with "-d out", a proposal of "data/a.txt" becomes
    // "out/a.txt".
    if (dir.back() != '/') dir += '/';
    return dir + ExtractFileName(proposal);
}

std::vector<PlannedFile> PlanOutputs(const std::vector<std::string>& inputs,
                                     const std::optional<std::string>& output,
                                     const std::optional<std::string>& outputDir,
                                     std::string_view extension) {
    const std::size_t n = inputs.size();
    std::vector<PlannedFile> plan(n);
    std::vector<Identity> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        plan[i].input = inputs[i];
        plan[i].output = OutputPathFor(inputs[i], output, outputDir, extension);
        in[i] = Identify(plan[i].input, false);
        out[i] = Identify(plan[i].output, true);
    }

    // A table written over an INPUT would destroy a log, or the table of another INPUT.
    std::map<std::string, std::size_t> inputByPath;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> inputById;
    for (std::size_t i = 0; i < n; ++i) {
        // emplace keeps the first index when one file is given twice, so a hit names the earliest
        // such INPUT.
        inputByPath.emplace(in[i].resolved, i);
        if (in[i].id) inputById.emplace(std::pair{in[i].id->device, in[i].id->inode}, i);
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::optional<std::size_t> hit;
        if (auto it = inputByPath.find(out[i].resolved); it != inputByPath.end()) hit = it->second;
        if (!hit && out[i].id) {
            auto it = inputById.find({out[i].id->device, out[i].id->inode});
            if (it != inputById.end()) hit = it->second;
        }
        if (!hit) continue;
        // When the output hits this INPUT's own file, the message names the INPUT itself rather
        // than another one.
        const bool itself = SameFile(in[*hit], in[i]);
        plan[i].refusal =
            QuotePath(plan[i].input) + ": not converted: its table " + QuotePath(plan[i].output) +
            " would overwrite " +
            (itself ? std::string("the INPUT itself") : "the INPUT " + QuotePath(plan[*hit].input));
    }

    // INPUTs whose tables are the same file: writing one after the other would lose the first.
    UnionFind groups(n);
    std::map<std::string, std::size_t> outputByPath;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> outputById;
    for (std::size_t i = 0; i < n; ++i) {
        auto [it, fresh] = outputByPath.emplace(out[i].resolved, i);
        // A match by text or by id joins this INPUT to the first one with that output, so chains
        // of matches merge into one group.
        if (!fresh) groups.Join(i, it->second);
        if (out[i].id) {
            auto [jt, freshId] =
                outputById.emplace(std::pair{out[i].id->device, out[i].id->inode}, i);
            if (!freshId) groups.Join(i, jt->second);
        }
    }
    std::map<std::size_t, std::vector<std::size_t>> members;
    // Groups are collected by their union-find root, and singletons are skipped below.
    for (std::size_t i = 0; i < n; ++i) members[groups.Find(i)].push_back(i);
    for (const auto& [root, group] : members) {
        if (group.size() < 2) continue;
        for (std::size_t i : group) {
            std::string others;
            for (std::size_t j : group) {
                if (j == i) continue;
                others += (others.empty() ? "" : ", ") + QuotePath(plan[j].input);
            }
            // True when every member is this same INPUT file, so the message explains a repeated
            // operand instead of proposing -d.
            const bool twice = std::all_of(group.begin(), group.end(),
                                           [&](std::size_t j) { return SameFile(in[j], in[i]); });
            std::string reason = QuotePath(plan[i].input) + ": not converted: its table " +
                                 QuotePath(plan[i].output) + " is also the table of " + others;
            reason += twice ? " (the same INPUT given more than once)"
                            : "; convert them into different folders with -d/--output-dir";
            // An overwrite refusal from the first pass is kept; the shared-output reason only
            // fills an empty one.
            if (!plan[i].refusal) plan[i].refusal = reason;
        }
    }
    return plan;
}

std::optional<std::string> CheckOutputDir(const std::string& dir) {
    struct stat st {};
    // stat follows links, so a link to a folder passes; errno is read straight after the failed
    // call.
    if (::stat(dir.c_str(), &st) != 0) {
        return "-d/--output-dir: " + QuotePath(dir) + ": " + SystemReason(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "-d/--output-dir: " + QuotePath(dir) + " is not a folder";
    return std::nullopt;
}

}  // namespace bw::cli
