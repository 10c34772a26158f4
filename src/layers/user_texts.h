// The 256 user texts (credits, captions, names) typed into the web page, and geometry FX 97
// "User Text", which draws one of them into a layer: FX 1 picks the text, FX 2 the font, fx 3 to
// fx 8 kerning, line space, justification, line width, shadow and character size.
//
// Each text is held twice: as typed (UTF-8) and converted to the 8-bit character set of the glyph
// grids, which is what the FX draws. The web server replaces texts while the render task draws
// them: texts are swapped in whole under a lock and a reader keeps its shared copy while it uses
// it. These names are the user texts' own; the five web texts of geometry FX 95 are the
// VisFXText ones of text_drawing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/attrkeys.h"
#include "engine/layer.h"
#include "layers/text_drawing.h"

namespace orv {

constexpr int32_t kUserTextCount = 256;
// Longer texts are cut here (at a character boundary) when loaded or posted.
constexpr size_t kUserTextMaxLength = 16384;

// UTF-8 text `index` (0..255) replaced with a copy; null or empty makes it unset. Other indexes
// are ignored.
void SetVisFXTextCreditString(int32_t index, const char* text);
// The drawn copy of `index` replaced with the conversion of a UTF-8 text (null: unset).
void SetVisFXTextCreditAppleRomanString(int32_t index, const char* text);
// Both at once (what a post or a load does).
void SetVisFXTextCreditBoth(int32_t index, const char* text);
// The texts, or null when unset or the index is out of range.
std::shared_ptr<const std::string> GetVisFXTextCreditString(int32_t index);
std::shared_ptr<const std::string> GetVisFXTextCreditAppleRomanString(int32_t index);
// Every text unset (tests, a fresh start).
void ClearVisFXTextCredits();
// The preference key of text `index`: "Credits/Text/000/0000" .. "Credits/Text/000/0255".
std::string UserTextPrefsKey(int32_t index);

// Message 1 loads the texts from their preference file, 5 stores them in its dictionary (the
// caller writes the file). Always 0.
int16_t CreditsTextDeviceMessages(int16_t message);

// The text settings FX 97 draws a layer with; false when FX 2 is not a font (nothing is drawn).
bool UserTextBlockForLayer(const ONEGLMOVIE* layer, ONE_GLTEXT_BLOCK* block);
void DrawUserTextOnLayer(ONEGLMOVIE* layer);
int32_t GetUserTextExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteVisFXUserTextHTML(unsigned long flags, std::FILE* file, unsigned long value);
const PREFS_ATTRIBUTE_KEY_VALUE* GetUserTextKeysAutoInit(unsigned long selector, unsigned long* count);

}  // namespace orv
