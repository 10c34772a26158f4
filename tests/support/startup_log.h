// The "startup" log as a test reads it: lines written there since a moment, without their time
// stamps. Start-up details (settings dumps, display and codec lists, font matches) go to this log
// and its file only, not to standard output. Header only; for tests that link the core library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/logs.h"

namespace orvtest {

// The number of lines the "startup" log holds now; pass it to StartupLogSince.
inline std::size_t StartupLogCount() { return orv::GetLogLineCount(orv::findLog(orv::kLogStartup)); }

// The lines the "startup" log took after `before` of them, stamps cut, each ending in a line feed.
inline std::string StartupLogSince(std::size_t before) {
    std::string text;
    for (const std::string& line : orv::CopyLogLines(orv::findLog(orv::kLogStartup), before, static_cast<std::size_t>(-1))) {
        const std::size_t space = line.find(' ');
        text += (space == std::string::npos ? line : line.substr(space + 1)) + "\n";
    }
    return text;
}

// The lines of the "startup" log (stamps kept) that hold `text`, and `also` when it is given.
inline std::vector<std::string> StartupLogLinesWith(const char* text, const char* also = nullptr) {
    std::vector<std::string> found;
    for (const std::string& line : orv::CopyLogLines(orv::findLog(orv::kLogStartup)))
        if (line.find(text) != std::string::npos && (also == nullptr || line.find(also) != std::string::npos))
            found.push_back(line);
    return found;
}

}  // namespace orvtest
