/*
 * Draws the information box of one library file as a stack of 12-unit lines from the top of its
 * rectangle down, and carries out the clicks on its timecode buttons. Drawing reads the library's
 * records and registers click boxes that carry the library and file numbers. A click brings those
 * numbers back to HUDClickFileEdit, which runs the editor or the menu and hands the result to
 * SetOwnFileTimecode or RemoveOwnFileTimecode. Those two change the file's settings first and
 * reload the loaded movies afterwards. The next draw picks up the change from the same settings.
 */
#include "hud/pages/file_box.h"

#include <cstdio>
#include <string>

#include "engine/layer.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "library/media_library.h"
#include "library/media_prefs.h"
#include "platform/gl/gl.h"
#include "shell/prefsdialog.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {
namespace {

constexpr int16_t kBoxFont = 91;
constexpr float kLineHeight = 12;
// The in-place timecode editor's font (an entry of the font table).
constexpr short kTimecodeEditFont = 46;

// One text and fill pair for each sort of line, packed as red, green, blue, alpha with alpha in
// the lowest byte.
struct Scheme {
    uint32_t libraryText, libraryFill, nameText, nameFill, infoText, infoFill;
};
constexpr Scheme kNormal{0xFFFFFFCC, 0x00193399, 0xFF4C4CCC, 0x00193399, 0xFFFFFFCC, 0x00196699};
constexpr Scheme kSelected{0x001933E5, 0xFFFFFFE5, 0x001900E5, 0xFF4C4CE5, 0x001900E5, 0xFF4C4CE5};

// Drops the fraction of each value separately, so the right edge can move by more than the left: x
// 10.7 with width 20.6 ends at 31.3 before and at 30 after.
void CutToWholePixels(CGRect* r) {
    r->x = static_cast<float>(static_cast<int32_t>(r->x));
    r->y = static_cast<float>(static_cast<int32_t>(r->y));
    r->width = static_cast<float>(static_cast<int32_t>(r->width));
    r->height = static_cast<float>(static_cast<int32_t>(r->height));
}

int16_t I16(float v) { return static_cast<int16_t>(v); }

// The click point of the output's HUD as a global point, `dx` to the right.
Point GlobalAtClick(int16_t output, float dx) { return MultiHUDLastClickToGlobal(output, dx); }

// Tests the click values while they are still signed longs; once cast to uint32_t, a negative
// number would turn into a huge index.
bool ValidFile(long library, long file) { return library >= 0 && library < kLibraryCount && file >= 0 && file < kLibraryFiles; }

}  // namespace

// The flag words are simply appended, so several can show at once: 1, 2, 3, 4 at 25 with flags 3
// gives "01:02:03:04 25FPS DF:24hr:". With no flags the text ends in the space after "FPS".
std::string FileBoxTimecodeText(int hours, int minutes, int seconds, int frames, int fps, uint32_t flags) {
    char text[96];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d %dFPS %s%s%s%s", hours, minutes, seconds, frames, fps,
                  (flags & 1) ? "DF:" : "", (flags & 2) ? "24hr:" : "", (flags & 4) ? "-hr:" : "",
                  (flags & 8) ? "counter" : "");
    return text;
}

// The row is static because the caller keeps using the returned pointer after the call. The
// selector is ignored, and a null count is accepted.
const PREFS_ATTRIBUTE_KEY_VALUE* GetTCEditMenuKeysAutoInit(unsigned long, unsigned long* count) {
    static const PREFS_ATTRIBUTE_KEY_VALUE rows[1] = {{"Remove timecode", "Remove timecode", 1, 1}};
    if (count) *count = 1;
    return rows;
}

void OrvaneIIIFileScreenMultiHUD(ONEGLOUTPUT*, uint32_t flags, int16_t library, int16_t file, CGRect* rect) {
    if (!rect) return;
    CutToWholePixels(rect);
    const CGRect r = *rect;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    const Scheme& s = (flags & kFileBoxSelected) ? kSelected : kNormal;
    const float x = r.x + 1, w = r.width - 2;
    // y is the bottom edge of the current line, since GL coordinates grow upwards. A box at y 100
    // with height 96 puts its first line at 184 and the second at 172.
    float y = r.y + r.height - kLineHeight;
    // Draws one line and steps down, so a line that is skipped leaves no gap and the next one
    // moves up into its place.
    auto line = [&](uint32_t text, uint32_t fill, const char* what) {
        DrawColouredGLTextUsingTexture(kBoxFont, kGLTextFill, text, fill, 0, what, x, y, w, kLineHeight);
        y -= kLineHeight;
    };
    std::string name;
    orvaneIIIFolderGetLibraryName(&name, library);
    line(s.libraryText, s.libraryFill, name.c_str());
    name.clear();
    orvaneIIIFolderGetFileName(&name, library, file);
    line(s.nameText, s.nameFill, name.c_str());
    if (const char* info = orvaneIIIFolderGetInfo1String(library, file)) line(s.infoText, s.infoFill, info);
    if (const char* info = orvaneIIIFolderGetInfo2String(library, file)) line(s.infoText, s.infoFill, info);

    const INDEXED_FILES_CATALOG* record = GetLibraryMovieCatalogueInfoForFile(library, file);
    // Without a catalogue record the box ends after the names and information lines, and no
    // timecode button is offered.
    if (!record) return;
    if (record->hasTimecode) {
        const std::string tc = FileBoxTimecodeText(record->startTimecode[0], record->startTimecode[1],
                                                   record->startTimecode[2], record->startTimecode[3],
                                                   record->timecodeDef.fps,
                                                   static_cast<uint32_t>(record->timecodeDef.flags));
        line(s.infoText, s.infoFill, tc.c_str());
    }
    constexpr uint32_t kButtonFlags = kGLTextFill | kGLTextOutline;
    // Asks with 0, as the removal does, where setting a time asks with 1 to have missing settings
    // made. A null result here just leads to the "no tc" button.
    const MEDIA_FILE_PREFS* own = GetLibraryMoviePrefsForFile(0, static_cast<uint32_t>(library), static_cast<uint32_t>(file));
    // Settings that exist but are not active count as no time, which is the state
    // RemoveOwnFileTimecode leaves behind.
    if (own && own->active) {
        const std::string tc = FileBoxTimecodeText(own->startTimecode[0], own->startTimecode[1], own->startTimecode[2],
                                                   own->startTimecode[3], own->timecodeDef.fps,
                                                   static_cast<uint32_t>(own->timecodeDef.flags));
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kButtonFlags, s.infoText, s.infoFill, 0x00FF00FF, tc.c_str(),
                                               I16(x), I16(y), I16(r.width - 40), I16(kLineHeight), kClickFileTimecode,
                                               library, file);
        // Takes the 40 units left of the timecode button: in a box 160 wide the time gets 120 and
        // "--" starts where it ends.
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kButtonFlags, s.infoText, s.infoFill, 0x00FF00FF, "--",
                                               I16(x + (r.width - 40)), I16(y), 40, I16(kLineHeight),
                                               kClickFileTimecodeRemove, library, file);
    } else {
        // Uses the same click id as a shown time, so clicking "no tc" opens the editor to set a
        // first one.
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kButtonFlags, s.infoText, s.infoFill, 0x00FF00FF, "no tc",
                                               I16(x), I16(y), I16(r.width - 10), I16(kLineHeight), kClickFileTimecode,
                                               library, file);
    }
}

void HUDClickFileEdit(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long value1, long value2,
                      CGRect*) {
    if (!ValidFile(value1, value2)) return;
    const auto library = static_cast<uint32_t>(value1), file = static_cast<uint32_t>(value2);
    if (clickID == kClickFileTimecode) {
        // The editor needs settings to start from, so they are requested with 1 here. Whether the
        // time counts is decided by the active field, which is left to SetOwnFileTimecode.
        MEDIA_FILE_PREFS* prefs = GetLibraryMoviePrefsForFile(1, library, file);
        if (!prefs) return;
        SMPTE_FIELDS time;
        time.hours = prefs->startTimecode[0];
        time.mins = prefs->startTimecode[1];
        time.secs = prefs->startTimecode[2];
        time.frames = prefs->startTimecode[3];
        // The editor writes into time, so the starting values are kept for the comparison below.
        const SMPTE_FIELDS before = time;
        const Point at = GlobalAtClick(output, 5);
        // The field is 75 wide and 12 high, starts at the click point horizontally and is centred
        // on it vertically: a click at v 200 gives 194 to 206.
        Rect where{};
        where.left = at.h;
        where.right = static_cast<short>(at.h + 75);
        where.top = static_cast<short>(at.v - 6);
        where.bottom = static_cast<short>(where.top + 12);
        // Return or enter takes the time; a click outside the field or an unchanged time leaves
        // the settings as they were.
        const short result = NewEditSMPTENumber2013(&time, 2, kTimecodeEditFont, &where);
        const bool changed = time.hours != before.hours || time.mins != before.mins || time.secs != before.secs ||
                             time.frames != before.frames;
        if (result == 4 && changed) SetOwnFileTimecode(library, file, time.hours, time.mins, time.secs, time.frames);
        return;
    }
    if (clickID == kClickFileTimecodeRemove) {
        const Point at = GlobalAtClick(output, 5);
        Rect where{};
        where.left = where.right = at.h;
        where.top = where.bottom = at.v;
        int choice = 0;
        // choice starts at 0, which no row carries, so only a real pick of the single row gets
        // past this test.
        if (!SimpleMenuFromAttributeAutoInit(&GetTCEditMenuKeysAutoInit, 0, &choice, &where) || choice != 1) return;
        RemoveOwnFileTimecode(library, file);
    }
}

// The fields are stored as single bytes without a range check, so callers must pass values from 0
// to 255; 256 would be stored as 0. The frame rate and flags in timecodeDef are left alone.
bool SetOwnFileTimecode(uint32_t library, uint32_t file, int hours, int minutes, int seconds, int frames) {
    MEDIA_FILE_PREFS* prefs = GetLibraryMoviePrefsForFile(1, library, file);
    if (!prefs) return false;
    prefs->active = 1;
    prefs->startTimecode[0] = static_cast<uint8_t>(hours);
    prefs->startTimecode[1] = static_cast<uint8_t>(minutes);
    prefs->startTimecode[2] = static_cast<uint8_t>(seconds);
    prefs->startTimecode[3] = static_cast<uint8_t>(frames);
    // Comes after the fields are written, because a reload started earlier could still read the
    // old time.
    ResetAllCurrentlyLoadedMovies();
    return true;
}

// Asks with 0, so a file without settings does not get any made just to be cleared; the result is
// then false.
bool RemoveOwnFileTimecode(uint32_t library, uint32_t file) {
    MEDIA_FILE_PREFS* prefs = GetLibraryMoviePrefsForFile(0, library, file);
    if (!prefs) return false;
    prefs->active = 0;
    // Zeroed as well as deactivated, because the editor starts from these bytes: the next edit
    // opens at 00:00:00:00 rather than at the removed time.
    for (uint8_t& v : prefs->startTimecode) v = 0;
    // Layers playing the file go back to the movie's own start time: they reload, as they do
    // when a time is set.
    ResetAllCurrentlyLoadedMovies();
    return true;
}

}  // namespace orv
