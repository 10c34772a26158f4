// Configuration scripts: ten numbered scripts kept beside the application ("configscript_N.xml"),
// edited on the "$TZBK" page, stored by the form "configscript" and run by "?doconfigscript=N".
// A script that begins "<prefs" is a configuration document handed to every device (message 7);
// one that begins "//javascript" is offered to every device as text (message 9), and no device
// evaluates it. The backup-script device (84) loads the scripts and keeps its flags. Also the
// code-editor pieces the file editor pages share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/attrkeys.h"
#include "devices/framework/device_table.h"

namespace orv {

struct XML_TREE_LEVEL_PATH;

constexpr int32_t kConfigScripts = 10;

// Runs the script named in the command text ("?doconfigscript=N", "&debug=true" adds a trace);
// writes the reply's body. Always 0.
uint8_t ProcessDoConfigScriptCommand(const char* command, std::FILE* stream);
int32_t ProcessMainTextPostInput(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessRemoteMainBackupCommand(const char* tag, std::FILE* stream);
void WriteXMLToHTMLProcessAttributes(XML_TREE_LEVEL_PATH* state, const char* name, const char* value);

// Script N (1..10) as held now; null when unset.
std::shared_ptr<const std::string> GetConfigScript(int32_t number);

void Add_CodeMirror_Style_sheets_Editor_To_Stream(std::FILE* stream);
void Add_CodeMirror_Instances_Editor_To_Stream(std::FILE* stream, const char* textAreaId, int32_t language, int32_t theme,
                                              bool readOnly);
const PREFS_ATTRIBUTE_KEY_VALUE* GetTextAreaLanguagesAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetTextAreaThemesAutoInit(unsigned long flags, unsigned long* count);
// A stored text into a page (HTML-escaped); nothing for an empty or unset text. Always 0.
int32_t DumpStringToOutputStream(long flags, const char* text, std::FILE* stream);

// The device.
short MakeWebBackupScriptRemoteControlWindow();
void InitWebBackupScriptRemoteDevice();
char* BackupDeviceString(THE_SEQ_CUE* cue, char* text);
short BackupControl(THE_SEQ_CUE* cue);
short BackupDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
// The main thread's idle pass: redraws the devices window after a script changed devices.
void ConfigScriptsIdle(short flags);

}  // namespace orv
