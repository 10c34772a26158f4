// The devices' web control panels in the program's wiring: texts a user typed (an IP port's name)
// reach the page as text, never as markup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/tcpip_panel.h"
#include "support/test_support.h"

namespace {

using namespace orv;

TEST(WebPanelText, AnIPPortNameIsEscapedInItsPanel) {
    orvtest::TempDir dir;
    ResetPreferencesStore();
    SetApplicationFolders(dir.str());
    WireProgram(WiringOptions{.startWindowToolkit = false});
    InitDeviceList();
    ResetTCPIPPortsForTest();
    ResetTCPIPPanelForTests();
    // The name holds the five characters that markup gives a meaning: both angle brackets, both
    // kinds of quote and the ampersand. The last & stands alone, so leaving it raw or escaping it
    // twice would fail the match below.
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "<img src=x onerror=\"alert('x')\">&", 7000, 1, kUDPPort);
    SetTCPIPPortCountForTest(1);
    MakeTCPIPSerialControlWindow();
    InitTCPIPDevice();
    ASSERT_NE(IsDeviceRegistered(kTCPIPPortDevice), 0);

    char* text = nullptr;
    size_t size = 0;
    // The panel is written to a stdio stream in memory. text and size are settled only once the
    // stream is flushed or closed, so fclose comes before page is built, and the buffer is the
    // caller's to free.
    std::FILE* stream = ::open_memstream(&text, &size);
    DEVICE_MESSAGE_ARGS args;
    args.unit = 0;
    args.stream = stream;
    SendDeviceMessage(kTCPIPPortDevice, kDeviceMsgWebPanel, &args);
    std::fclose(stream);
    const std::string page(text, size);
    std::free(text);

    EXPECT_NE(page.find("127.0.0.1:7000 &lt;img src=x onerror=&quot;alert(&apos;x&apos;)&quot;&gt;&amp;"), std::string::npos) << page;
    // Finding the escaped text would not rule out a second, raw copy elsewhere on the page.
    EXPECT_EQ(page.find("<img"), std::string::npos) << page;

    ResetTCPIPPanelForTests();
    ResetTCPIPPortsForTest();
    ResetDeviceListForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
}

}  // namespace
