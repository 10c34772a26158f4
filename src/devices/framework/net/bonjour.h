// Service discovery: this machine announces its web server, OSC input and VNC server under a
// service name that tells other machines of this kind who it is, and browses for HTTP services
// to list the other machines of this kind (a menu of the network-servers panel).
//
// Everything runs on the main thread: results arrive from BonjourIdle (the interface timer's
// idle pass). Discovery is off unless enabled (setting "bonjour/enable", file 20), and never on
// when only loopback may be used. With no mDNS daemon the first attempt logs that discovery is
// not available, and everything else runs on.
//
// The service name carries the product word, a build code, the service port, the machine's
// serial text, this run's identifier and the machine name: "Orvane_%s_%d_%s_%d_%s". The serial
// text is the stable machine id unless the setting "net/shareHardwareSerial" allows the
// hardware serial number on the network.
#pragma once

#include "core/attrkeys.h"
#include "core/lists.h"
#include "platform/discovery/discovery.h"
#include "core/seam.h"

#include <cstdint>
#include <memory>

namespace orv {

constexpr const char* kBonjourBuildCode = "TZ01";
constexpr int kBonjourNameSize = 64;  // a service instance name: at most 63 bytes of UTF-8

struct ONE_BONJOUR_DEVICE {
    uint8_t online;
    uint8_t nameParsed;
    uint8_t thisMachine;
    char serviceName[kBonjourNameSize];
    char serviceType[256];
    char serviceDomain[256];
    char addressText[256];
    uint16_t servicePort;
    char timeText[256];
    char buildCode[256];
    char machineName[256];
    char serialNumber[256];
    int32_t namePort;
    int32_t runId;
};

// What discovery needs from the remote-control subsystem: the machine's name.
// Until filled the name is empty (the service then advertises as "noname").
struct BonjourRemoteSeam : SeamTable {
    BonjourRemoteSeam() : SeamTable("BonjourRemote", Subsystem::DevicesFramework) {}
    static void NoOrvaneName(char* text, int size) {
        if (text && size > 0) text[0] = 0;
    }
    SeamFn<void(char* text, int size)> GetOrvaneName{this, "GetOrvaneName", &NoOrvaneName};
};
BonjourRemoteSeam& BonjourRemote();

// An announced service. Owned by this module: after an advertising error the service is
// withdrawn here and the record stays valid (marked withdrawn) until its owner calls
// BonjourOutOff, which then only releases it.
struct BONJOUR_SERVICE {
    std::unique_ptr<platform::discovery::ServiceRegistration> registration;
    char name[kBonjourNameSize] = {};
    uint16_t port = 0;
    bool withdrawn = false;
};

// The caller's browser record (the web server keeps one).
struct BONJOUR_BROWSER {
    std::unique_ptr<platform::discovery::ServiceBrowser> browser;
};

// Builds this machine's service name for a port (at most 63 bytes; control characters in the
// machine name dropped, "_" in the serial text replaced so that the fields still split).
void BuildBonjourServiceName(uint16_t port, char* name, size_t size);

BONJOUR_SERVICE* BonjourOutOnPort(const char* type, uint16_t port);
void BonjourOutOff(BONJOUR_SERVICE* service);
void AdvertisingCallback(BONJOUR_SERVICE* service, int error);

bool BonjourServiceBrowserOpen(BONJOUR_BROWSER* record, const char* type, const char* domain);
void BonjourServiceBrowserClose(BONJOUR_BROWSER* record);
void MyBrowserCallback(const platform::discovery::BrowseEvent& event);

// Fills a record's fields from a service name; answers nameParsed.
bool ParseBonjourServiceName(const char* name, ONE_BONJOUR_DEVICE* record);
void AddBonjourDeviceToList(ONE_BONJOUR_DEVICE* record);
LINKEDLIST* GetBonjourOrvaneDeviceList();
int16_t CompareBonjourDevice(const void* a, const void* b);
void DeleteBonjourDevice(void* element);
const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneBonjourServerKeysAutoInit(unsigned long flags, unsigned long* count);

// The port of this machine's web server as last announced ("_http._tcp."); 0 before.
uint16_t GetLocalServicePort();

void BonjourIdle();

// Tests: empty the list, forget the "not available" note and the local port.
void ResetBonjourForTest();

}  // namespace orv
