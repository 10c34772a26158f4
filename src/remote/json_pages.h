// JSON for the pages' scripts: one layer's or every live layer's main parameters, every mix's
// placement, the 512 channels of Art-Net input universe 0 and a small data set kept for page
// experiments; and the little query parser these replies share. Strings in the JSON are
// escaped and numbers that are not finite are written as null.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/attrkeys.h"

namespace orv {

struct URL_PARAMETER {
    const char* name;       // searched for in each piece of the query, usually ending in "="
    int32_t kind;           // 1 integer, 4 attribute-key text
    int32_t spare;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys;
    int32_t keyCount;
    int32_t value;          // result
    char text[64];          // not filled here
    int32_t foundKind;      // 0 not found, 1 integer, 4 key
};
// Looks for each parameter in the query (at most 511 characters, at most 20 pieces split at
// "&"). True when a parameter of kind 1 was found.
bool ParseURLParameters(const char* text, URL_PARAMETER* params, int32_t count);

// "HTTP/1.0 200 OK" (good) or "HTTP/1.0 204 blah", and the JSON content type.
void WriteJavascriptGoodBad(std::FILE* stream, bool good);

void ProcessLayerParametersJSON(int32_t flags, const char* text, std::FILE* stream);
void ProcessMixParametersJSON(int32_t flags, const char* text, std::FILE* stream);
void ProcessControlPanelParametersJSON(int32_t flags, const char* text, std::FILE* stream);

// The page experiments' data set: posted JSON replaces it; a posted form body (URL-coded) is
// also written to "<application folder>/orvws/ko_test_json.json". Answer 0.
int32_t ProcessKnockoutJSONInput(const char* name, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessJSONPrefsPostInput(const char* name, std::FILE* stream, int32_t length, const char* body);
// The data set's printed text ("" without a tree).
std::string GetJSONDataSetText();
// Forgets the data set and the values the layer reply last reported (tests).
void ResetJSONStateForTests();

// Text safe inside a JSON string (quotes, backslashes, control characters, "<" escaped).
std::string JSONEscape(const std::string& text);
// The same escape, added to the end of `out`.
void AppendJSONEscaped(std::string& out, std::string_view text);

}  // namespace orv
