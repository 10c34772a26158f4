// LIBS: orv_pixelmap orv_wiring
// Pixel mapping's two kinds of outside file: the first byte picks a fixture file (tab-separated
// units, imported into the unit editor's list) or a "FixtureTypes.xml" (custom fixture kinds);
// the rest is the file. Any bytes read without harm: the list never holds more units than there
// are slots, and every custom kind stays within its bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_folder.h"

#include "core/folders.h"
#include "core/prefs.h"
#include "pixelmap/fixture_file.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/unit_editing.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        const std::string made = orvfuzz::RunFolder("pixelmap");
        orv::SetApplicationFolders(made, made);
        return made;
    }();
    return folder;
}

bool Write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string folder = Folder();
    if (data[0] & 1) {
        if (!Write(folder + "/FixtureTypes.xml", data + 1, size - 1)) return 0;
        orv::ResetPreferencesStore();
        for (const orv::PIXELUNIT_KIND& k : orv::ReadCustomFixtureFile(orv::kPrefsFixtureTypesExternal)) {
            if (static_cast<int64_t>(k.width) * k.height > 65536 || k.customPixels.size() > 65536) std::abort();
        }
        return 0;
    }
    const std::string path = folder + "/Dotmura Fixtures.txt";
    if (!Write(path, data + 1, size - 1)) return 0;
    orv::LoadCustomDotmuraFixtures();
    orv::ClearAllDotlinesEditUnits();
    orv::DoLoadFileFSSpec(path);
    if (orv::GetEditPixelUnitLinkedList().size() > static_cast<size_t>(orv::kPixelUnitSlots)) std::abort();
    return 0;
}
