/*
 * Draws a plain Xlib dialog for ShowMessageBox: a fixed-size, screen-centred window of black text
 * lines on white, above a centred row of buttons. ShowXMessageBox opens its own display connection
 * and builds an XBox, whose Open loads a font and sizes and maps the window; Run then feeds each X
 * event to Handle until it yields a button index. Enter or Space picks the focused button, Tab and
 * the arrows move focus, and a click counts only when pressed and released on the same button.
 * Escape, the close button, a quit request or a broken connection give escape_button, and -1 means
 * no box was shown.
 */
#include "platform/message_box_x11.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>

#include "platform/events.h"
#include "platform/process_signals.h"

namespace platform {
namespace {

// Pixel sizes for the border around the text and buttons, each button's fixed width, and the space
// between buttons.
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonGap = 10;

// SIGTERM, SIGINT and the hang-up are a quit request while the box waits (process_signals.h),
// and so is SDL's quit event; the event is looked at, not taken, so the game's loop ends the
// game after the box.
bool QuitRequested() {
    if (EventPump::QuitRequested()) return true;
    // SDL_PumpEvents needs SDL's events subsystem, so without it only the signal flag can ask to
    // quit.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

// Splits on '\n' and drops every '\r', so Windows line ends give the same lines; empty text still
// gives one empty line, and a trailing newline adds an empty line of height.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    return lines;
}

class XBox {
public:
    // request_ is a reference, so the request must outlive the box; ShowXMessageBox keeps both in
    // one scope.
    XBox(Display* display, const XMessageBoxRequest& request)
        : display_(display), request_(request), lines_(Lines(request.text)) {}
    // Each resource is freed only if Open got as far as creating it; the display belongs to the
    // caller and is closed after this runs.
    ~XBox() {
        if (gc_) XFreeGC(display_, gc_);
        if (font_) XFreeFont(display_, font_);
        if (window_) XDestroyWindow(display_, window_);
    }

    bool Open();
    // Runs until an answer; the button's index.
    int Run();

private:
    int TextWidth(const std::string& s) const { return XTextWidth(font_, s.c_str(), int(s.size())); }
    // Two pixels of leading between lines; each button is this plus 12 pixels tall.
    int LineHeight() const { return font_->ascent + font_->descent + 2; }
    XRectangle Button(size_t index) const;
    void Draw();
    // The answer an event gives, or -1.
    int Handle(XEvent& event);
    int ButtonAt(int x, int y) const;

    Display* display_;
    const XMessageBoxRequest& request_;
    std::vector<std::string> lines_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    Atom delete_window_ = 0;
    unsigned long black_ = 0, white_ = 0;
    int width_ = 0, height_ = 0;
    // focus_ is the button that Enter and Space pick, starting at the first; pressed_ is the
    // button under the last left press, or -1 for none.
    size_t focus_ = 0;
    int pressed_ = -1;
};

bool XBox::Open() {
    // Tries the core "fixed" font, then the default GC's font; with no font nothing can be
    // measured, so Open fails and the caller gets -1.
    font_ = XLoadQueryFont(display_, "fixed");
    if (!font_) font_ = XQueryFont(display_, XGContextFromGC(DefaultGC(display_, DefaultScreen(display_))));
    if (!font_) return false;
    const int screen = DefaultScreen(display_);
    // Every screen has a black and a white pixel, whatever its depth and palette.
    black_ = BlackPixel(display_, screen);
    white_ = WhitePixel(display_, screen);
    int text_width = 0;
    for (const std::string& line : lines_) text_width = std::max(text_width, TextWidth(line));
    // Two buttons need 2 · 80 + 10 = 170 pixels; the window takes the wider of this and the
    // longest line, plus 16 on each side.
    const int buttons_width =
        int(request_.buttons.size()) * kButtonWidth + int(request_.buttons.size() - 1) * kButtonGap;
    width_ = std::max(text_width, buttons_width) + 2 * kMargin;
    // Top margin, the text lines, a margin, the button row (line height + 12) and a bottom margin.
    height_ = kMargin + int(lines_.size()) * LineHeight() + kMargin + LineHeight() + 12 + kMargin;
    // Centred on the default screen, clamped to 0 when the box is larger than the screen.
    const int x = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
    const int y = std::max(0, (DisplayHeight(display_, screen) - height_) / 2);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, unsigned(width_), unsigned(height_),
                                  1, black_, white_);
    if (!window_) return false;
    XStoreName(display_, window_, request_.caption.c_str());
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x, hints->y = y;
        // Equal minimum and maximum sizes ask the window manager to keep the box at the fixed size
        // its layout was computed for.
        hints->min_width = hints->max_width = width_;
        hints->min_height = hints->max_height = height_;
        XSetWMNormalHints(display_, window_, hints);
        XFree(hints);
    }
    // With WM_DELETE_WINDOW registered, the window manager's close button arrives as a
    // ClientMessage, which Handle turns into escape_button.
    delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_window_, 1);
    // Only these events reach Handle; StructureNotifyMask brings the MapNotify that takes the
    // keyboard focus.
    XSelectInput(display_, window_, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                        StructureNotifyMask);
    XGCValues values{};
    values.foreground = black_;
    values.background = white_;
    values.font = font_->fid;
    gc_ = XCreateGC(display_, window_, GCForeground | GCBackground | GCFont, &values);
    XMapRaised(display_, window_);
    return gc_ != nullptr;
}

XRectangle XBox::Button(size_t index) const {
    const int count = int(request_.buttons.size());
    const int row = count * kButtonWidth + (count - 1) * kButtonGap;
    const short h = short(LineHeight() + 12);
    // In a 202-pixel box with two buttons, row = 170, so button 0 starts at x = 16 and button 1 at
    // x = 106.
    const short x = short((width_ - row) / 2 + int(index) * (kButtonWidth + kButtonGap));
    return {x, short(height_ - kMargin - h), kButtonWidth, static_cast<unsigned short>(h)};
}

int XBox::ButtonAt(int x, int y) const {
    for (size_t i = 0; i < request_.buttons.size(); ++i) {
        const XRectangle r = Button(i);
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return int(i);
    }
    return -1;
}

void XBox::Draw() {
    // The whole window is cleared because both Expose and focus changes redraw everything.
    XSetForeground(display_, gc_, white_);
    XFillRectangle(display_, window_, gc_, 0, 0, unsigned(width_), unsigned(height_));
    XSetForeground(display_, gc_, black_);
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Each baseline sits one ascent below the top of its line's slot.
        const int y = kMargin + int(i) * LineHeight() + font_->ascent;
        XDrawString(display_, window_, gc_, kMargin, y, lines_[i].c_str(), int(lines_[i].size()));
    }
    for (size_t i = 0; i < request_.buttons.size(); ++i) {
        const XRectangle r = Button(i);
        const std::string& label = request_.buttons[i];
        XDrawRectangle(display_, window_, gc_, r.x, r.y, r.width - 1u, r.height - 1u);
        // The button Enter presses has a heavier frame.
        if (i == focus_) XDrawRectangle(display_, window_, gc_, r.x + 1, r.y + 1, r.width - 3u, r.height - 3u);
        const int tx = r.x + (int(r.width) - TextWidth(label)) / 2;
        const int ty = r.y + (int(r.height) - (font_->ascent + font_->descent)) / 2 + font_->ascent;
        XDrawString(display_, window_, gc_, tx, ty, label.c_str(), int(label.size()));
    }
    XFlush(display_);
}

int XBox::Handle(XEvent& event) {
    switch (event.type) {
        case Expose:
            // A batch of Expose events ends with count 0, so the window is redrawn once per batch.
            if (event.xexpose.count == 0) Draw();
            return -1;
        case MapNotify:
            // Without a window manager nobody gives the box the keyboard.
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            return -1;
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == delete_window_) return request_.escape_button;
            return -1;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_space) return int(focus_);
            if (key == XK_Escape) return request_.escape_button;
            if (key == XK_Tab || key == XK_Left || key == XK_Right) {
                const size_t count = request_.buttons.size();
                // Left steps back with wraparound: with two buttons, focus 0 goes to (0 + 2 - 1) %
                // 2 = 1; Tab and Right step forward.
                focus_ = key == XK_Left ? (focus_ + count - 1) % count : (focus_ + 1) % count;
                Draw();
            }
            return -1;
        }
        case ButtonPress:
            if (event.xbutton.button == Button1) pressed_ = ButtonAt(event.xbutton.x, event.xbutton.y);
            return -1;
        case ButtonRelease:
            if (event.xbutton.button != Button1) return -1;
            // A click counts only when released over the button it was pressed on; releasing
            // anywhere else drops it.
            if (pressed_ >= 0 && ButtonAt(event.xbutton.x, event.xbutton.y) == pressed_) return pressed_;
            pressed_ = -1;
            return -1;
        default: return -1;
    }
}

int XBox::Run() {
    // The quit signals get through only while the loop sleeps in ppoll, so none can come between
    // the look at the quit request and the sleep and go unseen until the next X event.
    sigset_t quit_signals, sleeping;
    sigemptyset(&quit_signals);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quit_signals, signal_number);
    // The previous mask is kept in sleeping; ppoll installs it for the wait alone, and it is
    // restored once the loop ends.
    pthread_sigmask(SIG_BLOCK, &quit_signals, &sleeping);
    int answer = -1;
    while (answer < 0) {
        if (QuitRequested()) {
            answer = request_.escape_button;
            break;
        }
        // XPending also reads what the server has sent; events already in Xlib's queue would not
        // wake ppoll, so all of them are handled before sleeping.
        while (answer < 0 && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            answer = Handle(event);
        }
        if (answer >= 0) break;
        pollfd wait{ConnectionNumber(display_), POLLIN, 0};
        // A signal ends the wait with EINTR and the loop returns to the quit check; any other poll
        // error, or a hung-up connection, ends the loop with escape_button.
        if (ppoll(&wait, 1, nullptr, &sleeping) < 0 && errno != EINTR) break;
        if (wait.revents & (POLLHUP | POLLERR)) break;
    }
    pthread_sigmask(SIG_SETMASK, &sleeping, nullptr);
    return answer < 0 ? request_.escape_button : answer;
}

}  // namespace

int ShowXMessageBox(const XMessageBoxRequest& request) {
    // No buttons, no display or a failed Open all give -1, and ShowMessageBox then shows SDL's box
    // instead.
    if (request.buttons.empty()) return -1;
    // From before the box shows: whoever sees it may ask the game to quit.
    const QuitSignalsAnswered answered;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    int answer = -1;
    {
        XBox box(display, request);
        if (box.Open()) answer = box.Run();
    }
    XCloseDisplay(display);
    return answer;
}

}  // namespace platform
