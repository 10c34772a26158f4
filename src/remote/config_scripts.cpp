/*
 * Holds ten configuration scripts in memory behind one lock, keeps each in a file of its own and
 * runs them on request. A posted form goes through ProcessMainTextPostInput to the file and then
 * to the slot; a run request takes the slot's shared text, looks at how it begins and hands it to
 * the registered devices as a message. The backup device is a receiver too: its load message fills
 * the slots and its apply message performs the parameter copy. A finished run leaves a flag, which
 * the main thread's idle pass turns into a redraw. The remaining functions write the editor page.
 */
#include "remote/config_scripts.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/text_case.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/devices_window.h"
#include "platform/plist/xmltree.h"
#include "platform/toolbox/toolbox.h"
#include "remote/command_replies.h"
#include "remote/http_server.h"
#include "remote/param_copy.h"
#include "remote/posted_text.h"
#include "shell/window/WindowContents.h"
#include "remote/server_panel.h"
#include "remote/web_remote.h"

namespace orv {
namespace {

constexpr short kBackupPanel = 1055;
constexpr short kBackupDevice = 84;
// A stored script larger than this is not read at start (a configuration is a few kilobytes).
constexpr size_t kMaxScriptFile = 4 * 1024 * 1024;

// Guards the pointers in gScripts, not the texts. A stored text is const, so a reader copies the
// pointer under the lock and goes on reading after releasing it.
std::mutex gScriptsLock;
// Slot i holds script i + 1. Null means not set yet, which is different from the placeholder "No
// text" that loading puts in when no file was read.
std::array<std::shared_ptr<const std::string>, kConfigScripts> gScripts;
// 0 or 1 after the clamp in InitWebBackupScriptRemoteDevice. At 0 the load, save and apply
// messages have nothing to do.
std::atomic<int16_t> numBackup{0};
std::atomic<int16_t> gRemoteFlags{2};
// Set on the web server's task when a script has changed devices; the main thread redraws.
std::atomic<bool> gRedrawDevices{false};

// The old pointer ends up in the parameter, which is destroyed after the lock guard, so an old
// text is not freed while the lock is held. The slot counts from 0 and is not checked: callers
// must pass 0..9.
void SetScript(int32_t slot, std::shared_ptr<const std::string> text) {
    std::lock_guard<std::mutex> lock(gScriptsLock);
    gScripts[static_cast<size_t>(slot)].swap(text);
}

bool ContainsNoCaseText(const char* text, const char* what) {
    const size_t n = std::strlen(what);
    for (const char* p = text; *p; ++p)
        if (CompareNoCaseN(p, what, n) == 0) return true;
    return false;
}

std::string ScriptFileName(int32_t number) { return "configscript_" + std::to_string(number) + ".xml"; }

PREFS_ATTRIBUTE_KEY_VALUE Key(const char* key, int32_t value, uint32_t flags = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = key;
    k.menuText = key;
    k.value = value;
    k.flags = flags;
    return k;
}
// The value column is what the editor writer takes as its language: 0 gives "xml", 1 gives
// "javascript".
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> kLanguages = {Key("xml", 0, kAttrKeyDefault), Key("javascript", 1)};
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> kThemes = {Key("xq-dark", 0, kAttrKeyDefault), Key("xq-light", 1)};

// Sends one configuration message to every registered device that takes messages, in table order.
void OfferToEveryDevice(short message, APP_PREFS_FILES* record) {
    // Held for the whole loop, so the table being walked stays alive while the handlers run.
    const std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> table = GetDeviceTableSnapshot();
    if (!table || !table->present) return;
    for (const CONTROL_DEVICE& slot : table->slots) {
        if (!(slot.flags & 1) || slot.DeviceMessages == nullptr) continue;
        // Just the argument block is new for each device. Its context points every handler at the
        // same record, so what one handler changes there the next one sees.
        DEVICE_MESSAGE_ARGS args;
        args.context = record;
        slot.DeviceMessages(message, &args);
    }
}

// The parser's reason ends "at offset N": the line (from 1) and the offset into the text.
void ErrorPlace(const std::string& error, const std::string& text, int32_t* line, int32_t* offset) {
    *line = 0;
    *offset = 0;
    // The last match counts, in case the reason contains the phrase earlier as well. The 10 added
    // below is the length of "at offset ".
    const size_t at = error.rfind("at offset ");
    if (at == std::string::npos) return;
    const long n = std::strtol(error.c_str() + at + 10, nullptr, 10);
    // An offset equal to the size is accepted, since an error can lie at the very end of the text.
    // Anything beyond leaves both results 0, and this bound is what keeps the caller's substr from
    // throwing.
    if (n < 0 || static_cast<size_t>(n) > text.size()) return;
    *offset = static_cast<int32_t>(n);
    *line = 1;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        if (text[i] == '\n') ++(*line);
}

// Parses the text and offers the document to the devices. A parse failure ends the run before a
// device has seen anything, and its reason goes into the reply only when debug is set.
void RunXMLScript(const std::string& text, bool debug, std::FILE* stream) {
    platform::plist::XmlDocument document;
    std::string error;
    if (!platform::plist::ParseXmlDocument(text, document, error)) {
        if (debug) {
            int32_t line = 0, offset = 0;
            ErrorPlace(error, text, &line, &offset);
            // Cut before escaping, so that the cut cannot fall inside an HTML entity.
            if (error.size() > 255) error.resize(255);
            const std::string context = text.substr(static_cast<size_t>(offset), 50);
            // Inside the debug frame the texts are escaped: the script is the sender's text.
            std::fprintf(stream, "Parse failed: %s line=%d errorLocation=%d %s\n", HTMLEscape(error).c_str(), line, offset,
                         HTMLEscape(context).c_str());
        }
        return;
    }
    APP_PREFS_FILES record(0, 0, nullptr, nullptr, nullptr);
    // The record owns the document from here on; the local one has been moved from and must not be
    // read again.
    record.xmlTree = std::make_unique<platform::plist::XmlDocument>(std::move(document));
    record.debugTrace = debug ? 1 : 0;
    if (debug) {
        // The trace is written before the devices run, so in the reply it precedes whatever they
        // report. The callback finds the stream through userData.
        XML_TREE_LEVEL_PATH walk;
        walk.callback = &WriteXMLToHTMLProcessAttributes;
        walk.userData = stream;
        WalkChildTree(&walk, record.xmlTree->children);
    }
    // The devices read the document; the parameter copy writes its report into the reply.
    record.writeStream = stream;
    OfferToEveryDevice(kDeviceMsgApplyConfig, &record);
    record.writeStream = nullptr;
    // Set once the handlers have returned. Several runs before the next idle pass fold into one
    // redraw.
    gRedrawDevices.store(true);
}


// The panel: which of the ten scripts are stored, and the web server's status line.
constexpr const char* kPanelPage = "orvws/config_scripts.html";
// Draws on message 1 when given a rectangle. With scripts 1 and 4 stored the lines read "Scripts
// stored 2 of 10" and "Stored: 1 4"; count++ yields the old count, so the first number gets no
// space before it.
short ConnectionPane(short message, const UTMessage& m) {
    if (message != 1 || !m.rect) return 0;
    std::string stored;
    int count = 0;
    {
        // The lock covers the scan alone; the drawing below works on the local copies. Empty texts
        // and the placeholder count as not stored.
        std::lock_guard<std::mutex> lock(gScriptsLock);
        for (size_t i = 0; i < gScripts.size(); ++i)
            if (gScripts[i] && !gScripts[i]->empty() && *gScripts[i] != "No text") {
                stored += (count++ ? " " : "") + std::to_string(i + 1);
            }
    }
    char first[64];
    std::snprintf(first, sizeof first, "Scripts stored %d of %d", count, kConfigScripts);
    const std::string second = count ? "Stored: " + stored : std::string("No script stored");
    DrawServerPanelLines(m.rect, first, second.c_str(), "Run one with ?doconfigscript=N");
    return 0;
}
// Message 3 opens the page and needs no rectangle, unlike the drawing on message 1.
short StatusPane(short message, const UTMessage& m) {
    if (message == 1 && m.rect) DrawServerPanelStatus(m.rect, WebServerStatusLine().c_str());
    if (message == 3) OpenUpOrvws(kPanelPage);
    return 0;
}
short CurrentInstance(short, short) { return 0; }
short PanelUpdate(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short, short) { return 0; }
// Has static storage because the registered device record points at its window member.
SERVER_PANEL gPanel(kBackupPanel, ConnectionPane, StatusPane, CurrentInstance, PanelUpdate);

}  // namespace

// The caller shares ownership of the text and may go on using it while a post replaces the slot. A
// number outside 1..10 gives null, just as an unset slot does.
std::shared_ptr<const std::string> GetConfigScript(int32_t number) {
    if (number < 1 || number > kConfigScripts) return nullptr;
    std::lock_guard<std::mutex> lock(gScriptsLock);
    return gScripts[static_cast<size_t>(number - 1)];
}

// Writes one line: the path down to the current level, then the attribute. Levels "prefs" with
// index 0 and "device" with index 2, name "id" and value "5" give "prefs 0/device 2/id='5'".
void WriteXMLToHTMLProcessAttributes(XML_TREE_LEVEL_PATH* state, const char* name, const char* value) {
    if (state == nullptr) return;
    auto* stream = static_cast<std::FILE*>(state->userData);
    if (stream == nullptr) return;
    std::string line;
    // The current level is included, hence <=. The second bound stops a deeper walk from indexing
    // at kXmlTreeLevels or beyond.
    for (int L = 0; L <= state->currentLevel && L < kXmlTreeLevels; ++L) {
        line += HTMLEscape(state->levels[static_cast<size_t>(L)].text);
        line += ' ' + std::to_string(state->levels[static_cast<size_t>(L)].childIndex) + '/';
    }
    line += HTMLEscape(name ? name : "") + "='" + HTMLEscape(value ? value : "") + "' \n";
    std::fwrite(line.data(), 1, line.size(), stream);
}

uint8_t ProcessDoConfigScriptCommand(const char* command, std::FILE* stream) {
    if (command == nullptr || stream == nullptr) return 0;
    const bool debug = ContainsNoCaseText(command, "&debug=true");
    // Closed again at the end of the function. A return added in between would leave the frame
    // open in the reply.
    if (debug) std::fprintf(stream, "<pre>");
    long n = 0;
    const char* equals = std::strchr(command, '=');
    char* end = nullptr;
    // Reads the number after the first "=": "?doconfigscript=3&debug=true" gives 3, as strtol
    // stops at "&". With no digits end stays at the start, and nothing is run.
    if (equals) n = std::strtol(equals + 1, &end, 10);
    if (equals && end != equals + 1 && n >= 1 && n <= kConfigScripts) {
        std::fprintf(stream, "backup script %ld\n", n);
        // Held until the run is over, so a post that replaces the slot meanwhile does not free the
        // text; scriptText below is a bare pointer into it.
        const std::shared_ptr<const std::string> script = GetConfigScript(static_cast<int32_t>(n));
        if (script) {
            // The text must begin with the prefix exactly; a leading blank makes it match neither
            // kind, and then the reply has just the heading line. compare limits itself to the
            // text's length, so a shorter or empty text is simply unequal.
            if (script->compare(0, 6, "<prefs") == 0) {
                RunXMLScript(*script, debug, stream);
            } else if (script->compare(0, 12, "//javascript") == 0) {
                // Offered to the devices as text; none of them evaluates it.
                APP_PREFS_FILES record(0, 0, nullptr, nullptr, nullptr);
                record.debugTrace = debug ? 1 : 0;
                record.scriptText = script->c_str();
                OfferToEveryDevice(kDeviceMsgConfigLine, &record);
            }
        }
    }
    if (debug) std::fprintf(stream, "</pre>");
    return 0;
}

int32_t ProcessMainTextPostInput(const char*, std::FILE*, int32_t length, const char* body) {
    if (body == nullptr || length <= 0) return 0;
    int number = 0, offset = -1;
    // %n stores how much was read up to and including "=" and is not counted in the result.
    // "updateconfigscript_3=" gives number 3 and offset 21; without the "=" the offset stays -1.
    // The scan reads a C string, so the body must be terminated as well as have a length.
    if (std::sscanf(body, "updateconfigscript_%d=%n", &number, &offset) != 1 || offset < 0) return 0;
    // An offset beyond the length would make the subtraction below negative and, as size_t, huge.
    if (number < 1 || number > kConfigScripts || offset > length) return 0;
    const std::string text = PostedFieldText(std::string_view(body + offset, static_cast<size_t>(length - offset)));
    // The file first: when it cannot be written the text is still held until the next start.
    if (!WriteApplicationFile(ScriptFileName(number).c_str(), text))
        ORVWS_LOG("configuration script %d kept in memory only\n", number);
    SetScript(number - 1, std::make_shared<const std::string>(text));
    gPanel.MarkChanged();
    ORVWS_LOG("configuration script %d stored (%zu bytes)\n", number, text.size());
    return 0;
}

// Writes run buttons for the scripts, one form per script and the live configuration. The field
// name updateconfigscript_N is what ProcessMainTextPostInput scans for, so the two must change
// together.
int32_t ProcessRemoteMainBackupCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    // Must come before the editors below: their inline scripts use the CodeMirror object that this
    // loads.
    Add_CodeMirror_Style_sheets_Editor_To_Stream(stream);
    std::fprintf(stream, "<h2><span class=\"in\">Configuration Scripts</span></h2>");
    for (int n = 1; n <= kConfigScripts; ++n)
        std::fprintf(stream,
                     "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/?doconfigscript=%d'\"><b>Do "
                     "Script %d</b></button>",
                     n, n);
    for (int n = 1; n <= kConfigScripts; ++n) {
        std::fprintf(stream, "\n<h2><span class=\"in\">Script %d</span></h2>\n", n);
        std::fprintf(stream, "\n<form action=\"/forms/configscript\" method=\"post\" enctype=\"text/plain\">\n");
        // HTML drops a line break directly after the opening tag, so the one written here does not
        // become part of the script.
        std::fprintf(stream, "<textarea rows=\"20\" cols=\"120\" id=\"mainscript_%d\" name=\"updateconfigscript_%d\">\n", n, n);
        const auto text = GetConfigScript(n);
        DumpStringToOutputStream(0, text ? text->c_str() : nullptr, stream);
        // No line break before the end tag: the browser would post it back as part of the text,
        // and every unchanged save would add one.
        std::fprintf(stream, "</textarea>\n<p></p>\n<input type=\"submit\" value=\"Update Script %d\" />\n</form>\n", n);
        char id[32];
        std::snprintf(id, sizeof id, "mainscript_%d", n);
        // Follows the text area because the inline script runs as soon as the browser reaches it
        // and looks the element up by this id. Language 1 is "javascript" and theme 0 "xq-dark",
        // for documents too.
        Add_CodeMirror_Instances_Editor_To_Stream(stream, id, 1, 0, false);
        std::fprintf(stream,
                     "<button style=\"width:65;height:65\" "
                     "onClick=\"window.location='/commands/?doconfigscript=%d&debug=true'\"><b>Debug Script "
                     "%d</b></button><hr />",
                     n, n);
    }
    std::fprintf(stream, "<h2><span class=\"in\">live config</span></h2><textarea rows=\"20\" cols=\"120\" id=\"currentconfig\" >");
    // The live document goes through a buffer so that it can be escaped into the text area.
    char* buffer = nullptr;
    size_t size = 0;
    if (std::FILE* memory = open_memstream(&buffer, &size)) {
        ProcessCurrentXMLConfig(memory);
        // open_memstream brings buffer and size up to date on a flush or close, so the close must
        // come before they are read.
        std::fclose(memory);
        WriteEscapedToStream(stream, std::string_view(buffer, size));
    }
    // The memory belongs to the caller and outlives the closed stream.
    std::free(buffer);
    std::fprintf(stream, "</textarea><p></p>");
    return 0;
}

// Links a sheet for each name in kThemes; a theme added there needs its sheet here as well.
void Add_CodeMirror_Style_sheets_Editor_To_Stream(std::FILE* stream) {
    if (stream == nullptr) return;
    std::fputs("<link rel=\"stylesheet\" href=\"Scripts/codemirror-4_4-small/lib/codemirror.css\" >\n"
               "<link rel=\"stylesheet\" href=\"Scripts/codemirror-4_4-small/theme/xq-dark.css\" >\n"
               "<link rel=\"stylesheet\" href=\"Scripts/codemirror-4_4-small/theme/xq-light.css\" >\n"
               "<link rel=\"stylesheet\" href=\"Scripts/codemirror-4_4-small/addon/dialog/dialog.css\" >\n"
               "<script src=\"Scripts/codemirror-4_4-small/codemirror-compressed.js\" ></script>\n",
               stream);
}

// Turns the two values into names through the key tables, so 0 and 0 give mode "xml" and theme
// "xq-dark". The id goes into the script unchanged and must be a plain identifier.
void Add_CodeMirror_Instances_Editor_To_Stream(std::FILE* stream, const char* textAreaId, int32_t language, int32_t theme,
                                              bool readOnly) {
    if (stream == nullptr || textAreaId == nullptr) return;
    char options[512];
    std::snprintf(options, sizeof options,
                  "\t\t\tlineNumbers: true, \t\t\tmode: \"%s\", \t\t\ttheme: \"%s\", \t\t\tlineWrapping: true, \t\t\tfoldGutter: "
                  "true,\t\t\treadOnly: %s,\t\t\tgutters: [ \"CodeMirror-linenumbers\", \"CodeMirror-foldgutter\" ]\t\t\t",
                  GetAutoInitAtrributeValueStringFromValue(&GetTextAreaLanguagesAutoInit, language),
                  GetAutoInitAtrributeValueStringFromValue(&GetTextAreaThemesAutoInit, theme), readOnly ? "true" : "false");
    // Each call declares the same var, which JavaScript allows; after several calls the name
    // refers to the last editor.
    std::fprintf(stream, "<script>\nvar myCodeMirror  = CodeMirror.fromTextArea( document.getElementById( \"%s\" ), { %s } );\n</script>\n",
                 textAreaId, options);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetTextAreaLanguagesAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kLanguages.size();
    return kLanguages.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetTextAreaThemesAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kThemes.size();
    return kThemes.data();
}

int32_t DumpStringToOutputStream(long, const char* text, std::FILE* stream) {
    if (text == nullptr || text[0] == 0 || stream == nullptr) return 0;
    // Escaped in full: a stored script shown in a page must never become markup of the page.
    WriteEscapedToStream(stream, text);
    return 0;
}

// Registers the panel. The device itself is registered by the callback handed over here.
short MakeWebBackupScriptRemoteControlWindow() {
    return RegisterControlPanel(kBackupPanel, 1, "Backup/http server#www#http#backup script web server",
                                InitWebBackupScriptRemoteDevice);
}

void InitWebBackupScriptRemoteDevice() {
    short n = GetNumberControlPanelDevices(kBackupPanel);
    if (n > 1) n = 1;
    // Stored before the device is registered, so the message handler finds the count in place from
    // its first message on.
    numBackup.store(n);
    if (n <= 0) return;
    CONTROL_DEVICE record{};
    record.ControlOut = BackupControl;
    record.DeviceString = BackupDeviceString;
    record.DeviceMessages = BackupDeviceMessages;
    record.commandCount = 1;
    record.deviceNumber = kBackupDevice;
    record.window = &gPanel.window;
    RegisterDevice(kBackupDevice, &record, 0);
    OpenServerPanel(&gPanel);
}

// The caller's buffer needs at least 14 bytes: 13 characters and the terminator.
char* BackupDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::strcpy(text, "Backup script");
    return text;
}

short BackupControl(THE_SEQ_CUE*) { return 1; }

short BackupDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    const int16_t instances = numBackup.load();
    switch (message) {
    case kDeviceMsgLoadSettings:
        for (int16_t i = 0; i < instances; ++i) {
            for (int32_t j = 0; j < kConfigScripts; ++j) {
                int16_t flags = gRemoteFlags.load();
                if (GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "backupscript/remoteFlags", i, j, 2, &flags))
                    gRemoteFlags.store(flags);
                std::string text;
                // A file that cannot be read leaves the slot alone, so loading again does not lose
                // a text held only in memory.
                if (ReadApplicationFile(ScriptFileName(j + 1).c_str(), &text, kMaxScriptFile))
                    SetScript(j, std::make_shared<const std::string>(std::move(text)));
                // After this the slot is set in every case. The placeholder begins like neither
                // kind of script, so running it reaches no device.
                if (!GetConfigScript(j + 1)) SetScript(j, std::make_shared<const std::string>("No text"));
                gPanel.MarkChanged();
            }
        }
        break;
    case kDeviceMsgShutDown:
    case kDeviceMsgSaveSettings:
        for (int16_t i = 0; i < instances; ++i)
            for (int32_t j = 0; j < kConfigScripts; ++j)
                SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "backupscript/remoteFlags", i, j, gRemoteFlags.load());
        break;
    case kDeviceMsgApplyConfig:
        // The document's parameter copy between machines (its "copy" element), reported into the
        // script's reply.
        if (args && instances > 0) CopyBackupParamters(static_cast<APP_PREFS_FILES*>(args->context));
        break;
    default:
        // 9 (a script in another language) is accepted and not acted on.
        break;
    }
    return 0;
}

void ConfigScriptsIdle(short) {
    // Reads and clears in one step: a script that finishes just afterwards sets the flag again for
    // the next pass.
    if (!gRedrawDevices.exchange(false)) return;
    if (platform::ToolboxStarted()) WDRedrawWindow(kDevicesWindowID);
}

}  // namespace orv
