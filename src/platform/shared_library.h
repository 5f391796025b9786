#pragma once
// A system library opened when it is first needed rather than linked into the executable: a
// library the first frame never calls (with every library it needs in turn) then costs the start
// nothing. Each user keeps a table of the functions it calls, filled here by name.
#include <cstdio>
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

// Opens `file` and fills *out through `bind_all(library, table)`, which binds every function
// of the table (with `&`, not `&&`, so the reason names each one missing); *out is left as it
// was unless all are there.
template <class Table, class BindAll>
bool OpenFunctionTable(const char* file, Table* out, std::string* error, BindAll bind_all) {
    SharedLibrary library;
    if (!library.Open(file, error)) return false;
    Table table;
    if (!bind_all(library, table)) return false;
    *out = table;
    return true;
}

// The table `open` fills from `file`, opened by the first call for that table; null from then
// on when it could not be, said once on stderr after `unavailable`.
template <class Table>
const Table* OpenOnce(bool (*open)(const char*, Table*, std::string*), const char* file, const char* unavailable) {
    static const Table* const opened = [&]() -> const Table* {
        static Table table;
        std::string error;
        if (open(file, &table, &error)) return &table;
        std::fprintf(stderr, "%s (%s).\r\n", unavailable, error.c_str());
        return nullptr;
    }();
    return opened;
}

}  // namespace platform
