#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

bool SharedLibrary::Open(const char* name, std::string* error) {
    dlerror();
    // Bound lazily, as the libraries linked at the start are: binding every function a large
    // library calls at once costs more than its loading. The functions the table takes are
    // checked by name below. Local: its symbols stay out of the way of the libraries opened
    // after it.
    p_handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!p_handle) {
        const char* why = dlerror();
        if (error) *error = why ? why : std::string(name) + " could not be opened";
        return false;
    }
    file = name;
    return true;
}

void* SharedLibrary::Symbol(const char* name, std::string* error) const {
    if (!p_handle) {
        if (error) *error = std::string("no library to take ") + name + " from";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(p_handle, name);
    if (!symbol && error) {
        if (!error->empty()) *error += "; ";
        *error += file + " has no " + name;
    }
    return symbol;
}

}  // namespace platform
