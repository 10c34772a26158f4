// The JSON replies of the command set and the data set of the page experiments.
#include "remote/json_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "control/artnet.h"
#include "core/folders.h"
#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "platform/json/json.h"
#include "remote/http_server.h"
#include "remote/params_web.h"

namespace orv {
namespace {

constexpr int32_t kJSONMixes = 32;
constexpr int32_t kJSONLayers = 32;
constexpr int32_t theJSONMixParameters[16] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 122, 123, 124, 125};
constexpr int32_t theJSONLayerParameters[5] = {7, 18, 28, 29, 42};

std::mutex gJSONLock;  // the server task is the only user; the lock keeps tests honest
float gLastLayerValues[5][kJSONLayers] = {};

// The last layer reply built and everything it was built from: the layers asked for, each
// object's controller row and value, and the text of every value that reads more than the value
// (a file's name). A reply whose sources are all the same again is sent as it was. It is kept
// only when no object in it was marked changed, and forgotten whenever any reply marks one: the
// marks follow the values each reply last reported, whatever layers it was asked for.
struct LAYER_JSON_BUILT {
    bool valid = false;
    int32_t first = 0, last = -1;
    const ONE_CONTROLLER_DEF* rows[5] = {};
    float values[kJSONLayers][5] = {};
    std::string libraryTexts[kJSONLayers][5];
    std::string body;
};
LAYER_JSON_BUILT gLayerJSONBuilt;

const PREFS_ATTRIBUTE_KEY_VALUE theControlPanelJSONAttributeKeys[] = {
    {"artnetinputuniverse", nullptr, 100},
    {"dmxcontrolinput", nullptr, 101},
    {"knocktest1", nullptr, 102},
};

struct ONE_CJSON_DATASET {
    platform::json::Document tree;
    std::string printed;
};
ONE_CJSON_DATASET& JSONDataSet() {
    static ONE_CJSON_DATASET set;
    return set;
}

// A reply put together in memory and written in one go: the layer and mix replies have hundreds
// of objects, and a formatted write for each of their lines showed in every reply's time.
class JSONText {
public:
    explicit JSONText(size_t room) { text_.reserve(room); }
    void Add(std::string_view piece) { text_.append(piece); }
    // "%d"
    void Integer(int32_t n) {
        char digits[16];
        text_.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    }
    // "%.<width>d" of a number that is not negative: zeros before it up to the width.
    void Padded(int32_t n, int width) {
        char digits[16];
        const size_t length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
        for (size_t have = length; have < static_cast<size_t>(width); ++have) text_.push_back('0');
        text_.append(digits, length);
    }
    // A number as "%f" writes it, or null when it is not finite.
    void Number(double v) {
        if (!std::isfinite(v)) {
            text_ += "null";
            return;
        }
        char digits[400];
        const char* end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6).ptr;
        text_.append(digits, static_cast<size_t>(end - digits));
    }
    void Escaped(std::string_view text) { AppendJSONEscaped(text_, text); }
    void WriteTo(std::FILE* stream) const { std::fwrite(text_.data(), 1, text_.size(), stream); }
    void MoveTo(std::string& to) { to.swap(text_); }

private:
    std::string text_;
};

// The id of an object: "%.2d-%.3d" of its row and column.
void AddObjectId(JSONText& out, int32_t row, int32_t column) {
    out.Add("\"id\" : \"");
    if (row < 0 || column < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2d-%.3d", row, column);
        out.Add(text);
    } else {
        out.Padded(row, 2);
        out.Add("-");
        out.Padded(column, 3);
    }
    out.Add("\",\n");
}

// Parses posted text into the data set; on success its printed form goes to standard output.
bool ParseIntoDataSet(const std::string& text) {
    ONE_CJSON_DATASET& set = JSONDataSet();
    std::string errorAt;
    if (!set.tree.Parse(text, &errorAt)) {
        std::printf("Error before: [%s]\n", errorAt.c_str());
        return false;
    }
    std::printf("%s\n", set.tree.Print().c_str());
    return true;
}

}  // namespace

std::string JSONEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendJSONEscaped(out, text);
    return out;
}

void AppendJSONEscaped(std::string& out, std::string_view text) {
    // Runs of characters that need no escape go in whole: names and numbers are mostly such runs.
    auto plain = [](unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c != '<'; };
    size_t from = 0;
    while (from < text.size()) {
        size_t at = from;
        while (at < text.size() && plain(static_cast<unsigned char>(text[at]))) ++at;
        out.append(text.data() + from, at - from);
        if (at == text.size()) return;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        from = at + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        default:
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
    }
}

bool ParseURLParameters(const char* text, URL_PARAMETER* params, int32_t count) {
    if (params == nullptr || count <= 0) return false;
    std::string copy(text ? text : "");
    copy.resize(std::min<size_t>(copy.size(), 511));
    std::string pieces[20];
    int pieceCount = 0;
    size_t start = 0;
    while (pieceCount < 20 && start <= copy.size()) {
        const size_t amp = copy.find('&', start);
        pieces[pieceCount++] = copy.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    bool found = false;
    for (int32_t i = 0; i < count; ++i) {
        URL_PARAMETER& p = params[i];
        p.value = 0;
        p.foundKind = 0;
        if (p.name == nullptr) continue;
        for (int k = 0; k < pieceCount; ++k) {
            const size_t at = pieces[k].find(p.name);
            if (at == std::string::npos) continue;
            const size_t eq = pieces[k].find('=', at);
            if (eq == std::string::npos || eq == at) continue;
            const std::string value = pieces[k].substr(eq + 1);
            if (p.kind == 1) {
                p.value = std::atoi(value.c_str());
                p.foundKind = 1;
                found = true;
                break;
            }
            if (p.kind == 4 && p.keys && p.keyCount > 0) {
                if (const PREFS_ATTRIBUTE_KEY_VALUE* row =
                        GetAtributeKeyFromKeyString(p.keys, static_cast<unsigned long>(p.keyCount), value.c_str())) {
                    p.value = row->value;
                    p.foundKind = 4;
                }
            }
        }
    }
    return found;
}

void WriteJavascriptGoodBad(std::FILE* stream, bool good) {
    if (good) std::fprintf(stream, "HTTP/1.0 %d OK\n", 200);
    else std::fprintf(stream, "HTTP/1.0 %d blah\n", 204);
    std::fprintf(stream, "Content-Type: application/json\n\n");
}

void ProcessLayerParametersJSON(int32_t, const char* text, std::FILE* stream) {
    URL_PARAMETER params[2] = {{"?GetLayerJSON=", 1, 0, nullptr, 0, 0, {}, 0}, {"paramlist=", 4, 0, nullptr, 0, 0, {}, 0}};
    ParseURLParameters(text, params, 2);
    const int32_t layers = std::min<int32_t>(GetNumOrv3Layers(), kJSONLayers);
    const int32_t asked = params[0].value;
    const int32_t first = asked >= 1 && asked <= layers ? asked - 1 : 0;
    const int32_t last = asked >= 1 && asked <= layers ? asked - 1 : layers - 1;
    WriteJavascriptGoodBad(stream, true);
    std::lock_guard<std::mutex> g(gJSONLock);
    LAYER_JSON_BUILT& built = gLayerJSONBuilt;
    // Every object's value is read once and compared with what the last reply was built from
    // (bit for bit: -0 is written otherwise than 0).
    const ONE_CONTROLLER_DEF* rows[5];
    for (int j = 0; j < 5; ++j) rows[j] = GetControllerFromParameter(static_cast<uint32_t>(theJSONLayerParameters[j]));
    static float values[kJSONLayers][5];
    static std::string libraryTexts[kJSONLayers][5];
    bool same = built.valid && built.first == first && built.last == last;
    for (int j = 0; j < 5; ++j) same = same && rows[j] == built.rows[j];
    for (int32_t layer = first; layer <= last; ++layer) {
        for (int j = 0; j < 5; ++j) {
            const int32_t p = theJSONLayerParameters[j];
            float& value = values[layer][j];
            std::string& libraryText = libraryTexts[layer][j];
            value = 0.0f;
            libraryText.clear();
            if (rows[j] == nullptr) continue;
            GetOrvIIIParamForCueEdit(layer, p, &value, nullptr);
            if (LayerParameterValueTextReadsLibrary(p)) libraryText = LayerParameterValueText(layer, p, value);
            same = same && std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(built.values[layer][j]) &&
                   libraryText == built.libraryTexts[layer][j];
        }
    }
    if (same) {
        std::fwrite(built.body.data(), 1, built.body.size(), stream);
        return;
    }
    JSONText out(static_cast<size_t>(std::max(last - first + 1, 1)) * 5 * 128);
    out.Add("[ \n");
    // Only rows with a controller row are written: the comma goes before every object but the first.
    bool firstObject = true, anyChanged = false;
    for (int32_t layer = first; layer <= last; ++layer) {
        for (int j = 0; j < 5; ++j) {
            const int32_t p = theJSONLayerParameters[j];
            const ONE_CONTROLLER_DEF* row = rows[j];
            if (row == nullptr) continue;
            const float value = values[layer][j];
            float& last_ = gLastLayerValues[j][layer];
            const bool changed = value != last_ || std::isnan(value);
            if (changed) last_ = value;
            anyChanged = anyChanged || changed;
            if (!firstObject) out.Add(",\n");
            firstObject = false;
            out.Add("{ \n");
            AddObjectId(out, layer + 1, j + 1);
            out.Add("\"paramname\" : \"");
            out.Escaped(row->pathName ? row->pathName : "null");
            out.Add("/");
            out.Integer(layer + 1);
            out.Add("\",\n\"value\" : ");
            out.Number(value);
            out.Add(",\n\"value_s\" : \"");
            if (LayerParameterValueTextReadsLibrary(p)) out.Escaped(libraryTexts[layer][j]);
            else out.Escaped(LayerParameterValueText(layer, p, value));
            out.Add(changed ? "\",\n\"valuechanged\" : \"1\"\n}" : "\",\n\"valuechanged\" : \"0\"\n}");
        }
    }
    out.Add("\n] \n");
    out.WriteTo(stream);
    // Kept only when nothing was marked: the next reply from the same sources marks nothing.
    built.valid = !anyChanged;
    if (!built.valid) return;
    built.first = first;
    built.last = last;
    for (int j = 0; j < 5; ++j) built.rows[j] = rows[j];
    for (int32_t layer = first; layer <= last; ++layer)
        for (int j = 0; j < 5; ++j) {
            built.values[layer][j] = values[layer][j];
            built.libraryTexts[layer][j].swap(libraryTexts[layer][j]);
        }
    out.MoveTo(built.body);
}

void ProcessMixParametersJSON(int32_t, const char*, std::FILE* stream) {
    std::fprintf(stream, "HTTP/1.0 %d OK\n", 200);
    std::fprintf(stream, "Content-Type: application/json\n\n");
    JSONText out(static_cast<size_t>(kJSONMixes) * 16 * 256);
    out.Add("[ \n");
    bool firstObject = true;
    for (int32_t m = 0; m < kJSONMixes; ++m) {
        for (int j = 0; j < 16; ++j) {
            const int32_t p = theJSONMixParameters[j];
            const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(static_cast<uint32_t>(p));
            if (row == nullptr) continue;
            float value = 0.0f;
            GetOrvIIIParamForCueEdit(m, p, &value, nullptr);
            if (!firstObject) out.Add(",\n");
            firstObject = false;
            out.Add("{ \n");
            AddObjectId(out, m + 1, j + 1);
            out.Add("\"paramname\" : \"");
            out.Escaped(row->pathName ? row->pathName : "null");
            out.Add("/");
            out.Integer(m + 1);
            out.Add("\",\n\"editname\" : \"");
            out.Escaped(row->longName ? row->longName : "null");
            out.Add("\",\n\"controlmin\" : ");
            out.Integer(row->controllerMin);
            out.Add(",\n\"controlmax\" : ");
            out.Integer(row->controllerMax);
            out.Add(",\n\"valuemin\" : ");
            out.Number(row->internalMin);
            out.Add(",\n\"valuemax\" : ");
            out.Number(row->internalMax);
            out.Add(",\n\"value\" : ");
            out.Number(value);
            out.Add(",\n\"value_s\" : \"");
            out.Escaped(LayerParameterValueText(m, p, value));
            out.Add("\",\n\"valuechanged\" : \"1\"\n}");
        }
    }
    out.Add("] \n");
    out.WriteTo(stream);
}

void ProcessControlPanelParametersJSON(int32_t, const char* text, std::FILE* stream) {
    URL_PARAMETER params[3] = {
        {"?GetControlJSON=", 4, 0, theControlPanelJSONAttributeKeys, 3, 0, {}, 0},
        {"index=", 1, 0, nullptr, 0, 0, {}, 0},
        {"option=", 1, 0, nullptr, 0, 0, {}, 0},
    };
    ParseURLParameters(text, params, 3);
    const int32_t key = params[0].foundKind == 4 ? params[0].value : 0;
    if (key == 100) {
        WriteJavascriptGoodBad(stream, true);
        std::fprintf(stream, "[ \n");
        // The server's thread copies the universe under the node's lock (the render task latches it).
        uint8_t data[512], changed[512];
        if (GetArtNetUniverseDataCopy(0, data, changed)) {
            for (int c = 0; c < 512; ++c) {
                std::fprintf(stream, "{ \n\"channel\" : \"%.3d\",\n\"value\" : %d,\n\"valuechanged\" : \"%d\"\n}", c, data[c],
                             changed[c]);
                std::fprintf(stream, "%s\n", c < 511 ? "," : "");
            }
        }
        std::fprintf(stream, "] \n");
    } else if (key == 102) {
        WriteJavascriptGoodBad(stream, true);
        std::lock_guard<std::mutex> g(gJSONLock);
        ONE_CJSON_DATASET& set = JSONDataSet();
        if (!set.tree.HasTree()) set.tree.MakeTitledArray(5, "hello");
        set.printed = set.tree.Print();
        std::fputs(set.printed.c_str(), stream);
    } else {
        WriteJavascriptGoodBad(stream, false);
    }
}

int32_t ProcessKnockoutJSONInput(const char*, std::FILE*, int32_t length, const char* body) {
    if (body == nullptr || length <= 0) return 0;
    std::lock_guard<std::mutex> g(gJSONLock);
    ParseIntoDataSet(std::string(body, static_cast<size_t>(length)));
    return 0;
}

int32_t ProcessJSONPrefsPostInput(const char*, std::FILE*, int32_t length, const char* body) {
    if (body == nullptr || length <= 0) return 0;
    const std::string decoded = URLUtils_DecodeString(std::string_view(body, static_cast<size_t>(length)));
    std::lock_guard<std::mutex> g(gJSONLock);
    if (!ParseIntoDataSet(decoded)) return 0;
    ONE_CJSON_DATASET& set = JSONDataSet();
    set.printed = set.tree.Print();
    char app[2048];
    if (!GetApplicationFolderPath(app, sizeof app)) return 0;
    const std::string folder = std::string(app) + "/orvws";
    const std::string path = folder + "/ko_test_json.json";
    // Written beside and renamed over: a reader never sees half a file.
    const std::string temporary = path + ".tmp";
    if (std::FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fputs(set.printed.c_str(), f);
        const bool ok = std::fclose(f) == 0;
        if (ok) std::rename(temporary.c_str(), path.c_str());
        else std::remove(temporary.c_str());
    }
    return 0;
}

std::string GetJSONDataSetText() {
    std::lock_guard<std::mutex> g(gJSONLock);
    return JSONDataSet().tree.Print();
}

void ResetJSONStateForTests() {
    std::lock_guard<std::mutex> g(gJSONLock);
    JSONDataSet().tree.Clear();
    JSONDataSet().printed.clear();
    for (auto& row : gLastLayerValues)
        for (float& v : row) v = 0.0f;
    gLayerJSONBuilt.valid = false;
}

}  // namespace orv
