// The web folder's files and the template tags written into them.
#include "remote/web_files.h"

#include <array>
#include <chrono>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control/dmx_input_device.h"
#include "core/folders.h"
#include "core/text_case.h"
#include "platform/files/files.h"
#include "remote/http_server.h"
#include "remote/remote_seams.h"
#include "remote/show_pages.h"
#include "remote/status_pages.h"
#include "remote/web_panels.h"

namespace orv {
namespace {

constexpr MIME_TYPE_ROW theMimeTypeList[] = {
    {".html", "text/html", true},
    {".htm", "text/html", true},
    {".xhtml", "text/xml", true},
    {".xml", "text/xml", true},
    {".txt", "text/plain", true},
    {".css", "text/css", true},
    {".json", "application/json", true},
    {".js", "text/javascript", true},
    {".tgz", "application/x-compressed", false},
    {".jpg", "image/jpeg", false},
    {".gif", "image/gif", false},
    {".png", "image/png", false},
    {".tif", "image/tiff", false},
    {".mov", "video/quicktime", false},
    {".m4v", "video/x-m4v", false},
    {".mp4", "video/mp4", false},
    {".pdf", "application/pdf", false},
    {".jar", "application/x-java-applet", false},
    // The registered type: browsers refuse to draw an image sent under any other name.
    {".svg", "image/svg+xml", true},
    {".m", "text/plain", true},
    {".h", "text/plain", true},
};

constexpr size_t kPathSize = 2048;   // every path is built within this (2,047 characters and the end)
constexpr size_t kBlockSize = 50000;  // a template is scanned block by block

struct EMBED_FILE {
    const char* tag;
    const char* pathFormat;
    bool enabled;
    const HTML_REWRITE_LIST* rewrites;
    int32_t rewriteCount;
};
constexpr EMBED_FILE embedFiles[] = {
    {"$TZAA", "%s/Scripts/orvane_include_headers.txt", true, nullptr, 0},
    {"$TZA9", "%s/Scripts/yui_html_include_headers.txt", true, nullptr, 0},
    {"$TZAG", "%s/Scripts/Orvane_java_script_globals.txt", true, nullptr, 0},
    {"$TZAX", "%s/Scripts/yui_mix_table_edit_alpha1.txt", true, nullptr, 0},
    {"$TZA8", "%s/Scripts/ko_editable_dmx_patch_test3.txt", false, nullptr, 0},
};

std::mutex gOutputFileLock;
std::string pWebPageCurrentOutputFile;

// ---- the default tags ----

// Tags whose pages belong to parts of the program that fill their entries of the page seam.
int32_t DonorPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteDonorCommand(tag, f); }
int32_t CreditsPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteCreditsTextCommand(tag, f); }
int32_t KeysPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteAEKeysCommand(tag, f); }
int32_t BackupPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteMainBackupCommand(tag, f); }
int32_t FixturesPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteFixturesCommand(tag, f); }
int32_t ScriptsPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteScriptsCommand(tag, f); }
int32_t ExactMapPageTag(const char* tag, std::FILE* f) { return RemotePages().ProcessRemoteExactMapCommand(tag, f); }

struct DEFAULT_TAG {
    const char* name;
    WebTagHandler handler;
};
constexpr DEFAULT_TAG kDefaultTags[] = {
    {"$TZAA", ProcessRemotePageHeaderCommand},
    {"$TZAM", ProcessCommandsMakeMenus},
    {"$TZA", ProcessRemoteFileCommand},
    {"$TZS", ProcessRemoteFileCommand},
    {"$TZI1", ProcessRemoteInfo1Tag},
    {"$TZI2", ProcessRemoteInfo2Command},
    {"$TZIF", ProcessRemoteMachineInfoCommand},
    {"$TZO1", ProcessRemoteOutput1InfoCommand},
    {"$TZO2", ProcessRemoteOutput2InfoCommand},
    {"$TZFI", ProcessRemoteFileListCommand},
    {"$TZCP", ProcessRemoteControlPanelCommand},
    {"$TZDX", ProcessDMXDocsCommand},
    {"$TZPL", ProcessRemoteLayersCommand},
    {"$TZPM", ProcessRemoteMixesCommand},
    {"$TZPS", ProcessRemotePresetsCommand},
    {"$TZCU", ProcessRemoteCueListsCommand},
    {"$TZCB", ProcessRemoteCueListsButtonsCommand},
    {"$TZXT", ProcessRemoteSystemProfileCommand},
    {"$TZCL", ProcessRemoteColourFXCommand},
    {"$TZVX", ProcessRemoteVisualFXCommand},
    {"$TZFT", CreditsPageTag},
    {"$TZDT", DonorPageTag},
    {"$TZZE", KeysPageTag},
    {"$TZBK", BackupPageTag},
    {"$TZFP", FixturesPageTag},
    {"$TZJS", ScriptsPageTag},
    {"$TZEM", ExactMapPageTag},
};
static_assert(std::size(kDefaultTags) == 27);

std::mutex gDefaultTagsLock;

// A path of the images folder, or empty when there is none.
std::string ImagesFolder() {
    char documents[kPathSize];
    if (!GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) return {};
    return std::string(documents) + "/Orvane Documents/Images";
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

void NotFound(std::FILE* stream) {
    const char* body = "could not find your file.\n";
    returnBuffer(404, body, std::strlen(body), stream);
}

// A name from the URL that may be looked up at all: not too long, not absolute.
// The code editor the file editors load ("Scripts/codemirror-4_4-small/..."): gathered by the
// build from the system's CodeMirror into web-scripts beside the shipped resources (the build
// folder's own when the resources are elsewhere). Empty when the file is not there.
std::string CodeEditorFile(const std::string& name) {
    static const std::string kPrefix = "Scripts/codemirror-4_4-small/";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    const std::string inside = name.substr(std::string("Scripts/").size());
    std::vector<std::string> folders;
    const std::string resources = ResourcesFolder();
    if (!resources.empty()) folders.push_back(resources + "/../web-scripts");
#ifdef ORV_BUILD_WEB_SCRIPTS
    folders.push_back(ORV_BUILD_WEB_SCRIPTS);
#endif
    for (const std::string& folder : folders) {
        std::string path;
        std::error_code ec;
        if (platform::files::ResolveInsideFolder(folder, inside, &path) && std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return {};
}

// False only when the folder's file of that name surely does not exist: the very path that
// would be opened (the folder and name joined and made plain, as the resolve makes it) is not there.
bool MayBeInFolder(const std::string& folder, const std::string& name) {
    std::error_code ec;
    return std::filesystem::status(std::filesystem::path(folder + "/" + name).lexically_normal(), ec).type() !=
           std::filesystem::file_type::not_found;
}

bool NameAllowed(const std::string& name) {
    if (name.empty() || name.size() >= kPathSize) return false;
    if (name[0] == '/') return false;
    return name.find('\0') == std::string::npos;
}

// A missing library thumbnail ("Images/001_002.jpg") is answered with the web folder's
// placeholder picture, so the library page shows a frame for every file.
bool IsThumbnailName(const std::string& name) {
    int library = 0, file = 0;
    char rest[8] = {};
    return std::sscanf(name.c_str(), "%3d_%3d.%4s", &library, &file, rest) == 3 && CompareNoCase(rest, "jpg") == 0;
}

void SendImage(const std::string& rest, std::FILE* stream) {
    const std::string folder = ImagesFolder();
    std::string path;
    if (!NameAllowed(rest) || folder.empty() || !platform::files::ResolveInsideFolder(folder, rest, &path) ||
        path.size() >= kPathSize) {
        NotFound(stream);
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && IsThumbnailName(rest)) {
        char web[kPathSize];
        std::string placeholder;
        if (FindOrvWSResourceFolderPath(web, sizeof web) &&
            platform::files::ResolveInsideFolder(web, "Scripts/images/no_thumbnail.svg", &placeholder)) {
            returnFile(placeholder.c_str(), stream, "no_thumbnail.svg");
            return;
        }
    }
    returnFile(path.c_str(), stream, rest.c_str());
}

}  // namespace

const MIME_TYPE_ROW* FindMimeTypeRow(const char* name) {
    if (name == nullptr) return nullptr;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const MIME_TYPE_ROW& row : theMimeTypeList)
        if (lower.find(row.extension) != std::string::npos) return &row;
    return nullptr;
}

const char* GetDefaultWebServerAddress() { return "orvws/control.html"; }
// Redirects name the default page from the server's root: a relative location would be read
// against the folder asked for ("/orvws/" would lead to "/orvws/orvws/control.html").
std::string GetDefaultWebServerLocation() { return std::string("/") + GetDefaultWebServerAddress(); }

std::string GetWebPageCurrentOutputFilename() {
    std::lock_guard<std::mutex> g(gOutputFileLock);
    return pWebPageCurrentOutputFile;
}

void SetWebPageCurrentOutputFilename(const std::string& path) {
    std::lock_guard<std::mutex> g(gOutputFileLock);
    pWebPageCurrentOutputFile = path;
}

void AddDefaultMetaCommands() {
    std::lock_guard<std::mutex> g(gDefaultTagsLock);
    if (HasWebMetaCommand(kDefaultTags[0].name)) return;
    for (const DEFAULT_TAG& row : kDefaultTags) AddWebMetaCommand(row.name, row.handler, 0);
}

void ProcessOrvwsRequest(const char* text, std::FILE* stream) {
    if (text == nullptr || *text == 0) {
        returnRedirect(GetDefaultWebServerLocation().c_str(), stream);
        return;
    }
    const std::string request(text);
    const size_t slash = request.find('/');
    const std::string first = request.substr(0, slash);
    if (slash != std::string::npos && CompareNoCase(first.c_str(), "Images") == 0) {
        SendImage(request.substr(slash + 1), stream);
        return;
    }
    // The name ends at the first "&" (the rest are parameters for the page's scripts).
    std::string name = request.substr(0, request.find('&'));
    if (name.empty()) name = request;
    if (!NameAllowed(name)) {
        NotFound(stream);
        return;
    }
    char external[kPathSize];
    std::string path;
    // A name that is not in the folder at all is not looked for there: resolving it (every link
    // on its way) is the dearest part of serving a page of the shipped folder.
    if (GetExternalOrvwsFolderPath(external, sizeof external) && FolderExists(external) &&
        MayBeInFolder(external, name)) {
        std::string candidate;
        if (platform::files::ResolveInsideFolder(external, name, &candidate)) {
            if (std::unique_ptr<std::FILE, int (*)(std::FILE*)> f{std::fopen(candidate.c_str(), "rb"), &std::fclose}) {
                path = candidate;
                debugWebPageLoading("ORVWS-ext:try File '%.200s'\n", name.c_str());
            }
        }
    }
    if (path.empty()) path = CodeEditorFile(name);
    if (path.empty()) {
        char resources[kPathSize];
        if (!FindOrvWSResourceFolderPath(resources, sizeof resources)) return;  // no folder: closed without a reply
        if (!platform::files::ResolveInsideFolder(resources, name, &path)) {
            NotFound(stream);
            return;
        }
        debugWebPageLoading("ORVWS-int:try File '%.200s'\n", name.c_str());
    }
    if (path.size() >= kPathSize) {
        NotFound(stream);
        return;
    }
    returnFile(path.c_str(), stream, name.c_str());
}

void returnFile(const char* path, std::FILE* stream, const char* name) {
    // The MIME row is chosen by the name inside the folder: where the program is installed
    // must not make its pictures templates.
    const MIME_TYPE_ROW* row = FindMimeTypeRow(name ? name : path);
    const char* mime = row ? row->mimeType : "text/plain";
    const bool isTemplate = row && row->isTemplate;
    std::error_code ec;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
    if (path && *path && std::filesystem::is_regular_file(path, ec)) file.reset(std::fopen(path, "rb"));
    if (!file) {
        debugWebPageLoading("HTTP:: File NOT found %.200s \n", path ? path : "");
        NotFound(stream);
        return;
    }
    debugWebPageLoading("HTTP:: File found %.200s %s\n", path, mime);
    std::fprintf(stream, "HTTP/1.0 %d OK\n", 200);
    std::fprintf(stream, "Content-Type: %s\n", mime);
    if (!isTemplate) {
        char when[64] = {};
        const auto modified = std::filesystem::last_write_time(path, ec);
        if (!ec) {
            const std::time_t t =
                std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(modified));
            std::tm utc{};
            gmtime_r(&t, &utc);
            std::strftime(when, sizeof when, "%a, %b %d %Y %H:%M:%S GMT", &utc);
            std::fprintf(stream, "Last-modified: %s\n", when);
        }
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) std::fprintf(stream, "Content-length: %llu\n", static_cast<unsigned long long>(size));
    }
    std::fprintf(stream, "Connection: close\n\n");
    ResetIDCountersForWebPage();
    if (isTemplate) {
        SetWebPageCurrentOutputFilename(path);
        AddDefaultMetaCommands();
    }
    std::vector<char> block(kBlockSize + 1);
    while (true) {
        const size_t n = std::fread(block.data(), 1, kBlockSize, file.get());
        if (n == 0) break;
        if (!isTemplate) {
            if (std::fwrite(block.data(), 1, n, stream) != n) break;  // the client went away
            continue;
        }
        block[n] = 0;
        const char* data = block.data();
        size_t pos = 0;
        while (pos < n) {
            const void* hit = memmem(data + pos, n - pos, "$TZ", 3);
            if (hit == nullptr) break;
            const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
            // A tag cut by the end of the block is not recognised: it goes out as text.
            if (n - at < 5) break;
            std::fwrite(data + pos, 1, at - pos, stream);
            ProcessWebCommand(data + at, stream);
            debugWebPageLoading("HTTP::Found  found $$ %.10s\n", data + at);
            pos = at + 5;
        }
        if (pos < n) std::fwrite(data + pos, 1, n - pos, stream);
        if (std::ferror(stream)) break;
    }
    debugWebPageLoading("HTTP:: File closed\n");
}

int32_t ProcessRemoteFileCommand(const char* tag, std::FILE* stream) {
    if (tag == nullptr) return 0;
    for (const EMBED_FILE& row : embedFiles) {
        if (!row.enabled || CompareNoCaseN(tag, row.tag, std::strlen(row.tag)) != 0) continue;
        WriteOrvwsFileToWebChannel(0, stream, row.pathFormat, row.rewrites, row.rewriteCount);
    }
    return 0;
}

void WriteOrvwsFileToWebChannel(int32_t, std::FILE* stream, const char* pathFormat, const HTML_REWRITE_LIST* rewrites,
                                int32_t rewriteCount) {
    char folder[kPathSize];
    if (pathFormat == nullptr || !FindOrvWSResourceFolderPath(folder, sizeof folder)) return;
    char path[kPathSize];
    std::snprintf(path, sizeof path, pathFormat, folder);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::fopen(path, "r"), &std::fclose};
    if (!file) return;
    // The line buffer is left unset: fgets writes each line's end itself (a page embeds two of
    // these files, and clearing 50 kB for each showed in every page's time).
    constexpr int kLineSize = 50000;
    const std::unique_ptr<char[]> line(new char[kLineSize]);
    while (std::fgets(line.get(), kLineSize, file.get())) {
        if (rewrites && rewriteCount > 0 && rewriteFileLineString(line.get(), stream, rewrites, rewriteCount)) continue;
        std::fputs(line.get(), stream);
    }
}

bool rewriteFileLineString(const char* line, std::FILE* stream, const HTML_REWRITE_LIST* rewrites, int32_t rewriteCount) {
    if (line == nullptr || rewrites == nullptr) return false;
    const size_t length = std::strlen(line);
    for (int32_t i = 0; i < rewriteCount; ++i) {
        const HTML_REWRITE_LIST& rule = rewrites[i];
        if (rule.searchText == nullptr || std::strlen(rule.searchText) > length) continue;
        const char* at = std::strstr(line, rule.searchText);
        if (at == nullptr) continue;
        std::fwrite(line, 1, static_cast<size_t>(at - line), stream);
        if (rule.replacementText) std::fputs(rule.replacementText, stream);
        std::fputs(at + std::strlen(rule.searchText), stream);
        return true;
    }
    return false;
}

}  // namespace orv
