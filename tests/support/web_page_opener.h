// The program's own web pages as a browser would be asked to open them: the opener is replaced by
// a script that writes each address it is handed as a line of a file, and the web server is started
// as the program starts it, by the web remote device. Header only; for tests that link the remote
// library and run the window toolkit.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/control_panels.h"
#include "remote/http_server.h"
#include "remote/web_remote.h"
#include "support/free_port.h"
#include "support/test_support.h"

namespace orvtest {

// Puts the recording opener into `folder`; answers the file its lines go to.
inline std::filesystem::path RecordOpenedPages(const std::filesystem::path& folder) {
    const std::filesystem::path record = folder / "opened.txt", opener = folder / "opener.sh";
    WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    orv::SetWebPageOpenerForTests(opener.string());
    return record;
}

// The addresses recorded, once there are `count` of them or 20 s have passed (the opener runs as a
// program of its own).
inline std::vector<std::string> OpenedPages(const std::filesystem::path& record, size_t count) {
    std::vector<std::string> lines;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);;) {
        lines.clear();
        if (std::filesystem::exists(record)) {
            std::string line;
            for (char c : ReadFile(record)) {
                if (c == '\n') lines.push_back(line), line.clear();
                else line.push_back(c);
            }
        }
        if (lines.size() >= count || std::chrono::steady_clock::now() >= until) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts the web server through the web remote device on a free loopback port; answers the port
// (0 when it did not open).
inline int StartWebRemoteServer() {
    orv::MakeWebRemote2ControlWindow();
    orv::SetNumberControlPanelDevices(orv::kWebRemotePanel, 1);
    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(FreeLoopbackPort(SOCK_STREAM));
    s.portCount = 10;
    orv::SetWebServerSettings(s);
    orv::InitWebRemote2Device();
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    return orv::GetWebServerPort();
}

}  // namespace orvtest
