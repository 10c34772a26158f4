/*
 * Thin helpers over FFmpeg: error code to text, a lower library log level, and an input opened
 * through the file protocol alone.
 */
#include "platform/media/av_common.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace orv::platform::av {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void QuietLibraryLogs() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)once;
}

int OpenLocalFile(const std::string& path, AVFormatContext** format) {
    // With the prefix, a name such as http:x becomes file:http:x, which is read as a plain path.
    const std::string url = "file:" + path;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int rc = avformat_open_input(format, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    return rc;
}

}  // namespace orv::platform::av
