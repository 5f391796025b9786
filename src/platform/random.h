#pragma once
// The random source the engine draws from: values 0 to 32767, seedable, replaceable in tests.
#include <cstdint>

namespace platform {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Seed(uint32_t seed) = 0;
    virtual int32_t Next15() = 0;  // 0 to 32767
};

RandomSource& CurrentRandom();
void SetRandom(RandomSource* source);  // nullptr restores the built-in generator

// The built-in generator: a 32-bit linear congruential step, its upper bits taken.
class LcgRandom : public RandomSource {
public:
    void Seed(uint32_t seed) override { state_ = seed; }
    int32_t Next15() override {
        state_ = state_ * 214013u + 2531011u;
        return int32_t((state_ >> 16) & 0x7fff);
    }

private:
    uint32_t state_ = 1;
};

// Replays a fixed sequence, cycling; for tests that need exact draws.
class SequenceRandom : public RandomSource {
public:
    template <typename It>
    SequenceRandom(It first, It last) {
        for (; first != last && count_ < kMax; ++first) values_[count_++] = int32_t(*first);
    }
    void Seed(uint32_t) override {}
    int32_t Next15() override {
        if (count_ == 0) return 0;
        int32_t v = values_[pos_];
        pos_ = (pos_ + 1) % count_;
        return v;
    }

private:
    static constexpr int kMax = 64;
    int32_t values_[kMax] = {};
    int count_ = 0;
    int pos_ = 0;
};

class ScopedRandom {
public:
    explicit ScopedRandom(RandomSource* source);
    ~ScopedRandom();
    ScopedRandom(const ScopedRandom&) = delete;
    ScopedRandom& operator=(const ScopedRandom&) = delete;

private:
    RandomSource* previous_;
};

}  // namespace platform
