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

ControlMixSeam DefaultMix() {
    ControlMixSeam s{};
    s.RegisterMixDMXInput = [] { ORV_CONTROL_SEAM_SAY_ONCE("RegisterMixDMXInput"); };
    return s;
}

ControlPixelMapSeam DefaultPixelMap() {
    ControlPixelMapSeam s{};
    s.GetMachineArtnetTCPIPfAddress = []() -> uint32_t { return 0; };
    s.SetArtnetSendError = [](int32_t) -> int32_t { return 0; };
    s.GetIsDotmuraOn = []() -> bool { return false; };
    return s;
}

ControlWebSeam DefaultWeb() {
    ControlWebSeam s{};
    s.AddWebMetaCommand = [](const char*, int32_t (*)(const char*, std::FILE*), int32_t) {
        ORV_CONTROL_SEAM_SAY_ONCE("AddWebMetaCommand");
    };
    s.InsertHTMLCustomMenuPrologue = [](std::FILE*, int32_t, int32_t, int32_t, int32_t, int32_t) {
        ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuPrologue");
    };
    s.InsertHTMLCustomMenuItem = [](std::FILE*, int32_t, int32_t, int32_t, const char*) {
        ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuItem");
    };
    s.InsertHTMLCustomMenuEpilogue = [](std::FILE*) { ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLCustomMenuEpilogue"); };
    s.InsertHTMLDeviceCommandButton = [](std::FILE*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                         int32_t, const char*) {
        ORV_CONTROL_SEAM_SAY_ONCE("InsertHTMLDeviceCommandButton");
    };
    s.ProcessWebControllerCommandsList = [](const char*, std::FILE*) {
        ORV_CONTROL_SEAM_SAY_ONCE("ProcessWebControllerCommandsList");
    };
    s.WriteInlineJavascriptPreferenceKeys = [](std::FILE*, const char*, const char* const*, int32_t) {
        ORV_CONTROL_SEAM_SAY_ONCE("WriteInlineJavascriptPreferenceKeys");
    };
    return s;
}

ControlStatsSeam DefaultStats() {
    ControlStatsSeam s{};
    s.LogAndTimeArtnetInput = [](int32_t) {};
    s.glPerformance = [](int32_t, int32_t) {};
    return s;
}

ControlMixSeam gMix = DefaultMix();
ControlPixelMapSeam gPixelMap = DefaultPixelMap();
ControlWebSeam gWeb = DefaultWeb();
ControlStatsSeam gStats = DefaultStats();

// Copies the set entries of `from` over `to`; both are structs of function pointers only.
template <typename Seam>
void Merge(Seam& to, const Seam& from) {
    constexpr size_t n = sizeof(Seam) / sizeof(void (*)());
    static_assert(sizeof(Seam) % sizeof(void (*)()) == 0, "seams hold function pointers only");
    using Fn = void (*)();
    auto* dst = reinterpret_cast<Fn*>(&to);
    const auto* src = reinterpret_cast<const Fn*>(&from);
    for (size_t i = 0; i < n; ++i)
        if (src[i]) dst[i] = src[i];
}

}  // namespace

void RegisterControlMix(const ControlMixSeam& seam) { Merge(gMix, seam); }
void RegisterControlPixelMap(const ControlPixelMapSeam& seam) { Merge(gPixelMap, seam); }
void RegisterControlWeb(const ControlWebSeam& seam) { Merge(gWeb, seam); }
void RegisterControlStats(const ControlStatsSeam& seam) { Merge(gStats, seam); }

const ControlMixSeam& ControlMix() { return gMix; }
const ControlPixelMapSeam& ControlPixelMap() { return gPixelMap; }
const ControlWebSeam& ControlWeb() { return gWeb; }
const ControlStatsSeam& ControlStats() { return gStats; }

void ResetControlSeams() {
    gMix = DefaultMix();
    gPixelMap = DefaultPixelMap();
    gWeb = DefaultWeb();
    gStats = DefaultStats();
}

}  // namespace orv
