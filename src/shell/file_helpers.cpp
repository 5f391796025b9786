/*
 * Path, file and directory utilities for the shell. Bounded copies all go through CopyText, so
 * over-long text is truncated rather than written past a buffer. The executable's directory
 * anchors data-file resolution, the shortcut file and the confinement of file access.
 * GetNextFileMatching keeps its listing and the working directory it left in static state across
 * calls, and the path splitters treat '\' and '/' alike through LastComponent.
 */
#include "shell/file_helpers.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/contained_path.h"
#include "platform/file_open.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/windows1252.h"
#include "shell/log.h"

namespace {

// The start of the last component of a path that may use either separator.
const char* LastComponent(const char* path) {
    // "a\\b/c.txt" gives "c.txt"; a path ending in a separator gives the empty text at its end,
    // and one with no separator is returned whole.
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    return last;
}

}  // namespace

void CopyText(char* out, size_t out_size, const char* text) {
    // A null or zero-sized output is left untouched, and a null text copies as empty.
    if (!out || out_size == 0) return;
    if (!text) text = "";
    size_t n = std::strlen(text);
    // With out_size 4, "hello" becomes "hel" plus the terminator.
    if (n >= out_size) n = out_size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

std::string GetExeDir() { return platform::ExecutableDir(); }

const char* GetExeDirCached() { return platform::ExecutableDir().c_str(); }

void ChdirToExeDir() {
    if (!platform::ChangeToExecutableDir()) std::fprintf(stderr, "Can't change to %s\n", platform::ExecutableDir().c_str());
}

namespace {

void ReportRefusedName(const char* name) {
    // The name is converted with platform::Utf8ToWindows1252 before it is logged.
    LogError("%s is refused: the game opens no file outside its own directory.", platform::Utf8ToWindows1252(name).c_str());
}

}  // namespace

bool ConfineToExeDir() {
    // ReportRefusedName becomes the callback for each refused name; the directory is passed in the
    // system's path form.
    if (platform::ConfineFilesTo(platform::SystemPath(platform::ExecutableDir()), ReportRefusedName)) return true;
    LogError("Can't find the game's directory %s.", platform::ExecutableDir().c_str());
    return false;
}

bool FileExistsOnDisk(const char* path) {
    if (!path || !path[0]) return false;
    // Existence is tested by opening for binary read, so a file that exists but cannot be opened
    // counts as absent.
    FILE* f = platform::OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool ReadFileInto(char* buffer, const char* path, size_t byte_count) {
    FILE* f = platform::OpenFile(path, "r");
    if (!f) return false;
    size_t n = std::fread(buffer, 1, byte_count, f);
    (void)n;
    std::fclose(f);
    return true;
}

void AppendTextToFile(const char* text, const char* path) {
    if (!text || !text[0] || !path || !path[0]) return;
    // Append mode, so successive calls build the file up; a null or empty text or path writes
    // nothing.
    FILE* f = platform::OpenFile(path, "ab");
    if (!f) {
        LogError("Can't open %s to write", path);
        return;
    }
    std::fputs(text, f);
    std::fclose(f);
}

std::string ResolveDataFile(const char* path) {
    // Example: "data\\map.dat" missing from the working directory becomes the executable's
    // directory followed by "data\\map.dat", without testing that this path exists.
    if (FileExistsOnDisk(path)) return path;
    return std::string(GetExeDirCached()) + path;
}

std::string InternetShortcutPath() { return platform::ExecutableDir() + "temp.url"; }

void WriteInternetShortcut(const char* address) {
    const std::string path = InternetShortcutPath();
    platform::RemoveFile(path);
    AppendTextToFile("[InternetShortcut]\n", path.c_str());
    std::string line = std::string("URL=http://") + (address ? address : "") + "\n";
    AppendTextToFile(line.c_str(), path.c_str());
}

bool GetNextFileMatching(const char* dir, const char* pattern, char* out, size_t out_size) {
    // This state carries one listing across calls: while it iterates, a call hands out the next
    // saved name and ignores dir and pattern, so a new listing starts only after the old one has
    // returned false.
    static bool iterating = false;
    static char saved_dir[4096];
    static std::vector<std::string> entries;
    static size_t next = 0;

    auto stop = [] {
        // Returns to the working directory saved when the listing began and resets, so the next
        // call starts a fresh listing.
        if (::chdir(saved_dir) != 0) LogError("Error switching to dir %s, can't get files with wildcard.", saved_dir);
        iterating = false;
        entries.clear();
        next = 0;
    };

    if (!iterating) {
        if (!::getcwd(saved_dir, sizeof saved_dir)) {
            LogError("Error getting working directory.");
            saved_dir[0] = 0;
        }
        // A null dir or a failed change returns false before iterating is set, so the next call
        // starts over.
        if (!dir || !platform::ChangeDirectory(dir)) {
            LogMsg("Error switching to dir %s, can't get files with wildcard.", dir);
            return false;
        }
        // The matching names are read once, at the first call; later calls only hand them out in
        // order.
        entries = platform::ListDirectory(".", pattern);
        next = 0;
        iterating = true;
    }
    if (next >= entries.size()) {
        stop();
        return false;
    }
    CopyText(out, out_size, entries[next++].c_str());
    return true;
}

const char* GetDirPart(const char* path) {
    // The result lives in this static 256-byte buffer, overwritten by each call, and the path is
    // cut to 255 characters before splitting.
    static char buf[256];
    CopyText(buf, sizeof buf, path);
    size_t n = std::strlen(buf);
    // Examples: "a\\b\\c.txt" gives "a\\b"; "a/b/" is returned as is; "c.txt", with no separator,
    // is returned whole.
    if (n > 0 && (buf[n - 1] == '\\' || buf[n - 1] == '/')) return buf;
    char* last = nullptr;
    for (char* p = buf; *p; ++p)
        if (*p == '\\' || *p == '/') last = p;
    if (last) *last = 0;
    return buf;
}

bool GetFileNamePart(char* out, const char* path, size_t out_size) {
    const char* name = LastComponent(path);
    CopyText(out, out_size, name);
    // True only when the path had a separator: "dir/x.png" copies "x.png" and gives true, while
    // "x.png" gives false.
    return name != path;
}

std::string WithExtension(const std::string& path, const char* ext) {
    const char* name = LastComponent(path.c_str());
    // The first dot of the last component, so directory dots are ignored: "v1.2/a.b.c" with "png"
    // gives "v1.2/a.png", "a" gives "a.png", and a null ext gives "a.".
    const char* dot = std::strchr(name, '.');
    std::string result(path, 0, dot ? size_t(dot - path.c_str()) : path.size());
    result += '.';
    result += ext ? ext : "";
    return result;
}

void ChangeExtension(char* path, const char* ext, size_t path_size) {
    // Builds the new path as a std::string and copies it back, truncated to path_size.
    CopyText(path, path_size, WithExtension(path, ext).c_str());
}

bool HasExtension(const char* path, const char* ext) {
    if (!path || !path[0] || !ext) return false;
    const char* dot = std::strchr(LastComponent(path), '.');
    if (!dot) return false;
    // The text from the first dot is compared whole and without case: "a.tar.gz" matches ".tar.gz"
    // and ".TAR.GZ" but not ".gz".
    return StringEqualNoCase(dot, ext);
}

bool StringEqualNoCase(const char* a, const char* b) {
    // Two nulls are equal; a null and a text are not.
    if (!a || !b) return a == b;
    return platform::EqualNoCase(a, b);
}

void ShowShellExecuteError(void* /*owner*/, int result, const char* file, const char* address) {
    // A result above 32 shows nothing; 2 and 31 get texts of their own, and any other result the
    // general one.
    if (result > 32) return;
    if (!file) file = "";
    if (!address) address = "";
    // snprintf cuts any message longer than this buffer.
    char text[1024];
    if (result == 2)
        std::snprintf(text, sizeof text, "Could not find the file %s in the current dir.\n\nPoint your browser to %s instead.\n",
                      file, address);
    else if (result == 31)
        std::snprintf(text, sizeof text,
                      "Your system doesn't know how to handle .URL files.  (pre  Win98?)\n\nPoint your browser to %s instead.\n",
                      address);
    else
        std::snprintf(text, sizeof text,
                      "Your system had an unknown error opening the link.\n\nPoint your browser to %s instead.\n", address);
    platform::ShowMessageBox("Error", text, platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}
