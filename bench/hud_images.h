// The HUD benchmarks' interface images, found and loaded as the program finds them: the resources
// folder beside the program, a scratch application folder (removed at exit), and a line saying how
// many of the image rows loaded. Without them a HUD draws its texts and fills alone (no title bars,
// knobs or tabs) and measures less than the program draws.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/folders.h"
#include "hud/kit/interface_images.h"

namespace orvbench {

// Sets the program's folders for benchmark `name`; call before the images are loaded.
inline void UseProgramResources(const char* name) {
    struct Scratch {
        std::filesystem::path dir;
        ~Scratch() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    };
    static Scratch scratch;
    scratch.dir = std::filesystem::temp_directory_path() /
                  ("orv-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(scratch.dir, ec);
    orv::SetApplicationFolders(scratch.dir.string());
}

// "interface images: N of 124 rows loaded from FOLDER".
inline void PrintLoadedInterfaceImages() {
    int loaded = 0;
    for (int16_t i = 0; i < 124; ++i) loaded += orv::GetGLImageTexture(i).texture != 0;
    std::printf("interface images: %d of 124 rows loaded from %s/finished elements\n", loaded,
                orv::ResourcesFolder().c_str());
}

}  // namespace orvbench
