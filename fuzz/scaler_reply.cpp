// LIBS: orv_devices_av
// The scaler's reply lines with bytes from any peer: the line buffer never holds more than 1,023
// characters, every line handed on is shorter than that, the reply index stays inside the poll, and
// the routed input is 0 or 1 to 4.
#include <cstddef>
#include <cstdint>

#include "devices/av/scaler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::ImageProLineReceiver rx;
    orv::ImageProReplies replies;
    // Fed in two pieces, as reads split a stream anywhere.
    const size_t half = size / 2;
    for (const auto& [at, n] : {std::pair<size_t, size_t>{0, half}, {half, size - half}}) {
        rx.Feed(data + at, n, [&](const std::string& line) {
            if (line.size() > orv::kImageProLineMax) __builtin_trap();
            replies.ProcessLine(line);
        });
        if (rx.Pending() > orv::kImageProLineMax) __builtin_trap();
    }
    if (replies.replyIndex < 0 || replies.replyIndex > orv::kImageProPollQueries) __builtin_trap();
    if (replies.currentInput > 4) __builtin_trap();
    return 0;
}
