#pragma once
// The inputs the fuzzers found hardest on a reader, kept in tests/data/worst/<reader>/:
// memory.bin needed the most heap for its size, time.bin took longest (see tools/fuzz).
// Header only: PELLOVAR_TEST_DATA is defined for the test executables.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string WorstInputPath(const std::string& reader, const std::string& kind) {
    return std::string(PELLOVAR_TEST_DATA) + "/worst/" + reader + "/" + kind + ".bin";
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
template <class Load>
void ExpectHeapWithinInputBound(const std::string& reader, size_t per_byte, size_t fixed, Load load) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap is measured only in sanitized builds";
    for (const char* kind : {"memory", "time"}) {
        bool found = false;
        const std::vector<uint8_t> bytes = WorstInput(reader, kind, &found);
        ASSERT_TRUE(found) << WorstInputPath(reader, kind);
        size_t peak = 0;
        {
            HeapMeter meter;
            load(bytes);
            peak = meter.PeakBytes();
        }
        EXPECT_LE(peak, per_byte * bytes.size() + fixed)
            << reader << " " << kind << ".bin: " << bytes.size() << " bytes held " << peak << " bytes of heap";
    }
}
