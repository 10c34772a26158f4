/*
 * Tracks whether start-up is running and how many settings reads are open, and lets threads wait
 * for either to end. Both share one mutex and one condition variable, so a wake-up goes to all
 * waiters and each tests its own condition again.
 */
#include "core/settings_read.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orv {

namespace {

std::mutex gLock;
std::condition_variable gDone;
int gRunning = 0;

std::atomic<bool> gStartUpRunning{false};  // read without the lock by the inputs' busy loops

}  // namespace

void BeginStartUp() {
    std::lock_guard<std::mutex> lock(gLock);
    gStartUpRunning.store(true);
}

void FinishStartUp() {
    {
        // Cleared under the lock, or a waiter between its test and its sleep could miss the
        // wake-up.
        std::lock_guard<std::mutex> lock(gLock);
        gStartUpRunning.store(false);
    }
    gDone.notify_all();
}

bool IsStartUpRunning() { return gStartUpRunning.load(); }

bool WaitForStartUp(int milliseconds) {
    std::unique_lock<std::mutex> lock(gLock);
    if (milliseconds <= 0) return !gStartUpRunning.load();
    return gDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return !gStartUpRunning.load(); });
}

void BeginDevicesSettingsRead() {
    std::lock_guard<std::mutex> lock(gLock);
    ++gRunning;
}

void EndDevicesSettingsRead() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        // An End without a Begin leaves the count at 0.
        if (gRunning > 0) --gRunning;
        if (gRunning > 0) return;
    }
    gDone.notify_all();
}

bool IsDevicesSettingsReadRunning() {
    std::lock_guard<std::mutex> lock(gLock);
    return gRunning > 0;
}

bool WaitForDevicesSettingsRead(int milliseconds) {
    std::unique_lock<std::mutex> lock(gLock);
    // Zero or less answers at once, without sleeping.
    if (milliseconds <= 0) return gRunning == 0;
    return gDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return gRunning == 0; });
}

}  // namespace orv
