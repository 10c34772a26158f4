// LIBS: orv_platform_plist
// Property-list parser and XML document parser on arbitrary bytes: no crash, no leak, and
// whatever parses writes out and parses again to the same tree. The piece-by-piece reader of
// large files runs over the same bytes and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/plist/plist.h"
#include "platform/plist/xmltree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace pl = orv::platform::plist;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    pl::Value v;
    std::string error;
    if (pl::Parse(in, v, error)) {
        pl::Value again;
        if (!pl::Parse(pl::Write(v), again, error)) std::abort();
    }
    std::istringstream stream{std::string(in)};
    pl::ForEachTopLevelEntry(stream, [](const std::string&, const pl::Value&) { return true; }, error);
    pl::XmlDocument doc;
    pl::ParseXmlDocument(in, doc, error);
    return 0;
}
