/*
 * Runs, draws, edits, copies and stores cues whose command is 1 and which carry a block of layer
 * parameters. The cue holds the block through an untyped pointer and owns it, and its DeviceID is
 * the layer counted from 0. Playing the cue hands both to RecallCueToOrvaneIII, while editing
 * changes either the layer through a pull-down or the block through the cue editor. For show files
 * the block is turned into big-endian bytes and then into letters, and reading reverses both
 * steps, so the two directions must keep the same field order.
 */
#include "library/layer_cues.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/util.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/services.h"
#include "library/cue_editor.h"
#include "library/library_window_ui.h"
#include "engine/media_server_device.h"
#include "library/presets.h"
#include "library/preset_devices.h"
#include "shell/fonts.h"
#include "shell/window/GridList.h"

namespace orv {
namespace {

constexpr int16_t kLayerCueCommand = 1;

// Three leading 32-bit words take 12 bytes and each entry takes eight words, 32 bytes, which
// leaves room for 120 entries. The byte arrays have this size and the helpers below do not check
// `at`, so a field added to the block must be added to both BlockBytes and BlockFromBytes.
constexpr size_t kBlockBytes = sizeof(ONE_CUE_PARAMETER_BLOCK);  // 3,852

// The cast is unchecked: it holds only for a cue with command 1, which callers test before using
// the block.
ONE_CUE_PARAMETER_BLOCK* BlockOf(THE_SEQ_CUE* cue) { return static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue->SpecialCueData); }

// The block's bytes as show files keep them: every 32-bit field big-endian, in field order.
void PutBE32(std::array<unsigned char, kBlockBytes>& out, size_t& at, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out[at++] = static_cast<unsigned char>(v >> shift);
}
// Reads four bytes and moves `at` past them, so the order of the calls decides which field gets
// which word. Bytes 00 00 01 02 give 258.
uint32_t GetBE32(const std::array<unsigned char, kBlockBytes>& in, size_t& at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | in[at++];
    return v;
}

std::array<unsigned char, kBlockBytes> BlockBytes(const ONE_CUE_PARAMETER_BLOCK& b) {
    std::array<unsigned char, kBlockBytes> out{};
    size_t at = 0;
    PutBE32(out, at, b.flags);
    PutBE32(out, at, b.reserved[0]);
    PutBE32(out, at, b.reserved[1]);
    for (const ONEORVANEIIICUEPARAMETER& e : b.entries) {
        PutBE32(out, at, static_cast<uint32_t>(e.parameterNumber));
        PutBE32(out, at, static_cast<uint32_t>(e.fadeType));
        // Floats are stored as their bit patterns, with no rounding through decimal text. For
        // example 1.0 is 3F 80 00 00, which message 4 writes as "DPIAAAAA".
        for (float f : {e.value, e.value2, e.seconds, e.option, e.extra[0], e.extra[1]})
            PutBE32(out, at, std::bit_cast<uint32_t>(f));
    }
    return out;
}

void BlockFromBytes(const std::array<unsigned char, kBlockBytes>& in, ONE_CUE_PARAMETER_BLOCK* b) {
    size_t at = 0;
    b->flags = GetBE32(in, at);
    b->reserved[0] = GetBE32(in, at);
    b->reserved[1] = GetBE32(in, at);
    for (ONEORVANEIIICUEPARAMETER& e : b->entries) {
        e.parameterNumber = static_cast<int32_t>(GetBE32(in, at));
        e.fadeType = static_cast<int32_t>(GetBE32(in, at));
        for (float* f : {&e.value, &e.value2, &e.seconds, &e.option, &e.extra[0], &e.extra[1]})
            *f = std::bit_cast<float>(GetBE32(in, at));
    }
}

}  // namespace

short OrvaneIIICueListControlOut(THE_SEQ_CUE* cue) {
    if (cue && cue->Command == kLayerCueCommand && cue->SpecialCueData) RecallCueToOrvaneIII(cue->DeviceID, BlockOf(cue));
    return 1;
}

char* OrvaneIIICueListCommandString(THE_SEQ_CUE* cue, char* text) {
    if (!text) return text;
    // Inside a cue row being drawn: "Cue", then its number in a field of its own.
    if (DRAWGRIDITEM* item = GetCurrentDrawItem(); item != nullptr && cue != nullptr) {
        GenericCommandStringDraw(item, 1, 0xff000000, 0xffbec396, 0, 120, "Cue");
        char number[16];
        std::snprintf(number, sizeof number, "%d", cue->Data1);
        SetDFont(16);
        GenericCommandStringDraw(item, 2, 0xff000000, 0xffc8c8aa, 120, 80, number);
        // The row has been drawn already, so the text is emptied and null is returned in place of
        // `text`. A caller must allow for null here.
        text[0] = '\0';
        return nullptr;
    }
    std::snprintf(text, 64, "%s %d", "Cue", cue ? cue->Data1 : 0);
    return text;
}

// Items count from 0 in operations 0 and 1 but from 1 in operations 2 and 3. For DeviceID 2,
// operation 1 with item 2 gives "Orv III 3", operation 2 answers 3, and operation 3 with item 3
// stores 2 again.
short whichOrvIIIPullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text) {
    switch (operation) {
        case 0: return static_cast<short>(GetNumOrv3Layers() - 1);
        case 1:
            if (text) std::snprintf(text, 64, "Orv III %d", item + 1);
            return 1;
        case 2: return static_cast<short>(cue ? cue->DeviceID + 1 : 0);
        case 3:
            if (cue) cue->DeviceID = static_cast<short>(item - 1);
            return 1;
        default: return 1;
    }
}

short OrvaneIIICueListEditType(short kind, THE_SEQ_CUE* cue, void* cell) {
    if (!cue) return 0;
    // The command column: the cue editor on the cue's own block.
    if (kind == 2 || kind == 8) return ClickIntoCell(cell) < 120 && EditOrvaneIIICue(0, cue) ? 1 : 0;
    if (kind != 1 && kind != 7) return 0;
    // The device column: the layer pull-down over the cell, marked with the cue's layer.
    std::vector<std::string> items;
    // With no layers in use this is -1, so the loop adds nothing and no pull-down is opened.
    const short last = whichOrvIIIPullDownMenu(0, cue, 0, nullptr);
    for (short item = 0; item <= last; ++item) {
        char text[64] = {};
        whichOrvIIIPullDownMenu(1, cue, item, text);
        items.emplace_back(text);
    }
    if (items.empty()) return 0;
    const short chosen = DevicePopUp(items, whichOrvIIIPullDownMenu(2, cue, 0, nullptr), cell);
    // The pop-up's answer counts from 1; anything outside the list leaves the cue's layer as it
    // was.
    if (chosen < 1 || chosen > static_cast<short>(items.size())) return 0;
    whichOrvIIIPullDownMenu(3, cue, chosen, nullptr);
    return 1;
}

void* OrvaneIIICueListSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    // This test also guards message 2, so a block has to be freed while the cue's command is still
    // 1.
    if (!cue || cue->Command != kLayerCueCommand) return nullptr;
    ONE_CUE_PARAMETER_BLOCK* block = BlockOf(cue);
    switch (message) {
        case 1: {
            if (!block) return nullptr;
            return std::make_unique<ONE_CUE_PARAMETER_BLOCK>(*block).release();  // the duplicated cue owns it
        }
        case 2:
            // The block was released from a unique_ptr of this same type, so it is deleted the
            // same way. A null block is harmless, and clearing the pointer lets the message be
            // repeated.
            std::unique_ptr<ONE_CUE_PARAMETER_BLOCK>(block).reset();
            cue->SpecialCueData = nullptr;
            return nullptr;
        case 3: {
            // An existing block is reused and overwritten in full, so pointers to it stay valid.
            if (!block) {
                block = std::make_unique<ONE_CUE_PARAMETER_BLOCK>().release();  // the cue owns its block from here on
                cue->SpecialCueData = block;
            }
            // Two letters 'A'..'P' per byte, high half first; bytes the text does not give are 0.
            std::array<unsigned char, kBlockBytes> bytes{};
            const char* t = text ? text : "";
            for (unsigned char& byte : bytes) {
                // Reading stops at the first pair that is not two valid letters. The end of the
                // text stops it as well, before anything beyond the terminator is read, and an odd
                // last letter is dropped. Null or empty text therefore sets every field to 0.
                if (t[0] < 'A' || t[0] > 'P' || t[1] < 'A' || t[1] > 'P') break;
                // 'D' is 3 and 'P' is 15, so "DP" gives 0x3F.
                byte = static_cast<unsigned char>(((t[0] - 'A') << 4) | (t[1] - 'A'));
                t += 2;
            }
            BlockFromBytes(bytes, block);
            return nullptr;
        }
        case 4: {
            if (!block) return nullptr;
            std::string letters;
            letters.reserve(2 * kBlockBytes);
            for (unsigned char byte : BlockBytes(*block)) {
                letters += static_cast<char>('A' + (byte >> 4));
                letters += static_cast<char>('A' + (byte & 0x0F));
            }
            // The cue line writer frees the text it is given: each call answers a text of its own.
            return mystrdupNONULL(letters.c_str());
        }
        default:
            return nullptr;
    }
}

}  // namespace orv
