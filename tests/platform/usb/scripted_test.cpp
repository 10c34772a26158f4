// The scripted USB transport: devices from a script, their replies, failures and unplugging,
// and the transfer log.
#include "platform/usb/usb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace usb = orv::platform::usb;

// One box is driven through success, a refused pipe, a scripted read error and an empty reply
// queue. Every transfer tried before the unplugging must then appear in the log, in order, whether
// or not it worked.
TEST(ScriptedUsb, ScriptPlugsDevicesThatAnswerAndLogEveryTransfer) {
    usb::ScriptedUsb t;
    std::string error;
    // Replies queue per pipe in script order: pipe 4 first gives the two bytes 01 FF, then error
    // -1. The fail line makes every write to pipe 5 fail.
    ASSERT_TRUE(t.LoadScript("# box\nplug 0CB0 0005 0000\nread 4 01 FF\nreaderror 4 -1\nfail bulkwrite 5\n"
                             "plug 0CE1 0003 0001\n",
                             &error))
        << error;
    std::vector<usb::DevicePtr> arrived;
    std::vector<uint32_t> left;
    t.Watch([&](const usb::DevicePtr& d) { arrived.push_back(d); },
            [&](const usb::UsbDeviceInfo& i) { left.push_back(i.id); });
    t.Poll();  // already reported by Watch: nothing twice
    ASSERT_EQ(arrived.size(), 2u);
    std::vector<std::string> sunk;
    // The sink is set before the first transfer, so what it hears can equal the whole log.
    t.SetLogSink([&](const std::string& line) { sunk.push_back(line); });

    usb::DevicePtr box = arrived[0];
    EXPECT_EQ(box->Info().product, 5);
    EXPECT_EQ(box->BulkWrite(1, nullptr, 0), usb::kUsbErrorNoDevice);  // not open yet
    ASSERT_EQ(box->Open(), 0);
    ASSERT_EQ(box->OpenFirstInterface(), 5);
    const uint8_t request[2] = {5, 0};
    EXPECT_EQ(box->BulkWrite(1, request, 2), 0);
    EXPECT_EQ(box->BulkWrite(5, request, 2), usb::kUsbErrorPipe);
    uint8_t buffer[512];
    int got = 0;
    EXPECT_EQ(box->BulkRead(4, buffer, 512, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(box->BulkRead(4, buffer, 512, &got), -1);
    // With both scripted replies used up, a read times out instead of repeating the last one.
    EXPECT_EQ(box->BulkRead(4, buffer, 512, &got), usb::kUsbErrorTimeout);  // no reply left
    const std::vector<std::string> expected = {"bulkwrite 1 0: ",      "bulkwrite 1 2: 05 00", "bulkwrite 5 2: 05 00",
                                               "bulkread 4 512 -> 2", "bulkread 4 512 -> error -1",
                                               "bulkread 4 512 -> error -7"};
    EXPECT_EQ(t.Log(), expected);
    EXPECT_EQ(sunk, expected);

    // The caller still holds the device here: its handle stays callable, and both directions
    // answer that the device is gone.
    t.Unplug(box->Info().id);
    t.Poll();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(box->BulkWrite(1, request, 2), usb::kUsbErrorNoDevice);
    EXPECT_EQ(box->BulkRead(4, buffer, 512, &got), usb::kUsbErrorNoDevice);
}

// A script is refused whole. Where a good plug line comes before the bad line, that device must
// not arrive either.
TEST(ScriptedUsb, BadScriptsPlugNothing) {
    const char* scripts[] = {
        "read 4 01\n",                  // no device yet
        "plug 0CB0 5\n",                // too few numbers
        "plug 10000 0005 0000\n",       // vendor past 16 bits
        "plug 0CB0 0005 0000\nread 0 01\n",
        "plug 0CB0 0005 0000\nread 4 1FF\n",
        "plug 0CB0 0005 0000\nread 4 zz\n",
        "plug 0CB0 0005 0000\nreaderror 4 3\n",
        "plug 0CB0 0005 0000\nfail\n",
        "plug 0CB0 0005 0000\nexplode\n",
    };
    for (const char* s : scripts) {
        usb::ScriptedUsb t;
        std::string error;
        EXPECT_FALSE(t.LoadScript(s, &error)) << s;
        EXPECT_FALSE(error.empty()) << s;
        int arrived = 0;
        // Watch reports devices already plugged during the call, so no Poll is needed before
        // counting.
        t.Watch([&](const usb::DevicePtr&) { ++arrived; }, [](const usb::UsbDeviceInfo&) {});
        EXPECT_EQ(arrived, 0) << s;
    }
}
