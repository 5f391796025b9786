#include "platform/result.h"

namespace platform {

const char* ResultName(Result r) {
    switch (r) {
        case Result::Ok: return "OK";
        case Result::Fail: return "FAIL";
        case Result::InvalidCall: return "INVALIDCALL";
        case Result::OutOfMemory: return "OUTOFMEMORY";
        case Result::DeviceLost: return "DEVICELOST";
        case Result::DeviceNotReset: return "DEVICENOTRESET";
        case Result::NotAvailable: return "NOTAVAILABLE";
        case Result::FileNotFound: return "FILENOTFOUND";
        case Result::InvalidData: return "INVALIDDATA";
        case Result::NotSupported: return "NOTSUPPORTED";
        case Result::FileTooLarge: return "FILETOOLARGE";
    }
    return "UNKNOWN";
}

}  // namespace platform
