/*
 * Checks how the program identifies its machine: hardware serial, stable machine ID, run
 * identifier, network address and MAC address. The serial and machine ID come from text files
 * whose paths the fixture sets through Use, so known contents in a temporary folder stand for the
 * machine's own. Values are kept after the first read, so a test that wants another file read has
 * to call Use again.
 */
#include "devices/framework/identity.h"

#include "core/folders.h"
#include "core/prefs.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace orv;

namespace {

class Identity : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        orvtest::WriteFile(dir.path() / "serial", "C02XK1ABCDEF\n");
        orvtest::WriteFile(dir.path() / "machine-id", "0123456789abcdef0123456789abcdef\n");
        Use("serial", "machine-id");
    }
    // The preference and the two paths outlive a test, so they are put back to sharing off and the
    // system's own files.
    void TearDown() override {
        SaveIntegerPreferences(kPrefsSettings, "net/shareHardwareSerial", 0);
        ResetMachineIdentityForTest("/sys/class/dmi/id/product_serial", "/etc/machine-id");
        ResetPreferencesStore();
    }
    void Use(const char* serial, const char* machineId) {
        ResetMachineIdentityForTest((dir.path() / serial).c_str(), (dir.path() / machineId).c_str());
    }
    orvtest::TempDir dir;
};

}  // namespace

TEST_F(Identity, SerialNumberIsReadOnceAndCutToTheBuffer) {
    // Eight bytes hold seven characters and the terminator, so the twelve-character serial is cut
    // after "C02XK1A". The file's newline is not part of the serial.
    char small[8];
    CopySerialNumber(small, sizeof small);
    EXPECT_STREQ(small, "C02XK1A");
    char full[256];
    CopySerialNumber(full, sizeof full);
    EXPECT_STREQ(full, "C02XK1ABCDEF");
    // Cached: a changed file is not read again.
    orvtest::WriteFile(dir.path() / "serial", "OTHER\n");
    CopySerialNumber(full, sizeof full);
    EXPECT_STREQ(full, "C02XK1ABCDEF");
}

TEST_F(Identity, MissingOrPlaceholderSerialGivesEmptyTextAndNoRetry) {
    // The null entry stands for a missing file: nothing is written and the path names no file.
    for (const char* content : std::initializer_list<const char*>{nullptr, "To Be Filled By O.E.M.\n", "0\n"}) {
        if (content) orvtest::WriteFile(dir.path() / "placeholder", content);
        Use(content ? "placeholder" : "absent", "machine-id");
        // Starts non-empty, so the empty result has to be written by the call.
        char t[64] = "x";
        CopySerialNumber(t, sizeof t);
        EXPECT_STREQ(t, "");
        // In the first round this is the path in use: a file that turns up after the failed read
        // must not change the answer.
        orvtest::WriteFile(dir.path() / "absent", "LATE\n");
        CopySerialNumber(t, sizeof t);
        EXPECT_STREQ(t, "");
        std::remove((dir.path() / "absent").c_str());
    }
}

TEST_F(Identity, TheNetworkSeesTheHardwareSerialOnlyWhenAllowed) {
    char machine[64], shown[64];
    CopyStableMachineID(machine, sizeof machine);
    ASSERT_EQ(std::strlen(machine), 13u);
    EXPECT_EQ(machine[0], 'M');
    EXPECT_EQ(std::string(machine).find("0123456789abcdef"), std::string::npos);
    // The settings folder is fresh, so this is the answer without a stored preference: the stable
    // ID, not the serial.
    CopyNetworkSerialNumber(shown, sizeof shown);
    EXPECT_STREQ(shown, machine);

    SaveIntegerPreferences(kPrefsSettings, "net/shareHardwareSerial", 1);
    CopyNetworkSerialNumber(shown, sizeof shown);
    EXPECT_STREQ(shown, "C02XK1ABCDEF");

    // Stable for one machine id, different for another.
    char again[64], other[64];
    CopyStableMachineID(again, sizeof again);
    EXPECT_STREQ(again, machine);
    orvtest::WriteFile(dir.path() / "other-id", "ffffffffffffffffffffffffffffffff\n");
    Use("serial", "other-id");
    CopyStableMachineID(other, sizeof other);
    EXPECT_STRNE(other, machine);
}

TEST_F(Identity, RunIdentifierAndAddressCache) {
    uint16_t a = GetRandomIDUptimeValue();
    EXPECT_EQ(GetRandomIDUptimeValue(), a);
    char text[16];
    GetThisMachineIPAddress(text);
    EXPECT_STREQ(text, "0.0.0.0");
    // The query fills the address that the text call then reports; before it, the text is all
    // zeros.
    unsigned long addr[2] = {1, 1};
    EXPECT_EQ(MyGetOTInetGetInterfaceInfo(addr), 0);
    GetThisMachineIPAddress(text);
    char expected[20];
    // The highest byte comes first: 0xC0A80105 gives 192.168.1.5.
    std::snprintf(expected, sizeof expected, "%lu.%lu.%lu.%lu", (addr[0] >> 24) & 255, (addr[0] >> 16) & 255,
                  (addr[0] >> 8) & 255, addr[0] & 255);
    EXPECT_STREQ(text, expected);
}

TEST_F(Identity, MacAddressIsZeroWhenNotFound) {
    ETHERNET_ADDRESS e;
    std::memset(&e, 0xAB, sizeof e);
    bool found = myGetPrimaryMacAddress(&e);
    bool allZero = true;
    for (uint8_t b : e.bytes) allZero = allZero && b == 0;
    // Holds with or without a network card: found goes with a non-zero address, not found with six
    // zero bytes.
    EXPECT_NE(found, allZero);
    EXPECT_FALSE(myGetPrimaryMacAddress(nullptr));
}
