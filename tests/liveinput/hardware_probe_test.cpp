// The start-up hardware probe's answers and the SDI stubs.
#include <gtest/gtest.h>

#include <string>

#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "layers/geometry_fx.h"
#include "liveinput/hardware_probe.h"
#include "liveinput/register.h"
#include "shell/startup.h"

namespace orv {
namespace {

// Canned architecture and PCI texts go through the probe's parsers, and the stored kernel code,
// text and board count are read back; the real probe then runs through the start-up hook that
// RegisterLiveInput fills. The second test covers the fixed SDI input table and an output kind
// that registers no device. Results and registrations are program-wide, so tests reset before they
// start and clear the registries at the end.
TEST(HardwareProbe, KernelModeAndBoardCount) {
    ResetHardwareProbeForTest();
    char text[256];
    EXPECT_EQ(GetKernelMode(text), 0);
    EXPECT_EQ(haveWeGotPhoenixCard(), 1);  // assumed present until the PCI list is read

    struct Case {
        const char* answer;
        int32_t code;
        const char* text;
    };
    // For a known architecture the stored text is the matched name, not the whole answer: "i686
    // i386" gives "i386", and the newline after "x86_64" is gone.
    for (const Case& c : {Case{"x86_64\n", 2, "x86_64"}, Case{"i686 i386", 1, "i386"}}) {
        ResetHardwareProbeForTest();
        checkForKernelMode(c.answer);
        EXPECT_EQ(GetKernelMode(text), c.code) << c.answer;
        EXPECT_STREQ(text, c.text);
    }
    ResetHardwareProbeForTest();
    checkForKernelMode("ppc");
    EXPECT_EQ(GetKernelMode(text), 0);
    EXPECT_STREQ(text, "ppc");

    checkForActiveSiliconCards("pci8086,1237: 0000:00:00.0\npci10ee,300: 0000:03:00.0\npci10ee,300: 0000:04:00.0\n");
    EXPECT_EQ(haveWeGotPhoenixCard(), 2);
    EXPECT_STREQ(haveWeGotPhoenixCardString(), "Have Phoenix Card");
    // The id must match whole, so 3000 does not count as 300. Each check replaces the earlier
    // count of 2 instead of adding to it.
    checkForActiveSiliconCards("pci10ee,3000: 0000:03:00.0\n");
    EXPECT_EQ(haveWeGotPhoenixCard(), 0);
    EXPECT_STREQ(haveWeGotPhoenixCardString(), "No Phoenix cards");

    // The real probe of this machine reads its architecture and PCI list.
    ResetHardwareProbeForTest();
    LiveInputStartup().GetAppHardwareResources();  // unfilled: nothing
    EXPECT_EQ(GetKernelMode(nullptr), 0);
    RegisterLiveInput();
    LiveInputStartup().GetAppHardwareResources();
#if defined(__x86_64__)
    EXPECT_EQ(GetKernelMode(nullptr), 2);
#endif
    // This reads the real PCI list, so it expects a test machine without such a board.
    EXPECT_EQ(haveWeGotPhoenixCard(), 0);
    PanelKinds().Clear();
    GeometryDrawRows().Clear();
    ResetAllSeams();
}

TEST(HardwareProbe, SDIStubs) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* t = GetDecklinkInputTypeKeysAutoInit(0, &n);
    ASSERT_EQ(n, 11u);
    EXPECT_STREQ(t[3].keyText, "sd pal");
    EXPECT_EQ(t[3].value, 0x70616c20);
    EXPECT_EQ(t[4].value, 9999);
    EXPECT_EQ(t[4].flags, 4u);

    // Enabling the SDI outputs kind adds no device.
    ResetControlPanelRegistry();
    InitDeviceList();
    RegisterLiveInput();
    const auto* row = PanelKinds().Find(kPanelDecklinkSDKOutput);
    ASSERT_NE(row, nullptr);
    row->make();
    // One panel of this kind is requested, so the missing device below is the stub's doing and not
    // a count of zero.
    SetNumberControlPanelDevices(kSDIOutputPanelCode, 1);
    InitDecklinkOutputDevice();
    EXPECT_EQ(IsDeviceRegistered(86), 0);
    ResetDeviceListForTests();
    ResetControlPanelRegistry();
    PanelKinds().Clear();
    GeometryDrawRows().Clear();
    ResetAllSeams();
}

}  // namespace
}  // namespace orv
