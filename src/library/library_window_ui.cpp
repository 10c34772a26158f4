// The library window itself: dialog 266 with the selector, the five grid lists, the scan button
// and the background strip. The lists show the rows library_window.cpp, extra_folders.cpp and
// preset_commands.cpp keep; their elements are copied into the grids' own lists when the window
// is made and, for the files, after every scan (the idle pass notices a new file list).
#include "library/library_window_ui.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "colourfx/catalogue.h"
#include "core/lists.h"
#include "core/util.h"
#include "devices/framework/cue.h"
#include "devices/framework/services.h"
#include "engine/media_server_device.h"
#include "layers/geometry_fx.h"
#include "library/cue_editor.h"
#include "library/extra_folders.h"
#include "library/library_window.h"
#include "library/media_library.h"
#include "library/movie_export_dialog.h"
#include "library/preset_commands.h"
#include "library/presets.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "shell/window/SelectorPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

// The same number names the dialog template, the window and the background picture.
constexpr short kLibraryDialog = 266;
constexpr short kPresetCommandMenuID = 2334;

// Grid elements.
struct COLOUR_FX_ROW {
    // The selection procedures hand the address of this field to ULMGeneralIsSelected, so
    // selection state lives in the grid element itself and is lost when the list is refilled.
    uint16_t flags = 0;
    int32_t id = 0;
};
struct GEOMETRY_FX_ROW {
    uint16_t flags = 0;
    int16_t id = 0;
};
// Holds just the entry number. The texts are fetched through FolderList_Text at each draw, so a
// changed folder needs a redraw and no refill.
struct FOLDER_ROW {
    uint16_t flags = 0;
    int16_t entry = 0;
};

// Calls every pair equal, for the lists flagged kListUnsorted, which are filled in the order they
// should show.
int16_t CompareInOrder(const void*, const void*) { return 0; }
// Compares instead of subtracting, because the difference of two 32-bit ids may not fit the 16-bit
// answer: 65536 - 0 cut to 16 bits would be 0 and make the two ids look equal.
int16_t CompareColourFX(const void* a, const void* b) {
    const int32_t x = static_cast<const COLOUR_FX_ROW*>(a)->id, y = static_cast<const COLOUR_FX_ROW*>(b)->id;
    return static_cast<int16_t>(x < y ? -1 : (x > y ? 1 : 0));
}
// Subtracting is enough for 16-bit ids that are not negative: they differ by at most 32767, so the
// cast keeps the sign.
int16_t CompareGeometryFX(const void* a, const void* b) {
    return static_cast<int16_t>(static_cast<const GEOMETRY_FX_ROW*>(a)->id - static_cast<const GEOMETRY_FX_ROW*>(b)->id);
}
int16_t ComparePresetRow(const void* a, const void* b) {
    return static_cast<int16_t>(Compare_PresetFXInList(static_cast<const PRESET_LIST_ELEMENT*>(a),
                                                       static_cast<const PRESET_LIST_ELEMENT*>(b)));
}
int16_t AnswerNothing(int16_t, char*, void*) { return 0; }

// These lists share names with the vectors in library_window.cpp but are separate objects, as both
// sets sit in unnamed namespaces. The element size given here must be that of the struct the
// grid's procedures cast item->element to.
LINKEDLIST FileList_LinkedList{kListUnsorted, static_cast<int16_t>(sizeof(LIBRARY_FILE_ROW)), CompareInOrder, nullptr,
                               AnswerNothing};
LINKEDLIST ColourFXList_LinkedList{0, static_cast<int16_t>(sizeof(COLOUR_FX_ROW)), CompareColourFX, nullptr, AnswerNothing};
LINKEDLIST GeometryFXList_LinkedList{0, static_cast<int16_t>(sizeof(GEOMETRY_FX_ROW)), CompareGeometryFX, nullptr,
                                     AnswerNothing};
LINKEDLIST LibraryFolderList_LinkedList{kListUnsorted, static_cast<int16_t>(sizeof(FOLDER_ROW)), CompareInOrder, nullptr,
                                        AnswerNothing};
LINKEDLIST PresetFXList_LinkedList{0, static_cast<int16_t>(sizeof(PRESET_LIST_ELEMENT)), ComparePresetRow, nullptr,
                                   AnswerNothing};

// Raised by FileListChanged and compared with gFileListShown on the idle pass. It is atomic so
// that the raise may come from another thread than the one that fills the grids.
std::atomic<uint32_t> gFileListGeneration{0};
// The generation the file grid was last filled from. It needs no atomic, being touched just by
// OpenLibraryWindow and the idle pass.
uint32_t gFileListShown = 0;
// Keeps the idle pass from filling the file grid before OpenLibraryWindow has filled the lists for
// the first time.
bool gListsMade = false;

// ---- helpers ----

Rect Inset(const Rect& cell, short left, short top, short right, short bottom) {
    // The four numbers are offsets from the cell's top left corner, not margins. For a cell at
    // left 10, top 100, the insets 57, 3, 132, 15 give left 67, top 103, right 142, bottom 115.
    Rect r;
    SetQuickRect(&r, static_cast<short>(cell.left + left), static_cast<short>(cell.top + top),
                 static_cast<short>(cell.left + right), static_cast<short>(cell.top + bottom));
    return r;
}

void TextIn(const std::string& text, short font, Rect r, uint32_t colour) {
    if (text.empty()) return;
    SetDFont(font);
    // The rectangle is passed by value, so moving its top does not reach the caller. A box from 3
    // to 15 is drawn with top 13.
    r.top = static_cast<short>(r.bottom - 2);  // the baseline sits near the box's bottom
    DrawGenText(0, text.c_str(), &r, colour, colour, 0, 0);
}

void BoxIn(const std::string& text, short font, Rect r, uint32_t textColour, uint32_t fill) {
    // Unlike TextIn there is no early return for an empty text: the FX rows pass empty labels on
    // purpose to get a grey box in that place.
    DrawGenCGTextBox(0x1, text.c_str(), font, &r, textColour, fill, fill);
}

// A point of the current port (a window's) on the screen.
Point LocalToGlobal(Point local) {
    platform::Port* port = platform::CurrentPort();
    // Without a port, or with a port that belongs to no window, the point comes back unchanged.
    return port && port->Owner() ? port->Owner()->ToGlobal(local) : local;
}

// An item is a DRAWGRIDITEM just while it is the one being drawn, so the cast is made after
// comparing pointers. For another item the answer is null, and the text procedures then return
// without drawing.
DRAWGRIDITEM* DrawItem(GRID_ITEM* item) { return GetCurrentDrawItem() == item ? static_cast<DRAWGRIDITEM*>(item) : nullptr; }

// The drag payload: kind (16 bits), then two 32-bit numbers, in the machine's order.
void FillDragPayload(DRAGRECORD* drag, const LIBRARY_DRAG& d) {
    if (!drag) return;
    // Clearing first keeps bytes of an earlier drag out of the gaps. The kind takes bytes 0 and 1,
    // bytes 2 and 3 stay zero, the first number takes 4 to 7 and the second 8 to 11. File 7 of
    // library 2 travels as 3, 2, 7.
    drag->payload.fill(0);
    std::memcpy(drag->payload.data(), &d.kind, sizeof d.kind);
    std::memcpy(drag->payload.data() + 4, &d.first, sizeof d.first);
    std::memcpy(drag->payload.data() + 8, &d.second, sizeof d.second);
}

// ---- the file list ----

// The files' preview pictures, made into small ports once and kept until the file list changes.
std::map<int32_t, std::unique_ptr<platform::Port>> gPreviews;

platform::Port* PreviewOf(int16_t library, int16_t file) {
    // Library 3, file 4 gives 772. Keys stay distinct as long as file numbers lie between 0 and
    // 255.
    const int32_t key = library * 256 + file;
    auto it = gPreviews.find(key);
    // A stored null counts as found, so a file without a usable thumbnail is looked up once and
    // not at every redraw.
    if (it != gPreviews.end()) return it->second.get();
    std::unique_ptr<platform::Port> port;
    const LIBRARY_THUMBNAIL* t = GetLibraryMovieThumbnailFromFile(library, file);
    if (t && t->pixels && t->width > 0 && t->height > 0) {
        port = std::make_unique<platform::Port>(t->width, t->height);
        for (int32_t v = 0; v < t->height; ++v)
            for (int32_t h = 0; h < t->width; ++h) {
                // Pixels are four bytes each, row after row with no padding. In a picture 10 wide,
                // v 2 and h 3 is pixel 23 and starts at byte 92. Byte 0 is skipped; bytes 1, 2 and
                // 3 become red, green and blue.
                const uint8_t* p = t->pixels + (static_cast<size_t>(v) * static_cast<size_t>(t->width) + static_cast<size_t>(h)) * 4;
                const uint32_t rgb = (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
                port->FillRect(platform::MakeRect(h, v, h + 1, v + 1), rgb);
            }
    }
    // The raw pointer is taken before the move, which leaves `port` empty. The map keeps
    // ownership, so callers must not hold the pointer past gPreviews.clear().
    platform::Port* raw = port.get();
    gPreviews[key] = std::move(port);
    return raw;
}

// The preview fitted into `box`, keeping its shape; a frame when the file has none.
void DrawMovieFilePicturePreview(int16_t library, int16_t file, Rect box) {
    platform::Port* picture = PreviewOf(library, file);
    platform::Port* port = platform::CurrentPort();
    if (!picture || !port) {
        FrameColourRect(&box, 1, 0xff969696u);
        return;
    }
    // The smaller ratio makes both sides fit. A 200 by 52 picture in a 50 by 26 box has ratios
    // 0.25 and 0.5, so it is drawn 50 by 13 and starts 6 pixels down. PreviewOf makes ports just
    // for positive sizes, so neither division is by zero.
    const double scale = std::min(static_cast<double>(box.Width()) / picture->Width(),
                                  static_cast<double>(box.Height()) / picture->Height());
    const int w = static_cast<int>(picture->Width() * scale), h = static_cast<int>(picture->Height() * scale);
    const int left = box.left + (box.Width() - w) / 2, top = box.top + (box.Height() - h) / 2;
    port->CopyFrom(*picture, platform::MakeRect(0, 0, picture->Width(), picture->Height()),
                   platform::MakeRect(left, top, left + w, top + h));
}

const char* FileList_Text(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = DrawItem(item);
    // The procedure paints the cell itself and returns an empty string on each path, leaving the
    // grid no text of its own to draw.
    if (!d || column != 1 || !item->element) return "";
    const LIBRARY_FILE_ROW& row = *static_cast<LIBRARY_FILE_ROW*>(item->element);
    const LIBRARY_FILE_ROW_TEXT t = FileList_Row(row);
    Rect cell = d->cell;
    // The draw cell starts 4 pixels inside the grid cell. Moving its left edge back lets the row
    // colour cover that strip, and the offsets below count from the moved edge.
    cell.left = static_cast<short>(cell.left - 4);
    EraseCRect(&cell, 0, t.background);
    DrawMovieFilePicturePreview(row.library, row.file, Inset(cell, 2, 3, 52, static_cast<short>(cell.Height() - 3)));
    TextIn(t.libraryText, 18, Inset(cell, 57, 3, 132, 15), 0xff505050u);
    TextIn(t.fileText, 18, Inset(cell, 57, 17, 132, 29), 0xff505050u);
    // The name begins where the folder box would be, and moves right to 169 when there is a box at
    // 137 to 165.
    short nameLeft = 137;
    if (!t.folderBox.empty()) {
        BoxIn(t.folderBox, 16, Inset(cell, 137, 3, 165, 15), 0xffffffffu, 0xff5a6ed2u);
        nameLeft = 169;
    }
    TextIn(t.name, 32, Inset(cell, nameLeft, 3, 407, 15), 0xff000000u);
    TextIn(t.info, 16, Inset(cell, 137, 17, 407, 29), 0xff505050u);
    return "";
}

short FileList_SelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    // Passes the address of the row's flags, so the call can change the selection as well as read
    // it. FileList_Row later picks the background from bit 0 of the same field.
    return ULMGeneralIsSelected(op, &static_cast<LIBRARY_FILE_ROW*>(item->element)->flags, item, 1);
}

short FileList_Messages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return 32;
    // Message 15 asks for the drag contents of a row leaving the grid. Returning 0 tells that
    // nothing was filled in; a null drag record is left to FillDragPayload, which ignores it.
    if (message != 15 || !m.item || !m.item->element) return 0;
    FillDragPayload(m.drag, FileList_Drag(*static_cast<LIBRARY_FILE_ROW*>(m.item->element)));
    return 1;
}

// A click with control or command held on a library file opens the export dialog for it; a plain
// click selects the row.
short FileList_Click(GRID_ITEM* item, Rect*) {
    if (!item || !item->element) return 0;
    const LIBRARY_FILE_ROW& row = *static_cast<LIBRARY_FILE_ROW*>(item->element);
    // An item without an event counts as a click with no modifier keys, so it just selects.
    const uint16_t modifiers = item->event ? item->event->modifiers : 0;
    // The upper limit leaves out the layer rows, which have no file to export; with a modifier
    // held they behave as on a plain click.
    if ((modifiers & (platform::kModControl | platform::kModCommand)) && row.library >= 0 &&
        row.library < kLibraryLayersAndMixes) {
        ExportMoviesDialog(row.library, row.file);
        return 0x1;
    }
    return 0x2;
}

// ---- the FX lists ----

const char* GeometryFXList_Text(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = DrawItem(item);
    if (!d || column != 1 || !item->element) return "";
    const int16_t id = static_cast<GEOMETRY_FX_ROW*>(item->element)->id;
    Rect cell = d->cell;
    char text[300];
    std::snprintf(text, sizeof text, "%3d", id);
    TextIn(text, 16, Inset(cell, 0, 4, 30, 20), 0xff000000u);
    const char* name0 = GetGeometryPluginName(0, id);
    const char* name1 = GetGeometryPluginName(1, id);
    // Null names are replaced by empty strings because snprintf must not be given a null pointer
    // for %s.
    std::snprintf(text, sizeof text, "%s %s", name0 ? name0 : "", name1 ? name1 : "");
    BoxIn(text, 16, Inset(cell, 32, 4, 230, 22), 0xff000000u, 0xffe6e6b4u);
    // Zeroed so that a label the call leaves untouched reads as empty and its box is drawn grey.
    char label1[64] = {}, label2[64] = {};
    GetGeometryPluginParameterNameLabels(5, id, 0, 0, label1, nullptr, nullptr, nullptr);
    GetGeometryPluginParameterNameLabels(6, id, 0, 0, label2, nullptr, nullptr, nullptr);
    BoxIn(label1, 16, Inset(cell, 234, 4, 304, 22), 0xff000000u, label1[0] ? 0xffb4d2f0u : 0xffc8c8c8u);
    BoxIn(label2, 16, Inset(cell, 308, 4, 378, 22), 0xff000000u, label2[0] ? 0xffb4d2f0u : 0xffc8c8c8u);
    short left = 382;  // the tags, then the options button (OptionsButtonLeft)
    static const uint32_t kTagColours[] = {0xfff0c8b4u, 0xffc8f0b4u, 0xffb4c8f0u, 0xfff0f0b4u};
    // Tags are packed to the left, so a missing one leaves no gap. The start 382 and the step 64
    // are repeated in OptionsButtonLeft, which has to find the same button position for clicks;
    // change both together.
    for (int16_t tag = 9; tag <= 12; ++tag) {
        const char* t = GetGeometryPluginName(tag, id);
        if (!t || !*t) continue;
        BoxIn(t, 16, Inset(cell, left, 4, static_cast<short>(left + 60), 22), 0xff000000u, kTagColours[tag - 9]);
        left = static_cast<short>(left + 64);
    }
    if (HasPluginFXUserInfoDialog(id)) BoxIn("Options ...", 16, Inset(cell, left, 4, static_cast<short>(left + 70), 22),
                                            0xffffffffu, 0xff5a5a82u);
    return "";
}

const char* ColourFXList_Text(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = DrawItem(item);
    if (!d || column != 1 || !item->element) return "";
    const int32_t id = static_cast<COLOUR_FX_ROW*>(item->element)->id;
    Rect cell = d->cell;
    char text[64];
    std::snprintf(text, sizeof text, "%3d", static_cast<int>(id));
    TextIn(text, 16, Inset(cell, 0, 4, 30, 20), 0xff000000u);
    const char* name = GetColourShaderPluginName(id);
    BoxIn(name ? name : "", 16, Inset(cell, 32, 4, 230, 22), 0xff000000u, 0xffe6e6b4u);
    // The flags and label pointers start empty, so if the call sets nothing the row has three grey
    // boxes and no tags.
    uint32_t flags = 0;
    const char *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
    GetColourShaderPluginFlagsLabels(id, &flags, &l1, &l2, &l3);
    const char* labels[] = {l1, l2, l3};
    static const uint32_t kTints[] = {0xfff0b4b4u, 0xffb4f0b4u, 0xffb4b4f0u};
    // The three label boxes keep fixed places at 234, 308 and 382, 70 pixels wide, and are drawn
    // even when empty so that the columns line up from row to row.
    for (int i = 0; i < 3; ++i)
        BoxIn(labels[i] ? labels[i] : "", 16, Inset(cell, static_cast<short>(234 + 74 * i), 4, static_cast<short>(304 + 74 * i), 22),
              0xff000000u, labels[i] && *labels[i] ? kTints[i] : 0xffc8c8c8u);
    short left = 456;
    static const struct {
        uint32_t bit;
        const char* text;
    } kTags[] = {{0x4, "Test Only"}, {0x1, "Transparent"}, {0x2, "No Fading"}, {0x8, "Between Layers"}};
    // Tags follow the table's order, not the bit order, and close up to the left. Flags 0x5 give
    // "Test Only" at 456 and "Transparent" at 540.
    for (const auto& tag : kTags) {
        if (!(flags & tag.bit)) continue;
        BoxIn(tag.text, 16, Inset(cell, left, 4, static_cast<short>(left + 80), 22), 0xff000000u, 0xfff0dcb4u);
        left = static_cast<short>(left + 84);
    }
    return "";
}

short GeometryFXList_SelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    return ULMGeneralIsSelected(op, &static_cast<GEOMETRY_FX_ROW*>(item->element)->flags, item, 1);
}
short ColourFXList_SelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    return ULMGeneralIsSelected(op, &static_cast<COLOUR_FX_ROW*>(item->element)->flags, item, 1);
}
short GeometryFXList_Messages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return 30;
    if (message != 15 || !m.item || !m.item->element) return 0;
    // The id fills the first number of the payload and the second stays 0, so the kind is what
    // tells an FX from a library file.
    FillDragPayload(m.drag, GeometryFXList_Drag(static_cast<GEOMETRY_FX_ROW*>(m.item->element)->id));
    return 1;
}
short ColourFXList_Messages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return 30;
    if (message != 15 || !m.item || !m.item->element) return 0;
    FillDragPayload(m.drag, ColourFXList_Drag(static_cast<COLOUR_FX_ROW*>(m.item->element)->id));
    return 1;
}

// Where a geometry FX row's "Options ..." button starts: after the tags the FX has.
short OptionsButtonLeft(int16_t id) {
    // Walks the same tags as GeometryFXList_Text without drawing. An FX with two of them has its
    // button at 382 + 2 * 64 = 510.
    short left = 382;
    for (int16_t tag = 9; tag <= 12; ++tag) {
        const char* t = GetGeometryPluginName(tag, id);
        if (t && *t) left = static_cast<short>(left + 64);
    }
    return left;
}

// A click on a geometry FX row's "Options ..." button opens the FX's options.
short SelectVisualFX(GRID_ITEM* item, Rect* cell) {
    if (!item || !item->element || !cell) return 0;
    const int16_t id = static_cast<GEOMETRY_FX_ROW*>(item->element)->id;
    // With the cell at 10, a click at 400 gives x 386. For an FX without tags the button covers
    // 382 to 451, so that click opens the options.
    const int32_t x = item->clickH - cell->left - 4;  // the row is drawn 4 pixels into the cell
    const short left = OptionsButtonLeft(id);
    if (HasPluginFXUserInfoDialog(id) && x >= left && x < left + 70) DoPluginFXUserInfoDialog(0, id);
    // The answer is the same whether or not the button was hit.
    return 2048;
}

// ---- the folder list (extra library folders) ----

const char* FolderList_Cell(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = DrawItem(item);
    if (!d || !item->element) return "";
    // One procedure draws both columns; FolderList_Text chooses the path or the enable state from
    // the column number.
    const int16_t entry = static_cast<FOLDER_ROW*>(item->element)->entry;
    const std::string text = FolderList_Text(entry, column);
    Rect r = d->cell;
    r.right = static_cast<short>(r.right - 2);
    TextIn(text, 16, Inset(r, 0, 2, r.Width(), static_cast<short>(d->cell.Height() - 2)), 0xff000000u);
    return "";
}
short FolderList_SelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    return ULMGeneralIsSelected(op, &static_cast<FOLDER_ROW*>(item->element)->flags, item, 1);
}
short FolderList_Messages(short message, const GRID_MESSAGE&) { return message == 13 ? 20 : 0; }
// Column 1: the folder chooser, starting at the stored path; the choice is stored and scanned.
short FolderList_PathClick(GRID_ITEM* item, Rect*) {
    if (!item || !item->element) return 0;
    const int16_t entry = static_cast<FOLDER_ROW*>(item->element)->entry;
    FILE_DIALOG_REPLY reply;
    // Putting the stored path into the reply beforehand is what makes the chooser start there.
    reply.path = GetExtraFolderState(entry).path;
    DoChooseFolder(&reply);
    // A cancelled chooser leaves reply.good false, and an empty path is then passed on in place of
    // the old one. SelectLibraryFolder is called in both cases and its answer becomes the click's
    // answer.
    return SelectLibraryFolder(entry, reply.good ? reply.path : std::string());
}

// Column 2: the enable menu (Enable, Disable, Clear file path).
short FolderList_EnableClick(GRID_ITEM* item, Rect* cell) {
    if (!item || !item->element || !cell) return 0;
    int32_t count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetLibraryEnableKeysAutoInit(0, &count);
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    for (int32_t i = 0; i < count; ++i) {
        // The key table marks a separator by the text "(-". The other entries carry their value as
        // the item's reference, so the pick does not depend on an item's position in the menu.
        if (std::strcmp(keys[i].menuText, "(-") == 0) AppendMenuSeparatorOrHTMLWithRefCon(0, menu, nullptr);
        else AppendCMenuWithRefCon(0, menu, keys[i].menuText, keys[i].value, 0);
    }
    platform::InsertMenuInList(menu);
    const Point global = LocalToGlobal(Point{cell->top, cell->left});
    const long result = PopUpWithFont(menu, global.v, global.h, 0, GetBrixSystemFont(), 9);
    // The low 16 bits of the result are the item number, and a result of 0 means nothing was
    // chosen, which gives pick 0. The reference has to be read before the menu is disposed.
    const int32_t pick = result ? static_cast<int32_t>(GetMenuItemRefConOf(menu, static_cast<short>(result & 0xFFFF))) : 0;
    platform::DisposeMenu(menu);
    return EnableLibraryFolder(static_cast<FOLDER_ROW*>(item->element)->entry, pick);
}

// ---- the preset list ----

short PresetFXList_SelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    return ULMGeneralIsSelected(op, &static_cast<PRESET_LIST_ELEMENT*>(item->element)->flags, item, 1);
}

const char* PresetFXList_Text(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = DrawItem(item);
    if (!d || !item->element) return "";
    const PRESET_LIST_ELEMENT& e = *static_cast<PRESET_LIST_ELEMENT*>(item->element);
    // The row number comes from listRow when that is positive and otherwise falls back to
    // visibleRow.
    const PRESET_LIST_ROW row = PresetFXList_Row(e, item->listRow > 0 ? item->listRow : item->visibleRow);
    Rect cell = d->cell;
    cell.left = static_cast<short>(cell.left - 4);
    // This runs for both columns, each erasing its own cell, so the row colour covers the whole
    // row.
    EraseCRect(&cell, 0, row.background);
    if (column == 1) {
        BoxIn("=", 16, Inset(cell, 2, 3, 20, static_cast<short>(cell.Height() - 3)), 0xff000000u, 0xffc8c8c8u);
        BoxIn(row.number, 16, Inset(cell, 23, 3, 68, static_cast<short>(cell.Height() - 3)), 0xffffffffu, row.numberColour);
        TextIn(row.name, 16, Inset(cell, 72, 3, 208, static_cast<short>(cell.Height() - 3)), 0xff000000u);
    } else {
        // Layer boxes are 38 wide and placed every 40 pixels from 5, so the third one spans 85 to
        // 123. EditPresetLayerClick passes the click's offset in the cell, which is measured
        // against these places.
        for (size_t l = 0; l < row.layers.size(); ++l) {
            const short left = static_cast<short>(5 + 40 * l);
            BoxIn(row.layers[l].text, 16, Inset(cell, left, 3, static_cast<short>(left + 38), static_cast<short>(cell.Height() - 3)),
                  0xff000000u, row.layers[l].colour);
        }
    }
    return "";
}

// Lives outside the function because the drag record keeps a pointer to it after
// PresetFXList_Messages has returned. The next preset drag overwrites it.
THE_SEQ_CUE theDragCue;

short PresetFXList_Messages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return 22;
    // Here the drag record is tested as well, since it is written to directly and not through
    // FillDragPayload.
    if (message != 15 || !m.item || !m.item->element || !m.drag) return 0;
    PresetFXList_DragCue(*static_cast<PRESET_LIST_ELEMENT*>(m.item->element), &theDragCue);
    m.drag->payload.fill(0);
    const int16_t oneCue = 1;
    // The payload carries just this 16-bit 1; the cue itself travels by the element pointer set
    // below.
    std::memcpy(m.drag->payload.data(), &oneCue, sizeof oneCue);
    m.drag->element = &theDragCue;
    return 1;
}

// Declared ahead because EditPresetInfoClick needs the grid, while the grid's columns in turn name
// EditPresetInfoClick.
extern GRID_VIEW PresetFXList_List;

// Column 1: the handle drags the row out, the number opens the command menu, the name its editor.
short EditPresetInfoClick(GRID_ITEM* item, Rect* cell) {
    if (!item || !item->element || !cell) return 4;
    PRESET_LIST_ELEMENT* e = static_cast<PRESET_LIST_ELEMENT*>(item->element);
    // No 4 pixel correction is needed here, unlike in SelectVisualFX: PresetFXList_Text moves its
    // left edge back by 4 before drawing. Offsets up to 22 are the handle, 23 to 67 the number,
    // and 68 onwards the name.
    const int32_t x = item->clickH - cell->left;
    if (x < 23) {
        // The handle: the row leaves as a preset cue (message 15 of the grid).
        ULMDragRowOut(&PresetFXList_List, item);
        return 4;
    }
    if (x < 68) {
        Rect at = *cell;
        // The menu opens at the left edge of the number box and not at the edge of the cell.
        at.left = static_cast<short>(cell->left + 23);
        DoPresetCommandMenuAt(kPresetMenuLayers, e->preset, &at);
        return 4;
    }
    Rect at = *cell;
    // Limits the editor to the part of the cell where the name is drawn, so the handle and number
    // stay visible.
    at.left = static_cast<short>(cell->left + 68);
    at.right = static_cast<short>(cell->left + 208);
    EditPresetNameAt(e->preset, &at);
    return 4;
}

// Column 2: a layer's box opens the cue editor on that layer of the preset.
short EditPresetLayerClick(GRID_ITEM* item, Rect* cell) {
    if (!item || !item->element || !cell) return 4;
    // Bit 0 is set in the answer whatever EditPresetLayer returns.
    return EditPresetLayer(static_cast<PRESET_LIST_ELEMENT*>(item->element), item->clickH - cell->left) | 0x1;
}

// ---- the grids ----

constexpr uint32_t kFixed = kColShown | kColWidthFromField | kColFixedWidth;
// For the rows that can be both dragged out and selected by dragging. The preset grid allows
// dragging out in its first column alone, and the folder grid has neither.
constexpr uint32_t kRowColumn = kFixed | kColDragOut | kColDragSelect;

std::array<GRID_COLUMN, 1> FileList_Columns = {
    {{1, kRowColumn | kColClick, 540, 0, nullptr, FileList_Text, nullptr, FileList_Click}}};
std::array<GRID_COLUMN, 1> GeometryFXList_Columns = {
    {{1, kRowColumn | kColClick, 540, 0, nullptr, GeometryFXList_Text, nullptr, SelectVisualFX}}};
// Has no click flag and no click procedure, so a colour FX row can be selected or dragged but a
// click on it starts nothing of its own.
std::array<GRID_COLUMN, 1> ColourFXList_Columns = {{{1, kRowColumn, 540, 0, nullptr, ColourFXList_Text}}};
std::array<GRID_COLUMN, 2> LibraryFolderList_Columns = {{
    {1, kFixed | kColClick, 380, 0, "Folder", FolderList_Cell, nullptr, FolderList_PathClick},
    {2, kFixed | kColClick, 160, 0, "Enable", FolderList_Cell, nullptr, FolderList_EnableClick},
}};
std::array<GRID_COLUMN, 2> PresetFXList_Columns = {{
    {1, kFixed | kColClick | kColDragOut, 212, 0, "Presets", PresetFXList_Text, nullptr,
     EditPresetInfoClick},
    {2, kFixed | kColClick, 330, 0, "Layers", PresetFXList_Text, nullptr, EditPresetLayerClick},
}};

// The view keeps the pointers to the columns and the list and copies neither, so both must outlive
// it; the callers here pass objects of static lifetime. Just the titled grids get a title height.
GRID_VIEW MakeGrid(GRID_COLUMN* columns, short count, LINKEDLIST* list, GridRowStateProc state, GridMessagesProc messages,
                   short id, bool titles) {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridVScroll | kGridVariableRows | kGridNoFocusRing | (titles ? kGridTitles | kGridCompactTitles : 0);
    v.textSize = 12;
    v.columns = columns;
    v.columnCount = count;
    v.list = list;
    v.rowState = state;
    v.messages = messages;
    v.listId = id;
    v.titleHeight = titles ? 12 : 0;
    return v;
}

// gLibraryPanes stores the addresses of these views, so MakeGrids assigns new contents in place
// and the panes stay valid.
GRID_VIEW FileList_List, ColourFXList_List, GeometryFXList_List, LibraryFolderList_List, PresetFXList_List;

// The grids as at start (their run-time state, the scroll bars, belongs to the window they were in).
void MakeGrids() {
    FileList_List = MakeGrid(FileList_Columns.data(), 1, &FileList_LinkedList, FileList_SelectionFlags,
                             FileList_Messages, 0, false);
    ColourFXList_List = MakeGrid(ColourFXList_Columns.data(), 1, &ColourFXList_LinkedList,
                                 ColourFXList_SelectionFlags, ColourFXList_Messages, 0, false);
    GeometryFXList_List = MakeGrid(GeometryFXList_Columns.data(), 1, &GeometryFXList_LinkedList,
                                   GeometryFXList_SelectionFlags, GeometryFXList_Messages, 0, false);
    LibraryFolderList_List = MakeGrid(LibraryFolderList_Columns.data(), 2, &LibraryFolderList_LinkedList,
                                      FolderList_SelectionFlags, FolderList_Messages, 0, true);
    PresetFXList_List = MakeGrid(PresetFXList_Columns.data(), 2, &PresetFXList_LinkedList,
                                 PresetFXList_SelectionFlags, PresetFXList_Messages, 0, true);
}

// ---- selector, scan button, background ----

short LibrarySelectorPaneMessages(short message, const USelMessage& m) {
    switch (message) {
        // A chosen tab goes through SelectLibraryWindowList, the same path the program uses, so
        // the flags, panes and selected tab stay in step.
        case 1: SelectLibraryWindowList(m.tab); return 1;
        case 2:
            if (m.text) std::snprintf(m.text, 256, "%s", LibrarySelectorChoiceName(m.tab));
            return 1;
        // Answers the number of tabs and must agree with the count in MakeSelector and the names
        // in LibrarySelectorChoiceName.
        case 4: return 5;
        default: return 0;
    }
}

USERSELECTOR_DEF MakeSelector() {
    // Built by a function so that CloseLibraryWindowForTests can put the selector back to its
    // first state. The background, the button and the window definition are made the same way.
    USERSELECTOR_DEF s;
    s.flags = kUSelAskLabels | kUSelAskCount;
    s.margin = 4;
    s.tabWidth = 66;
    s.count = 5;
    s.callback = LibrarySelectorPaneMessages;
    return s;
}
USERSELECTOR_DEF theLibrarySelector = MakeSelector();

short LibraryScanButtonMessages(short message, short code, const UBMessage& m) {
    if (code != 5) return 0;
    if (message == 1) {
        LibraryScanButtonPress();
        // Repaints the window without refilling the file grid. The rows of a finished scan arrive
        // through IdleAfterScan once the generation has changed.
        RedrawFileListWindow();
        return 1;
    }
    if (message == 8 && m.text) {
        // The label is asked for at drawing time, so a redraw of item 5 is enough to switch it
        // between the two scan texts.
        std::snprintf(m.text, 256, "%s", LibraryScanButtonText());
        return 1;
    }
    return 0;
}
BUTTON_DEF MakeScanButton() {
    BUTTON_DEF b;
    b.code = 5;
    b.font = 16;
    b.callback = LibraryScanButtonMessages;
    b.flags = kUBAskLabel | kUBCentred | kUBInvalAfterClick;
    b.style = 1;
    return b;
}
BUTTON_DEF Buttons = MakeScanButton();

USERPICT_DEF MakeBackground() {
    USERPICT_DEF p;
    // Both states use one picture, so selection does not change the background.
    p.picture = p.selectedPicture = kLibraryDialog;
    p.code = 7;
    return p;
}
USERPICT_DEF libraryBG = MakeBackground();

// The first number of an entry is the item number used by gShown, GetLibraryGrid and the tables in
// SelectLibraryWindowList. Item 4, the selector, is in none of the show and hide lists and
// therefore stays as it is when the list changes.
std::array<WDLISTITEM, 8> gLibraryPanes = {{
    {4, 16, 0, &theLibrarySelector, 0, 0, 0, 0},
    {1, 2, 0x280, &FileList_List, 0, 0, 0, 0},
    {8, 2, 0x280, &LibraryFolderList_List, 0, 0, 0, 0},
    {2, 2, 0x280, &ColourFXList_List, 0, 0, 0, 0},
    {3, 2, 0x280, &GeometryFXList_List, 0, 0, 0, 0},
    {9, 2, 0x280, &PresetFXList_List, 0, 0, 0, 0},
    {7, 8, 0x480, &libraryBG, 0, 0, 0, 0},
    {5, 1, 0x100, &Buttons, 0, 0, 0, 0},
}};

WINDOWDEF MakeFilelistWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kLibraryDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose | kWDGrowIcon | kWDMinMaxValid;
    wd.paneCount = static_cast<short>(gLibraryPanes.size());
    // Points into gLibraryPanes, which is defined above and so is already initialised when
    // FilelistWindowDef is made.
    wd.panes = gLibraryPanes.data();
    wd.title = "Library";
    wd.minSize[0] = 150;
    wd.minSize[1] = 150;
    wd.maxSize[0] = 1000;
    wd.maxSize[1] = 800;
    wd.windowID = kLibraryDialog;
    return wd;
}
WINDOWDEF FilelistWindowDef = MakeFilelistWindowDef();

// The pointer alone is not enough: it can still be set when its window is gone, so the platform is
// asked whether that window is alive.
bool WindowUp() { return FilelistWindowDef.dialog != nullptr && platform::WindowAlive(FilelistWindowDef.dialog); }

// ---- filling the grids from the rows ----

void FillFileGrid() {
    // Emptying first keeps a refill from doubling the rows. The new elements start with flags 0,
    // so a selection made before a scan is gone afterwards.
    DeleteAllListElements(&FileList_LinkedList);
    // Works on a copy of the rows, so the list lock is not held while nodes are added.
    for (const LIBRARY_FILE_ROW& row : GetFileListRows()) AddNode(1, 0, &FileList_LinkedList, &row);
    // The old top row went with the deleted elements, so the view must start again from the head
    // of the new list.
    SetTopRowToListHead(&FileList_LinkedList);
}

void FillOtherGrids() {
    DeleteAllListElements(&ColourFXList_LinkedList);
    for (int16_t i = 0;; ++i) {
        if (i >= GetNumColourShaderPlugins()) break;
        // Relies on AddColourFXToColourFXList having run: a position past the end of the sorted
        // list yields id 0, and with an empty list each row would show FX 0. The geometry loop
        // below depends on its own list in the same way.
        const COLOUR_FX_ROW row{0, FindIndexedColourFXIDFromSortedList(i)};
        AddNode(1, 0, &ColourFXList_LinkedList, &row);
    }
    DeleteAllListElements(&GeometryFXList_LinkedList);
    for (int16_t i = 0; i < GetNumGeometryPlugins(); ++i) {
        const GEOMETRY_FX_ROW row{0, FindIndexedGeometryFXIDFromSortedList(i)};
        AddNode(1, 0, &GeometryFXList_LinkedList, &row);
    }
    DeleteAllListElements(&LibraryFolderList_LinkedList);
    // All 50 entries get a row, set or not, so that an empty one can be clicked to choose a
    // folder.
    for (int16_t entry = 0; entry < 50; ++entry) {
        const FOLDER_ROW row{0, entry};
        AddNode(1, 0, &LibraryFolderList_LinkedList, &row);
    }
    DeleteAllListElements(&PresetFXList_LinkedList);
    for (int16_t preset = 0; preset < kPresetListRows; ++preset) {
        // The number is the preset's own, counted from 0, and is what the click procedures pass to
        // the preset commands.
        const PRESET_LIST_ELEMENT row{0, 0, preset};
        AddNode(1, 0, &PresetFXList_LinkedList, &row);
    }
}

// The interface timer's pass: a scan made a new file list.
void IdleAfterScan() {
    if (!gListsMade) return;
    // Several scans between two passes cost one refill: if 3 is shown and the counter stands at 5,
    // the grid is filled once. The number is stored before filling, so a change that arrives
    // during the fill is caught by the next pass.
    const uint32_t now = gFileListGeneration.load();
    if (now == gFileListShown) return;
    gFileListShown = now;
    // Previews are kept by library and file number, and after a scan the same numbers may stand
    // for another file.
    gPreviews.clear();
    FillFileGrid();
    if (WindowUp()) RedrawFileListWindow();
}

}  // namespace

// Just marks the change and touches no grid or window, which leaves that work to the idle pass.
void FileListChanged() { gFileListGeneration.fetch_add(1); }

void SelectLibraryWindowList(int16_t choice) {
    if (choice < 0 || choice > 4) return;
    // Comes before the window test so that IsLibraryWindowItemShown is right even with no window
    // up.
    LibrarySelectorMessages(1, choice);
    if (!WindowUp()) return;
    // For each choice the two tables together name items 1, 2, 3, 5, 7, 8 and 9 once. A new pane
    // has to be entered in one of them for all five choices, or it keeps its state from the
    // previous choice.
    static const std::array<std::initializer_list<short>, 5> kShown = {{{7, 1, 5}, {7, 8, 5}, {7, 2}, {7, 3}, {7, 9}}};
    static const std::array<std::initializer_list<short>, 5> kHidden = {
        {{2, 3, 8, 9}, {2, 3, 1, 9}, {1, 3, 5, 8, 9}, {1, 2, 5, 8, 9}, {1, 2, 5, 8, 3}}};
    // Hides before showing, so that two lists are not up in the same area at once.
    WDItemMove(FilelistWindowDef.dialog, 3, kHidden[static_cast<size_t>(choice)]);
    WDItemMove(FilelistWindowDef.dialog, 2, kShown[static_cast<size_t>(choice)]);
    // Set here too because the choice may come from code, as in OpenLibraryWindow, and not from a
    // click on a tab.
    theLibrarySelector.selected = choice;
    WDRedrawWindowItem(&FilelistWindowDef, 7, 1);
}

void RedrawScanningButton() {
    // Does nothing without a window, so a scan may call it while the library is closed.
    if (WindowUp()) WDRedrawWindowItem(&FilelistWindowDef, 5, 1);
}

void RedrawFileListWindow() {
    if (!WindowUp()) return;
    FilelistWindowDef.dialog->Invalidate(FilelistWindowDef.dialog->LocalBounds());
}

WINDOWDEF* GetFilelistWindowDef() { return &FilelistWindowDef; }

void LibraryWindowIdle(short) { IdleAfterScan(); }

bool OpenLibraryWindow(bool atStartUp) {
    // The views are reset just while no window is up; a live window's grids hold its scroll bars
    // and must be left alone.
    if (!WindowUp()) MakeGrids();
    FillFileGrid();
    gFileListShown = gFileListGeneration.load();
    FillOtherGrids();
    // Set before the toolbox test, so the grids are filled and follow later scans even when no
    // window can be made and the function answers false.
    gListsMade = true;
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kLibraryDialog)) return false;
    if (!WindowUp()) {
        // The flag is dropped for this one opening and set again afterwards, so a window made at
        // start stays hidden while a later opening shows it.
        if (atStartUp) FilelistWindowDef.flags &= ~kWDVisibleByDefault;
        WDOpenWindow(&FilelistWindowDef);
        FilelistWindowDef.flags |= kWDVisibleByDefault;
    }
    // Tests again because WDOpenWindow may not have produced a window. When it has, or when one
    // was already up, the selector goes back to the file list.
    if (!WindowUp()) return false;
    SelectLibraryWindowList(0);
    return true;
}

void CloseLibraryWindowForTests() {
    // Cleared first so that an idle pass does nothing while the rest is taken down.
    gListsMade = false;
    // Must come before the definition is replaced, since the definition holds the pointer to the
    // window. The generation numbers and the flags in library_window.cpp keep their values.
    if (FilelistWindowDef.dialog) WDDisposeWindow(&FilelistWindowDef);
    FilelistWindowDef = MakeFilelistWindowDef();
    gPreviews.clear();
    for (LINKEDLIST* l : {&FileList_LinkedList, &ColourFXList_LinkedList, &GeometryFXList_LinkedList,
                          &LibraryFolderList_LinkedList, &PresetFXList_LinkedList})
        DeleteAllListElements(l);
    theLibrarySelector = MakeSelector();
    Buttons = MakeScanButton();
    libraryBG = MakeBackground();
    MakeGrids();
}

GRID_VIEW* GetLibraryGrid(int16_t item) {
    // Takes the item numbers of gLibraryPanes. Items that are not grids, such as the scan button
    // 5, give null.
    switch (item) {
        case 1: return &FileList_List;
        case 2: return &ColourFXList_List;
        case 3: return &GeometryFXList_List;
        case 8: return &LibraryFolderList_List;
        case 9: return &PresetFXList_List;
        default: return nullptr;
    }
}

bool DoPresetCommandMenuAt(int16_t context, int16_t preset, Rect* where) {
    MenuHandle menu = platform::NewMenu(kPresetCommandMenuID, "");
    for (const PRESET_MENU_ITEM& item : BuildPresetCommandMenu(context, preset)) {
        if (item.separator) AppendCMenuWithRefCon(kAppendDisabled, menu, "-", 0, 0);
        else AppendCMenuWithRefCon(kAppendLiteral, menu, item.text.c_str(), item.reference, 0);
    }
    platform::InsertMenuInList(menu);
    // Without a rectangle the menu opens at the screen point 0, 0.
    Point at{0, 0};
    if (where) at = LocalToGlobal(Point{where->top, where->left});
    const long result = PopUpWithFont(menu, at.v, at.h, 0, GetBrixSystemFont(), 9);
    int32_t reference = 0;
    // The high 16 bits hold the menu's id and the low 16 the item, so a pick of the third item
    // gives 2334 and 3. With no choice the id does not match and the reference stays 0, which is
    // still passed to DoPresetCommandFromMenu.
    if ((result >> 16) == kPresetCommandMenuID)
        reference = static_cast<int32_t>(GetMenuItemRefConOf(menu, static_cast<short>(result & 0xFFFF)));
    // Disposed after the reference is read and before the command runs, so the command works with
    // the menu already gone.
    platform::DisposeMenu(menu);
    return DoPresetCommandFromMenu(context, preset, reference);
}

bool EditPresetNameAt(int16_t preset, Rect* where) {
    if (preset < 0 || preset >= kPresetListRows) return false;
    char current[256] = {};
    GetOrvaneIIIPresetName(preset, current);
    SetDialogEditFonts(4, 23, 0, 0);
    // Edited as a heap copy because EditNameWithUndo is given the address of the pointer and may
    // put another string there. `current` keeps the old name for the comparison below.
    char* editedName = mystrdup(current);
    Rect r = where ? *where : Rect{};
    // The callback captures the preset number by value, so it does not depend on this function's
    // locals if it is called later.
    EditNameWithUndo(&editedName, "Preset Name", 0, &r,
                     [preset](const char* text) { EditPresetNameFromGLGui(preset, text); });
    // Cancel leaves the text; OK replaces it (perhaps at the same address), so compare texts.
    const std::string now = editedName ? editedName : "";
    // The text was copied into `now` just before, because it cannot be read once this has freed
    // it.
    freeNULLCheck(&editedName);
    // An unchanged name, whether cancelled or confirmed, answers false and stores nothing.
    if (now == current) return false;
    return EditPresetNameFromGLGui(preset, now.c_str());
}

short DevicePopUp(const std::vector<std::string>& items, short checkedItem, void* cell) {
    // A filled CommandPopUp service takes precedence over the real menu, and it is also where the
    // call goes when the toolbox has not started.
    if (DeviceMenus().CommandPopUp.filled() || !platform::ToolboxStarted())
        return DeviceMenus().CommandPopUp(items, checkedItem, cell);
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    // References are all 0 here, so the pick is known by its place: the answer counts from 1 in
    // the order of `items`, and 0 means nothing was chosen.
    for (const std::string& text : items) AppendCMenuWithRefCon(kAppendLiteral, menu, text.c_str(), 0, 0);
    platform::InsertMenuInList(menu);
    Point at{0, 0};
    if (cell) {
        // The untyped pointer must be a Rect in the current port's coordinates; a null one opens
        // the menu at the screen point 0, 0.
        const Rect* r = static_cast<const Rect*>(cell);
        at = LocalToGlobal(Point{r->top, r->left});
    }
    const long result = PopUpWithFont(menu, at.v, at.h, checkedItem, GetBrixSystemFont(), 9);
    platform::DisposeMenu(menu);
    return static_cast<short>(result & 0xFFFF);
}

}  // namespace orv
