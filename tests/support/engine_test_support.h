// Shared set-up of the engine tests: 32 live layers with default parameters, default seams,
// 25 frames per second.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/movie_open.h"
#include "engine/render.h"
#include "library/media_library.h"
#include "library/register.h"
#include "remote/machine.h"
#include "remote/register.h"

namespace orvtest {

inline void ResetEngineState() {
    orv::ResetEngineSeams();
    orv::SetMaxOrvLayers(2, 32);
    orv::SetGLUpdateSpeedCode(orv::kDefaultUpdateSpeedCode);
    orv::SetSoloChannel(0);
    for (int o = 0; o < 4; ++o) orv::SetOutputOptions(o, 0, 0);
    for (int layer = 0; layer < 32; ++layer) {
        orv::ONEGLMOVIE* m = orv::GetGLMovie(layer);
        m->frameCount = 0;
        m->previousPlayMode = 0;
        m->frameAccumulator = 0;
        m->sinePhase = 0;
        m->bounceBackwards = 0;
        m->previousIntensity = 0;
        m->loopStart = 0;
        m->loopEnd = 0;
        m->nextFrame = 0;
        m->previousFrame = 0;
        for (auto& slot : m->parameters) {
            slot.value = 0.0f;
            orv::SetUpAutoFadingMove(&slot, nullptr, 0.0f);
            slot.changeCounter = 0;
            slot.previousValue = 0;
        }
        orv::ResetLayerParameters(0, layer);
        for (short row = 0; row < 32; ++row) orv::SetOrvIIILayerOutputEnableFromGUI(row, static_cast<short>(layer), 0);
    }
}

// One render-task parameter step of one layer, as the render task does it.
inline void StepLayer(int layer) {
    orv::ONEGLMOVIE* m = orv::GetGLMovie(layer);
    for (auto& slot : m->parameters) orv::UpdateOrvaneIIIAutoFades(&slot);
}

// The media library as the movie tests use it: numbered library folders in a folder of this
// process's own, scanned by the library's own index. The engine finds a layer's file through the
// library's registration (its FindLibraryFile), and reads the YUV setting from the machine
// settings of the remote library's registration, as in the program. Such a test's executable
// links orv_library and orv_remote.
class TestMediaFolder {
public:
    TestMediaFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-media-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TestMediaFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TestMediaFolder(const TestMediaFolder&) = delete;
    TestMediaFolder& operator=(const TestMediaFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
inline const std::filesystem::path& TestMediaRoot() {
    static TestMediaFolder folder;
    return folder.path();
}
inline std::string IndexText(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}
inline std::filesystem::path TestLibraryFolder(int library) {
    return TestMediaRoot() / (IndexText(library) + " Library");
}

// A full scan, as the program's "Full Scan Files" makes.
inline void ScanTestMediaLibrary() { orv::OrvaneIIIFindLibraryFiles(1, 0); }

// Files `file` as library `library`, number `number`, named "NNN name" (with the file's own
// extension when the name has none): a link in the library's folder. The library is scanned again.
inline void FileInLibrary(int library, int number, const std::filesystem::path& file, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path folder = TestLibraryFolder(library);
    fs::create_directories(folder);
    const std::string prefix = IndexText(number) + " ";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
    std::string linkName = prefix + name;
    if (fs::path(name).extension() != file.extension()) linkName += file.extension().string();
    fs::create_symlink(fs::absolute(file), folder / linkName, ec);
    ScanTestMediaLibrary();
}

// The file filed as library `library`, number `number` (empty when none).
inline std::string LibraryFilePath(int library, int number) {
    namespace fs = std::filesystem;
    const std::string prefix = IndexText(number) + " ";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TestLibraryFolder(library), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return fs::read_symlink(entry.path(), ec).string();
    return {};
}

// Empties the library.
inline void ClearTestMediaLibrary() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TestMediaRoot(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    ScanTestMediaLibrary();
}

// The machine's "YUV movies" setting (0 off).
inline void SetYUVMovies(int16_t setting) { orv::TheOIB.yuvMovies.store(setting); }

// The movie code's world: the media library over TestMediaRoot(), empty, and the machine
// settings, registered as the program does; YUV movies off; `direct` is the engine's own direct
// frame loading setting (0: off).
// The registrations that answer the movie code (again after the engine's seams were reset).
inline void RegisterMovieSource() {
    orv::RegisterLibrary();
    orv::RegisterRemote();
}
inline void UseTestMediaLibrary(int32_t direct = 0) {
    orv::LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = TestMediaRoot().string();
    orv::SetLibraryScanSources(&sources);
    RegisterMovieSource();
    SetYUVMovies(0);
    orv::SetDirectFrameLoading(direct);
    ClearTestMediaLibrary();
}
// Empties the library, puts the scan back on the application's folders and every seam back to
// its default.
inline void LeaveTestMediaLibrary() {
    ClearTestMediaLibrary();
    orv::SetLibraryScanSources(nullptr);
    orv::SetDirectFrameLoading(0);
    orv::ResetAllSeams();
}

}  // namespace orvtest
