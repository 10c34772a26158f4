// A family of rows that grows as libraries register (panel kinds, per-frame steps, device kinds,
// command rows, geometry FX rows, HUD pages, colour FX programs): the lower library declares the
// registry and walks it; each higher library adds its own rows from its register.cpp, so a new
// row touches only the folder that owns it.
//
//     Registry<PanelKindRow> gPanelKinds("panel kinds", Subsystem::Shell);
//     gPanelKinds.Add(12, {&MakeDMXInputControlWindow}, Subsystem::Control);
//     for (const auto& e : gPanelKinds.Rows()) e.row.make();
//
// Rows are kept in key order; a key added twice keeps its first row and the refusal is logged.
// Readers on any thread walk an immutable snapshot without a lock; each Add publishes a new
// snapshot with one atomic store (snapshots handed out earlier stay valid until exit).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/seam.h"

namespace orv {

// Writes the refusal of a key added twice (core/seam.cpp).
void LogRegistryDuplicate(const char* registry, long key, Subsystem by, Subsystem first);
// Every registry's name and row count, for the start-up map.
struct RegistrySummary {
    const char* name;
    Subsystem declaredBy;
    size_t rows;
};
void AddRegistryToMap(const char* name, Subsystem declaredBy, size_t (*count)(const void*), const void* self);
void RemoveRegistryFromMap(const void* self);
// A registry whose walker expects certain keys names those still missing in its map line
// ("unregistered: ..."); `missing` answers them as one text, empty when none.
void SetRegistryMissingKeys(const void* self, std::string (*missing)());
std::vector<RegistrySummary> AllRegistries();

template <typename Row>
class Registry {
public:
    struct Entry {
        long key;
        Row row;
        Subsystem by;
    };

    Registry(const char* name, Subsystem declaredBy) : name_(name), declaredBy_(declaredBy) {
        AddRegistryToMap(name, declaredBy, &CountOf, this);
    }
    ~Registry() { RemoveRegistryFromMap(this); }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Answers false (and logs) when the key is there already.
    bool Add(long key, const Row& row, Subsystem by) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto& now = Current();
        auto at = std::lower_bound(now.begin(), now.end(), key, [](const Entry& e, long k) { return e.key < k; });
        if (at != now.end() && at->key == key) {
            LogRegistryDuplicate(name_, key, by, at->by);
            return false;
        }
        auto next = std::make_unique<std::vector<Entry>>(now);
        next->insert(next->begin() + (at - now.begin()), Entry{key, row, by});
        Publish(std::move(next));
        return true;
    }
    // Removes every row (tests that build their world anew).
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        Publish(std::make_unique<std::vector<Entry>>());
    }

    std::span<const Entry> Rows() const { return Current(); }
    const Row* Find(long key) const {
        const auto& now = Current();
        auto at = std::lower_bound(now.begin(), now.end(), key, [](const Entry& e, long k) { return e.key < k; });
        return (at != now.end() && at->key == key) ? &at->row : nullptr;
    }
    size_t size() const { return Current().size(); }
    const char* name() const { return name_; }
    void SetMissingKeys(std::string (*missing)()) { SetRegistryMissingKeys(this, missing); }

private:
    static size_t CountOf(const void* self) { return static_cast<const Registry*>(self)->size(); }
    const std::vector<Entry>& Current() const {
        const std::vector<Entry>* now = current_.load(std::memory_order_acquire);
        return now ? *now : empty_;
    }
    void Publish(std::unique_ptr<std::vector<Entry>> next) {
        current_.store(next.get(), std::memory_order_release);
        kept_.push_back(std::move(next));
    }

    const char* const name_;
    const Subsystem declaredBy_;
    const std::vector<Entry> empty_;
    std::atomic<const std::vector<Entry>*> current_{nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<Entry>>> kept_;
};

}  // namespace orv
