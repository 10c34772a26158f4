/*
 * Lists the displays the kernel knows by walking the connector folders under a root and reading
 * the "edid" and "status" files of each. Entries without a readable, non-empty EDID are left out,
 * and file system errors shorten the list instead of throwing.
 */
#include "platform/display/edid_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace orv::platform {

std::vector<DisplayEdid> ReadDrmEdids(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<DisplayEdid> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const fs::path edidPath = entry.path() / "edid";
        if (!fs::is_regular_file(edidPath, ec)) continue;
        std::ifstream in(edidPath, std::ios::binary);
        if (!in) continue;
        DisplayEdid d;
        d.connector = entry.path().filename().string();
        // An EDID is at most 256 blocks of 128 bytes; never read more than that.
        constexpr size_t kMaxEdid = 256 * 128;
        d.bytes.reserve(256);
        char c;
        while (d.bytes.size() < kMaxEdid && in.get(c)) d.bytes.push_back(static_cast<uint8_t>(c));
        if (d.bytes.empty()) continue;
        std::ifstream status(entry.path() / "status");
        std::string s;
        // A missing or unreadable status file leaves connected at false.
        if (status && std::getline(status, s)) d.connected = (s == "connected");
        out.push_back(std::move(d));
    }
    std::sort(out.begin(), out.end(), [](const DisplayEdid& a, const DisplayEdid& b) {
        // Connected displays sort first; names compare as text, so "card10" comes before "card2".
        if (a.connected != b.connected) return a.connected;
        return a.connector < b.connector;
    });
    return out;
}

}  // namespace orv::platform
