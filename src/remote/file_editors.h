// The web editors of setting files beside the application: the custom fixture types
// ("FixtureTypes.xml", page "$TZFP", form "fixture"), the local scripts ("NNNlocalscript.txt",
// 1 to 3, page "$TZJS", form "scripting") and the exact-map settings ("MixMappingPrefs.xml",
// page "$TZEM", form "exactmap"). Only these fixed names in the application folder are written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orv {

// Stores the field numbered lowest..highest of the body (scanned with `fieldPattern`, e.g.
// "updatescript_%d=%n") to the file named by `filePattern` formatted with the number. Answers the
// stored text, or null when the body holds no such field or its file could not be written.
std::unique_ptr<std::string> DumpPostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body,
                                                 const char* fieldPattern, const char* filePattern, int32_t lowest,
                                                 int32_t highest, short location, bool decode);
bool DumpURLPostStringToFile(long flags, short location, const char* fileName, const std::string& text);
// A file's whole text into a page, HTML-escaped (nothing for a missing or empty file).
void DumpFileToOutputStream(long flags, short location, const char* fileName, std::FILE* stream);

int32_t ProcessFixturesPostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessScriptRemotePostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessExactMapPostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessRemoteFixturesCommand(const char* tag, std::FILE* stream);
int32_t ProcessRemoteScriptsCommand(const char* tag, std::FILE* stream);
int32_t ProcessRemoteExactMapCommand(const char* tag, std::FILE* stream);

}  // namespace orv
