#include "remote/credits_text.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"
#include "layers/user_texts.h"
#include "remote/http_server.h"

namespace orv {
namespace {

// A field "textMU<nnn>=" counts only at the start of the body or of a line, so a text that
// contains such a name is kept whole. Answers the text number (1..256) or 0.
int32_t FieldAt(std::string_view body, size_t at) {
    static constexpr std::string_view kName = "textmu";
    if (body.size() - at < kName.size() + 4) return 0;
    for (size_t i = 0; i < kName.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(body[at + i])) != kName[i]) return 0;
    int32_t n = 0;
    for (size_t i = kName.size(); i < kName.size() + 3; ++i) {
        const char c = body[at + i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    if (body[at + kName.size() + 3] != '=') return 0;
    return n >= 1 && n <= kUserTextCount ? n : 0;
}

// A browser's text/plain form body carries the texts as typed: "+" and "%" are text there. Other
// bodies (URL-encoded forms, a head without a type) are URL-decoded.
bool BodyIsPlainText() { return GetCurrentWebRequestContentType() == "text/plain"; }

// The posted value as stored: the line break that separates it from the next field (or ends the
// body) dropped, decoded unless plain text, line breaks as "\n", cut at the text limit.
std::string StoredValue(std::string_view value, bool plain) {
    if (value.size() >= 2 && value.substr(value.size() - 2) == "\r\n") value.remove_suffix(2);
    else if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    std::string decoded = plain ? std::string(value) : URLUtils_DecodeString(value);
    // A NUL ends a text (as decoding "%00" does).
    decoded.resize(std::strlen(decoded.c_str()));
    std::string text;
    text.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        if (!(decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')) text += decoded[i];
    if (text.size() > kUserTextMaxLength) {
        text.resize(Utf8PrefixLength(text, kUserTextMaxLength));
        ORVWS_LOG("user texts: a posted text was cut at %zu bytes\n", kUserTextMaxLength);
    }
    return text;
}

// Each text's escaped form, kept with the text it was made from: texts change rarely and the
// page is asked for often, so a text is escaped once per change.
struct EscapedText {
    std::shared_ptr<const std::string> source;
    std::string escaped;
};
std::mutex gEscapedLock;
std::array<EscapedText, kUserTextCount> gEscaped;

}  // namespace

int32_t ProcessCreditsTextPostInputMulti(const char*, std::FILE*, int32_t length, const char* body) {
    if (body == nullptr || length <= 0) return 0;
    const std::string_view all(body, static_cast<size_t>(length));
    struct Field {
        int32_t number;
        size_t start, valueStart;
    };
    std::vector<Field> fields;
    for (size_t at = 0; at < all.size();) {
        if (const int32_t n = FieldAt(all, at)) fields.push_back({n, at, at + 10});
        const size_t lf = all.find('\n', at);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    const bool plain = BodyIsPlainText();
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t end = i + 1 < fields.size() ? fields[i + 1].start : all.size();
        const std::string text = StoredValue(all.substr(fields[i].valueStart, end - fields[i].valueStart), plain);
        SetVisFXTextCreditBoth(fields[i].number - 1, text.c_str());
    }
    LoadPreferencesFile(kPrefsVisFXText);  // once only: a loaded file keeps its live values
    CreditsTextDeviceMessages(5);
    SavePreferencesFile(kPrefsVisFXText, false);
    ORVWS_LOG("user texts: %zu text(s) posted\n", fields.size());
    return 0;
}

int32_t ProcessCreditsTextPostInput(const char* form, std::FILE*, int32_t length, const char* body) {
    if (form == nullptr || body == nullptr || length < 5) return 0;
    const char* slash = std::strchr(form, '/');
    if (slash == nullptr) return 0;
    const long n = std::strtol(slash + 1, nullptr, 10);
    if (n < 1 || n > kUserTextCount) return 0;
    const std::string text = StoredValue(std::string_view(body + 5, static_cast<size_t>(length - 5)), BodyIsPlainText());
    // Both copies, so that the layer FX shows the change at once as the page does.
    SetVisFXTextCreditBoth(static_cast<int32_t>(n - 1), text.c_str());
    return 0;
}

int32_t ProcessRemoteCreditsTextCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    // The page part is built in one buffer and written at once (256 texts of up to 16 KB).
    std::string page;
    page.reserve(256 * 1024);
    page += "<p>User Texts</p><form action=\"/forms/visfxCreditsTextInputMulti\" method=\"post\" "
            "enctype=\"text/plain\"><table align=\"left\">\n";
    char row[256];
    std::lock_guard<std::mutex> lock(gEscapedLock);
    for (int32_t n = 1; n <= kUserTextCount; ++n) {
        const auto text = GetVisFXTextCreditString(n - 1);
        const int length = std::snprintf(row, sizeof row,
                                         "<tr align=\"left\">\n<td><p>Text %d - DMX %d</p></td>\n<td>\n<textarea rows=\"1\" "
                                         "cols=\"50\" id=\"formtexthtmlid\" name=\"textMU%03d\">",
                                         n, n - 1, n);
        page.append(row, static_cast<size_t>(length));
        // Escaped: the text area shows, and posts back, the text itself, never markup.
        EscapedText& cached = gEscaped[static_cast<size_t>(n - 1)];
        if (cached.source != text) {
            cached.escaped.clear();
            if (text) AppendHTMLEscaped(cached.escaped, *text);
            cached.source = text;
        }
        page += cached.escaped;
        page += "</textarea></td>\n</tr>";
    }
    page += "</table>\n<div class=\"clear\"></div><p></p><input type=\"submit\" value=\"Update\" /></form>";
    std::fwrite(page.data(), 1, page.size(), stream);
    return 0;
}

}  // namespace orv
