/*
 * Draws two grid pages of a HUD window, library files as thumbnails and one layer seen through the
 * geometry FX, and handles their clicks. Drawing the file page records in gPreview which file a
 * cell wants and raises the output's stale flag when its texture lags behind; an upload step on
 * the timer thread then compares wanted with uploaded and fills the textures. The textures must
 * have been named by the set-up call before an upload can fill them. The FX page draws a private
 * copy of the layer record. Click boxes carry the file or FX number and the layer, which the click
 * function turns into parameter changes.
 */
#include "hud/pages/libraries_pages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>

#include "colourfx/designs.h"
#include "core/logs.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/file_box.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/tile_labels.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "library/library_window.h"
#include "library/media_library.h"
#include "library/movie_export_dialog.h"
#include "platform/gl/gl.h"
#include "shell/prefsdialog.h"

namespace orv {
namespace {

constexpr int16_t kTabFont = 91, kLabelFont = 93;
constexpr uint32_t kBandTint = 0xFFFFFFB2;
constexpr int16_t kBandImage = 54, kResizeImage = 34, kScanImage = 70;
// The cells' frame: stretch definition 4 (the image-bound frame, nine slices).
constexpr int32_t kCellFrameStretch = 4;
constexpr uint32_t kFileBackdrop = 0x332633E5, kGeometryFXBackdrop = 0x3F3F3FE5;
constexpr float kOptionsBox = 18;
constexpr int32_t kChooserRowWrap = 256;
// Layer parameters the pages set.
constexpr int32_t kParamGeometryFX = 13, kParamLibrary = 28, kParamFile = 29;
// The pseudo libraries (layers and mixes, video inputs) hold no files of the library.
constexpr int16_t kLastFileLibrary = kLibraryLayersAndMixes - 1;
// The thumbnail of a file without one: one texel, these bytes in memory order.
constexpr uint8_t kDummyRed[4] = {0x80, 0x23, 0x54, 0x45};
// The same texel as a colour (0xRRGGBBAA): those bytes read as one 8-8-8-8 BGRA texel.
constexpr uint32_t kDummyRedColour = 0x23544580;

// Both halves pass through uint16_t so that a negative file cannot spread its sign bits over the
// library half. Library 2, file 5 gives 0x00020005 = 131077, and (-1, -1) gives -1, which is
// kNoFile.
int32_t Pack(int16_t library, int16_t file) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(library)) << 16) |
                                static_cast<uint16_t>(file));
}
// The shift is done unsigned and the cast to int16_t brings the sign back, so kNoFile unpacks to
// library -1 and file -1.
int16_t PackedLibrary(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
int16_t PackedFile(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int32_t kNoFile = -1;  // (-1, -1)

// One output's thumbnails. The render task writes the wanted files, the count and the stale
// flag; the timer thread the uploaded files. Each is one atomic word.
struct FilePreviewTexture {
    // 0 means that no GL name has been made yet; the upload skips such an entry and the page draws
    // the placeholder.
    std::atomic<uint32_t> texture{0};
    std::atomic<int32_t> wanted{kNoFile};
    // Differs from wanted while a picture is due. Setting it to kNoFile asks for the same file to
    // be uploaded again.
    std::atomic<int32_t> uploaded{kNoFile};
    int32_t storedSize = 0;  // (width << 16) | height of the texture's storage; timer thread only
    std::atomic<bool> stored{false};  // the texture has storage (set after its first upload)
};
struct OutputFilePreview {
    std::array<FilePreviewTexture, kFilePreviewTextures> entries;
    // The upload looks at this many entries from the front, clamped to 0 to kFilePreviewTextures.
    std::atomic<int16_t> count{0};
    // Raised by drawing or by a forced refresh, lowered by the upload before it reads the wanted
    // files.
    std::atomic<uint8_t> stale{0};
    std::atomic<uint32_t> updateFrame{0};
    // 1 is timecode, 0 the file index. It lives here and not among the page settings, so
    // ForgetFilePreviewTextures puts it back to 0.
    std::atomic<int32_t> displayOption{0};
};
std::array<OutputFilePreview, kMultiHudOutputs> gPreview;
// The output the next upload step looks at; it goes round the outputs, one per call.
std::atomic<int16_t> gNextOutput{0};
std::atomic<uint64_t> gUploads{0};

// A private layer record per output for the Visual FX cells.
std::array<std::unique_ptr<ONEGLMOVIE>, kMultiHudOutputs> gCopies;

// Guards the arrays sized by kMultiHudOutputs; check it before indexing gPreview or gCopies.
bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Cuts toward zero (5.9 gives 5, -5.9 gives -5). The value must fit 16 bits.
int16_t I16(float v) { return static_cast<int16_t>(v); }

// Returns a reference into the output's stored settings, so an assignment changes the setting
// itself and a slider can be given its address. The key must be one that HudPageSettingIndex
// knows, as its result is used directly as an index.
int32_t& PageSetting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}
int32_t& FileLayerSetting(int16_t output) { return PageSetting(output, "HUD/filePreviewLayer"); }
int32_t& FileRowSetting(int16_t output) { return PageSetting(output, "HUD/multiHUDFilePreviewPage_ContinuousList"); }
int32_t& GeometryLayerSetting(int16_t output) { return PageSetting(output, "HUD/geometryFXPreviewLayer"); }
int32_t& GeometryRowSetting(int16_t output) { return PageSetting(output, "HUD/multiHUDGeometryFXPage"); }

void EnableCap(uint32_t cap, bool on) {
    // A capability of 0 stands for none; glEnable(0) would raise GL_INVALID_ENUM.
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// A thumbnail with pixels, or null (none, or one without area).
const LIBRARY_THUMBNAIL* UsableThumbnail(int16_t library, int16_t file) {
    // The upload and the page both come through here, so they agree on when a file counts as
    // having no picture and the one-texel placeholder takes its place.
    const LIBRARY_THUMBNAIL* t = GetLibraryMovieThumbnailFromFile(library, file);
    if (!t || !t->pixels || t->width <= 0 || t->height <= 0) return nullptr;
    return t;
}

// The HUD point (output GL coordinates) as a global rectangle 5 pixels right of it, for menus.
Rect MenuRectAtClick(int16_t output) {
    const Point g = MultiHUDLastClickToGlobal(output);
    Rect r{};
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

void DrawBand(float W, float y) { DrawTexturedGLRect(0, kBandImage, 2, I16(y), I16(W), 28, kBandTint); }
void DrawResizeCorner(float W) {
    DrawTexturedGLRectWithClickBox(0, kResizeImage, I16(W - 14), 0, 14, 14, 0xFFFFFFFF, kClickIDWindowResize, 0, 0);
}

// A caption and the layer pull-down beside it, 140 pixels in all.
void DrawLayerPulldown(int16_t output, const char* caption, const char* value, float x, float y, int32_t clickID,
                       int32_t value1) {
    // The caption takes 46 of the 140 pixels and the pull-down the other 94. value1 travels with
    // the click box; the layer menus use it as the row chosen when they open.
    DrawColouredGLTextUsingTexture(kLabelFont, 0, 0xFFFFFFFF, 0, 0, caption, x, y, 46, 14);
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, value, I16(x + 46), I16(y), 94, 14, kTabFont,
                                                            kTabFont, clickID, value1, 0);
}

// The window's own GL state again after cells drew with their own viewports and programs.
void RestoreWindowState(int16_t output) {
    // Drawing still held in the batch goes out first, under the state it was queued for; only then
    // is the state changed.
    FlushHudBatch();
    DisableTextureUnitsAfterDraw(3);
    EnableCap(GetglFragmentTextureMode(), false);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    SetMultiHUDWindowGLState(output);
}

void StepChooserRow(int32_t& row, int32_t step) {
    // The remainder of a negative number is negative in C++, hence the second step: row 0 with
    // step -1 gives -1, then 255; row 255 with step 1 gives 256, then 0.
    row = ((row + step) % kChooserRowWrap + kChooserRowWrap) % kChooserRowWrap;
}

}  // namespace

const PREFS_ATTRIBUTE_KEY_VALUE* GetFileDisplayOptionsKeysAutoInit(unsigned long, unsigned long* count) {
    // The rows are static, so the returned pointer stays valid after the call. The number in a row
    // is what the menu hands back and what displayOption stores.
    static const PREFS_ATTRIBUTE_KEY_VALUE rows[2] = {{"File Index", "File Index", 0, 1}, {"Timecode", "Timecode", 1, 0}};
    if (count) *count = 2;
    return rows;
}

// ---- Thumbnail textures ------------------------------------------------------------------------

void SetUpFilePreviewTexturesMultiHUD(ONEGLOUTPUT* o) {
    if (!o || !ValidOutput(static_cast<int16_t>(o->outputIndex))) return;
    OutputFilePreview& p = gPreview[static_cast<size_t>(o->outputIndex)];
    // Entry 0 stands for the whole set, because the names are made together: a second call finds
    // it filled and does not make, and lose, another 256 names.
    if (p.entries[0].texture.load() != 0) return;
    std::array<GLuint, kFilePreviewTextures> names{};
    glGenTextures(kFilePreviewTextures, names.data());
    for (size_t i = 0; i < names.size(); ++i) {
        // The name is stored last. The upload reads the name first and skips 0, so by the time it
        // sees a new name the other fields already say "no storage, nothing uploaded".
        p.entries[i].storedSize = 0;
        p.entries[i].stored.store(false);
        p.entries[i].uploaded.store(kNoFile);
        p.entries[i].texture.store(names[i]);
    }
}

// Makes the next upload step for an output fetch its thumbnails again even though the cells want
// the same files. The textures keep their storage, so the old pictures stay on show until then.
void ForceFileTextureUpdateNow() {
    for (int16_t o = 0; o < kMultiHudOutputs; ++o) {
        const ONEGLOUTPUT* out = GetGLOutput(o);
        if (!out || !out->context) continue;
        OutputFilePreview& p = gPreview[static_cast<size_t>(o)];
        const int16_t count = std::clamp<int16_t>(p.count.load(), 0, kFilePreviewTextures);
        for (int16_t i = 0; i < count; ++i) p.entries[static_cast<size_t>(i)].uploaded.store(kNoFile);
        p.updateFrame.store(0);
        // Raised after the entries are reset, so an upload that sees the flag also finds them due.
        p.stale.store(1);
    }
}

void UploadFileTexturesForPreviewWindowIfRequiredMultiHUD() {
    const int16_t o = gNextOutput.load();
    // Moves on before the early returns below, so an output without a context or with the page
    // closed does not hold up the others.
    gNextOutput.store(static_cast<int16_t>((o + 1) % kMultiHudOutputs));
    ONEGLOUTPUT* out = GetGLOutput(o);
    if (!out || !out->context) return;
    OutputFilePreview& p = gPreview[static_cast<size_t>(o)];
    // When the page is not showing, the flag stays up and the upload happens once the page is back
    // on screen.
    if (!GetIsMultiHUDScreenOn(o, kHudIDLibraries) || GetLibrariesTab(o) != kLibrariesTabFiles || !p.stale.load())
        return;
    // Lowered before the wanted files are read. A draw that changes them during the loop raises
    // the flag again at its end, and a later step picks the change up; lowering it after the loop
    // could wipe out that request.
    p.stale.store(0);
    p.updateFrame.store(out->frameCounter.load());
    platform::GlContext* upload = GetTextureUploadContext();
    // Without an upload context nothing is marked as uploaded, so the page's next draw sees the
    // differences and raises the flag again.
    if (!upload) return;
    bool current = false;
    const int16_t count = std::clamp<int16_t>(p.count.load(), 0, kFilePreviewTextures);
    for (int16_t i = 0; i < count; ++i) {
        FilePreviewTexture& e = p.entries[static_cast<size_t>(i)];
        const uint32_t texture = e.texture.load();
        const int32_t wanted = e.wanted.load();
        if (texture == 0 || wanted == e.uploaded.load()) continue;
        // Marked first: a draw between the two shows the previous picture.
        e.uploaded.store(wanted);
        // The context is made current at the first entry that needs it, once per step; a step that
        // finds nothing changed costs neither the switch nor the wait.
        if (!current) {
            if (!upload->MakeCurrent()) return;
            // The software renderer waits for every earlier drawing before an upload, inside
            // the call, holding the shared textures' lock: wait here first, without it.
            platform::GlFence drawn;
            drawn.Insert();
            // The bound is 100 * 1000 * 1000 = 100,000,000, a tenth of a second in the nanoseconds
            // GL fence waits count in, so a busy renderer cannot hold the timer thread here
            // without limit.
            drawn.ClientWait(100ull * 1000 * 1000);
            current = true;
        }
        const LIBRARY_THUMBNAIL* t = UsableThumbnail(PackedLibrary(wanted), PackedFile(wanted));
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        // Filter and wrap settings belong to the texture object, so they are set once, while it
        // has no storage yet.
        if (e.storedSize == 0) {
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // The thumbnail's rows lie end to end: a row length of 0 makes GL take the width passed to
        // the upload call.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // A file without a usable thumbnail still gets an upload, one texel in size, so its entry
        // counts as done and is not tried again at each step.
        const int32_t w = t ? t->width : 1, h = t ? t->height : 1;
        const void* pixels = t ? static_cast<const void*>(t->pixels) : kDummyRed;
        // Storage of the same size is written over; a new size makes new storage.
        if (e.storedSize == ((w << 16) | h)) {
            glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, pixels);
        } else {
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, pixels);
            // Width and height share one word for the comparison above: 128 by 96 gives 128 *
            // 65536 + 96 = 8388704. Both must stay below 65536 (width below 32768) for the word to
            // hold them.
            e.storedSize = (w << 16) | h;
        }
        // Set after the pixels are in, because the page binds the texture as soon as it reads
        // true.
        e.stored.store(true);
        gUploads.fetch_add(1);
    }
    if (current) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        // The HUD draws in another context; the flush sends the uploads on their way instead of
        // leaving them queued in this one.
        glFlush();
    }
}

FILE_PREVIEW_TEXTURE_STATE GetFilePreviewTexture(int16_t output, int32_t entry) {
    FILE_PREVIEW_TEXTURE_STATE s;
    // Numbers out of range return the struct's defaults: texture 0 and -1 for the files.
    if (!ValidOutput(output) || entry < 0 || entry >= kFilePreviewTextures) return s;
    const FilePreviewTexture& e = gPreview[static_cast<size_t>(output)].entries[static_cast<size_t>(entry)];
    s.texture = e.texture.load();
    // Two separate loads, so while the other thread is working the pair can come from different
    // moments.
    const int32_t w = e.wanted.load(), u = e.uploaded.load();
    s.wantedLibrary = PackedLibrary(w), s.wantedFile = PackedFile(w);
    s.uploadedLibrary = PackedLibrary(u), s.uploadedFile = PackedFile(u);
    return s;
}
int16_t GetFileTextureCount(int16_t output) { return ValidOutput(output) ? gPreview[static_cast<size_t>(output)].count.load() : 0; }
bool GetFileTexturesStale(int16_t output) { return ValidOutput(output) && gPreview[static_cast<size_t>(output)].stale.load(); }
int32_t GetFileDisplayOption(int16_t output) {
    return ValidOutput(output) ? gPreview[static_cast<size_t>(output)].displayOption.load() : 0;
}
uint64_t GetFileTextureUploadCount() { return gUploads.load(); }

// The names are dropped without glDeleteTextures, since the contexts that owned them are gone.
// With entry 0 back at 0, SetUpFilePreviewTexturesMultiHUD makes a new set. The upload total is
// left running.
void ForgetFilePreviewTextures() {
    for (OutputFilePreview& p : gPreview) {
        for (FilePreviewTexture& e : p.entries) {
            e.storedSize = 0;
            e.stored.store(false);
            e.texture.store(0);
            e.wanted.store(kNoFile);
            e.uploaded.store(kNoFile);
        }
        p.count.store(0);
        p.stale.store(0);
        p.updateFrame.store(0);
        p.displayOption.store(0);
    }
    gNextOutput.store(0);
}

// ---- The file page -----------------------------------------------------------------------------

void glContextDrawFilePreviewMultiHUD(ONEGLOUTPUT* o, float x0, float y0) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    OutputFilePreview& preview = gPreview[static_cast<size_t>(output)];

    DrawBand(W, y0 - 7);
    // During a scan the progress text takes the place of both buttons, but keeps the scan's click
    // id.
    if (GetScanningFilesNow()) {
        const std::string progress = GetCurrentFullScanInfoString();
        DrawColouredGLTextUsingTextureClickBox(kTabFont, kGLTextFill | kGLTextOutline, 0x000000FF, 0xFF0000FF,
                                               0x00FF00FF, progress.c_str(), I16(x0 + 10), I16(y0), 200, 12,
                                               kClickFileScan, 0, 0);
    } else {
        DrawTexturedGLRect(0, kScanImage, I16(x0), I16(y0), 16, 16, 0xFFFFFFCC);
        DrawColouredGLTextUsingTextureClickBox(kTabFont, kGLTextFill | kGLTextOutline, 0x00FF00FF, 0x000000FF,
                                               0x00FF00FF, "Scan", I16(x0 + 25), I16(y0), 40, 12, kClickFileScan, 0, 0);
        DrawColouredGLTextUsingTextureClickBox(kTabFont, kGLTextFill | kGLTextOutline, 0x00FF00FF, 0x000000FF,
                                               0x00FF00FF, " Convert", I16(x0 + 115), I16(y0), 50, 12,
                                               kClickFileConvert, 0, 0);
    }
    const int32_t layer = FileLayerSetting(output);
    char text[32];
    // The setting counts from 0, the caption from 1: setting 0 reads "Layer - 1".
    std::snprintf(text, sizeof text, "Layer - %d", layer + 1);
    DrawLayerPulldown(output, "Select", text, 240, y0 - 2, kClickFilePreviewLayerMenu, layer);
    const int32_t option = preview.displayOption.load();
    DrawLayerPulldown(output, "Display", option == 1 ? "Timecode" : "File Index", 400, y0 - 2, kClickFileDisplayMenu,
                      option);
    DrawResizeCorner(W);
    // Leaves 18 pixels on the right for the slider and 71 at the top for the title, tabs and tool
    // row.
    DrawColouredGLRect(kFileBackdrop, 0, 0, ds.viewport.width - 18, ds.viewport.height - 71);

    // Set to 5 * 5 = 25 even when fewer files exist. Entries past the last file keep what they
    // wanted before.
    preview.count.store(kFileColumns * kFileRows);
    // One row more than the whole division, so a part-filled row can be reached: 12 files give 12
    // / 5 + 1 = 3 rows. A total that divides evenly, such as 10, also gives 3, the last one empty.
    const int32_t rows = GetTotalLibraryFileCount() / kFileColumns + 1;
    // A reference, because the slider is given the setting's address.
    int32_t& firstRow = FileRowSetting(output);
    DrawGLVerticalSlider(0, I16(W - 16), 14, 16, I16(H - 84), 0, rows, kFileRows, &firstRow,
                         static_cast<uint32_t>(output), kClickFileScroller, 0, 0);

    // The layer the cells load into marks the file it plays; a layer that does not exist marks none.
    const ONEGLMOVIE* target = GetGLMovie(layer);
    // Parameters are floats, so they are cut to whole numbers before comparing. The -1 for a
    // missing layer matches no cell, as libraries and files count from 0 below.
    const int32_t playingLibrary = target ? TruncToInt32(target->parameters[kParamLibrary].value.load()) : -1;
    const int32_t playingFile = target ? TruncToInt32(target->parameters[kParamFile].value.load()) : -1;

    const float cellW = (ds.viewport.width - 16) / kFileColumns, cellH = (ds.viewport.height - 69) / kFileRows;
    // Skips files, not index numbers: first row 2 passes over 10 files that exist, so gaps in a
    // library's numbering leave no empty cells. A negative row counts as 0.
    int32_t skip = std::max(firstRow, 0) * kFileColumns;
    int32_t cell = 0;
    uint8_t stale = 0;
    // Every library that holds files, every file index 0 to 255, in library order.
    for (int16_t library = 0; library <= kLastFileLibrary && cell < kFileColumns * kFileRows; ++library) {
        // Saves asking for 256 file numbers in a library that has none.
        if (CountLibraryFilesInThisFolder(library) == 0) continue;
        for (int16_t file = 0; file < kLibraryFiles && cell < kFileColumns * kFileRows; ++file) {
            if (!orvaneIIIDoesFileExist(library, file)) continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            FilePreviewTexture& e = preview.entries[static_cast<size_t>(cell)];
            const int32_t want = Pack(library, file);
            // The wanted file is stored before the comparison, so when the flag goes up at the end
            // of the draw the upload finds the new file here.
            e.wanted.store(want);
            if (want != e.uploaded.load()) stale = 1;
            // Files run from the top left while GL's y runs upward: cell 0 lands in row 4, and
            // cell 7 in column 2, row 5 - 1 - 1 = 3.
            const int32_t column = cell % kFileColumns, row = kFileRows - 1 - cell / kFileColumns;
            CGRect r{static_cast<float>(column) * cellW, static_cast<float>(row) * cellH, cellW, cellH};
            // The click handler takes this number apart again: library 3, file 7 is 3 * 65536 + 7
            // = 196615.
            AddCGRectGLClickBox(&r, kClickFileCell, library * 65536 + file, layer);
            DrawStretchedGLTexture(kCellFrameStretch, 0, &r, 0xFFFFFFFF);

            const LIBRARY_THUMBNAIL* t = UsableThumbnail(library, file);
            // Rectangle textures are addressed in texels, so the picture's size doubles as its
            // source rectangle. Without a thumbnail the size is 1 by 1, like the texel the upload
            // puts there.
            const float tw = t ? static_cast<float>(t->width) : 1, th = t ? static_cast<float>(t->height) : 1;
            const CGRect inside{r.x + 4, r.y + 4, r.width - 8, r.height - 8};
            CGRect picture{0, 0, tw, th};
            FitConstantAspectRatioToRect(1, &inside, &picture);
            const uint32_t texture = e.texture.load();
            // Only the cell's own texture: a 2-D texture left enabled by earlier drawing would
            // otherwise stand in for it (or tint the placeholder).
            glDisable(GL_TEXTURE_2D);
            // A texture name alone is not enough: until the first upload the texture has no
            // storage to draw from.
            if (texture != 0 && e.stored.load() && inside.width > 0 && inside.height > 0) {
                glEnable(GL_TEXTURE_RECTANGLE_ARB);
                glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
                glColor4f(1, 1, 1, 1);
                DrawGLCGRectWithTexture(0, picture, CGRect{0, 0, tw, th});
                glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
                glDisable(GL_TEXTURE_RECTANGLE_ARB);
            } else if (inside.width > 0 && inside.height > 0) {
                // Not uploaded yet: the placeholder texel, as the refresh will upload it.
                DrawColouredGLCGRect(kDummyRedColour, picture);
            }
            const bool playing = library == playingLibrary && file == playingFile;
            OrvaneIIIFileScreenMultiHUD(o, 4u | (playing ? kFileBoxSelected : 0u), library, file, &r);
            ++cell;
        }
    }
    // Raised once, after the loop has stored the wanted files, and never lowered here; lowering it
    // could drop a forced refresh that the timer has not served yet.
    if (stale) preview.stale.store(1);
    RestoreWindowState(output);
}

// ---- The Visual FX page ------------------------------------------------------------------------

void glContextDrawGeometryFXPreviewMultiHUD(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;

    // The cells draw a private copy of the layer: the live record is never changed. A layer
    // number at or above the layer count has no record: the page shows empty cells.
    const int32_t L = GeometryLayerSetting(output);
    const ONEGLMOVIE* live = GetGLMovie(L);
    ONEGLMOVIE* copy = nullptr;
    if (live) {
        auto& slot = gCopies[static_cast<size_t>(output)];
        // Made on first use and kept for later frames. The copy below renews its contents each
        // frame, so the cells follow the live layer's other parameters.
        if (!slot) slot = std::make_unique<ONEGLMOVIE>();
        CopyGLMovieRecord(slot.get(), *live);
        copy = slot.get();
    }
    char text[32];
    std::snprintf(text, sizeof text, "Layer - %d", L + 1);
    DrawLayerPulldown(output, "Preview", text, 50, H - 65, kClickGeometryFXPreviewLayerMenu, L);
    const int32_t count = GetNumGeometryPlugins();
    int32_t& firstRow = GeometryRowSetting(output);
    // The same row count as on the file page, with 4 columns: 18 effects give 18 / 4 + 1 = 5 rows.
    DrawGLVerticalSlider(0, I16(W - 16), 14, 16, I16(H - 84), 0, count / kGeometryFXColumns + 1, kGeometryFXRows,
                         &firstRow, static_cast<uint32_t>(output), kClickGeometryFXScroller, 0, 0);
    DrawResizeCorner(W);
    DrawColouredGLRect(kGeometryFXBackdrop, 0, 0, ds.viewport.width - 18, ds.viewport.height - 71);

    // Read from the live record, because the loop overwrites this parameter in the copy for each
    // cell it fills.
    const int32_t current = live ? TruncToInt32(live->parameters[kParamGeometryFX].value.load()) : -1;
    const uint32_t fp = GetglFragmentTextureMode();
    const float cellW = (ds.viewport.width - 18) / kGeometryFXColumns;
    const float cellH = (ds.viewport.height - 71) / kGeometryFXRows;
    for (int32_t i = 0; i < kGeometryFXColumns * kGeometryFXRows; ++i) {
        const int32_t column = i % kGeometryFXColumns, row = kGeometryFXRows - 1 - i / kGeometryFXColumns;
        // Two forms of one rectangle: window coordinates for the click boxes, and output
        // coordinates, with the viewport's origin added, for glViewport and the label.
        const CGRect local{static_cast<float>(column) * cellW, static_cast<float>(row) * cellH, cellW, cellH};
        CGRect cell{ds.viewport.x + local.x, ds.viewport.y + local.y, local.width, local.height};
        const auto vw = static_cast<GLsizei>(cell.width - 4), vh = static_cast<GLsizei>(cell.height - 4);
        // In a very small window the 2-pixel margins use up the cell. Going on would divide by
        // zero below or give glViewport a negative size, which GL refuses.
        if (vw <= 0 || vh <= 0) continue;
        // Queued drawing was placed for the previous viewport, so it must go out before the
        // viewport changes.
        FlushHudBatch();
        glViewport(static_cast<GLint>(cell.x + 2), static_cast<GLint>(cell.y + 2), vw, vh);
        // Height over width keeps shapes undistorted: x spans -1 to 1 and y spans -r to r. In a
        // 600 by 400 viewport the picture area is 141 by 78 and r is about 0.553.
        const double r = static_cast<double>(vh) / vw;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -r, r, 5, -5);
        glScalef(ds.scale, ds.scale, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        {
            HudBatching unbatched(false);  // drawing of other parts of the program
            EraseScreenUsingGeometry(true, 1.0f);
        }

        // First row 2 and cell 3 give position 11. The row buttons can step as far as 255, beyond
        // the last effect, so positions from count on stay empty; their background has already
        // been erased above.
        const int32_t position = firstRow * kGeometryFXColumns + i;
        if (!copy || position < 0 || position >= count) continue;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A position in the sorted list is not an effect id. The click boxes carry the id, so a
        // click stays right if the order changes before it is handled.
        const int16_t id = FindIndexedGeometryFXIDFromSortedList(static_cast<int16_t>(position));
        const bool dialog = HasPluginFXUserInfoDialog(id);
        AddCGRectGLClickBox(&local, kClickGeometryFXCell, id, L);
        const CGRect corner{local.x + 2, local.y + 2, kOptionsBox, kOptionsBox};
        // The corner is clickable on each filled cell; whether the effect has a dialog decides
        // just the marker drawn in the label.
        AddCGRectGLClickBox(&corner, kClickGeometryFXCellOptions, id, L);
        copy->parameters[kParamGeometryFX].value.store(static_cast<float>(id));
        copy->vpW = cell.width;
        copy->vpH = cell.height;
        copy->fragmentTarget = fp;
        EnableCap(fp, true);
        {
            HudBatching unbatched(false);
            // The layer's own colour FX, parameter 11, is chosen before its contents are drawn, so
            // a cell shows the geometry FX together with the colours the layer has now.
            LayersComposite().DoColourShader(output, copy, TruncToInt32(copy->parameters[11].value.load()));
            DrawContents(copy, static_cast<int16_t>(L), true);
        }
        // Off again before the label is drawn, so that the label does not sample the layer's
        // texture target.
        EnableCap(fp, false);
        const uint32_t flags = (id == current ? kTileLabelSelected : 0u) | (dialog ? kTileLabelMarker : 0u);
        OrvaneIIIFXDebugScreen2(o, flags, id, GetGeometryPluginName(0, id), &cell);
    }
    FlushHudBatch();
    if (copy) {
        HudBatching unbatched(false);
        // Effect 0 is chosen last, so the final cell's colour FX is not still the chosen one when
        // the window's own drawing resumes.
        LayersComposite().DoColourShader(output, copy, 0);
    }
    RestoreWindowState(output);
}

// ---- Clicks ------------------------------------------------------------------------------------

bool HUDClickLibrariesFilePages(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box) {
    if (!ValidOutput(output)) return false;
    const auto id = static_cast<int32_t>(clickID);
    // The file boxes' edit fields, ids 1549 to 1551, have a handler of their own and are passed on
    // whole.
    if (id >= kClickFirstFileEdit && id <= kClickLastFileEdit) {
        HUDClickFileEdit(window, output, event, clickID, value1, value2, box);
        return true;
    }
    switch (id) {
        case kClickGeometryFXPreviewLayerButton: {
            const auto lock = LockMultiHUD();
            // Limited to the layer numbers that can exist, not to those that do now; the page
            // shows empty cells for a layer without a record.
            GeometryLayerSetting(output) = std::clamp<int32_t>(static_cast<int32_t>(value1), 0, kMaxLayers - 1);
            return true;
        }
        case kClickGeometryFXPreviewLayerMenu:
        case kClickFilePreviewLayerMenu: {
            int value = static_cast<int>(value1);
            const Rect where = MenuRectAtClick(output);
            // False means that no choice was made and the setting stays. The lock is taken after
            // the menu has closed, so an open menu does not keep others waiting for it.
            if (SimpleMenuFromAttributeAutoInit(&GetSourceLayerKeysAutoInit, 0, &value, &where)) {
                const auto lock = LockMultiHUD();
                const int32_t layer = std::clamp(value, 0, kMaxLayers - 1);
                if (id == kClickFilePreviewLayerMenu) FileLayerSetting(output) = layer;
                else GeometryLayerSetting(output) = layer;
            }
            return true;
        }
        case kClickGeometryFXCell:
            // value2 is the layer and value1 the effect id, as the cell's click box stored them.
            SetOrvIIIParamFromController(static_cast<int32_t>(value2), kParamGeometryFX, static_cast<int32_t>(value1));
            return true;
        case kClickGeometryFXPageBack:
        case kClickGeometryFXPageForward: {
            const auto lock = LockMultiHUD();
            StepChooserRow(GeometryRowSetting(output), id == kClickGeometryFXPageBack ? -1 : 1);
            return true;
        }
        case kClickGeometryFXCellOptions:
            DoPluginFXUserInfoDialog(output, static_cast<int16_t>(value1));
            return true;
        case kClickFileDisplayMenu: {
            int value = gPreview[static_cast<size_t>(output)].displayOption.load();
            const Rect where = MenuRectAtClick(output);
            // No lock is needed here: the option is one atomic word, not a page setting.
            if (SimpleMenuFromAttributeAutoInit(&GetFileDisplayOptionsKeysAutoInit, 0, &value, &where))
                gPreview[static_cast<size_t>(output)].displayOption.store(std::clamp(value, 0, 1));
            return true;
        }
        case kClickFileCell: {
            // Undoes the cell's packing: 196615 / 65536 = 3 and 196615 & 255 = 7. The masks keep
            // both numbers within 0 to 255.
            const auto library = static_cast<int16_t>((value1 / 65536) & 255);
            const auto file = static_cast<int16_t>(value1 & 255);
            // The export returns before the parameters are touched, so the layer goes on playing
            // what it had. A click without an event record counts as a plain one.
            if (event && (event->modifiers & kFileExportModifiers)) {
                ExportMoviesDialog(library, file);
                return true;
            }
            SetOrvIIIParamFromController(static_cast<int32_t>(value2), kParamLibrary, library);
            SetOrvIIIParamFromController(static_cast<int32_t>(value2), kParamFile, file);
            return true;
        }
        case kClickFileScan: OrvaneIIIFindLibraryFiles(1, 0); return true;
        case kClickFileConvert: ExportMoviesDialogUseCurrentFolder(); return true;
        // False lets the window try its other handlers. The two pages' scroller ids end up here
        // and are served by the window's scroller code.
        default: return false;
    }
}

}  // namespace orv
