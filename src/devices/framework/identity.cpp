#include "devices/framework/identity.h"

#include "core/prefs.h"
#include "core/threads.h"
#include "platform/net/interfaces.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace orv {

namespace {

// Guards the serial, the run number and both paths. It is not recursive, so code that holds it
// must not call another function here that locks it.
std::mutex gMutex;
bool gSerialRead = false;
std::string gSerial;
std::string gSerialPath = "/sys/class/dmi/id/product_serial";
std::string gMachineIdPath = "/etc/machine-id";
bool gRunIdTaken = false;
uint16_t gRunId = 0;

// Address cache: written by whichever thread refreshes, read by any.
std::atomic<uint32_t> gAddress{0};
std::atomic<uint32_t> gNetmask{0};
// Steady-clock milliseconds of the last refresh attempt; -1 means none yet and forces one.
std::atomic<int64_t> gLastRefreshMs{-1};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A file that is missing or unreadable gives an empty string, the same as an empty first line, and
// callers treat both as no value. Trailing blanks and carriage returns are cut.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Truncates to fit and always terminates: with size 8, at most 7 characters are copied. A null
// buffer or a size of 0 or less writes nothing.
void CopyOut(const std::string& s, char* text, long size) {
    if (!text || size <= 0) return;
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

// Placeholders that firmware writes when no serial number was set.
bool IsPlaceholderSerial(const std::string& s) {
    static const char* const kPlaceholders[] = {"", "0", "None", "Not Specified", "To Be Filled By O.E.M.",
                                                "Default string", "System Serial Number", "0123456789"};
    // Only an exact match counts, so a real serial that merely contains one of these texts, such
    // as 10, is kept.
    for (const char* p : kPlaceholders) {
        if (s == p) return true;
    }
    return false;
}

// Looks for the route whose destination and mask are both 0, the one that matches any address; the
// first such line wins. The line "eth0 00000000 0101A8C0 0003 0 0 100 00000000" gives eth0.
// Without a default route the result is empty, which ReadMac turns down.
std::string DefaultRouteInterface() {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        char name[17] = {};  // an interface name has at most 15 characters; %16s bounds the read
        unsigned long dest = 1, mask = 1;
        unsigned flags = 0;
        if (std::sscanf(line.c_str(), "%16s %lx %*x %x %*d %*d %*d %lx", name, &dest, &flags, &mask) == 4 && dest == 0 &&
            mask == 0) {
            return name;
        }
    }
    return {};
}

bool ReadMac(const std::string& ifname, uint8_t out[6]) {
    // The name becomes part of a path, so a slash in it would lead out of the interface's own
    // directory.
    if (ifname.empty() || ifname.find('/') != std::string::npos) return false;
    std::string text = FirstLine("/sys/class/net/" + ifname + "/address");
    unsigned b[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
    bool allZero = true;
    for (int i = 0; i < 6; ++i) {
        out[i] = static_cast<uint8_t>(b[i]);
        allZero = allZero && b[i] == 0;
    }
    // An address of six zero bytes, as the loopback interface reports, counts as no address.
    return !allZero;
}

// Mixes in each byte by XOR and then multiplies, wrapping modulo 2^64. The machine ID is derived
// from this, so a change to either constant or to the order of the two steps gives every machine a
// new ID.
uint64_t Fnv64(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The primary interface as set at start-up; when that name does not exist here, the
// interface of the default route, else the first non-loopback interface with an IPv4 address.
bool ReadPrimaryInterface(MY_DEFAULT_NETWORK_INTERFACE* result) {
    if (myGetIfAddrfs(result)) return true;
    std::vector<platform::net::InterfaceAddress> list;
    if (!platform::net::ListInterfaceAddresses(&list)) return false;
    bool ok = false;
    std::string route = DefaultRouteInterface();
    if (!route.empty()) ok = myGetIfAddrfsFromList(list, route.c_str(), result);
    for (size_t i = 0; i < list.size() && !ok; ++i) {
        if (!list[i].name.empty() && !list[i].loopback) ok = myGetIfAddrfsFromList(list, list[i].name.c_str(), result);
    }
    return ok;
}

}  // namespace

// Prefers the interface of the default route, then takes the first named non-loopback interface
// with a usable address. On failure the bytes are all zero.
bool myGetPrimaryMacAddress(ETHERNET_ADDRESS* address) {
    if (!address) return false;
    std::memset(address->bytes, 0, sizeof address->bytes);
    if (ReadMac(DefaultRouteInterface(), address->bytes)) return true;
    std::vector<platform::net::InterfaceAddress> list;
    if (!platform::net::ListInterfaceAddresses(&list)) return false;
    bool found = false;
    for (size_t i = 0; i < list.size() && !found; ++i) {
        if (list[i].name.empty() || list[i].loopback) continue;
        found = ReadMac(list[i].name, address->bytes);
    }
    if (!found) std::memset(address->bytes, 0, sizeof address->bytes);
    return found;
}

void CopySerialNumber(char* text, long size) {
    std::string serial;
    {
        std::lock_guard lock(gMutex);
        if (!gSerialRead) {
            // Set before the files are read, so a machine without a usable serial keeps the empty
            // answer and does not read them again on each call.
            gSerialRead = true;
            std::string s = FirstLine(gSerialPath);
            if (s.empty()) s = FirstLine("/sys/firmware/devicetree/base/serial-number");
            if (IsPlaceholderSerial(s)) s.clear();
            gSerial = s.substr(0, 255);
        }
        serial = gSerial;
    }
    CopyOut(serial, text, size);
}

void CopyStableMachineID(char* text, long size) {
    std::string id;
    {
        std::lock_guard lock(gMutex);
        id = FirstLine(gMachineIdPath);
    }
    // Without a machine-id file the ID follows the host name and changes when the machine is
    // renamed.
    if (id.empty()) {
        id = platform::net::HostName();
    }
    char out[32];
    // The low 48 bits print as exactly 12 hex digits, so the ID is 13 characters long with its
    // leading M.
    std::snprintf(out, sizeof out, "M%012llx",
                  static_cast<unsigned long long>(Fnv64("OrvaneTZ machine:" + id) & 0xFFFFFFFFFFFFull));
    CopyOut(out, text, size);
}

// The hardware serial is handed out only when the preference is on and a serial was found;
// otherwise the caller gets the hashed ID.
void CopyNetworkSerialNumber(char* text, long size) {
    uint8_t share = 0;
    GetBooleanPreferences(kPrefsSettings, "net/shareHardwareSerial", &share);
    if (share) {
        char serial[256];
        CopySerialNumber(serial, sizeof serial);
        if (serial[0]) {
            CopyOut(serial, text, size);
            return;
        }
    }
    CopyStableMachineID(text, size);
}

uint16_t GetRandomIDUptimeValue() {
    std::lock_guard lock(gMutex);
    // A separate flag is needed because 0 is a possible run number.
    if (!gRunIdTaken) {
        gRunIdTaken = true;
        auto ns = std::chrono::steady_clock::now().time_since_epoch().count();
        gRunId = static_cast<uint16_t>(ns & 0xFFFF);
    }
    return gRunId;
}

int MyGetOTInetGetInterfaceInfo(unsigned long address[2]) {
    int64_t now = NowMs();
    int64_t last = gLastRefreshMs.load();
    if (last < 0 || now - last > 10000) {
        // Stamped before the read, so a failed attempt also waits out the 10 seconds, and the
        // previous address stays in use meanwhile.
        gLastRefreshMs.store(now);
        MY_DEFAULT_NETWORK_INTERFACE i;
        if (ReadPrimaryInterface(&i) && i.valid) {
            gAddress.store(i.address);
            gNetmask.store(i.netmask);
        }
    }
    if (address) {
        address[0] = gAddress.load();
        address[1] = gNetmask.load();
    }
    return 0;
}

void GetThisMachineIPAddress(char* text) {
    if (!text) return;
    uint32_t a = gAddress.load();
    std::snprintf(text, 16, "%d.%d.%d.%d", static_cast<int>((a >> 24) & 255), static_cast<int>((a >> 16) & 255),
                  static_cast<int>((a >> 8) & 255), static_cast<int>(a & 255));
}

// A null path keeps the one in use, which may be from an earlier call, not the built-in default.
void ResetMachineIdentityForTest(const char* serialPath, const char* machineIdPath) {
    std::lock_guard lock(gMutex);
    gSerialRead = false;
    gSerial.clear();
    if (serialPath) gSerialPath = serialPath;
    if (machineIdPath) gMachineIdPath = machineIdPath;
    gRunIdTaken = false;
    gAddress.store(0);
    gNetmask.store(0);
    gLastRefreshMs.store(-1);
}

}  // namespace orv
