/*
 * Drives the game's F8 dump through the XTest keyboard and cuts each new dump out of the growing
 * debug log, so that each call sees only the newest thing list.
 */
#include "support/thing_dump.h"

#include <X11/keysym.h>

#include <chrono>

#include "support/game_copy.h"
#include "support/x_keyboard.h"

namespace {

// The last line of a dump: the statistics thing sorts after every other.
constexpr const char* kDumpEnd = ":Stats at sort level";

}  // namespace

std::string ThingDump::Take() {
    keys_.Hold(XK_F8, true);
    keys_.Hold(XK_F8, false);
    ++dumps_;
    if (!game_.WaitFor("debug.txt", kDumpEnd, 60, dumps_)) return "no dump";
    // The log from the end of the dump before to the end of this one.
    const std::string log = game_.Read("debug.txt");
    const size_t end = log.find(kDumpEnd, dump_end_);
    const std::string dump = log.substr(dump_end_, end - dump_end_);
    // The next search starts past this marker: if the marker is at 500, this dump is bytes 0 to
    // 499 and the next one begins at 501.
    dump_end_ = end + 1;
    return dump;
}

bool ThingDump::WaitForThing(const std::string& name, int seconds, bool listed) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Because this is a do-while loop, at least one dump is taken, even when seconds is zero.
    do {
        const std::string dump = Take();
        if (dump != "no dump" && Lists(dump, name) == listed) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool ThingDump::Lists(const std::string& dump, const std::string& name) {
    // The colon and the text after the name mean the whole name must match, not just a prefix of
    // it.
    return dump.find(":" + name + " at sort level") != std::string::npos;
}

bool ThingDump::WaitForOpening(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool answered = false;
    do {
        const std::string dump = Take();
        if (Lists(dump, "Intro")) return true;
        if (!answered && Lists(dump, "Start")) {
            keys_.Hold(XK_Return, true);
            keys_.Hold(XK_Return, false);
            answered = true;
        }
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
