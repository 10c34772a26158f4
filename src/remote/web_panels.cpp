// The device panels' HTML writers and the template tag list.
#include "remote/web_panels.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "remote/http_server.h"
#include "sequencer/queues.h"

namespace orv {
namespace {

struct WebTag {
    std::string name;
    WebTagHandler handler;
    int32_t flags;
};

std::mutex gTagLock;
std::vector<WebTag> TheWebMetaCommandsLinkedList;

std::atomic<int32_t> DOM_buttonIDCount{1};
std::atomic<int32_t> DOM_menuIDCount{1};

// Button styles: the CSS class and the element type of each style number.
struct ButtonStyle {
    int32_t style;
    const char* cssClass;
    int type;
};
constexpr ButtonStyle theCSSButtonClasses[] = {
    {1, "serialPresetButton", 1}, {2, "serialPresetButton", 1},       {3, "serialPresetButton", 1},
    {4, "text1_block", 2},        {5, "text1_inline", 2},             {6, "text1_block", 2},
    {7, "text1_inline_fixedwidth1", 2}, {8, "text1_serialPort", 5},  {9, "cameraParamButton", 2},
    {10, "text1_inline", 3},      {11, "serialPresetButton", 4},
};

ButtonStyle StyleOf(int32_t style) {
    for (const ButtonStyle& row : theCSSButtonClasses)
        if (row.style == style) return row;
    return ButtonStyle{style, "none", 0};
}

const char* OrNone(const char* text) { return text ? text : "none"; }
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

bool AddWebMetaCommand(const char* name, WebTagHandler handler, int32_t flags) {
    if (name == nullptr || *name == 0 || handler == nullptr) return false;
    std::lock_guard<std::mutex> g(gTagLock);
    TheWebMetaCommandsLinkedList.push_back(WebTag{name, handler, flags});
    return true;
}

int32_t ProcessWebCommand(const char* text, std::FILE* stream) {
    if (text == nullptr) return 0;
    std::vector<WebTag> rows;
    {
        std::lock_guard<std::mutex> g(gTagLock);
        rows = TheWebMetaCommandsLinkedList;
    }
    int32_t ran = 0;
    for (const WebTag& row : rows) {
        if (CompareNoCaseN(text, row.name.c_str(), row.name.size()) != 0) continue;
        debugWebPageLoading("WEB command %s\n", row.name.c_str());
        row.handler(text, stream);
        ++ran;
    }
    return ran;
}

bool HasWebMetaCommand(const char* name) {
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> g(gTagLock);
    for (const WebTag& row : TheWebMetaCommandsLinkedList)
        if (row.name == name) return true;
    return false;
}

int32_t ProcessWebControlPanelInput(const char* numbers, const char* name) {
    if (numbers == nullptr || name == nullptr) return 0;
    int device = 0, unit = 0, command = 0, data1 = 0, data5 = 0, used = 0;
    if (std::sscanf(numbers, "%d,%d,%d,%d,%d%n", &device, &unit, &command, &data1, &data5, &used) != 5) return 0;
    THE_SEQ_CUE cue{};
    cue.DeviceType = static_cast<int16_t>(device);
    cue.DeviceID = static_cast<int16_t>(unit);
    cue.Command = static_cast<int16_t>(command);
    cue.Data1 = static_cast<int16_t>(data1);
    cue.lData5 = data5;
    PutCueInControlPanelOutputBuffer(&cue);
    return 0;
}

void ClearWebMetaCommandsForTests() {
    std::lock_guard<std::mutex> g(gTagLock);
    TheWebMetaCommandsLinkedList.clear();
}

void ResetIDCountersForWebPage() {
    DOM_buttonIDCount.store(1);
    DOM_menuIDCount.store(1);
}
int32_t GetCurrentDOMButtonID() { return DOM_buttonIDCount.load(); }
int32_t GetNextDOMButtonID() { return DOM_buttonIDCount.fetch_add(1); }
int32_t GetNextDOMMenuID() { return DOM_menuIDCount.fetch_add(1); }

void InsertHTMLDeviceCommandButtonWithUpdateDiv(std::FILE* stream, const char* label, int32_t device, int32_t unit,
                                                int32_t command, int32_t data1, int32_t on, int32_t style,
                                                const char* divId) {
    if (stream == nullptr) return;
    const ButtonStyle s = StyleOf(style);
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

void InsertHTMLCustomMenuPrologue(std::FILE* stream, int32_t, int32_t device, int32_t unit, int32_t command, int32_t,
                                  const char* name, const char* cssClass) {
    if (stream == nullptr) return;
    std::fputs("<form name=\"htmlMenu\" method=\"get\" action=\"/commands/\" >\n", stream);
    std::fprintf(stream,
                 "<select size=\"%d\" onchange=\"doCommandMenuButtonAjax( this, '%d,%d,%d' );\" "
                 "onmousedown=\"setupMenus( this,'%s','%s' );\" id=\"menu%d\" name=\"%s\" class=\"%s\">\n",
                 0, device, unit, command, OrNone(name), OrNone(cssClass), GetNextDOMMenuID(), OrNone(name),
                 OrNone(cssClass));
}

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

void WriteInlineJavascriptPreferenceKeyTexts(std::FILE* stream, const char* name, const char* const* keys,
                                             int32_t count) {
    if (stream == nullptr) return;
    std::fputs("<script language=\"Javascript\" type=\"text/javascript\" >", stream);
    std::fprintf(stream, "var %s = ", OrEmpty(name));
    std::fputs("{ \"keys\" :", stream);
    std::fputs("[ ", stream);
    for (int32_t i = 0; keys != nullptr && i < count; ++i) {
        if (i > 0) std::fputs(",", stream);
        std::fprintf(stream, "\"%s\"", keys[i] ? keys[i] : "null");
    }
    std::fputs("] ", stream);
    std::fputs("};", stream);
    std::fputs("</script>\n", stream);
}

}  // namespace orv
