// Per-file media settings and their XML file.
#include "library/media_prefs.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/xmldoc.h"
#include "engine/layer.h"

namespace orv {
namespace {

// Keeps a timecode override for each library and file pair in one flat table, copies it into a
// layer, and moves it to and from an XML block. Loading and saving hand the same callback,
// MediaPrefsXMLMessages, to the preference code: message 7 reads entries into records, message 8
// writes the records out. Both the reader and the layer check reach a record through
// GetLibraryMoviePrefsForFile, but just the reader asks for a missing one to be made.
constexpr int kSlots = kLibraryCount * kLibraryFiles;

// Records are made on demand and never freed while the program runs, so a pointer handed out
// stays valid; the lock guards making them.
std::mutex gPrefsLock;
// The index is library * 256 + file, so library 2, file 5 sits in slot 517.
std::array<std::unique_ptr<MEDIA_FILE_PREFS>, kSlots> theIndexedFilesPrefs;

// "%d:%d:%d:%d"; parts that are missing stay 0, each kept in 8 bits.
void ParseTimecodeText(const char* text, uint8_t out[4]) {
    int v[4] = {0, 0, 0, 0};
    std::sscanf(text, "%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3]);
    // The cast keeps the value modulo 256: 300 is stored as 44.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v[i]);
}

}  // namespace

MEDIA_FILE_PREFS* GetLibraryMoviePrefsForFile(uint32_t create, uint32_t library, uint32_t file) {
    // The numbers are unsigned, so a negative one cast by a caller turns into a huge value and
    // fails the same upper test.
    if (library >= static_cast<uint32_t>(kLibraryCount) || file >= static_cast<uint32_t>(kLibraryFiles)) return nullptr;
    std::lock_guard<std::mutex> g(gPrefsLock);
    auto& slot = theIndexedFilesPrefs[library * kLibraryFiles + file];
    // Creation needs exactly 1; another non-zero value is a plain lookup.
    if (!slot && create == 1) slot = std::make_unique<MEDIA_FILE_PREFS>();
    return slot.get();
}

bool OrvVCheckForOverideTimecodeOrvaneFolderIndexed(ONEGLMOVIE* layer, int16_t library, int16_t file) {
    if (layer == nullptr || library == kLibraryLayersAndMixes || library == kLibraryVideoInputs) return false;
    if (library < 0 || file < 0) return false;
    const MEDIA_FILE_PREFS* p = GetLibraryMoviePrefsForFile(0, static_cast<uint32_t>(library), static_cast<uint32_t>(file));
    if (p == nullptr) return false;
    if (!p->active) {
        layer->hasTimecode = 0;
        std::memset(layer->timecodeDef, 0, sizeof layer->timecodeDef);
        std::memset(layer->startTimecode, 0, sizeof layer->startTimecode);
        layer->hasOverrideTimecode = 0;
        std::memset(layer->overrideTimecode, 0, sizeof layer->overrideTimecode);
        return false;
    }
    layer->hasTimecode = 1;
    // The layer keeps the definition in the movie files' byte layout: flags, time scale and
    // frame duration big-endian, then frames per second and a pad byte.
    uint8_t* d = layer->timecodeDef;
    const uint32_t words[3] = {static_cast<uint32_t>(p->timecodeDef.flags), static_cast<uint32_t>(p->timecodeDef.timeScale),
                               static_cast<uint32_t>(p->timecodeDef.frameDuration)};
    // The shifts run 24, 16, 8, 0, so a time scale of 2500 (0x9C4) fills bytes 4 to 7 with 00 00
    // 09 C4 on any host byte order.
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) d[w * 4 + b] = static_cast<uint8_t>(words[w] >> (24 - 8 * b));
    d[12] = p->timecodeDef.fps;
    d[13] = 0;
    std::memcpy(layer->startTimecode, p->startTimecode, 4);
    // The override survives the movie's own timecode track being read after it.
    layer->hasOverrideTimecode = 1;
    std::memcpy(layer->overrideTimecode, p->startTimecode, 4);
    return true;
}

long MediaPrefsXMLMessages(short message, APP_PREFS_FILES* row) {
    if (row == nullptr) return 0;
    if (message == 7) {
        // A document without this block ends the load here, and the records already in memory stay
        // as they are.
        if (!FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}}, 11)) return 0;
        for (int32_t n = 0; n < kSlots; ++n) {
            // Entries are numbered from 0 and the first missing one ends the loop; the bound is
            // the number of distinct pairs.
            if (!FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}, {"media", n}}, 11)) break;
            int32_t folder = -1, file = -1;
            const bool haveFolder =
                FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}, {"media", n}, {"folder", 0}}, 4, XmlOutSigned(&folder));
            const bool haveFile =
                FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}, {"media", n}, {"file", 0}}, 4, XmlOutSigned(&file));
            // A bad entry is skipped alone and the next is still read. When two entries name the
            // same pair, both fill the same record and the later one wins.
            if (!haveFolder || !haveFile || folder < 0 || folder > 255 || file < 0 || file > 255) continue;
            MEDIA_FILE_PREFS* p = GetLibraryMoviePrefsForFile(1, static_cast<uint32_t>(folder), static_cast<uint32_t>(file));
            if (p == nullptr) continue;
            uint32_t active = 0;
            FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}, {"media", n}, {"overide", 0}, {"active", 0}}, 10,
                               XmlOutBoolean(&active));
            char timecode[257] = {};
            // The active flag counts only together with a timecode; without one the record is
            // switched off and zeroed.
            if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"mediaprefs", 0}, {"media", n}, {"overide", 0}, {"timecode", 0}}, 2,
                                   XmlOutBuffer(timecode, 256))) {
                ParseTimecodeText(timecode, p->startTimecode);
                p->active = active ? 1 : 0;
            } else {
                p->active = 0;
                p->timecodeDef = LIBRARY_TIMECODE_DEF{};
                std::memset(p->startTimecode, 0, sizeof p->startTimecode);
            }
        }
    } else if (message == 8) {
        std::FILE* f = row->writeStream;
        if (f == nullptr) return 0;
        // This test and the one before the closing prefs tag must agree, or the XML is left
        // unbalanced.
        if (row->documentHeader) std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n", f);
        std::fputs("<mediaprefs version=\"0.1\">\n", f);
        // Held for the whole walk. The loop reads the slots directly because
        // GetLibraryMoviePrefsForFile takes this same non-recursive lock and would deadlock.
        std::lock_guard<std::mutex> g(gPrefsLock);
        for (int library = 0; library < kLibraryCount; ++library)
            for (int file = 0; file < kLibraryFiles; ++file) {
                const MEDIA_FILE_PREFS* p = theIndexedFilesPrefs[static_cast<size_t>(library * kLibraryFiles + file)].get();
                // Inactive records are written too, with active="NO", so their start timecode is
                // kept.
                if (p == nullptr) continue;
                std::fprintf(f, "\t<media folder=\"%d\" file=\"%d\">\n", library, file);
                std::fprintf(f, "\t\t<overide  active=\"%s\" timecode=\"%d:%d:%d:%d\" />\n", p->active ? "YES" : "NO",
                             p->startTimecode[0], p->startTimecode[1], p->startTimecode[2], p->startTimecode[3]);
                std::fputs("\t</media>\n", f);
            }
        std::fputs("</mediaprefs>\n", f);
        if (row->documentHeader) std::fputs("</prefs>\n", f);
    }
    return 0;
}

void LoadMoviePrefsXMLSettings() { LoadXMLPrefs(0, 0, kPrefsMediaFilesPrefs, &MediaPrefsXMLMessages); }

void SaveMoviePrefsXMLSettings() { SaveXMLPrefs(0, 0, kPrefsMediaFilesPrefs, &MediaPrefsXMLMessages); }

void ResetMediaFilePrefs() {
    // The records are freed here, so a pointer handed out earlier must not be used after this
    // call.
    std::lock_guard<std::mutex> g(gPrefsLock);
    for (auto& slot : theIndexedFilesPrefs) slot.reset();
}

}  // namespace orv
