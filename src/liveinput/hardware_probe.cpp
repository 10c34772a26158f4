/*
 * Asks the platform layer for hardware descriptions as text and reduces them to a few values that
 * the rest of the program can query. GetAppHardwareResources fetches each answer, cuts it to
 * length and passes it to its parser. The kernel mode and its text are kept together under
 * gProbeLock, while the card count is a separate atomic. The SDI part below is independent of the
 * probe: a panel registration and a fixed key table.
 */
#include "liveinput/hardware_probe.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "devices/framework/control_panels.h"
#include "platform/machine/hardware_list.h"
#include "platform/machine/machine.h"

namespace orv {

namespace {

constexpr size_t kProbeTextMax = 8191;  // the probe reads at most this much of an answer

std::mutex gProbeLock;
int32_t gKernelMode = 0;
char gKernelText[256] = {};
// Starts at 1, so a card is reported as present until a PCI answer has been parsed.
std::atomic<int32_t> possiblyGotPhoenix{1};

// Packs four characters with the first in the highest byte, so "pal " becomes 0x70616C20; the
// trailing space is part of the code.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

const PREFS_ATTRIBUTE_KEY_VALUE kDecklinkInputTypes[] = {
    {"off", "off", 0, 1},
    {"", "", 9999, 4},
    {"sd ntsc", "sd ntsc", static_cast<int32_t>(FourCC("ntsc")), 0},
    {"sd pal", "sd pal", static_cast<int32_t>(FourCC("pal ")), 0},
    {"", "", 9999, 4},
    {"1080 25p", "1080 25p", static_cast<int32_t>(FourCC("Hp25")), 0},
    {"1080 50i", "1080 50i", static_cast<int32_t>(FourCC("Hi50")), 0},
    {"1080 60i", "1080 60i", static_cast<int32_t>(FourCC("Hi60")), 0},
    {"", "", 9999, 4},
    {"4k 25p YUV", "4k 25p YUV", static_cast<int32_t>(FourCC("4k25")), 0},
    {"4k 25p RGB", "4k 25p RGB", static_cast<int32_t>(FourCC("4R25")), 0},
};

// An answer as the probe reads it: at most 8191 bytes.
std::string Cut(std::string text) {
    if (text.size() > kProbeTextMax) text.resize(kProbeTextMax);
    return text;
}

}  // namespace

// Keeps the first line of the answer, up to 255 characters, then replaces it with the plain name
// if a known architecture occurs anywhere in the full text. x86_64 is tested first and wins when
// both names occur. With neither, the line is kept as text and the mode stays as it was.
void checkForKernelMode(const char* text) {
    if (!text) return;
    std::lock_guard lock(gProbeLock);
    std::snprintf(gKernelText, sizeof gKernelText, "%s", text);
    if (char* nl = std::strchr(gKernelText, '\n')) *nl = 0;
    if (std::strstr(text, "x86_64")) {
        std::strcpy(gKernelText, "x86_64");
        gKernelMode = 2;
    } else if (std::strstr(text, "i386")) {
        std::strcpy(gKernelText, "i386");
        gKernelMode = 1;
    }
    StartupLogDetail("Have kernel mode %s :64Bit-%s \n", gKernelText, gKernelMode == 2 ? "YES" : "NO");
}

// Stores the number of matches for the board's id, so an empty answer gives 0 and replaces the
// initial 1, whereas null leaves the count alone.
void checkForActiveSiliconCards(const char* text) {
    if (!text) return;
    int32_t count = 0;
    StartupLogDetail("******PCI info\n%s \n", text);
    static constexpr char kBoard[] = "pci10ee,300:";
    for (const char* at = std::strstr(text, kBoard); at; at = std::strstr(at + 1, kBoard)) ++count;
    possiblyGotPhoenix.store(count);
    StartupLogDetail("Have phoenix - %s \n", count ? "YES" : "NO");
}

void checkForThunderbolt(const char* text) { StartupLogDetail("******Thunderbolt info\n%s \n", text ? text : ""); }
void checkForCameras(const char* text) { StartupLogDetail("******camera info\n%s \n", text ? text : ""); }

void GetAppHardwareResources() {
    const std::string arch = platform::machine::Architecture();
    // An empty architecture is skipped to keep the earlier mode and text; the other answers are
    // passed on even when empty.
    if (!arch.empty()) checkForKernelMode(Cut(arch).c_str());
    checkForActiveSiliconCards(Cut(platform::machine::PciDeviceList()).c_str());
    checkForThunderbolt(Cut(platform::machine::ThunderboltDeviceList()).c_str());
    checkForCameras(Cut(platform::machine::CameraList()).c_str());
}

// `text` may be null, otherwise it must have room for 256 bytes. Mode and text are read under one
// lock, so they belong to the same probe.
int32_t GetKernelMode(char* text) {
    std::lock_guard lock(gProbeLock);
    if (text) std::snprintf(text, 256, "%s", gKernelText);
    return gKernelMode;
}

// Returns the count of matches, not just 0 or 1.
int32_t haveWeGotPhoenixCard() { return possiblyGotPhoenix.load(); }
const char* haveWeGotPhoenixCardString() { return haveWeGotPhoenixCard() ? "Have Phoenix Card" : "No Phoenix cards"; }

short MakeDecklinkSDKOutputControlWindow() {
    return RegisterControlPanel(kSDIOutputPanelCode, 1, "Decklink outputs#sdi#sdi#Decklink outputs", InitDecklinkOutputDevice);
}

void InitDecklinkOutputDevice() {}

// The selector is ignored. The table is static, so the caller must not free it; `count` may be
// null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetDecklinkInputTypeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kDecklinkInputTypes);
    return kDecklinkInputTypes;
}

void ResetHardwareProbeForTest() {
    std::lock_guard lock(gProbeLock);
    gKernelMode = 0;
    gKernelText[0] = 0;
    possiblyGotPhoenix.store(1);
}

}  // namespace orv
