#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace platform {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool Exists(const std::string& p) {
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without case, or empty.
std::string FindEntryNoCase(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (EqualNoCase(e->d_name, name)) {
            found = e->d_name;
            if (found == name) break;  // an exact match wins over other spellings
        }
    }
    ::closedir(d);
    return found;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

const std::string& ExecutableDir() {
    static const std::string dir = [] {
        char buf[PATH_MAX + 1];
        ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
        if (n <= 0) return std::string("./");
        std::string exe(buf, size_t(n));
        size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }();
    return dir;
}

std::string ToNativePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string ResolvePath(std::string_view path) {
    std::string native = ToNativePath(path);
    if (native.empty() || Exists(native)) return native;

    const bool absolute = native[0] == '/';
    std::string resolved = absolute ? "/" : "";
    std::vector<std::string> parts = SplitComponents(native);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = resolved + part;
        if (part == "." || part == ".." || Exists(candidate)) {
            resolved = candidate;
        } else {
            std::string match = FindEntryNoCase(resolved.empty() ? "." : resolved, part);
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
        if (i + 1 < parts.size()) resolved += '/';
    }
    if (native.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
    return resolved;
}

bool PathExists(std::string_view path) { return Exists(ResolvePath(path)); }

bool IsDirectory(std::string_view path) {
    struct stat st;
    std::string p = ResolvePath(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(std::string_view path, const char* mode) {
    std::string p = ResolvePath(path);
    if (p.empty()) return nullptr;
    return std::fopen(p.c_str(), mode);
}

bool RemoveFile(std::string_view path) {
    std::string p = ResolvePath(path);
    return !p.empty() && std::remove(p.c_str()) == 0;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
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
    return p == pattern.size();
}

std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern) {
    std::vector<std::string> names;
    std::string d = ResolvePath(dir);
    DIR* handle = ::opendir(d.empty() ? "." : d.c_str());
    if (!handle) return names;
    while (dirent* e = ::readdir(handle)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (MatchWildcard(pattern, name)) names.emplace_back(name);
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = CompareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace platform
