// Keyframe animation: 100 key sets read from the keyframe text an animation tool copies to the
// clipboard (a header line, then "Position" and "Opacity" sections of tab-separated key lines),
// and geometry FX 75 "aekeys", which places and fades a layer by the key of the current frame.
//
// A set is parsed into a table with one record per frame up to its last key. The web server
// replaces sets while the render task draws them: a parse builds a new set and swaps it in whole
// under a lock, and a draw keeps its own reference to the set it reads for the whole draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/attrkeys.h"
#include "engine/layer.h"

namespace orv {

constexpr int32_t kAEKeySets = 100;
// The frame table's capacity while a text is parsed: keys at frames outside 0..65535 are
// counted and dropped.
constexpr uint32_t kAEKeyFrameCapacity = 65536;

struct ONE_AEKEY_FRAME {
    int32_t frame = 0;  // frame number + 1; 0 = no key at this frame
    float x = 0, y = 0, z = 0;  // pixels
    float opacity = 0;          // percent
    uint8_t hasPosition = 0, hasOpacity = 0;
};

struct ONE_AEKEY_SET {
    uint32_t spare0 = 0;
    // The highest frame that holds a key (the table has this + 1 records); 0: no keys, not drawn.
    uint32_t lastFrameIndex = 0;
    std::vector<ONE_AEKEY_FRAME> frames;
    float xMin = 1e8f, xMax = -1e8f, yMin = 1e8f, yMax = -1e8f;
    float zMin = 1e8f, zMax = -1e8f;
    uint32_t spare1 = 0;
    std::string sourceText;  // the keyframe text as last loaded or posted
    bool hasSourceText = false;
    int32_t lineCount = 1;   // line feeds of the text at the last load (at least 1)
    int32_t parserState = 0;
    int32_t keyCount = 0;    // key lines parsed, in range or not
};

// The set with index 0..99 as it is now (a draw keeps it while it reads), null for other indexes.
std::shared_ptr<const ONE_AEKEY_SET> GetAEKeysSet(int32_t index);
// Parses the set's source text into its frame table (a text without the header line gives no
// keys; the old table stays allocated but the last frame index becomes 0).
void ParseAEKeysFile(ONE_AEKEY_SET* set);
// One line in the set's parser state (what ParseAEKeysFile hands each non-empty line).
void FSMAEKeyLineParser(ONE_AEKEY_SET* set, std::string_view line);
// Replaces set `index`'s text with `text`, parses it and swaps the result in. With
// `countLines`, the line count is taken from the text (a load); a post keeps the old count.
// False for an index outside 0..99.
bool SetAEKeysSetText(int32_t index, std::string_view text, bool countLines);
// Gives a set that has never had a text the text "No keys" (a start where its file is missing).
void SetAEKeysDefaultTextIfNone(int32_t index);
// Every set empty again (tests, a fresh start).
void ClearAEKeysSets();

// Geometry FX 75: FX 1 the key set (0 plain plane, 1..100), FX 2 the destination, fx 3 the
// information panel, fx 4 the scaling, fx 5 the frame source.
void DrawAEKeysAnimateLayer(ONEGLMOVIE* layer);
// Where the key of a frame puts the layer and how opaque it makes it. Answers false when the set
// draws nothing (no keys). keyIndex receives the frame's index in the set's table.
struct AEKEY_PLACEMENT {
    float x = 0, y = 0, alpha = 1;
    uint32_t keyIndex = 0;
};
bool AEKeysPlacementForFrame(const ONE_AEKEY_SET& set, int64_t frame, int32_t scaling, float output0Width,
                             AEKEY_PLACEMENT* out);
int32_t GetAEKeysExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteAEKeysHTML(unsigned long flags, std::FILE* file, unsigned long value);

const PREFS_ATTRIBUTE_KEY_VALUE* GetKeysIndexAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysLayerDestinationAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysHUDAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysScalingModeAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysFramePlaybackModeAutoInit(unsigned long flags, unsigned long* count);

}  // namespace orv
