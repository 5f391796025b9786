#pragma once
// The inputs the fuzzers found hardest on a reader, kept in tests/data/worst/<reader>/:
// memory.bin needed the most heap for its size, time.bin took longest (see tools/fuzz); the
// hardest inputs of earlier runs stay beside them (memory-earlier.bin, ...) so a reader that
// was once slow or greedy on them is still held to its bound.
// Header only: PELLOVAR_TEST_DATA is defined for the test executables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string WorstInputPath(const std::string& reader, const std::string& kind) {
    return std::string(PELLOVAR_TEST_DATA) + "/worst/" + reader + "/" + kind + ".bin";
}

// Every kept input of the reader, by name: the latest run's memory.bin and time.bin first.
inline std::vector<std::string> WorstInputKinds(const std::string& reader) {
    std::vector<std::string> kinds = {"memory", "time"};
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PELLOVAR_TEST_DATA) + "/worst/" + reader, error)) {
        const std::filesystem::path& path = entry.path();
        const std::string kind = path.stem().string();
        if (path.extension() == ".bin" && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            kinds.push_back(kind);
        }
    }
    std::sort(kinds.begin() + 2, kinds.end());
    return kinds;
}

// The file's bytes; empty when it is missing (an empty input is a valid worst case too, so the
// callers check `found`).
inline std::vector<uint8_t> WorstInput(const std::string& reader, const std::string& kind, bool* found) {
    std::ifstream in(WorstInputPath(reader, kind), std::ios::binary);
    *found = bool(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#include "heap_meter.h"

// Feeds the reader's worst inputs to load (which reads them the way the game does) and checks
// the most heap it held at once stays within per_byte * input size + fixed bytes. The whole
// test is skipped where the heap cannot be measured (builds without the address sanitizer).
// Readers of compressed files bound their heap by the size they inflate to: `measure` gives it.
template <class Load, class Measure>
void ExpectHeapWithinInputBound(const std::string& reader, size_t per_byte, size_t fixed, Load load, Measure measure) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap is measured only in sanitized builds";
    for (const std::string& kind : WorstInputKinds(reader)) {
        bool found = false;
        const std::vector<uint8_t> bytes = WorstInput(reader, kind, &found);
        ASSERT_TRUE(found) << WorstInputPath(reader, kind);
        size_t peak = 0;
        {
            HeapMeter meter;
            load(bytes);
            peak = meter.PeakBytes();
        }
        const size_t input_size = measure(bytes);
        EXPECT_LE(peak, per_byte * input_size + fixed) << reader << " " << kind << ".bin: " << bytes.size()
                                                       << " bytes (" << input_size << " read) held " << peak
                                                       << " bytes of heap";
    }
}

template <class Load>
void ExpectHeapWithinInputBound(const std::string& reader, size_t per_byte, size_t fixed, Load load) {
    ExpectHeapWithinInputBound(reader, per_byte, fixed, load,
                               [](const std::vector<uint8_t>& bytes) { return bytes.size(); });
}
