#pragma once
// A directory held open by its descriptor, for files named by scripts: every file read, made or
// replaced through it stays in it, whatever links appear on the way afterwards. Names are the
// game's narrow text and are matched without case, as paths are.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DirectoryHandle {
public:
    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // The directory `relative` ('\' or '/' separated; empty for root itself) names below `root`,
    // reached component by component without following a link and without "..". False when a
    // component is missing, a link or no directory.
    bool Open(std::string_view root, std::string_view relative);
    bool IsOpen() const { return fd_ >= 0; }

    // The regular file `name` names in the directory, not through a link, opened for reading;
    // null otherwise, with *exists telling a missing entry from one that is refused.
    FILE* OpenRegularFile(std::string_view name, bool* exists) const;

    // Puts `bytes` in place as `name`: written to a file made new under a unique name beside
    // it, synced, read back, renamed over the old one and the rename synced. A cut-off write
    // leaves the old file whole; two writers at once each put a whole file in place. Also
    // removes the unique files writers that died before their rename left behind.
    bool ReplaceFile(std::string_view name, const std::vector<uint8_t>& bytes) const;
    // The same with the `count` bytes another file holds from `offset` on, copied a piece at a
    // time (a log file keeps its newest part this way).
    bool ReplaceFileFrom(std::string_view name, int source_fd, uint64_t offset, uint64_t count) const;

    // Whether a name is one of the unique files of ReplaceFile.
    static bool IsReplacementName(std::string_view name);

private:
    // The spelling of `name` in the directory: an existing entry of that name without case, or
    // the name itself in the system's spelling.
    std::string EntryName(std::string_view name) const;
    int MakeReplacement(std::string* name) const;
    // A new file filled by `fill`, renamed over `name` when it succeeds.
    bool PutInPlace(std::string_view name, const std::function<bool(int fd)>& fill) const;
    void RemoveAbandonedReplacements() const;

    int fd_ = -1;
};

}  // namespace platform
