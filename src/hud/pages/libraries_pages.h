// Two pages of the "Libraries" HUD window: Files, the media library as a 5 by 5 grid of
// thumbnails (a click loads the file into the chosen layer, a modifier click opens the movie
// export dialog for it), and Visual FX, the chosen layer drawn live through every geometry FX,
// 4 by 4 cells (a click gives the layer that FX; the corner marker opens the FX's options).
//
// The thumbnails live in 256 textures per output. The render task only records which file each
// cell wants and marks the output stale; the movie timer uploads changed thumbnails in the
// texture-upload context, one output per step, only for outputs showing the file page.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Click ids of the two pages and of the full-output geometry FX chooser they share a handler with.
enum : int32_t {
    kClickGeometryFXPreviewLayerButton = 1280,
    kClickGeometryFXPreviewLayerMenu = 1281,
    kClickGeometryFXCell = 1282,
    kClickGeometryFXPageBack = 1283,
    kClickGeometryFXPageForward = 1284,
    kClickGeometryFXCellOptions = 1285,
    kClickFilePreviewLayerMenu = 1537,
    kClickFileDisplayMenu = 1538,
    kClickFileCell = 1543,
    kClickFileScan = 1545,
    kClickFileConvert = 1546,
    kClickFirstFileEdit = 1549,
    kClickLastFileEdit = 1551,
    kClickGeometryFXScroller = 29702,
    kClickFileScroller = 29703,
};

constexpr int32_t kFileColumns = 5, kFileRows = 5;
constexpr int32_t kGeometryFXColumns = 4, kGeometryFXRows = 4;
constexpr int32_t kFilePreviewTextures = 256;
// Modifier keys (command, shift, option, control) that turn a click on a file into its export.
constexpr uint16_t kFileExportModifiers = 0x1B00;

// The file page, its tool row starting at (x0, y0) of the window; the Visual FX page.
void glContextDrawFilePreviewMultiHUD(ONEGLOUTPUT* output, float x0, float y0);
void glContextDrawGeometryFXPreviewMultiHUD(ONEGLOUTPUT* output);

// Thumbnail textures: made with the output's context, marked for upload after a scan, uploaded
// a step at a time by the movie timer (which has the upload context current).
void SetUpFilePreviewTexturesMultiHUD(ONEGLOUTPUT* output);
void ForceFileTextureUpdateNow();
void UploadFileTexturesForPreviewWindowIfRequiredMultiHUD();

// The "Display" pull-down's rows: "File Index" 0 (default), "Timecode" 1.
const PREFS_ATTRIBUTE_KEY_VALUE* GetFileDisplayOptionsKeysAutoInit(unsigned long selector, unsigned long* count);

// The clicks of both pages (and the geometry FX chooser's layer and row buttons); false for ids
// they do not own.
bool HUDClickLibrariesFilePages(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box);

// One thumbnail texture as it stands: its name, the file its cell wants and the file uploaded
// into it ((-1, -1): to be uploaded again).
struct FILE_PREVIEW_TEXTURE_STATE {
    uint32_t texture = 0;
    int16_t wantedLibrary = -1, wantedFile = -1, uploadedLibrary = -1, uploadedFile = -1;
};
FILE_PREVIEW_TEXTURE_STATE GetFilePreviewTexture(int16_t output, int32_t entry);
int16_t GetFileTextureCount(int16_t output);
bool GetFileTexturesStale(int16_t output);
int32_t GetFileDisplayOption(int16_t output);
// Thumbnails uploaded since the program started (every output).
uint64_t GetFileTextureUploadCount();
// Forgets every texture name and file (the contexts that owned them are gone) and restarts the
// refresh at output 0 (tests that build their world anew).
void ForgetFilePreviewTextures();

}  // namespace orv
