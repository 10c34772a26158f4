#include "core/settings_read.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orv {

namespace {

std::mutex gLock;
std::condition_variable gDone;
int gRunning = 0;

}  // namespace

void BeginDevicesSettingsRead() {
    std::lock_guard<std::mutex> lock(gLock);
    ++gRunning;
}

void EndDevicesSettingsRead() {
    {
        std::lock_guard<std::mutex> lock(gLock);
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
    if (milliseconds <= 0) return gRunning == 0;
    return gDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return gRunning == 0; });
}

}  // namespace orv
