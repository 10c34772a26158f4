/*
 * Announces this machine's services and collects the machines of the same kind that a browse for
 * HTTP services finds. BonjourIdle polls discovery, whose browse events pass through OnBrowse and
 * MyBrowserCallback into AddBonjourDeviceToList; the resulting list is turned into menu rows by
 * GetOrvaneBonjourServerKeysAutoInit. The service name is the shared format:
 * BuildBonjourServiceName writes its fields and ParseBonjourServiceName splits them again, so the
 * two must change together. A machine that goes away stays listed and is marked offline.
 */
#include "devices/framework/net/bonjour.h"

#include "core/logs.h"
#include "core/prefs.h"
#include "core/text_case.h"
#include "core/util.h"
#include "devices/framework/identity.h"
#include "platform/net/netpolicy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace orv {

namespace discovery = platform::discovery;

namespace {

BonjourRemoteSeam gBonjourRemote;

LINKEDLIST TheCurrentOrvaneList{0, static_cast<int16_t>(sizeof(ONE_BONJOUR_DEVICE)), CompareBonjourDevice,
                                DeleteBonjourDevice, nullptr};
// Each record is held by its own pointer, so its address does not change while it is listed;
// callers and the registration callback both keep that address.
std::list<std::unique_ptr<BONJOUR_SERVICE>> gServices;
// Registrations withdrawn from inside their own callback: released after the poll that
// delivered the callback has returned.
std::vector<std::unique_ptr<discovery::ServiceRegistration>> gWithdrawn;
uint16_t localWebServerPortNumber = 0;
// Set by the first status that is logged, so a missing daemon or a switched-off discovery gives
// one line and not one per attempt.
bool gUnavailableLogged = false;

// The rows point into gKeyTexts, so the two vectors are rebuilt together and the texts must not
// change while the rows are in use.
std::vector<PREFS_ATTRIBUTE_KEY_VALUE> gKeyRows;
std::vector<std::string> gKeyTexts;

void Copy(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

bool HasControlCharacters(const char* s) {
    // Read as unsigned: as signed chars the bytes of a UTF-8 character would be negative, fall
    // below 0x20 and get the name refused.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return true;
    }
    return false;
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    // s[n] is the first byte to be dropped. While it is a continuation byte the cut lies inside a
    // character, so it moves back to that character's lead byte. Bytes 61 C3 A9 with max 2: s[2]
    // is A9, n becomes 1, s[1] is C3, and only 61 is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// Runs before each announcement and browse, so the setting is looked up at that moment. It only
// switches discovery on; a setting that is off leaves the present state alone.
void EnableFromSettings() {
    uint8_t on = 0;
    GetBooleanPreferences(kPrefsSettings, "bonjour/enable", &on);
    if (on) discovery::SetDiscoveryEnabled(true);
}

void NoteStatus(discovery::DiscoveryStatus st) {
    if (st == discovery::DiscoveryStatus::Ok || st == discovery::DiscoveryStatus::Failed || gUnavailableLogged) return;
    gUnavailableLogged = true;
    if (st == discovery::DiscoveryStatus::NotAvailable) {
        BONJOUR_LOG("Bonjour : service discovery not available (no mDNS daemon)\n");
    } else {
        BONJOUR_LOG("Bonjour : service discovery is off\n");
    }
}

// The context is the record that BonjourOutOnPort passed to RegisterService. A report without
// error needs no action.
void OnRegistration(void* context, int error) {
    auto* s = static_cast<BONJOUR_SERVICE*>(context);
    if (error != 0) AdvertisingCallback(s, error);
}

void OnBrowse(void*, const discovery::BrowseEvent& e) { MyBrowserCallback(e); }

}  // namespace

BonjourRemoteSeam& BonjourRemote() { return gBonjourRemote; }

void BuildBonjourServiceName(uint16_t port, char* name, size_t size) {
    if (!name || size == 0) return;
    char serial[256];
    CopyNetworkSerialNumber(serial, sizeof serial);
    std::string serialText = serial;
    // "_" separates the fields, so one inside the serial text would shift the run identifier and
    // the machine name to the wrong places when the name is parsed.
    std::replace(serialText.begin(), serialText.end(), '_', '-');
    char machine[256] = {};
    BonjourRemote().GetOrvaneName(machine, sizeof machine);
    std::string machineText;
    // Control characters are left out here because MyBrowserCallback ignores a service whose name
    // contains one.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(machine); *p; ++p) {
        if (*p >= 0x20 && *p != 0x7F) machineText.push_back(static_cast<char>(*p));
    }
    if (machineText.empty()) machineText = "noname";
    char head[160];
    // Port 8080, serial "A_1", run value 5 and machine "Desk" give "Orvane_TZ01_8080_A-1_5_Desk".
    // The machine name comes last because it is the field that may be shortened.
    std::snprintf(head, sizeof head, "Orvane_%s_%d_%.40s_%d_", kBonjourBuildCode, port, serialText.c_str(),
                  GetRandomIDUptimeValue());
    std::string full = head;
    // Room for the terminating zero is taken off both sizes. A long serial can make the head alone
    // exceed this limit, which is why the full text is cut once more after the machine name was
    // added.
    size_t limit = std::min(size - 1, static_cast<size_t>(kBonjourNameSize - 1));
    if (full.size() < limit) full += CutUtf8(machineText, limit - full.size());
    Copy(name, size, CutUtf8(full, limit).c_str());
}

BONJOUR_SERVICE* BonjourOutOnPort(const char* type, uint16_t port) {
    if (!type) return nullptr;
    EnableFromSettings();
    // The machines found are web servers: only this machine's own web server tells which of them
    // is this machine (the OSC input's or the VNC preview's announcement must not).
    if (CompareNoCase(type, "_http._tcp.") == 0) localWebServerPortNumber = port;
    // The record exists before the registration because its address is the callback's context.
    // Moving the pointer into gServices later does not move the record itself.
    auto s = std::make_unique<BONJOUR_SERVICE>();
    BuildBonjourServiceName(port, s->name, sizeof s->name);
    s->port = port;
    discovery::DiscoveryStatus st = discovery::DiscoveryStatus::Off;
    s->registration = discovery::RegisterService(type, s->name, port, OnRegistration, s.get(), &st);
    NoteStatus(st);
    // With no registration the record is dropped here and the caller gets null, so there is
    // nothing to pass to BonjourOutOff.
    if (!s->registration) return nullptr;
    gServices.push_back(std::move(s));
    return gServices.back().get();
}

void BonjourOutOff(BONJOUR_SERVICE* service) {
    if (!service) return;
    // Removing the record also destroys a registration it still holds. The pointer is only
    // compared, so one that is not listed changes nothing.
    gServices.remove_if([&](const std::unique_ptr<BONJOUR_SERVICE>& p) { return p.get() == service; });
}

void AdvertisingCallback(BONJOUR_SERVICE* service, int error) {
    if (!service) return;
    if (error == discovery::kDiscoveryNameCollision) {
        BONJOUR_LOG("Bonjour :name Collision has occurred\n");
    } else {
        BONJOUR_LOG("Bonjour : error has occurred\n");
    }
    // Withdrawn now; the record stays until its owner lets it go.
    if (service->registration) gWithdrawn.push_back(std::move(service->registration));
    service->withdrawn = true;
}

// Browses for HTTP services whatever type and domain are passed. A record that already has a
// browser is refused, so the running one is not replaced; it must be closed first.
bool BonjourServiceBrowserOpen(BONJOUR_BROWSER* record, const char*, const char*) {
    if (!record || record->browser) return false;
    EnableFromSettings();
    discovery::DiscoveryStatus st = discovery::DiscoveryStatus::Off;
    record->browser = discovery::BrowseServices("_http._tcp.", "", OnBrowse, nullptr, &st);
    NoteStatus(st);
    return record->browser != nullptr;
}

void BonjourServiceBrowserClose(BONJOUR_BROWSER* record) {
    if (record) record->browser.reset();
}

void MyBrowserCallback(const discovery::BrowseEvent& e) {
    if (HasControlCharacters(e.name.c_str()) || HasControlCharacters(e.type.c_str()) ||
        HasControlCharacters(e.domain.c_str())) {
        BONJOUR_LOG("Bonjour : service with control characters in its name ignored\n");
        return;
    }
    char timeText[256];
    GetDateTimeStringNowMP(timeText, 3);
    ONE_BONJOUR_DEVICE r{};
    // Cut by characters first: Copy alone would cut at the byte limit and could leave half a UTF-8
    // character at the end.
    Copy(r.serviceName, sizeof r.serviceName, CutUtf8(e.name, kBonjourNameSize - 1).c_str());
    Copy(r.serviceType, sizeof r.serviceType, e.type.c_str());
    Copy(r.serviceDomain, sizeof r.serviceDomain, e.domain.c_str());
    Copy(r.timeText, sizeof r.timeText, timeText);
    // A removal takes the same way into the list, but with no resolving. Its address text is
    // empty, and merging it clears the address of the listed entry.
    if (e.removed) {
        BONJOUR_LOG("%s - Remove bonjour - %s %s %s\n", timeText, r.serviceName, r.serviceType, r.serviceDomain);
        r.online = 0;
        AddBonjourDeviceToList(&r);
        return;
    }
    uint16_t port = 0;
    std::vector<discovery::ResolvedAddress> addresses;
    // When resolving fails the machine is still listed as online, with an empty address and
    // service port 0.
    if (discovery::ResolveService(e, 1000, &port, &addresses)) {
        r.servicePort = port;
        if (!addresses.empty()) {
            std::string line = std::string(timeText) + " -addresses " + std::to_string(addresses.size()) + " -";
            int n = 1;
            for (const auto& a : addresses) {
                char part[96];
                if (a.family == discovery::kFamilyIPv4) {
                    // With several IPv4 addresses the last one stays in the record together with
                    // its port. Addresses of other families are just named in the log line.
                    Copy(r.addressText, sizeof r.addressText, platform::net::DottedIPv4(a.ipv4).c_str());
                    r.servicePort = a.port;
                    std::snprintf(part, sizeof part, "(%d AF_INET %.20s:%d) -", n, r.addressText, a.port);
                } else if (a.family == discovery::kFamilyIPv6) {
                    std::snprintf(part, sizeof part, "(%d -%d INET6 ) -", n, a.family);
                } else {
                    std::snprintf(part, sizeof part, "(%d -%d other ) -", n, a.family);
                }
                line += part;
                ++n;
            }
            BONJOUR_LOG("%s\n", line.c_str());
        }
    }
    BONJOUR_LOG("%s -Add bonjour - %s %s %s - %s:%d\n", timeText, r.serviceName, r.serviceType, r.serviceDomain,
                r.addressText, r.servicePort);
    r.online = 1;
    AddBonjourDeviceToList(&r);
}

// Needs a record whose nameParsed is 0, since it is set here but not cleared. Fields found before
// a name turns out too short are filled in even though the answer is false.
bool ParseBonjourServiceName(const char* name, ONE_BONJOUR_DEVICE* r) {
    if (!name || !r) return false;
    std::string copy = std::string(name).substr(0, 255);
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Always yields at least one field. "Orvane_TZ01_8080_A-1_5_Desk" gives six: the product
        // word, "TZ01", port 8080, serial "A-1", run 5 and "Desk".
        size_t end = copy.find('_', start);
        fields.push_back(copy.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.empty() || CompareNoCase(fields[0].c_str(), "Orvane") != 0) return false;
    if (fields.size() > 1) Copy(r->buildCode, sizeof r->buildCode, fields[1].c_str());
    if (fields.size() > 2) r->namePort = static_cast<int32_t>(std::strtol(fields[2].c_str(), nullptr, 10));
    if (fields.size() > 3) Copy(r->serialNumber, sizeof r->serialNumber, fields[3].c_str());
    // The run identifier is the last field required; a name that ends before it is not accepted,
    // while a missing machine name is.
    if (fields.size() > 4) {
        r->runId = static_cast<int32_t>(std::strtol(fields[4].c_str(), nullptr, 10));
        r->nameParsed = 1;
    }
    if (fields.size() > 5) Copy(r->machineName, sizeof r->machineName, fields[5].c_str());
    return r->nameParsed != 0;
}

void AddBonjourDeviceToList(ONE_BONJOUR_DEVICE* record) {
    if (!record) return;
    record->serviceName[kBonjourNameSize - 1] = 0;
    if (!strcasestr(record->serviceName, "Orvane")) return;
    if (!ParseBonjourServiceName(record->serviceName, record)) return;
    char ours[256];
    CopyNetworkSerialNumber(ours, sizeof ours);
    if (CompareNoCase(record->serialNumber, ours) == 0 && record->namePort == localWebServerPortNumber) {
        record->thisMachine = 1;
    }
    for (LISTNODE* n = GetFirstNode(&TheCurrentOrvaneList); n; n = GetNextNode(n)) {
        auto* e = static_cast<ONE_BONJOUR_DEVICE*>(n->element());
        // A machine is recognised by serial text and port, not by the whole service name: the name
        // holds the run identifier, so a restarted machine would otherwise appear a second time.
        if (CompareNoCase(e->serialNumber, record->serialNumber) == 0 && e->namePort == record->namePort) {
            e->online = record->online;
            e->nameParsed = record->nameParsed;
            Copy(e->serviceType, sizeof e->serviceType, record->serviceType);
            Copy(e->serviceDomain, sizeof e->serviceDomain, record->serviceDomain);
            Copy(e->addressText, sizeof e->addressText, record->addressText);
            e->namePort = record->namePort;
            BONJOUR_LOG("Already found - %s  %s--- \n", record->serviceName, record->online ? "Online" : "Offline");
            return;
        }
    }
    BONJOUR_LOG("New entry - %s  %d --- \n", record->serviceName, record->namePort);
    AddNode(0, 0, &TheCurrentOrvaneList, record);
}

LINKEDLIST* GetBonjourOrvaneDeviceList() { return &TheCurrentOrvaneList; }

int16_t CompareBonjourDevice(const void* a, const void* b) {
    int c = CompareNoCase(static_cast<const ONE_BONJOUR_DEVICE*>(a)->serviceName,
                       static_cast<const ONE_BONJOUR_DEVICE*>(b)->serviceName);
    // Reduced to -1, 0 or 1 before narrowing, because a larger difference could lose its sign in
    // 16 bits.
    return static_cast<int16_t>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

// A record holds plain arrays and numbers only, so there is nothing inside it to release.
void DeleteBonjourDevice(void*) {}

const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneBonjourServerKeysAutoInit(unsigned long, unsigned long* count) {
    gKeyTexts.clear();
    // Row 0 is always "none", so the first machine of the list has value 1, the second 2.
    gKeyTexts.emplace_back("none");
    for (LISTNODE* n = GetFirstNode(&TheCurrentOrvaneList); n; n = GetNextNode(n)) {
        const auto* e = static_cast<const ONE_BONJOUR_DEVICE*>(n->element());
        gKeyTexts.emplace_back(e->serviceName[0] ? e->serviceName : "no name");
    }
    // Pointers are taken only after the last text was added, since a growing vector moves its
    // strings. The returned rows stay valid until the next call.
    gKeyRows.assign(gKeyTexts.size(), PREFS_ATTRIBUTE_KEY_VALUE{});
    for (size_t i = 0; i < gKeyTexts.size(); ++i) {
        gKeyRows[i].keyText = gKeyTexts[i].c_str();
        gKeyRows[i].menuText = gKeyTexts[i].c_str();
        gKeyRows[i].value = static_cast<int32_t>(i);
    }
    if (count) *count = gKeyRows.size();
    return gKeyRows.data();
}

uint16_t GetLocalServicePort() { return localWebServerPortNumber; }

void BonjourIdle() {
    discovery::PollDiscovery(0);
    gWithdrawn.clear();
}

// Clearing the services frees their records, so pointers from BonjourOutOnPort must not be used
// afterwards.
void ResetBonjourForTest() {
    DeleteAllListElements(&TheCurrentOrvaneList);
    gServices.clear();
    gWithdrawn.clear();
    localWebServerPortNumber = 0;
    gUnavailableLogged = false;
}

}  // namespace orv
