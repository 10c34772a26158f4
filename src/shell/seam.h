// Calls from a lower subsystem into a higher one go through a seam: a struct of function
// pointers declared by the caller, filled in by the higher subsystem when it registers at
// start-up. Until then every entry is a default that does nothing; the start-up log names
// every seam still at its defaults once (LogServicesNotInstalled).
//
// Threads: a seam is read from any thread (the real-time tick, port tasks). Installing copies
// the table into storage that lives until exit and publishes it with one atomic store, so a
// reader always sees one whole table.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

// Registers a seam's name and its "installed" flag for the start-up report.
void RegisterServiceSeam(const char* name, const std::atomic<bool>* installed);
// Writes one start-up log line for every registered seam that nobody filled in.
void LogServicesNotInstalled();

template <typename T>
class ServiceSeam {
public:
    ServiceSeam(const char* name, const T& defaults) : defaults_(defaults), current_(&defaults_) {
        RegisterServiceSeam(name, &installed_);
    }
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
