/*
 * Builds movie files byte by byte or with the test movie maker, then checks that the direct reader
 * finds the right samples and shows the right pictures. Real JPEG samples are pulled out of
 * generated movies, laid out again with awkward chunk orders and offset sizes, written to a
 * temporary directory and opened through `examineMovie`. Frames are then recognised by the colour
 * at the centre of the layer's image. The decoding tests share the engine's layer 0, so the layer
 * must get its image before a frame is decoded, and the fixture resets that state around each
 * test. The table and atom tests need no layer and work from structures or memory alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_atoms.h"
#include "engine/movie_direct_reader.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "support/test_movies.h"

namespace {

using namespace orv;
using Bytes = std::vector<uint8_t>;

// Movie atoms store numbers big-endian, so the highest byte goes first: 86 becomes 00 00 00 56.
void Put32(Bytes* b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes* b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v >> 8));
    b->push_back(static_cast<uint8_t>(v));
}
void Put64(Bytes* b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v >> 32));
    Put32(b, static_cast<uint32_t>(v));
}
void PutType(Bytes* b, const char* t) { b->insert(b->end(), t, t + 4); }
// The stored size counts the 8 header bytes as well as the payload, so an empty box has size 8.
Bytes Box(const char* type, const Bytes& payload) {
    Bytes b;
    Put32(&b, static_cast<uint32_t>(payload.size() + 8));
    PutType(&b, type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// The JPEG samples of a generated movie, read with our own tables.
std::vector<Bytes> ExtractSamples(const std::string& path, MOVIE_SAMPLE_TABLES* tablesOut = nullptr) {
    // Checks here are EXPECT, since gtest's ASSERT macros need a function returning void. After a
    // failed load the function still runs on and returns whatever the tables gave, so callers
    // check the sample count themselves where it matters.
    MOVIE_FILE_SOURCE f;
    EXPECT_TRUE(f.OpenFile(path));
    MOVIE_SAMPLE_TABLES t;
    std::string why;
    EXPECT_TRUE(LoadMovieSampleTables(f, &t, &why)) << why;
    std::vector<Bytes> out;
    for (uint32_t s = 0; s < t.sampleCount; ++s) {
        uint64_t off = 0;
        uint32_t size = 0;
        EXPECT_TRUE(GetMovieSampleOffset(t, s, &off, &size));
        Bytes b(size);
        EXPECT_TRUE(f.ReadAt(off, b.data(), size));
        out.push_back(std::move(b));
    }
    if (tablesOut) *tablesOut = t;
    return out;
}

struct TrackPlan {
    std::vector<Bytes> samples;
    // Must be at least 1: `BuildMovie` steps through the samples by it and divides by it.
    uint32_t samplesPerChunk = 1;
    const char* handler = "vide";
};

// A movie file laid out the way real ones may be: a 64-bit 'mdat' first (with chunks stored in
// reverse order, so consecutive chunks are not back to back), then 'moov' with every track's
// tables; chunk offsets in 'co64' when asked.
Bytes BuildMovie(const std::vector<TrackPlan>& tracks, bool co64) {
    // Chunks of every track, reversed as a whole.
    struct Chunk {
        // `first` and `count` pick a run of the track's samples. `offset` is filled in later, once
        // the chunk's place in the file is known.
        size_t track;
        size_t first, count;
        uint64_t offset = 0;
    };
    std::vector<Chunk> chunks;
    // The last chunk of a track takes what is left: 30 samples at 4 per chunk give seven chunks of
    // 4 and one of 2.
    for (size_t t = 0; t < tracks.size(); ++t)
        for (size_t s = 0; s < tracks[t].samples.size(); s += tracks[t].samplesPerChunk)
            chunks.push_back({t, s, std::min<size_t>(tracks[t].samplesPerChunk, tracks[t].samples.size() - s)});
    Bytes ftyp = Box("ftyp", Cat({{'q', 't', ' ', ' '}, {0, 0, 0, 0}}));
    Bytes mdat;
    // Chunk offsets count from the start of the file, so the first one lies after the 16-byte
    // 'ftyp' and the 16-byte header of the 64-bit 'mdat', at 32.
    uint64_t pos = ftyp.size() + 16;
    // Only the data is written backwards. The vector keeps its order, so the tables below still
    // list chunks by number while their offsets fall.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        it->offset = pos;
        for (size_t s = it->first; s < it->first + it->count; ++s) {
            const Bytes& d = tracks[it->track].samples[s];
            mdat.insert(mdat.end(), d.begin(), d.end());
            pos += d.size();
        }
    }
    Bytes mdatBox;
    // A size field of 1 means that the real size follows the type as 64 bits. That makes the
    // header 16 bytes long, which the size includes.
    Put32(&mdatBox, 1);
    PutType(&mdatBox, "mdat");
    Put64(&mdatBox, mdat.size() + 16);
    mdatBox.insert(mdatBox.end(), mdat.begin(), mdat.end());

    Bytes moovPayload = Box("mvhd", Bytes(100, 0));
    for (size_t t = 0; t < tracks.size(); ++t) {
        const TrackPlan& plan = tracks[t];
        const uint32_t n = static_cast<uint32_t>(plan.samples.size());
        Bytes mdhd(4, 0);
        Put32(&mdhd, 0);
        Put32(&mdhd, 0);
        // With each sample lasting one tick in 'stts', a scale of 30 gives 30 frames a second and
        // a duration equal to the sample count.
        Put32(&mdhd, 30);  // time scale
        Put32(&mdhd, n);   // duration
        Put32(&mdhd, 0);
        Bytes hdlr(4, 0);
        PutType(&hdlr, "mhlr");
        // The handler type tells picture tracks from sound tracks; it sits 16 bytes into the
        // finished atom.
        PutType(&hdlr, plan.handler);
        hdlr.resize(hdlr.size() + 13, 0);
        Bytes desc;
        // The 86 bytes are the whole description: 16 up to the data reference index, 20 up to and
        // including width and height, padding to 82, then depth and colour table id. A field added
        // or dropped must keep this sum.
        Put32(&desc, 86);
        PutType(&desc, "jpeg");
        desc.resize(16, 0);
        desc[15] = 1;
        Put16(&desc, 0);
        Put16(&desc, 0);
        Put32(&desc, 0);
        Put32(&desc, 0);
        Put32(&desc, 512);
        Put16(&desc, 64);
        Put16(&desc, 48);
        desc.resize(82, 0);
        Put16(&desc, 24);
        // An id of -1 says that no colour table follows.
        Put16(&desc, 0xFFFF);
        Bytes stsd(4, 0);
        Put32(&stsd, 1);
        stsd.insert(stsd.end(), desc.begin(), desc.end());
        Bytes stts(4, 0);
        Put32(&stts, 1);
        Put32(&stts, n);
        Put32(&stts, 1);
        // Sample-to-chunk: full chunks, then a last shorter one.
        Bytes stsc(4, 0);
        // For 30 samples at 4 per chunk, `full` is 7 and `rest` is 2, so the entries are {1, 4, 1}
        // and {8, 2, 1}: from chunk 8 on, two samples each. Twelve samples at 3 per chunk need
        // only the first entry.
        const uint32_t full = n / plan.samplesPerChunk, rest = n % plan.samplesPerChunk;
        Put32(&stsc, rest ? 2 : 1);
        Put32(&stsc, 1);
        Put32(&stsc, plan.samplesPerChunk);
        Put32(&stsc, 1);
        if (rest) {
            Put32(&stsc, full + 1);
            Put32(&stsc, rest);
            Put32(&stsc, 1);
        }
        Bytes stsz(4, 0);
        // A common size of 0 means that each sample's own size follows in the table.
        Put32(&stsz, 0);
        Put32(&stsz, n);
        for (const auto& s : plan.samples) Put32(&stsz, static_cast<uint32_t>(s.size()));
        Bytes stco(4, 0);
        uint32_t count = 0;
        for (const auto& c : chunks) count += c.track == t ? 1 : 0;
        Put32(&stco, count);
        for (const auto& c : chunks)
            if (c.track == t) {
                if (co64) Put64(&stco, c.offset);
                else Put32(&stco, static_cast<uint32_t>(c.offset));
            }
        Bytes stbl = Box("stbl", Cat({Box("stsd", stsd), Box("stts", stts), Box("stsc", stsc), Box("stsz", stsz),
                                      Box(co64 ? "co64" : "stco", stco)}));
        Bytes minf = Box("minf", Cat({Box("vmhd", Bytes(12, 0)), stbl}));
        Bytes mdia = Box("mdia", Cat({Box("mdhd", mdhd), Box("hdlr", hdlr), minf}));
        // Tracks are appended in the order of the plans, so the third plan becomes track 3.
        moovPayload = Cat({moovPayload, Box("trak", Cat({Box("tkhd", Bytes(84, 0)), mdia}))});
    }
    return Cat({ftyp, mdatBox, Box("moov", moovPayload)});
}

class DirectReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        ResetDirectMovies();
        // A read then takes five frames: one started at frame 10 covers 10 to 14, which the read
        // counts in `OneReadServesTheFollowingFrames` rely on.
        SetDirectFrameLoadingFrames(5);
    }
    void TearDown() override {
        ResetDirectMovies();
        SetDirectFrameLoadingFrames(0);
        GetGLMovie(0)->directFrameLoading = 0;
        // The pointer is borrowed from the layer's offscreen image, so it is cleared here and not
        // freed.
        GetGLMovie(0)->imageBuffer = nullptr;
        GetGLMovie(0)->frameCount = 0;
    }
    // Prepares layer 0 as a movie of `frames` frames with a 64x48 BGRA image.
    void PrepareLayer(int32_t frames) {
        ONEGLMOVIE* m = GetGLMovie(0);
        m->frameCount = frames;
        SetLayerMovieBox(m, 64, 48);
        IMAGE_BUFFER* b = GetLayerImageBuffer(0);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(CreateImageBuffer(b, kImageBufferHD, kPixelFormatARGB32, 64, 48));
        m->imageBuffer = b->offscreenImage.get();
    }
    int ShownFrame(int frames, int* distance) {
        const ORV_IMAGE_BUFFER* img = GetLayerImageBuffer(0)->offscreenImage.get();
        // The centre pixel, row 24 and column 32. Bytes are stored B, G, R, A, hence the reversed
        // indices below.
        const uint8_t* p = img->pixels + 24 * img->rowBytes + 32 * 4;
        return orvtest::NearestFrame(p[2], p[1], p[0], frames, distance);
    }
    void ExpectFrames(std::initializer_list<int> order, int frames) {
        for (int k : order) {
            ASSERT_TRUE(DoDodgyDecompress(0, k)) << "frame " << k;
            int d = 0;
            // The colour is sought among eight more frames than the movie has, so a foreign
            // picture is not forced onto one of the movie's own frames. The distance limit then
            // rejects a nearest match that is not a close one.
            EXPECT_EQ(ShownFrame(frames + 8, &d), k);
            EXPECT_LE(d, 12);
        }
    }
    orvtest::TempDir dir;
};

TEST(MovieSampleTables, SampleOffsetsFromChunkTables) {
    // One sample per chunk: straight from the chunk table.
    MOVIE_SAMPLE_TABLES one;
    one.sampleCount = 3;
    one.sampleSizes = {10, 20, 30};
    // The last offset does not fit in 32 bits, so a result cut to that width would fail the check.
    one.chunkOffsets = {1000, 500, 9000000000ull};
    one.sampleToChunk = {{1, 1, 1}};
    uint64_t off = 0;
    uint32_t size = 0;
    ASSERT_TRUE(GetMovieSampleOffset(one, 2, &off, &size));
    EXPECT_EQ(off, 9000000000ull);
    EXPECT_EQ(size, 30u);
    // Samples count from 0, so 3 is the first index past a table of three.
    EXPECT_FALSE(GetMovieSampleOffset(one, 3, &off, &size));

    // Four samples per chunk in one entry: sample 9 lies in chunk 3 after the size of sample 8.
    MOVIE_SAMPLE_TABLES four;
    four.sampleCount = 12;
    // Every size differs, so adding up the wrong samples gives a wrong offset.
    for (uint32_t i = 0; i < 12; ++i) four.sampleSizes.push_back(100 + i);
    four.chunkOffsets = {0, 5000, 20000};
    four.sampleToChunk = {{1, 4, 1}};
    ASSERT_TRUE(GetMovieSampleOffset(four, 9, &off, &size));
    EXPECT_EQ(off, 20000u + 108u);
    EXPECT_EQ(size, 109u);

    // Several entries, a common sample size, and a table that names a chunk it does not have.
    MOVIE_SAMPLE_TABLES mixed;
    mixed.sampleCount = 7;
    mixed.commonSampleSize = 50;
    mixed.chunkOffsets = {100, 900, 400};
    mixed.sampleToChunk = {{1, 3, 1}, {2, 2, 1}};  // chunk 1: 3 samples; chunks 2, 3: 2 each
    // Sample 4 is the second in chunk 2, at 900 + 50 = 950; sample 5 opens chunk 3, which lies
    // earlier in the file, at 400.
    const std::vector<std::pair<uint32_t, uint64_t>> expect = {{0, 100}, {2, 200}, {3, 900}, {4, 950}, {5, 400}, {6, 450}};
    for (auto [s, o] : expect) {
        ASSERT_TRUE(GetMovieSampleOffset(mixed, s, &off, &size)) << s;
        EXPECT_EQ(off, o) << s;
        EXPECT_EQ(size, 50u);
    }
    // Sample 6 is still below `sampleCount`, but the map places it in chunk 3, which now has no
    // offset.
    mixed.chunkOffsets.pop_back();
    EXPECT_FALSE(GetMovieSampleOffset(mixed, 6, &off, &size));
}

TEST(MovieSampleTables, AtomSearch) {
    // The atoms start at 0, 12 and 20 and the file ends at 36; 'trak' lies inside 'moov'.
    Bytes file = Cat({Box("free", Bytes(4, 0)), Box("wide", {}), Box("moov", Box("trak", {}))});
    MOVIE_FILE_SOURCE src;
    src.SetMemory(file.data(), file.size());
    uint64_t pos = 0, size = 0;
    // The movie atom need not come first; the search steps over what precedes it.
    EXPECT_EQ(QTInfo_FindAtomOfTypeInFile(src, &pos, file.size(), AtomType("moov"), &size, nullptr), 0);
    EXPECT_EQ(pos, 20u);
    EXPECT_EQ(size, 16u);
    pos = 0;
    // Type 0 matches any atom and the index counts from 1, so this finds 'wide'. `pos` is both the
    // start of the search and its result, which is why it is set back to 0 before each one.
    EXPECT_EQ(QTInfo_FindAtomOfTypeAndIndexInFile(src, &pos, file.size(), 0, 2, &size, nullptr), 0);
    EXPECT_EQ(pos, 12u);
    pos = 0;
    EXPECT_EQ(QTInfo_FindAtomOfTypeInFile(src, &pos, file.size(), AtomType("mdat"), &size, nullptr), kAtomNotFound);
    EXPECT_EQ(QTInfo_FindAtomOfTypeInFile(src, nullptr, file.size(), AtomType("moov"), &size, nullptr), kAtomBadArgument);
    // An atom of size 0 ends the search.
    Bytes zero = Cat({Bytes{0, 0, 0, 0, 'f', 'r', 'e', 'e'}, Box("moov", {})});
    // A 'moov' does follow at offset 8; a search that stepped over the empty size would find it.
    src.SetMemory(zero.data(), zero.size());
    pos = 0;
    EXPECT_EQ(QTInfo_FindAtomOfTypeInFile(src, &pos, zero.size(), AtomType("moov"), &size, nullptr), kAtomNotFound);
    // A size pointing past the end of the file is refused, not read.
    Bytes past = Box("moov", Bytes(8, 0));
    // Turns the stored size from 16 into 0x7F000010.
    past[0] = 0x7F;
    src.SetMemory(past.data(), past.size());
    pos = 0;
    std::vector<uint8_t> data;
    EXPECT_EQ(QTInfo_FindAtomOfTypeInFile(src, &pos, past.size(), AtomType("moov"), &size, &data), kAtomNotFound);
    EXPECT_TRUE(data.empty());
    src.SetMemory(file.data(), file.size());
    // Only atoms at the top level count: 'trak' inside 'moov' would make four.
    EXPECT_EQ(QTInfo_CountAtomsOfTypeInFile(src, 0, file.size(), 0), 3);
}

// A file with 64-bit atoms and chunk offsets, several samples per chunk, chunks stored out of
// order and a decoy video track before the real one: the reader takes the last video track and
// every frame comes out with its own colour.
TEST_F(DirectReaderTest, SixtyFourBitFileWithScatteredChunksReadsTheLastVideoTrack) {
    orvtest::MovieSpec spec;
    spec.frames = 30;
    const auto source = dir.path() / "src.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(source, spec));
    // Changed only after the source movie is written. The decoy then differs in both colour and
    // length, so choosing the wrong track shows in the counts as well as in the pictures.
    spec.colourOffset = 7;
    spec.frames = 12;
    const auto decoy = dir.path() / "decoy.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(decoy, spec));
    TrackPlan first{ExtractSamples(decoy.string()), 3, "vide"};
    TrackPlan sound{{Bytes(40, 1), Bytes(40, 2)}, 1, "soun"};
    TrackPlan real{ExtractSamples(source.string()), 4, "vide"};
    ASSERT_EQ(real.samples.size(), 30u);
    for (bool co64 : {true, false}) {
        SCOPED_TRACE(co64 ? "co64" : "stco");
        const Bytes file = BuildMovie({first, sound, real}, co64);
        const auto path = dir.path() / "built.mov";
        orvtest::WriteFile(path, std::string(file.begin(), file.end()));
        PrepareLayer(30);
        ASSERT_TRUE(examineMovie(0, path.string()));
        ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(0);
        EXPECT_EQ(m->tables.trackCount, 3);
        // Track numbers count from 1 and include the sound track.
        EXPECT_EQ(m->tables.videoTrackNumber, 3);
        EXPECT_EQ(m->sampleCount, 30u);
        // Seven chunks of four samples and a last one of two.
        EXPECT_EQ(m->chunkCount, 8u);
        EXPECT_EQ(platform::FourCCText(m->tables.codecType), "jpeg");
        EXPECT_STREQ(GetGLMovie(0)->infoString, ("jpeg 64x48 24bit 0MB 0k/fr 30 frames"));
        // The order crosses a chunk boundary (3 to 4), enters the short last chunk (29, 28) and
        // jumps backwards, so an offset that is right only for sequential reading would show.
        ExpectFrames({0, 1, 2, 3, 4, 5, 29, 28, 9, 17, 16, 0}, 30);
    }
}

TEST_F(DirectReaderTest, OneReadServesTheFollowingFrames) {
    orvtest::MovieSpec spec;
    const auto path = dir.path() / "m.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(path, spec));
    PrepareLayer(30);
    ASSERT_TRUE(examineMovie(0, path.string()));
    ONEGLMOVIE* gl = GetGLMovie(0);
    gl->directFrameLoading = 1;
    ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(0);
    for (int f : {10, 11, 12}) {
        // This parameter carries the frame number that the task is to show.
        gl->parameters[37].value = static_cast<float>(f);
        DodgyMoviesTask();
        EXPECT_EQ(m->lastShownFrame, f);
        int d = 0;
        EXPECT_EQ(ShownFrame(30, &d), f);
    }
    // All three frames came from the read made for frame 10, yet each was decoded on its own.
    EXPECT_EQ(m->fileReads, 1u);
    EXPECT_EQ(m->framesDecoded, 3u);
    // The same frame again is not decoded again; frame 15 is outside the read and reads again.
    DodgyMoviesTask();
    EXPECT_EQ(m->framesDecoded, 3u);
    gl->parameters[37].value = 15.0f;
    DodgyMoviesTask();
    EXPECT_EQ(m->fileReads, 2u);
    // Frames wrap at the movie's length.
    gl->parameters[37].value = 31.0f;
    DodgyMoviesTask();
    EXPECT_EQ(m->lastShownFrame, 1);
}

// Files as the movie writer lays them out: sound interleaved with the pictures (several samples
// per chunk), and a codec whose frames depend on earlier ones, asked for out of order.
TEST_F(DirectReaderTest, InterleavedAndReorderedFilesGiveTheRightFrames) {
    struct Case {
        const char* codec;
        bool audio;
    };
    for (const Case& c : {Case{"mjpeg", true}, Case{"h264", false}, Case{"h264", true}}) {
        SCOPED_TRACE(std::string(c.codec) + (c.audio ? " with sound" : ""));
        orvtest::MovieSpec spec;
        spec.codec = c.codec;
        spec.audio = c.audio;
        const auto path = dir.path() / (std::string(c.codec) + (c.audio ? "a" : "") + ".mov");
        std::string log;
        ASSERT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
        PrepareLayer(30);
        ASSERT_TRUE(examineMovie(0, path.string()));
        // With sound between them the writer puts several pictures of this codec in a chunk.
        if (c.audio && std::string(c.codec) == "h264") {
            // Guards the premise of the case: fewer chunks than samples means that some chunk
            // really holds several pictures.
            EXPECT_LT(GetDirectMovie(0)->chunkCount, GetDirectMovie(0)->sampleCount);
        }
        ExpectFrames({0, 1, 2, 3, 11, 12, 29, 5, 4, 20, 21, 22, 9}, 30);
    }
}

TEST_F(DirectReaderTest, DamagedFilesAreRefusedWithAReason) {
    orvtest::MovieSpec spec;
    const auto path = dir.path() / "m.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(path, spec));
    const std::string good = orvtest::ReadFile(path);
    // Gives the start of an atom, since its 4-byte size stands before the type. It takes the first
    // place in the file where the four letters occur.
    auto find = [&](const char* type) { return good.find(type) - 4; };
    auto set32 = [](std::string* s, size_t at, uint32_t v) {
        // Overwrites in place, so the file keeps its length and nothing else moves.
        for (int i = 0; i < 4; ++i) (*s)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", good.substr(0, good.size() - 200), "past the end"});
    // The first four letters, "plai", read as a size give 0x706C6169, far beyond these few bytes.
    cases.push_back({"not a movie", "plain text, nothing else\n", "past the end"});
    cases.push_back({"empty", "", "no movie data"});
    std::string s = good;
    set32(&s, find("moov"), 0x7FFFFFF0);
    cases.push_back({"moov size past the end", s, "past the end"});
    s = good;
    // In 'stsz' the entry count lies 16 bytes in, after size, type, version and common size. This
    // many 4-byte entries would need 1 GiB.
    set32(&s, find("stsz") + 16, 0x10000000);
    cases.push_back({"sample count past its atom", s, "'stsz' entry count"});
    s = good;
    // The count in 'stsc' comes 12 bytes in, and its entries take 12 bytes each.
    set32(&s, find("stsc") + 12, 0x0FFFFFFF);
    cases.push_back({"chunk map count past its atom", s, "'stsc' entry count"});
    s = good;
    set32(&s, find("stsz") + 16, 0);
    cases.push_back({"no samples", s, "no samples"});
    s = good;
    std::memcpy(&s[find("hdlr") + 16], "soun", 4);
    cases.push_back({"no video track", s, "no video track"});
    // Each case runs twice: from memory, where the reason can be read, and as a file through layer
    // 0, which must be left marked as not valid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MOVIE_FILE_SOURCE src;
        src.SetMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        MOVIE_SAMPLE_TABLES t;
        std::string why;
        EXPECT_FALSE(LoadMovieSampleTables(src, &t, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        const auto p = dir.path() / "bad.mov";
        orvtest::WriteFile(p, c.bytes);
        EXPECT_FALSE(examineMovie(0, p.string()));
        EXPECT_EQ(GetDirectMovie(0)->valid, 0);
    }
    // Layers outside the table and missing files.
    EXPECT_FALSE(examineMovie(32, path.string()));
    EXPECT_FALSE(examineMovie(0, (dir.path() / "missing.mov").string()));
    // The last examination of layer 0 failed, so there is no movie to decode from.
    EXPECT_FALSE(DoDodgyDecompress(0, 0));
}

}  // namespace
