// The cue-edit parameter table and the captures that walk it.
#include "library/cue_edit_table.h"

#include <string>

#include "engine/controllers.h"
#include "engine/parameters.h"

namespace orv {
namespace {

// flags, kind, parameter, name, editor group, snapshot group. Names are the editor's own,
// including the odd ones ("Mix Colfx param1 " and "Mix Aspect " end with a blank, the fourth
// gamma point of each edge is named "5 y", the last bottom one "Gamma Bottom5 y").
constexpr std::array<ONE_CUE_EDIT_PARAMETER, kNumCueEditParameters> theCueEditParameter = {{
    {kCueEditLine | kCueEditHidden, 0, 17, "Mix Select Enable", 1, 0},
    {kCueEditLine, 0, 18, "Mix Select", 1, 0},
    {0, 0, 28, "Library", 1, 0},
    {0, 0, 29, "File", 1, 0},
    {0, 0, 30, "In Frame", 1, 0},
    {0, 0, 31, "Out Frame", 1, 0},
    {0, 0, 16, "Play Mode", 1, 0},
    {0, 0, 1, "Playback Speed", 1, 0},
    {0, 0, 39, "Sync ID", 1, 0},
    {kCueEditLine, 0, 40, "Volume", 1, 0},
    {0, 0, 7, "Intensity", 4, 0},
    {0, 0, 11, "Colour FX", 4, 0},
    {0, 0, 8, "<1> Red", 4, 0},
    {0, 0, 9, "<2> Green", 4, 0},
    {0, 0, 10, "<3> Blue", 4, 0},
    {0, 0, 62, "Col 4", 4, 0},
    {0, 0, 63, "Col 5", 4, 0},
    {0, 0, 64, "Col 6", 4, 0},
    {0, 0, 65, "Col 7", 4, 0},
    {0, 0, 66, "Col 8", 4, 0},
    {0, 0, 67, "Col 9", 4, 0},
    {0, 0, 68, "Col 10", 4, 0},
    {0, 0, 69, "Col 11", 4, 0},
    {0, 0, 70, "Col 12", 4, 0},
    {0, 0, 71, "Col 13", 4, 0},
    {0, 0, 72, "Col 14", 4, 0},
    {0, 0, 73, "Col 15", 4, 0},
    {0, 0, 74, "Col 16", 4, 0},
    {0, 0, 75, "Col 17", 4, 0},
    {0, 0, 76, "Col 18", 4, 0},
    {0, 0, 77, "Col 19", 4, 0},
    {0, 0, 78, "Col 20", 4, 0},
    {kCueEditLine, 0, 34, "Strobe", 4, 0},
    {0, 0, 14, "x pos", 2, 0},
    {0, 0, 15, "y pos", 2, 0},
    {0, 0, 5, "Layer Size", 2, 0},
    {0, 0, 32, "Aspect", 2, 0},
    {0, 0, 2, "Z Rotation", 2, 0},
    {0, 0, 3, "X Rotation", 2, 0},
    {0, 0, 4, "Y Rotation", 2, 0},
    {kCueEditLine, 0, 33, "Smooth", 2, 0},
    {0, 0, 13, "Visual FX", 8, 0},
    {0, 0, 35, "fx 1", 8, 0},
    {0, 0, 36, "fx 2", 8, 0},
    {0, 0, 44, "fx 3", 8, 0},
    {0, 0, 45, "fx 4", 8, 0},
    {0, 0, 46, "fx 5", 8, 0},
    {0, 0, 47, "fx 6", 8, 0},
    {0, 0, 48, "fx 7", 8, 0},
    {0, 0, 49, "fx 8", 8, 0},
    {0, 0, 50, "fx 9", 8, 0},
    {0, 0, 51, "fx 10", 8, 0},
    {0, 0, 52, "fx 11", 8, 0},
    {0, 0, 53, "fx 12", 8, 0},
    {0, 0, 54, "fx 13", 8, 0},
    {0, 0, 55, "fx 14", 8, 0},
    {0, 0, 56, "fx 15", 8, 0},
    {0, 0, 57, "fx 16", 8, 0},
    {0, 0, 58, "fx 17", 8, 0},
    {0, 0, 59, "fx 18", 8, 0},
    {0, 0, 60, "fx 19", 8, 0},
    {kCueEditLine, 0, 61, "fx 20", 8, 0},
    {0, 0, 38, "Trails", 8, 0},
    {0, 0, 19, "Corner x1", 8, 0},
    {0, 0, 20, "Corner y1", 8, 0},
    {0, 0, 21, "Corner x2", 8, 0},
    {0, 0, 22, "Corner y2", 8, 0},
    {0, 0, 23, "Corner x3", 8, 0},
    {0, 0, 24, "Corner y3", 8, 0},
    {0, 0, 25, "Corner x4", 8, 0},
    {kCueEditLine, 0, 26, "Corner y4", 8, 0},
    {kCueEditSnapOnly, 1, 120, "Mix Screen 1 Enable", 1, 0},
    {kCueEditLine | kCueEditSnapOnly, 1, 121, "Mix Screen 2 Enable", 1, 0},
    {0, 1, 102, "Mix Width", 1, 0},
    {0, 1, 103, "Mix Height", 1, 0},
    {0, 1, 100, "Mix Screen1 Top", 1, 0},
    {0, 1, 101, "Mix Screen1 Left", 1, 0},
    {0, 1, 122, "Mix Screen2 Top", 1, 0},
    {0, 1, 123, "Mix Screen2 Left", 1, 0},
    {0, 1, 104, "Mix key x1", 1, 2},
    {0, 1, 105, "Mix key y1", 1, 2},
    {0, 1, 106, "Mix key x2", 1, 2},
    {0, 1, 107, "Mix key y2", 1, 2},
    {0, 1, 108, "Mix key x3", 1, 2},
    {0, 1, 109, "Mix key y3", 1, 2},
    {0, 1, 110, "Mix key x4", 1, 2},
    {0, 1, 111, "Mix key y4", 1, 2},
    {kCueEditLine | kCueEditSnapOnly, 1, 112, "Mix Type", 1, 0},
    {0, 1, 199, "Mix Fade out", 1, 0},
    {0, 1, 211, "Mix Transparency", 1, 0},
    {kCueEditSnapOnly, 1, 200, "Mix ColFX", 1, 0},
    {0, 1, 201, "Mix Colfx param1 ", 1, 0},
    {0, 1, 202, "Mix Colfx param2", 1, 0},
    {0, 1, 203, "Mix Colfx param3", 1, 0},
    {0, 1, 204, "Mix Colfx param4", 1, 0},
    {0, 1, 205, "Mix Colfx param5", 1, 0},
    {0, 1, 196, "Mix scale", 1, 0},
    {0, 1, 197, "Mix Aspect ", 1, 0},
    {0, 1, 198, "Mix rotate", 1, 0},
    {0, 1, 113, "Mix X Offset", 1, 0},
    {kCueEditLine, 1, 114, "Mix Y Offset", 1, 0},
    {kCueEditSnapOnly, 1, 194, "Mix Edge Fade", 1, 0},
    {kCueEditSnapOnly, 1, 195, "Mix Edge Fade HUD", 1, 0},
    {kCueEditSnapOnly, 1, 116, "Mix Blend Left", 1, 0},
    {kCueEditSnapOnly, 1, 115, "Mix Blend Right", 1, 0},
    {kCueEditSnapOnly, 1, 117, "Mix Blend Top", 1, 0},
    {kCueEditLine, 1, 118, "Mix Blend Bottom", 1, 0},
    {kCueEditSnapOnly, 1, 130, "Curve 1,1 X", 1, 4},
    {kCueEditSnapOnly, 1, 131, "Curve 1,1 Y", 1, 4},
    {kCueEditSnapOnly, 1, 132, "Curve 1,2 X", 1, 4},
    {kCueEditSnapOnly, 1, 133, "Curve 1,2 Y", 1, 4},
    {kCueEditSnapOnly, 1, 134, "Curve 1,3 X", 1, 4},
    {kCueEditSnapOnly, 1, 135, "Curve 1,3 Y", 1, 4},
    {kCueEditSnapOnly, 1, 136, "Curve 1,4 X", 1, 4},
    {kCueEditSnapOnly, 1, 137, "Curve 1,4 Y", 1, 4},
    {kCueEditSnapOnly, 1, 138, "Curve 2,1 X", 1, 4},
    {kCueEditSnapOnly, 1, 139, "Curve 2,1 Y", 1, 4},
    {kCueEditSnapOnly, 1, 140, "Curve 2,2 X", 1, 4},
    {kCueEditSnapOnly, 1, 141, "Curve 2,2 Y", 1, 4},
    {kCueEditSnapOnly, 1, 142, "Curve 2,3 X", 1, 4},
    {kCueEditSnapOnly, 1, 143, "Curve 2,3 Y", 1, 4},
    {kCueEditSnapOnly, 1, 144, "Curve 2,4 X", 1, 4},
    {kCueEditSnapOnly, 1, 145, "Curve 2,4 Y", 1, 4},
    {kCueEditSnapOnly, 1, 146, "Curve 3,1 X", 1, 4},
    {kCueEditSnapOnly, 1, 147, "Curve 3,1 Y", 1, 4},
    {kCueEditSnapOnly, 1, 148, "Curve 3,2 X", 1, 4},
    {kCueEditSnapOnly, 1, 149, "Curve 3,2 Y", 1, 4},
    {kCueEditSnapOnly, 1, 150, "Curve 3,3 X", 1, 4},
    {kCueEditSnapOnly, 1, 151, "Curve 3,3 Y", 1, 4},
    {kCueEditSnapOnly, 1, 152, "Curve 3,4 X", 1, 4},
    {kCueEditSnapOnly, 1, 153, "Curve 3,4 Y", 1, 4},
    {kCueEditSnapOnly, 1, 154, "Curve 4,1 X", 1, 4},
    {kCueEditSnapOnly, 1, 155, "Curve 4,1 Y", 1, 4},
    {kCueEditSnapOnly, 1, 156, "Curve 4,2 X", 1, 4},
    {kCueEditSnapOnly, 1, 157, "Curve 4,2 Y", 1, 4},
    {kCueEditSnapOnly, 1, 158, "Curve 4,3 X", 1, 4},
    {kCueEditSnapOnly, 1, 159, "Curve 4,3 Y", 1, 4},
    {kCueEditSnapOnly, 1, 160, "Curve 4,4 X", 1, 4},
    {kCueEditSnapOnly, 1, 161, "Curve 4,4 Y", 1, 4},
    {kCueEditSnapOnly, 1, 162, "Gamma Left 1 x", 1, 0},
    {kCueEditSnapOnly, 1, 163, "Gamma Left 1 y", 1, 0},
    {kCueEditSnapOnly, 1, 164, "Gamma Left 2 x", 1, 0},
    {kCueEditSnapOnly, 1, 165, "Gamma Left 2 y", 1, 0},
    {kCueEditSnapOnly, 1, 166, "Gamma Left 3 x", 1, 0},
    {kCueEditSnapOnly, 1, 167, "Gamma Left 3 y", 1, 0},
    {kCueEditSnapOnly, 1, 168, "Gamma Left 4 x", 1, 0},
    {kCueEditSnapOnly, 1, 169, "Gamma Left 5 y", 1, 0},
    {kCueEditSnapOnly, 1, 170, "Gamma Right 1 x", 1, 0},
    {kCueEditSnapOnly, 1, 171, "Gamma Right 1 y", 1, 0},
    {kCueEditSnapOnly, 1, 172, "Gamma Right 2 x", 1, 0},
    {kCueEditSnapOnly, 1, 173, "Gamma Right 2 y", 1, 0},
    {kCueEditSnapOnly, 1, 174, "Gamma Right 3 x", 1, 0},
    {kCueEditSnapOnly, 1, 175, "Gamma Right 3 y", 1, 0},
    {kCueEditSnapOnly, 1, 176, "Gamma Right 4 x", 1, 0},
    {kCueEditSnapOnly, 1, 177, "Gamma Right 5 y", 1, 0},
    {kCueEditSnapOnly, 1, 178, "Gamma Top 1 x", 1, 0},
    {kCueEditSnapOnly, 1, 179, "Gamma Top 1 y", 1, 0},
    {kCueEditSnapOnly, 1, 180, "Gamma Top 2 x", 1, 0},
    {kCueEditSnapOnly, 1, 181, "Gamma Top 2 y", 1, 0},
    {kCueEditSnapOnly, 1, 182, "Gamma Top 3 x", 1, 0},
    {kCueEditSnapOnly, 1, 183, "Gamma Top 3 y", 1, 0},
    {kCueEditSnapOnly, 1, 184, "Gamma Top 4 x", 1, 0},
    {kCueEditSnapOnly, 1, 185, "Gamma Top 5 y", 1, 0},
    {kCueEditSnapOnly, 1, 186, "Gamma Bottom 1 x", 1, 0},
    {kCueEditSnapOnly, 1, 187, "Gamma Bottom 1 y", 1, 0},
    {kCueEditSnapOnly, 1, 188, "Gamma Bottom 2 x", 1, 0},
    {kCueEditSnapOnly, 1, 189, "Gamma Bottom 2 y", 1, 0},
    {kCueEditSnapOnly, 1, 190, "Gamma Bottom 3 x", 1, 0},
    {kCueEditSnapOnly, 1, 191, "Gamma Bottom 3 y", 1, 0},
    {kCueEditSnapOnly, 1, 192, "Gamma Bottom 4 x", 1, 0},
    {kCueEditSnapOnly, 1, 193, "Gamma Bottom5 y", 1, 0},
}};

// Gives the address of a layer or mix block inside the record. The result is null for a null
// record, for an index outside 0 to kPresetBlocks - 1 and for a kind that is neither layer nor
// mix.
ONE_CUE_PARAMETER_BLOCK* BlockOf(ONEORVANE_PRESET* record, long kind, int16_t index) {
    // The sign is tested before the casts below, because a negative index would turn into a huge
    // size_t.
    if (record == nullptr || index < 0 || index >= kPresetBlocks) return nullptr;
    if (kind == kCueEditLayer) return &record->layers[static_cast<size_t>(index)];
    if (kind == kCueEditMix) return &record->mixes[static_cast<size_t>(index)];
    return nullptr;
}

}  // namespace

// The table is constant and lives as long as the program, so callers may keep pointers to its
// rows. Row order matters: a capture fills a block in this order, and where a block runs out of
// room the later rows are the ones left out.
const std::array<ONE_CUE_EDIT_PARAMETER, kNumCueEditParameters>& GetCueEditParameterTable() { return theCueEditParameter; }

// Both kind and parameter must match. Kind 0 and parameter 7 give the "Intensity" row; kind 1 with
// parameter 7 gives null, as the rows of kind 1 start at parameter 100. The walk is linear over
// 171 rows, and the returned pointer refers to the constant table itself.
const ONE_CUE_EDIT_PARAMETER* FindCueEditParameter(int32_t kind, int32_t parameter) {
    for (const ONE_CUE_EDIT_PARAMETER& row : theCueEditParameter)
        if (row.kind == kind && row.parameter == parameter) return &row;
    return nullptr;
}

// Writes the current values of one layer or mix into a block, packed from its first entry in table
// order. Entries after the last one written keep what they held, so a caller reusing a block has
// to clear it first if old entries must not remain. The index is not checked here but handed on to
// GetOrvIIIParamForCueEdit.
int16_t GetCurrentOrvaneIIIValuesToCue(int16_t index, long kind, ONE_CUE_PARAMETER_BLOCK* block) {
    if (block == nullptr) return 0;
    // Counts entries written, not rows visited, so skipped rows leave no holes. For kind 1 the
    // first 71 rows are passed over, and the first one captured still lands in entry 0.
    size_t next = 0;
    for (const ONE_CUE_EDIT_PARAMETER& row : theCueEditParameter) {
        if (row.kind != kind) continue;
        // Tested before the write below, so next stays a valid position; a full block ends the
        // capture and keeps what it has.
        if (next >= block->entries.size()) break;
        float value = 0.0f;
        std::string label;
        // A failed read ends the whole walk, whereas an empty label skips just that row. Values
        // captured before the failure stay in the block.
        if (!GetOrvIIIParamForCueEdit(index, row.parameter, &value, &label)) break;
        // A parameter without a label is not recorded. The test comes before next is advanced, so
        // it uses up no entry.
        if (label.empty()) continue;
        ONEORVANEIIICUEPARAMETER& e = block->entries[next++];
        e.parameterNumber = row.parameter;
        // Set explicitly because the block may be a reused one whose entry still holds another
        // fade type.
        e.fadeType = 0;
        e.value = value;
    }
    // The result is 0 for a full capture, a shortened one and a null block alike, so it tells the
    // caller nothing about how many entries were written.
    return 0;
}

// Adds an entry with a default value for each labelled parameter of this kind that the block
// lacks, as long as there is room. Entries already present keep their values, and none are
// removed, even if their parameter has no row in the table.
int16_t CheckForMissingOrNewParametersInCue(ONEORVANE_PRESET* record, unsigned long kind, int16_t index) {
    // A non-null result also proves that record and index are valid for the searches in the loop.
    ONE_CUE_PARAMETER_BLOCK* block = BlockOf(record, static_cast<long>(kind), index);
    if (block == nullptr) return 0;
    for (const ONE_CUE_EDIT_PARAMETER& row : theCueEditParameter) {
        if (row.kind != static_cast<int32_t>(kind)) continue;
        std::string label;
        // Null is passed for the value because just the label is needed here. Unlike the capture
        // above, a failed read skips this row and goes on with the next.
        if (!GetOrvIIIParamForCueEdit(index, row.parameter, nullptr, &label) || label.empty()) continue;
        // Searches the whole block, since entries need not be in table order.
        if (FindListParameter(record, index, static_cast<int16_t>(kind), static_cast<int16_t>(row.parameter))) continue;
        ONEORVANEIIICUEPARAMETER* slot = nullptr;
        // Parameter number 0 marks a free entry; no row of the table uses 0, so it cannot be
        // mistaken for a real parameter. The first free entry is taken, which fills holes before
        // the tail: with entries 7, 0, 9 a missing 11 goes into the second.
        for (ONEORVANEIIICUEPARAMETER& e : block->entries)
            if (e.parameterNumber == 0) {
                slot = &e;
                break;
            }
        if (slot == nullptr) break;  // a full block takes no more
        // Starts at 0 so that a defined value is rescaled below even if the call does not set it.
        int32_t controllerDefault = 0;
        GetOrvIIIParamDefaultControlValue(static_cast<uint32_t>(row.parameter), &controllerDefault);
        // Storing the number is what claims the entry; the next missing parameter then passes over
        // it and looks further.
        slot->parameterNumber = row.parameter;
        // The default is given in controller units, while entries hold internal ones, so it is
        // converted with the parameter's own scaling.
        slot->value = RescaleOrvIIIParamInCueControllerToInternal(row.parameter, controllerDefault);
    }
    return 0;
}

// Returns a pointer into the record's own block, so a caller can change the entry in place; it
// must not be used after the record or that block is gone. Null covers a bad record, index or
// kind, a block that is not there and a parameter that is not listed.
ONEORVANEIIICUEPARAMETER* FindListParameter(ONEORVANE_PRESET* record, int16_t index, int16_t kind, int16_t parameter) {
    if (record == nullptr || index < 0 || index >= kPresetBlocks) return nullptr;
    PRESET_BLOCKS* blocks = kind == kCueEditLayer ? &record->layers : kind == kCueEditMix ? &record->mixes : nullptr;
    if (blocks == nullptr) return nullptr;
    // This lookup can answer that there is no block, which counts as not found, while BlockOf
    // indexes directly and always yields a block for a valid index.
    ONE_CUE_PARAMETER_BLOCK* block = blocks->find(static_cast<size_t>(index));
    if (block == nullptr) return nullptr;
    // Entries are compared through CueEntryParameter and not by their raw number field. If a
    // parameter is listed twice, the first entry is the one returned, so changes made through this
    // pointer do not reach the second.
    for (ONEORVANEIIICUEPARAMETER& e : block->entries)
        if (CueEntryParameter(e) == parameter) return &e;
    return nullptr;
}

}  // namespace orv
