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

    // Cue numbers: three texts split at zero bytes; the order is antisymmetric and transitive
    // (a list sorted by it keeps its order through a save and reload).
    std::vector<std::string> parts;
    for (std::size_t from = 0; parts.size() < 3;) {
        const std::size_t zero = text.find('\0', from);
        parts.push_back(text.substr(from, zero == std::string::npos ? std::string::npos : zero - from));
        if (zero == std::string::npos) break;
        from = zero + 1;
    }
    while (parts.size() < 3) parts.emplace_back();
    const auto cmp = [&](int x, int y) { return orv::CompareCueNumbers(parts[x].c_str(), parts[y].c_str()); };
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            if (cmp(x, y) != -cmp(y, x)) std::abort();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) {
                if (cmp(x, y) <= 0 && cmp(y, z) <= 0 && cmp(x, z) > 0) std::abort();
                if (cmp(x, y) == 0 && cmp(y, z) == 0 && cmp(x, z) != 0) std::abort();
            }
    const std::string& a = parts[0];

    // The tokenizer stays inside the text.
    std::string line = a;
    std::vector<char*> tokens(8);
    const int count = orv::TokenizeString(line.data(), ",; \t", tokens.data(), 8);
    for (int i = 0; i < count && i < 8; ++i)
        if (tokens[i] < line.data() || tokens[i] >= line.data() + line.size()) std::abort();
    return 0;
}
