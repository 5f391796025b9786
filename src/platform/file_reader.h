#pragma once
// The one reader of every file the game reads, whoever asks for it: the game's own code, or a
// library on the game's behalf (fonts, sounds, images, models, the archive), and the system's
// own files the game looks up (the faces fontconfig finds, the MIDI sound font).
// - Only a regular file is read. The open never waits (a FIFO or a device is found out on the
//   opened descriptor, without blocking on it), so a name swapped for a FIFO cannot hang a load.
// - The whole file is read into memory the game owns, and a library is handed those bytes,
//   never the file's name and never a mapping of it: a file rewritten, shrunk or replaced while
//   the game uses what it read changes nothing the game holds (a mapped file that shrinks is a
//   bus error at the next read of it).
// - What the game's data, a mod, a script or the player names goes through the gate that keeps
//   it inside the game's directory (contained_path.h); the system's own files are read by the
//   same rules outside it.
// Every function here may be called from any thread at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PathReads;

enum class ReadResult {
    Ok,
    Missing,   // no entry of that name
    Refused,   // no regular file (a FIFO, a device, a directory), or outside the game's directory
    TooLarge,  // more bytes than the reader was allowed to take
    Failed,    // the system would not read it
};

// Words for a log line ("is missing", ...).
const char* ReadResultText(ReadResult result);

// Which file was read, and which version of it: two names that lead to one file give one
// `file`, and a file rewritten since gives another `version`.
struct FileIdentity {
    struct File {
        uint64_t device = 0, inode = 0;
        bool operator==(const File&) const = default;
    } file;
    struct Version {
        uint64_t size = 0;
        int64_t modified_ns = 0, changed_ns = 0;
        bool operator==(const Version&) const = default;
    } version;
    bool operator==(const FileIdentity&) const = default;
};

// A file the game's data, a mod, a script or the player names ('\' or '/', any letter case),
// resolved as every path is and kept inside the game's directory once it is confined to it.
// `max_size`: the most bytes it may hold (a larger one is refused before a byte is read).
// `out` is replaced only on Ok; `identity` is given whenever the file was found (Ok, TooLarge).
ReadResult ReadFile(std::string_view path, size_t max_size, std::vector<uint8_t>* out,
                    FileIdentity* identity = nullptr);

// The same where only success matters.
inline bool ReadWholeFile(std::string_view path, size_t max_size, std::vector<uint8_t>* out) {
    return ReadFile(path, max_size, out) == ReadResult::Ok;
}

// A file of the system's own that the game looked up (absolute, in the system's spelling;
// links followed), by the same rules but outside the gate.
ReadResult ReadSystemFile(const std::string& system_path, size_t max_size, std::vector<uint8_t>* out,
                          FileIdentity* identity = nullptr);

// The identity of the file the path names, by the rules of ReadFile, without reading it; what
// resolving the path read is added to *reads.
ReadResult IdentifyFile(std::string_view path, FileIdentity* identity, PathReads* reads = nullptr);

// The identity of an open descriptor's file; false when it is no regular file.
bool IdentifyOpenFile(int fd, FileIdentity* identity);

// The reading the two above end in, for a descriptor opened by the rules of file_open.h (the
// descriptor stays open and is read from its current offset to its end).
ReadResult ReadOpenFile(int fd, size_t max_size, std::vector<uint8_t>* out, FileIdentity* identity = nullptr);

// Bytes the game read, held as a file of the game's own for a library that takes nothing but a
// file name (FluidSynth's sound font): a sealed memory file that nobody can write, shrink, grow
// or swap, named "/proc/self/fd/N" for as long as the object lives.
class SealedFile {
public:
    // Null (with a reason in *error) when the system has no such files.
    static std::unique_ptr<SealedFile> Make(const std::vector<uint8_t>& bytes, const char* label, std::string* error);
    ~SealedFile();
    SealedFile(const SealedFile&) = delete;
    SealedFile& operator=(const SealedFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    SealedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace platform
