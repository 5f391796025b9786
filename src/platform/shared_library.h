#pragma once
// A system library opened when it is first needed rather than linked into the executable: a
// library the first frame never calls (with every library it needs in turn) then costs the start
// nothing. Each user keeps a table of the functions it calls, filled here by name.
#include <string>

namespace platform {

class SharedLibrary {
public:
    // Opens `file` (a soname, found as the dynamic linker finds it). False with the reason.
    bool Open(const char* file, std::string* error);

    // Points *function at `name`; false, with the reason added to *error, when the library
    // lacks it, so a missing function shows when the library is opened, not at some later call. The function's type is the declaration the library's own header gives.
    template <class Function>
    bool Bind(Function** function, const char* name, std::string* error) const {
        *function = reinterpret_cast<Function*>(Symbol(name, error));
        return *function != nullptr;
    }

private:
    void* Symbol(const char* name, std::string* error) const;

    // Never closed: the functions bound from it are kept for the rest of the process.
    void* p_handle = nullptr;
    std::string file;
};

}  // namespace platform
