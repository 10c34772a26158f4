// Catches every byte offered to the input distribution, as the capture monitor sees it, for
// the port tests that check what reached the input side and from which port.
#pragma once

#include "devices/framework/midi_parser.h"
#include "devices/framework/services.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace orvtest {

struct CapturedByte {
    int16_t kind, port, value;
};

namespace detail {
inline std::mutex gCapturedMutex;
inline std::vector<CapturedByte> gCaptured;

inline void CaptureIn(orv::PARSEMIDIIN* r) {
    std::lock_guard lock(gCapturedMutex);
    gCaptured.push_back({r->sourceKind, r->portIndex, r->byte});
}
}  // namespace detail

// The bytes caught since the last call, oldest first.
inline std::vector<CapturedByte> TakeCapturedBytes() {
    std::lock_guard lock(detail::gCapturedMutex);
    std::vector<CapturedByte> out;
    out.swap(detail::gCaptured);
    return out;
}

// Installs the catcher as the capture monitor and drops what an earlier test left behind.
inline void InstallByteCapture() {
    orv::SeamFiller(orv::Subsystem::Test)(orv::CaptureServices().CaptureSerialBytesIn, &detail::CaptureIn);
    TakeCapturedBytes();
}

}  // namespace orvtest
