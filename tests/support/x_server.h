#pragma once
// An X server of the test's own (Xvfb) and a connection to an X display, for tests that need
// to control who else is connected: an X server resets itself when its last client leaves, and
// a client that connects during the reset fails.
#include <sys/types.h>

#include <string>

// Starts Xvfb on a free display number; stopped when the object goes.
class PrivateXServer {
public:
    PrivateXServer();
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

// One client connection to the display named by DISPLAY; libX11 is opened at run time, so the
// tests need no link flags of their own.
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Connects, trying again while the server is resetting, for up to `seconds`.
    bool Connect(int seconds);
    void Disconnect();
    bool Connected() const { return display_ != nullptr; }
    // From now on, windows created on the root window are reported to WaitForNewWindow.
    bool WatchNewWindows();
    // Waits up to `seconds` for a new top-level window; false when none came (or when the
    // process `pid` ended first).
    bool WaitForNewWindow(pid_t pid, int seconds);

private:
    struct Api;
    Api* api_ = nullptr;
    void* display_ = nullptr;
};
