// The world the DMX-input and Art-Net tests start from, set up and taken down in one place.
#pragma once

#include <cstdint>
#include <filesystem>

namespace orvtest {

class OladPeer;

// An application folder `app` with empty settings; 32 live layers with default parameters; the
// control and remote libraries registered as the program registers them (the web server writes
// the inputs' web panels); the other seams, the Art-Net node and the DMX personality registry at
// their defaults, the layer personalities registered; an empty device table holding only the
// layer device (60) with its 32 layer panels; and `dmxInputs` DMX input slots.
void ResetControlWorld(const std::filesystem::path& app, int16_t dmxInputs);

// Stops the Art-Net node and forgets everything ResetControlWorld set up.
void ClearControlWorld();

// Opens our Art-Net node inside the olad peer's namespace (its socket and receive task stay
// there). The namespace holds only loopback, so the node binds all of its addresses (it must, to
// hear 127.255.255.255) without the loopback-only rewrite, which is lifted for the process and put
// back by RestoreLoopbackOnly. True when the node is open.
bool StartArtNetNodeInside(const OladPeer& peer);
void RestoreLoopbackOnly();

}  // namespace orvtest
