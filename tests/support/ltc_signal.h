// LTC audio made by libltc: what a sound input hands the audio timecode reader. A test executable
// that includes this links PkgConfig::LTC.
#pragma once

#include <ltc.h>

#include <cstddef>
#include <vector>

namespace orvtest {

// `frames` LTC frames from h:m:s:f at `fps`, as float samples at `rate` scaled by `gain`.
inline std::vector<float> LtcSignal(double rate, double fps, int h, int m, int s, int f, int frames, float gain = 0.5f) {
    LTCEncoder* encoder = ltc_encoder_create(rate, fps, fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0);
    SMPTETimecode t{};
    t.hours = static_cast<unsigned char>(h);
    t.mins = static_cast<unsigned char>(m);
    t.secs = static_cast<unsigned char>(s);
    t.frame = static_cast<unsigned char>(f);
    ltc_encoder_set_timecode(encoder, &t);
    std::vector<float> out;
    std::vector<ltcsnd_sample_t> buffer(static_cast<size_t>(rate / fps) + 16);
    for (int i = 0; i < frames; ++i) {
        ltc_encoder_encode_frame(encoder);
        const int n = ltc_encoder_copy_buffer(encoder, buffer.data());
        for (int k = 0; k < n; ++k)
            out.push_back((static_cast<float>(buffer[static_cast<size_t>(k)]) - 128.0f) / 128.0f * gain * 2);
        ltc_encoder_inc_timecode(encoder);
    }
    ltc_encoder_free(encoder);
    return out;
}

}  // namespace orvtest
