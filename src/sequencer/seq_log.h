// The sequencer's log lines (show loading reports, seams not yet filled in).
#pragma once

namespace orv {

// One line in the sequencer's log (the "startup" log while the program starts).
[[gnu::format(printf, 1, 2)]] void SeqLog(const char* format, ...);

}  // namespace orv
