/*
 * Turns a posted form value into the text that is stored, escapes stored text for a page, and
 * reads and writes the files behind the forms. ReadApplicationFile and WriteApplicationFile both
 * resolve their name through ApplicationFilePath and give up on an empty path before touching the
 * file. PostedFieldText depends on the content type of the request being handled, so it belongs
 * inside that request.
 */
#include "remote/posted_text.h"

#include <filesystem>
#include <system_error>

#include "core/folders.h"
#include "core/logs.h"
#include "platform/files/files.h"
#include "remote/http_server.h"

namespace orv {

std::string PostedFieldText(std::string_view value) {
    // Done before decoding, so only a raw final break is dropped: "a%0D%0A" followed by CRLF
    // decodes to "a" plus CRLF and is stored as "a" plus LF.
    if (value.size() >= 2 && value.substr(value.size() - 2) == "\r\n") value.remove_suffix(2);
    else if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    const std::string text = GetCurrentWebRequestContentType() == "text/plain" ? std::string(value) : URLUtils_DecodeString(value);
    // A browser sends a text area's line breaks as CRLF: kept as LF, so that the page shows the
    // text as typed and a save of an unchanged page changes nothing.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string ApplicationFilePath(const char* name) {
    char path[2048] = {};
    if (name == nullptr || !GetFilePathFromLocation(0, 2, name, path, sizeof path)) return {};
    return path;
}

bool WriteApplicationFile(const char* name, std::string_view text) {
    const std::string path = ApplicationFilePath(name);
    if (path.empty()) return false;
    std::string error;
    if (platform::files::WriteFileAtomically(path, text, &error)) return true;
    ORVWS_LOG("could not write %s: %s\n", name, error.c_str());
    return false;
}

bool ReadApplicationFile(const char* name, std::string* text, size_t limit) {
    const std::string path = ApplicationFilePath(name);
    if (path.empty() || text == nullptr) return false;
    std::error_code ec;
    // The size is taken first, so an oversized file is not loaded; one of exactly limit bytes
    // still is.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    if (size > limit) {
        ORVWS_LOG("%s is %ju bytes, more than %zu: not read\n", name, static_cast<uintmax_t>(size), limit);
        return false;
    }
    return platform::files::ReadWholeFile(path, text);
}

void WriteEscapedToStream(std::FILE* stream, std::string_view text) {
    if (stream == nullptr || text.empty()) return;
    const std::string escaped = HTMLEscape(text);
    std::fwrite(escaped.data(), 1, escaped.size(), stream);
}

}  // namespace orv
