/*
 * Gives the control code callable entries into subsystems that may not have registered themselves,
 * so that callers need no test before each call. The constructors here tie entries to fallback
 * functions, which log the entry's name once and do nothing more. Callers reach the single
 * instance of each table through its accessor, and an owner fills the same instance. The
 * logged-once flags belong to the fallback functions and not to the tables, so ResetControlSeams
 * does not clear them: an entry that has already been reported stays silent for the rest of the
 * process.
 */
#include "control/control_seams.h"

#include <atomic>

#include "core/logs.h"

namespace orv {
namespace {

// One start-up log line per missing entry, the first time it is called.
#define ORV_CONTROL_SEAM_SAY_ONCE(NAME)                                                                \
    do {                                                                                               \
        static std::atomic<bool> said{false};                                                          \
        if (!said.exchange(true))                                                                      \
            printToLog(kLogWrite, kLogStartup, 0, 0, "control: %s is not available (nothing registered)", \
                       NAME);                                                                          \
    } while (0)

// Each expansion of the macro has its own static flag, so one fallback's line does not silence
// another's. The exchange is atomic, so two threads arriving together still write one line. Keep
// the text equal to the entry name given in the constructor below.
void NoMixDMXInput() { ORV_CONTROL_SEAM_SAY_ONCE("RegisterMixDMXInput"); }
void NoWebMetaCommand(const char*, WebMetaCommandHandler, int32_t) { ORV_CONTROL_SEAM_SAY_ONCE("AddWebMetaCommand"); }
void NoMenuPrologue(std::FILE*, int32_t, int32_t, int32_t, int32_t, int32_t) {
    ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuPrologue");
}
void NoMenuItem(std::FILE*, int32_t, int32_t, int32_t, const char*) { ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuItem"); }
void NoMenuEpilogue(std::FILE*) { ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuEpilogue"); }
void NoButton(std::FILE*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*) {
    ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLDeviceCommandButton");
}
void NoCommandsList(const char*, std::FILE*) { ORV_CONTROL_SEAM_SAY_ONCE("ProcessWebControllerCommandsList"); }
void NoTransport(int16_t, int32_t) { ORV_CONTROL_SEAM_SAY_ONCE("DoTransportButtons"); }
void NoSMPTEParam(int16_t, int16_t, bool, int32_t) { ORV_CONTROL_SEAM_SAY_ONCE("SetSMPTEParamFromDMXInput"); }
// The answer 0 means the cue was not changed, so a caller has nothing to store or redraw when no
// editor is registered.
short NoMidiEditor(THE_SEQ_CUE*, void*) {
    ORV_CONTROL_SEAM_SAY_ONCE("EditStandardMidiType");
    return 0;
}
void NoKeys(std::FILE*, const char*, const char* const*, int32_t) {
    ORV_CONTROL_SEAM_SAY_ONCE("WriteInlineJavascriptPreferenceKeys");
}

}  // namespace

ControlMixSeam::ControlMixSeam()
    : SeamTable("ControlMix", Subsystem::Control), RegisterMixDMXInput{this, "RegisterMixDMXInput", &NoMixDMXInput} {}

// The SeamTable base is constructed before the members, so it is ready when each entry receives
// this. A fallback must have the exact parameter list of its entry in the header, unnamed
// parameters included.
ControlWebSeam::ControlWebSeam()
    : SeamTable("ControlWeb", Subsystem::Control),
      AddWebMetaCommand{this, "AddWebMetaCommand", &NoWebMetaCommand},
      InsertHTMLCustomMenuPrologue{this, "InsertHTMLCustomMenuPrologue", &NoMenuPrologue},
      InsertHTMLCustomMenuItem{this, "InsertHTMLCustomMenuItem", &NoMenuItem},
      InsertHTMLCustomMenuEpilogue{this, "InsertHTMLCustomMenuEpilogue", &NoMenuEpilogue},
      InsertHTMLDeviceCommandButton{this, "InsertHTMLDeviceCommandButton", &NoButton},
      ProcessWebControllerCommandsList{this, "ProcessWebControllerCommandsList", &NoCommandsList},
      WriteInlineJavascriptPreferenceKeys{this, "WriteInlineJavascriptPreferenceKeys", &NoKeys} {}

ControlTransportSeam::ControlTransportSeam()
    : SeamTable("ControlTransport", Subsystem::Control), DoTransportButtons{this, "DoTransportButtons", &NoTransport} {}

ControlTimecodeSeam::ControlTimecodeSeam()
    : SeamTable("ControlTimecode", Subsystem::Control),
      SetSMPTEParamFromDMXInput{this, "SetSMPTEParamFromDMXInput", &NoSMPTEParam} {}

ControlMidiEditorSeam::ControlMidiEditorSeam()
    : SeamTable("ControlMidiEditor", Subsystem::Control), EditStandardMidiType{this, "EditStandardMidiType", &NoMidiEditor} {}

namespace {
// One instance of each table for the process; made before main, so the seam map lists them all.
ControlMixSeam gMix;
// The entries of this table and of gStats are set up in the header with a name and no fallback
// function, so none of the log lines above belongs to them.
ControlPixelMapSeam gPixelMap;
ControlWebSeam gWeb;
ControlStatsSeam gStats;
ControlTransportSeam gTransport;
ControlTimecodeSeam gTimecode;
ControlMidiEditorSeam gMidiEditor;
}  // namespace

ControlMixSeam& ControlMix() { return gMix; }
ControlPixelMapSeam& ControlPixelMap() { return gPixelMap; }
ControlWebSeam& ControlWeb() { return gWeb; }
ControlStatsSeam& ControlStats() { return gStats; }
ControlTransportSeam& ControlTransport() { return gTransport; }
ControlTimecodeSeam& ControlTimecode() { return gTimecode; }
ControlMidiEditorSeam& ControlMidiEditor() { return gMidiEditor; }

// A table added above needs its own line here, or what one test registers stays in place for the
// next.
void ResetControlSeams() {
    gMix.Reset();
    gPixelMap.Reset();
    gWeb.Reset();
    gStats.Reset();
    gTransport.Reset();
    gTimecode.Reset();
    gMidiEditor.Reset();
}

}  // namespace orv
