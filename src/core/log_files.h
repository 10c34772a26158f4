// The bounds of the log files (core/logs.h starts and stops them). A log that is cleared starts
// its file again (the web server's log is cleared at every connection, so its file holds the
// latest connection only), and a file that reaches the size limit is rolled to
// "<log name>.1.log" (the one before it is replaced) and started again: a log keeps at most two
// files however long the program runs. An earlier run's rolled file is kept as
// "<log name>.previous.1.log" beside its "<log name>.previous.log".
#pragma once

#include <cstdint>

namespace orv {

// The size limit of one log file: 64 MB unless set; 0 sets it back.
void SetLogFileSizeLimit(uint64_t bytes);

}  // namespace orv
