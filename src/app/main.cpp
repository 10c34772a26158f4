// orvanetz: the media server and show controller.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/command_line.h"

#ifndef ORV_VERSION
#define ORV_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    orv::CommandLine cl;
    std::string error;
    if (int rc = orv::ParseCommandLine(argc, argv, cl, error); rc != 0) {
        std::fprintf(stderr, "orvanetz: %s\n", error.c_str());
        return rc;
    }
    if (cl.showHelp) {
        std::fputs(orv::CommandLineHelp(argv[0]).c_str(), stdout);
        return 0;
    }
    if (cl.showVersion) {
        std::printf("OrvaneTZ %s\n", ORV_VERSION);
        return 0;
    }
    if (cl.appDir.empty()) cl.appDir = orv::DefaultAppFolder();
    std::printf("OrvaneTZ %s starting in %s\n", ORV_VERSION, cl.appDir.c_str());
    if (cl.runForSeconds >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(cl.runForSeconds));
    }
    return 0;
}
