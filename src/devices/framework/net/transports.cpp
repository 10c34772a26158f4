/*
 * Runs the idle work of three network helpers in turn on the calling thread, polling the stream
 * connections with a zero wait so the timer pass isn't held up.
 */
#include "devices/framework/net/transports.h"

#include "devices/framework/midiports.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "shell/eventloop.h"

#include <cstdio>

namespace orv {

void PortTransportsIdle() {
    LibCURLProcessCompletions();
    RunCFNetworkConnections(0);
    BonjourIdle();
}

}  // namespace orv
