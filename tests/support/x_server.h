#pragma once
// An X server of the test's own (Xvfb), for tests that need to know who else is connected: an
// X server resets itself when its last client leaves, and refuses clients meanwhile.
#include <sys/types.h>

#include <string>
#include <vector>

// Starts Xvfb on a free display number; stopped when the object goes. `screen` is Xvfb's
// WIDTHxHEIGHTxDEPTH, and `options` more of its command line ("-extension", "GLX").
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen = "1280x1024x24", const std::vector<std::string>& options = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Started() const { return !display_.empty(); }
    // ":N".
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The display SDL video uses in this process. When video is not started yet, an X server of the
// process's own is started for it, so that no window of another process can cover or take the
// focus from the test's windows; once video runs it keeps the display it opened. Empty when no
// server could be started.
std::string ProcessVideoDisplay();
