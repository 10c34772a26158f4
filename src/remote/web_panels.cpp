// The device panels' HTML writers and the template tag list.
#include "remote/web_panels.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "core/logs.h"
#include "core/text_case.h"
#include "remote/http_server.h"
#include "remote/show_pages.h"
#include "sequencer/queues.h"

#ifndef ORV_VERSION
// Must be a string literal, because it is joined to its neighbours at compile time in the title of
// row 61 below.
#define ORV_VERSION "0"
#endif

namespace orv {
namespace {

// One registered tag. ProcessWebCommand compares a tag's text with the name and calls the handler
// with that text and the output stream.
struct WebTag {
    std::string name;
    WebTagHandler handler;
    int32_t flags;
};

// Guards the tag list. It is held only while the list is copied, searched or changed, and is
// released before any handler runs.
std::mutex gTagLock;
// Rows stay in the order they were added and duplicates are kept, so a name registered twice has
// its handler run twice for one tag.
std::vector<WebTag> TheWebMetaCommandsLinkedList;

// Buttons and text blocks draw on this counter. Menus and sliders draw on the one below. Both
// start at 1, and the fetch-and-add in the getters keeps two callers from drawing the same number
// between resets.
std::atomic<int32_t> DOM_buttonIDCount{1};
std::atomic<int32_t> DOM_menuIDCount{1};

// Button styles: the CSS class and the element type of each style number.
struct ButtonStyle {
    int32_t style;
    const char* cssClass;
    // Selects the case in InsertHTMLDeviceCommandButtonWithUpdateDiv, and so the kind of element
    // written. Several styles share one type and differ only in class.
    int type;
};
constexpr ButtonStyle theCSSButtonClasses[] = {
    {1, "serialPresetButton", 1}, {2, "serialPresetButton", 1},       {3, "serialPresetButton", 1},
    {4, "text1_block", 2},        {5, "text1_inline", 2},             {6, "text1_block", 2},
    {7, "text1_inline_fixedwidth1", 2}, {8, "text1_serialPort", 5},  {9, "cameraParamButton", 2},
    {10, "text1_inline", 3},      {11, "serialPresetButton", 4},
};

// An unlisted style still gives a usable row: style 12, for example, comes back with class "none"
// and type 0, which is written as a small form with a submit button.
ButtonStyle StyleOf(int32_t style) {
    for (const ButtonStyle& row : theCSSButtonClasses)
        if (row.style == style) return row;
    return ButtonStyle{style, "none", 0};
}

const char* OrNone(const char* text) { return text ? text : "none"; }
const char* OrEmpty(const char* text) { return text ? text : ""; }

// The device kinds with a web panel and the titles of their tables.
constexpr WEB_CONTROL_PANEL theWebControlPanels[] = {
    {61, "<b>OrvaneTZ</b> " ORV_VERSION " (linux)"},
    {62, "<b>Orvane</b> - <i>Outputs</i>"},
    {58, "DMX <i>Inputs</i>"},
    {44, "Custom Serial"},
    {48, "SMPTE Time Code"},
    {29, "Midi Time Code"},
    {77, "Camera Controller"},
    {82, "TCPIP"},
    {59, "Video Inputs"},
    {83, "Lunden Ballon"},
};

const char* kScriptStart = "\n<script language=\"Javascript\" type=\"text/javascript\" >\n";
const char* kScriptEnd = "\n</script>\n";

}  // namespace

// The result points into a constant table, so it stays valid and must not be freed. Null means the
// device kind has no web panel, and callers then write nothing for it.
const WEB_CONTROL_PANEL* FindWebControlPanelForDevice(int32_t device) {
    for (const WEB_CONTROL_PANEL& row : theWebControlPanels)
        if (row.device == device) return &row;
    return nullptr;
}

// Writes one table row, so the caller must have a table open. All checks come before the first
// write, so a device that is switched off (flag bit 1 clear), has no message function or has no
// panel leaves no empty row behind. Device 62, unit 0 gets the element id panel_62_0.
void WriteOneControlPanelToWeb(std::FILE* stream, const CONTROL_DEVICE& device, short unit) {
    if (stream == nullptr || !(device.flags & 1) || device.DeviceMessages == nullptr) return;
    if (FindWebControlPanelForDevice(device.deviceNumber) == nullptr) return;
    std::fputs("<tr class=\"oneControlPanelTR\" >\n", stream);
    std::fputs("<td width=600 class=\"oneControlPanel\">\n", stream);
    std::fprintf(stream, "<div id=\"panel_%d_%d\">\n", device.deviceNumber, unit);
    DEVICE_MESSAGE_ARGS args;
    args.unit = unit;
    args.stream = stream;
    // The device writes its own HTML to args.stream during this call, between the opening and
    // closing tags written here. The arguments live on this stack frame, so a handler must not
    // keep the pointer.
    device.DeviceMessages(kDeviceMsgWebPanel, &args);
    std::fputs("\n</div>\n", stream);
    std::fputs("</td>\n", stream);
    std::fputs("</tr>\n", stream);
}

// Writes a title and a table for each kind that has a panel, in the order of the snapshot's kinds,
// and fills it by scanning the whole instance list for that kind. Instances may therefore be
// listed in any order.
void WriteControlPanelsSection(std::FILE* stream, const DEVICE_TABLE_SNAPSHOT& table) {
    if (stream == nullptr || !table.present) return;
    for (const DEVICE_INSTANCE_REF& kind : table.kinds) {
        // The number indexes the slots array below, so it has to be range-checked first.
        if (kind.device < 0 || kind.device >= kDeviceSlots) continue;
        const WEB_CONTROL_PANEL* row = FindWebControlPanelForDevice(kind.device);
        if (row == nullptr) continue;
        // A copy, because the device number is overwritten next and the snapshot is read-only.
        CONTROL_DEVICE slot = table.slots[kind.device];
        // The slot's own number, whatever a device put in its record.
        slot.deviceNumber = kind.device;
        // The title goes out unescaped on purpose: it comes from the fixed table above and
        // contains markup.
        std::fprintf(stream, "<p class=\"layernumber\">%s</p> ", row->title);
        std::fputs("<table border=1 cellspacing=0 cellpadding=0 class=\"controlPanels\">\n", stream);
        bool any = false;
        for (const DEVICE_INSTANCE_REF& ref : table.instances) {
            if (ref.device != kind.device) continue;
            any = true;
            WriteOneControlPanelToWeb(stream, slot, ref.unit);
        }
        // A kind without listed instances still gets one panel, for the unit stored in the kind's
        // own entry. The flag records that an instance was listed, not that its panel wrote
        // anything.
        if (!any) WriteOneControlPanelToWeb(stream, slot, kind.unit);
        std::fputs("</table>\n", stream);
    }
}

// Writes a script element that defines one variable holding an array called keys. With
// kJSKeyTextOnly, the rows "a" and "b" under the name "list" give: var list = { "keys" :[ "a","b"]
// }; With other flags each row becomes an object with the chosen members. Null rows or a count of
// zero give an empty array.
void WriteInlineJavascriptPreferenceKeys(std::FILE* stream, const char* name, const PREFS_ATTRIBUTE_KEY_VALUE* rows,
                                         int32_t count, uint32_t flags) {
    if (stream == nullptr) return;
    std::fputs("<script language=\"Javascript\" type=\"text/javascript\" >", stream);
    // The variable's name is the page's own: only a plain name is written.
    std::string variable;
    // Other characters are dropped, not replaced: "my-keys" becomes "mykeys". If nothing is left,
    // the name "keys" is used.
    for (const char* p = OrEmpty(name); *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') variable += *p;
    if (variable.empty()) variable = "keys";
    std::fprintf(stream, "var %s = ", variable.c_str());
    std::fputs("{ \"keys\" :", stream);
    std::fputs("[ ", stream);
    // Each member ends with a comma, so the last one is followed directly by the closing brace. A
    // JavaScript object literal accepts that, but a strict JSON parser would not, so this output
    // has to be read as script.
    auto member = [stream](const char* key, const std::string& value) {
        std::fprintf(stream, "\"%s\" : \"%s\",", key, value.c_str());
    };
    // A null text becomes the quoted word "null", a string and not the script's null value. Other
    // texts are escaped, as they end up inside double quotes.
    auto text = [](const char* t) { return t ? ScriptStringEscape(t) : std::string("null"); };
    for (int32_t i = 0; rows != nullptr && i < count; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& row = rows[i];
        if (i > 0) std::fputs(",", stream);
        // This flag overrides the others: the row is a bare string and the rest of the loop body
        // is skipped.
        if (flags & kJSKeyTextOnly) {
            std::fprintf(stream, "\"%s\"", text(row.keyText).c_str());
            continue;
        }
        std::fputs("{ ", stream);
        if (flags & kJSKeyText) member("key_s", text(row.keyText));
        if (flags & kJSMenuText) member("text", text(row.menuText));
        // Numbers are written as quoted strings, and the value as unsigned 32 bits, so -1 appears
        // as "4294967295".
        if (flags & kJSValue) member("value", std::to_string(static_cast<uint32_t>(row.value)));
        if (flags & kJSFlags) {
            member("flags", std::to_string(row.flags));
            // Member names count from 1 while the array counts from 0: extra[0] is written as
            // userflags1 and extra[3] as userflags4.
            for (int e = 0; e < 4; ++e)
                member(("userflags" + std::to_string(e + 1)).c_str(), std::to_string(static_cast<uint32_t>(row.extra[e])));
        }
        std::fputs("}", stream);
    }
    std::fputs("] ", stream);
    std::fputs("};", stream);
    std::fputs("</script>\n", stream);
}

// The prologue opens the form and the select element, FixedPullDownMenuHTML is given the stream
// through the block to produce the entries, and the epilogue closes both elements. The three calls
// must keep this order.
void InsertHTMLMenuFromFixedPullDown(std::FILE* stream, int32_t, int32_t current, PullDownCallback callback,
                                     int32_t device, int32_t unit, int32_t command, int32_t, const char* name) {
    if (stream == nullptr || callback == nullptr) return;
    InsertHTMLCustomMenuPrologue(stream, 0, device, unit, command, 0, name, nullptr);
    PULLDOWNMENU block;
    block.mode = 1;
    block.htmlFile = stream;
    FixedPullDownMenuHTML(&block, current, 0, callback);
    InsertHTMLCustomMenuEpilogue(stream);
}

// Writes the label and slider elements first, then the script that looks them up by id. One number
// from the menu counter is shared by the three ids, so with 4 they are slider-value4, slider-bg4
// and slider-thumb4.
void InsertYUISliderOnPage(int32_t, int32_t, std::FILE* stream, int32_t, int32_t, int32_t device, int32_t unit,
                           int32_t command, int32_t initial, const char* label) {
    if (stream == nullptr) return;
    const int32_t m = GetNextDOMMenuID();
    std::fprintf(stream, "<span class=\"slider_label\">%s</span> <span id=\"slider-value%d\"></span>\n", OrEmpty(label),
                 m);
    std::fprintf(stream,
                 "<div id=\"slider-bg%d\" class=\"myyui-h-slider shiftSlider\" tabindex=\"-1\" title=\"Slider\">"
                 "<div id=\"slider-thumb%d\" class=\"myyui-slider-thumb\">"
                 "<img src=\"Scripts/yui290build/slider/assets/thumb-n.gif\"></div></div>\n",
                 m, m);
    std::fputs(kScriptStart, stream);
    // The arguments must follow the order of the placeholders: two ids, the start position, two
    // ids, then device, unit and command. The slider runs from 0 to 200 in steps of 1 and the
    // scale is 1.0, so a move to 120 on device 62, unit 0, command 5 sends '62,0,5,120,0', the
    // five-number form that ProcessWebControlPanelInput reads.
    std::fprintf(stream,
                 "YAHOO.util.Event.onDOMReady(function() {\n"
                 " var slider = YAHOO.widget.Slider.getHorizSlider(\"slider-bg%d\", \"slider-thumb%d\", 0, 200, 1);\n"
                 " slider.animate = true; slider.keyIncrement = 5; var scaleFactor = 1.0;\n"
                 " slider.setValue(%d, true);\n"
                 " slider.subscribe(\"change\", function(offset) {\n"
                 "  var v = Math.round(offset * scaleFactor);\n"
                 "  YAHOO.util.Dom.get(\"slider-value%d\").innerHTML = v;\n"
                 "  YAHOO.util.Dom.get(\"slider-bg%d\").title = \"slider value = \" + v;\n"
                 "  doCommandButtonAjax( '%d,%d,%d,' + v + ',0', '' );\n"
                 " });\n"
                 "});",
                 m, m, initial, m, m, device, unit, command);
    std::fputs(kScriptEnd, stream);
}

// Builds a button that opens a popup menu. The number m ties together the container, the button
// and the menu object, and the clicked item's value becomes the fourth number of the command.
void InsertYUIMenuOnPage(int32_t, int32_t, std::FILE* stream, int32_t, const char* itemsSource, int32_t device,
                         int32_t unit, int32_t command, int32_t, const char* label) {
    if (stream == nullptr) return;
    const int32_t m = GetNextDOMMenuID();
    std::fprintf(stream, "<div id=\"testMenuID_%d\"></div><button id=\"menutoggle_%d\" type=\"button\">%s</button>\n", m, m,
                 OrEmpty(label));
    // The items' source is a script value of the page: only a plain (dotted) name is written.
    std::string source;
    // The dot is let through so that a member can be named, such as TestJSONKeys.keys, which is
    // the shape WriteInlineJavascriptPreferenceKeys produces. With nothing left, an empty array
    // keeps the script valid.
    for (const char* p = OrEmpty(itemsSource); *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_' || *p == '.')
            source += *p;
    if (source.empty()) source = "[]";
    std::fputs(kScriptStart, stream);
    std::fprintf(stream,
                 "YAHOO.util.Event.onDOMReady(function() {\n"
                 " var oMenu = new YAHOO.widget.Menu(\"basicmenu%d\", { fixedcenter: true, lazyload: true });\n"
                 " oMenu.addItems(%s);\n"
                 " oMenu.subscribe(\"click\", function(type, args) {\n"
                 "  var item = args[1]; if (item) doCommandButtonAjax( '%d,%d,%d,' + item.value + ',0', '' );\n"
                 " });\n"
                 " oMenu.render(\"testMenuID_%d\");\n"
                 " YAHOO.util.Event.addListener(\"menutoggle_%d\", \"click\", oMenu.show, null, oMenu);\n"
                 "});",
                 m, source.c_str(), device, unit, command, m, m);
    std::fputs(kScriptEnd, stream);
}

// Selector and rules are written as given, so they must already be valid CSS: "p" and "color:red"
// give p { color:red }. A null rules text gives an empty block.
void InsertInlineCSSGeneralStyle(std::FILE* stream, const char* selector, const char* rules) {
    if (stream == nullptr) return;
    std::fputs("<style type=\"text/css\">", stream);
    std::fprintf(stream, "%s { %s }", OrEmpty(selector), OrEmpty(rules));
    std::fputs("</style>", stream);
}

// Adds the # itself, so the id is passed without it.
void InsertInlineCSSIDStyle(std::FILE* stream, const char* id, const char* rules) {
    if (stream == nullptr) return;
    std::fputs("<style type=\"text/css\">", stream);
    std::fprintf(stream, "#%s { %s }", OrEmpty(id), OrEmpty(rules));
    std::fputs("</style>", stream);
}

// An empty name is refused because names are matched as prefixes, and a prefix of length zero
// would match every tag. An existing name is not refused: the new row is added after it.
bool AddWebMetaCommand(const char* name, WebTagHandler handler, int32_t flags) {
    if (name == nullptr || *name == 0 || handler == nullptr) return false;
    std::lock_guard<std::mutex> g(gTagLock);
    TheWebMetaCommandsLinkedList.push_back(WebTag{name, handler, flags});
    return true;
}

// Runs every row whose name begins the text, ignoring case, and returns how many ran. With rows
// "Cue" and "CueList", the text "cuelist 5" runs both, in the order they were added. Zero means
// that no row matched or the text was null.
int32_t ProcessWebCommand(const char* text, std::FILE* stream) {
    if (text == nullptr) return 0;
    std::vector<WebTag> rows;
    {
        std::lock_guard<std::mutex> g(gTagLock);
        // Handlers run on this copy with the lock released. The mutex is not recursive, so a
        // handler that called AddWebMetaCommand while it was held would deadlock. Rows added by a
        // handler take effect from the next tag.
        rows = TheWebMetaCommandsLinkedList;
    }
    int32_t ran = 0;
    for (const WebTag& row : rows) {
        if (CompareNoCaseN(text, row.name.c_str(), row.name.size()) != 0) continue;
        debugWebPageLoading("WEB command %s\n", row.name.c_str());
        // The handler gets the whole text, name included, so it can read whatever follows the
        // name.
        row.handler(text, stream);
        ++ran;
    }
    return ran;
}

// Compares the full name and its case, unlike the prefix match in ProcessWebCommand: with
// "CueList" registered, "cuelist" gives false here.
bool HasWebMetaCommand(const char* name) {
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> g(gTagLock);
    for (const WebTag& row : TheWebMetaCommandsLinkedList)
        if (row.name == name) return true;
    return false;
}

// Turns a press such as "62,0,5,1,0" into a cue with DeviceType 62, DeviceID 0, Command 5, Data1 1
// and lData5 0, and queues it. Every path returns 0, so the result does not tell a queued press
// from a refused one. The name is only checked for null.
int32_t ProcessWebControlPanelInput(const char* numbers, const char* name) {
    if (numbers == nullptr || name == nullptr) return 0;
    // Five whole numbers joined by commas, each inside the range of the cue field it fills: a
    // number too large for its field is refused, never cut to some other device's number.
    long long v[5] = {};
    const char* p = numbers;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (*p != ',') {
                ORVWS_LOG("ControlPanel press ignored: not five numbers: %.60s", numbers);
                return 0;
            }
            ++p;
        }
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        v[i] = std::strtoll(p, &end, 10);
        // When no digits are found, end stays at p, which catches an empty field as in "62,,5".
        // Leading spaces and a sign are accepted by strtoll, and text after the fifth number is
        // not looked at.
        if (end == p || errno == ERANGE) {
            ORVWS_LOG("ControlPanel press ignored: not five numbers: %.60s", numbers);
            return 0;
        }
        p = end;
    }
    // The first number must be a valid device slot. The next three go into 16-bit fields and the
    // last into a 32-bit one. A unit of 65537, for example, would turn into 1 if it were cast
    // without this test.
    const bool fits = v[0] >= 0 && v[0] < kDeviceSlots && v[1] >= INT16_MIN && v[1] <= INT16_MAX &&
                      v[2] >= INT16_MIN && v[2] <= INT16_MAX && v[3] >= INT16_MIN && v[3] <= INT16_MAX &&
                      v[4] >= INT32_MIN && v[4] <= INT32_MAX;
    if (!fits) {
        ORVWS_LOG("ControlPanel press ignored: a number out of range: %.60s", numbers);
        return 0;
    }
    // The braces zero the fields that are not set below.
    THE_SEQ_CUE cue{};
    cue.DeviceType = static_cast<int16_t>(v[0]);
    cue.DeviceID = static_cast<int16_t>(v[1]);
    cue.Command = static_cast<int16_t>(v[2]);
    cue.Data1 = static_cast<int16_t>(v[3]);
    cue.lData5 = static_cast<int32_t>(v[4]);
    PutCueInControlPanelOutputBuffer(&cue);
    return 0;
}

void ClearWebMetaCommandsForTests() {
    std::lock_guard<std::mutex> g(gTagLock);
    TheWebMetaCommandsLinkedList.clear();
}

// Belongs at the start of a page. Called halfway through, it would make later elements repeat ids
// already written.
void ResetIDCountersForWebPage() {
    DOM_buttonIDCount.store(1);
    DOM_menuIDCount.store(1);
}
// Gives the number the next button will take, without using it up: after a reset and two buttons
// it returns 3.
int32_t GetCurrentDOMButtonID() { return DOM_buttonIDCount.load(); }
int32_t GetNextDOMButtonID() { return DOM_buttonIDCount.fetch_add(1); }
int32_t GetNextDOMMenuID() { return DOM_menuIDCount.fetch_add(1); }

// The style chooses the element through StyleOf. Button types send device, unit, command and data1
// followed by a fixed 0. The on state and divId matter only for type 4, and the plain text types
// use none of the command numbers.
void InsertHTMLDeviceCommandButtonWithUpdateDiv(std::FILE* stream, const char* label, int32_t device, int32_t unit,
                                                int32_t command, int32_t data1, int32_t on, int32_t style,
                                                const char* divId) {
    if (stream == nullptr) return;
    const ButtonStyle s = StyleOf(style);
    // Drawn before the switch, so each call uses up one number whatever its type. Ids starting
    // with button_ and text_ therefore share one sequence.
    const int32_t n = GetNextDOMButtonID();
    label = OrEmpty(label);
    switch (s.type) {
    case 0:
        std::fprintf(stream,
                     "<form name=\"devicebutton\" method=\"get\" action=\"/commands/\" onSubmit=\"return "
                     "doCommandButtonAjax( '%d,%d,%d,%d,0', '' )\">\n",
                     device, unit, command, data1);
        std::fprintf(stream, "<input type=submit name=\"%d\" value=\"%s\" class=\"%s\" id=\"%s_%d\">\n", data1, label,
                     s.cssClass, "button", n);
        std::fputs("</form>\n", stream);
        break;
    case 1:
        std::fprintf(stream,
                     "<button style=\"width:65;height:65\" class=\"%s\" id=\"%s_%d\" onClick=\"return "
                     "doCommandButtonAjax( '%d,%d,%d,%d,0', '' )\"><b>%s</b></button>",
                     s.cssClass, "button", n, device, unit, command, data1, label);
        break;
    case 2:
        std::fprintf(stream, "<span class=\"%s\" id=\"%s_%d\">%s</span>", s.cssClass, "text", n, label);
        break;
    case 3:
        std::fprintf(stream, "<div class=\"%s\" id=\"%s_%d\">hello ... %s</div>", s.cssClass, "text", n, label);
        std::fputs("\n<script language=\"Javascript\" type=\"text/javascript\" >\n", stream);
        std::fputs("var oButton = new YAHOO.widget.Button( { type: \"menu\", id:\"categorybutton\", label: "
                   "\"<em>Select a Category</em>\", menu: TestJSONKeys.keys, container: \"buttoncontainer\" } ); ",
                   stream);
        std::fputs("\n</script>\n", stream);
        break;
    // The only type that shows state: when on is set, "ON" is appended to the class, giving
    // serialPresetButtonON for style 11, so the stylesheet needs both names. The divId is handed
    // to the script as the element to update.
    case 4:
        std::fprintf(stream,
                     "<button style=\"width:65;height:65\" class=\"%s%s\" id=\"%s_%d\" onClick=\"return "
                     "doCommandButtonAjaxWithUpdateDIV( '%d,%d,%d,%d,0', '', '%s' )\"><b>%s</b></button>",
                     s.cssClass, on ? "ON" : "", "button", n, device, unit, command, data1, OrEmpty(divId), label);
        break;
    case 5:
        std::fprintf(stream, "<div class=\"%s\" id=\"%s_%d\">%s</div>", s.cssClass, "text", n, label);
        break;
    default:
        break;
    }
}

void InsertHTMLDeviceCommandButton(std::FILE* stream, const char* label, int32_t device, int32_t unit, int32_t command,
                                   int32_t data1, int32_t on, int32_t style) {
    InsertHTMLDeviceCommandButtonWithUpdateDiv(stream, label, device, unit, command, data1, on, style, nullptr);
}

// Leaves the form and the select element open. The caller adds entries with
// InsertHTMLCustomMenuItem and must finish with InsertHTMLCustomMenuEpilogue, or the rest of the
// page ends up inside the menu.
void InsertHTMLCustomMenuPrologue(std::FILE* stream, int32_t, int32_t device, int32_t unit, int32_t command, int32_t,
                                  const char* name, const char* cssClass) {
    if (stream == nullptr) return;
    std::fputs("<form name=\"htmlMenu\" method=\"get\" action=\"/commands/\" >\n", stream);
    // Only device, unit and command are fixed here. Two further numbers are held in the value of
    // each entry.
    std::fprintf(stream,
                 "<select size=\"%d\" onchange=\"doCommandMenuButtonAjax( this, '%d,%d,%d' );\" "
                 "onmousedown=\"setupMenus( this,'%s','%s' );\" id=\"menu%d\" name=\"%s\" class=\"%s\">\n",
                 0, device, unit, command, OrNone(name), OrNone(cssClass), GetNextDOMMenuID(), OrNone(name),
                 OrNone(cssClass));
}

// Flag bit 2 preselects the entry and bit 1 disables it, so 3 does both. Value 7, second 0, flags
// 2 and text "Go" give a selected entry that shows "Go - 7" and carries "7,0".
void InsertHTMLCustomMenuItem(std::FILE* stream, int32_t value, int32_t second, int32_t flags, const char* text) {
    if (stream == nullptr) return;
    std::fprintf(stream, "<option value=\"%d,%d\" %s %s>%s - %d</option>", value, second,
                 (flags & 2) ? "selected=\"selected\"" : "", (flags & 1) ? "disabled=\"disabled\"" : "", OrEmpty(text),
                 value);
}

void InsertHTMLCustomMenuEpilogue(std::FILE* stream) {
    if (stream == nullptr) return;
    std::fputs("</select>\n\r", stream);
    std::fputs("</form>\n\r", stream);
}

// Gives the same result as WriteInlineJavascriptPreferenceKeys with kJSKeyTextOnly, but from a
// plain array of strings. Page scripts can read either one the same way, so the two outputs should
// be changed together.
void WriteInlineJavascriptPreferenceKeyTexts(std::FILE* stream, const char* name, const char* const* keys,
                                             int32_t count) {
    if (stream == nullptr) return;
    std::fputs("<script language=\"Javascript\" type=\"text/javascript\" >", stream);
    std::string variable;
    for (const char* p = OrEmpty(name); *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') variable += *p;
    std::fprintf(stream, "var %s = ", variable.empty() ? "keys" : variable.c_str());
    std::fputs("{ \"keys\" :", stream);
    std::fputs("[ ", stream);
    for (int32_t i = 0; keys != nullptr && i < count; ++i) {
        if (i > 0) std::fputs(",", stream);
        // The escaped text is a temporary that lives until the end of this statement, long enough
        // for fprintf. Its pointer must not be stored for later use.
        std::fprintf(stream, "\"%s\"", keys[i] ? ScriptStringEscape(keys[i]).c_str() : "null");
    }
    std::fputs("] ", stream);
    std::fputs("};", stream);
    std::fputs("</script>\n", stream);
}

}  // namespace orv
