#pragma once
// A real file system of a few kilobytes, for what the game does when the disk fills: a tmpfs
// mounted on a temporary directory for the scope (which needs root, as CI runs the tests) and
// unmounted when it ends. Mounted() is false where mounting is not allowed; tests then skip.
#include <cstddef>
#include <string>

#include "support/temp_dir.h"

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    // The mount point, ending in '/'.
    const std::string& Path() const { return mount_.path(); }
    // Fills what is left with a file of its own (so the disk refuses the next block);
    // Free() removes it.
    void Fill() const;
    void Free() const;

private:
    TempDir mount_;
    bool mounted_ = false;
    std::string error_;
};
