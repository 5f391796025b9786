/*
 * Resolves the game's backslash, Windows-1252 paths to real entries on a case-sensitive system,
 * and answers questions about them. SystemSpelling turns a path into the system's form. SystemPath
 * then tries it as is, and otherwise walks its components, looking each missing one up without
 * case through FindEntryNoCase; every public query and listing starts from that result.
 * ExecutableDir and SystemExecutableDir share one readlink of /proc/self/exe, computed once, in
 * narrow and in system text. The wildcard matcher and the case-insensitive comparison fold only
 * ASCII letters.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/contained_path.h"
#include "platform/dir_scan.h"
#include "platform/windows1252.h"

namespace platform {
namespace {

// Only 'A'..'Z' change; bytes above 127, the Windows-1252 letters, compare as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// An empty path is false without a system call; stat follows links, so a link to a missing target
// counts as absent.
bool Exists(const std::string& system_path) {
    struct stat st;
    return !system_path.empty() && ::stat(system_path.c_str(), &st) == 0;
}

// Declared ahead because SystemSpelling, defined before it, calls it.
const std::string& SystemExecutableDir();

// '/' for '\' and UTF-8 for Windows-1252: how the system spells the path as written. The
// executable's directory at its start is kept as the system spells it: its narrow text may have
// lost letters of other scripts, and a '\' in it is a letter of a name there.
std::string SystemSpelling(std::string_view path) {
    const std::string& narrow_dir = ExecutableDir();
    if (path.size() >= narrow_dir.size() && path.compare(0, narrow_dir.size(), narrow_dir) == 0)
        return SystemExecutableDir() + SystemSpelling(path.substr(narrow_dir.size()));
    // "data\Maps\Ice.bsp" becomes "data/Maps/Ice.bsp" before the text conversion.
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return Windows1252ToUtf8(slashed);
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty components are dropped, so "/a//b/" gives {"a", "b"}; leading and trailing slashes are
    // lost here, and SystemPath restores them. The condition start <= size lets the last
    // component, which has no slash after it, be pushed before start passes the end.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The entry of a directory (system spelling) whose name equals `name` without case, or empty.
std::string FindEntryNoCase(const std::string& dir, const std::string& name, PathReads* reads) {
    const int fd = OpenDirectoryFd(dir);
    if (fd < 0) return {};
    // Counted only once the directory has opened; FindEntryNoCaseAt adds the entries it reads.
    if (reads) ++reads->directories;
    std::string found = FindEntryNoCaseAt(fd, name, reads ? &reads->entries : nullptr);
    ::close(fd);
    return found;
}

const std::string& SystemExecutableDir() {
    static const std::string dir = [] {
        // Whatever its length: a buffer that the link fills may have cut it.
        std::string exe(PATH_MAX, '\0');
        // readlink returns a byte count with no terminator; the loop doubles the buffer until the
        // count is below its size.
        ssize_t n;
        while ((n = ::readlink("/proc/self/exe", exe.data(), exe.size())) >= ssize_t(exe.size())) exe.resize(exe.size() * 2);
        // A failed read, or a name without '/', falls back to "./"; otherwise "/opt/g/bin/game"
        // gives "/opt/g/bin/", with the slash kept.
        if (n <= 0) return std::string("./");
        exe.resize(size_t(n));
        size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }();
    return dir;
}

std::vector<std::string> ListEntries(std::string_view dir, std::string_view pattern, bool directories_only) {
    std::vector<std::string> names;
    // The directory is resolved and opened through OpenContained; when that fails, the list is
    // empty.
    const int fd = OpenContained(SystemPath(dir), ContainedUse::Directory);
    if (fd < 0) return names;
    ForEachEntryAt(fd, [&](const char* entry, EntryKind kind) {
        if (directories_only && kind != EntryKind::Directory) return;
        // Each system name is turned into narrow text before matching, so the pattern is compared
        // in the same text the caller gave.
        std::string name = Utf8ToWindows1252(entry);
        if (MatchWildcard(pattern, name)) names.push_back(std::move(name));
    });
    ::close(fd);
    // Names equal without case fall back to a byte compare, so "A.txt" sorts before "a.txt" and
    // the order never depends on the directory's own order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = CompareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace

const std::string& ExecutableDir() {
    // Computed once, from the same readlink result as SystemExecutableDir.
    static const std::string dir = Utf8ToWindows1252(SystemExecutableDir());
    return dir;
}

bool ChangeToExecutableDir() { return ::chdir(SystemExecutableDir().c_str()) == 0; }

bool ChangeDirectory(std::string_view path) {
    // The directory is entered through the descriptor with fchdir, so it is the very directory
    // OpenContained opened; the descriptor is closed whether or not the change worked.
    const int fd = OpenContained(SystemPath(path), ContainedUse::Directory);
    const bool changed = fd >= 0 && ::fchdir(fd) == 0;
    if (fd >= 0) ::close(fd);
    return changed;
}

std::string SystemPath(std::string_view path, PathReads* reads) {
    std::string native = SystemSpelling(path);
    // A path that exists as spelled returns at once without reading any directory, and an empty
    // one returns empty.
    if (native.empty() || Exists(native)) return native;

    const bool absolute = native[0] == '/';
    std::string resolved = absolute ? "/" : "";
    std::vector<std::string> parts = SplitComponents(native);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = resolved + part;
        // "." and ".." are kept as written, with no lookup. Example: "/g/DATA/x" with "/g/data/x"
        // on disk. "/g" exists, "/g/DATA" does not, the entry "data" is found in "/g/", and
        // "/g/data/x" then exists.
        if (part == "." || part == ".." || Exists(candidate)) {
            resolved = candidate;
        } else {
            std::string match = FindEntryNoCase(resolved, part, reads);
            if (match.empty()) {
                // Nothing of that name: keep the rest as written.
                for (size_t j = i; j < parts.size(); ++j) {
                    resolved += parts[j];
                    if (j + 1 < parts.size()) resolved += '/';
                }
                return resolved;
            }
            resolved += match;
        }
        // A separator goes only between components; a trailing one is restored below when the
        // input had one.
        if (i + 1 < parts.size()) resolved += '/';
    }
    if (native.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
    return resolved;
}

std::string ResolvePath(std::string_view path) { return Utf8ToWindows1252(SystemPath(path)); }


bool PathExists(std::string_view path) { return ContainedEntryExists(SystemPath(path)); }

bool IsDirectory(std::string_view path) {
    bool directory = false;
    return ContainedEntryExists(SystemPath(path), &directory) && directory;
}

bool IsRegularFile(std::string_view path) {
    // A file that can be opened for reading through OpenContained counts; the descriptor is closed
    // at once.
    const int fd = OpenContained(SystemPath(path), ContainedUse::Read);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

bool RemoveFile(std::string_view path) {
    std::string p = SystemPath(path);
    // An empty resolved path fails without calling remove.
    return !p.empty() && std::remove(p.c_str()) == 0;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    // Only patterns longer than one character lose the dot, so "." alone stays a literal that
    // matches only the name ".".
    if (pattern.size() > 1 && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos) return false;
        pattern.remove_suffix(1);
    }
    // star and mark hold the last '*' and the name position it was tried at. On a mismatch the
    // star swallows one more character and matching resumes after it. For "*.bsp" against
    // "a.b.bsp", the star grows from "" to "a" to "a.b" before ".bsp" matches the rest.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Once the name runs out, only trailing stars, skipped just above, may remain; so an empty
    // pattern matches only an empty name.
    return p == pattern.size();
}

std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern) {
    return ListEntries(dir, pattern, false);
}

std::vector<std::string> ListSubDirectories(std::string_view dir, std::string_view pattern) {
    return ListEntries(dir, pattern, true);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        // Compared as unsigned, so bytes above 127 sort after ASCII; when one name is a prefix of
        // the other, the shorter comes first.
        if (x != y) return (unsigned char)x < (unsigned char)y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test answers unequal lengths without walking the text.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace platform
