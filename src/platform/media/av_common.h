// What the movie-picture and movie-sound readers share of FFmpeg: error texts, quiet library logs,
// and opening a local file only.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace orv::platform::av {

// FFmpeg's text for an error code.
std::string ErrorText(int code);

// FFmpeg prints its own complaints about damaged input to standard error; the callers report
// failures through their own logs, so only fatal library messages are let through.
void QuietLibraryLogs();

// Opens a file of the local file system: no protocol prefix in a name may turn it into a network
// address or another reader. Returns FFmpeg's result code; *format is set on success.
int OpenLocalFile(const std::string& path, AVFormatContext** format);

// Owners of FFmpeg's frames, packets and codec contexts (std::unique_ptr deleters).
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

}  // namespace orv::platform::av
