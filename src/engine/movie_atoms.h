// Our own reading of a movie file's atoms: the sample tables of its video track.
//
// A movie file is a sequence of atoms: a 32-bit big-endian size (header included) and a
// four-character type; size 1 means a 64-bit size follows the type (16-byte header). Containers
// hold child atoms after their header. From 'moov' we take the last video track ('trak' whose
// 'mdia'/'hdlr' names 'vide'), its media time scale and duration ('mdhd') and its sample table
// ('stbl'): descriptions 'stsd', sample-to-chunk 'stsc', sizes 'stsz' (or compact 'stz2'), chunk
// offsets 'stco' or 64-bit 'co64', decode durations 'stts', composition offsets 'ctts' and sync
// samples 'stss'.
//
// Everything read from the file is checked before it is used: an atom whose size runs past its
// container or the end of the file is refused, table entry counts must fit the atom that holds
// them, and nothing indexes a table outside its bounds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

constexpr uint32_t AtomType(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// Error codes of the atom search, as the rest of the movie code knows them.
constexpr int32_t kAtomNotFound = -2101;
constexpr int32_t kAtomBadArgument = -50;
constexpr int32_t kAtomReadError = -39;

// Where atoms are read from: an open file (read with pread) or bytes in memory (fuzzing, tests).
class MOVIE_FILE_SOURCE {
public:
    MOVIE_FILE_SOURCE() = default;
    ~MOVIE_FILE_SOURCE();
    MOVIE_FILE_SOURCE(const MOVIE_FILE_SOURCE&) = delete;
    MOVIE_FILE_SOURCE& operator=(const MOVIE_FILE_SOURCE&) = delete;
    // Opens a file read-only (closing what was open); false when it cannot be opened.
    bool OpenFile(const std::string& path);
    // Reads from memory that outlives the source.
    void SetMemory(const uint8_t* data, size_t size);
    void Close();
    bool isOpen() const { return fd_ >= 0 || memory_ != nullptr; }
    uint64_t size() const { return size_; }
    // Reads exactly `count` bytes at `offset`; false when any of them lies past the end.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;

private:
    int fd_ = -1;
    const uint8_t* memory_ = nullptr;
    uint64_t size_ = 0;
};

// One atom header as found.
struct MOVIE_ATOM {
    uint64_t offset = 0;   // file offset of the header
    uint64_t size = 0;     // whole atom, header included
    uint32_t type = 0;
    uint32_t header = 8;   // 8, or 16 for a 64-bit size
};

// Reads the header at `offset` and checks that the atom fits inside [offset, end). Size 0 (an atom
// running to the end) is taken as reaching `end`.
bool ReadMovieAtomHeader(const MOVIE_FILE_SOURCE& file, uint64_t offset, uint64_t end, MOVIE_ATOM* atom);

// Finds, from `*offset` onward up to `end`, the index-th (from 1) atom of `type` (0 matches any
// type), stepping over the atoms in between. On success writes its offset and size (and a whole
// copy when `data` is given) and returns 0; otherwise kAtomNotFound (a size below 8 or an atom
// past the end also stop the search), or another error.
int32_t QTInfo_FindAtomOfTypeAndIndexInFile(const MOVIE_FILE_SOURCE& file, uint64_t* offset, uint64_t end, uint32_t type,
                                            int16_t index, uint64_t* size, std::vector<uint8_t>* data);
int32_t QTInfo_FindAtomOfTypeInFile(const MOVIE_FILE_SOURCE& file, uint64_t* offset, uint64_t end, uint32_t type,
                                    uint64_t* size, std::vector<uint8_t>* data);
// How many atoms of `type` follow one another from `offset` (stopping at the first miss).
int32_t QTInfo_CountAtomsOfTypeInFile(const MOVIE_FILE_SOURCE& file, uint64_t offset, uint64_t end, uint32_t type);

// Checks the atom layout of a QuickTime-family file (one whose first atom is 'ftyp', 'moov',
// 'mdat', 'free', 'skip', 'wide', 'pnot', 'junk', 'uuid' or 'pdin'): every top-level atom lies
// inside the file and the atoms of the movie's tracks down to their sample tables lie inside
// their containers. A file that is cut short or carries a size past its end fails with a
// one-line reason. Files of other kinds pass untouched (their own readers judge them).
bool CheckMovieFileAtoms(const MOVIE_FILE_SOURCE& file, std::string* reason);

struct MOVIE_STSC_ENTRY {
    uint32_t firstChunk = 0;       // 1-based
    uint32_t samplesPerChunk = 0;
    uint32_t descriptionId = 0;
};
struct MOVIE_TIME_ENTRY {
    uint32_t count = 0;
    int64_t value = 0;  // a duration ('stts') or a composition offset ('ctts', may be negative)
};

// The sample tables of one video track, loaded whole.
struct MOVIE_SAMPLE_TABLES {
    int32_t trackCount = 0;          // 'trak' atoms in 'moov'
    int32_t videoTrackNumber = 0;    // 1-based position of the chosen track among them
    int32_t videoTrackCount = 0;
    bool hasTimecodeTrack = false;
    uint32_t timeScale = 0;          // media time units per second
    uint64_t mediaDuration = 0;
    uint64_t sampleTableOffset = 0;  // the 'stbl' atom of the chosen track
    // First sample description (an image description of at least 86 bytes).
    uint32_t codecType = 0;
    int16_t width = 0, height = 0, depth = 0;
    int32_t temporalQuality = 0, spatialQuality = 0;
    std::array<uint8_t, 86> imageDescription{};
    uint32_t setupType = 0;          // 'avcC', 'hvcC', 'glbl'... after the image description, 0 none
    std::vector<uint8_t> codecSetup; // its contents
    std::vector<MOVIE_STSC_ENTRY> sampleToChunk;
    uint32_t commonSampleSize = 0;   // 0: sizes differ, see sampleSizes
    uint32_t sampleCount = 0;
    std::vector<uint32_t> sampleSizes;
    std::vector<uint64_t> chunkOffsets;
    std::vector<MOVIE_TIME_ENTRY> timeToSample;
    std::vector<MOVIE_TIME_ENTRY> compositionOffsets;
    std::vector<uint32_t> syncSamples;  // 1-based sample numbers; empty = every sample is a sync sample
    bool hasSyncTable = false;
};

// Parses the file's movie atom and the tables of its last video track. On failure returns false
// and writes a one-line reason ("no 'moov' atom", "atom 'stsz' runs past the end of the file", ...).
bool LoadMovieSampleTables(const MOVIE_FILE_SOURCE& file, MOVIE_SAMPLE_TABLES* tables, std::string* reason);

// File offset and size of sample `sample` (0-based); false outside the tables or when the tables
// do not describe it (a chunk beyond the chunk table, a size beyond the size table).
bool GetMovieSampleOffset(const MOVIE_SAMPLE_TABLES& tables, uint32_t sample, uint64_t* offset, uint32_t* size);
uint32_t GetMovieSampleSize(const MOVIE_SAMPLE_TABLES& tables, uint32_t sample);

// Decode time and composition (presentation) time of every sample, in media time units;
// false when the time tables do not cover the samples.
bool GetMovieSampleTimes(const MOVIE_SAMPLE_TABLES& tables, std::vector<int64_t>* decodeTimes,
                         std::vector<int64_t>* presentationTimes);
// The sync sample at or before `sample` (0-based), `sample` itself when every sample is one.
uint32_t GetMovieSyncSampleAtOrBefore(const MOVIE_SAMPLE_TABLES& tables, uint32_t sample);

}  // namespace orv
