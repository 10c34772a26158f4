#include "platform/clipboard/clipboard.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/toolbox/toolbox.h"

namespace orv::platform::clipboard {
namespace {

std::atomic<Backend> gBackend{Backend::Automatic};
std::mutex gMutex;
std::string gText;

// The system clipboard lives on the display: once its connection is lost the in-process one
// stands in (no call may go into the display library then).
bool SdlVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && !DisplayConnectionLost(); }

}  // namespace

void SetBackend(Backend backend) { gBackend.store(backend); }

Backend GetBackend() { return gBackend.load(); }

bool UsingSystemClipboard() { return gBackend.load() != Backend::InProcess && SdlVideoRunning(); }

bool SetText(std::string_view text) {
    std::lock_guard<std::mutex> lock(gMutex);
    gText.assign(text);
    if (!UsingSystemClipboard()) return true;
    return SDL_SetClipboardText(gText.c_str()) == 0;
}

std::string GetText() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (UsingSystemClipboard() && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        if (text) {
            std::string result(text);
            SDL_free(text);
            return result;
        }
    }
    return gText;
}

}  // namespace orv::platform::clipboard
