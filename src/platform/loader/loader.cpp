/*
 * Wraps dlopen, dlsym and dlclose around one handle, whose null value means that nothing is
 * loaded.
 */
#include "platform/loader/loader.h"

#include <dlfcn.h>

namespace orv::platform::loader {

SharedObject SharedObject::Open(const std::string& path, std::string* error) {
    SharedObject o;
    o.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!o.handle_ && error) {
        const char* why = ::dlerror();
        *error = why ? why : "unknown error";
    }
    return o;
}

void* SharedObject::Symbol(const char* name) const { return handle_ && name ? ::dlsym(handle_, name) : nullptr; }

void SharedObject::Close() {
    if (handle_) ::dlclose(handle_);
    // Nulling the handle makes a second Close, such as the destructor's, do nothing.
    handle_ = nullptr;
}

}  // namespace orv::platform::loader
