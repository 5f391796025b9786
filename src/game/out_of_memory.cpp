#include "game/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

// Room for writing the line and the settings once everything else has been taken: a log line
// and the settings file need a few kilobytes of buffers and strings.
constexpr size_t kReserveBytes = size_t(1) << 20;

// The handler of failed allocations takes no context, so the reserve is the one thing it finds
// here.
void* g_out_of_memory_reserve = nullptr;

}  // namespace

void InstallOutOfMemoryHandler() {
    if (!g_out_of_memory_reserve) g_out_of_memory_reserve = std::malloc(kReserveBytes);
    std::set_new_handler(EndOutOfMemory);
}

void EndOutOfMemory() {
    // An allocation that fails while the end is written (the reserve was not enough) ends at
    // once: the handler is not entered twice.
    std::set_new_handler(nullptr);
    std::free(g_out_of_memory_reserve);
    g_out_of_memory_reserve = nullptr;
    LogError("The game ran out of memory; it saves its settings and ends.");
    // Beside errors.txt, in the game's directory, which is the working directory from the start
    // on; a path of its own would take memory that may not be there.
    g_settings.SaveTo("defaults.dat", g_app.p_input);
    // Without the destructors of the global objects: they would run on a heap that is full,
    // and the settings are saved already.
    std::_Exit(kOutOfMemoryExitStatus);
}
