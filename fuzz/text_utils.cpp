// LIBS: orv_core
// Texts read from old files and from peers: the encoding conversions, cue-number ordering and
// the tokenizer on arbitrary bytes. No crash, and the conversions keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/textcodec.h"
#include "core/util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Mac OS Roman to UTF-8 is always valid UTF-8 and converts back byte for byte.
    const std::string utf8 = orv::MacRomanToUtf8(text);
    if (!orv::IsValidUtf8(utf8)) std::abort();
    if (orv::Utf8ToMacRoman(utf8) != text) std::abort();
    if (!orv::IsValidUtf8(orv::TextToUtf8(text))) std::abort();

    // Cutting a valid text never leaves half a character.
    if (orv::IsValidUtf8(text)) {
        char buffer[32];
        const std::size_t n = orv::CopyUtf8Truncated(buffer, 1 + size % sizeof buffer, text);
        if (!orv::IsValidUtf8(std::string_view(buffer, n))) std::abort();
    }

    // Cue numbers: two texts split at the first zero byte; the order is antisymmetric.
    const std::string a = text.substr(0, text.find('\0'));
    const std::string b = text.find('\0') == std::string::npos ? std::string() : text.substr(text.find('\0') + 1);
    const std::string bz = b.substr(0, b.find('\0'));
    if (orv::CompareCueNumbers(a.c_str(), bz.c_str()) != -orv::CompareCueNumbers(bz.c_str(), a.c_str())) std::abort();

    // The tokenizer stays inside the text.
    std::string line = a;
    std::vector<char*> tokens(8);
    const int count = orv::TokenizeString(line.data(), ",; \t", tokens.data(), 8);
    for (int i = 0; i < count && i < 8; ++i)
        if (tokens[i] < line.data() || tokens[i] >= line.data() + line.size()) std::abort();
    return 0;
}
