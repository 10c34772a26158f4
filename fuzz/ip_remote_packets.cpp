// LIBS: orv_wiring
// Every datagram that reaches the IP remote's UDP port, from a sender the machine listens to, on
// a machine wired as the program wires itself: the receivers by packet kind, the remote machine
// slots, and the readers of those slots (mimicking, frame sync by sync id, the list texts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "run_folder.h"

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "remote/ip_remote.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orv::SetApplicationFolders(orvfuzz::RunFolder("ip-remote"), ORV_SOURCE_DIR "/resources");
    orv::WireProgram(orv::WiringOptions{.startWindowToolkit = false});
    orv::SetMaxOrvLayers(2, 32);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "OrvIPRemote/allowedSenders", "127.0.0.1");
    orv::RefreshIPRemoteAllowedSenders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::ReceiveIPRemoteDatagram(0x7F000001u, data, static_cast<int32_t>(size > 4096 ? 4096 : size));
    float value = 0;
    int32_t frame = 0;
    std::string name, address, counter;
    for (int slot = 0; slot < orv::kMaxRemoteMachines; ++slot) {
        orv::OrvIIIGetRemoteGLParameter(slot, slot, 37, &value);
        orv::OrvIIIGetRemoteInfoStrings(slot, &name, &address, &counter);
    }
    orv::OrvVGetMostRecentGetIsRemoteActive(size > 0 ? data[0] : 1, &frame);
    return 0;
}
