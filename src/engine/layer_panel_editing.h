// What the layer control panel's panes do: the drawing-and-editing area that shows one page of a
// layer's parameters and edits them with pull-down lists, drag faders and typed numbers; the four
// page buttons; the movie preview; the layer name; the panel's update. Also the shared parameter
// editor the HUD's layer page and the colour key editor use.
//
// Main thread only; every change goes into the layer parameter table in controller scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"

namespace orv {

namespace platform {
struct TbRect;
}
using Rect = platform::TbRect;

struct WINDOWDEF;
struct WDLISTITEM;
struct GRID_VIEW;
struct GRID_ITEM;
struct ONE_MOVINGFADER;
struct UBMessage;
struct DRAGRECORD;
struct THE_SEQ_CUE;

// The lists and pictures the panel needs from the libraries above the engine. Until filled the
// FX lists are empty and the preview shows the panel picture alone.
struct LayerPanelListsSeam : SeamTable {
    LayerPanelListsSeam() : SeamTable("LayerPanelLists", Subsystem::Engine) {}
    SeamFn<std::vector<int32_t>()> SortedColourFXIds{this, "SortedColourFXIds"};
    SeamFn<std::vector<int32_t>()> SortedGeometryFXIds{this, "SortedGeometryFXIds"};
    // Draws the picture of a library file into the current port's rect.
    SeamFn<void(int16_t library, int16_t file, Rect* rect)> DrawMovieFilePicturePreview{
        this, "DrawMovieFilePicturePreview"};
    // The cue editor's scrolling number (the shared editor's mode 2): edits `*value` over `where`
    // and keeps the edited entry and the live parameter in step while it runs.
    SeamFn<short(short index, Rect* where, short parameter, long* value)>
        EditOrvaneIIIParameterScrollingNumberCueEditWindow{this, "EditOrvaneIIIParameterScrollingNumberCueEditWindow"};
    // Readies a drag of `cue` for the cue lists, which take it when it is dropped on them. Until
    // filled the area starts no drag.
    SeamFn<void(DRAGRECORD* drag, const THE_SEQ_CUE* cue)> SetUpDraggingTheSeqCue{this, "SetUpDraggingTheSeqCue"};
};
LayerPanelListsSeam& LayerPanelLists();

// The panel's pane procedures (the current edit names the layer).
short EditOrvGui(short message, short code, const UBMessage& m);
short ModeButtons(short message, short code, const UBMessage& m);
short ShowPreviewButton(short message, short code, const UBMessage& m);
short LayerNameMessages(short message, short code, const UBMessage& m);
short UpdateDisplayedLayerPanel(WINDOWDEF* window, GRID_VIEW* view, GRID_ITEM* item, short instance, short value);

// The layer panel window's eight panes (dialog 263: picture, area, four page buttons, preview,
// name).
WDLISTITEM* LayerPanelPanes();
short LayerPanelPaneCount();

// The shared editor: a new value in `*value` (controller scale) gives non-zero (3 from the colour
// FX, geometry FX and library lists, 1 otherwise); 0 when a list was left without a choice.
// Mode 1 the panel's (by parameter), 2 the cue editor's scrolling number, 3 a scrolling number,
// 4 a typed number.
short EditOrvaneIIIParameterWithMenuOrScroll(short mode, short layer, short parameter, long* value, Rect* rect);
short EditOrvaneIIIParameterClickSliderInGLWindow(short layer, Rect* rect, short parameter, long* value);
short EditOrvaneIIIParameterClickFaderInGLWindow(short layer, Rect* rect, short parameter, long* value);
short EditOrvaneIIIParameterScrollingNumber(short layer, Rect* rect, short parameter, long* value);
short EditOrvaneIIParameterInteger(short layer, Rect* rect, short parameter, long* value);
intptr_t GLCallBack(ONE_MOVINGFADER* fader, short message);

// A pull-down list of parameter 11 (colour FX) or 13 (geometry FX): "%d %s" / "%d - %s" items,
// the item to open at and the FX id each item stores.
struct FX_PULLDOWN {
    std::vector<std::string> items;
    std::vector<int32_t> values;
    int16_t openAt = 0;
};
FX_PULLDOWN FXPullDown(int32_t parameter, int32_t current);

// The page's elements as drawn (tests): the keystone quad's corners in panel coordinates.
struct KEYSTONE_QUAD {
    int16_t h[4], v[4];
};
KEYSTONE_QUAD LayerPanelKeystoneQuad(int32_t layer, const Rect& box);

// The editing state: the parameter and layer of the control whose editor runs (0 otherwise).
int16_t GetCurrentMouseDownEditParam();
int16_t GetCurrentMouseDownClickLayer();

}  // namespace orv
