/*
 * Holds the stage-automation input settings in static storage and applies the motion page's clicks
 * to them. HUDClickMotionHUD is the editing path: it flips the switches through their getters and
 * setters, and changes axis fields through the pointer that GetKinesysInputAxis returns. The
 * switches are atomics and the address is copied in under a mutex. Two choice tables, built on
 * first use, supply the rows for construct and axis ids. ResetMotionSettings restores the starting
 * values.
 */
#include "control/motion_settings.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

namespace orv {

namespace {

// Written by the HUD on the main thread; read by nothing else (there is no receiver).
std::atomic<uint8_t> motionControlOnOff{0};
std::atomic<uint8_t> kinesysOnOff{0};
std::atomic<uint8_t> sendKinesysTestPackets{0};
std::mutex gAddressLock;
char kinesysIPAddress[256] = "239.195.0.1";
std::array<ONE_KINESYS_AXIS, kKinesysAxes> theKinesysAxis{};

// The rows hold bare pointers into the strings of texts, so both sit in one object and must live
// equally long.
struct Keys {
    std::array<std::string, 100> texts;
    std::array<PREFS_ATTRIBUTE_KEY_VALUE, 100> rows{};
};

// Both ends are inclusive, and NaN and infinities fail. Callers test before casting to int32_t,
// because converting a double the integer can't hold is undefined.
bool InLimits(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

uint8_t GetMotionControlOnOff() { return motionControlOnOff.load(); }
uint8_t SetMotionControlOnOff(uint8_t on) {
    motionControlOnOff.store(on);
    return on;
}
uint8_t GetKinesysOnOff() { return kinesysOnOff.load(); }
uint8_t SetKinesysOnOff(uint8_t on) {
    kinesysOnOff.store(on);
    return on;
}
uint8_t GetSendKinesysTestPackets() { return sendKinesysTestPackets.load(); }
uint8_t SetKinesysTestPackets(uint8_t on) {
    sendKinesysTestPackets.store(on);
    return on;
}

const char* GetKinesysIPAddress() {
    std::lock_guard<std::mutex> g(gAddressLock);
    return kinesysIPAddress;
}

// Null leaves the current address in place. Longer text is cut to 255 characters plus the
// terminator, and nothing checks that it is a well-formed address.
void SetKinesysIPAddress(const char* address) {
    if (address == nullptr) return;
    std::lock_guard<std::mutex> g(gAddressLock);
    std::snprintf(kinesysIPAddress, sizeof kinesysIPAddress, "%.255s", address);
}

// The pointer leads into the static table, so writing through it changes the setting at once.
ONE_KINESYS_AXIS* GetKinesysInputAxis(unsigned long n) {
    return n < static_cast<unsigned long>(kKinesysAxes) ? &theKinesysAxis[n] : nullptr;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetKinesysConstructIDKeysAutoInit(unsigned long, unsigned long* count) {
    static const Keys table = [] {
        Keys t;
        for (size_t n = 0; n < t.rows.size(); ++n) {
            t.texts[n] = "Construct " + std::to_string(n);
            t.rows[n].keyText = t.rows[n].menuText = t.texts[n].c_str();
            t.rows[n].value = static_cast<int32_t>(n);
        }
        return t;
    }();
    // The count is optional; the table itself lives until the program ends.
    if (count) *count = 100;
    return table.rows.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetKinesysAxisIDKeysAutoInit(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 6> table = [] {
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 6> r{};
        static const char* const kNames[6] = {"X", "Y", "Z", "P", "T", "R"};
        for (int i = 0; i < 6; ++i) {
            r[static_cast<size_t>(i)].keyText = r[static_cast<size_t>(i)].menuText = kNames[i];
            r[static_cast<size_t>(i)].value = i;
        }
        r[0].flags = 1;  // the default row
        return r;
    }();
    if (count) *count = 6;
    return table.data();
}

// Works in two stages: the three switches come first because they need no axis, so they work even
// with axis -1. The remaining ids edit one axis and fail without a valid one. A refused value
// leaves the field unchanged.
bool HUDClickMotionHUD(unsigned long clickId, long axis, double value) {
    ONE_KINESYS_AXIS* a = axis >= 0 ? GetKinesysInputAxis(static_cast<unsigned long>(axis)) : nullptr;
    switch (clickId) {
        case 131329: SetMotionControlOnOff(GetMotionControlOnOff() ? 0 : 1); return true;
        case 131334: SetKinesysTestPackets(GetSendKinesysTestPackets() ? 0 : 1); return true;
        case 131335: SetKinesysOnOff(GetKinesysOnOff() ? 0 : 1); return true;
        default: break;
    }
    if (a == nullptr) return false;
    switch (clickId) {
        case 131330: a->enabled = a->enabled ? 0 : 1; return true;
        case 131331:
            if (!InLimits(value, 0, 99)) return false;
            // The cast drops any fraction: 5.7 stores 5.
            a->constructID = static_cast<int32_t>(value);
            return true;
        case 131332:
            if (!InLimits(value, 0, 5)) return false;
            a->axisID = static_cast<int32_t>(value);
            return true;
        case 131333:
            // Zero is tested apart because it means no controller; 1 to 1999 are refused.
            if (!(value == 0 || InLimits(value, 2000, 2099))) return false;
            a->generalController = static_cast<int32_t>(value);
            return true;
        case 131337:
        case 131338:
        case 131339:
        case 131340:
            if (!InLimits(value, -400000, 400000)) return false;
            // The four ids are consecutive, so the offset picks the element: 131339 writes
            // scaling[2].
            a->scaling[clickId - 131337] = static_cast<float>(value);
            return true;
        case 131341:
            // This id takes construct numbers up to 40000, well past the 0 to 99 that 131331
            // accepts.
            if (!InLimits(value, 0, 40000)) return false;
            a->constructID = static_cast<int32_t>(value);
            return true;
        case 131342:
            // Opens on the construct id and stores the number as the axis id.
            if (!InLimits(value, 0, 40000)) return false;
            a->axisID = static_cast<int32_t>(value);
            return true;
        default: return false;
    }
}

int32_t WiiRemoteStartupRemotePorts(unsigned char) { return 0; }

void ResetMotionSettings() {
    motionControlOnOff.store(0);
    kinesysOnOff.store(0);
    sendKinesysTestPackets.store(0);
    // Goes through the setter to take the address lock. The literal repeats the array's initial
    // value, so change both together.
    SetKinesysIPAddress("239.195.0.1");
    // Assigns in place, so axis pointers handed out earlier stay valid and see the defaults.
    theKinesysAxis.fill(ONE_KINESYS_AXIS{});
}

}  // namespace orv
