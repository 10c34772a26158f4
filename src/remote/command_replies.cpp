// Reply bodies of the command set: device panels, status fragments, the layer table and the XML
// documents.
#include "remote/command_replies.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/prefs.h"
#include "core/text_case.h"
#include "core/util.h"
#include "devices/framework/device_table.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "library/cue_edit_table.h"
#include "library/media_library.h"
#include "library/presets.h"
#include "remote/commands.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/params_web.h"
#include "remote/web_panels.h"

namespace orv {
namespace {

// The cells of a layer's table: parameter and row group (group 0 is always shown, groups 1 to 5
// while the layer display shows everything).
struct LAYER_PAGE_CELL {
    int16_t parameter;
    int16_t group;
};
constexpr LAYER_PAGE_CELL kLayerPageCells[] = {
    {28, 0}, {29, 0}, {42, 0}, {41, 0},                                  // library, file, info, fps
    {30, 1}, {31, 1}, {1, 1},  {16, 1}, {39, 1}, {37, 1},                // play range, speed, mode, sync, frame
    {14, 2}, {15, 2}, {5, 2},  {2, 2},  {3, 2},  {4, 2}, {32, 2}, {33, 2},  // position, size, rotations
    {7, 3},  {11, 3}, {8, 3},  {9, 3},  {10, 3}, {34, 3},                // intensity, colour FX, strobe
    {13, 4}, {35, 4}, {36, 4}, {38, 4},                                  // visual FX, trails
    {19, 5}, {20, 5}, {21, 5}, {22, 5}, {23, 5}, {24, 5}, {25, 5}, {26, 5},  // keystone corners
};
// Text put together through a cursor into room made ahead, so that each piece is a plain copy
// of known size (a layers page is some eight thousand pieces). Room(n) before writing n bytes.
class PageText {
public:
    void Room(size_t n) {
        if (text_.size() - used_ < n) text_.resize(std::max(text_.size() * 2, used_ + n));
    }
    template <size_t N>
    void Add(const char (&literal)[N]) {
        std::memcpy(text_.data() + used_, literal, N - 1);
        used_ += N - 1;
    }
    void Add(std::string_view text) {
        std::memcpy(text_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // The text as HTMLEscape writes it: at most six bytes for each of its characters.
    void AddEscaped(std::string_view text) {
        size_t from = 0;
        while (from < text.size()) {
            size_t at = from;
            while (at < text.size() && !NeedsEscape(text[at])) ++at;
            Add(text.substr(from, at - from));
            if (at == text.size()) return;
            switch (text[at]) {
            case '&': Add("&amp;"); break;
            case '<': Add("&lt;"); break;
            case '>': Add("&gt;"); break;
            case '"': Add("&quot;"); break;
            default: Add("&#39;"); break;
            }
            from = at + 1;
        }
    }
    std::string_view View() const { return {text_.data(), used_}; }
    void Clear() { used_ = 0; }

private:
    static bool NeedsEscape(char c) {
        // Every character to escape is below '?': letters pass on one compare.
        return c < '?' && (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'');
    }
    std::string text_;
    size_t used_ = 0;
};

constexpr int kLayerPageLayers = 32;
constexpr size_t kLayerPageCellCount = std::size(kLayerPageCells);
// The value each cell last showed for each layer.
std::mutex gLayerPageLock;
float gLayerPageShown[kLayerPageCellCount][kLayerPageLayers] = {};

// The last table built for each layer and everything it was built from: the row groups shown,
// each shown cell's label and value, and the text of every value that reads more than the value
// (a file's name). A table whose sources are all the same again, with no value marked changed,
// is sent as it was; any other is built anew. Labels are read for every table: they follow the
// layer's colour and visual FX and whatever those name their parameters.
struct LAYER_TABLE_BUILT {
    bool valid = false;
    int lastGroup = 0;
    float values[kLayerPageCellCount] = {};
    std::string labels[kLayerPageCellCount];
    std::string libraryTexts[kLayerPageCellCount];
    std::string table;
};
LAYER_TABLE_BUILT gLayerTables[kLayerPageLayers];
// What a request reads, kept from request to request so that its texts keep their room.
std::string gReadLabels[kLayerPageCellCount];
std::string gReadLibraryTexts[kLayerPageCellCount];

}  // namespace

void ProcessRemoteUpdateDivCommand(const char* text, std::FILE* stream) {
    if (text == nullptr) return;
    const std::string command(text, std::min<size_t>(std::strlen(text), 511));
    const size_t eq = command.find('=');
    if (eq == std::string::npos) return;
    const std::string part = command.substr(eq + 1);
    if (CompareNoCaseN(part.c_str(), "panel_", 6) != 0) return;
    int device = 0, unit = 0;
    if (std::sscanf(part.c_str() + 6, "%d_%d", &device, &unit) != 2) return;
    // The published table: a rebuild of the control panels on the main thread waits for us.
    const std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> table = GetDeviceTableSnapshot();
    if (!table || !table->present) return;
    for (const DEVICE_INSTANCE_REF& ref : table->instances) {
        if (ref.device != device) continue;
        if (device < 0 || device >= kDeviceSlots) return;
        const CONTROL_DEVICE& slot = table->slots[device];
        if (!(slot.flags & 1) || slot.DeviceMessages == nullptr) return;
        DEVICE_MESSAGE_ARGS args;
        args.unit = static_cast<short>(unit);
        args.stream = stream;
        slot.DeviceMessages(kDeviceMsgWebPanel, &args);
        return;
    }
}

void ProcessOneRemoteLayerCommand(int32_t layer, std::FILE* stream) {
    std::fprintf(stream, "<p class=\"layernumber\">Layer %d </p>\n", layer + 1);
    if (layer < 0 || layer >= kLayerPageLayers) return;
    const int lastGroup = GetWebLayerDisplayMode() ? 5 : 0;
    std::lock_guard<std::mutex> lock(gLayerPageLock);
    LAYER_TABLE_BUILT& built = gLayerTables[layer];
    // Every shown cell's label and value are read once, and compared with what the last table
    // was built from.
    float values[kLayerPageCellCount] = {};
    std::string (&labels)[kLayerPageCellCount] = gReadLabels;
    std::string (&libraryTexts)[kLayerPageCellCount] = gReadLibraryTexts;
    bool same = built.valid && built.lastGroup == lastGroup;
    for (size_t i = 0; i < kLayerPageCellCount; ++i) {
        const LAYER_PAGE_CELL& c = kLayerPageCells[i];
        labels[i].clear();
        libraryTexts[i].clear();
        if (c.group > lastGroup) continue;
        GetOrvIIIParamForCueEdit(layer, c.parameter, &values[i], &labels[i]);
        if (LayerParameterValueTextReadsLibrary(c.parameter))
            libraryTexts[i] = LayerParameterValueText(layer, c.parameter, values[i]);
        // Values are compared bit for bit: -0 is written otherwise than 0. (A table with a value that
        // is not a number is never kept: such a value is marked changed every time.)
        same = same && std::bit_cast<uint32_t>(values[i]) == std::bit_cast<uint32_t>(built.values[i]) &&
               labels[i] == built.labels[i] && libraryTexts[i] == built.libraryTexts[i];
    }
    if (same) {
        std::fwrite(built.table.data(), 1, built.table.size(), stream);
        return;
    }
    // The table is put together in memory and written in one go (a layers page has 32 of them).
    PageText out, text;
    out.Room(8192);
    text.Room(4096);
    bool anyChanged = false;
    for (int g = 0; g <= lastGroup; ++g) {
        out.Room(256);
        out.Add("<table width=670 align=\"left\">\n\t<tr valign=top align=\"left\">\n\t\t<tr>\n");
        text.Clear();
        for (size_t i = 0; i < kLayerPageCellCount; ++i) {
            const LAYER_PAGE_CELL& c = kLayerPageCells[i];
            if (c.group != g) continue;
            const float value = values[i];
            out.Room(256 + 6 * labels[i].size());
            out.Add("\t\t\t<td class=\"layerparam\">\t\t\t<p>");
            out.AddEscaped(labels[i]);
            out.Add("</p></td>\n");
            // A value that changed since this layer's table was last built is marked once.
            bool changed = false;
            float& shown = gLayerPageShown[i][static_cast<size_t>(layer)];
            if (value != shown || std::isnan(value)) {
                shown = value;
                changed = true;
                anyChanged = true;
            }
            const std::string valueText = LayerParameterValueTextReadsLibrary(c.parameter)
                                              ? libraryTexts[i]
                                              : LayerParameterValueText(layer, c.parameter, value);
            text.Room(256 + 6 * valueText.size());
            if (changed) text.Add("\t\t\t<td class=\"layervalsel\">\t\t\t<p>");
            else text.Add("\t\t\t<td class=\"layerval\">\t\t\t<p>");
            text.AddEscaped(valueText);
            text.Add("</p></td>\n");
        }
        out.Room(256 + text.View().size());
        out.Add("\t\t</tr>\n\t\t<tr>\n");
        out.Add(text.View());
        out.Add("\t\t</tr>\n\t</tr>\n</table>\n");
    }
    std::fwrite(out.View().data(), 1, out.View().size(), stream);
    // Kept only when no value is marked: the next table built from the same sources marks none.
    built.valid = !anyChanged;
    if (!built.valid) return;
    built.lastGroup = lastGroup;
    for (size_t i = 0; i < kLayerPageCellCount; ++i) {
        built.values[i] = values[i];
        built.labels[i].swap(labels[i]);
        built.libraryTexts[i].swap(libraryTexts[i]);
    }
    built.table.assign(out.View());
}

void ProcessFileListCommand(std::FILE* stream) {
    std::fprintf(stream, "<filelist>\n");
    int index = 0;
    for (int16_t library = 0; library < kLibraryCount; ++library) {
        if (CountLibraryFilesInThisFolder(library) <= 0) continue;
        for (int file = 0; file < 256; ++file) {
            std::string name;
            if (!OrvIIIFindFileInOrvaneFolderIndexed(&name, library, static_cast<int16_t>(file))) continue;
            const INDEXED_FILES_CATALOG* record = GetLibraryMovieCatalogueInfoForFile(library, static_cast<int16_t>(file));
            // Names and texts are escaped: a quote or "<" in a file name must not break the document.
            std::fprintf(stream, "<MovieInfo index=\"%d\" folder=\"%03d\" file=\"%03d\" name=\"%s\" frames=\"%d\" ", ++index,
                         library, file, HTMLEscape(name).c_str(), record ? record->frameCount : 0);
            const struct {
                const char* attribute;
                const char* text;
            } texts[] = {{"info1", orvaneIIIFolderGetInfo1String(library, static_cast<int16_t>(file))},
                         {"info2", orvaneIIIFolderGetInfo2String(library, static_cast<int16_t>(file))},
                         {"timecode", orvaneIIIFolderTimecodeString(library, static_cast<int16_t>(file))}};
            for (const auto& t : texts)
                if (t.text && t.text[0]) std::fprintf(stream, "%s=\"%s\" ", t.attribute, HTMLEscape(t.text).c_str());
            std::fprintf(stream, "/>\n\n");
        }
    }
    std::fprintf(stream, "</filelist>\n");
}

void ProcessCurrentXMLConfig(std::FILE* stream) {
    std::fprintf(stream, "<prefs version=\"0.1A\" savedate=\"%s\">\n", GetDateTimeStringNow(3));
    // Each registered device writes its elements; the published table is read, as the server
    // task does not own the main thread's working table.
    const std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> table = GetDeviceTableSnapshot();
    if (table && table->present) {
        APP_PREFS_FILES row(0, 0, nullptr, nullptr, nullptr);  // a document written to the stream only
        row.writeStream = stream;
        for (const CONTROL_DEVICE& slot : table->slots) {
            if (!(slot.flags & 1) || slot.DeviceMessages == nullptr) continue;
            DEVICE_MESSAGE_ARGS args;
            args.context = &row;
            slot.DeviceMessages(kDeviceMsgWriteConfig, &args);
        }
        row.writeStream = nullptr;
    }
    std::fprintf(stream, "</prefs>");
}

namespace {

// The value after "<name>=" at the start of the text or after an "&" (names ignore case); null
// when absent.
const char* UrlParameter(const char* text, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = text; *p; ++p) {
        if ((p == text || p[-1] == '&' || p[-1] == '?') && CompareNoCaseN(p, name, n) == 0 && p[n] == '=') return p + n + 1;
    }
    return nullptr;
}

bool UrlInteger(const char* text, const char* name, long* value) {
    const char* v = UrlParameter(text, name);
    if (v == nullptr) return false;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end == v || (*end != 0 && *end != '&')) return false;
    *value = n;
    return true;
}

// The parameter groups a snapshot may take.
struct SNAPSHOT_GROUP {
    const char* key;
    unsigned long value;
};
constexpr SNAPSHOT_GROUP kSnapshotGroups[] = {{"all", 1}, {"keystonerect", 2}, {"curvedmix", 3}};

}  // namespace

void ProcessSnapshotPresetCommand(const char* text, std::FILE* stream) {
    if (text == nullptr) text = "";
    long preset = 0, mix = 0;
    UrlInteger(text, "snapshotpreset", &preset);
    UrlInteger(text, "mix", &mix);
    unsigned long group = 0;
    const char* groupKey = "N/A";
    if (const char* v = UrlParameter(text, "param")) {
        const std::string key(v, std::strcspn(v, "&"));
        for (const SNAPSHOT_GROUP& g : kSnapshotGroups)
            if (key.size() == std::strlen(g.key) && CompareNoCaseN(key.c_str(), g.key, key.size()) == 0) {
                group = g.value;
                groupKey = g.key;
            }
    }
    bool done = false;
    if (preset >= 1 && preset <= GetNumPresets() && mix >= 1 && mix <= kPresetBlocks && group != 0) {
        if (ONEORVANE_PRESET* record = GetOrvanePreset(static_cast<unsigned long>(preset - 1))) {
            GetSnapshotCurrentOrvaneIIIValuesToCue(0, kCueEditMix, group, static_cast<int16_t>(mix - 1), record);
            hasThisPresetGotAnyData(static_cast<int16_t>(preset - 1));
            done = true;
        }
    }
    std::fprintf(stream, "<p>------------- \n\n</p>");
    std::fprintf(stream, "<p>Web snap shot preset got command preset %ld - mix %ld - %s %s \n</p>", preset, mix, groupKey,
                 done ? "YES" : "NO");
    std::fprintf(stream, "<p>------------- \n\n</p>");
}

}  // namespace orv
