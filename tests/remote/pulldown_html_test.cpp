// Pull-down menus written as the options of a web panel's menu: the same callback that builds the
// interactive menu describes the options, the selected index is marked and texts are escaped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/seam.h"
#include "remote/register.h"
#include "shell/window/Menus.h"

using namespace orv;

namespace {

short Speeds(short message, PULLDOWNMENU* b) {
    static const char* kTexts[] = {"Slow", "Fast <b>&</b>", "Mixed (1/2)"};
    switch (message) {
        case 0: b->count = 2; return 1;
        case 1: std::strcpy(b->text, kTexts[b->index]); return 1;
        default: return 0;
    }
}

std::string Written(long selected) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    InsertHTMLMenuItemsFromFixedPullDown(f, selected, Speeds);
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

TEST(PullDownHtml, OptionsFollowTheCallbackWithTheSelectedOneMarked) {
    RegisterRemote();
    const std::string html = Written(1);
    ResetAllSeams();
    EXPECT_NE(html.find("<option value=\"0,0\"  >Slow - 0</option>"), std::string::npos) << html;
    // The second option is selected; "<" is a menu metacharacter (blanked), the other markup
    // characters arrive as text.
    EXPECT_NE(html.find("<option value=\"1,0\" selected=\"selected\" >Fast  b&gt;&amp;  b&gt; - 1</option>"),
              std::string::npos)
        << html;
    // Menu metacharacters are blanked as in the interactive menu.
    EXPECT_NE(html.find(">Mixed  1 2) - 2<"), std::string::npos) << html;
}

}  // namespace
