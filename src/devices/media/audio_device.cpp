/*
 * Connects the audio channels to the show program: cue lists, settings, panels and clock sources
 * reach the playback functions through the callbacks that InitCADevice registers. A cue enters at
 * CAControlOut, which carries out its command for each channel in the mask lData5. Most commands
 * act at once, but a Load only notes its path, and CANullProcess opens the file later. A Volume
 * cue starts a fader that CARealTime advances, and UpdateCAFaders copies the fader's value into
 * the channel. LoadSettings brings up the engine and SaveSettings takes it down, so channel state
 * lives between those two messages. The channel count numCA bounds nearly every loop and must be
 * set before the settings are loaded.
 */
#include "devices/media/audio_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/logs.h"
#include "core/util.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/audio_panels.h"
#include "platform/media/sound_resource.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/fileref.h"
#include "sequencer/timed_faders.h"
#include "shell/filedialogs.h"
#include "shell/window/Faders.h"
#include "shell/window/GridList.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

namespace {

// One record of this type per channel, with resource ID 128 + channel index: the fifth channel's
// record is 132.
constexpr long kChannelRecordType = SettingsType("rbVf");
// The two kept types are read by LoadSettings and written back by SaveSettings, so that their
// contents survive from one run to the next.
constexpr long kKeptByteType = SettingsType("rbVz");
constexpr long kKeptBlockType = SettingsType("rbVs");
constexpr size_t kChannelRecordSize = 264;

// Channels in use, 0..kMaxCAChannels, set by InitCADevice. It is atomic because the tick and the
// main thread both read it.
std::atomic<int16_t> numCA{0};
// When the clock chase last located a channel and the idle step last ran.
std::chrono::steady_clock::time_point lastLocate{};
std::chrono::steady_clock::time_point lastIdle{};

// Gives the empty string for a command outside 1..12 and for the unnamed 5 and 8. CACommandString
// relies on that to draw nothing for them, so the table's positions must stay in step with the
// command numbers in CAControlOut.
const char* CommandName(int command) {
    static const char* names[] = {"",     "Stop",   "Play",    "Goto Zero", "Load",     "",        "Goto",
                                  "Volume", "",     "Loop On", "Loop Off",  "Mute On", "Mute Off"};
    return command >= 1 && command <= 12 ? names[command] : "";
}

// Builds a cue aimed at a single channel, so that clock-source calls run through CAControlOut like
// cues from a list. Both the ID and the mask are filled in, but CAControlOut selects by the mask:
// ch 3 gives lData5 = 8.
THE_SEQ_CUE ChannelCue(int16_t ch, int16_t command) {
    THE_SEQ_CUE c{};
    c.DeviceType = kCAChannelDevice;
    c.DeviceID = ch;
    c.Command = command;
    c.lData5 = static_cast<int32_t>(1u << ch);
    return c;
}

// Reads every channel's record first, then sets up the engine and its buffers, and only then opens
// the files the records named. A missing record leaves its channel as it was.
void LoadSettings() {
    APP_CA& app = AppCA();
    bool warn = false;
    for (int ch = 0; ch < numCA.load(); ++ch) {
        ONE_CA_CHANNEL& c = app.channels[static_cast<size_t>(ch)];
        SettingsBlock block = LoadSettingsResource(kChannelRecordType, static_cast<short>(128 + ch));
        if (!block) continue;
        // A record of another length is not read even in part, since its fields could sit at other
        // offsets. The channel gets a middling volume instead, and one warning after the loop
        // covers all such records.
        if (block->size() == kChannelRecordSize) {
            GetCAChannelRecord(block->data(), &c);
        } else {
            c.volume.store(255);
            warn = true;
        }
    }
    if (warn) SettingsNotLoaded("Core Audio Options");
    // The record holds two bytes, of which the first carries the value and the second is written
    // as 0. It is read back as signed, so a stored 0xFF becomes -1.
    if (SettingsBlock b = LoadSettingsResource(kKeptByteType, 128); b && b->size() == 2)
        app.keptByte = static_cast<int8_t>((*b)[0]);
    if (SettingsBlock b = LoadSettingsResource(kKeptBlockType, 128); b && b->size() == sizeof app.keptBlock)
        std::memcpy(app.keptBlock, b->data(), sizeof app.keptBlock);
    SetupCoreAudioPlayback();
    AllocateCAPlaybackBuffers();
    for (int16_t ch = 0; ch < numCA.load(); ++ch) {
        ONE_CA_CHANNEL& c = app.channels[static_cast<size_t>(ch)];
        if (!c.file.empty()) {
            const bool loaded = LoadABitOfAudio(ch, c.file) != 0;
            InitPrintfDEBUG_INIT("CA channel %d: %s %s\n", ch + 1, c.file.c_str(), loaded ? "loaded" : "not loaded");
            // A path that did not load is dropped, so the channel shows no file and its next saved
            // record has an empty path.
            if (!loaded) c.file.clear();
        }
        // The fader has to learn the loaded volume as well: UpdateCAFaders stores the fader's
        // current value over the channel's volume, so the two must start out equal.
        if (app.faders) PresetOneFader(app.faders.get(), ch, c.volume.load());
        c.fileChanged.store(1);
    }
}

// Answers the shut-down message: writes what LoadSettings reads, with the same types, IDs and
// sizes, and then stops the engine. A change to a record's layout has to be made on both sides.
void SaveSettings() {
    APP_CA& app = AppCA();
    for (int ch = 0; ch < numCA.load(); ++ch) {
        auto block = std::make_unique<std::vector<uint8_t>>(kChannelRecordSize, 0);
        PutCAChannelRecord(app.channels[static_cast<size_t>(ch)], block->data());
        UpdateSettingsResource(std::move(block), kChannelRecordType, static_cast<short>(128 + ch));
    }
    auto kept = std::make_unique<std::vector<uint8_t>>(2, 0);
    (*kept)[0] = static_cast<uint8_t>(app.keptByte);
    UpdateSettingsResource(std::move(kept), kKeptByteType, 128);
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(app.keptBlock, app.keptBlock + sizeof app.keptBlock),
                           kKeptBlockType, 128);
    // Stopping the engine clears each device's started flag, after which appIOProc no longer calls
    // the mixer. Only then is the channels' playback shut down.
    StopCoreAudioPlayback();
    ShutDownCAPlayback();
}

}  // namespace

APP_CA& AppCA() {
    static APP_CA app;
    return app;
}

// The returned pointer goes into the single APP_CA and stays valid for the whole run. Callers must
// expect null, also for an index below 32 that is not in use.
ONE_CA_CHANNEL* GetCAChannel(int n) {
    if (n < 0 || n >= numCA.load() || n >= kMaxCAChannels) return nullptr;
    return &AppCA().channels[static_cast<size_t>(n)];
}

int16_t GetNumCA() { return numCA.load(); }

// Only registers the panel kind and hands over InitCADevice as its set-up function; devices are
// registered when that function runs.
short MakeCoreAudioWindow() {
    return RegisterControlPanel(kCAPanelKind, kMaxCAChannels,
                                "Audio playback# #multichannel audio#For playing back audio files# #playback", InitCADevice);
}

// Takes the channel count from the number of panel instances, then registers the master as one
// unit and the channels as n units. With no instance neither device is registered, and the zero in
// numCA keeps the channel loops empty.
void InitCADevice() {
    const short n = std::min<short>(ControlPanelInstanceCount(kCAPanelKind, kMaxCAChannels), kMaxCAChannels);
    numCA.store(n);
    if (n == 0) return;
    CONTROL_DEVICE master{};
    master.DeviceString = CAMasterDeviceString;
    master.DeviceMessages = CAMasterDeviceMessages;
    master.commandCount = kCACommandCount;
    master.window = CAMasterWindowDef();
    RegisterDevice(kCAMasterDevice, &master, 1);
    APP_CA& app = AppCA();
    // The fader set is made once, for all 32 possible channels, so a later call with another count
    // keeps it and any channel index fits.
    if (!app.faders) app.faders = CreateAUTOFADE(nullptr, UpdateCAFaders, kMaxCAChannels);
    CONTROL_DEVICE d{};
    d.ControlOut = CAControlOut;
    d.CommandString = CACommandString;
    d.DeviceString = CADeviceString;
    d.EditType = CAEditType;
    d.SpecialData = CASpecialData;
    d.NullProcess = CANullProcess;
    d.RealTimeProcess = CARealTime;
    d.DeviceMessages = CADeviceMessages;
    d.commandCount = kCACommandCount;
    d.window = CAChannelWindowDef();
    RegisterDeviceWithUnits(kCAChannelDevice, &d, n);
    // Guards against opening the panels a second time should this function run again in the same
    // program run.
    static bool opened = false;
    if (!opened) {
        opened = true;
        OpenCAPanel(CAMasterWindowDef());
        OpenCAPanel(CAChannelWindowDef());
    }
    printToLog(kLogWrite, kLogStartup, 0, 0, "Audio playback: %d channels", n);
}

// The one place where commands act on channels. It answers 1 in every case, also for a null cue,
// an empty mask or a command it does not know, so the return value says nothing about success.
short CAControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    const uint32_t mask = static_cast<uint32_t>(cue->lData5);
    for (int16_t ch = 0; ch < numCA.load(); ++ch) {
        // Bit 0 is the first channel: a mask of 5 (binary 101) runs the command on channels 0 and
        // 2. Bits at or above numCA are ignored.
        if ((mask & (1u << ch)) == 0) continue;
        switch (cue->Command) {
            case 1: StopPlayback(ch); break;
            case 2: StartPlayback(ch); break;
            case 3: CARewindToZero(ch); break;
            case 4: {
                const auto* spec = static_cast<const FILE_SPEC*>(cue->SpecialCueData);
                // A Load cue without a file leaves the channel untouched; it even goes on playing.
                if (spec == nullptr) break;
                StopPlayback(ch);
                CARewindToZero(ch);
                ONE_CA_CHANNEL& c = AppCA().channels[static_cast<size_t>(ch)];
                // The path and its flag are set under the mutex because CANullProcess copies the
                // path on the main thread. Opening the file here would hold up the tick.
                std::lock_guard lock(c.pendingMutex);
                c.pendingFile = spec->path();
                c.loadPending.store(1);
                break;
            }
            case 5: AppCA().command5Mark.store(1); break;
            case 6: CAGotoTime(ch, cue->CueEnd); break;
            // For a Volume cue, CueEnd is the length of the fade and not a position, while a Goto
            // cue uses the same field as the place to go to.
            case 7: FadeOnChannel(ch, cue->Data1, &cue->CueEnd); break;
            case 9: SetCALooping(ch, 1); break;
            case 10: SetCALooping(ch, 0); break;
            case 11: SetCAMuted(ch, 1); break;
            case 12: SetCAMuted(ch, 0); break;
            default: break;
        }
    }
    return 1;
}

// Full volume 512 gives "0.0db" and 256 gives 20 * log10(0.5), shown as "-6.0db". A volume of 0
// has no finite logarithm and prints as "-infdb".
std::string CAVolumeText(int32_t volume) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fdb", 20.0 * std::log10(static_cast<double>(volume) / 512.0));
    return text;
}

// Each channel adds its number and a plus sign, and the last plus is taken off again. Only
// channels below numCA count, so a mask with nothing but higher bits also reads "No tracks".
std::string CAChannelsText(const THE_SEQ_CUE& cue) {
    std::string s;
    for (int ch = 0; ch < numCA.load(); ++ch) {
        if (static_cast<uint32_t>(cue.lData5) & (1u << ch)) s += std::to_string(ch + 1) + "+";
    }
    if (s.empty()) return "No tracks";
    s.pop_back();
    return s;
}

CA_CELL_PARTS CACommandCellParts(short width, short command) {
    // The cue list opens its command column about 113 pixels wide: there the name, the level and
    // a short fade time share it (a Volume cue's name shortened to "Vol"), so that each can be
    // read and clicked without widening it.
    if (width >= 260) return CA_CELL_PARTS{64, 114};
    // In a cell 113 wide the name takes pixels 0 to 30, the level 30 to 76 and the fade time the
    // remaining 37. CACommandString draws by these limits and CAEditType tests clicks against
    // them, so both must keep asking this function.
    if (command == 7) return CA_CELL_PARTS{30, 76};
    return CA_CELL_PARTS{48, 48};
}

// Time codes here count 120 frames to the second: 1 minute, 2 seconds and 60 frames give "62.5s".
// From 1000 seconds on it switches to whole minutes, so 1000 seconds reads "17m" and the text
// still fits the narrow cell.
std::string CAShortTimeText(const ENCODED_SMPTE_FRAME& t) {
    const double seconds = double(t.hours) * 3600 + double(t.mins) * 60 + t.secs + t.frames / 120.0;
    char text[32];
    if (seconds < 1000) std::snprintf(text, sizeof text, "%.1fs", seconds);
    else std::snprintf(text, sizeof text, "%.0fm", seconds / 60);
    return text;
}

// Works in two ways. While a grid cell is being drawn it paints the parts itself and returns null;
// otherwise it writes just the command's name into the buffer, which must hold 64 characters. An
// unnamed command leaves the buffer as it came.
char* CACommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr) return buffer;
    const char* name = CommandName(cue->Command);
    if (name[0] == 0) return buffer;
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        const short width = static_cast<short>(item->cell.Width());
        const CA_CELL_PARTS parts = CACommandCellParts(width, cue->Command);
        // Only the wide layout has a command part of 64, so this value tells the two layouts
        // apart. Changing it in CACommandCellParts means changing it here.
        const bool wide = parts.command == 64;
        GenericCommandStringDraw(item, 1, 0xff000000, 0xffc8c8c8, 0, parts.command, wide || cue->Command != 7 ? name : "Vol");
        char detail[300] = "";
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d:%03d", cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs,
                      cue->CueEnd.frames);
        if (cue->Command == 4) {
            const auto* spec = static_cast<const FILE_SPEC*>(cue->SpecialCueData);
            if (spec != nullptr) std::snprintf(detail, sizeof detail, "%.255s ...", spec->name.c_str());
            else std::snprintf(detail, sizeof detail, "No audiofile ...");
        } else if (cue->Command == 6) {
            std::snprintf(detail, sizeof detail, "%s", time);
        } else if (cue->Command == 7) {
            if (wide) {
                std::snprintf(detail, sizeof detail, "%s Fade time %s", CAVolumeText(cue->Data1).c_str(), time);
            } else {
                // The level over the part a click drags, the fade time over the part a click types it.
                GenericCommandStringDraw(item, 1, 0xff000000, 0xffe0e0e0, parts.command, parts.level - parts.command,
                                         CAVolumeText(cue->Data1).c_str());
                GenericCommandStringDraw(item, 1, 0xff000000, 0xffd0d8e0, parts.level, std::max<short>(0, width - parts.level),
                                         CAShortTimeText(cue->CueEnd).c_str());
                return nullptr;
            }
        }
        // The detail fills what the name leaves: 260 - 64 = 196 pixels in the wide layout, or 113
        // - 48 = 65 in a cell 113 wide. The narrow Volume cue has already returned with its two
        // parts drawn.
        if (detail[0] != 0)
            GenericCommandStringDraw(item, 1, 0xff000000, 0xffe0e0e0, parts.command,
                                     wide ? 260 - parts.command : std::max<short>(0, width - parts.command), detail);
        return nullptr;
    }
    std::snprintf(buffer, 64, "%s", name);
    return buffer;
}

// As in CACommandString, null means the cell was painted here. Drawing shows the channels of the
// mask, while the plain text uses DeviceID + 1, or 1 without a cue.
char* CADeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    if (cue != nullptr && GetCurrentDrawItem() != nullptr) {
        GenericDeviceStringDrawWithIcon(GetCurrentDrawItem(), 1, 0xff000000, 0xffc8c8c8, 5047, CAChannelsText(*cue).c_str());
        return nullptr;
    }
    std::snprintf(buffer, 64, "OSX Audio %d", (cue ? cue->DeviceID : 0) + 1);
    return buffer;
}

char* CAMasterDeviceString(THE_SEQ_CUE*, char* buffer) {
    if (buffer != nullptr) std::snprintf(buffer, 64, "OSX Audio");
    return buffer;
}

// Only a Load cue carries special data, a FILE_SPEC. Other commands answer null so that nothing
// treats their pointer as a file.
void* CASpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || cue->Command != 4) return nullptr;
    void* result = FileNameToSpecialCueData(message, cue, text);
    // The device table hands message 4's text to the caller, who frees it.
    if (message == 4) return result ? mystrdup(static_cast<const char*>(result)) : nullptr;
    return result;
}

namespace {

// How far right of the cell's left edge the pointer is (the click that opened the editor).
short ClickOffset(const Rect& cell) {
    // Without a started toolbox or a window behind the port the offset is 0, which CAEditType
    // takes as a click on the command name.
    platform::Port* port = platform::CurrentPort();
    if (!platform::ToolboxStarted() || port == nullptr || port->Owner() == nullptr) return 0;
    return static_cast<short>(port->Owner()->ToLocal(platform::MouseGlobal()).h - cell.left);
}

// The channel cell: " 1" .. " n" with every selected channel check-marked; the chosen one is
// toggled in the mask.
short EditCAPlayback(THE_SEQ_CUE* cue, void* rect) {
    const short n = numCA.load();
    if (n <= 0) return 0;
    // References count from 1, because a result below 1 means that nothing was chosen. The menu
    // opens on the first marked channel, or on channel 1 if none is marked.
    std::vector<PORT_MENU_ITEM> items(static_cast<size_t>(n));
    short first = 0;
    for (short ch = 0; ch < n; ++ch) {
        char text[8];
        std::snprintf(text, sizeof text, " %d", ch + 1);
        PORT_MENU_ITEM& item = items[static_cast<size_t>(ch)];
        item.text = text;
        item.reference = static_cast<uint32_t>(ch + 1);
        item.marked = (static_cast<uint32_t>(cue->lData5) & (1u << ch)) != 0;
        if (item.marked && first == 0) first = static_cast<short>(ch + 1);
    }
    const short chosen = DeviceMenus().PortPopUp(items, first != 0 ? first : 1, rect);
    if (chosen < 1 || chosen > n) return 0;
    // Exclusive-or flips just the chosen bit: with mask 5, choosing channel 3 gives 5 ^ 4 = 1, and
    // choosing it again gives back 5.
    cue->lData5 = static_cast<int32_t>(static_cast<uint32_t>(cue->lData5) ^ (1u << (chosen - 1)));
    return 4;
}

// A time of the cue typed or stepped in place over the cell.
void EditCueTime(ENCODED_SMPTE_FRAME* time, Rect* cell) {
    // The editor works on a copy with its own field types, and the result is written back into the
    // cue once the editor returns.
    SMPTE_FIELDS t{time->hours, time->mins, time->secs, time->frames};
    NewEditSMPTENumber(&t, 0, 46, cell);
    *time = ENCODED_SMPTE_FRAME{t.hours, t.mins, t.secs, t.frames};
}

}  // namespace

short EditLoadTrackInCue(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 0;
    // The movies' open-file dialog; it answers only a file that exists.
    // The dialog opens on the cue's file, so the next sound of a show is one click away.
    FILE_DIALOG_REPLY reply;
    if (const auto* current = static_cast<const FILE_SPEC*>(cue->SpecialCueData); current != nullptr && !current->empty())
        reply.path = current->path();
    if (DoOpenDocument(&reply) != 0 || reply.good == 0 || reply.path.empty()) return 0;
    // A file with no sound to play would make a cue that loads nothing: it is refused here, with
    // an alert and a log line, and the cue keeps its file.
    bool noSound = false;
    std::string why;
    if (platform::MovieSoundExtractor::Open(reply.path, &noSound, &why) == nullptr) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Audio playback: \"%.200s\" has no sound to play (%.100s); the cue keeps its file",
                   reply.path.c_str(), noSound ? "no sound track" : why.c_str());
        DoStandardErrorAlert(0, "This file has no sound to play. The cue keeps its file.");
        return 0;
    }
    const FILE_SPEC spec = FileSpecFromPath(reply.path);
    // The cue holds its file as a raw pointer to a FILE_SPEC allocated here. When it already has
    // one, the contents are replaced in place, which avoids a leak and keeps the pointer
    // unchanged.
    if (cue->SpecialCueData == nullptr) cue->SpecialCueData = std::make_unique<FILE_SPEC>(spec).release();
    else *static_cast<FILE_SPEC*>(cue->SpecialCueData) = spec;
    return 1;
}

// Requests 1 and 7 edit the channel cell and 2 and 8 the command cell, where the click's distance
// from the left edge decides which part is edited. Request 10 sets a Volume cue's level from a
// controller value.
short CAEditType(short request, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    switch (request) {
        case 1:
        case 7: return EditCAPlayback(cue, rect);
        case 2:
        case 8: {
            if (rect == nullptr) return 0;
            Rect cell = *static_cast<Rect*>(rect);
            const short x = ClickOffset(cell);
            const CA_CELL_PARTS parts = CACommandCellParts(static_cast<short>(cell.Width()), cue->Command);
            // A click on the name opens the command list whatever the cue's command is, so this
            // test comes before the switch on the command.
            if (x < parts.command) return EditCommandFromCommandList(cue, rect, request == 8 ? 1 : 0, 0);
            switch (cue->Command) {
                case 4: EditLoadTrackInCue(cue); return 4;
                case 6:
                    cell.left = static_cast<short>(cell.left + parts.command);
                    EditCueTime(&cue->CueEnd, &cell);
                    return 0;
                case 7:
                    if (x < parts.level) {
                        // A level read from a show file may lie outside 0..512: the fader starts in range.
                        int volume = std::clamp<int>(cue->Data1, 0, 512);
                        Rect fader = cell;
                        fader.left = static_cast<short>(cell.left + parts.command);
                        NewEditMovingFader(0, &fader, &volume, 0, 512, nullptr, nullptr);
                        cue->Data1 = static_cast<int16_t>(std::clamp(volume, 0, 512));
                    } else {
                        // The editor opens over the time part; its field takes the room the time needs.
                        cell.left = static_cast<short>(cell.left + parts.level);
                        EditCueTime(&cue->CueEnd, &cell);
                    }
                    return 1;
                default: return 0;
            }
        }
        case 10:
            // A controller value: only a range above nothing scales (a flat range would divide by 0).
            if (cue->InputRange != nullptr && cue->Command == 7) {
                const int range = cue->InputRange[1] - cue->InputRange[0];
                // With a range of 0 to 127 and a value of 64 the level is 64 * 512 / 127 = 258.
                // The clamp keeps the result within the 16 bits of Data1; FadeOnChannel later
                // limits it to 0..512.
                if (range > 0) cue->Data1 = static_cast<int16_t>(std::clamp(cue->InputRange[2] * 512 / range, -32768, 32767));
            }
            return 0;
        default: return 0;
    }
}

// Starts a fade from a tick's cue. The channel number is stored in the fader because
// UpdateCAFaders finds its channel by it. No time at all means zero steps, and a negative time
// starts nothing.
void FadeOnChannel(int16_t ch, int32_t target, const ENCODED_SMPTE_FRAME* time) {
    APP_CA& app = AppCA();
    if (!app.faders || ch < 0 || ch >= kMaxCAChannels) return;
    long steps = 0;
    // A fade counts 40 steps to the second, and 120 frames to the second make 3 frames one step.
    // So 2 seconds and 61 frames give 80 + 20 = 100 steps, the odd frame being dropped.
    if (time != nullptr) steps = (long(time->hours) * 3600 + long(time->mins) * 60 + time->secs) * 40 + time->frames / 3;
    TIMEDCHANGES& fader = app.faders->channels[static_cast<size_t>(ch)];
    fader.channel = ch;
    // Volumes run 0..512; a cue asking more plays at full volume.
    if (steps >= 0) StartGenFader(&fader, std::clamp<long>(target, 0, 512), steps);
}

// Called by the fader set with a fader whose value changed. It is the link through which a fade
// reaches the atomic volume that the mixer reads.
void UpdateCAFaders(TIMEDCHANGES* fader) {
    if (fader == nullptr || fader->channel < 0 || fader->channel >= kMaxCAChannels) return;
    AppCA().channels[static_cast<size_t>(fader->channel)].volume.store(fader->current);
}

// The tick's share of the work: it moves the fades on first and then looks after each channel's
// buffers. The second argument, 1 here and 0 in CANullProcess, tells the two callers apart.
short CARealTime() {
    APP_CA& app = AppCA();
    if (app.faders) DoActiveGenFaders(app.faders.get());
    for (int16_t ch = 0; ch < numCA.load(); ++ch) LoadCAPlaybackBuffers(ch, 1);
    return 0;
}

short CANullProcess() {
    const auto now = std::chrono::steady_clock::now();
    // The idle step may be called far more often than needed. Device checks, file loading and the
    // idle buffer work run only when more than 100 ms have passed since the last round.
    if (now - lastIdle <= std::chrono::milliseconds(100)) return 0;
    lastIdle = now;
    CheckCoreAudioDevices();
    LogLateCAChannels();
    APP_CA& app = AppCA();
    for (int16_t ch = 0; ch < numCA.load(); ++ch) {
        ONE_CA_CHANNEL& c = app.channels[static_cast<size_t>(ch)];
        if (c.loadPending.load() != 0) {
            std::string file;
            {
                // The lock covers only the copy of the path. Holding it while the file is opened
                // would make a Load cue on the tick wait for the disk.
                std::lock_guard lock(c.pendingMutex);
                file = c.pendingFile;
            }
            // A Load cue stops the channel; a Play cue that came after it, before this step loaded
            // the file, plays the new file (loading stops whatever played).
            const bool playAfter = IsCAPlaying(ch) != 0;
            if (LoadABitOfAudio(ch, file)) {
                c.file = file;
                if (playAfter) StartPlayback(ch);
            } else {
                std::lock_guard lock(c.pendingMutex);
                c.pendingFile.clear();
            }
            c.loadPending.store(0);
            c.fileChanged.store(1);
        }
        LoadCAPlaybackBuffers(ch, 0);
    }
    return 0;
}

// Lays out the 264 bytes: path text from 0, output at 256 in two bytes, volume at 260 in four, all
// little-endian. The caller must supply the full size, since everything is cleared first and
// unused bytes stay 0.
void PutCAChannelRecord(const ONE_CA_CHANNEL& channel, uint8_t* out) {
    std::memset(out, 0, kChannelRecordSize);
    if (!channel.file.empty()) {
        const std::string text = FSSpecToString(FileSpecFromPath(channel.file));
        // At most 255 bytes are copied, so byte 255 stays 0 and the path always ends inside its
        // 256-byte field. A longer path is cut.
        std::memcpy(out, text.data(), std::min<size_t>(text.size(), 255));
    }
    PutLE16(out + 256, static_cast<uint16_t>(channel.output.load()));
    PutLE32(out + 260, static_cast<uint32_t>(channel.volume.load()));
}

// Reads 264 bytes without checking, so the caller tests the size beforehand, as LoadSettings does.
// A path that cannot be turned into a file leaves the channel without one but still takes output
// and volume from the record.
bool GetCAChannelRecord(const uint8_t* in, ONE_CA_CHANNEL* channel) {
    if (in == nullptr || channel == nullptr) return false;
    char text[257] = {};
    // The buffer is one byte longer than the field and zeroed, so the text is terminated even if
    // all 256 bytes are in use.
    std::memcpy(text, in, 256);
    FILE_SPEC spec;
    channel->file = StringToFSSpec(text, &spec) == 0 ? spec.path() : std::string();
    channel->output.store(static_cast<int16_t>(GetLE16(in + 256)));
    // Volumes run 0..512 (a record written elsewhere may say more).
    channel->volume.store(std::clamp(static_cast<int32_t>(GetLE32(in + 260)), 0, 512));
    return true;
}

short CADeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: {
            const short unit = args ? args->unit : 0;
            const short height = CAPanelRowHeight(kCAChannelPanelDialog);
            // The last channel's row has the full panel height and the rows above it are 8 less.
            // With a single channel, unit 0 is also the last and gets the full height.
            return static_cast<short>(unit + 1 == numCA.load() ? height : height - 8);
        }
        default: return 0;
    }
}

short CAMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    return message == kDeviceMsgRowHeight ? CAPanelRowHeight(kCAMasterPanelDialog) : 0;
}

void GetCAClockTime(int16_t n, ENCODED_SMPTE_FRAME* time) { GetCATime(n, time); }

// Lets a cue list that runs on this channel's clock move it, by way of a Goto command. Requests
// within 50 ms of the last accepted one are dropped, so a burst of them does not relocate the
// audio each time.
void SetCACurrentTime(int16_t n, const ENCODED_SMPTE_FRAME* time) {
    if (time == nullptr || n < 0 || n >= numCA.load()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLocate <= std::chrono::milliseconds(50)) return;
    lastLocate = now;
    // Whether the channel plays has to be asked before the Goto, so that playback can be taken up
    // again from the new place afterwards.
    const bool wasPlaying = IsCAPlaying(n) != 0;
    THE_SEQ_CUE cue = ChannelCue(n, 6);
    cue.CueEnd = *time;
    CAControlOut(&cue);
    if (wasPlaying) StartPlayback(n);
}

void SetCAPlayStop(int16_t n, int16_t state) {
    if (n < 0 || n >= numCA.load()) return;
    // State 0 becomes a Stop command and both 1 and 2 become Play; other values are ignored.
    if (state != 0 && state != 1 && state != 2) return;
    THE_SEQ_CUE cue = ChannelCue(n, state == 0 ? 1 : 2);
    CAControlOut(&cue);
}

// Puts the shared state back to its start values, so that one test leaves nothing to the next. The
// count goes to 0 as well, and InitCADevice has to run again before channels can be used.
void ResetCADeviceForTests() {
    ResetCAPanelsForTests();
    ShutDownCAPlayback();
    ResetCoreAudioForTests();
    APP_CA& app = AppCA();
    app.faders.reset();
    for (ONE_CA_CHANNEL& c : app.channels) {
        c.file.clear();
        c.pendingFile.clear();
        c.loadPending.store(0);
        c.fileChanged.store(0);
        c.output.store(0);
        c.volume.store(0);
        c.peak.store(0);
        c.shownVolume = -1;
    }
    numCA.store(0);
    lastLocate = {};
    lastIdle = {};
}

}  // namespace orv
