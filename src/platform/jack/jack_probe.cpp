#include "platform/jack/jack_probe.h"

#include <jack/jack.h>

namespace orv::platform::jack {

namespace {

void QuietJack(const char*) {}

}  // namespace

bool ServerRuns() {
    // Without a server the probe's failure is expected; keep libjack's own complaints quiet.
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    jack_status_t status{};
    jack_client_t* c = jack_client_open("orvanetz-probe", JackNoStartServer, &status);
    if (!c) return false;
    jack_client_close(c);
    return true;
}

}  // namespace orv::platform::jack
