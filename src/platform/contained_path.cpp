#include "platform/contained_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Confinement {
    // Real, without links and without a trailing '/' (but "/" itself).
    std::string root;
    RefusalReport report = nullptr;
    // Files are opened from threads of their own too (decoding, the sound device).
    std::mutex refusals;
    // One report at a time; a report's own openings may be refused and reported in turn.
    std::recursive_mutex reporting;
    // The last refusal, name and place: a lookup tries a name as given and then under the
    // game's directory, which ends with the name and leads to the same place.
    std::string last_refused_name;
    std::string last_refused;
};

// The confinement in force, held by every opening under way: one that ends meanwhile lives
// until the last of them is done with it.
struct Gate {
    std::mutex mutex;
    std::shared_ptr<Confinement> confinement;
};

Gate& TheGate() {
    static Gate gate;
    return gate;
}

std::shared_ptr<Confinement> Current() {
    Gate& gate = TheGate();
    std::lock_guard<std::mutex> lock(gate.mutex);
    return gate.confinement;
}

// The real place of what the path names (every link followed, "." and ".." gone), or empty
// with errno set.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.empty() ? "." : path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool Inside(const Confinement& confinement, const std::string& real) {
    const std::string& root = confinement.root;
    if (root == "/") return true;
    return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

// `target` is where the name leads: the spellings one lookup tries for a name lead to one place.
int Refuse(Confinement& confinement, const std::string& name, const std::string& target) {
    bool again;
    {
        std::lock_guard<std::mutex> lock(confinement.refusals);
        const std::string& last = confinement.last_refused_name;
        again = target == confinement.last_refused && !last.empty() && name.size() >= last.size() &&
                name.compare(name.size() - last.size(), last.size(), last) == 0;
        confinement.last_refused_name = name;
        confinement.last_refused = target;
    }
    // Outside that lock: the report writes a log line, which opens files of its own.
    if (confinement.report && !again) {
        std::lock_guard<std::recursive_mutex> lock(confinement.reporting);
        confinement.report(name.c_str());
    }
    errno = EACCES;
    return -1;
}

// A descriptor of the real directory `real` (inside the root), reached from the root one
// component at a time without following a link: a link put in the way since the path was
// made real ends the walk instead of leading elsewhere. O_PATH but for the last, which is
// opened readable (for listing it, or syncing it after a rename).
int WalkToDirectory(Confinement& confinement, const std::string& real, const std::string& name) {
    int fd = ::open(confinement.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = confinement.root == "/" ? 1 : confinement.root.size() + 1;
    while (fd >= 0 && start < real.size()) {
        size_t end = real.find('/', start);
        if (end == std::string::npos) end = real.size();
        const std::string part = real.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0 && (error == ELOOP || error == ENOTDIR)) return Refuse(confinement, name, real);
        errno = error;
        fd = next;
    }
    return fd;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string joined = cwd;
    if (joined.back() != '/') joined += '/';
    return joined + path;
}

int OpenForReading(Confinement& confinement, const std::string& path) {
    const std::string real = RealPath(path);
    if (real.empty()) return -1;
    if (!Inside(confinement, real)) return Refuse(confinement, path, real);
    const size_t slash = real.rfind('/');
    const std::string leaf = real.substr(slash + 1);
    if (real == confinement.root || leaf.empty()) {
        errno = EINVAL;
        return -1;
    }
    const int dir = WalkToDirectory(confinement, real.substr(0, slash), path);
    if (dir < 0) return -1;
    const int fd = OpenRegularFileAt(dir, leaf.c_str(), false);
    const int error = errno;
    ::close(dir);
    if (fd < 0 && error == ELOOP) return Refuse(confinement, path, real);
    errno = error;
    return fd;
}

int OpenForWriting(Confinement& confinement, const std::string& path, WriteMode mode) {
    const std::string whole = Absolute(path);
    const size_t slash = whole.rfind('/');
    const std::string leaf = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        errno = EINVAL;
        return -1;
    }
    const std::string parent = RealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash));
    if (parent.empty()) return -1;
    if (!Inside(confinement, parent)) return Refuse(confinement, path, parent + '/' + leaf);
    const int dir = WalkToDirectory(confinement, parent, path);
    if (dir < 0) return -1;
    const int fd = OpenFileForWritingAt(dir, leaf.c_str(), mode);
    const int error = errno;
    ::close(dir);
    errno = error;
    return fd;
}

int OpenDirectory(Confinement& confinement, const std::string& path) {
    const std::string real = RealPath(path);
    if (real.empty()) return -1;
    if (!Inside(confinement, real)) return Refuse(confinement, path, real);
    return WalkToDirectory(confinement, real, path);
}

}  // namespace

bool ConfineFilesTo(const std::string& system_dir, RefusalReport report) {
    std::string root = RealPath(system_dir);
    struct stat st;
    if (root.empty() || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    auto confinement = std::make_shared<Confinement>();
    confinement->root = std::move(root);
    confinement->report = report;
    Gate& gate = TheGate();
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.confinement = std::move(confinement);
    return true;
}

void EndFileConfinement() {
    Gate& gate = TheGate();
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.confinement.reset();
}

bool FilesConfined() { return Current() != nullptr; }

int OpenContained(const std::string& system_path, ContainedUse use, WriteMode mode) {
    if (system_path.empty()) {
        errno = ENOENT;
        return -1;
    }
    const std::shared_ptr<Confinement> confinement = Current();
    if (!confinement) {
        if (use == ContainedUse::Read) return OpenRegularFileAt(AT_FDCWD, system_path.c_str(), true);
        if (use == ContainedUse::Write) return OpenFileForWritingAt(AT_FDCWD, system_path.c_str(), mode);
        return ::open(system_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    const int fd = use == ContainedUse::Read    ? OpenForReading(*confinement, system_path)
                   : use == ContainedUse::Write ? OpenForWriting(*confinement, system_path, mode)
                                                : OpenDirectory(*confinement, system_path);
    // A name refused again after the game has opened something else is reported again.
    if (fd >= 0) {
        const int error = errno;
        std::lock_guard<std::mutex> lock(confinement->refusals);
        confinement->last_refused.clear();
        confinement->last_refused_name.clear();
        errno = error;
    }
    return fd;
}

bool ContainedEntryExists(const std::string& system_path, bool* is_directory) {
    if (is_directory) *is_directory = false;
    if (system_path.empty()) return false;
    const std::shared_ptr<Confinement> confinement = Current();
    const std::string real = confinement ? RealPath(system_path) : system_path;
    if (real.empty()) return false;
    if (confinement && !Inside(*confinement, real)) {
        Refuse(*confinement, system_path, real);
        return false;
    }
    struct stat st;
    if (::stat(real.c_str(), &st) != 0) return false;
    if (is_directory) *is_directory = S_ISDIR(st.st_mode);
    return true;
}

}  // namespace platform
