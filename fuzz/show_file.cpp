// LIBS: orv_sequencer
// Show files as read from disk: any bytes load without harm, and whatever loads writes a file
// that loads again to the same show (load, save, reload, save: the two saved files match).
// Then the first cue list plays for a moment.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "run_folder.h"

#include "core/lists.h"
#include "platform/files/files.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/fileref.h"
#include "sequencer/playbar.h"
#include "sequencer/register.h"
#include "sequencer/show.h"
#include "sequencer/tracklist.h"

namespace {

const std::string& Folder() { return orvfuzz::RunFolder("show"); }

bool Write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Load(const std::string& path) {
    const orv::FILE_SPEC spec = orv::FileSpecFromPath(path);
    orv::LINKEDLIST* registry[1] = {nullptr};
    return orv::DoLoadFileFSSpec(0, &spec, 1, registry);
}

bool Save(const std::string& path) {
    const orv::FILE_SPEC spec = orv::FileSpecFromPath(path);
    return orv::SaveShowFSSpec(&spec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input is saved twice: flushing each save to the disk would make the target spend its
    // time waiting for the disk (a few runs a second instead of hundreds).
    orv::platform::files::SkipSyncBelowForTests(Folder());
    orv::RegisterSequencer();
    orv::CreateCueManagementBuffers();
    orv::MakeStatusWindow();  // registers the cue lists' section, as the program's start-up does
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = Folder() + "/input.show";
    const std::string first = Folder() + "/first.show";
    const std::string second = Folder() + "/second.show";
    if (!Write(input, data, size)) return 0;
    orv::StopAllSequences();
    orv::ClearTrackListForTests();
    if (Load(input)) {
        if (!Save(first)) std::abort();
        orv::StopAllSequences();
        orv::ClearTrackListForTests();
        if (!Load(first)) std::abort();
        if (!Save(second)) std::abort();
        if (Read(first) != Read(second)) std::abort();
        if (orv::LISTNODE* node = orv::GetFirstNode(orv::GetTheTrackList())) {
            orv::StartSequence(orv::NodeTrack(node));
            for (int i = 0; i < 8; ++i) orv::PlayBarTick();
            orv::StopAllSequences();
        }
    }
    return 0;
}
