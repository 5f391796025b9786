#include "support/x_server.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // No -noreset: the server resets when its last client leaves, as X servers do.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

struct XClient::Api {
    void* library = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*close_display)(Display*) = nullptr;
    Window (*default_root)(Display*) = nullptr;
    int (*select_input)(Display*, Window, long) = nullptr;
    int (*pending)(Display*) = nullptr;
    int (*next_event)(Display*, XEvent*) = nullptr;
    int (*connection_number)(Display*) = nullptr;
    int (*flush)(Display*) = nullptr;

    template <class F>
    bool Find(F* f, const char* name) {
        *f = reinterpret_cast<F>(dlsym(library, name));
        return *f != nullptr;
    }
};

XClient::XClient() {
    auto* api = new Api;
    api->library = dlopen("libX11.so.6", RTLD_NOW);
    if (api->library && api->Find(&api->open_display, "XOpenDisplay") &&
        api->Find(&api->close_display, "XCloseDisplay") && api->Find(&api->default_root, "XDefaultRootWindow") &&
        api->Find(&api->select_input, "XSelectInput") && api->Find(&api->pending, "XPending") &&
        api->Find(&api->next_event, "XNextEvent") && api->Find(&api->connection_number, "XConnectionNumber") &&
        api->Find(&api->flush, "XFlush")) {
        api_ = api;
        return;
    }
    if (api->library) dlclose(api->library);
    delete api;
}

XClient::~XClient() {
    Disconnect();
    if (!api_) return;
    dlclose(api_->library);
    delete api_;
}

bool XClient::Connect(int seconds) {
    if (!api_) return false;
    if (display_) return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!(display_ = api_->open_display(nullptr)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return display_ != nullptr;
}

void XClient::Disconnect() {
    if (!display_) return;
    api_->close_display(static_cast<Display*>(display_));
    display_ = nullptr;
}

bool XClient::WatchNewWindows() {
    if (!display_) return false;
    Display* display = static_cast<Display*>(display_);
    api_->select_input(display, api_->default_root(display), SubstructureNotifyMask);
    api_->flush(display);
    return true;
}

bool XClient::WaitForNewWindow(pid_t pid, int seconds) {
    if (!display_) return false;
    Display* display = static_cast<Display*>(display_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        while (api_->pending(display) > 0) {
            XEvent event;
            api_->next_event(display, &event);
            if (event.type == CreateNotify) return true;
        }
        // Ended (left for the caller to collect)?
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return false;
        pollfd wait{api_->connection_number(display), POLLIN, 0};
        poll(&wait, 1, 20);
    }
    return false;
}
