#include "platform/draw_warm_up.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "platform/address_space.h"
#include "platform/gl_device.h"
#include "platform/gl_driver_preload.h"
#include "platform/set_up_replay.h"
#include "platform/shared_library.h"

// Last: Xlib's macros (None, Bool, Success) would clash with the names above.
#include <X11/Xlib.h>
#include <GL/glx.h>

namespace platform {
namespace {

// A first step that took more of its thread's time than this built its code: the cache was
// cold. (Its thread's time, not the clock's: a loaded machine makes a warm draw late, not long.)
constexpr auto kBuiltWhenLongerThan = std::chrono::milliseconds(40);
// How often the first step's time is looked at while it is drawn.
constexpr auto kLookedAtEvery = std::chrono::milliseconds(2);
// However the threads fare, the game's draws wait for them no longer than this.
constexpr auto kLongestWait = std::chrono::seconds(5);
constexpr size_t kMostThreads = 8;

// The GLX functions, from the library SDL takes its GL from (the game links none of GLX).
struct GlxFunctions {
    GLXContext (*GetCurrentContext)() = nullptr;
    Display* (*GetCurrentDisplay)() = nullptr;
    int (*QueryContext)(Display*, GLXContext, int, int*) = nullptr;
    GLXFBConfig* (*GetFBConfigs)(Display*, int, int*) = nullptr;
    int (*GetFBConfigAttrib)(Display*, GLXFBConfig, int, int*) = nullptr;
    GLXContext (*CreateNewContext)(Display*, GLXFBConfig, int, GLXContext, Bool) = nullptr;
    GLXPbuffer (*CreatePbuffer)(Display*, GLXFBConfig, const int*) = nullptr;
    Bool (*MakeContextCurrent)(Display*, GLXDrawable, GLXDrawable, GLXContext) = nullptr;
    void (*DestroyPbuffer)(Display*, GLXPbuffer) = nullptr;
    void (*DestroyContext)(Display*, GLXContext) = nullptr;
};

bool OpenGlx(const char* file, GlxFunctions* table, std::string* error) {
    return OpenFunctionTable(file, table, error, [error](SharedLibrary& library, GlxFunctions& t) {
        return library.Bind(&t.GetCurrentContext, "glXGetCurrentContext", error) &
               library.Bind(&t.GetCurrentDisplay, "glXGetCurrentDisplay", error) &
               library.Bind(&t.QueryContext, "glXQueryContext", error) &
               library.Bind(&t.GetFBConfigs, "glXGetFBConfigs", error) &
               library.Bind(&t.GetFBConfigAttrib, "glXGetFBConfigAttrib", error) &
               library.Bind(&t.CreateNewContext, "glXCreateNewContext", error) &
               library.Bind(&t.CreatePbuffer, "glXCreatePbuffer", error) &
               library.Bind(&t.MakeContextCurrent, "glXMakeContextCurrent", error) &
               library.Bind(&t.DestroyPbuffer, "glXDestroyPbuffer", error) &
               library.Bind(&t.DestroyContext, "glXDestroyContext", error);
    });
}

const GlxFunctions* Glx() {
    static const GlxFunctions* const table = []() -> const GlxFunctions* {
        static GlxFunctions functions;
        const char* named = std::getenv("SDL_VIDEO_GL_DRIVER");
        std::string error;
        return OpenGlx(named && *named ? named : "libGL.so.1", &functions, &error) ? &functions : nullptr;
    }();
    return table;
}

// The current context's display, visual and buffers' sizes (which of the configurations sharing
// a visual the context has).
struct PixelFormat {
    Display* display = nullptr;
    int visual = 0;
    std::array<int, 6> sizes{};  // red, green, blue, alpha, depth, stencil
    int double_buffer = 0;
};

bool CurrentPixelFormat(PixelFormat* format) {
    const GlxFunctions* glx = Glx();
    GLXContext context = glx ? glx->GetCurrentContext() : nullptr;
    format->display = context ? glx->GetCurrentDisplay() : nullptr;
    if (!format->display || glx->QueryContext(format->display, context, GLX_VISUAL_ID, &format->visual) != Success ||
        format->visual <= 0)
        return false;
    const GLenum bits[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (size_t i = 0; i < format->sizes.size(); ++i) glGetIntegerv(bits[i], &format->sizes[i]);
    GLboolean double_buffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffer);
    format->double_buffer = double_buffer ? 1 : 0;
    return true;
}

// The time the thread of `clock` has run; a clock whose thread is gone reads 0.
std::chrono::nanoseconds ThreadTime(clockid_t clock) {
    timespec time{};
    if (clock_gettime(clock, &time) != 0) return std::chrono::nanoseconds(0);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

class WarmUp {
public:
    WarmUp(std::vector<DrawSetUp> steps, PixelFormat format)
        : steps_(std::move(steps)), format_(format), drawn_(steps_.size(), false), taken_(steps_.size(), false),
          built_(steps_.size(), false) {
        std::string before;
        for (size_t i = 0; i < steps_.size(); ++i) {
            std::string line = FormatDrawSetUp(steps_[i]);
            listed_.try_emplace({before, line}, i);
            before = std::move(line);
        }
    }

    // Starts the threads; false when none could be started.
    bool Start(size_t threads) {
        if (!FindConfig()) return false;
        threads = std::min(threads, steps_.size());
        // The steps after the first in runs, about two for each thread but the first.
        if (threads > 1) run_ = std::max<size_t>(1, (steps_.size() - 1 + 2 * (threads - 1) - 1) / (2 * (threads - 1)));
        for (size_t i = 0; i < threads; ++i) {
            try {
                ++working_;
                threads_.emplace_back([this, i] { Work(i == 0); });
            } catch (const std::system_error&) {
                --working_;
                break;
            }
        }
        return !threads_.empty();
    }

    void Stop() {
        Finish();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
        threads_.clear();
    }

    // The main thread, before it draws in `set_up`: a listed step to it from the set-up it drew
    // last is waited for until the first thread has drawn it (its code is then in the cache);
    // false once the warm-up is over or found the cache warm.
    bool AwaitDrawn(const DrawSetUp& set_up) {
        std::string line = FormatDrawSetUp(set_up);
        std::unique_lock<std::mutex> lock(mutex_);
        if (finished_ || !CacheIsCold(lock)) return false;
        const auto listed = listed_.find({last_drawn_, line});
        last_drawn_ = std::move(line);
        if (listed == listed_.end()) return true;
        const size_t index = listed->second;
        changed_.wait_until(lock, started_ + kLongestWait, [&] { return finished_ || drawn_[index]; });
        if (std::chrono::steady_clock::now() >= started_ + kLongestWait) Finish(lock);
        return !finished_;
    }

    size_t Drawn() const { return drawn_count_; }

private:
    bool FindConfig() {
        int count = 0;
        GLXFBConfig* configs = Glx()->GetFBConfigs(format_.display, DefaultScreen(format_.display), &count);
        for (int i = 0; configs && i < count && !config_; ++i)
            if (Matches(configs[i])) config_ = configs[i];
        if (configs) XFree(configs);
        return config_ != nullptr;
    }

    bool Matches(GLXFBConfig config) const {
        auto get = [&](int attribute) {
            int value = -1;
            return Glx()->GetFBConfigAttrib(format_.display, config, attribute, &value) == Success ? value : -1;
        };
        const int sizes[] = {GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE, GLX_ALPHA_SIZE, GLX_DEPTH_SIZE, GLX_STENCIL_SIZE};
        for (size_t i = 0; i < format_.sizes.size(); ++i)
            if (get(sizes[i]) != format_.sizes[i]) return false;
        return get(GLX_VISUAL_ID) == format_.visual && get(GLX_DOUBLEBUFFER) == format_.double_buffer &&
               (get(GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) && (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT);
    }

    // A warm cache needs no more than the first thread: the others wait to see.
    void Work(bool first) {
        if (first || CacheIsCold()) DrawOnContext(first);
        if (first) {
            std::lock_guard<std::mutex> lock(mutex_);
            first_out_ = true;
            changed_.notify_all();
        }
        // The last thread out ends the warm-up, whatever it drew: nothing is waited for then.
        if (--working_ == 0) Finish();
    }

    void DrawOnContext(bool first) {
        const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        GLXContext context = Glx()->CreateNewContext(format_.display, config_, GLX_RGBA_TYPE, nullptr, True);
        GLXPbuffer surface = context ? Glx()->CreatePbuffer(format_.display, config_, size) : 0;
        if (surface && Glx()->MakeContextCurrent(format_.display, surface, surface, context)) {
            GlDevice device(nullptr);
            if (device.Usable()) {
                SetUpReplay replay(device);
                if (first)
                    DrawInOrder(replay);
                else
                    DrawAhead(replay);
            }
            Glx()->MakeContextCurrent(format_.display, None, None, nullptr);
        }
        if (surface) Glx()->DestroyPbuffer(format_.display, surface);
        if (context) Glx()->DestroyContext(format_.display, context);
    }

    // A renderer's code for a draw follows from the draw's set-up and, for a few draws, from the
    // draws before. So the first thread draws every step in order, as the game will: a step
    // another thread has taken once that one has drawn it (the code is then in the cache, but
    // for what follows from the draws before), the others itself. What it has drawn, the game's
    // draws may wait for.
    void DrawInOrder(SetUpReplay& replay) {
        for (size_t i = 0; !stop_ && i < steps_.size(); ++i) {
            if (i == 0) MarkFirstBegun();
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (taken_[i])
                    changed_.wait(lock, [&] { return stop_ || built_[i]; });
                else
                    taken_[i] = true;
            }
            replay.Draw(steps_[i]);
            MarkDrawn(i);
        }
    }

    // The other threads take the steps after the first, a run at a time (each the next run no
    // thread has taken), ahead of the first thread: what they build is in the cache when it
    // comes to them.
    void DrawAhead(SetUpReplay& replay) {
        size_t left_in_run = 0, next_in_run = 0;
        while (!stop_) {
            size_t i = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (left_in_run > 0 && next_in_run < steps_.size() && !taken_[next_in_run]) {
                    i = next_in_run;
                    --left_in_run;
                } else {
                    while (next_run_ < steps_.size() && taken_[next_run_]) ++next_run_;
                    if (next_run_ >= steps_.size()) return;
                    i = next_run_;
                    left_in_run = run_ - 1;
                    next_run_ += run_;
                }
                next_in_run = i + 1;
                taken_[i] = true;
            }
            replay.Draw(steps_[i]);
            std::lock_guard<std::mutex> lock(mutex_);
            built_[i] = true;
            changed_.notify_all();
        }
    }

    bool CacheIsCold() {
        std::unique_lock<std::mutex> lock(mutex_);
        return CacheIsCold(lock);
    }

    // Whether the first step builds code, waited for until that is known. A first thread that
    // never drew its first step ends the warm-up.
    bool CacheIsCold(std::unique_lock<std::mutex>& lock) {
        while (cache_ == Cache::Unknown && !finished_) {
            if (first_begun_ && ThreadTime(first_clock_) - first_began_ >= kBuiltWhenLongerThan)
                cache_ = Cache::Cold;
            else if (first_out_ || std::chrono::steady_clock::now() >= started_ + kLongestWait)
                Finish(lock);
            else
                changed_.wait_for(lock, kLookedAtEvery);
        }
        return cache_ == Cache::Cold && !finished_;
    }

    void MarkFirstBegun() {
        clockid_t clock{};
        if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        first_clock_ = clock;
        first_began_ = ThreadTime(clock);
        first_begun_ = true;
    }

    void MarkDrawn(size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        drawn_[index] = true;
        built_[index] = true;
        ++drawn_count_;
        if (index == 0 && first_begun_ && cache_ == Cache::Unknown) {
            if (ThreadTime(first_clock_) - first_began_ >= kBuiltWhenLongerThan) {
                cache_ = Cache::Cold;
            } else {
                // Drawn from the cache: nothing to build, nothing to wait for.
                cache_ = Cache::Warm;
                Finish(lock);
            }
        }
        changed_.notify_all();
    }

    void Finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        Finish(lock);
    }

    void Finish(std::unique_lock<std::mutex>&) {
        stop_ = true;
        finished_ = true;
        changed_.notify_all();
    }

    // The steps, each a set-up drawn after the one before it.
    const std::vector<DrawSetUp> steps_;
    const PixelFormat format_;
    // Each step by the lines of its two set-ups (the first with none before it), the first of
    // equal ones; the main thread's last set-up.
    std::map<std::pair<std::string, std::string>, size_t> listed_;
    std::string last_drawn_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    GLXFBConfig config_ = nullptr;
    size_t run_ = 1;
    std::vector<std::thread> threads_;
    std::atomic<size_t> working_{0}, drawn_count_{0};
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: drawn by the first thread; taken by a thread; drawn by the one that
    // took it; the first step of the next run.
    std::vector<bool> drawn_, taken_, built_;
    size_t next_run_ = 1;
    bool finished_ = false;
    enum class Cache { Unknown, Warm, Cold } cache_ = Cache::Unknown;
    // The first thread's clock and its time as it began its first step; whether it has ended.
    bool first_begun_ = false, first_out_ = false;
    clockid_t first_clock_{};
    std::chrono::nanoseconds first_began_{0};
};

// Never destroyed: a thread still drawing as the process exits is stopped by the exit handler.
WarmUp* g_warm_up = nullptr;
bool g_begun = false;

}  // namespace

void BeginWarmingUp(std::vector<DrawSetUp> set_ups) {
    if (g_begun || set_ups.empty() || !GlDriverLoadingBegan() || MeasureAddressSpace().limited) return;
    g_begun = true;
    PixelFormat format;
    if (!CurrentPixelFormat(&format)) return;
    auto warm_up = std::make_unique<WarmUp>(std::move(set_ups), format);
    if (!warm_up->Start(std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, kMostThreads))) {
        warm_up->Stop();
        return;
    }
    g_warm_up = warm_up.release();
    std::atexit(EndWarmingUp);
    // This thread's draws wait for what the threads are building, unless something else watches
    // them (a record of them being made).
    if (!WatchingDrawSetUps()) WatchDrawSetUps([](const DrawSetUp& set_up) { return g_warm_up->AwaitDrawn(set_up); });
}

void EndWarmingUp() {
    if (g_warm_up) g_warm_up->Stop();
}

size_t SetUpsWarmedUp() { return g_warm_up ? g_warm_up->Drawn() : 0; }

}  // namespace platform
