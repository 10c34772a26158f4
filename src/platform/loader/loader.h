// Shared objects loaded into the running program (plug-ins): the one place the program opens
// code at run time.
#pragma once

#include <string>

namespace orv::platform::loader {

// One loaded shared object, its symbols bound at once and kept out of the global namespace.
// Owning: it is unloaded when the object goes away, unless released.
class SharedObject {
public:
    SharedObject() = default;
    ~SharedObject() { Close(); }
    SharedObject(SharedObject&& o) noexcept : handle_(o.Release()) {}
    SharedObject& operator=(SharedObject&& o) noexcept {
        if (this != &o) {
            Close();
            handle_ = o.Release();
        }
        return *this;
    }
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Loads the file; on failure the object is not loaded and *error (when given) says why.
    static SharedObject Open(const std::string& path, std::string* error = nullptr);

    bool loaded() const { return handle_ != nullptr; }
    // An exported symbol, or null.
    void* Symbol(const char* name) const;
    // Unloads now.
    void Close();
    // Gives up ownership: the code stays loaded for the rest of the process.
    void* Release() {
        void* h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace orv::platform::loader
