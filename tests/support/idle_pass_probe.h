// A test's own work on the event loop's idle pass (a dialog's modal loop runs it too): one row of
// the idle-pass registry, added once, that calls whatever the test sets until it sets nothing.
#pragma once

#include <atomic>

#include "shell/eventloop.h"

namespace orvtest {

inline std::atomic<orv::IdlePassHook>& IdlePassProbeHook() {
    static std::atomic<orv::IdlePassHook> hook{nullptr};
    return hook;
}

// `hook` runs on every idle pass from now on; null stops it.
inline void SetIdlePassProbe(orv::IdlePassHook hook) {
    IdlePassProbeHook().store(hook);
    orv::AddIdlePassRow(orv::Subsystem::Test, 0, [](short flags) {
        if (orv::IdlePassHook h = IdlePassProbeHook().load()) h(flags);
    });
}

}  // namespace orvtest
