/*
 * Makes entries that are not regular files, and runs a reader on its own thread so that a read
 * blocked on a FIFO is reported instead of hanging the test binary.
 */
#include "support/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir, const std::string& fifo_name,
                                          const std::string& dir_name) {
    const std::string fifo = dir.File(fifo_name);
    // fifo_name may contain subdirectories, so they are made before mkfifo.
    std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
    ::mkfifo(fifo.c_str(), 0600);
    std::filesystem::create_directories(dir.File(dir_name));
    return {{"a FIFO", fifo}, {"a device", "/dev/zero"}, {"a directory", dir.File(dir_name)}};
}

bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& read) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Only a return within the ten seconds counts. The reader is still unblocked below because the
    // thread must be joined before the captured locals go away.
    const bool returned = done;
    // A writer that comes and goes at once: the blocked open returns and the read finds the end.
    while (!done) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    return returned;
}
