#pragma once
// With PELLOVAR_FUZZ_WORST=DIR in the environment, a target keeps in DIR the input that needed
// the most heap for its size (memory.bin) and the one that took longest (time.bin), and lists
// both in worst.txt as "memory|time SIZE PEAK_BYTES MICROSECONDS". Run over a corpus with
// -runs=0 it picks the files the readers' bound tests feed. Without the variable it does nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "heap_meter.h"

class FuzzWorstInput {
public:
    FuzzWorstInput(const uint8_t* data, size_t size) : data_(data), size_(size) {
        // The first input also fills the target's own static buffers: not the reader's doing.
        static bool warmed_up = false;
        if (Dir().empty() || !std::exchange(warmed_up, true)) return;
        meter_ = new HeapMeter;
        start_ = std::chrono::steady_clock::now();
    }
    ~FuzzWorstInput() {
        if (!meter_) return;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
        const size_t peak = meter_->PeakBytes();
        delete meter_;
        // A fixed allowance keeps tiny inputs from winning on their reader's fixed buffers alone.
        const double per_byte = double(peak) / double(size_ + 4096);
        State& s = Worst();
        if (per_byte > s.memory_score) {
            s.memory_score = per_byte;
            s.memory = Entry{size_, peak, us};
            Keep("memory.bin");
        }
        if (us > s.time.us) {
            s.time = Entry{size_, peak, us};
            Keep("time.bin");
        }
    }
    FuzzWorstInput(const FuzzWorstInput&) = delete;
    FuzzWorstInput& operator=(const FuzzWorstInput&) = delete;

private:
    struct Entry {
        size_t size = 0;
        size_t peak = 0;
        long long us = -1;
    };
    struct State {
        double memory_score = -1;
        Entry memory, time;
    };
    static const std::string& Dir() {
        static const std::string dir = [] {
            const char* d = std::getenv("PELLOVAR_FUZZ_WORST");
            return std::string(d && *d ? d : "");
        }();
        return dir;
    }
    static State& Worst() {
        static State state;
        return state;
    }
    void Keep(const char* name) const {
        if (FILE* f = std::fopen((Dir() + "/" + name).c_str(), "wb")) {
            if (size_) std::fwrite(data_, 1, size_, f);
            std::fclose(f);
        }
        const State& s = Worst();
        if (FILE* f = std::fopen((Dir() + "/worst.txt").c_str(), "wb")) {
            std::fprintf(f, "memory %zu %zu %lld\ntime %zu %zu %lld\n", s.memory.size, s.memory.peak, s.memory.us,
                         s.time.size, s.time.peak, s.time.us);
            std::fclose(f);
        }
    }

    const uint8_t* data_;
    size_t size_;
    HeapMeter* meter_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};
