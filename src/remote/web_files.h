// The web folder: requests under "/orvws/" are answered with files from the folder beside the
// application, else from the shipped resources, or ("/orvws/Images/...") from the images
// folder in the user's documents. Text files are templates: every "$TZ" tag in them is replaced
// by the live HTML its handler writes (cue lists, presets, layer tables, device panels...).
//
// Names from the URL are resolved inside their folder: a ".." step, a link that leads out, a
// name of 2,048 characters or more or one cut by an escaped NUL opens nothing (404).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

// One row of the MIME table: extension text, type, whether the file is a template.
struct MIME_TYPE_ROW {
    const char* extension;
    const char* mimeType;
    bool isTemplate;
};
// The first row whose extension occurs anywhere in `name` (ignoring case), or null (sent as
// "text/plain", not a template).
const MIME_TYPE_ROW* FindMimeTypeRow(const char* name);

// "orvws/control.html".
const char* GetDefaultWebServerAddress();
// Where redirects to the default page point: "/orvws/control.html".
std::string GetDefaultWebServerLocation();
// The path of the file being sent (the site menu marks the current page with it).
std::string GetWebPageCurrentOutputFilename();
void SetWebPageCurrentOutputFilename(const std::string& path);

// The request text after the "orvws" segment (may be null: nothing after it).
void ProcessOrvwsRequest(const char* text, std::FILE* stream);
// Sends one file with its head, expanding the tags of templates. `name` is the part of the path
// inside its folder that chooses the MIME row (null: the whole path).
void returnFile(const char* path, std::FILE* stream, const char* name = nullptr);

// Adds the default tag rows once (the first template sent does it; start-up does too).
void AddDefaultMetaCommands();

// ---- include files ----
struct HTML_REWRITE_LIST {
    const char* searchText;
    const char* replacementText;  // may be null: the search text is removed
    int32_t spare;
};
// Writes every enabled include file whose tag starts `tag`.
int32_t ProcessRemoteFileCommand(const char* tag, std::FILE* stream);
// Writes one include file ("%s" in `pathFormat` is the resources web folder) line by line.
void WriteOrvwsFileToWebChannel(int32_t channel, std::FILE* stream, const char* pathFormat,
                                const HTML_REWRITE_LIST* rewrites, int32_t rewriteCount);
// Writes the line rewritten by the first rule whose search text occurs in it; false (nothing
// written) when no rule matches.
bool rewriteFileLineString(const char* line, std::FILE* stream, const HTML_REWRITE_LIST* rewrites,
                           int32_t rewriteCount);

}  // namespace orv
