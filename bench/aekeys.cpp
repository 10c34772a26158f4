// LIBS: orv_layers
// Parsing keyframe text: 65,536 position keys and 65,536 opacity keys parsed into a key set by
// ParseAEKeysFile, next to a plain loop that splits the same lines and reads them with sscanf
// (what any reader of this text does at least). Prints keys/s of each and the ratio ours / plain.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "layers/aekeys.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string KeysText(int keys) {
    std::string s = "Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n\r\nTransform\tPosition\r\n"
                    "\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n";
    char line[128];
    for (int f = 0; f < keys; ++f) {
        std::snprintf(line, sizeof line, "\t%d\t%.3f\t%.3f\t0\t\r\n", f, f * 0.25, f * 0.125);
        s += line;
    }
    s += "\r\nOpacity\r\n\tFrame\tPercent\t\r\n";
    for (int f = 0; f < keys; ++f) {
        std::snprintf(line, sizeof line, "\t%d\t%.1f\t\r\n", f, (f % 100) * 1.0);
        s += line;
    }
    return s + "\r\nEnd of Keyframe Data\r\n";
}

// The baseline: split at line ends and sscanf every line as a position key, then as an opacity key.
double PlainLoop(const std::string& text, int* keys) {
    *keys = 0;
    double sum = 0;
    char buffer[512];
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const size_t n = end - start;
        if (n > 0 && n < sizeof buffer) {
            std::memcpy(buffer, text.data() + start, n);
            buffer[n] = 0;
            int frame = 0;
            float x = 0, y = 0, z = 0;
            if (std::sscanf(buffer, "%d %f %f %f", &frame, &x, &y, &z) == 4) {
                ++*keys;
                sum += x;
            } else if (std::sscanf(buffer, "%d %f", &frame, &x) == 2) {
                ++*keys;
                sum += x;
            }
        }
        start = end + 1;
    }
    return sum;
}

}  // namespace

int main() {
    const int keys = 65536;
    const std::string text = KeysText(keys);
    orv::ONE_AEKEY_SET set;
    set.sourceText = text;
    set.hasSourceText = true;
    auto t0 = Clock::now();
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i) orv::ParseAEKeysFile(&set);
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
    int plainKeys = 0;
    double sink = 0;
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) sink += PlainLoop(text, &plainKeys);
    const double plain = std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
    std::printf("ParseAEKeysFile: %d keys (last frame %u) in %.1f ms, %.2f M keys/s\n", set.keyCount,
                 set.lastFrameIndex, ours * 1e3, set.keyCount / ours / 1e6);
    std::printf("baseline sscanf loop: %d keys in %.1f ms, %.2f M keys/s (%g)\n", plainKeys, plain * 1e3,
                 plainKeys / plain / 1e6, sink > 0 ? 1.0 : 0.0);
    std::printf("ratio ours / baseline (keys/s): %.2f (wanted at least 0.5)\n", plain / ours);
    return 0;
}
