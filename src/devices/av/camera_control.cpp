// The camera control device: the type and key tables, the command builder of the five camera
// protocols, the paced sender, the VISCA reply parser, cues, DMX input and settings.
#include "devices/av/camera_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/dmx_registry.h"
#include "core/attrkeys.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "core/xmldoc.h"
#include "devices/av/camera_panels.h"
#include "devices/av/cue_cells.h"
#include "devices/framework/capture.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "platform/threads/threads.h"

namespace orv {

namespace {

// Camera parameters flow one way here: the panel, cues and DMX input write into a unit's current
// values, and the timer pass compares these with the last-sent ones and builds packets from the
// differences. The packets wait in a queue, one shared by the serial protocols and one per unit
// for web commands, and leave one per turn so the camera is not flooded. A unit's type picks its
// parameter rows, its protocol class and its flags, so CameraDataOut can choose the builder. VISCA
// replies come back byte by byte and are handed on as captured cues. InitCameraDevice must have
// set the unit count before anything else works, because unit lookups are checked against it.
constexpr long kOutputPortCode = SettingsType("cxTO");
constexpr long kInputPortCode = SettingsType("cxTi");

// ---- Key tables -------------------------------------------------------------------------------------

using KEY = PREFS_ATTRIBUTE_KEY_VALUE;

// The three extra words are the contract between the key tables and their users: extra[0] is the
// code the VISCA builder sends, extra[1] and extra[2] are the lowest and highest DMX level that
// select the row. Bit 0 of flags marks the default row that KeyDefault looks for.
KEY Row(const char* key, const char* menu, int32_t value, uint32_t flags, int32_t code, int32_t dmxLow, int32_t dmxHigh) {
    KEY k;
    k.keyText = key;
    k.menuText = menu;
    k.value = value;
    k.flags = flags;
    k.extra[0] = code;
    k.extra[1] = dmxLow;
    k.extra[2] = dmxHigh;
    return k;
}
// The "leave it alone" row, with value 0 and DMX levels 0 to 4. The VISCA builder sends nothing
// for a keyed parameter at 0, which is why real choices in these tables have nonzero values.
KEY NoOption() { return Row("NoOption", "NoOption", 0, 2, 0, 0, 4); }

// Hands out the table's own storage, so the vector must be a static that is not changed
// afterwards. The count may be left out by passing null.
const KEY* Answer(const std::vector<KEY>& t, unsigned long* count) {
    if (count != nullptr) *count = t.size();
    return t.data();
}

// The value is one less than the label: address "1" is stored as 0, and the Pelco and VISCA
// builders add the 1 back when they make the packet.
const std::vector<KEY>& AddressKeys() {
    static const std::vector<KEY> t = [] {
        static const char* const kNames[] = {"1", "2", "3", "4", "5", "6", "7"};
        std::vector<KEY> v;
        for (int i = 0; i < 7; ++i) v.push_back(Row(kNames[i], kNames[i], i, i == 0 ? 1 : 0, 0, 0, 0));
        return v;
    }();
    return t;
}

// Rows of a table whose values run upwards from 10 with the code and level given per value.
std::vector<KEY> Ladder(const char* const* names, int n, int firstValue, int step, int32_t (*code)(int32_t),
                        int32_t (*level)(int32_t), int defaultIndex, const char* const* menus = nullptr) {
    // NoOption comes first, so names[i] ends up at row i + 1, while defaultIndex counts in names
    // and not in rows. Each level is stored as both ends of its range, so exactly one DMX level
    // selects a row.
    std::vector<KEY> v{NoOption()};
    for (int i = 0; i < n; ++i) {
        const int32_t value = firstValue + i * step;
        const int32_t l = level(value);
        v.push_back(Row(names[i], menus ? menus[i] : names[i], value, i == defaultIndex ? 1 : 0, code(value), l, l));
    }
    return v;
}

const char* const kBRC300Iris[] = {"F1.6", "F2.0", "F2.4", "F2.8", "F3.4", "F4.0", "F4.8", "F5.6", "F6.8",
                                   "F8.0", "F9.6", "F11",  "F14",  "F16",  "F19",  "F22",  "F28",  "Close"};
const char* const kZ700Iris[] = {"F1.6", "F1.7", "F1.8", "F2.0", "F2.2", "F2.4", "F2.6", "F2.8", "F3.1", "F3.4",
                                 "F3.7", "F4.0", "F4.4", "F4.8", "F5.2", "F5.6", "F6.2", "F6.8", "F7.3", "F8.0",
                                 "F8.7", "F9.6", "F10",  "F11",  "F12",  "F14",  "F15",  "F16",  "Close"};
const char* const kGain[] = {"18db", "15db", "12db", "9db", "6db", "3db", "0db", "-3db"};
const char* const kGainMenu[] = {" 18db", " 15db", " 12db", " 9db", " 6db", " 3db", " 0db", " -3db"};
const char* const kExpComp[] = {"10.5db", "9db",  "7.5db", "6db",  "4.5db", "3db",   "1.5db", "0db",
                                "-1.5db", "-3db", "-4.5db", "-6db", "-7.5db", "-9db", "-10.5db"};
const char* const kExpCompMenu[] = {" 10.5db", " 9db",  " 7.5db", " 6db",  " 4.5db", " 3db",   " 1.5db", " 0db",
                                    " -1.5db", " -3db", " -4.5db", " -6db", " -7.5db", " -9db", " -10.5db"};
const char* const kShutter[] = {"1/10000", "1/6000", "1/4000", "1/3000", "1/2000", "1/1500", "1/1000",
                                "1/725",   "1/500",  "1/350",  "1/250",  "1/180",  "1/125",  "1/100",
                                "1/90",    "1/60",   "1/30",   "1/15",   "1/8",    "1/4"};

// Codes fall as values rise: F1.6 is value 10, code 17, DMX level 5, and Close is value 27, code
// 0, level 22. A code of 0 is still sent, since the builder tests the value and not the code.
const std::vector<KEY>& BRC300Iris() {
    static const std::vector<KEY> t = Ladder(kBRC300Iris, 18, 10, 1, [](int32_t v) { return 27 - v; },
                                             [](int32_t v) { return v - 5; }, 0);
    return t;
}
// The longer iris scale needs its own code offset: F1.6 is value 10 with code 28, and Close, the
// 29th name, is value 38 with code 0 and DMX level 33. Adding a name means moving the 38 too, or
// the codes shift.
const std::vector<KEY>& Z700Iris() {
    static const std::vector<KEY> t = Ladder(kZ700Iris, 29, 10, 1, [](int32_t v) { return 38 - v; },
                                             [](int32_t v) { return v - 5; }, 0);
    return t;
}
// Levels run against the values so that more light gives more gain: 18db is value 10, code 7,
// level 12, while -3db is value 17, code 0, level 5. The default, index 6, is 0db with value 16.
const std::vector<KEY>& GainKeys() {
    static const std::vector<KEY> t = Ladder(kGain, 8, 10, 1, [](int32_t v) { return 17 - v; },
                                             [](int32_t v) { return 22 - v; }, 6, kGainMenu);
    return t;
}
// This ladder counts down: 10.5db is value 24, code 14, level 19, and -10.5db is value 10, code 0,
// level 5. The default, index 7, is 0db with value 17 and code 7.
const std::vector<KEY>& ExpCompKeys() {
    static const std::vector<KEY> t = Ladder(kExpComp, 15, 24, -1, [](int32_t v) { return v - 10; },
                                             [](int32_t v) { return v - 5; }, 7, kExpCompMenu);
    return t;
}
// The fastest speed, 1/10000, is value 10 with code 21 and level 5; the slowest, 1/4, is value 29
// with code 2 and level 24. The default, index 13, is 1/100.
const std::vector<KEY>& ShutterKeys() {
    static const std::vector<KEY> t = Ladder(kShutter, 20, 10, 1, [](int32_t v) { return 31 - v; },
                                             [](int32_t v) { return v - 5; }, 13);
    return t;
}
// The first 17 rows are NoOption and the 16 speeds from 1/10000 to 1/60, so the slower four are
// left out. Values, codes and the 1/100 default stay those of the full table, and a change in that
// table's order would change what is cut here.
const std::vector<KEY>& Z700ShutterKeys() {
    static const std::vector<KEY> t(ShutterKeys().begin(), ShutterKeys().begin() + 17);
    return t;
}
const std::vector<KEY>& PanTiltSpeedKeys() {
    static const std::vector<KEY> t = [] {
        // The rows keep pointers to these texts, so the buffers have to be static like the table.
        // Four bytes hold two digits and the terminator.
        static char names[24][4];
        std::vector<KEY> v{NoOption()};
        for (int s = 1; s <= 24; ++s) {
            std::snprintf(names[s - 1], sizeof names[s - 1], "%d", s);
            // Speed s answers to DMX level s + 4, just above NoOption's 0 to 4: speed 1 is level
            // 5. The top speed, 24, takes everything from 28 to 255, so a fader at full means full
            // speed.
            v.push_back(Row(names[s - 1], names[s - 1], s, s == 24 ? 1 : 0, 0, s + 4, s == 24 ? 255 : s + 4));
        }
        return v;
    }();
    return t;
}

}  // namespace

const KEY* GetPelcoDFocusModeAutoInit(unsigned long, unsigned long* count) {
    // The values 1 to 4 are the cases PelcoDOut switches on; the code word is 0 because that
    // builder does not read it.
    static const std::vector<KEY> t = {NoOption(), Row("Auto", "Auto Focus", 1, 1, 0, 5, 9),
                                       Row("Manual", "Manual Focus", 2, 0, 0, 10, 14),
                                       Row("Near", "Focus Near", 3, 0, 0, 15, 19), Row("Far", "Focus Far", 4, 0, 0, 20, 24)};
    return Answer(t, count);
}
const KEY* GetPelcoDAddressKeysAutoInit(unsigned long, unsigned long* count) { return Answer(AddressKeys(), count); }
const KEY* GetSonyBRC300AddressKeysAutoInit(unsigned long, unsigned long* count) { return Answer(AddressKeys(), count); }
const KEY* GetSonyBRC300FocusModeAutoInit(unsigned long, unsigned long* count) {
    // The code holds two packet bytes, sent high byte first: 0x3802 goes out as 38 02.
    static const std::vector<KEY> t = {NoOption(), Row("Auto", "Auto Focus", 1, 1, 0x3802, 5, 9),
                                       Row("Manual", "Manual Focus", 2, 0, 0x3803, 10, 14)};
    return Answer(t, count);
}
const KEY* GetSonyBRC300AEModeAutoInit(unsigned long, unsigned long* count) {
    // Here the code is a single byte that follows the command byte 0x39. The rows are not in value
    // order: Manual Exp has value 13 and levels 20 to 24 but stands second, so look rows up by
    // value or level, not by position.
    static const std::vector<KEY> t = {NoOption(), Row("AutoExposure", "Auto Exp", 10, 1, 0x00, 5, 9),
                                       Row("ManualExposure", "Manual Exp", 13, 0, 0x03, 20, 24),
                                       Row("ShutterPriority", "Shutter Priority", 11, 0, 0x0A, 10, 14),
                                       Row("IrisPriority", "Iris Priority", 12, 0, 0x0B, 15, 19)};
    return Answer(t, count);
}
const KEY* GetSonyBRC300WhiteBalanceModeAutoInit(unsigned long, unsigned long* count) {
    // As with the focus mode, the code carries the command byte and its argument together, so
    // ViscaOut needs no command byte of its own for white balance.
    static const std::vector<KEY> t = {NoOption(), Row("Auto", "Auto WB", 10, 1, 0x3500, 5, 9),
                                       Row("Indoor", "Indoor", 11, 0, 0x3501, 10, 14),
                                       Row("Outdoor", "Outdoor", 12, 0, 0x3502, 15, 19)};
    return Answer(t, count);
}
const KEY* GetCameraDMXEnableModeAutoInit(unsigned long, unsigned long* count) {
    static const std::vector<KEY> t = {Row("Off", "Off", 0, 1, 0, 0, 0), Row("On", "255 - Enable", 0, 0, 0, 255, 255)};
    return Answer(t, count);
}
const KEY* GetSonyBRC300IrisModeAutoInit(unsigned long, unsigned long* count) { return Answer(BRC300Iris(), count); }
const KEY* GetSonyZ700IrisModeAutoInit(unsigned long, unsigned long* count) { return Answer(Z700Iris(), count); }
const KEY* GetSonyBRC300GainModeAutoInit(unsigned long, unsigned long* count) { return Answer(GainKeys(), count); }
const KEY* GetSonyBRC300ExposureCompensationModeAutoInit(unsigned long, unsigned long* count) {
    return Answer(ExpCompKeys(), count);
}
const KEY* GetSonyBRC300NTSCShutterSpeedAutoInit(unsigned long, unsigned long* count) { return Answer(ShutterKeys(), count); }
const KEY* GetSonyBRCZ700NTSCShutterSpeedAutoInit(unsigned long, unsigned long* count) {
    return Answer(Z700ShutterKeys(), count);
}
const KEY* GetSonyBRC300PanTiltSpeedAutoInit(unsigned long, unsigned long* count) { return Answer(PanTiltSpeedKeys(), count); }

namespace {

// ---- Type tables ------------------------------------------------------------------------------------

constexpr CAMERA_PARAM_ROW P(int32_t number, int32_t line, const char* name, int32_t edit, int32_t min, int32_t max,
                             int32_t def, int32_t step, int32_t dmxMin, int32_t dmxMax, CameraKeysAccessor keys = nullptr) {
    // The six zeros fill a field that no row here sets. In the tables below, number is the index
    // into the unit's value arrays and line is the place on the panel and web page, so rows can be
    // listed in an order of their own.
    return CAMERA_PARAM_ROW{number, line, name, edit, {0, 0, 0, 0, 0, 0}, min, max, def, step, dmxMin, dmxMax, keys};
}

// The three Panasonic types share these rows. Pan and tilt rest at 32768, the middle of the 16-bit
// range, which goes out as hex 8000.
const CAMERA_PARAM_ROW defaultPanasonicParams[] = {
    P(1, 5, "Pan", 0, 0, 65535, 32768, 1, 0, 65535),  P(2, 6, "Tilt", 0, 0, 65535, 32768, 1, 0, 65535),
    P(3, 7, "Zoom", 0, 0, 999, 0, 1, 0, 999),         P(4, 8, "Iris", 0, 0, 999, 0, 1, 0, 999),
    P(5, 9, "Focus", 0, 0, 999, 0, 1, 0, 999),        P(6, 10, "WB", 0, 0, 10, 0, 1, 0, 10),
    P(7, 11, "Gain", 0, 0, 30, 0, 1, 0, 30)};

// There is no address row, so nothing done through the rows changes the address for this type; the
// unit's stored address still goes into the packet header.
const CAMERA_PARAM_ROW sonyD70Params[] = {
    P(1, 5, "Pan", 0, -3000, 3000, 0, 1, 0, 65535),     P(2, 6, "Tilt", 0, -1200, 1200, 0, 1, 0, 65535),
    P(3, 7, "Zoom", 0, 0, 31424, 1000, 20, 0, 65535),  P(4, 8, "Iris", 0, 0, 31, 15, 1, 0, 65535),
    P(5, 9, "Focus", 0, 4096, 49152, 4096, 20, 0, 65535)};

// The VISCA family: the rows in their order, with the ranges of each model.
#define ORV_VISCA_ROWS(FOCUS, ZOOM, PANMIN, PANMAX, PANSTEP, TILTMIN, TILTMAX, TILTSTEP, IRIS, SHUTTER)            \
    P(15, 15, "AE", 1, 0, 10, 0, 1, 0, 255, GetSonyBRC300AEModeAutoInit),                                        \
        P(21, 5, "Address", 3, 0, 6, 0, 1, 0, 255, GetSonyBRC300AddressKeysAutoInit),                             \
        P(12, 6, "AF", 1, 0, 255, 0, 1, 0, 255, GetSonyBRC300FocusModeAutoInit), FOCUS, ZOOM,                    \
        P(1, 10, "Pan", 0, PANMIN, PANMAX, 0, PANSTEP, PANMIN, PANMAX),                                          \
        P(2, 11, "Tilt", 0, TILTMIN, TILTMAX, 0, TILTSTEP, TILTMIN, TILTMAX),                                    \
        P(13, 12, "Pan SPD", 0, 0, 24, 0, 1, 0, 255, GetSonyBRC300PanTiltSpeedAutoInit),                         \
        P(14, 13, "Tilt SPD", 0, 0, 24, 0, 1, 0, 255, GetSonyBRC300PanTiltSpeedAutoInit),                        \
        P(6, 14, "WB", 1, 0, 10, 0, 1, 0, 255, GetSonyBRC300WhiteBalanceModeAutoInit),                           \
        P(4, 16, "Iris", 1, 0, 17, 0, 1, 0, 255, IRIS), P(16, 17, "Shutter", 1, 2, 21, 0, 1, 0, 255, SHUTTER), \
        P(7, 18, "Gain", 1, 0, 7, 0, 1, 0, 255, GetSonyBRC300GainModeAutoInit)
#define ORV_EXPCOMP P(19, 20, "Exp comp", 0, 0, 14, 0, 1, 0, 255, GetSonyBRC300ExposureCompensationModeAutoInit)

// The DMX range of pan and tilt equals the row's own range, so the whole fader travel covers the
// whole movement: pan level 0 maps to -35413 and 65535 to 35416, with level 32768 close to the
// centre.
const CAMERA_PARAM_ROW sonyBRC300Params[] = {
    ORV_VISCA_ROWS(P(5, 7, "Focus", 0, 0, 32768, 1000, 100, 0, 32768), P(3, 8, "Zoom", 0, 0, 32768, 1000, 100, 0, 32768),
                   -35413, 35416, 100, -6250, 18749, 100, GetSonyBRC300IrisModeAutoInit,
                   GetSonyBRC300NTSCShutterSpeedAutoInit),
    ORV_EXPCOMP};
const CAMERA_PARAM_ROW sonyD70Mk2Params[] = {
    ORV_VISCA_ROWS(P(5, 7, "Focus", 0, 4096, 49152, 4096, 20, 0, 65535), P(3, 8, "Zoom", 0, 0, 31424, 1000, 20, 0, 65535),
                   -2267, 2267, 50, -1200, 1200, 50, GetSonyBRC300IrisModeAutoInit,
                   GetSonyBRC300NTSCShutterSpeedAutoInit)};
// Uses the longer iris table and the shortened shutter table; the other key tables are the ones
// shared with the BRC300 rows. Both must be given in the row macro, because codes for the same
// iris value differ between the two iris tables.
const CAMERA_PARAM_ROW sonyBRCZ330Params[] = {
    ORV_VISCA_ROWS(P(5, 7, "Focus", 0, 4096, 49152, 4096, 20, 0, 65535), P(3, 8, "Zoom", 0, 0, 31424, 1000, 20, 0, 65535),
                   -2520, 3480, 20, -432, 1296, 20, GetSonyZ700IrisModeAutoInit, GetSonyBRCZ700NTSCShutterSpeedAutoInit),
    ORV_EXPCOMP};
const CAMERA_PARAM_ROW sonyBRCZ700Params[] = {
    ORV_VISCA_ROWS(P(5, 7, "Focus", 0, 4096, 49152, 4096, 20, 0, 65535), P(3, 8, "Zoom", 0, 0, 32768, 1000, 100, 0, 32768),
                   -39902, 39902, 50, -7080, 21240, 20, GetSonyZ700IrisModeAutoInit,
                   GetSonyBRCZ700NTSCShutterSpeedAutoInit),
    ORV_EXPCOMP};
#undef ORV_VISCA_ROWS
#undef ORV_EXPCOMP

// Pan and tilt count to 35999 in steps of 10, sent as plain 16-bit numbers. The address and focus
// mode rows have key tables, so cues for them must carry one of the key values.
const CAMERA_PARAM_ROW defaultPelcoD_Params[] = {
    P(21, 5, "Address", 3, 0, 6, 0, 1, 0, 255, GetPelcoDAddressKeysAutoInit),
    P(1, 10, "Pan", 0, 0, 35999, 0, 10, 0, 65535), P(2, 11, "Tilt", 0, 0, 35999, 0, 10, 0, 65535),
    P(3, 12, "Zoom", 0, 0, 65535, 0, 10, 0, 65535), P(12, 13, "AF", 1, 0, 255, 0, 1, 0, 255, GetPelcoDFocusModeAutoInit),
    P(4, 14, "iris comp", 0, 0, 255, 0, 1, 0, 255)};

const CAMERA_PARAM_ROW sonyCCU_CMA_D3_Params[] = {P(3, 5, "Zoom", 0, 0, 255, 0, 1, 0, 255),
                                                  P(4, 6, "Iris", 0, 0, 255, 0, 1, 0, 255),
                                                  P(5, 7, "Focus", 0, 0, 255, 0, 1, 0, 255)};

// Takes the count from the array's type, so adding a row to a table cannot leave the type table
// with an old count.
template <size_t N>
constexpr uint32_t Rows(const CAMERA_PARAM_ROW (&)[N]) { return static_cast<uint32_t>(N); }

// ---- Units and queues --------------------------------------------------------------------------------

std::array<ONE_CAMERA_CONTROLLER, kMaxCameras>& TheCameras() {
    // Fixed storage, so the addresses of the units and their ports stay good for the life of the
    // program. Queued commands rely on it: they hold a pointer to the unit's output port.
    static std::array<ONE_CAMERA_CONTROLLER, kMaxCameras> units;
    return units;
}
int16_t numCameras = 0;  // read by the DMX registry through its address
std::atomic<short> gNumCameras{0};
CameraCommandQueue& SCameraOutputCommandBuffer() {
    static CameraCommandQueue q;
    return q;
}
std::atomic<uint64_t> gRefusals{0};
std::array<uint32_t, 41> gClassTimer{};  // indexed by protocol class (tick only)
std::atomic<platform::TickClock*> gClock{nullptr};

// The gate for unit numbers from cues, DMX and the panel: negative numbers and those at or past
// the current count give null. Until InitCameraDevice stores the count, every lookup fails.
ONE_CAMERA_CONTROLLER* Unit(short unit) {
    if (unit < 0 || unit >= gNumCameras.load()) return nullptr;
    return &TheCameras()[static_cast<size_t>(unit)];
}

// The result points into the static type table, so it can be kept. Null means an id the table
// lacks, which callers use to refuse stored or requested types.
const CAMERA_TYPE* FindType(int16_t id) {
    for (const CAMERA_TYPE& t : CameraTypes())
        if (t.typeId == id) return &t;
    return nullptr;
}

// The rows and their count come from one entry of the type table: the panel may change the type
// while the tick, a cue or the render task's DMX looks a row up, and the unit's own copies of the
// pointer and the count are two words that could be read from two different types.
const CAMERA_PARAM_ROW* FindRow(const ONE_CAMERA_CONTROLLER& c, int32_t number) {
    const CAMERA_TYPE* t = FindType(c.typeId.load());
    if (t == nullptr || t->rows == nullptr) return nullptr;
    for (uint32_t i = 0; i < t->rowCount; ++i)
        if (t->rows[i].number == number) return &t->rows[i];
    return nullptr;
}

// Null covers three cases callers treat alike: no row, a row without a key table, and a value that
// is not in the table. When two rows share a value the first one is returned.
const KEY* KeyRowForValue(const CAMERA_PARAM_ROW* row, int32_t value) {
    if (row == nullptr || row->keys == nullptr) return nullptr;
    unsigned long n = 0;
    const KEY* t = row->keys(0, &n);
    for (unsigned long i = 0; t != nullptr && i < n; ++i)
        if (t[i].value == value) return &t[i];
    return nullptr;
}

// The row must have a key table, as it is called without a check. If no row is marked as default,
// the parameter row's own default value is used.
int32_t KeyDefault(const CAMERA_PARAM_ROW& row) {
    unsigned long n = 0;
    const KEY* t = row.keys(0, &n);
    int32_t v = row.defaultValue;
    for (unsigned long i = 0; t != nullptr && i < n; ++i)
        if (t[i].flags & 1) v = t[i].value;  // the last default row wins
    return v;
}

// ---- Builder ----------------------------------------------------------------------------------------

// The change of one parameter: its last-sent value is taken at once, and given back when the
// command cannot be queued (a full queue would otherwise lose the change for good).
struct Change {
    ONE_CAMERA_CONTROLLER& c;
    int32_t number;
    int32_t value = 0;
    int32_t old = 0;
    bool Take() {
        // Only the latest value is compared, so several moves between two passes collapse into one
        // command. If the value changes again after this read, the next pass sees a new difference
        // and sends that.
        value = c.current[static_cast<size_t>(number)].load();
        old = c.lastSent[static_cast<size_t>(number)].load();
        if (value == old) return false;
        c.lastSent[static_cast<size_t>(number)].store(value);
        return true;
    }
    void GiveBack() { c.lastSent[static_cast<size_t>(number)].store(old); }
};

// Pan and tilt as one change.
struct PanTilt {
    Change pan, tilt;
    explicit PanTilt(ONE_CAMERA_CONTROLLER& c) : pan{c, kCamPan}, tilt{c, kCamTilt} {}
    bool Take() {
        // Both halves have to be taken before the test. Written as one short-circuit expression, a
        // pan change would leave tilt untaken, and its old value would be sent a second time on
        // the next pass.
        const bool a = pan.Take();
        const bool b = tilt.Take();
        return a || b;
    }
    void GiveBack() {
        // Restoring both is right even when just one had changed, because the unchanged one's old
        // value equals its last-sent value.
        pan.GiveBack();
        tilt.GiveBack();
    }
};

bool QueueSerial(int32_t kind, const void* data, size_t length, ONE_CAMERA_CONTROLLER& c) {
    return CameraQueueUpOutputCommand(kind, data, static_cast<int32_t>(length), &c.outputPort);
}

const char kHex[] = "0123456789ABCDEF";  // HexLookup

// Queues at most one changed parameter per call, as the other builders do; the rest keep their
// difference and follow on later passes. The packet is a two-letter code, the value's low byte as
// two hex digits and a return: iris 200 becomes AEC8. A value of 0 is sent here like any other.
short CCUOut(ONE_CAMERA_CONTROLLER& c) {
    static const struct { int32_t number; const char* code; } kRows[] = {{3, "85"}, {4, "AE"}, {5, "84"}};
    for (const auto& r : kRows) {
        Change ch{c, r.number};
        if (!ch.Take()) continue;
        const uint8_t b = static_cast<uint8_t>(ch.value & 0xFF);
        const char out[5] = {r.code[0], r.code[1], kHex[b >> 4], kHex[b & 15], '\r'};
        if (QueueSerial(1, out, 5, c)) return 1;
        ch.GiveBack();
        return 0;
    }
    return 0;
}

// Builds one 7-byte frame for the first change found, in the order pan, tilt, zoom, iris, focus
// mode. A change further down waits with its difference intact until those above it are settled.
short PelcoDOut(ONE_CAMERA_CONTROLLER& c) {
    const uint8_t address = static_cast<uint8_t>(c.address.load() + 1);
    auto send = [&](Change& ch, uint8_t c1, uint8_t c2, uint16_t data) -> short {
        const uint8_t d1 = static_cast<uint8_t>(data >> 8), d2 = static_cast<uint8_t>(data & 0xFF);
        // The last byte is the sum of the five bytes after the leading 0xFF, cut to 8 bits. For
        // stored address 0 and pan 9000 (0x2328) it is 01 + 00 + 4B + 23 + 28 = 97 in hex.
        const uint8_t out[7] = {0xFF, address, c1, c2, d1, d2, static_cast<uint8_t>(address + c1 + c2 + d1 + d2)};
        if (QueueSerial(1, out, 7, c)) return 1;
        ch.GiveBack();
        return 0;
    };
    static const struct { int32_t number; uint8_t c2; } kMoves[] = {{1, 0x4B}, {2, 0x4D}, {3, 0x4F}};
    for (const auto& m : kMoves) {
        Change ch{c, m.number};
        if (ch.Take()) return send(ch, 0x00, m.c2, static_cast<uint16_t>(ch.value));
    }
    Change iris{c, kCamIris};
    // The row's value is shifted down by 128 before it is sent, so 200 goes out as 72 and 128 as
    // 0. A value of 0 is marked as sent but produces no frame, and the scan goes on to the focus
    // mode.
    if (iris.Take() && iris.value != 0) return send(iris, 0x01, 0x41, static_cast<uint16_t>(iris.value - 0x80));
    Change focus{c, kCamFocusMode};
    if (focus.Take() && focus.value != 0) {
        switch (focus.value) {
            case 1: return send(focus, 0x00, 0x2B, 0x0000);
            case 2: return send(focus, 0x00, 0x2B, 0x0001);
            case 3: return send(focus, 0x01, 0x00, 0x0000);
            case 4: return send(focus, 0x00, 0x80, 0x0000);
            default: return 0;
        }
    }
    return 0;
}

// Works like the serial Panasonic builder but puts the request in the unit's own web queue, so a
// slow unit does not hold up the others. Pan and tilt come first, then zoom, iris, focus and gain,
// with one request per call.
short AWHttpOut(ONE_CAMERA_CONTROLLER& c) {
    char text[512];
    auto send = [&](auto& ch) -> short {
        if (CameraQueueUpOutputWebCommand(static_cast<short>(c.unit), 1, text, static_cast<int32_t>(std::strlen(text))))
            return 1;
        ch.GiveBack();
        return 0;
    };
    PanTilt pt(c);
    if (pt.Take()) {
        // The doubled percent sign leaves %23 in the request, the URL form of the # that starts
        // the command. Pan and tilt are cut to 16 bits as four hex digits each, so the centre
        // position reads APC80008000.
        std::snprintf(text, sizeof text, "GET /cgi-bin/aw_ptz?cmd=%%23APC%04X%04X&res=1 HTTP/1.0\r\n\r\n",
                      static_cast<unsigned>(pt.pan.value & 0xFFFF), static_cast<unsigned>(pt.tilt.value & 0xFFFF));
        return send(pt);
    }
    static const struct { int32_t number; const char* format; } kRows[] = {
        {3, "GET /cgi-bin/aw_ptz?cmd=%%23AYZ%03d&res=1 HTTP/1.0\r\n\r\n"},
        {4, "GET /cgi-bin/aw_ptz?cmd=%%23AYI%03d&res=1 HTTP/1.0\r\n\r\n"},
        {5, "GET /cgi-bin/aw_ptz?cmd=%%23AYF%03d&res=1 HTTP/1.0\r\n\r\n"},
        {7, "GET /cgi-bin/aw_ptz?cmd=%%23OGU%02d&res=1 HTTP/1.0\r\n\r\n"}};
    for (const auto& r : kRows) {
        Change ch{c, r.number};
        // A change to 0 is taken but skipped, so the loop goes on to the next parameter and the 0
        // is not looked at again. Setting the earlier value once more then counts as a new change
        // and is sent.
        if (!ch.Take() || ch.value == 0) continue;
        std::snprintf(text, sizeof text, r.format, ch.value);
        return send(ch);
    }
    return 0;
}

// Sends one change per call in the Panasonic text form. For types with the automatic selection
// flag, a command that selects this unit's camera is queued just before it; the queue is first in,
// first out, so the selection arrives first.
short AWSerialOut(ONE_CAMERA_CONTROLLER& c) {
    char text[512];
    size_t length = 0;
    auto send = [&](auto& ch) -> short {
        if (c.typeFlags.load() & kCamFlagAutoSelect) {
            const char select[8] = {'\x02', 'X', 'P', 'T', ':', static_cast<char>('0' + c.unit), '\x03', '\r'};
            // Without a queued selection the command could reach whichever camera was selected
            // last, so the change is given back and tried again on a later pass.
            if (!QueueSerial(0, select, 8, c)) {
                ch.GiveBack();
                return 0;
            }
        }
        if (QueueSerial(1, text, length, c)) return 1;
        ch.GiveBack();
        return 0;
    };
    PanTilt pt(c);
    if (pt.Take()) {
        std::snprintf(text, sizeof text, "#U%04X%04X", static_cast<unsigned>(pt.pan.value & 0xFFFF),
                      static_cast<unsigned>(pt.tilt.value & 0xFFFF));
        unsigned sum = 0;
        // The checksum covers the ten characters before it: # and U and the eight hex digits. For
        // #U80008000 the sum is 520, which leaves 8 in the low byte.
        for (int i = 0; i < 10; ++i) sum += static_cast<uint8_t>(text[i]);
        uint8_t check = static_cast<uint8_t>(sum & 0xFF);
        // Two checksum values are moved up by one: 0, and 13, which is the return character that
        // ends the command and would cut it short.
        if (check == 0) check = 1;
        if (check == 13) check = 14;
        // This overwrites the terminator snprintf put there, so the text is no longer a C string
        // and its length must be given as a number rather than measured.
        text[10] = static_cast<char>(check);
        text[11] = '\r';
        length = 12;
        return send(pt);
    }
    static const struct { int32_t number; const char* format; } kRows[] = {
        {3, "#AYZ%03d\r"}, {4, "#AYI%03d\r"}, {5, "#AYF%03d\r"}, {6, "\x02OAW:%01d\x03\r"}, {7, "\x02OGU:%02d\x03\r"}};
    for (const auto& r : kRows) {
        Change ch{c, r.number};
        if (!ch.Take() || ch.value == 0) continue;
        std::snprintf(text, sizeof text, r.format, ch.value);
        length = std::strlen(text);
        return send(ch);
    }
    return 0;
}

// VISCA: values as nibbles, one per byte, most significant first.
void Nibbles(uint8_t* out, uint32_t value, int count) {
    // With count 4, the value 1000 (0x03E8) becomes 00 03 0E 08. Keeping bytes at 0x0F or below
    // means data cannot be mistaken for the 0xFF that ends a VISCA packet.
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((value >> (4 * (count - 1 - i))) & 0x0F);
}

// Builds one packet for the first change found: pan and tilt together, then the order of the calls
// at the end. The lambdas share the buffer p, whose 16 bytes are exactly the longest packet, the
// five-digit pan form.
short ViscaOut(ONE_CAMERA_CONTROLLER& c) {
    uint8_t p[16];
    // The header is 0x80 plus the camera number, so stored address 0 gives 0x81. The stored
    // address is kept within 0 to 6, which keeps the header between 0x81 and 0x87.
    p[0] = static_cast<uint8_t>(0x80 + ((c.address.load() + 1) % 16));
    auto send = [&](auto& ch, size_t length) -> short {
        p[length - 1] = 0xFF;
        if (QueueSerial(1, p, length, c)) return 1;
        ch.GiveBack();
        return 0;
    };
    PanTilt pt(c);
    if (pt.Take()) {
        const int32_t flags = c.typeFlags.load();
        // The speeds are read along with a move and are not sent by themselves: changing a speed
        // alone queues nothing. Speed 0 is the NoOption choice and stands for 24, the fastest.
        int32_t vv = c.current[kCamPanSpeed].load(), ww = c.current[kCamTiltSpeed].load();
        if (vv == 0) vv = 0x18;
        if (ww == 0) ww = 0x18;
        p[1] = 0x01;
        p[2] = 0x06;
        p[3] = 0x02;
        p[4] = static_cast<uint8_t>(vv);
        if (flags & kCamFlagVisca5DigitPan) {
            p[5] = 0x00;
            // The mask keeps a negative pan as 20-bit two's complement: -1000 becomes 0xFFC18 and
            // is sent as 0F 0F 0C 01 08. Tilt takes four digits, which with the header part and
            // the end byte makes 16 bytes.
            Nibbles(p + 6, static_cast<uint32_t>(pt.pan.value) & 0xFFFFF, 5);
            Nibbles(p + 11, static_cast<uint32_t>(pt.tilt.value) & 0xFFFF, 4);
            return send(pt, 16);
        }
        if (flags & kCamFlagVisca4DigitPan) {
            // In this form the tilt speed has its own byte, and both positions are four digits, so
            // the packet is 15 bytes. The five-digit form above sends 00 in this place.
            p[5] = static_cast<uint8_t>(ww);
            Nibbles(p + 6, static_cast<uint32_t>(pt.pan.value) & 0xFFFF, 4);
            Nibbles(p + 10, static_cast<uint32_t>(pt.tilt.value) & 0xFFFF, 4);
            return send(pt, 15);
        }
        // For a type with neither flag, the move has been taken but no packet is made, and the
        // call ends here without trying the other parameters.
        return 0;
    }
    auto direct = [&](int32_t number, uint8_t command) -> int {  // -1 not changed, else the result
        Change ch{c, number};
        if (!ch.Take()) return -1;
        // A focus value of 0 is sent; for the other parameter that comes through here, zoom, 0 is
        // marked as sent and the scan moves on. Zoom 1000 to the first camera is 81 01 04 47 00 03
        // 0E 08 FF.
        if (ch.value == 0 && number != kCamFocus) return -1;
        p[1] = 0x01;
        p[2] = 0x04;
        p[3] = command;
        Nibbles(p + 4, static_cast<uint32_t>(ch.value) & 0xFFFF, 4);
        return send(ch, 9);
    };
    // Key-table parameters: the camera code of the value's key row. -1 not changed (or 0).
    enum Shape { kTwoNibbles, kTwoBytes, kLowByte };
    auto keyed = [&](int32_t number, uint8_t command, Shape shape) -> int {
        Change ch{c, number};
        if (!ch.Take() || ch.value == 0) return -1;
        // The stored value is the table's own number, not what the camera expects, so it is
        // translated through the unit's current key table. Iris value 10 gives code 17 with one
        // iris table and 28 with the other.
        const KEY* key = KeyRowForValue(FindRow(c, number), ch.value);
        if (key == nullptr) return 0;  // no row for the value: the scan ends without a command
        const int32_t code = key->extra[0];
        p[1] = 0x01;
        p[2] = 0x04;
        switch (shape) {
            // A one-byte code split into two nibbles after two zero bytes: code 17 (0x11) is sent
            // as 00 00 01 01.
            case kTwoNibbles:
                p[3] = command;
                p[4] = 0x00;
                p[5] = 0x00;
                Nibbles(p + 6, static_cast<uint32_t>(code) & 0xFF, 2);
                return send(ch, 9);
            // The command byte is the high half of the code, so the caller passes 0 for it. White
            // balance Indoor, 0x3501, goes out as 35 01.
            case kTwoBytes:
                p[3] = static_cast<uint8_t>((code >> 8) & 0xFF);
                p[4] = static_cast<uint8_t>(code & 0xFF);
                return send(ch, 6);
            case kLowByte:
                p[3] = command;
                p[4] = static_cast<uint8_t>(code & 0xFF);
                return send(ch, 6);
        }
        return 0;
    };
    int r;
    // The order of these calls is the priority. A result of 0 or more ends the scan, so a full
    // queue stops it as well; the parameters below are then not taken and keep their change for
    // the next pass.
    if ((r = direct(kCamZoom, 0x47)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamIris, 0x4B, kTwoNibbles)) >= 0) return static_cast<short>(r);
    if ((r = direct(kCamFocus, 0x48)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamWhiteBalance, 0, kTwoBytes)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamGain, 0x4C, kTwoNibbles)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamFocusMode, 0, kTwoBytes)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamExposureMode, 0x39, kLowByte)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamShutter, 0x4A, kTwoNibbles)) >= 0) return static_cast<short>(r);
    if ((r = keyed(kCamExpComp, 0x4E, kTwoNibbles)) >= 0) return static_cast<short>(r);
    return 0;
}

// ---- Sender -----------------------------------------------------------------------------------------

void SendHead(CameraCommandQueue& q) {
    const ONE_CAMERA_COMMAND* head = q.Head();
    if (head == nullptr) return;
    if (head->port != nullptr) GeneralSerialDataOut(head->data, static_cast<short>(head->length), head->port);
    q.Pop();
}

// ---- DMX personalities ------------------------------------------------------------------------------

// Flags of the camera channels (beyond the registry's own): a level of 0 changes nothing.
constexpr uint32_t kCamDMXZeroNoChange = 0x100;

#define ORV_CH(param, label, flags, keys) {param, 0, 255, 0, label, flags, 0, keys, 0, 0}
// The order of the entries is the channel layout on the desk: one slot for Enable, two each for
// the five wide channels, one each for white balance and gain, 13 in all. Inserting an entry moves
// every slot after it.
ONEDMXINPUT_CHANNEL_DEF theCameraChannels[] = {
    ORV_CH(0, "Enable", 0, GetCameraDMXEnableModeAutoInit), ORV_CH(1, "Pan", kDMXChannel16Bit, nullptr),
    ORV_CH(2, "Tilt", kDMXChannel16Bit, nullptr),            ORV_CH(3, "Zoom", kDMXChannel16Bit, nullptr),
    ORV_CH(4, "Iris", kDMXChannel16Bit, nullptr),            ORV_CH(5, "Focus", kDMXChannel16Bit, nullptr),
    ORV_CH(6, "White Balance", 0, nullptr),                  ORV_CH(7, "Gain", 0, nullptr)};
// This layout takes 18 slots, with PanSpeed at slot offset 3, right after the two of Pan. The key
// tables named here describe the channels; when a level arrives, it is matched against the key
// table of the unit's own type, which may have a different iris or shutter list.
ONEDMXINPUT_CHANNEL_DEF theCameraExtViscaChannels[] = {
    ORV_CH(0, "Enable", 0, GetCameraDMXEnableModeAutoInit),
    ORV_CH(1, "Pan", kDMXChannel16Bit | kCamDMXZeroNoChange, nullptr),
    ORV_CH(13, "PanSpeed", 0, GetSonyBRC300PanTiltSpeedAutoInit),
    ORV_CH(2, "Tilt", kDMXChannel16Bit | kCamDMXZeroNoChange, nullptr),
    ORV_CH(14, "TiltSpeed", 0, GetSonyBRC300PanTiltSpeedAutoInit),
    ORV_CH(3, "Zoom", kDMXChannel16Bit | kCamDMXZeroNoChange, nullptr),
    ORV_CH(12, "FocusMode", 0, GetSonyBRC300FocusModeAutoInit),
    ORV_CH(5, "Focus", kDMXChannel16Bit | kCamDMXZeroNoChange, nullptr),
    ORV_CH(15, "ExposureMode", 0, GetSonyBRC300AEModeAutoInit),
    ORV_CH(4, "Iris", 0, GetSonyBRC300IrisModeAutoInit),
    ORV_CH(16, "Shutter", 0, GetSonyBRC300NTSCShutterSpeedAutoInit),
    ORV_CH(7, "Gain", 0, GetSonyBRC300GainModeAutoInit),
    ORV_CH(19, "ExpComp", 0, GetSonyBRC300ExposureCompensationModeAutoInit),
    ORV_CH(6, "White Balance", 0, GetSonyBRC300WhiteBalanceModeAutoInit)};
#undef ORV_CH

// Static, because the address is given to the DMX registry and must outlive the call. The key is
// what CameraPersonality uses to find this layout again.
const DMXINPUT_DEFS& CameraDefs() {
    static const DMXINPUT_DEFS d{kCameraDMXInputKey, "Camera Controller", theCameraChannels,
                                 static_cast<uint32_t>(std::size(theCameraChannels)), "serialdevice/camera"};
    return d;
}
const DMXINPUT_DEFS& CameraExtViscaDefs() {
    static const DMXINPUT_DEFS d{kCameraExtViscaDMXInputKey, "Camera Ext Visca Controller", theCameraExtViscaChannels,
                                 static_cast<uint32_t>(std::size(theCameraExtViscaChannels)),
                                 "serialdevice/camera/extvisca"};
    return d;
}

// ---- Settings ---------------------------------------------------------------------------------------

void LoadSettings() {
    for (short u = 0; u < gNumCameras.load(); ++u) {
        ONE_CAMERA_CONTROLLER& c = TheCameras()[static_cast<size_t>(u)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, u, &c.outputPort);
        GetSerialPortFromXML(kInputPortCode, u, &c.inputPort);
        int16_t type = c.typeId.load();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "CameraController/type", u, 2, &type);
        int32_t address = c.address.load();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "CameraController/cameraaddress", u, 4, &address);
        // An address outside the address menu would put a wrong header on every packet.
        if (address < 0 || address > 6) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "Camera Controller %d: stored address %d ignored\n", u + 1,
                       static_cast<int>(address));
        } else {
            c.address.store(address);
        }
        if (found) CheckForCTBDeviceName(&c.outputPort, &c.inputPort);
        if (FindType(type) == nullptr) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "Camera Controller %d: stored camera type %d unknown\n", u + 1,
                       static_cast<int>(type));
        } else {
            c.typeId.store(type);
        }
        SetupCameraType(u);
    }
}

// Keeps the ports, type and address. Positions and other camera values are not saved; they start
// again from the type's defaults when the unit is set up.
void SaveSettings() {
    for (short u = 0; u < gNumCameras.load(); ++u) {
        ONE_CAMERA_CONTROLLER& c = TheCameras()[static_cast<size_t>(u)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "CameraController/type", u, c.typeId.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "CameraController/cameraaddress", u, c.address.load());
        SaveSerialPortToXML(kOutputPortCode, u, &c.outputPort);
        SaveSerialPortToXML(kInputPortCode, u, &c.inputPort);
    }
}

// Writes the unit's number, port and parameters as buttons in the order of their panel lines. Port
// names and parameter texts are escaped into one shared buffer, so each must be written out before
// the next is escaped.
void WriteWebPanel(short u, std::FILE* f) {
    ONE_CAMERA_CONTROLLER* c = Unit(u);
    if (c == nullptr || f == nullptr) return;
    auto& insert = DeviceWebPanels().InsertHTMLDeviceCommandButton;
    std::vector<char> escaped(kXmlEscapeBufferSize);
    char label[64];
    std::snprintf(label, sizeof label, "%d", u + 1);
    insert(f, label, kCameraDevice, u, 0, 0, 0, 5);
    char port[256];
    GetSerialDeviceText(&c->outputPort, port);
    insert(f, EscapeXMLStringOutput(escaped.data(), port, 0), kCameraDevice, u, 0, 0, 0, 8);
    std::fputs("<p></p>\n", f);
    const CAMERA_TYPE* type = FindType(c->typeId.load());
    const CAMERA_PARAM_ROW* rows = type != nullptr ? type->rows : nullptr;
    // Table order differs from panel order, so every line from 5 to 22 searches all the rows.
    // Lines no row uses print nothing; a row placed outside this range would not show up on the
    // page.
    for (int32_t line = 5; line <= 22 && rows != nullptr; ++line) {
        for (uint32_t i = 0; i < type->rowCount; ++i) {
            if (rows[i].line != line) continue;
            // The address lives in its own field and not in the current values, so its row has to
            // be read from there.
            const int32_t value = rows[i].number == kCamAddress ? c->address.load()
                                                                : c->current[static_cast<size_t>(rows[i].number)].load();
            c->displayed[static_cast<size_t>(rows[i].number)].store(value);
            const std::string text = CameraParamText(u, rows[i], value);
            insert(f, EscapeXMLStringOutput(escaped.data(), text.c_str(), 0), kCameraDevice, u, 1, rows[i].number, 0, 3);
        }
    }
}

}  // namespace

// ---- Public --------------------------------------------------------------------------------------------

const std::array<CAMERA_TYPE, 11>& CameraTypes() {
    // The ids are what the settings store, so an existing one must keep its meaning; new types
    // need new ids. The number after the row count is the protocol class that CameraDataOut
    // dispatches on, followed by the type's flags.
    static const std::array<CAMERA_TYPE, 11> t = {{
        {0, "None", nullptr, 0, 0, 0},
        {10, "Panasonic 1", defaultPanasonicParams, Rows(defaultPanasonicParams), 1, 0},
        {11, "Panasonic 1 - auto Camera Select", defaultPanasonicParams, Rows(defaultPanasonicParams), 1, 1},
        {12, "Panasonic AW - http control", defaultPanasonicParams, Rows(defaultPanasonicParams), 20, 0},
        {20, "Sony VISCA D70 test", sonyD70Params, Rows(sonyD70Params), 10, 4},
        {21, "Sony VISCA BRC300 test", sonyBRC300Params, Rows(sonyBRC300Params), 10, 2},
        {22, "Sony VISCA D70 test 2", sonyD70Mk2Params, Rows(sonyD70Mk2Params), 10, 4},
        {23, "Sony VISCA BRC-z330 test", sonyBRCZ330Params, Rows(sonyBRCZ330Params), 10, 2},
        {24, "Sony VISCA BRC-z700 test", sonyBRCZ700Params, Rows(sonyBRCZ700Params), 10, 2},
        {30, "Pelco D test 1", defaultPelcoD_Params, Rows(defaultPelcoD_Params), 30, 0},
        {40, "Sony CCU CMA D3 test", sonyCCU_CMA_D3_Params, Rows(sonyCCU_CMA_D3_Params), 40, 4},
    }};
    return t;
}

bool CameraCommandQueue::Push(int32_t kind, const void* data, int32_t length, SERIALDEVICE* port,
                              ONE_CAMERA_CONTROLLER* owner) {
    // Refuses rather than overwrites when full, so commands already waiting are kept and the
    // builder can give its change back. The length limit guards the copy into the entry.
    if (count_ >= kCameraQueueSize || data == nullptr || length < 0 || length > 512) return false;
    // The free place is count_ entries after the head, wrapping at the end of the pool: with head_
    // on the last place and one entry waiting, the new one goes to place 0.
    ONE_CAMERA_COMMAND& r = pool_[static_cast<size_t>((head_ + count_) % kCameraQueueSize)];
    r.kind = kind;
    r.length = length;
    std::memcpy(r.data, data, static_cast<size_t>(length));
    r.port = port;
    r.owner = owner;
    ++count_;
    return true;
}

void CameraCommandQueue::Pop() {
    if (count_ == 0) return;
    head_ = (head_ + 1) % kCameraQueueSize;
    --count_;
}

// All serial protocols share this queue and its order. A refusal is counted and reported, and the
// builders answer it by restoring the last-sent value.
bool CameraQueueUpOutputCommand(int32_t kind, const void* data, int32_t length, SERIALDEVICE* port) {
    if (SCameraOutputCommandBuffer().Push(kind, data, length, port, nullptr)) return true;
    gRefusals.fetch_add(1);
    return false;
}

// The entry goes to the unit's own queue and names its output port and owner. An unknown unit
// counts as a refusal just like a full queue.
bool CameraQueueUpOutputWebCommand(short unit, int32_t kind, const void* data, int32_t length) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c != nullptr && c->webQueue.Push(kind, data, length, &c->outputPort, c)) return true;
    gRefusals.fetch_add(1);
    return false;
}

// Returns 1 when a command was queued, and 0 when nothing changed, the queue refused it or the
// unit has no known protocol. Nothing leaves the port here; that is the work of
// CameraRealTimeProcess. Modes other than 1 do nothing.
short CameraDataOut(short unit, short mode, short) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr || mode != 1) return 0;
    switch (c->protocol.load()) {
        case kCamClassCCU: return CCUOut(*c);
        case kCamClassPelcoD: return PelcoDOut(*c);
        case kCamClassAWHttp: return AWHttpOut(*c);
        case kCamClassAWSerial: return AWSerialOut(*c);
        case kCamClassVisca: return ViscaOut(*c);
        default: return 0;
    }
}

// A small state machine that keeps its place in r between bytes: 0 waits for a header, 1 for the
// reply kind, 2 for an error code and 0xFF for the end byte. True is returned just once per
// complete reply. The bytes 90 60 02 FF give command 12 with error 2.
bool ViscaReplyFeed(CAMERA_REPLY_PARSER& r, uint8_t byte, int32_t* command, int32_t* error) {
    switch (r.state) {
        case 0: {
            // A reply header has the sender's number plus 8 in its high half: 0x90 is 9 - 8 = 1.
            // Results outside the range leave the state at 0, so stray bytes are passed over until
            // a header comes.
            const int n = (byte >> 4) - 8;
            r.kind = r.error = r.command = 0;
            r.address = n;
            if (n >= 1 && n <= 8) r.state = 1;
            return false;
        }
        case 1:
            r.socket = byte & 0x0F;
            // The high half tells the kind: 4 is an acknowledge, 5 a completion, 6 an error. They
            // become commands 10, 11 and 12, the numbers CameraCommandString turns into text. Any
            // other byte leaves the state at 1, waiting for a kind.
            switch (byte & 0xF0) {
                case 0x40: r.kind = 0x40; r.command = 10; r.state = 0xFF; break;
                case 0x50: r.kind = 0x50; r.command = 11; r.state = 0xFF; break;
                case 0x60: r.kind = 0x60; r.command = 12; r.state = 2; break;
                default: break;
            }
            return false;
        case 2:
            r.error = byte;
            r.state = 0xFF;
            return false;
        default:
            // Reset before the test, so both a proper end byte and an unexpected byte bring the
            // parser back to waiting for a header. In the second case the reply is dropped.
            r.state = 0;
            if (byte != 0xFF) return false;
            if (command != nullptr) *command = r.command;
            if (error != nullptr) *error = r.error;
            return true;
    }
}

// Marks the input as active for every byte, also while a reply is incomplete. When the parser
// reports an end, the reply is offered for capture as a cue with its kind as the command and the
// error code in Data1.
void ParseCameraReplyByte(short unit, uint8_t byte) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr || c->protocol.load() != kCamClassVisca) return;
    SetpDeviceActive(&c->inputPort);
    int32_t command = 0, error = 0;
    if (!ViscaReplyFeed(c->reply, byte, &command, &error)) return;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCameraDevice;
    cue.DeviceID = static_cast<int16_t>(unit);
    cue.Command = static_cast<int16_t>(command);
    cue.Data1 = static_cast<int16_t>(error);
    CaptureDecodedCue(&cue);
}

void ParseCameraReply(short unit) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr) return;
    ParseCameraReplyByte(unit, static_cast<uint8_t>(c->inputPort.parser.byte & 0xFF));
}

// The route for bytes that come through the general input parser. The return is 0 whether or not
// the byte was used, and the bytes of other devices are turned away by the port check.
short CameraInputParse(PARSEMIDIIN* in) {
    if (in == nullptr) return 0;
    ONE_CAMERA_CONTROLLER* c = Unit(in->unit);
    if (c == nullptr || c->protocol.load() != kCamClassVisca || !ParseInputIsForThisDevice(in, &c->inputPort)) return 0;
    ParseCameraReplyByte(in->unit, static_cast<uint8_t>(in->byte & 0xFF));
    return 0;
}

uint32_t CameraTicksNow() {
    platform::TickClock* clock = gClock.load();
    platform::TickClock& use = clock != nullptr ? *clock : platform::SystemMonotonicClock();
    // Turns the clock's nanoseconds into sixtieths of a second, the unit of the intervals below:
    // half a second is 30. The count is cut to 32 bits, and differences taken in unsigned
    // arithmetic stay right when it wraps.
    return static_cast<uint32_t>(use.Now() * 60 / 1000000000LL);
}
void SetCameraClock(platform::TickClock* clock) { gClock.store(clock); }
int CameraQueuedCommands() { return SCameraOutputCommandBuffer().Count(); }
uint64_t CameraQueueRefusals() { return gRefusals.load(); }

// The pacing of all output. Per turn it either sends one waiting command or, with nothing waiting,
// lets the builders look for changes. While commands wait, no new ones are built, so a fast-moving
// fader collapses into its latest value instead of filling the queue.
short CameraRealTimeProcess() {
    const short n = gNumCameras.load();
    if (n == 0) return 0;
    const uint32_t t = CameraTicksNow();
    for (short u = 0; u < n; ++u) {
        ONE_CAMERA_CONTROLLER& c = TheCameras()[static_cast<size_t>(u)];
        const int16_t cls = c.protocol.load();
        switch (cls) {
            case kCamClassAWSerial:
            case kCamClassVisca:
            case kCamClassPelcoD:
            case kCamClassCCU: {
                // The timer belongs to the protocol class, not the unit: the first unit whose
                // interval has run out claims the turn and sets it, and the class's other units
                // then skip this pass. The array has 41 places because the highest class number is
                // 40.
                uint32_t& timer = gClassTimer[static_cast<size_t>(cls)];
                // VISCA gets a turn after at least 4 ticks, about 67 ms, and the other serial
                // classes after at least 16, about 267 ms.
                if (t - timer <= (cls == kCamClassVisca ? 3u : 15u)) break;
                timer = t;
                CameraCommandQueue& q = SCameraOutputCommandBuffer();
                if (q.Count() > 0) {
                    SendHead(q);
                } else {
                    // As one turn serves the whole class, every unit of the class is asked here,
                    // and each adds at most one change. What they queue goes out on later turns.
                    for (short v = 0; v < n; ++v)
                        if (TheCameras()[static_cast<size_t>(v)].protocol.load() == cls) CameraDataOut(v, 1, 0);
                }
                break;
            }
            case kCamClassAWHttp:
                // Web units are timed one by one, with at least 5 ticks between requests. The time
                // is set on sending alone, so a request built in this pass can go out on the very
                // next one.
                if (t - c.lastWebSend <= 4) break;
                if (c.webQueue.Count() > 0) {
                    SendHead(c.webQueue);
                    c.lastWebSend = t;
                } else {
                    CameraDataOut(u, 1, 0);
                }
                break;
            default: break;
        }
    }
    return 0;
}

// Registers the panel, with InitCameraDevice as its setup function, and the two DMX layouts. The
// registry is searched first so that a second call does not add the layouts twice. It gets the
// address of numCameras, so a count set later is seen without registering again.
short MakeCameraControlWindow() {
    const short n = RegisterControlPanel(kCameraPanelKind, kMaxCameras, "Camera Control#Video#RS232#For controlling remote Cameras",
                                         InitCameraDevice);
    for (const DMXINPUT_DEFS* d : {&CameraDefs(), &CameraExtViscaDefs()}) {
        bool registered = false;
        for (const DMXINPUT_REGISTRY_ENTRY& e : GetDMXInputRegistry())
            registered = registered || (e.key == d->type && e.ownerDeviceType == kCameraDevice);
        if (!registered) RegisterDMXInput(d->type, kCameraDevice, &numCameras, CameraDMXInputCommand, d, 1, 0);
    }
    return n;
}

// Sets up the device for the number of panels in use. With none, the counts are set to 0 and
// nothing is registered or opened.
void InitCameraDevice() {
    const short n = ControlPanelInstanceCount(kCameraPanelKind, kMaxCameras);
    numCameras = n;
    // Has to come before the loop: SetupCameraType finds its unit through the count and would
    // silently do nothing while it is still 0.
    gNumCameras.store(n);
    if (n == 0) return;
    SCameraOutputCommandBuffer().Clear();
    CONTROL_DEVICE d{};
    d.ControlOut = CameraControlOut;
    d.CommandString = CameraCommandString;
    d.DeviceString = CameraDeviceString;
    d.EditType = CameraEditType;
    d.NewInputParse = CameraInputParse;
    d.RealTimeProcess = CameraRealTimeProcess;
    d.DeviceMessages = CameraMessages;
    d.commandCount = 13;
    for (short u = 0; u < n; ++u) {
        ONE_CAMERA_CONTROLLER& c = TheCameras()[static_cast<size_t>(u)];
        c.outputPort.DeviceType = 4;
        c.inputPort.DeviceType = 3;
        c.unit = u;
        c.webQueue.Clear();
        SetupCameraType(u);
    }
    d.window = CameraWindowDef();
    RegisterDeviceWithUnits(kCameraDevice, &d, n);
    OpenCameraPanel();
}

short GetNumCameras() { return gNumCameras.load(); }
ONE_CAMERA_CONTROLLER* GetCamera(short unit) { return Unit(unit); }

// Loads the unit from its type: protocol, flags, name and the default of every parameter. The
// address is kept, as it belongs to the installation and not the type. The last-sent values are
// also kept, so the next passes send just those defaults that differ from what went out before.
void SetupCameraType(short unit) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr) return;
    const CAMERA_TYPE* t = FindType(c->typeId.load());
    if (t == nullptr) return;
    // The rows are taken away while the other fields change and put back last, so a reader that
    // finds them missing knows the unit is between two types.
    c->rows.store(nullptr);
    c->rowCount.store(t->rowCount);
    c->protocol.store(t->protocol);
    c->typeFlags.store(t->flags);
    c->name.store(t->name);
    for (uint32_t i = 0; i < t->rowCount; ++i) {
        const CAMERA_PARAM_ROW& row = t->rows[i];
        // Protects the value array from row numbers outside it, and skips the address row, whose
        // value is not kept there.
        if (row.number < 0 || row.number >= kCameraParams || row.number == kCamAddress) continue;
        c->current[static_cast<size_t>(row.number)].store(row.keys != nullptr ? KeyDefault(row) : row.defaultValue);
    }
    c->rows.store(t->rows);
}

// An unknown id is refused, so the unit stays on a type that exists. A known one, even the current
// one, puts the parameters back to their defaults.
void SetCameraType(short unit, int16_t typeId) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr || FindType(typeId) == nullptr) return;
    c->typeId.store(typeId);
    SetupCameraType(unit);
}

const CAMERA_TYPE* CameraTypeOf(short unit) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    return c != nullptr ? FindType(c->typeId.load()) : nullptr;
}

const CAMERA_PARAM_ROW* FindCameraParamRow(short unit, int32_t number) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    return c != nullptr ? FindRow(*c, number) : nullptr;
}

// The stored address counts from 0 and is shown from 1: value 0 reads "Address 1". A menu
// parameter whose value has no key row shows N/A.
std::string CameraParamText(short, const CAMERA_PARAM_ROW& row, int32_t value) {
    char text[128];
    if (row.editKind == kCamEditAddress) {
        std::snprintf(text, sizeof text, "Address %d", value + 1);
    } else if (row.editKind == kCamEditMenu && row.keys != nullptr) {
        const KEY* key = KeyRowForValue(&row, value);
        std::snprintf(text, sizeof text, "%s %s", row.name, key != nullptr && key->keyText ? key->keyText : "N/A");
    } else {
        std::snprintf(text, sizeof text, "%s %d", row.name, static_cast<int>(value));
    }
    return text;
}

// The value is stored as given, apart from the address check, so the caller must pass one that
// suits the row: a key value where the row has a key table, else a number within its range. The
// next timer pass finds the difference and sends it.
void SetCameraValueFromPanel(short unit, int32_t number, int32_t value) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr || number < 0 || number >= kCameraParams) return;
    if (number == kCamAddress) {
        if (value >= 0 && value <= 6) c->address.store(value);
        return;
    }
    c->current[static_cast<size_t>(number)].store(value);
}

// Plays a cue by storing its value; the timer pass does the sending. Data1 names the parameter and
// lData5 the value. Commands other than 1 do nothing, which covers the captured replies 10 to 12.
// The result is 1 in every case, including refusals.
short CameraControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr || cue->Command != 1) return 1;
    ONE_CAMERA_CONTROLLER* c = Unit(cue->DeviceID);
    if (c == nullptr) return 1;
    const CAMERA_PARAM_ROW* row = FindRow(*c, cue->Data1);
    if (row == nullptr) return 1;
    int32_t value = cue->lData5;
    if (row->keys != nullptr) {
        // The row's minimum and maximum do not span its key values; a cue value must be one of the
        // table's (as the panel and DMX store them), anything else is refused rather than clamped
        // into a word the camera does not know.
        if (KeyRowForValue(row, value) == nullptr) {
            printToLog(kLogWrite, kLogCommands, 0, 0, "Camera Controller %d: %s value %ld is not one of its keys; ignored\n",
                       cue->DeviceID + 1, row->name, static_cast<long>(value));
            return 1;
        }
    } else {
        // Plain numbers are brought into range instead of refused: zoom 40000 on a type with a
        // maximum of 32768 is stored as 32768.
        value = std::clamp(value, row->minimum, row->maximum);
    }
    if (row->number == kCamAddress) {
        c->address.store(value);
        return 1;
    }
    c->current[static_cast<size_t>(row->number)].store(value);
    return 1;
}

// The buffer must hold at least 64 characters. For an unknown unit or command it is returned as it
// was, so the caller should have put something valid in it.
char* CameraCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr || cue == nullptr) return text;
    switch (cue->Command) {
        case 1: {
            ONE_CAMERA_CONTROLLER* c = Unit(cue->DeviceID);
            if (c == nullptr) return text;
            const CAMERA_PARAM_ROW* row = FindRow(*c, cue->Data1);
            if (row == nullptr) {
                std::snprintf(text, 64, "N/A %ld", static_cast<long>(cue->lData5));
            } else if (row->keys != nullptr) {
                const KEY* key = KeyRowForValue(row, cue->lData5);
                std::snprintf(text, 64, "%s %s", row->name, key != nullptr && key->keyText ? key->keyText : "N/A");
            } else {
                std::snprintf(text, 64, "%s %ld", row->name, static_cast<long>(cue->lData5));
            }
            return text;
        }
        case 10: std::snprintf(text, 64, "ACK Ok"); return text;
        case 11: std::snprintf(text, 64, "Complete OK"); return text;
        case 12: std::snprintf(text, 64, "Error"); return text;
        default: return text;
    }
}

char* CameraDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    std::snprintf(text, 64, "zCamera Controller %d", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

short CameraEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        // The menu counts from 1 and the cue from 0, hence the shift both ways. A result of 0 or
        // less means nothing was picked, and the cue is left alone.
        const short chosen = PopUpChoice(NumberedItems("Device", gNumCameras.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    // The command column: 90 to 149 points in, the value (other clicks there are taken and do nothing).
    if ((kind == 2 || kind == 8) && cue->Command == 1) {
        EditCameraCueValue(cue, rect);
        return 1;
    }
    return 0;
}

// Loading and saving hang on these messages, so settings are written at shutdown and not at each
// change. The row height comes back as the result; the other messages give 0.
short CameraMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return CameraPanelHeight();
        case kDeviceMsgWebPanel:
            if (args != nullptr) WriteWebPanel(args->unit, args->stream);
            return 0;
        default: return 0;
    }
}

const DMXINPUT_DEFS* CameraPersonality(uint32_t key) {
    if (key == kCameraDMXInputKey) return &CameraDefs();
    if (key == kCameraExtViscaDMXInputKey) return &CameraExtViscaDefs();
    return nullptr;
}

// Reads one layout from the universe, starting at offset, and stores the levels as current values
// for the timer pass to send. Where DMX and a cue or the panel set the same parameter, the latest
// write counts.
uint8_t CameraDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data) {
    ONE_CAMERA_CONTROLLER* c = Unit(unit);
    if (c == nullptr || defs == nullptr || data == nullptr || offset < 0 || offset >= 512) return 0;
    // The first slot is the Enable channel: below 251 the whole block is ignored and the camera
    // keeps its values, so a desk that is off or at zero does not move it.
    if (data[offset] <= 250) return 0;
    int position = offset;
    for (uint32_t i = 0; i < defs->count; ++i) {
        ONEDMXINPUT_CHANNEL_DEF& def = defs->defs[i];
        const bool wide = def.flags & kDMXChannel16Bit;
        if (position + (wide ? 2 : 1) > 512) break;  // the personality runs off the universe
        const int32_t level = wide ? data[position] * 256 + data[position + 1] : data[position];
        // Advanced before any of the skips below, since a channel the unit's type does not use
        // still takes up its slots. With offset 10, Pan is at 11 and 12 and Tilt at 13 and 14,
        // high byte first.
        position += wide ? 2 : 1;
        // Parameter 0 is the Enable channel, already dealt with above.
        if (def.parameter <= 0 || def.parameter >= kCameraParams) continue;
        def.currentValue.store(level, std::memory_order_relaxed);
        if (def.flags & kDMXChannelNoSlot) continue;
        const CAMERA_PARAM_ROW* row = FindRow(*c, def.parameter);
        if (row == nullptr) continue;
        if ((def.flags & kCamDMXZeroNoChange) && level == 0) continue;
        // Maps the full level range onto the row's DMX range and drops the fraction: with a range
        // of 0 to 10, level 128 gives 5. Key-table rows have a range of 0 to 255, so a one-slot
        // level comes through unchanged.
        const int32_t scaled = static_cast<int32_t>(
            fRescale(static_cast<float>(level), 0.0f, wide ? 65535.0f : 255.0f, static_cast<float>(row->dmxMinimum),
                     static_cast<float>(row->dmxMaximum)));
        int32_t value = scaled;
        if (row->keys != nullptr) {
            unsigned long n = 0;
            const KEY* t = row->keys(0, &n);
            const KEY* hit = nullptr;
            for (unsigned long k = 0; t != nullptr && k < n && hit == nullptr; ++k)
                if (scaled >= t[k].extra[1] && scaled <= t[k].extra[2]) hit = &t[k];
            // Levels between or above the rows change nothing: exposure mode takes 7 as Auto,
            // value 10, but 25 matches no row and the mode stays as it was.
            if (hit == nullptr) continue;
            value = hit->value;
        }
        if (row->number == kCamAddress) {
            if (value >= 0 && value <= 6) c->address.store(value);
            continue;
        }
        c->current[static_cast<size_t>(row->number)].store(value);
    }
    return 0;
}

// Goes through all unit places, not just those in use, so nothing is left over when a later test
// uses more units. A clock set with SetCameraClock stays in place and has to be put back
// separately.
void ResetCamerasForTests() {
    gNumCameras.store(0);
    numCameras = 0;
    SCameraOutputCommandBuffer().Clear();
    gClassTimer.fill(0);
    gRefusals.store(0);
    for (ONE_CAMERA_CONTROLLER& c : TheCameras()) {
        c.outputPort = SERIALDEVICE{};
        c.inputPort = SERIALDEVICE{};
        for (size_t i = 0; i < kCameraParams; ++i) {
            c.current[i].store(0);
            c.displayed[i].store(0);
            c.lastSent[i].store(0);
        }
        c.typeId.store(0);
        c.protocol.store(0);
        c.typeFlags.store(0);
        c.address.store(0);
        c.rows.store(nullptr);
        c.rowCount.store(0);
        c.name.store("None");
        c.webQueue.Clear();
        c.lastWebSend = 0;
        c.reply = CAMERA_REPLY_PARSER{};
    }
}

}  // namespace orv
