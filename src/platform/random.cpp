#include "platform/random.h"

namespace platform {
namespace {
LcgRandom g_builtin;
RandomSource* g_source = nullptr;
}  // namespace

RandomSource& CurrentRandom() { return g_source ? *g_source : g_builtin; }
void SetRandom(RandomSource* source) { g_source = source; }

ScopedRandom::ScopedRandom(RandomSource* source) : previous_(g_source) { g_source = source; }
ScopedRandom::~ScopedRandom() { g_source = previous_; }

}  // namespace platform
