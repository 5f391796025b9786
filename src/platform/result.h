#pragma once
// Result codes of the platform layer, in place of HRESULTs, with their names for the logs.
#include <cstdint>

namespace platform {

enum class Result : int32_t {
    Ok = 0,
    Fail = -1,
    InvalidCall = -2,
    OutOfMemory = -3,
    DeviceLost = -4,
    DeviceNotReset = -5,
    NotAvailable = -6,
    FileNotFound = -7,
    InvalidData = -8,
    NotSupported = -9,
    FileTooLarge = -10,
};

inline bool Succeeded(Result r) { return r == Result::Ok; }
inline bool Failed(Result r) { return r != Result::Ok; }

// The name of a result, for log lines.
const char* ResultName(Result r);

}  // namespace platform
