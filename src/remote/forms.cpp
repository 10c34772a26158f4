// Form posts and their owners.
#include "remote/forms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/text_case.h"
#include "remote/http_server.h"
#include "remote/json_pages.h"
#include "remote/remote_seams.h"

namespace orv {
namespace {

// This stays below the 1 MiB the server receives before it dispatches a post. A larger limit could
// let through bodies that ReadPostBuffer never gets whole.
constexpr int32_t kMaxFormBody = 999999;
constexpr int32_t kPostBlock = 8192;

using OwnerSeam = SeamFn<WebFormOwner> RemoteFormsServices::*;

// Each row fills exactly one of `seam` and `ownHandler`. OwnerPresent and doFormInput use the seam
// without a test once ownHandler is null, so a row with neither would crash.
struct FORM_COMMAND {
    const char* name;
    int32_t code;
    OwnerSeam seam;           // an owner elsewhere in the program, or
    WebFormOwner* ownHandler; // one of this library
};
// Longer names that share a start with a shorter one come first.
const FORM_COMMAND theFormsCommands[] = {
    {"visfxCreditsTextInputMulti", 1003, &RemoteFormsServices::ProcessCreditsTextPostInputMulti, nullptr},
    {"visfxTextInput", 1000, nullptr, &ProcessVisFXTextPostInput},
    {"visfxCreditsTextInput", 1002, &RemoteFormsServices::ProcessCreditsTextPostInput, nullptr},
    {"donortext", 1001, &RemoteFormsServices::ProcessDonorTextPostInput, nullptr},
    {"knockoutJSONInput", 1200, nullptr, &ProcessKnockoutJSONInput},
    {"configscript", 1004, &RemoteFormsServices::ProcessMainTextPostInput, nullptr},
    {"scripting", 1007, &RemoteFormsServices::ProcessScriptRemotePostInputToFile, nullptr},
    {"fixture", 1008, &RemoteFormsServices::ProcessFixturesPostInputToFile, nullptr},
    {"exactmap", 1009, &RemoteFormsServices::ProcessExactMapPostInputToFile, nullptr},
    {"aekeytext2", 1006, &RemoteFormsServices::ProcessAEKeysTextPostInput, nullptr},
    {"ko_test_json.json", 1201, nullptr, &ProcessJSONPrefsPostInput},
    {"visfxPrefsUpdate", 1202, &RemoteFormsServices::ProcessVisFXPrefsPostInput, nullptr},
};

// Matches by prefix in any letter case, so "visfxTextInput/3" finds its row and the handler parses
// the "/3" itself. `form` must not be null; an empty one matches nothing.
const FORM_COMMAND* FindForm(const char* form) {
    const size_t length = std::strlen(form);
    for (const FORM_COMMAND& row : theFormsCommands) {
        const size_t n = std::strlen(row.name);
        if (n <= length && CompareNoCaseN(form, row.name, n) == 0) return &row;
    }
    return nullptr;
}

bool OwnerPresent(const FORM_COMMAND& row) {
    // This handler belongs to the library but passes its text on through a seam, so that seam
    // decides. The test must precede the ownHandler one, which would always answer true for this
    // row.
    if (row.code == 1000) return RemoteForms().SetVisFXTextString.filled();
    if (row.ownHandler) return true;
    return (RemoteForms().*row.seam).filled();
}

// "OK" opens the body: as a line of the head (it has no colon) HTTP clients refuse the whole
// reply, and a machine pushing its designs here would report every push as not accepted.
void PlainSuccessHead(std::FILE* stream) { std::fprintf(stream, "HTTP/1.0 %d blah\nContent-Type: text/html\n\nOK\n", 200); }

void NoOwner(std::FILE* stream) {
    const char* body = "could not handle request.\n";
    returnBuffer(404, body, std::strlen(body), stream);
}

}  // namespace

// The bytes come from the request being served on this task, not from the stream. A length of
// 20,000 is read as 8,192, 8,192 and 3,616.
int32_t ReadPostBuffer(std::FILE*, int32_t length, char* buffer) {
    if (buffer == nullptr || length <= 0) return 0;
    int32_t total = 0;
    for (int32_t offset = 0; offset < length; offset += kPostBlock) {
        const int32_t n = std::min(kPostBlock, length - offset);
        const int64_t got = ReadWebRequestBody(buffer + offset, static_cast<size_t>(n));
        // A short block means the body has ended; its bytes still count. With 10,000 announced and
        // 9,000 received, the second block asks for 1,808, gets 808, and the total is 9,000.
        if (got != n) {
            if (got > 0) total += static_cast<int32_t>(got);
            break;
        }
        // The %.60s may look past a short last block, so the buffer needs a NUL or spare bytes
        // after `length`.
        debugWebPageLoading("POST:read%d %d :len:%d %.60s\n", n, offset, length, buffer + offset);
        total += n;
    }
    return total;
}

// Each path writes exactly one reply head. A length out of range or a body cut short is answered
// like a success, but no owner is called.
int32_t doFormInput(const char* form, std::FILE* stream, int32_t contentLength) {
    if (form == nullptr) form = "";
    const FORM_COMMAND* row = FindForm(form);
    if (contentLength < 1 || contentLength > kMaxFormBody) {
        PlainSuccessHead(stream);
        return 0;
    }
    // The extra zeroed block ends the body with a NUL, which handlers that scan it as a C string
    // depend on.
    std::vector<char> body(static_cast<size_t>(contentLength) + kPostBlock, 0);
    debugWebPageLoading("POST:%30.200s len:%d\n", form, contentLength);
    const int32_t got = ReadPostBuffer(stream, contentLength, body.data());
    if (got < contentLength) {
        debugWebPageLoading("POST len ERR expected %d got:%d\n", contentLength, got);
        PlainSuccessHead(stream);
        return 0;
    }
    // A page of another site may post a text/plain form here (browsers send it without asking):
    // refused when the head names another site as the post's origin.
    if (CurrentWebRequestIsCrossSite()) {
        ORVWS_LOG("POST refused: %.200s from another site", form);
        const char* refused = "post from another site refused.\n";
        returnBuffer(403, refused, std::strlen(refused), stream);
        return 0;
    }
    int32_t redirect = 0;
    if (row == nullptr) {
        PlainSuccessHead(stream);
    } else if (!OwnerPresent(*row)) {
        // This reply brings its own 404 head, so the owner has to be checked before
        // PlainSuccessHead writes anything.
        NoOwner(stream);
    } else if (row->code == 1001) {
        (RemoteForms().*row->seam)(form, stream, contentLength, body.data());
        // The redirect names the port that answered (the server takes 8080 or the next free one).
        std::fprintf(stream, "HTTP/1.0 301 OK\nLocation: http://localhost:%d/\n\n", static_cast<int>(GetWebServerPort()));
        redirect = 1;
    } else {
        // The head goes out before the owner runs, so whatever the owner writes lands in the body.
        // The status is therefore 200 even when the owner rejects the post, and its return value
        // is ignored.
        PlainSuccessHead(stream);
        if (row->code == 1202) RemoteStatus().glPerformance(0, 145);
        if (row->ownHandler) row->ownHandler(form, stream, contentLength, body.data());
        else (RemoteForms().*row->seam)(form, stream, contentLength, body.data());
        if (row->code == 1202) {
            // Closes the measurement opened with 0 before the owner ran. Both calls and the query
            // must use the same index, and the time is appended after the owner's own output.
            RemoteStatus().glPerformance(1, 145);
            std::fprintf(stream, "webfx update time %.2f\n", RemoteStatus().glPerformanceGetTimeNoAverage(145));
        }
    }
    debugWebPageLoading("POST END :%30.200s len:%d\n", form, contentLength);
    return redirect;
}

int32_t ProcessVisFXTextPostInput(const char* form, std::FILE*, int32_t length, const char* body) {
    // Ten bytes are skipped as the field name without being compared, so a body needs at least 11
    // to hold any text.
    if (form == nullptr || body == nullptr || length <= 10) return 0;
    const std::string decoded = URLUtils_DecodeString(std::string_view(body + 10, static_cast<size_t>(length - 10)));
    const char* slash = std::strchr(form, '/');
    if (slash == nullptr || slash[1] == 0) return 0;
    const long n = std::strtol(slash + 1, nullptr, 10);
    // The URL counts from 1 and the seam from 0: "visfxTextInput/3" sets index 2. A number outside
    // 1 to 5, or text that strtol reads as 0, changes nothing.
    if (n > 0 && n <= 5) RemoteForms().SetVisFXTextString(static_cast<int16_t>(n - 1), decoded.c_str());
    return 0;
}

}  // namespace orv
