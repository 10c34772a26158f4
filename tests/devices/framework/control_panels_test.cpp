/*
 * Checks the registry of control panel kinds: what registering a kind declares, how its number of
 * units is loaded, limited, edited and saved, and what the setup dialog shows for it. Tests that
 * look at counts register kinds first and then call LoadControlPanelEnablePrefs, because a stored
 * count is limited by the maximum the registration declared. Counts are read back by kind code,
 * while titles and other texts are read from the nodes of the registry's lists. Preferences file
 * 20 carries the counts between one registry and the next.
 */
#include "devices/framework/control_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/framework/settings.h"
#include "framework_fixture.h"

using namespace orv;

namespace {

// Global because the init functions below are lambdas without captures and need a place to leave
// their names. SetUp empties it for each test.
std::vector<std::string> gInits;

class ControlPanels : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gInits.clear();
        LoadPreferencesFile(20);
    }
};

// Keeps the list's own order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Titles(LINKEDLIST* list) {
    std::vector<std::string> out;
    for (LISTNODE* n = GetFirstNode(list); n; n = GetNextNode(n))
        out.push_back(static_cast<CONTROL_PANEL_NODE*>(n->element())->title);
    return out;
}

TEST_F(ControlPanels, StoredCountsLoadClampedAndFixedRowsKeepTheirCounts) {
    RegisterControlPanel(1028, 5, "Midi Time Code Reader#Midi#MTC", nullptr);
    RegisterControlPanel(260, 20, "Midi show Control", nullptr);
    RegisterControlPanel(1031, 30, "Ektapro 9000s", nullptr);   // never available
    RegisterControlPanel(5120, 32, "Video Processing", nullptr);  // always its maximum
    RegisterControlPanel(2056, 20, "TCPIP Serial port", nullptr); // fixed at its default, 5
    EXPECT_EQ(RegisterControlPanel(2432, 1, "Quicktime Preview", nullptr), 0);  // no row: ignored

    SaveIntegerPreferences(20, "wid/enable/mtc", 7);
    SaveIntegerPreferences(20, "wid/enable/MSCOutput", -3);
    SaveIntegerPreferences(20, "wid/enable/ektapro", 4);
    LoadControlPanelEnablePrefs();

    struct Case {
        short code;
        short units;
    };
    // Stored 7 is cut to the maximum 5, and stored -3 is raised to 0. Kind 1031 stays at 0
    // although 4 is stored, and 5120 and 2056 have their fixed counts without any stored value.
    // Codes 2432 and 1045 give 0: the first was refused, the second isn't registered here.
    const Case cases[] = {{1028, 5}, {260, 0}, {1031, 0}, {5120, 32}, {2056, 5}, {2432, 0}, {1045, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetNumberControlPanelDevices(c.code), c.units) << c.code;
    EXPECT_EQ(GetMaxControlPanelDevices(1028), 5);
    EXPECT_EQ(GetMaxControlPanelDevices(2432), 0);
    // The return value is the count that resulted, not the one asked for.
    EXPECT_EQ(SetNumberControlPanelDevices(2432, 1), 0);
    // A panel kind nobody declared clamps to 0 whatever is stored.
    SaveIntegerPreferences(20, "wid/enable/Router", 3);
    LoadControlPanelEnablePrefs();
    EXPECT_EQ(GetNumberControlPanelDevices(2053), 0);
}

// The kinds are registered out of alphabetical order, so the expected sequence can only come from
// sorting by title. The one with a null init function must be passed over without a call. Kind
// 5121 shows that a kind left out of the dialog still has its init function run.
TEST_F(ControlPanels, InitFunctionsRunInTitleOrderAndTheDialogListsEditableKinds) {
    RegisterControlPanel(1282, 8, "Camera Control#Sony#VISCA", [] { gInits.push_back("Camera Control"); });
    RegisterControlPanel(273, 20, "Midi Trigger", [] { gInits.push_back("Midi Trigger"); });
    RegisterControlPanel(1042, 1, "Applescript", [] { gInits.push_back("Applescript"); });
    RegisterControlPanel(5121, 1, "Orvane Control", [] { gInits.push_back("Orvane Control"); });
    RegisterControlPanel(1052, 1, "Web Remote 2/http server", nullptr);
    LoadControlPanelEnablePrefs();
    OpenControlPanelWindows();
    EXPECT_EQ(gInits, (std::vector<std::string>{"Applescript", "Camera Control", "Midi Trigger", "Orvane Control"}));
    // Fixed-count kinds (flags bit 1) are not in the dialog.
    EXPECT_EQ(Titles(GetEditableControlPanelsList()),
              (std::vector<std::string>{"Applescript", "Camera Control", "Midi Trigger", "Web Remote 2/http server"}));
}

TEST_F(ControlPanels, DescriptionsSplitIntoSixFields) {
    // Neighbouring separators count as one: the "##" after the help text doesn't produce an empty
    // field, so the single space becomes the fifth field and "player" the sixth. A line feed
    // separates as '#' does, fields that aren't given stay null, and a text of separators alone is
    // kept whole as the title.
    RegisterControlPanel(269, 20, "Sony 9 pin#Sony#RS422-Video#For controlling decks## #player", nullptr);
    RegisterControlPanel(276, 20, "Pioneer DVD/LVD/CD\nPioneer", nullptr);
    RegisterControlPanel(280, 1, "####", nullptr);
    std::vector<const CONTROL_PANEL_NODE*> nodes;
    for (LISTNODE* n = GetFirstNode(GetControlPanelsList()); n; n = GetNextNode(n))
        nodes.push_back(static_cast<const CONTROL_PANEL_NODE*>(n->element()));
    ASSERT_EQ(nodes.size(), 3u);
    // Sorted by title: "####" (the whole text), "Pioneer...", "Sony 9 pin".
    EXPECT_STREQ(nodes[0]->title, "####");
    EXPECT_STREQ(nodes[1]->title, "Pioneer DVD/LVD/CD");
    EXPECT_STREQ(nodes[1]->maker, "Pioneer");
    EXPECT_EQ(nodes[1]->interface, nullptr);
    EXPECT_STREQ(nodes[2]->help, "For controlling decks");
    EXPECT_STREQ(nodes[2]->fifth, " ");
    EXPECT_STREQ(nodes[2]->unitNoun, "player");
}

TEST_F(ControlPanels, DialogCountsAreSavedAndReadBackAndTheTableRecordIsWritten) {
    RegisterControlPanel(1042, 1, "Applescript", nullptr);
    RegisterControlPanel(1025, 10, "Midi Out Notes/Controllers", nullptr);
    LoadControlPanelEnablePrefs();
    const short before = GetNumberControlPanelDevices(1042);
    // For a kind with one unit the count passed is ignored and each call flips it, so the same
    // call twice restores the first state. A kind with several units takes the number, cut to its
    // maximum.
    SetEditableControlPanelCount(1042, 0);
    SetEditableControlPanelCount(1042, 0);  // one-instance kinds toggle: twice is no change
    EXPECT_EQ(GetNumberControlPanelDevices(1042), before);
    EXPECT_EQ(SetEditableControlPanelCount(1025, 14), 10);  // clamped to the maximum
    SaveControlPanelEnablePrefs();

    int32_t stored = -1;
    ASSERT_TRUE(GetIntegerPreferences(20, "wid/enable/GenMidi", &stored));
    EXPECT_EQ(stored, 10);
    auto record = LoadSettingsResource(SettingsType("clst"), 4999);
    ASSERT_TRUE(record);
    // The table has 71 rows of 28 bytes, 1988 in all. Checking this first keeps the reads of row
    // 22, at offset 616, inside the record.
    ASSERT_EQ(record->size(), 71u * 28u);
    const uint8_t* row22 = record->data() + 22 * 28;  // "GenMidi": code 1025, device 16
    EXPECT_EQ(GetLE32(row22), 1025u);
    EXPECT_EQ(GetLE32(row22 + 4), 16u);
    EXPECT_EQ(GetLE16(row22 + 24), 10u);
    EXPECT_EQ(GetLE16(row22 + 26), 10u);

    // A fresh registry reads the saved counts.
    ResetControlPanelRegistry();
    // The kind has to be declared again before loading, because a stored count for an undeclared
    // kind is clamped to 0.
    RegisterControlPanel(1025, 10, "Midi Out Notes/Controllers", nullptr);
    LoadControlPanelEnablePrefs();
    EXPECT_EQ(GetNumberControlPanelDevices(1025), 10);
}

TEST_F(ControlPanels, DialogCellTextsAndCountMenus) {
    RegisterControlPanel(269, 3, "Sony 9 pin#Sony#RS422-Video#For decks# #player", nullptr);
    RegisterControlPanel(1028, 2, "Midi Time Code Reader", nullptr);
    RegisterControlPanel(1042, 1, "Applescript#Apple#Script#Runs scripts", nullptr);
    SetNumberControlPanelDevices(269, 0);
    LoadControlPanelEnablePrefs();
    auto node = [](short code) -> CONTROL_PANEL_NODE* {
        for (LISTNODE* n = GetFirstNode(GetEditableControlPanelsList()); n; n = GetNextNode(n))
            if (static_cast<CONTROL_PANEL_NODE*>(n->element())->code == code) return static_cast<CONTROL_PANEL_NODE*>(n->element());
        return nullptr;
    };
    struct Case {
        short code, count;
        const char* column1;
        short icon;
    };
    // The unit noun from the description gets an "s" above one, and a kind without a noun uses
    // "Device". A kind with a maximum of one shows no text and tells its state by the icon alone:
    // 151 when on, 145 when off.
    const Case cases[] = {{269, 1, "1 player", 151}, {269, 3, "3 players", 151}, {269, 0, "", 145},
                          {1028, 2, "2 Devices", 151}, {1028, 1, "1 Device", 151}, {1042, 1, "", 151}};
    for (const auto& c : cases) {
        CONTROL_PANEL_NODE* n = node(c.code);
        ASSERT_NE(n, nullptr);
        // Written straight into the node, so each text is made from the node's count without a
        // trip through the preferences.
        n->count = c.count;
        EXPECT_EQ(ControlPanelCellText(n, 1), c.column1) << c.code << "/" << c.count;
        EXPECT_EQ(ControlPanelOnOffIcon(n), c.icon);
    }
    EXPECT_EQ(ControlPanelCellText(node(269), 3), "Sony 9 pin");
    EXPECT_EQ(ControlPanelCellText(node(269), 4), "RS422-Video");
    EXPECT_EQ(ControlPanelCellText(node(1028), 5), "");
    // The menu has "Off" and then one entry for each count up to the maximum, so a maximum of 3
    // gives four entries. The default noun is in lower case here, unlike in the cell.
    EXPECT_EQ(ControlPanelCountMenu(node(269)), (std::vector<std::string>{"Off", "1 player", "2 players", "3 players"}));
    EXPECT_EQ(ControlPanelCountMenu(node(1028)), (std::vector<std::string>{"Off", "1 device", "2 devices"}));
}

}  // namespace
