// The template tags of the operator's pages: the page header variables and the site menu, the
// layers, mixes and presets pages, the cue-list page, the media library page and the colour FX
// and visual FX catalogues. Each writes HTML at the place of its tag; text that comes from the
// show (names, comments, cue numbers, file names) is escaped for where it lands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

int32_t ProcessRemotePageHeaderCommand(const char* tag, std::FILE* page);       // "$TZAA"
int32_t ProcessCommandsMakeMenus(const char* tag, std::FILE* page);             // "$TZAM"
int32_t ProcessRemoteLayersCommand(const char* tag, std::FILE* page);           // "$TZPL"
int32_t ProcessRemoteMixesCommand(const char* tag, std::FILE* page);            // "$TZPM"
int32_t ProcessRemotePresetsCommand(const char* tag, std::FILE* page);          // "$TZPS"
int32_t ProcessRemoteCueListsCommand(const char* tag, std::FILE* page);         // "$TZCU"
int32_t ProcessRemoteCueListsButtonsCommand(const char* tag, std::FILE* page);  // "$TZCB"
int32_t ProcessRemoteFileListCommand(const char* tag, std::FILE* page);         // "$TZFI"
int32_t ProcessRemoteColourFXCommand(const char* tag, std::FILE* page);         // "$TZCL"
int32_t ProcessRemoteVisualFXCommand(const char* tag, std::FILE* page);         // "$TZVX"
// "$TZCP": the web panel of every device instance of the control panels.
int32_t ProcessRemoteControlPanelCommand(const char* tag, std::FILE* page);

// Text for a JavaScript string in single quotes inside an HTML attribute: quotes, backslashes,
// "<" and "&" become escapes, so the text can neither end the string nor the attribute.
std::string ScriptStringEscape(const char* text);
// Text for an XML attribute.
std::string XMLEscape(const char* text);

}  // namespace orv
