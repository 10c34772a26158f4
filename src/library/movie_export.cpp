// Movie conversion and its log.
#include "library/movie_export.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "core/folders.h"
#include "engine/movie_atoms.h"
#include "library/media_library.h"
#include "platform/media/audio_decode.h"
#include "platform/media/encode.h"
#include "platform/media/media.h"
#include "shell/keyboard.h"
#include "shell/startup.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
namespace media = platform;

// Packs a four-character literal into the integer form used for codec tags, so it can serve as a
// case label. The array type requires exactly four characters plus the terminator, which is why
// "dvc " keeps its trailing space.
constexpr uint32_t Code(const char (&s)[5]) { return media::FourCC(s); }

// Progress window: set its text.
constexpr short kWaitText = 3;

// Guards movieExportLogFile while it is opened, written and closed. It is not recursive, so code
// that holds it must write with fprintf and not through Log.
std::mutex gLogLock;
std::FILE* movieExportLogFile = nullptr;
// Cleared at the start of each conversion and set after the final rename. Empty therefore means
// that the last call produced no new file.
std::string gLastConverted;

std::string LogPath() {
    const std::string app = ApplicationFolder();
    return (fs::path(app).parent_path() / "MovieExportLog.txt").string();
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats and writes under the lock, and drops the message when the log is not open. Text beyond
// 8191 characters is cut. The flush after each message keeps the log current during a long export.
// The caller still has to end the va_list.
void WriteLog(const char* format, va_list args) {
    std::lock_guard<std::mutex> g(gLogLock);
    if (movieExportLogFile == nullptr) return;
    char text[8192];
    std::vsnprintf(text, sizeof text, format, args);
    std::fputs(text, movieExportLogFile);
    std::fflush(movieExportLogFile);
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLog(format, args);
    va_end(args);
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The codec of the first video track as its sample description names it, with its quality.
void SourceCodec(const std::string& path, const media::MediaTrackInfo& track, uint32_t* codec, int32_t* quality) {
    *codec = track.codecTag;
    *quality = 0;
    // The tag and zero quality set above stay in force unless the file opens, its sample tables
    // load and they name a codec. Table rows for "jpeg" have a quality of at least 256, so the
    // fallback zero cannot match them in the later comparison.
    MOVIE_FILE_SOURCE file;
    MOVIE_SAMPLE_TABLES tables;
    std::string reason;
    if (file.OpenFile(path) && LoadMovieSampleTables(file, &tables, &reason) && tables.codecType != 0) {
        *codec = tables.codecType;
        *quality = tables.spatialQuality;
    }
}

// The writer gives every movie the same spatial quality: the row's goes into the description.
void WriteSpatialQuality(const std::string& path, uint32_t quality) {
    // Patches the finished movie in place: finds the sample table, then its "stsd" atom, and
    // overwrites four bytes of the first entry. Any step that fails ends the function without a
    // report, and the movie keeps the writer's value.
    MOVIE_FILE_SOURCE file;
    MOVIE_SAMPLE_TABLES tables;
    std::string reason;
    if (!file.OpenFile(path) || !LoadMovieSampleTables(file, &tables, &reason) || tables.sampleTableOffset == 0) return;
    MOVIE_ATOM stbl;
    if (!ReadMovieAtomHeader(file, tables.sampleTableOffset, file.size(), &stbl)) return;
    // The search starts just past the sample table's own header, at its first child, and is
    // bounded by the end of that atom. The call moves `at` to the atom it finds.
    uint64_t at = stbl.offset + stbl.header, size = 0;
    if (QTInfo_FindAtomOfTypeInFile(file, &at, stbl.offset + stbl.size, AtomType("stsd"), &size, nullptr) != 0) return;
    const uint64_t entry = at + 16;  // header, version and flags, entry count
    // The field occupies bytes 28 to 31 of the entry, so 32 bytes must lie inside the atom before
    // anything is written.
    if (entry + 32 > at + size) return;
    file.Close();
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    if (out == nullptr) return;
    // QuickTime stores integers with the high byte first, whatever the host's order. A quality of
    // 1023 is written as 00 00 03 FF.
    const uint8_t bytes[4] = {static_cast<uint8_t>(quality >> 24), static_cast<uint8_t>(quality >> 16),
                              static_cast<uint8_t>(quality >> 8), static_cast<uint8_t>(quality)};
    // In a video sample description the spatial quality follows 16 general bytes and 12 bytes of
    // version, revision, vendor and temporal quality, hence offset 28.
    if (std::fseek(out, static_cast<long>(entry + 28), SEEK_SET) == 0) std::fwrite(bytes, 1, 4, out);
    std::fclose(out);
}

// The writer settings for a row's codec; false when no encoder exists for it.
bool WriterFor(const MOVIE_EXPORT_SETTINGS& row, media::MovieWriterSettings* s) {
    // Quality 1023 is quantiser 2 (best), 0 quantiser 31.
    s->quality = 31 - static_cast<int>(std::clamp<long>(row.quality, 0, 1023) * 29 / 1023);
    // The quantiser above is set before the codec is known and uses integer division: quality 512
    // gives 14848 / 1023 = 14, so 17. The profile number matters for ProRes, where the four tags
    // map to 0 through 3.
    switch (row.codec) {
        case Code("dvc "):
        case Code("dvcp"): s->codec = media::MovieVideoCodec::DV; return true;
        case Code("apco"): s->codec = media::MovieVideoCodec::ProRes; s->proresProfile = 0; return true;
        case Code("apcs"): s->codec = media::MovieVideoCodec::ProRes; s->proresProfile = 1; return true;
        case Code("apcn"): s->codec = media::MovieVideoCodec::ProRes; s->proresProfile = 2; return true;
        case Code("apch"): s->codec = media::MovieVideoCodec::ProRes; s->proresProfile = 3; return true;
        case Code("mp4v"): s->codec = media::MovieVideoCodec::MPEG4; return true;
        case Code("jpeg"): s->codec = media::MovieVideoCodec::MotionJPEG; return true;
        default: return false;  // the intermediate codec can be read but not written here
    }
}

// Encodes every frame of the track into `destination`. 0, 2 (error) or 4 (cancelled).
// The source's first sound track, decoded at its own rate and channel count (at most two), for
// the converted movie's sound track; null when it has none that can be decoded.
std::unique_ptr<media::MovieSoundDecoder> OpenSound(const std::string& source) {
    // Opens the source twice. The first decoder exists to learn the source's rate and channel
    // count; the second is asked for exactly those, so the sound is not resampled to the 48000
    // used for probing.
    media::MovieSoundDecoder::OpenResult result;
    std::string error;
    std::unique_ptr<media::MovieSoundDecoder> probe = media::MovieSoundDecoder::Open(source, 48000, 2, &result, &error);
    if (!probe || probe->sourceRate() <= 0) return nullptr;
    const int rate = probe->sourceRate();
    // Mono stays mono, and anything with two or more channels is asked for as stereo.
    const int channels = probe->sourceChannels() >= 2 ? 2 : 1;
    probe.reset();
    return media::MovieSoundDecoder::Open(source, rate, channels, &result, &error);
}

// Decodes sound up to output frame `until` (all of it when negative) into the writer.
bool CarrySound(media::MovieSoundDecoder& sound, media::MovieWriter& writer, int64_t until, std::string* error) {
    constexpr size_t kChunk = 4096;
    // Buffers are sized in samples, while the decoder and writer count frames. A stereo chunk of
    // 4096 frames needs 8192 entries.
    std::vector<float> decoded(kChunk * static_cast<size_t>(sound.outChannels()));
    std::vector<int16_t> samples(decoded.size());
    while (until < 0 || sound.position() < until) {
        size_t want = kChunk;
        // Shortens the last read so that it does not pass `until`. The loop condition has already
        // ensured that the difference is positive, so the cast to an unsigned type cannot wrap.
        if (until >= 0) want = std::min<size_t>(kChunk, static_cast<size_t>(until - sound.position()));
        const size_t got = sound.Read(decoded.data(), want);
        if (got == 0) return true;  // the track has ended
        const size_t n = got * static_cast<size_t>(sound.outChannels());
        // Clamping comes before scaling because decoded floats may lie outside -1 to 1 and would
        // not fit 16 bits. Full scale becomes 32767 or -32767.
        for (size_t i = 0; i < n; ++i)
            samples[i] = static_cast<int16_t>(std::lround(std::clamp(decoded[i], -1.0f, 1.0f) * 32767.0f));
        if (!writer.WriteAudio(samples.data(), static_cast<int>(got), error)) return false;
    }
    return true;
}

// Decodes the frames in time order, scales each to the output size and writes the sound that
// belongs beside it. When it fails or is cancelled, whatever was already written to `destination`
// stays there and the caller must remove it.
int16_t Export(const MOVIE_EXPORT_SETTINGS& row, media::MediaFile& movie, const media::MediaTrackInfo& track,
               const std::string& source, const std::string& destination) {
    media::MovieWriterSettings s;
    // Tested first, so a row without an encoder fails before the source is scanned or the
    // destination created.
    if (!WriterFor(row, &s)) {
        Log("\tConvert Movie - no encoder for %.4s \n", media::FourCCText(row.codec).c_str());
        return kConvertError;
    }
    // A row size of zero takes the track's size, separately for width and height. Clearing the
    // lowest bit makes the result even: 853 becomes 852.
    s.width = static_cast<int>(row.width > 0 ? row.width : track.width) & ~1;
    s.height = static_cast<int>(row.height > 0 ? row.height : track.height) & ~1;
    s.fps = track.frameRate > 0 ? track.frameRate : 25;
    std::vector<int64_t> times;
    // Frames are fetched by timestamp later on, so without a list of times there is nothing to
    // encode and the export fails.
    if (!movie.ScanPresentationTimes(track.index, 1u << 24, &times) || times.empty()) {
        Log("\tConvertMovieToFile Err = %d \n", -2010);
        return kConvertError;
    }
    // Frames are encoded in list order. Sorting guarantees display order even where the file
    // stores frames in a different decoding order.
    std::sort(times.begin(), times.end());
    // The sound goes along, as 16-bit samples at its own rate, written beside the frames it plays with.
    std::unique_ptr<media::MovieSoundDecoder> sound = OpenSound(source);
    // The writer receives its settings at creation, so the audio format must be known by then.
    // Without a usable sound track these fields keep their defaults and the movie is written with
    // pictures only.
    if (sound) {
        s.audioRate = sound->outRate();
        s.audioChannels = sound->outChannels();
    }
    std::string error;
    std::unique_ptr<media::MovieWriter> writer = media::MovieWriter::Create(destination, s, &error);
    if (!writer) {
        Log("\tConvertMovieToFile Err = %d (%s) \n", -2014, error.c_str());
        return kConvertError;
    }
    // Allocated once and reused for each frame. At 1920x1080 they take 8,294,400 and 6,220,800
    // bytes.
    std::vector<uint8_t> bgra(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
    std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3);
    for (size_t n = 0; n < times.size(); ++n) {
        // Polled once per frame, so a cancel takes effect before the next frame is decoded.
        // Returning here skips Finish and leaves an incomplete file for the caller to delete.
        if (CheckAbort(0)) return kConvertCancelled;
        char progress[128];
        std::snprintf(progress, sizeof progress, "Converting frame %zu of %zu", n + 1, times.size());
        ShellToolkit().WaitMessage(kWaitText, progress);
        media::DecodedPicture picture;
        // One unreadable frame ends the whole export; frames are not skipped, which would shift
        // the later pictures against the sound.
        if (!movie.DecodeFrameAt(track.index, times[n], &picture) || !picture.valid() ||
            !picture.ConvertTo(media::PixelLayout::BGRA32, bgra.data(), s.width * 4, s.width, s.height)) {
            Log("\tConvertMovieToFile Err = %d (frame %zu could not be read) \n", -2019 + 1, n);
            return kConvertError;
        }
        // The decoder delivers blue, green, red, alpha, but the writer is given red, green, blue.
        // Bytes 0 and 2 change places and alpha is dropped.
        for (size_t i = 0, p = rgb.size() / 3; i < p; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
        if (!writer->WriteVideoFrame(rgb.data(), s.width * 3, &error)) {
            Log("\tConvertMovieToFile Err = %d (%s) \n", -2014, error.c_str());
            return kConvertError;
        }
        // Brings the sound up to the end of frame n. At 48000 Hz and 25 frames per second the
        // targets are 1920, 3840 and so on. Each target is computed from the start of the movie,
        // so rounding losses do not add up.
        if (sound && !CarrySound(*sound, *writer, static_cast<int64_t>(n + 1) * sound->outRate() / s.fps, &error)) {
            Log("\tConvertMovieToFile Err = %d (%s) \n", -2014, error.c_str());
            return kConvertError;
        }
    }
    // The negative limit drains sound that outlasts the last picture. This has to happen before
    // Finish.
    if (sound && !CarrySound(*sound, *writer, -1, &error)) {
        Log("\tConvertMovieToFile Err = %d (%s) \n", -2014, error.c_str());
        return kConvertError;
    }
    if (!writer->Finish(&error)) {
        Log("\tConvertMovieToFile Err = %d (%s) \n", -2014, error.c_str());
        return kConvertError;
    }
    // The writer is released before the file is reopened for patching. WriteSpatialQuality returns
    // nothing, so a patch that could not be made does not change the result.
    writer.reset();
    WriteSpatialQuality(destination, static_cast<uint32_t>(row.quality));
    return kConvertDone;
}

// The table's texts live as long as the program.
struct ExportTable {
    std::array<MOVIE_EXPORT_SETTINGS, kExportSettingsRows> rows{};
    // Back the menuText and tag pointers of the row with the same index.
    std::array<std::string, kExportSettingsRows> menu, tag;
};

const ExportTable& Table() {
    static const ExportTable table = [] {
        ExportTable t;
        // Fills one row and leaves both text pointers null for now. Flag bits as read elsewhere:
        // 0x10 default menu item, 0x20 scale by percent, 0x40 same codec is enough to skip, 0x80
        // same codec and size, 0x100 use the source size. So 0x190 combines default, codec and
        // size test, and source size.
        auto set = [&t](int r, const std::string& menu, const std::string& tag, long w, long h, uint32_t codec, long q,
                        unsigned long flags, long percent = 0) {
            t.menu[static_cast<size_t>(r)] = menu;
            t.tag[static_cast<size_t>(r)] = tag;
            t.rows[static_cast<size_t>(r)] = MOVIE_EXPORT_SETTINGS{flags, nullptr, nullptr, w, h, codec, q, percent};
        };
        // Divider rows have codec 0, which RunMovieExport refuses. Their positions must match the
        // gaps left by the loops below, since a later set() for the same index would overwrite the
        // earlier one.
        for (int r : {2, 11, 16, 25, 37, 40, 45, 52, 59, 66, 73}) set(r, "(-", "", 0, 0, 0, 0, 0);
        set(0, "DV NTSC 720x486", "DVNTSC", 720, 480, Code("dvc "), 1023, 0xC0);
        set(1, "DV PAL 720x576", "DVPAL", 720, 576, Code("dvcp"), 1023, 0xC0);
        set(3, "Apple Intermediate Codec - same as source", "AIC", 0, 0, Code("icod"), 1023, 0x190);
        const int percents[] = {80, 75, 70, 60, 50, 33, 25};
        for (int i = 0; i < 7; ++i)
            set(4 + i, "Apple Intermediate Codec - " + std::to_string(percents[i]) + "% source size",
                "AIC-" + std::to_string(percents[i]) + "%size", 0, 0, Code("icod"), 1023, 0xA0, percents[i]);
        const char* proMenu[] = {"Pro res Proxy", "Pro res LT", "Pro res 422", "Pro res HQ"};
        const char* proTag[] = {"PROxy", "PROLT", "PRO422", "PROHQ"};
        const uint32_t proCodec[] = {Code("apco"), Code("apcs"), Code("apcn"), Code("apch")};
        // Each codec gets one source-size row at 12 to 15 and a neighbouring pair at 17 to 24. For
        // i = 2 the rows are 14, 21 and 22.
        for (int i = 0; i < 4; ++i) {
            set(12 + i, std::string(proMenu[i]) + " same as source", proTag[i], 0, 0, proCodec[i], 1023, 0x180);
            set(17 + 2 * i, std::string(proMenu[i]) + " 1920x1080", proTag[i], 1920, 1080, proCodec[i], 1023, 0x80);
            set(18 + 2 * i, std::string(proMenu[i]) + " 1280x720", proTag[i], 1280, 720, proCodec[i], 1023, 0x80);
        }
        const long aic[][2] = {{320, 240},  {512, 384},  {640, 480},   {720, 486},  {720, 576}, {800, 600},
                               {1024, 768}, {1280, 720}, {1920, 1080}, {2048, 1080}, {3072, 768}};
        for (int i = 0; i < 11; ++i) {
            const std::string size = std::to_string(aic[i][0]) + "x" + std::to_string(aic[i][1]);
            set(26 + i, "Apple Intermediate Codec - " + size, "AIC-" + size, aic[i][0], aic[i][1], Code("icod"), 1023, 0x80);
        }
        set(38, "mp4 - 320x240", "mp4-320x240", 320, 240, Code("mp4v"), 256, 0x80);
        set(39, "mp4 - 480x270", "mp4-480x270", 480, 270, Code("mp4v"), 256, 0x80);
        const int sameQ[] = {25, 50, 75, 100};
        const long sameQuality[] = {256, 512, 768, 1023};
        for (int i = 0; i < 4; ++i)
            set(41 + i, "Photojpeg " + std::to_string(sameQ[i]) + "% - same size as source", "PJPEG" + std::to_string(sameQ[i]) + "-",
                0, 0, Code("jpeg"), sameQuality[i], 0x100);
        const int q[] = {25, 40, 50, 60, 75, 100};
        // Percentages of 1024, rounded, with 100% held at 1023. For example 40% is 409.6 and
        // becomes 410.
        const long quality[] = {256, 410, 512, 614, 768, 1023};
        const long sizes[][2] = {{320, 240}, {640, 480}, {720, 576}, {1280, 720}, {1920, 1080}};
        // Each size takes seven rows, six qualities and a divider: the second group starts at 53
        // and the last ends at 79. Flags are 0, so a source counts as already converted through
        // the separate "jpeg" test, which also compares quality.
        for (int g = 0; g < 5; ++g)
            for (int i = 0; i < 6; ++i) {
                const std::string size = std::to_string(sizes[g][0]) + "x" + std::to_string(sizes[g][1]);
                set(46 + g * 7 + i, "Photojpeg " + std::to_string(q[i]) + "% - " + size,
                    "PJPEG" + std::to_string(q[i]) + "-" + size, sizes[g][0], sizes[g][1], Code("jpeg"), quality[i], 0);
            }
        // Pointers are taken after all strings have been assigned, because assigning a string can
        // move its characters and leave an earlier pointer stale.
        for (size_t r = 0; r < t.rows.size(); ++r) {
            t.rows[r].menuText = t.menu[r].c_str();
            t.rows[r].tag = t.tag[r].c_str();
        }
        return t;
    }();
    return table;
}

}  // namespace

// Hands out a copy, since a conversion writes computed sizes into its row and the shared table
// must not change.
std::array<MOVIE_EXPORT_SETTINGS, kExportSettingsRows> GetExportSettings() { return Table().rows; }

std::string GetLastConvertedFilePath() { return gLastConverted; }

namespace {
// Set once per run and used to name the folder for originals. Files moved from one folder thus end
// up together even if the run lasts for hours.
std::tm convertStartDate{};
constexpr short kWaitShow = 0, kWaitClose = 6;
}  // namespace

namespace {
// Blanks characters that act as commands in classic Mac menu item text. "Clip (A)/B" becomes "Clip
// A) B". The test for 0 is needed because strchr also finds the terminator of its list.
std::string MenuSafe(std::string text) {
    for (char& ch : text)
        if (std::strchr(";\r^!</(-", ch) != nullptr && ch != 0) ch = ' ';
    return text;
}
}  // namespace

// Item numbers count from 1 and dividers keep their place, so item minus 1 is the table row. Row 3
// carries the 0x10 flag, which makes the default item 4. `defaultItem` may be null.
std::vector<std::string> MovieExportCodecMenu(int32_t* defaultItem) {
    std::vector<std::string> items;
    int32_t item = 1;
    const auto& rows = Table().rows;
    for (size_t r = 0; r < rows.size(); ++r) {
        items.emplace_back(rows[r].menuText);
        if (rows[r].flags & 0x10) item = static_cast<int32_t>(r) + 1;
    }
    if (defaultItem) *defaultItem = item;
    return items;
}

// Adds an item for each index, with the bare number for an empty slot. Skipping empty slots would
// break the match between list position and file index.
std::vector<std::string> MovieExportFileMenu(int16_t library) {
    std::vector<std::string> items;
    for (int16_t file = 0; file < 254; ++file) {
        std::string name;
        char text[600];
        if (orvaneIIIFolderGetFileName(&name, library, file)) {
            const char* info1 = orvaneIIIFolderGetInfo1String(library, file);
            const char* info2 = orvaneIIIFolderGetInfo2String(library, file);
            // The name is cut to 30 bytes and the whole line to the buffer. Null info strings are
            // replaced, as %s must not receive a null pointer.
            std::snprintf(text, sizeof text, "%.30s     **     %s     **    %s", name.c_str(), info1 ? info1 : "", info2 ? info2 : "");
            items.push_back(MenuSafe(text));
        } else {
            items.push_back(std::to_string(file));
        }
    }
    return items;
}

std::vector<std::string> MovieExportLibraryMenu() {
    std::vector<std::string> items;
    for (int16_t library = 0; library < 254; ++library) {
        const int32_t count = CountLibraryFilesInThisFolder(library);
        std::string name;
        // A folder needs both files and a name to get a full line; otherwise its number holds the
        // position, as in the file menu.
        if (count > 0 && orvaneIIIFolderGetLibraryName(&name, library)) {
            char text[300];
            std::snprintf(text, sizeof text, " %d %s -- %d items", library, name.c_str(), count);
            items.push_back(MenuSafe(text));
        } else {
            items.push_back(std::to_string(library));
        }
    }
    return items;
}

// Moves the source into a dated subfolder beside it, such as "007 Original" plus date and time for
// library 7. If the file cannot be located nothing happens.
void CreateOriginalDirectoryMoveFile(int16_t library, int16_t file) {
    LIBRARY_FILE_SPEC spec;
    if (!OrvaneIIIfindFileInOrvaneFolderIndexing(&spec, library, file)) return;
    const std::tm& t = convertStartDate;
    char name[128];
    std::snprintf(name, sizeof name, "%03d Original %04d%02d%02d_%02d%02d", library, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    const fs::path source(spec.path);
    const fs::path folder = source.parent_path() / name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Checks the outcome instead of the error code, so a folder made for an earlier file of the
    // same run is accepted too.
    if (!fs::is_directory(folder, ec)) return;  // the source stays where it is
    fs::rename(source, folder / source.filename(), ec);
    if (ec) Log("	Convert Movie - move of the original failed: %s \n", ec.message().c_str());
}

int32_t RunMovieExport(const MOVIE_EXPORT_CHOICE& c) {
    auto table = GetExportSettings();
    // Refuses out-of-range rows and dividers before the log is opened or the start time replaced.
    if (c.row < 0 || c.row >= kExportSettingsRows || table[static_cast<size_t>(c.row)].codec == 0) return 0;
    convertStartDate = LocalNow();
    const std::tm& t = convertStartDate;
    OpenMovieExportLogFIle();
    int32_t converted = 0;
    // Tab 1 converts one file and tab 2 a range of folders. Any other value converts nothing and
    // returns 0, though the log is still opened and closed.
    if (c.tab == 1) {
        const int16_t dest = c.differentDestination ? c.destFile : c.sourceFile;
        ShellToolkit().WaitMessage(kWaitShow, "Exporting Movies...\r");
        Log("Exporting Movie...\n");
        Log("Convert Start %d.%d.%d %dh%d:%d  - Folder %d Source File %d Dest File %d\n", t.tm_mday, t.tm_mon + 1,
            t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, c.sourceLibrary, c.sourceFile, dest);
        MOVIE_EXPORT_SETTINGS row = table[static_cast<size_t>(c.row)];
        // kConvertDone is also returned when no file was produced, for example when the source has
        // no decodable video. The path test separates the two before anything is counted or the
        // original moved.
        if (ConvertOrvaneFileToSomethingElse(&row, c.sourceLibrary, c.sourceFile, dest, c.force ? 1 : 0) == kConvertDone &&
            !GetLastConvertedFilePath().empty()) {
            ++converted;
            if (c.moveOriginals) {
                CreateOriginalDirectoryMoveFile(c.sourceLibrary, c.sourceFile);
                SetFileChangedByExport(c.sourceLibrary, dest, 1);
                const std::tm n = LocalNow();
                Log("Convert Complete --------- %d.%d.%d %dh%d:%d \n", n.tm_mday, n.tm_mon + 1, n.tm_year + 1900, n.tm_hour,
                    n.tm_min, n.tm_sec);
            }
        }
        if (c.scanAfter) OrvaneIIIFindLibraryFiles(0, 0);
        ShellToolkit().WaitMessage(kWaitClose, "");
    } else if (c.tab == 2) {
        ShellToolkit().WaitMessage(kWaitShow, "Converting Folder...\r");
        std::vector<std::pair<int16_t, int16_t>> files;
        // The list is complete before the first conversion, which gives the total for the progress
        // text and keeps newly written movies from being converted in the same run. The range is
        // limited to 0 through 255.
        for (int16_t library = std::max<int16_t>(c.folderStart, 0); library <= std::min<int16_t>(c.folderEnd, 255); ++library)
            for (int16_t file = 0; file < 254; ++file)
                if (orvaneIIIDoesFileExist(library, file)) files.emplace_back(library, file);
        const long total = static_cast<long>(files.size());
        long n = 0;
        for (const auto& [library, file] : files) {
            ++n;
            char text[256];
            std::snprintf(text, sizeof text, "Converting Folder File...\r %ld of %ld\r File %d Folder %d", n, total, file, library);
            ShellToolkit().WaitMessage(kWaitText, text);
            const std::tm s = LocalNow();
            Log("Convert Start %d.%d.%d %dh%d:%d ---- Folder File.. %ld of %ld - File %ld Folder %ld\n", s.tm_mday, s.tm_mon + 1,
                s.tm_year + 1900, s.tm_hour, s.tm_min, s.tm_sec, n, total, static_cast<long>(file), static_cast<long>(library));
            // Starts from the table's values for each file, as the conversion writes that file's
            // computed width and height into the row.
            MOVIE_EXPORT_SETTINGS row = table[static_cast<size_t>(c.row)];
            const int16_t result = ConvertOrvaneFileToSomethingElse(&row, library, file, file, c.force ? 1 : 0);
            // A cancel ends the whole batch, while other unsuccessful results, including
            // kConvertSameFormat, are logged and the next file is tried.
            if (result == kConvertCancelled) {
                Log("Convert Aborted %d\n", result);
                break;
            }
            if (result != kConvertDone) {
                Log("Convert Error %d\n", result);
                continue;
            }
            if (!GetLastConvertedFilePath().empty()) ++converted;
            if (c.moveOriginals) {
                CreateOriginalDirectoryMoveFile(library, file);
                SetFileChangedByExport(library, file, 1);
            }
            const std::tm e = LocalNow();
            Log("Convert Complete---------%d.%d.%d %dh%d:%d \n", e.tm_mday, e.tm_mon + 1, e.tm_year + 1900, e.tm_hour, e.tm_min,
                e.tm_sec);
        }
        if (c.scanAfter) {
            OrvaneIIIFindLibraryFiles(0, 0);
            Log("Scan files after Convert Complete\n");
        }
        ShellToolkit().WaitMessage(kWaitClose, "");
    }
    CloseMovieExportLogFIle();
    return converted;
}

// Appends to the existing log and does nothing if it is already open. The heading is written
// directly because WriteLog would lock the same mutex again. If opening fails, later messages are
// dropped and the conversion carries on.
void OpenMovieExportLogFIle() {
    std::lock_guard<std::mutex> g(gLogLock);
    if (movieExportLogFile != nullptr) return;
    movieExportLogFile = std::fopen(LogPath().c_str(), "a");
    if (movieExportLogFile == nullptr) return;
    const std::tm t = LocalNow();
    std::fprintf(movieExportLogFile, "\n\r//---------%s %d.%d.%d %dh%d:%d \n\r", "OrvaneTZ", t.tm_mday, t.tm_mon + 1,
                 t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    std::fflush(movieExportLogFile);
}

void CloseMovieExportLogFIle() {
    std::lock_guard<std::mutex> g(gLogLock);
    if (movieExportLogFile == nullptr) return;
    const std::tm t = LocalNow();
    std::fprintf(movieExportLogFile, "\n\r//End Convert ---------%d.%d.%d %dh%d:%d \n\r", t.tm_mday, t.tm_mon + 1,
                 t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    std::fclose(movieExportLogFile);
    // Makes later messages a no-op and lets the next open start a new session.
    movieExportLogFile = nullptr;
}

// Entry point for callers outside this namespace block. It shares WriteLog with Log, so its text
// appears only between opening and closing the log.
void PrintToMovieExportLog2(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLog(format, args);
    va_end(args);
}

// Checks the source, settles the output size, decides whether the work is needed, then exports to
// a temporary file and renames it. A missing or unsuitable source returns kConvertDone with an
// empty last path. `row` is modified.
int16_t ConvertOrvaneFileToSomethingElse(MOVIE_EXPORT_SETTINGS* row, int16_t library, int16_t file, int16_t outputIndex,
                                         int16_t force) {
    // Must precede the early returns, or a caller would take the previous conversion's path for
    // this one's.
    gLastConverted.clear();
    if (row == nullptr) return kConvertDone;
    Log("Convert Folder %d Input File %d Output File Index %d\n", library, file, outputIndex);
    LIBRARY_FILE_SPEC spec;
    if (!OrvaneIIIfindFileInOrvaneFolderIndexing(&spec, library, file)) return kConvertDone;
    std::string error;
    MOVIE_FILE_SOURCE atoms;
    std::string reason;
    if (!atoms.OpenFile(spec.path) || !CheckMovieFileAtoms(atoms, &reason)) return kConvertDone;
    atoms.Close();
    std::unique_ptr<media::MediaFile> movie = media::MediaFile::Open(spec.path, &error);
    if (!movie) return kConvertDone;
    const fs::path folder = fs::path(spec.path).parent_path();
    // Placed in the source's folder so that the final rename stays on one volume and needs no
    // copying.
    const std::string temp = (folder / "Temp Movie").string();

    const media::MediaTrackInfo* video = nullptr;
    for (const media::MediaTrackInfo& t : movie->tracks())
        if (t.kind == media::MediaTrackKind::Video && t.canDecode) {
            video = &t;
            break;
        }
    if (video == nullptr) return kConvertDone;  // nothing to draw: not a movie this converts
    // Integer arithmetic rounds down, and the width is also made even. A 1920x1080 source at 33%
    // gives 633, then 632, by 356. Export evens the height later. Sizes must be settled before the
    // comparisons below.
    if (row->flags & 0x20) {
        row->width = (video->width * row->percent / 100) & ~1L;
        row->height = video->height * row->percent / 100;
    }
    if (row->flags & 0x100) {
        row->width = video->width;
        row->height = video->height;
    }
    uint32_t codec = 0;
    int32_t quality = 0;
    SourceCodec(spec.path, *video, &codec, &quality);
    const std::string codecText = media::FourCCText(codec);
    Log("Convert Movie-- track %ld '%.4s' sample count %ld\n", 1L, "vide", static_cast<long>(video->sampleCount));
    Log("\tConvert Movie-- Media Sample Type %.4s (%d%%) %dx%d %dbit\n", codecText.c_str(), quality * 100 / 1024,
        video->width, video->height, 24);
    bool same = false;
    const std::string rowCodec = media::FourCCText(row->codec);
    if (codec == row->codec) {
        if (row->flags & 0x40) {
            Log("\tConvert Movie -NO - Movie already in %s format \n", rowCodec.c_str());
            same = true;
        }
        if ((row->flags & 0x80) && video->width == row->width && video->height == row->height) {
            Log("\tConvert Movie -NO - Movie already in %s format and size \n", rowCodec.c_str());
            same = true;
        }
        // Relies on the quality stored in the sample description, which WriteSpatialQuality puts
        // into movies exported here. That lets a repeated export with the same row be recognised.
        if (row->codec == Code("jpeg") && video->width == row->width && video->height == row->height && quality == row->quality) {
            Log("\tConvert Movie -NO - Movie already in %s format and size and quality \n", rowCodec.c_str());
            same = true;
        }
    }
    // Returns before the temporary file is touched. With `force` the movie is encoded again
    // despite the match.
    if (same && !force) return kConvertSameFormat;
    if (same) Log("\tConvert Movie - Force Render even though same type \n");

    std::error_code ec;
    // Clears a leftover from an earlier run. Passing `ec` keeps a missing file or a failed removal
    // from throwing.
    fs::remove(temp, ec);
    const int16_t result = Export(*row, *movie, *video, spec.path, temp);
    if (result != kConvertDone) {
        // A cancelled or failed export leaves nothing half written behind.
        fs::remove(temp, ec);
        Log(result == kConvertCancelled ? "\tConvert Movie - Aborted \n" : "\tConvert Movie - spit error \n");
        return result;
    }
    const std::tm t = LocalNow();
    // The name from the search stands in if the folder lookup does not supply one.
    std::string full = spec.name;
    orvaneIIIFolderGetFileName(&full, library, file);
    // Drops the leading three characters, since the new name begins with its own three-digit
    // index. The length test matters because substr throws when the start lies past the end.
    const std::string display = full.size() > 3 ? full.substr(3) : std::string();
    char name[512];
    std::snprintf(name, sizeof name, "%03d %s>%s%04d%02d%02d_%02d%02d", outputIndex, display.c_str(), row->tag ? row->tag : "",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    Log("\t New File Name - %s\n", name);
    const fs::path target = folder / name;
    // A POSIX rename silently replaces an existing file, so the target is checked first. Names are
    // precise to the minute, so two quick conversions to the same index can meet here.
    if (fs::exists(target, ec)) {
        Log("\tConvert Movie - file rename error \n");
        return kConvertDone;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        Log("\tConvert Movie - file rename error \n");
        return kConvertDone;
    }
    // Set last, once the file has its final name, because callers treat a non-empty path as proof
    // of a new movie.
    gLastConverted = target.string();
    return kConvertDone;
}

}  // namespace orv
