#include "engine/register.h"

#include "engine/media_server_device.h"
#include "shell/startup.h"

namespace orv {

void RegisterRenderEngine() {
    RenderEngineStartupServices startup{};
    startup.MakeOrvControlWindow = MakeOrvControlWindow;
    gRenderEngineStartupServices.Install(startup);
}

}  // namespace orv
