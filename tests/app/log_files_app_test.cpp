// The program's logs as an operator reads them: the files under the application folder's
// Library/Logs. The scripted USB transport (settings "usb/transport" and "usb/script") writes every
// transfer to the start-up log; its file has them while standard output shows only the devices
// found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramLogFiles, TheScriptedUsbWidgetsTransfersAreInTheStartupLogFile) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::create_directories(app);
    // The USB DMX widget (vendor 0x0CE1, product 1), plugged from the start.
    orvtest::WriteFile(app / "usb.txt", "# the widget\nplug 0ce1 0001 0100\n");
    orvtest::WriteFile(app / "RerIzizi__Settings.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>wwwremote2/bindAddress</key>\n\t<string>127.0.0.1</string>\n"
                       "\t<key>usb/transport</key>\n\t<string>scripted</string>\n"
                       "\t<key>usb/script</key>\n\t<string>usb.txt</string>\n</dict>\n</plist>\n");
    orvtest::ProgramRun run(app, {{"DISPLAY", ""}});
    ASSERT_TRUE(run.WaitForStartup()) << run.Log();
    // The widget is configured and read once the driver's task has seen it arrive.
    ASSERT_TRUE(orvtest::Eventually(60, [&] { return run.StartupLog().find("USB script: bulkwrite 1") != std::string::npos; }))
        << run.StartupLog();
    const std::string file = run.StartupLog();
    EXPECT_NE(file.find("DMX Peperoni device added."), std::string::npos) << file;
    EXPECT_NE(file.find("USB -- Looking for devices matching vendor ID=3297 and product ID=1"), std::string::npos) << file;
    // Standard output names the device, not every transfer nor what was looked for.
    const std::string out = run.Log();
    EXPECT_NE(out.find("DMX Peperoni device added."), std::string::npos) << out;
    EXPECT_EQ(out.find("USB script:"), std::string::npos) << out;
    EXPECT_EQ(out.find("USB -- Looking"), std::string::npos) << out;
}

}  // namespace
