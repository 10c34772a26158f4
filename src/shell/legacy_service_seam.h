// TEMPORARY: the old table-of-pointers seam, kept only for the sequencer, library and remote
// tables that move onto core/seam.h in their own change. Nothing else may include this file;
// it goes away once those tables are converted.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

template <typename T>
class ServiceSeam {
public:
    ServiceSeam(const char* /*name*/, const T& defaults) : defaults_(defaults), current_(&defaults_) {}
    ServiceSeam(const ServiceSeam&) = delete;
    ServiceSeam& operator=(const ServiceSeam&) = delete;

    const T& get() const { return *current_.load(std::memory_order_acquire); }
    const T* operator->() const { return current_.load(std::memory_order_acquire); }

    // Entries left null keep their defaults.
    void Install(const T& table) {
        auto copy = std::make_unique<T>(table);
        FillNulls(*copy);
        std::lock_guard<std::mutex> lock(mutex_);
        current_.store(copy.get(), std::memory_order_release);
        kept_.push_back(std::move(copy));  // earlier tables stay valid for readers still using them
        installed_.store(true);
    }
    // Back to the defaults (tests).
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.store(&defaults_, std::memory_order_release);
        installed_.store(false);
    }
    bool installed() const { return installed_.load(); }

private:
    // Every member of T is a function pointer: walk them as an array of equal-size slots.
    void FillNulls(T& t) const {
        using Fn = void (*)();
        static_assert(sizeof(T) % sizeof(Fn) == 0, "a seam holds function pointers only");
        auto* dst = reinterpret_cast<Fn*>(&t);
        const auto* src = reinterpret_cast<const Fn*>(&defaults_);
        for (std::size_t i = 0; i < sizeof(T) / sizeof(Fn); ++i)
            if (dst[i] == nullptr) dst[i] = src[i];
    }

    const T defaults_;
    std::atomic<const T*> current_;
    std::atomic<bool> installed_{false};
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> kept_;
};

}  // namespace orv
