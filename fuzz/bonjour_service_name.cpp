// LIBS: orv_devices_framework
// Service names come from any machine on the network: the parser and the list must take any
// bytes without reading past a field or growing without bound.
#include "devices/framework/net/bonjour.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    orv::ONE_BONJOUR_DEVICE record{};
    orv::ParseBonjourServiceName(name.c_str(), &record);
    orv::MyBrowserCallback({size % 2 == 0, false, name, "_http._tcp.", "local."});
    if (orv::GetLinkedListElementCount(orv::GetBonjourOrvaneDeviceList()) > 1000) orv::ResetBonjourForTest();
    return 0;
}
