#include "sequencer/seq_log.h"

#include <cstdarg>

#include "core/logs.h"

namespace orv {

void SeqLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintToLog(kLogWrite, kLogStartup, 0, 0, format, args);
    va_end(args);
}

}  // namespace orv
