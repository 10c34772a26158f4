// The device panels' HTML: the control-panels section of the pages, the element numbering, the
// button styles, the five-number presses and the script tables of attribute keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "core/seam.h"
#include "devices/framework/device_table.h"
#include "remote/register.h"
#include "remote/web_panels.h"
#include "sequencer/queues.h"

namespace {

using namespace orv;

// What a writer puts in a stream.
template <typename F>
std::string Html(F write) {
    // The stream allocates this buffer itself and settles data and size only when it is flushed or
    // closed, so the text is copied after fclose and the buffer then freed here.
    char* data = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    write(f);
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

// A device's web panel that names its unit.
short PanelMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    // Prints no newline or markup of its own, so whatever surrounds "unit N here" in the results
    // comes from the section writer. The number shows which unit the writer put in args.
    if (message == kDeviceMsgWebPanel && args && args->stream) std::fprintf(args->stream, "unit %d here", args->unit);
    return 0;
}

// Builds a device table without registering anything. The order of kinds is the order the section
// follows, and only kinds listed there get a slot with a handler; instances are the units that
// exist.
DEVICE_TABLE_SNAPSHOT Table(const std::vector<DEVICE_INSTANCE_REF>& kinds, const std::vector<DEVICE_INSTANCE_REF>& instances) {
    DEVICE_TABLE_SNAPSHOT t{};
    t.present = true;
    for (const DEVICE_INSTANCE_REF& k : kinds) {
        t.slots[k.device].flags = 1;
        t.slots[k.device].DeviceMessages = PanelMessages;
        t.slots[k.device].deviceNumber = k.device;
    }
    t.kinds = kinds;
    t.instances = instances;
    return t;
}

TEST(WebPanels, SectionHasATitledTableForEachKindWithAPanelInKindListOrder) {
    // Custom serial (44) with two units, DMX input (58) with none, the machine (61) with one;
    // kind 5 has no web panel.
    const DEVICE_TABLE_SNAPSHOT t = Table({{58, 3}, {44, 0}, {5, 0}, {61, 0}}, {{44, 0}, {61, 0}, {5, 0}, {44, 1}});
    // The kinds run 58, 44, 5, 61 while the instances run 44, 61, 5, 44, so output in instance
    // order would fail the position checks below.
    const std::string html = Html([&](std::FILE* f) { WriteControlPanelsSection(f, t); });
    const std::string table = "<table border=1 cellspacing=0 cellpadding=0 class=\"controlPanels\">\n";
    const std::string row = "<tr class=\"oneControlPanelTR\" >\n<td width=600 class=\"oneControlPanel\">\n";
    // Kind 58 has no instance, so its one panel takes the unit from its kind entry {58, 3}, which
    // gives panel_58_3.
    const std::string dmx = "<p class=\"layernumber\">DMX <i>Inputs</i></p> " + table + row +
                            "<div id=\"panel_58_3\">\nunit 3 here\n</div>\n</td>\n</tr>\n</table>\n";
    // The two units of kind 44 are apart in the instance list but must share one title and one
    // table, with a row for each.
    const std::string serial = "<p class=\"layernumber\">Custom Serial</p> " + table + row +
                               "<div id=\"panel_44_0\">\nunit 0 here\n</div>\n</td>\n</tr>\n" + row +
                               "<div id=\"panel_44_1\">\nunit 1 here\n</div>\n</td>\n</tr>\n</table>\n";
    // The first block must start at 0 and the second exactly where the first ends, so stray output
    // before or between them fails too.
    ASSERT_EQ(html.find(dmx), 0u) << html;
    EXPECT_EQ(html.find(serial), dmx.size()) << html;
    EXPECT_NE(html.find("<p class=\"layernumber\"><b>OrvaneTZ</b> "), std::string::npos) << html;
    EXPECT_NE(html.find("panel_61_0"), std::string::npos);
    // Kind 5 has a slot, a handler and an instance; it is left out because no web panel is found
    // for it, as the null lookup below shows.
    EXPECT_EQ(html.find("panel_5_"), std::string::npos);
    EXPECT_EQ(FindWebControlPanelForDevice(5), nullptr);
    EXPECT_STREQ(FindWebControlPanelForDevice(62)->title, "<b>Orvane</b> - <i>Outputs</i>");
}

TEST(WebPanels, ElementIdsCountPerPageAndUnknownStylesArePlainFormButtons) {
    // The counters outlive a page and a test, so without this reset the ids would depend on what
    // ran earlier.
    ResetIDCountersForWebPage();
    const std::string page = Html([](std::FILE* f) {
        InsertHTMLDeviceCommandButton(f, "A", 7, 0, 1, 0, 0, 1);
        InsertHTMLDeviceCommandButton(f, "B", 7, 0, 2, 0, 0, 11);
        InsertHTMLCustomMenuPrologue(f, 0, 7, 0, 3, 0, "m", "c");
    });
    EXPECT_NE(page.find("id=\"button_1\""), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"button_2\""), std::string::npos) << page;
    // Menus count apart from buttons: after two buttons the first menu still gets 1.
    EXPECT_NE(page.find("id=\"menu1\""), std::string::npos) << page;
    // Without a reset the next page goes on counting.
    const std::string next = Html([](std::FILE* f) { InsertHTMLDeviceCommandButton(f, "C", 7, 0, 1, 0, 0, 12); });
    // The five numbers after the label become the press text '7,0,1,0,0'. The last argument, 12,
    // is the style and falls back to class "none". The id is button_3 because the page before used
    // 1 and 2.
    EXPECT_EQ(next,
              "<form name=\"devicebutton\" method=\"get\" action=\"/commands/\" onSubmit=\"return "
              "doCommandButtonAjax( '7,0,1,0,0', '' )\">\n<input type=submit name=\"0\" value=\"C\" class=\"none\" "
              "id=\"button_3\">\n</form>\n");
    ResetIDCountersForWebPage();
    EXPECT_EQ(GetNextDOMButtonID(), 1);
    EXPECT_EQ(GetNextDOMMenuID(), 1);
}

short Recorded(THE_SEQ_CUE* cue);
// Copies of the cues that reached the device. It is emptied before each press, so its size tells
// whether that one press got through.
std::vector<THE_SEQ_CUE> gOut;
short Recorded(THE_SEQ_CUE* cue) {
    gOut.push_back(*cue);
    return 1;
}

TEST(WebPanels, OnlyFiveNumbersInRangeMakeAPress) {
    InitDeviceList();
    CONTROL_DEVICE record{};
    record.ControlOut = Recorded;
    record.commandCount = 8;
    RegisterDevice(7, &record, 0);
    // Cues left queued by an earlier test would otherwise be drained in the first case and counted
    // as its press.
    ClearCueQueuesForTests();
    struct Case {
        const char* text;
        bool queued;
    };
    // Text after the fifth number is accepted when it starts a further parameter, as in "&x=1".
    // Oversized numbers must be refused, not cut down to fit: 99999 is too big for a signed 16-bit
    // value and 99999999999 for a 32-bit one. An empty field is not read as zero.
    const Case cases[] = {
        {"7,0,3,1", false},
        {"7,0,3,1,0", true},
        {"7,0,3,1,0&x=1", true},
        {"99999999999,0,0,0,0", false},
        {"7,99999,3,1,0", false},
        {"7,0,3,1,99999999999", false},
        {"89,0,3,1,0", false},
        {"-1,0,3,1,0", false},
        {"7,,3,1,0", false},
        {"a,b,c,d,e", false},
        {"", false},
    };
    for (const Case& c : cases) {
        gOut.clear();
        ProcessWebControlPanelInput(c.text, "?ControlPanel");
        ReadMidiInputConvertToCues();  // the tick's drain of the panel queue
        // This has to be an ASSERT: the checks below read gOut[0], which does not exist if no cue
        // arrived.
        ASSERT_EQ(gOut.size(), c.queued ? 1u : 0u) << c.text;
        if (c.queued) {
            EXPECT_EQ(gOut[0].DeviceType, 7);
            EXPECT_EQ(gOut[0].DeviceID, 0);
            EXPECT_EQ(gOut[0].Command, 3);
            EXPECT_EQ(gOut[0].Data1, 1);
        }
    }
    // No name, no press.
    gOut.clear();
    // The same text was queued in the cases above, so only the null name can account for the
    // missing cue.
    ProcessWebControlPanelInput("7,0,3,1,0", nullptr);
    ReadMidiInputConvertToCues();
    EXPECT_TRUE(gOut.empty());
    InitDeviceList();
}

TEST(WebPanels, AttributeKeysBecomeAScriptTableWithTheirTextsEscaped) {
    PREFS_ATTRIBUTE_KEY_VALUE rows[2];
    rows[0].keyText = "one";
    rows[0].menuText = "First";
    rows[0].value = 1;
    rows[0].flags = 3;
    // The first extra value comes out as userflags1 in the kJSFlags case below; the other three
    // stay "0".
    rows[0].extra[0] = 9;
    rows[1].keyText = "</script><script>alert(\"x\")</script>";
    rows[1].menuText = nullptr;
    rows[1].value = -1;
    struct Case {
        uint32_t flags;
        std::string entries;
    };
    // Each flag adds its own fields to the entry, each followed by a comma, and numbers are
    // written as quoted strings. kJSKeyTextOnly gives a bare string in place of an object.
    const Case cases[] = {
        {kJSKeyText | kJSValue, "{ \"key_s\" : \"one\",\"value\" : \"1\",}"},
        {kJSMenuText, "{ \"text\" : \"First\",}"},
        {kJSFlags, "{ \"flags\" : \"3\",\"userflags1\" : \"9\",\"userflags2\" : \"0\",\"userflags3\" : \"0\",\"userflags4\" : \"0\",}"},
        {kJSKeyTextOnly, "\"one\""},
    };
    for (const Case& c : cases) {
        const std::string html = Html([&](std::FILE* f) { WriteInlineJavascriptPreferenceKeys(f, "TestJSONKeys", rows, 1, c.flags); });
        EXPECT_EQ(html, "<script language=\"Javascript\" type=\"text/javascript\" >var TestJSONKeys = { \"keys\" :[ " +
                            c.entries + "] };</script>\n")
            << c.flags;
    }
    const std::string both = Html([&](std::FILE* f) { WriteInlineJavascriptPreferenceKeys(f, "k", rows, 2, kJSKeyText | kJSMenuText | kJSValue); });
    // One script end only: the stored text cannot close the script, and its missing menu text is null.
    EXPECT_EQ(both.find("</script>"), both.size() - 10) << both;
    EXPECT_NE(both.find("\"text\" : \"null\""), std::string::npos) << both;
    // The value is printed as unsigned 32-bit, so the stored -1 reads 4294967295.
    EXPECT_NE(both.find("\"value\" : \"4294967295\""), std::string::npos) << both;
    const char* keys[] = {"a\"b", "</script>"};
    const std::string texts = Html([&](std::FILE* f) { WriteInlineJavascriptPreferenceKeyTexts(f, "k", keys, 2); });
    // The closing tag is nine characters plus a newline, so a first match ten from the end means
    // no earlier one exists.
    EXPECT_EQ(texts.find("</script>"), texts.size() - 10) << texts;
    // A raw quote would end the script string early.
    EXPECT_EQ(texts.find("a\"b"), std::string::npos) << texts;
}

// Menu callback: message 0 reports the highest index, not the number of items, so a count of 1
// yields two options. Message 1 fills in the text for the index asked for.
short TwoItems(short message, PULLDOWNMENU* b) {
    static const char* kTexts[] = {"Off", "On & <loud>"};
    switch (message) {
    case 0: b->count = 1; return 1;
    case 1: std::strcpy(b->text, kTexts[b->index]); return 1;
    default: return 0;
    }
}

TEST(WebPanels, PullDownMenusStylesAndSliders) {
    RegisterRemote();  // the pull-down editor writes its options through the program's own seam
    ResetIDCountersForWebPage();
    const std::string menu = Html([](std::FILE* f) { InsertHTMLMenuFromFixedPullDown(f, 0, 1, TwoItems, 44, 2, 5, 0, "speed"); });
    // The seams are needed only for the menu above; the style, slider and script menu writers
    // below run without them.
    ResetAllSeams();
    EXPECT_EQ(menu.find("<form name=\"htmlMenu\" method=\"get\" action=\"/commands/\" >\n<select size=\"0\" "
                        "onchange=\"doCommandMenuButtonAjax( this, '44,2,5' );\" onmousedown=\"setupMenus( "
                        "this,'speed','none' );\" id=\"menu1\" name=\"speed\" class=\"none\">\n"),
              0u)
        << menu;
    EXPECT_NE(menu.find("<option value=\"0,0\"  >Off - 0</option>"), std::string::npos) << menu;
    // The ampersand and the closing bracket are escaped, but the opening bracket becomes a space.
    // "On & <loud>" therefore has two spaces after the ampersand: its own and the replacement.
    EXPECT_NE(menu.find("selected=\"selected\" >On &amp;  loud&gt; - 1</option>"), std::string::npos) << menu;
    EXPECT_EQ(menu.substr(menu.size() - 20), "</select>\n\r</form>\n\r");
    EXPECT_EQ(Html([](std::FILE* f) { InsertInlineCSSIDStyle(f, "panel_44_0", "color: red;"); }),
              "<style type=\"text/css\">#panel_44_0 { color: red; }</style>");
    // The selector is written as given here, whereas the id version above puts "#" in front.
    EXPECT_EQ(Html([](std::FILE* f) { InsertInlineCSSGeneralStyle(f, "p.x", "margin: 0;"); }),
              "<style type=\"text/css\">p.x { margin: 0; }</style>");
    const std::string slider = Html([](std::FILE* f) { InsertYUISliderOnPage(0, 0, f, 0, 0, 81, 0, 4, 120, "Speed"); });
    // The slider takes its number from the same counter as the menus: the pull-down had 1, this
    // gets 2, and the script menu below gets 3.
    EXPECT_NE(slider.find("id=\"slider-bg2\""), std::string::npos) << slider;
    EXPECT_NE(slider.find("Scripts/yui290build/slider/assets/thumb-n.gif"), std::string::npos);
    EXPECT_NE(slider.find("setValue(120"), std::string::npos);
    // The slider position is joined in by the browser as the fourth number, so a position of 120
    // sends '81,0,4,120,0'.
    EXPECT_NE(slider.find("doCommandButtonAjax( '81,0,4,' + v + ',0', '' )"), std::string::npos) << slider;
    const std::string yuiMenu = Html([](std::FILE* f) { InsertYUIMenuOnPage(0, 0, f, 0, "Fonts.keys", 81, 0, 6, 0, "Font"); });
    EXPECT_EQ(yuiMenu.find("<div id=\"testMenuID_3\"></div><button id=\"menutoggle_3\" type=\"button\">Font</button>\n"), 0u)
        << yuiMenu;
    // The name goes in unquoted, as a script expression. It has to name a list the page defines,
    // such as the "keys" member of a table written by WriteInlineJavascriptPreferenceKeys.
    EXPECT_NE(yuiMenu.find("addItems(Fonts.keys)"), std::string::npos);
}

}  // namespace
