#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kFiller = "filler.bin";

}  // namespace

SmallDisk::SmallDisk(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("pellovar-small-disk", mount_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        error_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    }
}

SmallDisk::~SmallDisk() {
    // Detached: a log file the process still holds open must not keep the mount alive.
    if (mounted_) ::umount2(mount_.path().c_str(), MNT_DETACH);
}

void SmallDisk::Fill() const {
    const std::string path = Path() + kFiller;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last part of a block.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::Free() const { ::unlink((Path() + kFiller).c_str()); }
