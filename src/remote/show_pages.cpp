// The operator's pages: tag handlers that write live state into the web folder's templates.
#include "remote/show_pages.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "colourfx/catalogue.h"
#include "core/lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"
#include "engine/media_server_device.h"
#include "layers/geometry_fx.h"
#include "library/media_library.h"
#include "library/presets.h"
#include "remote/command_replies.h"
#include "remote/commands.h"
#include "remote/http_server.h"
#include "remote/web_files.h"
#include "remote/web_panels.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

// Shared by the variable given to the page's script and the mix loop of the preset list, so both
// use the same limit.
constexpr int32_t kWebMixes = 32;

// One entry of the site menu, shown when enableBits has a bit in common with the menu mask. The
// link is also the text searched for in the current page's file name. Title and label are written
// without escaping, so a label can hold an HTML entity.
struct ORVWS_MENU {
    int32_t enableBits;
    const char* link;
    const char* title;
    const char* label;
};
// Order matters: the position in this table, counted from 1, becomes the item's number in its
// class name.
constexpr ORVWS_MENU orvwsMenus[] = {
    {1, "control.html", "Control", "Control"},
    {1, "layers.html", "Layers", "Layers"},
    {1, "mixes.html", "Mixes", "Mixes"},
    {1, "presets.html", "Presets", "Presets"},
    {1, "files.html", "Files", "Files"},
    {1, "colour_fx.html", "ColourFX", "Colour&nbsp;FX"},
    {1, "visual_fx_2.html", "VisualFX", "Visual&nbsp;FX"},
    {1, "cues.html", "Cues", "Cues"},
    {1, "control_2.html", "Docs", "Docs"},
    {2, "raw_html.html", "Tests", "Tests"},
    {4, "donor_text.html", "Donor", "Donor"},
    {1, "visfx_text.html", "Texts", "Texts"},
    {1, "system.html", "System", "System"},
};
// The mask the rows' enableBits are tested against. It starts with bit 1, and writing the menu
// adds bit 2 for good.
std::atomic<int32_t> menuEnable{1};

// A cue number for a URL inside a script string inside an attribute: everything but letters,
// digits and "-._~" is percent-encoded, so nothing in it can end the string or the attribute.
std::string CueNumberForScript(const char* text) {
    // Upper-case digits for the percent codes: "12/5" becomes "12%2F5", since the slash is 0x2F,
    // giving index 2 and then index 15.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Reading the bytes as unsigned keeps those above 127 from turning negative, which
    // std::isalnum does not accept and which would index before the start of the digit table.
    for (const unsigned char c : std::string(text ? text : "")) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Writes one entry of the cue list selector. The number serves as the submitted value and as
// visible text, so it is escaped once and used twice; a null number or name becomes empty text.
// The closing tag is left out, which HTML allows for options.
void WriteCueListOption(std::FILE* page, const TRACK_DEF* list, bool selected) {
    const std::string number = HTMLEscape(list->Number ? list->Number : "");
    std::fprintf(page, "<option value=\"%s\" %s>%s - %s\n\r", number.c_str(), selected ? "selected" : "", number.c_str(),
                 HTMLEscape(list->Name ? list->Name : "").c_str());
}

// Writes the cue table by walking the list's nodes in order. The caller must hold the sequencer
// lock, because live cues and their strings are read here. A null list gives an empty table.
void WriteCueRows(std::FILE* page, TRACK_DEF* list) {
    std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n\r");
    int n = 0;
    for (LISTNODE* node = list ? GetFirstNode(list->Cues) : nullptr; node; node = GetNextNode(node)) {
        THE_SEQ_CUE* cue = NodeCue(node);
        ++n;
        std::fprintf(page, "<tr>\n\r");
        // The row id comes from the position and not from the cue number, so it stays unique when
        // cue numbers are missing or repeated.
        std::fprintf(page, "<td height=20 width=31 bgcolor=\"%s\" valign=center><p id=\"cue%d\">%d</p></td>\n\r", "#e8e8e8", n, n);
        if (cue->CueNumber && cue->CueNumber[0]) {
            // The number is encoded twice, for two readers: percent codes inside the script call,
            // HTML escapes for the visible link text. Swapping the two would let a quote end the
            // script string.
            std::fprintf(page,
                         "<td width=140 bgcolor=\"#f8f8f8\" valign=center><a href=\"javascript:runCue('%s');\">%s</a> </td>\n\r",
                         CueNumberForScript(cue->CueNumber).c_str(), HTMLEscape(cue->CueNumber).c_str());
        } else {
            std::fprintf(page, "<td width=140 bgcolor=\"#f8f8f8\" valign=center><a href=\"/\"></a> </td>\n\r");
        }
        // A cue with bit 4 set in its Flags keeps the word "Wait"; for the others the buffer goes
        // to the timecode converter.
        char time[64] = "Wait";
        if (!(cue->Flags & 4)) ConvertTickCountToTimeCodeString(&cue->CueStart, time);
        std::fprintf(page, "<td width=80 bgcolor=\"#ebebeb\" valign=center>%s</td>\n", HTMLEscape(time).c_str());
        // Cleared for each cue, so a helper that writes nothing leaves an empty text and not the
        // one from the row before.
        char device[256] = {}, command[256] = {};
        GetDeviceString(cue, device);
        GetCommandString(cue, command);
        std::fprintf(page, "<td width=260 bgcolor=\"#ebebeb\" valign=center>%s - %s</td>\n", HTMLEscape(device).c_str(),
                     HTMLEscape(command).c_str());
        std::fprintf(page, "<td width=180 bgcolor=\"#ebebeb\" valign=center>%s</td>\n",
                     HTMLEscape(cue->Comment ? cue->Comment : "").c_str());
        std::fprintf(page, "</tr>\n\r");
    }
    std::fprintf(page, "</table>\n\r");
}

}  // namespace

std::string XMLEscape(const char* text) { return HTMLEscape(text ? text : ""); }

// Makes text fit for a script string literal that sits inside HTML. Quotes, angle brackets and
// ampersands become hex escapes, because a backslash before a quote would satisfy the script but
// still end an HTML attribute. For example, It's "x" becomes It\x27s \x22x\x22. Null gives an
// empty string.
std::string ScriptStringEscape(const char* text) {
    std::string out;
    for (const char c : std::string(text ? text : "")) {
        switch (c) {
        case '\'': out += "\\x27"; break;
        case '"': out += "\\x22"; break;
        case '\\': out += "\\\\"; break;
        // Without this, a closing script tag inside the text would end the script block early,
        // since the HTML parser looks for it without regard to string literals.
        case '<': out += "\\x3c"; break;
        case '>': out += "\\x3e"; break;
        case '&': out += "\\x26"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // Other bytes pass through unchanged, so multi-byte UTF-8 characters stay whole.
        default: out.push_back(c);
        }
    }
    return out;
}

// Puts the mix and layer limits into the page as script variables. The layer count is read at each
// request, so the page's script gets the number in force when the page is written.
int32_t ProcessRemotePageHeaderCommand(const char*, std::FILE* page) {
    std::fprintf(page, "<script language=\"Javascript\" type=\"text/javascript\" >\n");
    std::fprintf(page, "var %s = %d;", "G_orvaneMaxSubMixes", kWebMixes);
    std::fprintf(page, "var %s = %d;", "G_orvaneMaxLayers", GetNumOrv3Layers());
    std::fprintf(page, "</script>\n");
    return 0;
}

int32_t ProcessCommandsMakeMenus(const char*, std::FILE* page) {
    // fetch_or returns the value from before the change, so the bit is added again for this call.
    // On the first call 1 becomes 3: rows with bits 1 and 2 show, a row with only bit 4 does not.
    const int32_t mask = menuEnable.fetch_or(2) | 2;
    std::fprintf(page, "<script language=\"Javascript\" type=\"text/javascript\" >\n</script>\n");
    std::fprintf(page, "<style type=\"text/css\">\n#%s { %s }\n</style>\n", "page-top",
                 "background-image: url(\"Scripts/images/Orvane-logo-151110-731x65.jpg\");");
    std::fprintf(page, "<style type=\"text/css\">\n%s { %s }\n</style>\n", "body.no-custom-banner h1", "margin-top: 82px;");
    std::fprintf(page,
                 "<div id=\"sitemenu-container\"><div id=\"sitemenu\"><h2 class=\"hidden\">Site Navigation<a rel=\"nofollow\" "
                 "href=\"#page-content\">[Skip]</a></h2><div id=\"sitemenu-content\"><ul>");
    const std::string current = GetWebPageCurrentOutputFilename();
    int n = 0;
    for (const ORVWS_MENU& row : orvwsMenus) {
        // Counted before the filter, so a hidden row still uses up its number: with row 11 hidden,
        // Tests keeps i10 and Texts keeps i12.
        ++n;
        if (!(row.enableBits & mask)) continue;
        // The current page is found by substring, so a folder in front of the file name does not
        // matter. The extension is part of the link, which keeps control.html from matching
        // control_2.html.
        std::fprintf(page, "<li class=\"i%d %s %s %s\"><a href=\"%s\" title=\"%s\"><span class=\"in\">%s</span></a></li>", n,
                     (n & 1) ? "o" : "e", n == 12 ? "last-item" : "",
                     current.find(row.link) != std::string::npos ? "currentPage" : "", row.link, row.title, row.label);
    }
    std::fprintf(page, "</ul></div></div></div>");
    return 0;
}

int32_t ProcessRemoteLayersCommand(const char*, std::FILE* page) {
    std::fprintf(page, "<div id=\"Performance\">\n");
    ProcessPerformanceCommand(page);
    std::fprintf(page, "</div>\n");
    // A GET form replaces the query of its action with its own fields, so it is the submit
    // button's name that carries LayerDisplay to the command handler.
    std::fprintf(page, "<form action=\"/commands/?LayerDisplay\" method=get>\n");
    std::fprintf(page, "<input type=submit name=\"LayerDisplay\" value=\"Toggle Layer Display\">\n");
    std::fprintf(page, "</form>\n");
    std::fprintf(page, "<div>\n");
    // Read once, so the loop keeps one limit for the whole page even if the count changes
    // meanwhile.
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t n = 1; n <= layers; ++n) {
        std::fprintf(page, "<div id=\"Layer%d\" align=\"left\">\n", n);
        // Element ids count layers from 1, while the layer writer takes an index from 0: Layer1 is
        // filled from index 0.
        ProcessOneRemoteLayerCommand(n - 1, page);
        std::fprintf(page, "</div>\n");
    }
    std::fprintf(page, "</div>\n");
    return 0;
}

int32_t ProcessRemoteMixesCommand(const char*, std::FILE* page) { return ProcessRemoteFileCommand("$TZAX", page); }

// Builds the preset page in one string: first the jump links, then tables of a hundred rows with
// number, name, used layers and mixes, and a GO link. Indexes run from 0 in the code and from 1 in
// the text shown.
int32_t ProcessRemotePresetsCommand(const char*, std::FILE* page) {
    const int32_t count = GetNumPresets();
    const int32_t layers = GetNumOrv3Layers();
    // The rows are put together in memory and written in one go: the page has 800 of them.
    std::string out;
    // A starting size only: 800 presets reserve 256,000 bytes, and the string still grows if rows
    // with many layers need more.
    out.reserve(static_cast<size_t>(count) * 320);
    // Appends digits without a temporary string or the locale. An int32_t needs at most 11
    // characters with its sign, so the 16-byte buffer cannot run out and the error result needs no
    // check.
    auto number = [&out](int32_t n) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    // One link for each started hundred: 800 presets give links to 1, 101 and so on up to 701. The
    // ids must match those written at the head of each table below.
    for (int32_t i = 0; i < count; i += 100) {
        out += "<a href=\"#presetLink";
        number(i + 1);
        out += "\" class=\"libSelect\">";
        number(i + 1);
        out += "</a>\n";
    }
    for (int32_t j = 0; j < count; ++j) {
        // Index 0, 100, 200 and so on starts a new heading and table; index 99, 199 and so on
        // closes it at the end of the row.
        if (j % 100 == 0) {
            out += "<p class=\"layernumber\" id=\"presetLink";
            number(j + 1);
            out += "\" >Preset ";
            number(j + 1);
            out += " </p>\n<table border=1 cellspacing=0 cellpadding=0 >\n";
        }
        const int16_t preset = static_cast<int16_t>(j);
        std::string layerList, mixList;
        // The test on the whole preset comes first, so an empty preset skips the layer loop. The
        // result is used again below to choose the text for a preset without a name.
        const bool hasLayers = havePresetLayersAnyData(preset);
        if (hasLayers)
            for (int32_t l = 0; l < layers; ++l)
                if (hasPresetLayerGotData(static_cast<unsigned long>(j), static_cast<unsigned long>(l)))
                    layerList += "<p class=\"lS\">" + std::to_string(l + 1) + "</p>";
        // The length limit is tested before each mix is added. An entry takes 19 or 20 characters,
        // so 32 mixes come to 631 at most and the limit matters only if kWebMixes grows.
        if (havePresetMixesAnyData(preset))
            for (int32_t m = 0; m < kWebMixes && mixList.size() < 2000; ++m)
                if (hasPresetMixGotData(static_cast<unsigned long>(j), static_cast<unsigned long>(m)))
                    mixList += "<p class=\"mS\">" + std::to_string(m + 1) + "</p>";
        char name[256] = {};
        // An empty name counts as none, even when the call succeeds. Such a preset shows "no name"
        // if it has layer data and ".." otherwise.
        const bool named = GetOrvaneIIIPresetName(preset, name) && name[0];
        out += "<tr>\n<td width=71 bgcolor=\"#e8e8e8\" >";
        number(j + 1);
        out += "</td>\n<td width=180 bgcolor=\"#ebebeb\" valign=center>";
        // The name is outside text and must be escaped; the layer and mix lists are markup built
        // above and are appended as they are.
        if (named) AppendHTMLEscaped(out, name);
        else out += hasLayers ? "no name" : "..";
        out += "</td>\n<td width=180 bgcolor=\"#ebebeb\" valign=center><p>";
        out += layerList;
        out += "</p><p>";
        out += mixList;
        // RunPreset gets the same number the row shows, counted from 1, not the index used for the
        // lookups.
        out += "</p></td>\n<td width=140 bgcolor=\"#f8f8f8\" ><a class=\"presetGO\" href=\"/commands/?RunPreset=";
        number(j + 1);
        out += "\">GO</a> </td>\n</tr>\n";
        if (j % 100 == 99) out += "</table>\n";
    }
    // Written by length and not as a format string, so a percent sign in a preset name stays plain
    // text.
    std::fwrite(out.data(), 1, out.size(), page);
    return 0;
}

// Writes the current cue list's heading, the selector over the whole track list, the next-cue
// button and the rows of the list on display. That list is the one chosen on the page if its
// number still exists, otherwise the current one.
int32_t ProcessRemoteCueListsCommand(const char*, std::FILE* page) {
    // Held to the end of the function: the tracks, their cues and the strings printed below belong
    // to the live sequencer, and a change in the middle could leave the node pointers dangling.
    SeqLock lock(SequencerMutex());
    TRACK_DEF* current = GetCurrentCueListTrack();
    std::fprintf(page, "<p>Current Cue list - %s - %s </p><p id=\"cuenumber\"></p>\n",
                 HTMLEscape(current && current->Number ? current->Number : "no number").c_str(),
                 HTMLEscape(current && current->Name ? current->Name : "no name").c_str());
    const std::string chosen = GetWebDisplayedCueList();
    TRACK_DEF* listed = nullptr;
    for (LISTNODE* node = GetFirstNode(GetTheTrackList()); node; node = GetNextNode(node)) {
        TRACK_DEF* list = NodeTrack(node);
        // The search does not stop at a match, so of several lists with the same number the last
        // one is taken. An empty choice matches nothing, not even a list whose number is empty.
        if (!chosen.empty() && list->Number && chosen == list->Number) listed = list;
    }
    // Until a list is chosen on the page (or when the chosen one is gone) the current list is
    // listed and selected.
    const bool choiceFound = listed != nullptr;
    // Can still be null when there is no current list; no option is then selected and WriteCueRows
    // writes an empty table.
    if (!choiceFound) listed = current;
    std::fprintf(page, "<form name=\"OpenCueList\" method=\"get\" action =\"/commands/\" >\n\r");
    std::fprintf(page, "<select name = \"OpenCueList\" onchange=\"changeCueList( this );\" >\n\r");
    for (LISTNODE* node = GetFirstNode(GetTheTrackList()); node; node = GetNextNode(node)) {
        TRACK_DEF* list = NodeTrack(node);
        // An option is marked when it is the chosen list, or the current list while nothing has
        // been chosen. If a choice matches no list, the current list's rows are shown and no
        // option is marked.
        WriteCueListOption(page, list, list == listed && (choiceFound || chosen.empty()));
    }
    std::fprintf(page, "</select>\n\r");
    std::fprintf(page, "</form>\n\r");
    // This button calls the page's own script function and so needs that script to be loaded;
    // ProcessRemoteCueListsButtonsCommand writes one that sends a plain request.
    std::fprintf(page, "<form action=\"javascript:GotoNextCue();\" method=get>\n");
    std::fprintf(page, "<input type=submit name=\"GotoNextCue\" value=\"Goto Next Cue\">\n");
    std::fprintf(page, "</form>\n");
    WriteCueRows(page, listed);
    return 0;
}

// Writes the next-cue button as an ordinary GET form, which works without any script on the page.
// The button's name becomes the query that reaches the command handler.
int32_t ProcessRemoteCueListsButtonsCommand(const char*, std::FILE* page) {
    std::fprintf(page, "<form action=\"/commands/?GotoNextCue\" method=get>\n");
    std::fprintf(page, "<input type=submit name=\"GotoNextCue\" value=\"Goto Next Cue\">\n");
    std::fprintf(page, "</form>\n");
    return 0;
}

// Writes the scan buttons, a link for each library that has files, and then a table per library
// with one row for each file found.
int32_t ProcessRemoteFileListCommand(const char*, std::FILE* page) {
    static const char* const kButtons[] = {
        "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/?FullScanFiles=1&machines=all'\"><b>Full Scan "
        "Files</b></button>",
        "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/?QuickScanFiles=1&machines=all'\"><b>Quick "
        "Scan Files</b></button>",
        "<p>no gui</p>\n",
        "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/"
        "?FullScanFiles=1&machines=all&dialog=OFF'\"><b>Full Scan Files - no gui</b></button>",
        "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/"
        "?QuickScanFiles=1&machines=all&dialog=OFF'\"><b>Quick Scan Files - no gui</b></button>",
    };
    for (const char* b : kButtons) std::fputs(b, page);
    std::fprintf(page, "<div class=\"movieinfo\">\n");
    // The same test on the file count guards the tables below, so an empty library gets neither a
    // link nor a heading.
    for (int16_t library = 0; library < kLibraryCount; ++library)
        if (CountLibraryFilesInThisFolder(library) > 0)
            std::fprintf(page, "<a href=\"#libLink%d\" class=\"libSelect\">%d</a>\n", library, library);
    std::fprintf(page, "</div>\n");
    std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n");
    for (int16_t library = 0; library < kLibraryCount; ++library) {
        if (CountLibraryFilesInThisFolder(library) <= 0) continue;
        std::fprintf(page, "<p class=\"layernumber\" id=\"libLink%d\" >Library %d </p>\n", library, library);
        std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n");
        // File numbers are slots from 0 to 255 and may have gaps, so each one is looked up and the
        // empty ones are skipped.
        for (int file = 0; file < 256; ++file) {
            const int16_t f = static_cast<int16_t>(file);
            std::string name;
            if (!OrvIIIFindFileInOrvaneFolderIndexed(&name, library, f)) continue;
            // Escaped once for both uses, the name attribute and the visible file name.
            const std::string shown = HTMLEscape(name);
            std::fprintf(page, "<MovieInfo folder=%03d file=%03d name=\"%s\"/>\n", library, file, shown.c_str());
            std::fprintf(page, "<tr>\n");
            std::fprintf(page,
                         "<td height=30 width=80 bgcolor=\"#e8e8e8\" valign=center><p class=\"filename\">%03d</p><p></p><p "
                         "class=\"filename\">%03d</p></td>\n",
                         library, file);
            std::fprintf(page, "<td width=138 bgcolor=\"#e8e8e8\" valign=top> ");
            // The picture's name is built from the two numbers padded to three digits: library 3,
            // file 12 asks for 003_012.jpg.
            std::fprintf(page, "<img src=\"Images/%03d_%03d.jpg\" border = 0 alt=\"\">\n\r", library, file);
            std::fprintf(page, "</td>\n");
            std::fprintf(page, "<td width=405 bgcolor=\"#e8e8e8\" valign=top> ");
            std::fprintf(page, "<p class=\"filename\">%s</p>\n", shown.c_str());
            std::fprintf(page, "<div class=\"movieinfo\">\n");
            // All three strings are fetched before the first is written, so each pointer has to
            // stay valid across the other two calls. Null or empty ones leave no paragraph.
            for (const char* info : {orvaneIIIFolderGetInfo1String(library, f), orvaneIIIFolderGetInfo2String(library, f),
                                     orvaneIIIFolderTimecodeString(library, f)})
                if (info && info[0]) std::fprintf(page, "<p>%s</p>\n", HTMLEscape(info).c_str());
            std::fprintf(page, "</div>\n");
            std::fprintf(page, "<div class=\"movieerror\">\n");
            std::fprintf(page, "</div>\n");
            std::fprintf(page, "</td>\n");
            std::fprintf(page, "</tr>\n");
        }
        std::fprintf(page, "</table>\n");
    }
    return 0;
}

// Goes over the colour effects twice, first for the jump links and then for one table each. The
// index j only steps through the list; links, headings and lookups use the effect's id.
int32_t ProcessRemoteColourFXCommand(const char*, std::FILE* page) {
    const short count = GetNumColourShaderPlugins();
    for (short j = 0; j < count; ++j) {
        const int32_t id = GetIndexedColourFXID(j);
        std::fprintf(page, "<a href=\"#colFXLink%d\" class=\"%s\">%d</a>\n", id, "libSelect", id);
    }
    for (short j = 0; j < count; ++j) {
        const int32_t id = GetIndexedColourFXID(j);
        uint32_t flags = 0;
        const char *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
        const COLOUR_SHADER_ENTRY* entry = GetColourShaderPluginFlagsLabels(id, &flags, &l1, &l2, &l3);
        // An id without an entry gets no table; past this point the entry is read without another
        // test.
        if (entry == nullptr) continue;
        const std::string name = HTMLEscape(GetColourShaderPluginName(id) ? GetColourShaderPluginName(id) : "");
        std::fprintf(page, "<p class=\"layernumber\" id=\"colFXLink%d\" >%d - %s </p>\n", id, id, name.c_str());
        std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n");
        std::fprintf(page, "<tr>\n\r");
        // The picture is numbered by list position and not by id: the first effect shows
        // colfxB001.png whatever its id, so reordering the list moves the pictures to other
        // effects.
        std::fprintf(page,
                     "<td height=40 width=71 bgcolor=\"#e8e8e8\" valign=center><img src=\"fximages/sliced090914/colfxB%03d.png\" "
                     "border=0 width=99 height=58 alt=\"%d\"></td>\n\r",
                     j + 1, id);
        std::fprintf(page, "<td width=180 bgcolor=\"#e8e8e8\" valign=center>%s</td>\n\r", name.c_str());
        std::fprintf(page, "<td width=300 bgcolor=\"#e8e8e8\" valign=center>");
        // The colour names stand in only for a null label; an empty label is printed as it is.
        std::fprintf(page, "<p>col fx1 - %s </p>", HTMLEscape(l1 ? l1 : "Red").c_str());
        std::fprintf(page, "<p>col fx2 - %s </p>", HTMLEscape(l2 ? l2 : "Green").c_str());
        std::fprintf(page, "<p>col fx3 - %s </p>", HTMLEscape(l3 ? l3 : "Blue").c_str());
        // The callback writes straight to the page, so it has to run while the table cell is still
        // open. Its text comes after the three labels and does not replace them.
        if (entry->plugin.helpCallback) entry->plugin.helpCallback(5, page, 0);
        std::fprintf(page, "</td>\n");
        std::fprintf(page, "</tr>\n\r");
        std::fprintf(page, "</table>\n\r");
    }
    return 0;
}

// Follows the pattern of the colour effects page, with links first and then a table for each
// effect, but here the picture file is numbered by the effect's id and not by its position.
int32_t ProcessRemoteVisualFXCommand(const char*, std::FILE* page) {
    const int16_t count = GetNumGeometryPlugins();
    for (int16_t j = 0; j < count; ++j) {
        const int16_t id = GetIndexedGeometryFXID(j);
        std::fprintf(page, "<a href=\"#visFXLink%d\" class=\"libSelect\">%d</a>\n", id, id);
    }
    for (int16_t j = 0; j < count; ++j) {
        const int16_t id = GetIndexedGeometryFXID(j);
        const ONE_ORVANE_GENPLUGIN* row = GetGeometryPluginDef(id);
        // Skips an id that has no definition, because the help function is read from this row
        // below.
        if (row == nullptr) continue;
        const char* rawName = GetGeometryPluginName(0, id);
        const std::string name = HTMLEscape(rawName ? rawName : "");
        std::fprintf(page, "<p class=\"layernumber\" id=\"visFXLink%d\" >%d - %s </p>\n", id, id, name.c_str());
        std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n");
        std::fprintf(page, "<tr>\n\r");
        std::fprintf(page,
                     "<td height=40 width=71 bgcolor=\"#e8e8e8\" valign=center><img src=\"fximages/visfx%03d.png\" border=0 "
                     "width=100 height=70 alt=\"%d\"></td>\n\r",
                     id, id);
        std::fprintf(page, "<td width=180 bgcolor=\"#e8e8e8\" valign=center>%s</td>\n", name.c_str());
        std::fprintf(page, "<td width=300 bgcolor=\"#e8e8e8\" valign=center>");
        // An effect's own help text takes the place of the two parameter labels; they are looked
        // up only for effects without a help function.
        if (row->htmlHelpFunction) {
            row->htmlHelpFunction(0, page, 0);
            std::fprintf(page, "</td>\n\r");
        } else {
            // Both start empty, so a label that is not filled in prints as nothing. The null
            // arguments in the call below are outputs this page does not use.
            char label1[128] = {}, label2[128] = {};
            GetGeometryPluginParameterNameLabels(0, id, 0.0f, 0.0f, label1, nullptr, label2, nullptr);
            std::fprintf(page, "<p>fx1 - %s </p>", HTMLEscape(label1).c_str());
            std::fprintf(page, "<p>fx2 - %s </p>", HTMLEscape(label2).c_str());
            std::fprintf(page, "</td>\n");
        }
        std::fprintf(page, "</tr>\n\r");
        std::fprintf(page, "</table>\n");
    }
    return 0;
}

// Writes the device control panels from a snapshot. The shared pointer keeps that table alive
// until the section is written, even if a newer one is published meanwhile.
int32_t ProcessRemoteControlPanelCommand(const char*, std::FILE* page) {
    // The published table: a rebuild of the control panels on the main thread waits for us.
    const std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> table = GetDeviceTableSnapshot();
    // With no table, a table not marked present or no page to write to, nothing is written and the
    // answer is still 0.
    if (!table || !table->present || page == nullptr) return 0;
    WriteControlPanelsSection(page, *table);
    return 0;
}

}  // namespace orv
