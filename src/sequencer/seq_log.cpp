#include "sequencer/seq_log.h"

#include <cstdarg>
#include <cstdio>

#include "core/logs.h"

namespace orv {

// Sequencer reports (show loading, missing providers) are start-up log lines that also go to
// standard output, where an operator starting the program sees them.
void SeqLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    InitPrintfDEBUG_INIT("%s\n", text);
}

}  // namespace orv
