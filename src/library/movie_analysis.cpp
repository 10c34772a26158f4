// The analysis of one library file: what the full scan learns by opening it, the report it
// appends to the library list file, and the file's thumbnail JPEG.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/folders.h"
#include "engine/movie_atoms.h"
#include "library/media_library.h"
#include "platform/media/encode.h"
#include "platform/media/media.h"

namespace orv {
namespace {

namespace media = platform;

// Opens one library file, measures it and fills its catalogue record. WriteOrvIIIMovieInfoToFile
// does the work in a fixed order: it checks the atoms, opens the movie, reads the header and
// sample tables, makes the first-frame picture, walks the tracks, and then compares time scales.
// Findings gather as bits in the record's warningFlags, which one shared table turns into text for
// the list file or a web page. AnalyseLibraryFile runs the same steps without a report or a JPEG.
// The remaining functions build the paths in the documents folder and write or read thumbnail
// JPEGs.
constexpr int kPictureSide = 96;
// The depth reported when the sample tables give none.
constexpr int32_t kPictureDepth = 24;

void PutBE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The codec as four characters: the sample description's code when the container has one, else
// the decoder's name (a still image read by itself has no code), padded with blanks.
void CodecType(const media::MediaTrackInfo& track, char out[4]) {
    std::string text = track.codecTag != 0 ? media::FourCCText(track.codecTag) : track.codecName;
    // This both pads and cuts: "png" becomes "png " and a longer name keeps its first four
    // characters. The blanks matter because MovieCodecWarning compares all four bytes with codes
    // such as "png ".
    text.resize(4, ' ');
    for (size_t i = 0; i < 4; ++i) out[i] = text[i];
}

// The 86-byte video sample description, big-endian as movie files store it: size, codec type,
// reserved, data reference, version, revision, vendor, temporal and spatial quality, width,
// height, resolutions (72 dpi), data size, frames per sample, codec name (length-prefixed, 32
// bytes), depth and colour table id (-1: none).
void FillImageDescription(const INDEXED_FILES_CATALOG& r, const std::string& codecName, std::array<uint8_t, 86>& d) {
    // The fields not written below, such as version, vendor, temporal quality and data size, rely
    // on this fill to be 0.
    d.fill(0);
    PutBE32(&d[0], 86);
    for (size_t i = 0; i < 4; ++i) d[4 + i] = static_cast<uint8_t>(r.codecType[i]);
    PutBE16(&d[14], 1);
    PutBE32(&d[28], static_cast<uint32_t>(r.spatialQuality));
    PutBE16(&d[32], static_cast<uint16_t>(r.width));
    PutBE16(&d[34], static_cast<uint16_t>(r.height));
    // Resolutions are 16.16 fixed point, so 72 dpi is 72 shifted left by 16, or 0x00480000.
    PutBE32(&d[36], 72u << 16);
    PutBE32(&d[40], 72u << 16);
    PutBE16(&d[48], 1);
    // One of the 32 name bytes holds the length, which leaves 31 for text; a longer name is cut.
    const size_t n = std::min<size_t>(codecName.size(), 31);
    d[50] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) d[51 + i] = static_cast<uint8_t>(codecName[i]);
    PutBE16(&d[82], static_cast<uint16_t>(r.depth));
    PutBE16(&d[84], 0xFFFF);
}

// "hh:mm:ss:ff" (or ";" before the frames for drop-frame counting) into four numbers.
bool ParseTimecode(const std::string& text, uint8_t out[4]) {
    int h = 0, m = 0, s = 0, f = 0;
    char a = 0, b = 0, c = 0;
    // All seven items must be read, four numbers and three separators. The separators may be any
    // character, so "01:02:03;04" gives 1, 2, 3, 4; the caller looks for the semicolon itself.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c%d", &h, &a, &m, &b, &s, &c, &f) != 7) return false;
    // Minutes and seconds are held to the clock, hours and frames to what a byte can store. A
    // failure returns before out is touched.
    if (h < 0 || h > 255 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f > 255) return false;
    out[0] = static_cast<uint8_t>(h);
    out[1] = static_cast<uint8_t>(m);
    out[2] = static_cast<uint8_t>(s);
    out[3] = static_cast<uint8_t>(f);
    return true;
}

// The first frame, fitted into 96 by 96: the wider side becomes 96, the other follows the
// proportions (cut to whole pixels).
std::unique_ptr<LIBRARY_PICTURE> FirstFramePicture(media::MediaFile& movie, const media::MediaTrackInfo& track) {
    if (track.width <= 0 || track.height <= 0 || !track.canDecode) return nullptr;
    int64_t pts = 0, duration = 0;
    // Without a known first sample the decoder is asked for time 0.
    if (!movie.FirstSample(track.index, &pts, &duration)) pts = 0;
    media::DecodedPicture frame;
    if (!movie.DecodeFrameAt(track.index, pts, &frame, 1) || !frame.valid()) return nullptr;
    auto picture = std::make_unique<LIBRARY_PICTURE>();
    const double aspect = static_cast<double>(track.width) / track.height;
    // A 1000 by 300 movie has an aspect of 3.33, so it becomes 96 by 28 (28.8 cut). The lower
    // limit of 1 keeps very long shapes from vanishing: 3000 by 20 would otherwise get a height of
    // 0.
    if (track.width >= track.height) {
        picture->width = kPictureSide;
        picture->height = std::max(1, static_cast<int>(kPictureSide / aspect));
    } else {
        picture->height = kPictureSide;
        picture->width = std::max(1, static_cast<int>(kPictureSide * aspect));
    }
    picture->pixels.assign(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4, 0);
    if (!frame.ConvertTo(media::PixelLayout::BGRA32, picture->pixels.data(), picture->width * 4, picture->width,
                         picture->height))
        return nullptr;
    return picture;
}

// The report goes to the list file when there is one.
void Print(std::FILE* list, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(std::FILE* list, const char* format, ...) {
    // A null list turns each report call into a no-op, so the analysis runs the same code with or
    // without a report.
    if (list == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(list, format, args);
    va_end(args);
}

bool SameCode(const char a[4], const char* b) { return std::memcmp(a, b, 4) == 0; }

uint32_t BE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The movie header of a QuickTime-family file: its time scale and duration. False for files
// without one (their readers judge them).
bool ReadMovieHeader(const MOVIE_FILE_SOURCE& file, uint32_t* timeScale, uint64_t* duration) {
    uint64_t offset = 0, size = 0;
    // The offset goes in as the place to start searching and comes back as the position of the
    // atom found.
    if (QTInfo_FindAtomOfTypeInFile(file, &offset, file.size(), AtomType("moov"), &size, nullptr) != 0) return false;
    MOVIE_ATOM moov;
    if (!ReadMovieAtomHeader(file, offset, file.size(), &moov)) return false;
    // The search starts behind the moov header and stops at the end of moov, so an atom of the
    // same type elsewhere in the file is not taken.
    uint64_t at = moov.offset + moov.header, mvhdSize = 0;
    std::vector<uint8_t> mvhd;
    if (QTInfo_FindAtomOfTypeInFile(file, &at, moov.offset + moov.size, AtomType("mvhd"), &mvhdSize, &mvhd) != 0) return false;
    if (mvhd.size() < 32) return false;
    // The buffer begins with the atom's own 8-byte header; p points at the version byte behind it.
    const uint8_t* p = mvhd.data() + 8;
    // Version 1 stores its creation and modification times in 64 bits, which moves the time scale
    // from byte 12 to byte 20 and widens the duration to eight bytes. Its last read ends at byte
    // 40 of the buffer, hence the extra length test; the shorter layout ends at byte 28, which the
    // test above covers.
    if (p[0] == 1) {
        if (mvhd.size() < 8 + 4 + 16 + 12) return false;
        *timeScale = BE32(p + 20);
        *duration = static_cast<uint64_t>(BE32(p + 24)) << 32 | BE32(p + 28);
    } else {
        *timeScale = BE32(p + 12);
        *duration = BE32(p + 16);
    }
    return true;
}

// Limits instead of wrapping, so an oversized count or duration becomes the largest 32-bit value
// and not a negative one.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Ticks per second of a track's time base (1/den units give den).
int32_t TrackTimeScale(const media::MediaTrackInfo& t) {
    // The division is cut to a whole number: 1/600 gives 600, while 1001/30000 gives 29. A
    // numerator of 0 or less yields the denominator and avoids dividing by zero.
    return t.timeBaseNum > 0 ? t.timeBaseDen / t.timeBaseNum : t.timeBaseDen;
}

}  // namespace

// Row order is print order, and both the list and the web output walk it. The table is built on
// the first call and lasts for the whole run, so the returned reference and its strings stay
// valid. The key "HiDef" occurs in two rows; the flag is what tells rows apart. A new row needs
// the array size raised here and in the declaration.
const std::array<MOVIE_WARNING_TYPE, 22>& MovieWarningTypes() {
    static const std::array<MOVIE_WARNING_TYPE, 22> movieWarningTypes = {{
        {"sound", "has sound track", kMovieWarnSound},
        {"tc", "has timecode track", kMovieWarnTimecode},
        {"multivideo", "has more than one video track", kMovieWarnMultiVideo},
        {"flash", "is flash", kMovieWarnFlash},
        {"HiDef", "is hi-def", kMovieWarnHiDefOld},
        {"tooLarge", "is too wide or too high to display", kMovieWarnTooLarge},
        {"mp2or4", "uses interframe compression like mp4 mpeg2", kMovieWarnInterframe},
        {"tooLong", "has too many frames for 16bit dmx", kMovieWarnTooLong},
        {"unComp", "has uncompressed frames", kMovieWarnUncompressed},
        {"poorCodec", "is using a codec with poor multilayer performance", kMovieWarnPoorCodec},
        {"timescaleWrong", "has movie timescale not equal to media timescale", kMovieWarnTimescale},
        {"mediaBadRound", "has media timescale duration rounding error", kMovieWarnMediaRounding},
        {"poorPerf", "is using compression quality with poor performance", kMovieWarnPoorQuality},
        {"UnknownCodec", "is using an unknown codec", kMovieWarnUnknownCodec},
        {"HiDef", "has a hidef pixel size", kMovieWarnHiDef},
        {"NotOpen", "could not open movie file", kMovieWarnNotOpen},
        {"WidthOdd", "has a width not divisible by 2", kMovieWarnWidthOdd},
        {"widthNot16", "width not divisible by 16", kMovieWarnWidthNot16},
        {"stillImage", "is using a STILL image format", kMovieWarnStill},
        {"noTimescale", "has zero timescales", kMovieWarnNoTimescale},
        {"noMedia", "has no media samples", kMovieWarnNoMedia},
        {"proRes", "ProRes check multilayer performance", kMovieWarnProRes},
    }};
    return movieWarningTypes;
}

// Looks the code up group by group and returns at the first match. The comparison covers four
// bytes and is case-sensitive, so trailing blanks in the codes belong to them.
uint32_t MovieCodecWarning(const char codecType[4], int32_t frames, int32_t spatialQuality) {
    struct Group {
        // Sized for the longest group; shorter groups end in null pointers, which the loop skips.
        std::array<const char*, 13> codes;
        uint32_t flag;
    };
    static const Group kGroups[] = {
        {{"dv1n", "dv1p", "dv5n", "dv5p", "dvhp", "mjp2", "pxlt", "qtz ", "rle "}, kMovieWarnPoorCodec},
        {{"IV41", "SVQ1", "SVQ3", "cvid", "h263", "mp4v", "myuv", "syv9"}, kMovieWarnInterframe},
        {{"8BPS", "PNTG", "WRLE", "gif ", "kpcd", "png ", "qdrw", "tga ", "tiff"}, kMovieWarnStill},
        {{"jpeg", "mjpa", "mjpb"}, kMovieWarnPoorQuality},
        {{"2vuy", "r408", "raw ", "rpza", "v210", "v216", "v308", "v408", "v410", "y420", "yuv2", "yuvs", "yuvu"},
         kMovieWarnUncompressed},
        {{"ap4h", "apch"}, kMovieWarnProRes},
        {{"avr ", "dvc ", "dvcp", "dvpp", "icod", "apcn", "apco", "apcs"}, 0},
    };
    for (const Group& g : kGroups)
        for (const char* code : g.codes) {
            if (code == nullptr || !SameCode(codecType, code)) continue;
            // A still format with a single frame is an ordinary picture and earns 0; the flag is
            // for movies made of such frames.
            if (g.flag == kMovieWarnStill) return frames > 1 ? g.flag : 0;
            // Quality counts up to 1024, so the limit of 700 is about 68 percent: 700 passes and
            // 701 is flagged.
            if (g.flag == kMovieWarnPoorQuality) return spatialQuality > 700 ? g.flag : 0;
            return g.flag;
        }
    // Reached by codes in no group. The last group, with flag 0, exists so that its accepted
    // codecs return before this line.
    return kMovieWarnUnknownCodec;
}

void PrintMovieAttributeWarnings(std::FILE* list, const INDEXED_FILES_CATALOG* record) {
    if (record == nullptr) return;
    for (const MOVIE_WARNING_TYPE& row : MovieWarningTypes())
        if (record->warningFlags & row.flag) Print(list, "** Movie warning - %s\n ", row.message);
}

std::string PrintWebMovieAttributeWarnings(int16_t, int16_t, const INDEXED_FILES_CATALOG* record) {
    std::string out;
    if (record == nullptr) return out;
    // The messages go into the page unescaped, which works because the texts in the table hold no
    // markup characters; a message with "<" or "&" would need escaping.
    for (const MOVIE_WARNING_TYPE& row : MovieWarningTypes())
        if (record->warningFlags & row.flag) out += std::string("<p><i>") + row.message + "</i></p>\n";
    return out;
}

std::string LibraryListFilePath() {
    char documents[2048];
    if (!GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) return {};
    return std::string(documents) + "/_ORVANE_LIBRARY_FILES.TXT";
}

std::string LibraryThumbnailPath(int16_t library, int16_t file) {
    char documents[2048];
    if (!GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) return {};
    char path[2200];
    // Numbers are padded to three digits: library 7, file 12 gives "007_012.jpg".
    std::snprintf(path, sizeof path, "%s/Orvane Documents/Images/%03d_%03d.jpg", documents, library, file);
    return path;
}

void writeGWorldToImageFile(int16_t library, int16_t file, const LIBRARY_PICTURE& picture) {
    const std::string path = LibraryThumbnailPath(library, file);
    if (path.empty() || picture.width <= 0 || picture.height <= 0) return;
    std::error_code ec;
    // The error-code form does not throw. If the folder cannot be made, the JPEG write below is
    // left to fail.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<uint8_t> rgb(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    // Expects width * height * 4 bytes in the picture. Pixel 1 is read from bytes 4 to 6 and
    // written to bytes 3 to 5; its alpha byte is dropped.
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {  // BGRA to RGB
        rgb[i * 3] = picture.pixels[i * 4 + 2];
        rgb[i * 3 + 1] = picture.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = picture.pixels[i * 4];
    }
    std::string error;
    media::WriteStillImageJPEG(path, rgb.data(), picture.width * 3, picture.width, picture.height, 512, &error);
}

bool ReadThumbnailImage(const std::string& path, std::vector<uint8_t>* argb, int32_t* width, int32_t* height) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::string error;
    std::unique_ptr<media::MediaFile> image = media::MediaFile::Open(path, &error);
    if (!image) return false;
    // The first decodable video track with a size decides the result: if it is too large or fails
    // to decode, the answer is false and later tracks are not tried.
    for (const media::MediaTrackInfo& t : image->tracks()) {
        if (t.kind != media::MediaTrackKind::Video || t.width <= 0 || t.height <= 0 || !t.canDecode) continue;
        // Thumbnails are small; a huge picture here is no thumbnail of ours.
        if (static_cast<int64_t>(t.width) * t.height > 4096 * 4096) return false;
        media::DecodedPicture picture;
        if (!image->DecodeFrameAt(t.index, 0, &picture, 1) || !picture.valid()) return false;
        std::vector<uint8_t> bgra(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
        if (!picture.ConvertTo(media::PixelLayout::BGRA32, bgra.data(), t.width * 4, t.width, t.height)) return false;
        // The output arguments are first touched here, after decoding and conversion have worked,
        // so a false answer leaves the caller's values as they were.
        argb->assign(bgra.size(), 0);
        // Turns BGRA into ARGB: bytes 10, 20, 30 become 255, 30, 20, 10. The decoded alpha is
        // replaced by 255.
        for (size_t i = 0; i < bgra.size(); i += 4) {  // opaque: premultiplying changes nothing
            (*argb)[i] = 255;
            (*argb)[i + 1] = bgra[i + 2];
            (*argb)[i + 2] = bgra[i + 1];
            (*argb)[i + 3] = bgra[i];
        }
        *width = t.width;
        *height = t.height;
        return true;
    }
    return false;
}

int16_t WriteOrvIIIMovieInfoToFile(int16_t library, int16_t file, INDEXED_FILES_CATALOG* record, std::FILE* list) {
    // Each path through this function returns 0, so callers learn the outcome from the record, not
    // from the result.
    if (record == nullptr || !record->fileSpec) return 0;
    const std::string& path = record->fileSpec->path;
    // Analysed afresh: nothing of an earlier analysis is carried over.
    record->warningFlags = 0;
    record->trackCount = record->videoTrackCount = record->soundTrackCount = 0;
    record->mediaTimeScale = record->mediaDuration = 0;

    // 1. The data fork's length (this system has no resource forks: length 0, no error).
    std::error_code ec;
    uintmax_t dataLength = 0;
    const auto bytes = std::filesystem::file_size(path, ec);
    // The error also blocks the opening below, so a file whose length cannot be read ends up
    // flagged as not open.
    if (ec) Print(list, "** Movie error - couldnt open data fork %ld\n ", static_cast<long>(ec.value()));
    else dataLength = bytes;
    constexpr uintmax_t resourceLength = 0;

    // 2. Open the movie. A movie-family file whose atoms run past its end is not opened at all.
    std::unique_ptr<media::MediaFile> movie;
    MOVIE_FILE_SOURCE atoms;
    MOVIE_SAMPLE_TABLES tables;
    bool haveTables = false;
    uint32_t headerScale = 0;
    uint64_t headerDuration = 0;
    bool haveHeader = false;
    if (!ec && atoms.OpenFile(path)) {
        std::string reason, error;
        // The atom check comes before the media library sees the file. The header and sample
        // tables are read from the same atoms and are optional: without them the steps below fall
        // back to the values of the opened track.
        if (CheckMovieFileAtoms(atoms, &reason)) {
            movie = media::MediaFile::Open(path, &error);
            haveHeader = ReadMovieHeader(atoms, &headerScale, &headerDuration);
            haveTables = haveHeader && LoadMovieSampleTables(atoms, &tables, &reason);
        }
    }
    const media::MediaTrackInfo* video = nullptr;
    if (movie)
        for (const media::MediaTrackInfo& t : movie->tracks())
            if (t.kind == media::MediaTrackKind::Video) {
                // Points into the movie's own track list, so it is valid only while movie lives.
                // The track loop compares addresses with it to recognise the first video track.
                video = &t;
                break;
            }
    // Ends the analysis with the flag and its printed warning. The changed mark is cleared here as
    // well, so a quick scan does not pick the same unreadable file again for that mark.
    if (!movie || movie->tracks().empty()) {
        record->warningFlags |= kMovieWarnNotOpen;
        PrintMovieAttributeWarnings(list, record);
        record->changedByExport = 0;
        return 0;
    }

    // 3. Sizes.
    record->dataSizeKB = Clamp32(static_cast<int64_t>(dataLength / 1024));
    Print(list, "\tfile data %luk rsrc %luk - ", static_cast<unsigned long>(record->dataSizeKB),
          static_cast<unsigned long>(resourceLength / 1024));
    // 4. The movie box and its natural bounds: the first video track's size.
    const int boxW = video ? video->width : 0, boxH = video ? video->height : 0;
    // A file without a video track reports a box of 0x0.
    Print(list, "Box(%d, %d) %dx%d -Bound(%d,%d) %dx%d ", 0, 0, boxW, boxH, 0, 0, boxW, boxH);

    // 5. The movie's time scale and duration (files without a movie header: the first track's).
    const auto& tracks = movie->tracks();
    record->trackCount = static_cast<int32_t>(tracks.size());
    // The header's duration is unsigned 64-bit. It is limited to INT32_MAX before the signed cast,
    // since a huge value would otherwise turn negative and slip past Clamp32.
    if (haveHeader) {
        record->movieTimeScale = Clamp32(headerScale);
        record->movieDuration = Clamp32(static_cast<int64_t>(std::min<uint64_t>(headerDuration, INT32_MAX)));
    } else {
        // The track list cannot be empty here because step 2 has already returned for that case.
        const media::MediaTrackInfo& t = video ? *video : tracks.front();
        record->movieTimeScale = TrackTimeScale(t);
        record->movieDuration = Clamp32(t.duration);
    }
    if (record->movieTimeScale == 0) record->warningFlags |= kMovieWarnNoTimescale;
    // Seconds are duration divided by scale: 6000 at 600 prints 10.00. A zero scale prints 0.00
    // instead of dividing by it.
    Print(list, "-len %ld scale %ld - %.2fsec\n ", static_cast<long>(record->movieDuration),
          static_cast<long>(record->movieTimeScale),
          record->movieTimeScale ? static_cast<double>(record->movieDuration) / record->movieTimeScale : 0.0);

    // 6. The thumbnail, kept in the record and written as the file's JPEG.
    if (video != nullptr) {
        std::unique_ptr<LIBRARY_PICTURE> picture = FirstFramePicture(*movie, *video);
        if (picture) {
            // AnalyseLibraryFile passes -1 and gets no JPEG. The write must come before the move
            // below, which leaves picture empty.
            if (library >= 0) writeGWorldToImageFile(library, file, *picture);
            record->thumbnailWorld = std::move(picture);
        }
    }

    // 7. The tracks.
    for (size_t n = 0; n < tracks.size(); ++n) {
        const media::MediaTrackInfo& t = tracks[n];
        char line[512] = {};
        const char* handler = "";
        const char* mediaType = "";
        // A still read by itself (no movie header) has no sample count: it is one frame.
        const int32_t samples = t.sampleCount == 0 && t.kind == media::MediaTrackKind::Video && !haveHeader && t.canDecode
                                    ? 1
                                    : Clamp32(t.sampleCount);
        int32_t mediaScale = TrackTimeScale(t);
        int32_t mediaDuration = Clamp32(t.duration);
        const bool firstVideo = &t == video;
        // The table values replace the track's own scale and duration only when the tables count
        // exactly one video track.
        if (firstVideo && haveTables && tables.videoTrackCount == 1) {
            mediaScale = static_cast<int32_t>(tables.timeScale);
            mediaDuration = Clamp32(static_cast<int64_t>(tables.mediaDuration));
        }
        // A timecode track is excused from having samples; another kind of track without them
        // raises the warning.
        if (samples == 0 && t.kind != media::MediaTrackKind::Timecode) record->warningFlags |= kMovieWarnNoMedia;
        // Uses the length of the whole file, so sound and other data count in as well: 300,000,000
        // bytes over 1000 frames is 300,000, reported as 292k. No samples gives 0.
        const unsigned long bytesPerFrame = samples > 0 ? static_cast<unsigned long>(dataLength / samples) : 0;
        char format[5] = {};
        {
            const std::string code = t.codecTag ? media::FourCCText(t.codecTag) : std::string("????");
            // Pads and cuts to exactly four characters, which with the end mark fill the five-byte
            // array.
            std::snprintf(format, sizeof format, "%-4.4s", code.c_str());
        }
        switch (t.kind) {
            case media::MediaTrackKind::Audio:
                handler = "Sound Media Handler";
                mediaType = "soun";
                std::snprintf(line, sizeof line, "   %d of %ld %.4s size:%ld - %dCh %dbit %ldHz", 1, 1L, format, 0L,
                              t.audioChannels, t.audioBits, static_cast<long>(t.audioRate));
                ++record->soundTrackCount;
                record->warningFlags |= kMovieWarnSound;
                break;
            case media::MediaTrackKind::Timecode: {
                handler = "Time Code Media Handler";
                mediaType = "tmcd";
                uint8_t start[4] = {};
                // A start text that cannot be parsed puts nothing in the record, and the track's
                // media line in the report stays blank.
                if (!t.timecode.empty() && ParseTimecode(t.timecode, start)) {
                    LIBRARY_TIMECODE_DEF def;
                    // The timecode's rate and scale are borrowed from the first video track and
                    // are 0 without one; the clamp makes the rate fit its byte.
                    def.fps = static_cast<uint8_t>(std::clamp(video ? video->frameRate : 0, 0, 255));
                    def.timeScale = video ? TrackTimeScale(*video) : 0;
                    // A scale of 2500 at 25 frames per second gives 100 ticks per frame; a rate of
                    // 0 gives 0 instead of dividing by it.
                    def.frameDuration = def.fps ? def.timeScale / def.fps : 0;
                    // A semicolon in the text marks drop-frame counting, which is bit 0.
                    if (t.timecode.find(';') != std::string::npos) def.flags |= 1;
                    std::snprintf(line, sizeof line, "tc %d of %ld %.4s size:%ld - flags 0x%lx - %s %dFPS %s%s%s%s", 1, 1L,
                                  format, 0L, static_cast<unsigned long>(def.flags), t.timecode.c_str(), def.fps,
                                  (def.flags & 1) ? "DF:" : "", (def.flags & 2) ? "24hr:" : "", (def.flags & 4) ? "-hr:" : "",
                                  (def.flags & 8) ? "counter" : "");
                    record->timecodeText = line;
                    record->hasTimecodeText = true;
                    record->hasTimecode = 1;
                    record->timecodeDef = def;
                    std::memcpy(record->startTimecode, start, 4);
                }
                break;
            }
            case media::MediaTrackKind::Video: {
                handler = "Video Media Handler";
                mediaType = "vide";
                char codec[4];
                int32_t quality = 0, depth = kPictureDepth, width = t.width, height = t.height;
                CodecType(t, codec);
                if (firstVideo && haveTables && tables.codecType != 0) {
                    // The code is a 32-bit number with its first character in the top byte, so
                    // 0x61766331 unpacks to "avc1".
                    for (int i = 0; i < 4; ++i) codec[i] = static_cast<char>(tables.codecType >> (24 - 8 * i));
                    quality = tables.spatialQuality;
                    // Depth, width and height from the tables count only when positive; otherwise
                    // the default depth and the opened track's size stay.
                    if (tables.depth > 0) depth = tables.depth;
                    if (tables.width > 0) width = tables.width;
                    if (tables.height > 0) height = tables.height;
                }
                char description[256];
                // The percentage is quality * 100 / 1024, cut to a whole number: 512 shows as 50.
                // 86 is the size of the sample description.
                std::snprintf(description, sizeof description, "%.4s(%ld) %s (%d%%-%ld), %dx%d %dbit,  %luk/fr %ld frames ",
                              codec, 86L, t.codecName.c_str(), static_cast<int>((quality * 100) >> 10),
                              static_cast<long>(quality), width, height, depth, bytesPerFrame / 1024, static_cast<long>(samples));
                // The record has room for one video description, and the first video track owns
                // it. Further video tracks appear only in the report and in the track count.
                if (firstVideo) {
                    std::memcpy(record->codecType, codec, 4);
                    record->spatialQuality = quality;
                    // The record stores 16-bit sizes, so larger values are held at 32767. The
                    // warnings below use the unclamped ones.
                    record->width = static_cast<int16_t>(std::clamp(width, 0, 32767));
                    record->height = static_cast<int16_t>(std::clamp(height, 0, 32767));
                    record->depth = static_cast<int16_t>(depth);
                    // A still read by itself has no sample count: it is one frame.
                    const int32_t frames = samples > 0 ? samples : 1;
                    uint32_t flags = MovieCodecWarning(codec, frames, quality);
                    // A 1920 by 1080 movie has 2,073,600 pixels and earns only the hi-def flag
                    // from these size tests. A 1000 by 500 one has 500,000 and escapes it, but
                    // 1000 leaves 8 when divided by 16 and gets that warning.
                    if (width > 4480 || height > 2600) flags |= kMovieWarnTooLarge;
                    if (width % 2 != 0) flags |= kMovieWarnWidthOdd;
                    if (width % 16 != 0) flags |= kMovieWarnWidthNot16;
                    if (static_cast<int64_t>(width) * height > 600000) flags |= kMovieWarnHiDef;
                    // 65535 is the largest 16-bit number, so a movie of 65,536 frames is the first
                    // one flagged.
                    if (frames > 65535) flags |= kMovieWarnTooLong;
                    record->warningFlags |= flags;
                    record->frameCount = frames;
                    record->mediaTimeScale = mediaScale;
                    record->mediaDuration = mediaDuration;
                    char text[256];
                    std::snprintf(text, sizeof text, "%.4s %s (%d%%)", codec, t.codecName.c_str(),
                                  static_cast<int>((quality * 100) >> 10));
                    record->info1Text = text;
                    record->hasInfo1 = true;
                    // frames is at least 1 here, so the division cannot fail. It starts from whole
                    // kilobytes: 10,240 KB over 300 frames shows 34k per frame and 10.0Mb.
                    const unsigned long perFrame = static_cast<unsigned long>(record->dataSizeKB / frames);
                    std::snprintf(text, sizeof text, "%.1fMb %dx%d %dbit %luk/fr %ld frames ", record->dataSizeKB / 1024.0,
                                  width, height, depth, perFrame, static_cast<long>(frames));
                    record->info2Text = text;
                    record->hasInfo2 = true;
                    auto block = std::make_unique<std::array<uint8_t, 86>>();
                    // The file's own description is copied when the tables have one. Otherwise it
                    // is built from the record, so codec, quality, size and depth must have been
                    // stored above first.
                    if (haveTables && tables.codecType != 0) *block = tables.imageDescription;
                    else FillImageDescription(*record, t.codecName, *block);
                    record->imageDescription = std::move(block);
                }
                std::snprintf(line, sizeof line, "   %dof %ld %s", 1, 1L, description);
                // Counts first and then tests, so the second video track is the one that raises
                // the flag.
                if (++record->videoTrackCount > 1) record->warningFlags |= kMovieWarnMultiVideo;
                break;
            }
            // Track kinds other than sound, timecode and video are listed as plain data and add no
            // fields to the record.
            default:
                handler = "Data Media Handler";
                mediaType = "data";
                std::snprintf(line, sizeof line, "   %d of %ld %.4s size:%ld", 1, 1L, format, 0L);
                break;
        }
        Print(list, "\t\tTrack %ld of %ld -%s- %s((%.4s)\n", static_cast<long>(n + 1), static_cast<long>(tracks.size()),
              "ON", handler, mediaType);
        Print(list, "\t\t    Media %s\n ", line);
        Print(list, "\t\t        timescale %ld - duration %ld\n ", static_cast<long>(mediaScale),
              static_cast<long>(mediaDuration));
    }
    // The time scale check, on the first video track's media.
    if (record->mediaTimeScale != 0 && record->movieTimeScale != 0) {
        // Different numbers can still mean equal lengths. A movie of 6000 at 600 and media of 300
        // at 30 both last 10 seconds, so only the timescale flag is set; media of 301 at 30 lasts
        // 10.03 seconds and adds the rounding flag.
        if (record->mediaTimeScale != record->movieTimeScale || record->mediaDuration != record->movieDuration) {
            record->warningFlags |= kMovieWarnTimescale;
            const double media = static_cast<double>(record->mediaDuration) / record->mediaTimeScale;
            const double whole = static_cast<double>(record->movieDuration) / record->movieTimeScale;
            if (media != whole) record->warningFlags |= kMovieWarnMediaRounding;
        }
    }
    // 9. The warnings.
    PrintMovieAttributeWarnings(list, record);
    record->changedByExport = 0;
    return 0;
}

bool AnalyseLibraryFile(INDEXED_FILES_CATALOG* record) {
    if (record == nullptr) return false;
    WriteOrvIIIMovieInfoToFile(-1, -1, record, nullptr);  // no numbers: no thumbnail JPEG
    // The description is stored while the first video track is handled, so its presence stands for
    // success. A fresh record of a sound-only file therefore answers false even though the file
    // opened.
    return record->imageDescription != nullptr;
}

}  // namespace orv
