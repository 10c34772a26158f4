// Alerts and message dialogs, and the one loader through which every dialog resource opens.
#pragma once

#include <cstddef>

#include "shell/window/WindowTypes.h"

namespace orv {

// Builds dialog `id`; `behind` -1 puts it in front of all windows, 0 behind. On failure shows
// the stop alert "Cant Load Dialog %d ResError%d" and answers null.
DialogPtr LOADDIALOG(short id, void* storage, long behind);

[[gnu::format(printf, 2, 3)]] void VaAlert(short mode, const char* format, ...);
[[gnu::format(printf, 2, 3)]] short NewVaStopAlert(short unused, const char* format, ...);
[[gnu::format(printf, 2, 3)]] short VaAlertCancelDelete(short unused, const char* format, ...);
void ShowAssertWithStopAlert(const char* file, unsigned line);

// The longest text an alert shows.
constexpr std::size_t kAlertTextMax = 255;

}  // namespace orv
