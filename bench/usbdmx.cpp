// LIBS: orv_control orv_core
// The DMX read task's period against its nominal 22 ms: a runtime interface box on the scripted
// USB transport answers every read with a full frame; after 5 s the cycle start times give the
// distribution of the intervals. Prints p50, p99 and the maximum interval in milliseconds; the
// baseline is the nominal 22 ms and the ratio is p99 / 22.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "control/usb_dmx.h"
#include "core/folders.h"

int main() {
    namespace usb = orv::platform::usb;
    orv::SetApplicationFolders("/tmp");
    auto scripted = std::make_shared<usb::ScriptedUsb>();
    usb::ScriptedDeviceSpec spec;
    spec.info = {orv::kOIBVendor, orv::kOIBRuntimeProduct, 0, 0};
    const uint32_t box = scripted->Plug(spec);
    for (int i = 0; i < 400; ++i) scripted->QueueRead(box, 4, {std::vector<uint8_t>(512, static_cast<uint8_t>(i)), 0});
    orv::SetOIBTransport(scripted);
    orv::loadOIBBootDriver();
    orv::InitialiseOIB();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::vector<std::chrono::steady_clock::time_point> times = orv::GetDMXReadCycleTimes();
    orv::ShutdownOIB();
    std::vector<double> ms;
    for (size_t i = 1; i < times.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    if (ms.empty()) {
        std::printf("usbdmx: no cycles\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], max = ms.back();
    std::printf("usbdmx read-task period over %zu intervals: p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", ms.size(), p50,
                p99, max);
    std::printf("baseline 22.000 ms  ratio p99/baseline %.3f\n", p99 / 22.0);
    return 0;
}
