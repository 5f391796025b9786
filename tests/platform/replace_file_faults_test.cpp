// A replacement that the disk does not take as written never reaches the file's name: a write
// that fails, or one the disk reports done while it keeps other bytes, leaves the old file whole
// and nothing of the replacement beside it. The disk's faults are made here by standing in for
// the system's write, for the replacement files of this test alone.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory_handle.h"
#include "support/temp_dir.h"

namespace {

enum class DiskFault { None, WriteFails, KeepsOtherBytes };
std::atomic<DiskFault> g_fault{DiskFault::None};

bool IsReplacementFile(int fd) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const char* slash = std::strrchr(target, '/');
    return slash && platform::DirectoryHandle::IsReplacementName(slash + 1);
}

class ScopedDiskFault {
public:
    explicit ScopedDiskFault(DiskFault fault) { g_fault = fault; }
    ~ScopedDiskFault() { g_fault = DiskFault::None; }
};

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write system_write = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    const DiskFault fault = g_fault.load();
    if (fault == DiskFault::None || size == 0 || !IsReplacementFile(fd)) return system_write(fd, data, size);
    if (fault == DiskFault::WriteFails) {
        errno = ENOSPC;
        return -1;
    }
    std::vector<uint8_t> other(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    other[0] ^= 0x20;
    return system_write(fd, other.data(), other.size());
}

TEST(ReplaceFile, AReplacementTheDiskDidNotTakeLeavesTheOldFileAndNothingBeside) {
    const struct {
        const char* what;
        DiskFault fault;
    } cases[] = {
        {"the write fails", DiskFault::WriteFails},
        {"the disk keeps other bytes", DiskFault::KeepsOtherBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("slot.sav", "the earlier save");
        platform::DirectoryHandle handle;
        ASSERT_TRUE(handle.Open(dir.path(), ""));
        {
            ScopedDiskFault fault(c.fault);
            EXPECT_FALSE(handle.ReplaceFile("slot.sav", {'n', 'e', 'w'}));
        }
        EXPECT_EQ(dir.Read("slot.sav"), "the earlier save");
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"slot.sav"});
        // The disk well again, the same replacement goes in.
        EXPECT_TRUE(handle.ReplaceFile("slot.sav", {'n', 'e', 'w'}));
        EXPECT_EQ(dir.Read("slot.sav"), "new");
    }
}
