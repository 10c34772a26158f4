// LIBS: orv_devices_framework
// Echo replies arrive from the network: any datagram must be checked before a field is read.
#include "devices/framework/net/ping.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);  // exact size, so reads past the end are caught
    orv::ECHO_REPLY reply;
    orv::ParseEchoReply(copy.data(), copy.size(), size > 5 ? static_cast<uint16_t>(data[4] | data[5] << 8) : 0, &reply);
    return 0;
}
