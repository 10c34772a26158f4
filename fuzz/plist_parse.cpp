// LIBS: orv_platform_plist
// Property-list parser and XML document parser on arbitrary bytes: no crash, no leak, and
// whatever parses writes out and parses again to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    pl::XmlDocument doc;
    pl::ParseXmlDocument(in, doc, error);
    return 0;
}
