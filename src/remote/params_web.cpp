// Parameter get and set by path name.
#include "remote/params_web.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/text_case.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/media_library.h"
#include "remote/commands.h"
#include "remote/http_server.h"

namespace orv {
namespace {

constexpr size_t kRequestBuffer = 16384;

std::string Lower(std::string s, size_t max) {
    // Cut before the conversion, so a very long request item costs no more than the part that is
    // compared.
    if (s.size() > max) s.resize(max);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads "<path>/<n>[/<m>][=<value>]" after the path name; answers how many numbers were read.
int ScanItem(const std::string& item, const std::string& path, bool twoIndexes, int32_t* first, int32_t* second, float* value) {
    // With one index, "Layer/Int/2=0.5" gives first 2 and value 0.5 and answers 2. With two,
    // "Layer/mixSelect/3/4=0" gives 3, 4 and 0 and answers 3. Scanning ends at the first part that
    // is missing, and outputs not reached keep what the caller put in them.
    const std::string i = Lower(item, 255), p = Lower(path, 255);
    if (i.compare(0, p.size(), p) != 0) return 0;
    const char* s = i.c_str() + p.size();
    int count = 0;
    // Reads a slash and a number and moves the scan position past them; without digits the output
    // is left alone.
    auto readInt = [&](int32_t* out) -> bool {
        if (*s != '/') return false;
        ++s;
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        if (end == s) return false;
        *out = static_cast<int32_t>(v);
        s = end;
        return true;
    };
    if (!readInt(first)) return count;
    ++count;
    if (twoIndexes) {
        if (!readInt(second)) return count;
        ++count;
    }
    // A get request ends here, since it carries no "=" and value.
    if (*s != '=') return count;
    ++s;
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end == s) return count;
    *value = v;
    return count + 1;
}

// "%d" and "%f" of a value, written without the printf machinery (a layers page writes about
// a thousand of them); the digits are the same.
std::string IntegerText(int value) {
    // The longest int, "-2147483648", takes 11 characters. to_chars writes no closing zero, so the
    // string is built from the start and end pointers.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}
std::string FixedText(float value) {
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that is 47 characters, so the conversion fits.
    char text[64];
    const double v = static_cast<double>(value);
    // Infinity and NaN go through snprintf so that their spelling stays that of "%f".
    if (!std::isfinite(v)) {
        std::snprintf(text, sizeof text, "%f", v);
        return text;
    }
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

// The value of a parameter as display text.
std::string ValueText(int32_t index, const ONE_CONTROLLER_DEF* row, float value) {
    // For this parameter the value is an index into the folder whose number is in parameter 28 of
    // the same layer, and the text is the file's name. If the layer or the file is not found, the
    // number is shown instead. The row must not be null here.
    if (LayerParameterValueTextReadsLibrary(row->parameterNumber)) {
        const ONEGLMOVIE* m = GetGLMovie(index);
        std::string name;
        if (m && OrvIIIFindFileInOrvaneFolderIndexed(&name, static_cast<int16_t>(m->parameters[28].value.load()),
                                                     static_cast<int16_t>(value)))
            return name.substr(0, 255);
    }
    // The fraction is dropped, not rounded: 2.9 becomes "2".
    if (row->flags & kControllerFlagRemoteInteger) return IntegerText(static_cast<int>(value));
    return FixedText(value);
}

}  // namespace

bool LayerParameterValueTextReadsLibrary(int32_t parameter) { return parameter == 29; }

std::string LayerParameterValueText(int32_t layer, int32_t parameter, float value) {
    const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(static_cast<uint32_t>(parameter));
    // Without a controller row nothing tells whether the parameter is an integer, so it is shown
    // with six decimals.
    if (row == nullptr) return FixedText(value);
    return ValueText(layer, row, value);
}

int32_t ParseInputOrvaneParameters(const char* text, FIND_ORVANE_WEB_PARAM* records, int32_t maximum, int32_t* errors) {
    int32_t count = 0, errorCount = 0;
    const std::string all = text ? text : "";
    size_t start = 0;
    // The test lets an empty item through at the very end, so an empty text gives one record,
    // marked as an error, and a text that ends in "&" gives one such record after its last item.
    while (count < maximum && start <= all.size()) {
        size_t amp = all.find('&', start);
        if (amp == std::string::npos) amp = all.size();
        const std::string item = all.substr(start, amp - start);
        FIND_ORVANE_WEB_PARAM& r = records[count];
        r = FIND_ORVANE_WEB_PARAM{};
        // This shortened copy is for messages only; the matching and scanning below use the full
        // item.
        std::snprintf(r.itemText, sizeof r.itemText, "%.64s", item.c_str());
        // The row whose path name starts the item, ignoring case; of several, the longest
        // ("…/FXparam/10" is never taken for "…/FXparam/1").
        const ONE_CONTROLLER_DEF* match = item.empty() ? nullptr : GetControllerFromXMLName(item.c_str());
        if (match && (!match->pathName || !match->pathName[0])) match = nullptr;
        if (match) {
            r.parameterNumber = match->parameterNumber;
            r.pathName = match->pathName;
            r.longName = match->longName;
            r.scanCount = ScanItem(item, match->pathName, match->parameterNumber == 18, &r.firstIndex, &r.secondIndex, &r.value);
            // Requests count from 1 and the engine from 0: "Layer/Int/2" becomes index 1. A 0,
            // written or left from the reset, stays 0.
            if (r.firstIndex > 0) --r.firstIndex;
            if (r.secondIndex > 0) --r.secondIndex;
        } else {
            r.error = 1;
            ++errorCount;
        }
        ++count;
        // The last item has no "&" after it, so the loop ends here instead of adding an empty
        // record.
        if (amp >= all.size()) break;
        start = amp + 1;
    }
    if (errors) *errors = errorCount;
    return count;
}

void getSetParametersMultiParam(const char* text, std::FILE* stream, int16_t mode) {
    const std::string received = text ? text : "";
    // Drops the first character, the "?" in "/setparam/?Layer/Int/2=0.5". The help test below uses
    // the received text, because "help" comes without one.
    std::string copy = received.size() > 1 ? received.substr(1) : std::string();
    // Limits the work for one request to 16383 characters; an item that straddles the limit is
    // parsed as far as it was kept.
    if (copy.size() > kRequestBuffer - 1) copy.resize(kRequestBuffer - 1);
    bool reply = false;
    // The bound i + 6 keeps the six-character comparison inside the text, and a request shorter
    // than that never enters the loop.
    for (size_t i = 0; i + 6 <= received.size(); ++i)
        if (CompareNoCaseN(received.c_str() + i, "reply=", 6) == 0) {
            reply = true;
            break;
        }
    if (CompareNoCaseN(received.c_str(), "help", 4) == 0) {
        WriteSuccessHead(stream);
        ProcessWebControllerCommandsList(received.c_str(), stream);
        return;
    }
    // One record per item (at most 400), made for the items the request really holds.
    const size_t items = std::min<size_t>(static_cast<size_t>(std::count(copy.begin(), copy.end(), '&')) + 1, kMaxWebParams);
    // Sized by the same count of "&" that the parser splits on, and the same number is its
    // maximum, so it cannot write past the last record.
    std::vector<FIND_ORVANE_WEB_PARAM> records(items);
    int32_t errors = 0;
    const int32_t count = ParseInputOrvaneParameters(copy.c_str(), records.data(), static_cast<int32_t>(items), &errors);
    if (mode == 1) {
        // Status 204 means a reply without content; 200 is used when there are errors, because
        // their messages follow as the body.
        std::fprintf(stream, "HTTP/1.0 %d blah\nContent-Type: text/html\n\n", errors ? 200 : 204);
        if (reply || errors) {
            for (int32_t n = 0; n < count; ++n) {
                const FIND_ORVANE_WEB_PARAM& r = records[static_cast<size_t>(n)];
                // Request text is written back HTML-escaped.
                const std::string item = HTMLEscape(r.itemText);
                if (r.error)
                    std::fprintf(stream, "<p>set parameter %d - Error in '%s' </p>", n + 1, item.c_str());
                else
                    std::fprintf(stream, "<p>SET ( %d-'%s' ) parameter %s/%d = %f ( %s ) OK</p>", n + 1, item.c_str(), r.pathName,
                                 r.firstIndex + 1, static_cast<double>(r.value), r.longName);
            }
        }
        // Items are applied one by one in request order, and an item in error does not stop the
        // others.
        for (int32_t n = 0; n < count; ++n) {
            const FIND_ORVANE_WEB_PARAM& r = records[static_cast<size_t>(n)];
            // Records without a matching row keep the number 0 from their reset.
            if (r.parameterNumber == 0) continue;
            if (r.parameterNumber == 18) {
                debugWebPageLoading("ORVWS : SET parameter %s/%d/%d = %f ( %s )\n", r.pathName, r.firstIndex + 1,
                                    r.secondIndex + 1, static_cast<double>(r.value), r.longName);
                // The second index goes first in this call: "Layer/mixSelect/1/2=1" passes 1, 0
                // and 1. A value other than zero switches on.
                SetOrvIIILayerOutputEnableFromRemote(static_cast<int16_t>(r.secondIndex), static_cast<int16_t>(r.firstIndex),
                                                     r.value != 0.0f ? 1u : 0u);
            } else {
                debugWebPageLoading("ORVWS : SET parameter %s/%d = %f ( %s )\n", r.pathName, r.firstIndex + 1,
                                    static_cast<double>(r.value), r.longName);
                SetOrvIIIParamFromControllerFloat(r.firstIndex, r.parameterNumber, r.value);
            }
        }
        return;
    }
    WriteSuccessHead(stream);
    for (int32_t n = 0; n < count; ++n) {
        const FIND_ORVANE_WEB_PARAM& r = records[static_cast<size_t>(n)];
        if (errors && r.error) std::fprintf(stream, "get parameter %d - Error in '%s' \n", n + 1, HTMLEscape(r.itemText).c_str());
        float value = 0.0f;
        std::string valueText = "error";  // one line per item, also when it cannot be read
        if (r.parameterNumber != 0 && GetOrvIIIParamForCueEdit(r.firstIndex, r.parameterNumber, &value, nullptr)) {
            // Mode 2 writes the plain number even for integer parameters, a form that the
            // parameter copy can read back. The other get modes write the display text, which may
            // be a file name and is therefore escaped.
            if (mode == 2) {
                char t[64];
                std::snprintf(t, sizeof t, "%f", static_cast<double>(value));
                valueText = t;
                debugWebPageLoading("ORVWS : GET parameter %s/%d = '%s' ( %s )\n", r.pathName, r.firstIndex + 1, t, r.longName);
            } else {
                valueText = HTMLEscape(ValueText(r.firstIndex, GetControllerFromParameter(static_cast<uint32_t>(r.parameterNumber)), value));
                debugWebPageLoading("ORVWS : GET parameter string %s/%d = '%s' ( %s )\n", r.pathName, r.firstIndex + 1,
                                    valueText.c_str(), r.longName);
            }
        }
        // Values come in the order of the items, so a client can match them by position.
        std::fprintf(stream, "%s\n", valueText.c_str());
    }
}

void ProcessWebControllerCommandsList(const char*, std::FILE* stream) {
    std::fprintf(stream, "<p>Web Controller Commands List v.2 120310\n</p>");
    std::fprintf(stream, "<p>------------- \n\n</p>");
    std::fprintf(stream, "<p>Example</p>");
    std::fprintf(stream, "<p>Replace 127.0.0.1 in the examples with this computer's IP address.</p>");
    static const char* examples[][2] = {
        {"/getparam/help", "this help"},
        {"/getparam/?Layer/MovieLength/1", "get movie length layer 1"},
        {"/getparamstring/?Layer/info1/5", "get movie info layer 5"},
        {"/setparam/?Layer/Int/2=0.5", "set movie intensity layer 2 to 50%"},
        {"/setparam/?Layer/mixSelect/1/2=1", "set layer 1 mix select 2 to on"},
        {"/setparam/?Layer/mixSelect/3/4=0", "set layer 3 mix select 4 to off"},
        {nullptr, "<p>get set multiple parameters at same time</p>"},
        {"/setparam/?Layer/Int/1=0.5&Layer/Int/2=0.4&Layer/Int/3=0.3", "set layer 1 2 3"},
        {"/getparam/?Layer/Int/1&Layer/Int/2&Layer/Int/3", "get layer 1 2 3"},
        {"/getparamstring/?Layer/MovieLength/1&Layer/MovieLength/2&Layer/MovieLength/3", "get movie info layer 1 2 3"},
    };
    for (const auto& e : examples) {
        // An entry without an address is a heading and is written as it stands.
        if (e[0] == nullptr) std::fprintf(stream, "%s", e[1]);
        else std::fprintf(stream, "<p>http://127.0.0.1:8080%s --- %s</p>", e[0], e[1]);
    }
    for (int32_t row = 0; row < kNumControllers; ++row) {
        const ONE_CONTROLLER_DEF* c = GetOrvaneControllerFromIndex(row);
        if (!c) continue;
        std::fprintf(stream, "<p>\t\t%s ( %s ) min=%.1f max=%.1f\n</p>", c->pathName ? c->pathName : "",
                     c->longName ? c->longName : "", static_cast<double>(c->internalMin), static_cast<double>(c->internalMax));
    }
    // The query strings that set layer 1 back to its present state, one row per group.
    static const std::pair<int32_t, const char*> groups[] = {{kControllerGroupFile, "File"},
                                                             {kControllerGroupPosition, "Position"},
                                                             {kControllerGroupColour, "Colour"},
                                                             {kControllerGroupFx, "fx"},
                                                             {kControllerGroupMix, "mix"}};
    std::fprintf(stream, "<table border=1 cellspacing=0 cellpadding=0 >\n");
    for (const auto& [group, title] : groups) {
        // The doubled percent signs are for fprintf and come out as one.
        std::fprintf(stream, "<tr><td width=\"10%%\"><p>%s</p></td>\n<td width=\"70%%\" style=\"word-break:break-all;\"<p>", title);
        for (int32_t row = 0; row < kNumLayerParameters; ++row) {
            const ONE_CONTROLLER_DEF* c = GetOrvaneControllerFromIndex(row);
            // Takes the rows of this group that are flagged for presets and have a path name,
            // since a query item cannot be written without one.
            if (!c || c->groupBits != group || !(c->flags & kControllerFlagPresetListed) || !c->pathName) continue;
            if (c->flags & kControllerFlagRemoteInteger) {
                // Starts at 0, so a parameter whose value is not delivered is listed as 0.
                int32_t value = 0;
                GetOrvIIIParamForController(0, c->parameterNumber, &value, nullptr);
                // Index 0 in the getter is number 1 in the query. The separator is written as an
                // entity, so the browser shows a plain "&" and the row can be copied as a query
                // string.
                std::fprintf(stream, "&amp;%s/%d=%d", c->pathName, 1, value);
            } else {
                float value = 0.0f;
                GetOrvIIIParamForCueEdit(0, c->parameterNumber, &value, nullptr);
                std::fprintf(stream, "&amp;%s/%d=%.3f", c->pathName, 1, static_cast<double>(value));
            }
        }
        std::fprintf(stream, "</p></td>\n</tr>\n");
    }
    std::fprintf(stream, "</table>\n");
    std::fprintf(stream, "<p>------------- \n\n</p><p>Web Controller get commands\n</p><p>------------- \n\n</p>");
    for (const auto& entry : HttpCommandRows().Rows()) {
        const HTTP_INPUT_COMMANDS& row = entry.row;
        // Only commands with the lowest bit of "listed" set appear in the help.
        if (!(row.listed & 1)) continue;
        char link[512];
        std::snprintf(link, sizeof link, "http://127.0.0.1:8080/commands/%s%s", row.alias,
                      row.exampleValue ? row.exampleValue : "");
        // Escaped after the link is put together, because the example value may hold "&" or
        // quotes, and the same text is used inside the attribute and as the visible link.
        const std::string safe = HTMLEscape(link);
        std::fprintf(stream, "<p><a href=\"%s\">%s</a></p>", safe.c_str(), safe.c_str());
    }
    std::fprintf(stream, "<p>------------- \n\n</p>");
}

}  // namespace orv
