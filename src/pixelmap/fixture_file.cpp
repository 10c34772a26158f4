/*
 * Imports and exports the list of pixel units as text, one unit per line with tab-separated
 * fields; import takes commas too. DoLoadFileFSSpec cuts the file into lines and gives each to a
 * FixtureFileParser, which carries one unit from line to line and adds a copy of its state to the
 * edit list for each accepted line. Finish has to follow the last line. Export writes the same
 * columns from the edit list, below a dated title and a heading row.
 */
#include "pixelmap/fixture_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/logs.h"
#include "platform/files/files.h"
#include "pixelmap/unit_editing.h"
#include "shell/window/Alerts.h"

namespace orv {

namespace {

constexpr const char* kApplicationName = "OrvaneTZ";

// Text without a number gives 0. The limit of a million keeps the channel's minus 1 and the later
// clamps within int.
int ParseDecimal(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp(v, -1000000L, 1000000L));
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Cuts the line in place, so the fields point into it and live as long as it does. Separators are
// not merged: "a,,b" gives "a", an empty field and "b". With a maximum of 2, "a,b,c" gives "a" and
// "b".
int TokenizeTABS(char* line, const char* separators, char** fields, int maximum) {
    if (!line || !separators || !fields || maximum <= 0) return 0;
    int n = 0;
    char* p = line;
    fields[n++] = p;
    while (*p && n < maximum) {
        if (std::strchr(separators, *p)) {
            *p = 0;
            fields[n++] = p + 1;
        }
        ++p;
    }
    // Fields after the last one kept stay part of it only up to the next separator.
    for (; *p; ++p)
        if (std::strchr(separators, *p)) {
            *p = 0;
            break;
        }
    return n;
}

// ---- Import ------------------------------------------------------------------------------------

bool FixtureFileParser::ParseTabbedFile(const char* text) {
    if (!text) return false;
    char line[kFixtureLineBuffer + 1];
    std::snprintf(line, sizeof line, "%s", text);
    char* fields[kFixtureFileFields] = {};
    const int count = TokenizeTABS(line, "\t,", fields, kFixtureFileFields);
    if (count < 1) return false;
    int width = 0, height = 0;
    const int32_t kind = FindPixelFixtureType(fields[0], &width, &height);
    // Tested before unit_ is touched, so a rejected line leaves the values carried to the next
    // line as they were.
    if (kind == 0) return false;
    ONE_EDIT_PIXELUNIT& u = unit_;
    u.kind = kind;
    u.xCount = static_cast<int16_t>(std::clamp(width, 0, kDotmuraCanvasWidth));
    u.yCount = static_cast<int16_t>(std::clamp(height, 0, kDotmuraCanvasWidth));
    std::snprintf(u.kindText, sizeof u.kindText, "%.49s", fields[0]);
    // A missing or empty field keeps the value of the last accepted line, because unit_ is not
    // reset between lines.
    auto given = [&](int i) { return i < count && fields[i][0] != 0; };
    int universe = u.startUniverse, channel = u.startChannel, x = u.xStart, y = u.yStart;
    if (given(1)) universe = ParseDecimal(fields[1]);
    if (given(2)) {
        channel = ParseDecimal(fields[2]);
        // Files count channels from 1 and units from 0: 5 is stored as 4. Both 0 and 1 end as 0
        // after the clamp below.
        if (channel >= 0) channel -= 1;
    }
    if (given(3)) x = ParseDecimal(fields[3]);
    if (given(4)) y = ParseDecimal(fields[4]);
    if (given(5)) {
        switch (fields[5][0]) {
        case 'D': case 'd': u.orientation = 2; break;
        case 'L': case 'l': u.orientation = 3; break;
        case 'R': case 'r': u.orientation = 1; break;
        case 'U': case 'u': u.orientation = 0; break;
        default: break;
        }
    }
    if (given(6)) {
        std::snprintf(u.name, 30, "%s", fields[6]);
        for (char* c = u.name; *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = ' ';
    }
    std::printf("PARSE -- %s -(%ld) %d %d %d %d %s %s\n", fields[0], static_cast<long>(kind), universe, channel, x, y,
                GetPixelUnitOrientationString(u.orientation), u.name);
    // The present list is emptied at the first accepted line, so a file without one leaves it
    // alone.
    if (accepted_ == 0) ClearAllDotlinesEditUnits();
    u.unitID = static_cast<uint16_t>(accepted_ + 1);
    u.startUniverse = static_cast<int16_t>(std::clamp(universe, 0, kPixelOutputUniverses));
    u.startChannel = static_cast<int16_t>(std::clamp(channel, 0, kPixelUniverseSize - 1));
    u.xStart = static_cast<int16_t>(std::clamp(x, 0, kDotmuraCanvasWidth - 1));
    u.yStart = static_cast<int16_t>(std::clamp(y, 0, kDotmuraCanvasHeight - 1));
    // Units beyond the slots are counted but not added.
    if (accepted_ < kPixelUnitSlots) AddImportedPixelUnitToList(&u);
    ++accepted_;
    return true;
}

// Needed once after the last line; does nothing when no line was accepted, as the old list is then
// still in place.
void FixtureFileParser::Finish() {
    if (accepted_ > 0) MakeSurePixelUnitListIsFilledUpToNumPixelUnitsAfterImport();
}

// Returns true once the file could be opened, whether or not a line was accepted.
bool DoLoadFileFSSpec(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        NewVaStopAlert(0, "File could not be loaded Error:%ld.\r\rFile might be open in another application.\r",
                       static_cast<long>(errno));
        return false;
    }
    InitPrintfDEBUG_INIT("Importing...\r  %s\n", path.c_str());
    // Every file starts from an all-zero unit: fields left empty never inherit from another file.
    FixtureFileParser parser;
    std::string line;
    line.reserve(kFixtureLineBuffer);
    bool overlong = false;
    for (int c = std::getc(f.get());; c = std::getc(f.get())) {
        // CR, LF and CR LF all end a line; the last passes an extra empty line to the parser. At
        // end of file, a last line without a line end is still read. Zero bytes become spaces,
        // since c_str() would otherwise end the line there.
        if (c == EOF || c == '\r' || c == '\n') {
            if (c != EOF || !line.empty()) parser.ParseTabbedFile(line.c_str());
            line.clear();
            overlong = false;
            if (c == EOF) break;
            continue;
        }
        // A line longer than the buffer keeps its first part; the rest up to its end is dropped.
        if (line.size() < kFixtureLineBuffer) line.push_back(static_cast<char>(c == 0 ? ' ' : c));
        else overlong = true;
    }
    (void)overlong;
    parser.Finish();
    return true;
}

// True means a path was chosen; a file that cannot be opened is reported by an alert, not by the
// result.
bool ImportDotmuraFIle(const std::string& chosenPath) {
    if (chosenPath.empty()) return false;
    DoLoadFileFSSpec(chosenPath);
    return true;
}

// ---- Export ------------------------------------------------------------------------------------

bool ExportFixtureFile(const std::string& path) {
    std::string out;
    char text[512];
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::snprintf(text, sizeof text, "\n//---------%s %d.%d.%d %dh%d:%d \n\n", kApplicationName, t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    out += text;
    out += "Dotmura Export v1.01\n\n";
    out += "Fixture Type\tOutput\tChannel\tXpos\tYpos\tOrientation\tName\n";
    for (const ONE_EDIT_PIXELUNIT& u : GetEditPixelUnitLinkedList()) {
        char id[64];
        FindPixelFixtureExportID(&u, id);
        // The columns stand in the order ParseTabbedFile reads them, and the channel goes back to
        // counting from 1, so a stored 4 is written as 5.
        std::snprintf(text, sizeof text, "%s\t%d\t%d\t%d\t%d\t%s\t%s\n", id, u.startUniverse, u.startChannel + 1, u.xStart,
                      u.yStart, GetPixelUnitOrientationString(u.orientation), u.name);
        out += text;
    }
    std::string error;
    if (!platform::files::WriteFileAtomically(path, out, &error)) {
        NewVaStopAlert(0,
                       "File could not be saved Error:%ld.\r\rVolume might be write protected,\rCheck permissions,\rOr "
                       "file might be open in another application.\r",
                       static_cast<long>(errno));
        return false;
    }
    return true;
}

bool ExportDotmuraFile(const std::string& chosenPath) {
    if (chosenPath.empty()) return false;
    ExportFixtureFile(chosenPath);
    return true;
}

}  // namespace orv
