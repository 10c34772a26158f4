/*
 * Reads the atom structure of QuickTime-style movie files and turns it into tables that locate
 * each video sample. A source serves bounds-checked reads from an open file or from borrowed
 * memory, and one header reader, which refuses sizes that leave the container, carries the
 * searches, the layout check and the table loader. The loader must succeed before the sample
 * lookups are used; they work on the loaded tables alone and do not touch the file again. Sample
 * numbers count from 0 in the lookups, while the chunk and sync numbers kept in the tables count
 * from 1 as in the file.
 */
#include "engine/movie_atoms.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>

#include "platform/files/files.h"

namespace orv {
namespace {

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter. The
// casts come before the shifts because a high first byte would overflow a signed int.
uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint64_t GetBE64(const uint8_t* p) { return (static_cast<uint64_t>(GetBE32(p)) << 32) | GetBE32(p + 4); }

std::string TypeText(uint32_t t) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((t >> (24 - 8 * i)) & 0xFF);
        if (c >= 32 && c < 127) s[static_cast<size_t>(i)] = c;
    }
    return s;
}

// Table atoms are read whole into memory; no real table comes near this (a 24-hour movie at 60
// frames per second has 5.2 million samples: 21 MB of sizes), and a damaged size field must not
// make us allocate gigabytes.
constexpr uint64_t kMaxTableAtom = 64ull * 1024 * 1024;
constexpr uint32_t kMaxMovieSamples = 24u * 3600u * 120u;

// A child atom of `parent` by type (the first, or with `last` the last one).
bool FindChild(const MOVIE_FILE_SOURCE& f, const MOVIE_ATOM& parent, uint32_t type, MOVIE_ATOM* out, std::string* why,
               uint64_t skip = 0) {
    uint64_t pos = parent.offset + parent.header + skip;
    const uint64_t end = parent.offset + parent.size;
    while (pos + 8 <= end) {
        MOVIE_ATOM a;
        if (!ReadMovieAtomHeader(f, pos, end, &a)) {
            if (why) *why = "damaged atom inside '" + TypeText(parent.type) + "'";
            return false;
        }
        if (a.type == type) {
            *out = a;
            return true;
        }
        pos += a.size;
    }
    // Not found leaves `why` untouched, while a damaged atom fills it, so a caller that starts
    // with an empty text can tell the two apart.
    return false;
}

// The data includes the atom's own header, so the fields start at index a.header and not at 0. The
// size limit is tested before the allocation.
bool ReadWhole(const MOVIE_FILE_SOURCE& f, const MOVIE_ATOM& a, std::vector<uint8_t>* data, std::string* why) {
    if (a.size > kMaxTableAtom) {
        if (why) *why = "atom '" + TypeText(a.type) + "' is too large";
        return false;
    }
    data->assign(static_cast<size_t>(a.size), 0);
    if (!f.ReadAt(a.offset, data->data(), data->size())) {
        if (why) *why = "cannot read atom '" + TypeText(a.type) + "'";
        return false;
    }
    return true;
}

// A full-box table: version/flags at header, then fields. `count` entries of `entry` bytes must fit.
bool TableFits(const std::vector<uint8_t>& d, size_t start, uint64_t count, size_t entry) {
    if (d.size() < start) return false;
    return count <= (d.size() - start) / (entry ? entry : 1);
}

}  // namespace

// ---- Sources -----------------------------------------------------------------------------------
MOVIE_FILE_SOURCE::~MOVIE_FILE_SOURCE() { Close(); }

// The previous source is closed first, so a failed open leaves this one closed. Only regular files
// are accepted, since the bounds checks rely on a known size.
bool MOVIE_FILE_SOURCE::OpenFile(const std::string& path) {
    Close();
    const int fd = platform::files::OpenForReading(path);
    if (fd < 0) return false;
    platform::files::FileInfo info;
    if (!platform::files::StatFile(fd, &info) || !info.regular) {
        platform::files::CloseFile(fd);
        return false;
    }
    fd_ = fd;
    size_ = info.size;
    return true;
}

// The memory is borrowed, not copied: the caller keeps it alive and unchanged until Close or the
// next source. Null data gives an empty source whatever size says.
void MOVIE_FILE_SOURCE::SetMemory(const uint8_t* data, size_t size) {
    Close();
    memory_ = data ? data : reinterpret_cast<const uint8_t*>("");
    size_ = data ? size : 0;
}

void MOVIE_FILE_SOURCE::Close() {
    if (fd_ >= 0) platform::files::CloseFile(fd_);
    fd_ = -1;
    memory_ = nullptr;
    size_ = 0;
}

// All or nothing: true means that all count bytes were delivered. The bounds test subtracts so
// that offset + count cannot wrap; with size 100, offset 96 and count 8, 8 > 4 refuses the read. A
// read of zero bytes at the very end succeeds.
bool MOVIE_FILE_SOURCE::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    if (count == 0) return true;
    if (memory_) {
        std::memcpy(buffer, memory_ + offset, count);
        return true;
    }
    if (fd_ < 0) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // One call may deliver fewer bytes than asked, so the rest is read from where it stopped. An
    // interrupted call is repeated; a result of 0 means the file has become shorter since it was
    // opened and fails, as looping on would not end.
    while (done < count) {
        const long n = platform::files::ReadAt(fd_, out + done, count - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- Atom search -------------------------------------------------------------------------------
bool ReadMovieAtomHeader(const MOVIE_FILE_SOURCE& file, uint64_t offset, uint64_t end, MOVIE_ATOM* atom) {
    if (end > file.size()) end = file.size();
    if (offset > end || end - offset < 8) return false;
    uint8_t h[16];
    if (!file.ReadAt(offset, h, 8)) return false;
    MOVIE_ATOM a;
    a.offset = offset;
    a.type = GetBE32(h + 4);
    const uint32_t small = GetBE32(h);
    // Size 1 means that the real size is a 64-bit number after the type, which makes the header 16
    // bytes long. Size 0 means that the atom reaches to the end of its container.
    if (small == 1) {
        if (end - offset < 16 || !file.ReadAt(offset + 8, h + 8, 8)) return false;
        a.size = GetBE64(h + 8);
        a.header = 16;
    } else if (small == 0) {
        a.size = end - offset;
    } else {
        a.size = small;
    }
    // A size smaller than the header, such as a 64-bit size of 10, would make the body start
    // beyond the atom's end. Refusing it also keeps the walkers moving forward, since they step by
    // this size.
    if (a.size < a.header) return false;
    // A size pointing past the container (or the file) is a damaged file, never a read request.
    if (a.size > end - offset) return false;
    *atom = a;
    return true;
}

// Searches one level, from *offset up to end, without entering atoms. index counts from 1 and type
// 0 matches any atom, so type 0 with index 3 gives the third atom. *offset and *size change only
// on success. An atom with a damaged size ends the search as not found, not as a read error.
int32_t QTInfo_FindAtomOfTypeAndIndexInFile(const MOVIE_FILE_SOURCE& file, uint64_t* offset, uint64_t end, uint32_t type,
                                            int16_t index, uint64_t* size, std::vector<uint8_t>* data) {
    if (!offset || !file.isOpen()) return kAtomBadArgument;
    if (end > file.size()) end = file.size();
    uint64_t pos = *offset;
    int16_t matches = 0;
    for (;;) {
        if (pos > end || end - pos < 8) return kAtomNotFound;
        uint8_t h[8];
        if (!file.ReadAt(pos, h, 8)) return kAtomReadError;
        // Size 0 ends the search here (it cannot be stepped over).
        if (GetBE32(h) == 0) return kAtomNotFound;
        MOVIE_ATOM a;
        if (!ReadMovieAtomHeader(file, pos, end, &a)) return kAtomNotFound;
        const bool typeMatches = type == 0 || a.type == type;
        if (typeMatches && matches + 1 == index) {
            if (data) {
                std::string why;
                // An atom above the table limit also fails here, so with data requested a large
                // 'mdat' gives a read error, while without data its position is found normally.
                if (!ReadWhole(file, a, data, &why)) {
                    data->clear();
                    return kAtomReadError;
                }
            }
            *offset = a.offset;
            if (size) *size = a.size;
            return 0;
        }
        if (typeMatches) ++matches;
        pos += a.size;
    }
}

int32_t QTInfo_FindAtomOfTypeInFile(const MOVIE_FILE_SOURCE& file, uint64_t* offset, uint64_t end, uint32_t type,
                                    uint64_t* size, std::vector<uint8_t>* data) {
    return QTInfo_FindAtomOfTypeAndIndexInFile(file, offset, end, type, 1, size, data);
}

// Restarts the search just behind each match. Any failure ends the count, so for a damaged file
// the result covers the atoms before the damage, and an atom of size 0 is not counted.
int32_t QTInfo_CountAtomsOfTypeInFile(const MOVIE_FILE_SOURCE& file, uint64_t offset, uint64_t end, uint32_t type) {
    int32_t count = 0;
    for (;;) {
        uint64_t pos = offset, size = 0;
        if (QTInfo_FindAtomOfTypeInFile(file, &pos, end, type, &size, nullptr) != 0 || size == 0) break;
        ++count;
        offset = pos + size;
    }
    return count;
}

// ---- Layout check ------------------------------------------------------------------------------
namespace {

bool IsTrackContainer(uint32_t t) {
    return t == AtomType("moov") || t == AtomType("trak") || t == AtomType("mdia") || t == AtomType("minf") ||
           t == AtomType("stbl");
}

bool CheckAtomsIn(const MOVIE_FILE_SOURCE& f, uint64_t begin, uint64_t end, uint32_t parent, int depth, std::string* why) {
    for (uint64_t pos = begin; end - pos >= 8;) {
        MOVIE_ATOM a;
        if (!ReadMovieAtomHeader(f, pos, end, &a)) {
            uint8_t h[8] = {};
            (void)f.ReadAt(pos, h, 8);
            *why = "atom '" + TypeText(GetBE32(h + 4)) + "' at " + std::to_string(pos) + " runs past " +
                   (parent ? "its container '" + TypeText(parent) + "'" : std::string("the end of the file"));
            return false;
        }
        // The depth limit stops deliberately nested containers from recursing without end, and
        // still covers the real chain: 'moov' is entered at depth 0, 'trak' at 1, 'mdia' at 2,
        // 'minf' at 3 and 'stbl' at 4, so the sample tables themselves are checked at depth 5.
        if (depth < 5 && IsTrackContainer(a.type) && !CheckAtomsIn(f, a.offset + a.header, a.offset + a.size, a.type, depth + 1, why))
            return false;
        pos += a.size;
    }
    return true;
}

}  // namespace

bool CheckMovieFileAtoms(const MOVIE_FILE_SOURCE& f, std::string* why) {
    std::string dummy;
    if (!why) why = &dummy;
    if (!f.isOpen()) {
        *why = "the file cannot be read";
        return false;
    }
    uint8_t h[8] = {};
    // True means that no damage was found, not that this is a movie: a file too short for an atom,
    // or one whose first type is not in the list below, passes unchecked.
    if (f.size() < 8 || !f.ReadAt(0, h, 8)) return true;
    const uint32_t first = GetBE32(h + 4);
    static constexpr uint32_t kMovieFirstAtoms[] = {AtomType("ftyp"), AtomType("moov"), AtomType("mdat"), AtomType("free"),
                                                    AtomType("skip"), AtomType("wide"), AtomType("pnot"), AtomType("junk"),
                                                    AtomType("uuid"), AtomType("pdin")};
    if (std::find(std::begin(kMovieFirstAtoms), std::end(kMovieFirstAtoms), first) == std::end(kMovieFirstAtoms)) return true;
    return CheckAtomsIn(f, 0, f.size(), 0, 0, why);
}

// ---- Sample tables -----------------------------------------------------------------------------
bool LoadMovieSampleTables(const MOVIE_FILE_SOURCE& f, MOVIE_SAMPLE_TABLES* t, std::string* why) {
    *t = MOVIE_SAMPLE_TABLES{};
    std::string dummy;
    if (!why) why = &dummy;
    if (!f.isOpen() || f.size() < 8) {
        *why = "no movie data";
        return false;
    }
    // The movie atom may follow other top-level atoms ('ftyp', 'mdat', 'free'...).
    MOVIE_ATOM moov;
    bool haveMoov = false;
    for (uint64_t pos = 0; pos + 8 <= f.size();) {
        MOVIE_ATOM a;
        if (!ReadMovieAtomHeader(f, pos, f.size(), &a)) {
            *why = "atom at " + std::to_string(pos) + " runs past the end of the file";
            return false;
        }
        if (a.type == AtomType("moov")) {
            moov = a;
            haveMoov = true;
            break;
        }
        pos += a.size;
    }
    if (!haveMoov || moov.size <= moov.header) {
        *why = "no 'moov' atom";
        return false;
    }
    // Walk the tracks; the last video track wins (as the frame counting does).
    MOVIE_ATOM chosenStbl, chosenMdhd;
    bool haveVideo = false;
    for (uint64_t pos = moov.offset + moov.header; pos + 8 <= moov.offset + moov.size;) {
        MOVIE_ATOM trak;
        if (!ReadMovieAtomHeader(f, pos, moov.offset + moov.size, &trak)) {
            *why = "damaged atom inside 'moov'";
            return false;
        }
        pos += trak.size;
        if (trak.type != AtomType("trak")) continue;
        // Counts tracks of each kind, so videoTrackNumber is the position among all tracks: with
        // sound first and video second it is 2.
        ++t->trackCount;
        MOVIE_ATOM mdia, hdlr, mdhd, minf, stbl;
        // A track that lacks a needed atom is skipped and does not fail the load, because another
        // track may still be usable.
        if (!FindChild(f, trak, AtomType("mdia"), &mdia, why)) continue;
        if (!FindChild(f, mdia, AtomType("hdlr"), &hdlr, why) || hdlr.size < hdlr.header + 12) continue;
        uint8_t sub[4];
        // The handler type follows 4 bytes of version and flags and 4 bytes of component type,
        // hence the offset of 8 and the minimum body of 12 bytes above.
        if (!f.ReadAt(hdlr.offset + hdlr.header + 8, sub, 4)) continue;
        const uint32_t handler = GetBE32(sub);
        if (handler == AtomType("tmcd")) t->hasTimecodeTrack = true;
        if (handler != AtomType("vide")) continue;
        if (!FindChild(f, mdia, AtomType("mdhd"), &mdhd, why)) continue;
        if (!FindChild(f, mdia, AtomType("minf"), &minf, why)) continue;
        if (!FindChild(f, minf, AtomType("stbl"), &stbl, why) || stbl.size <= stbl.header) continue;
        ++t->videoTrackCount;
        t->videoTrackNumber = t->trackCount;
        chosenStbl = stbl;
        chosenMdhd = mdhd;
        haveVideo = true;
    }
    if (!haveVideo) {
        *why = t->trackCount ? "no video track with a sample table" : "no 'trak' atom";
        return false;
    }
    t->sampleTableOffset = chosenStbl.offset;

    std::vector<uint8_t> d;
    // Media header: time scale and duration (version 1 has 64-bit times).
    if (!ReadWhole(f, chosenMdhd, &d, why)) return false;
    {
        const size_t h = chosenMdhd.header;
        // In version 1 two 8-byte times follow the 4 bytes of version and flags, which puts the
        // time scale at 20 and the duration at 24..31. In version 0 the times take 4 bytes each,
        // giving 12 and 16.
        if (d.size() >= h + 4 && d[h] == 1 && d.size() >= h + 32) {
            t->timeScale = GetBE32(&d[h + 20]);
            t->mediaDuration = GetBE64(&d[h + 24]);
        } else if (d.size() >= h + 20) {
            t->timeScale = GetBE32(&d[h + 12]);
            t->mediaDuration = GetBE32(&d[h + 16]);
        }
    }
    MOVIE_ATOM a;
    // Sample descriptions.
    if (!FindChild(f, chosenStbl, AtomType("stsd"), &a, why)) {
        if (why->empty()) *why = "no sample description";
        return false;
    }
    if (!ReadWhole(f, a, &d, why)) return false;
    {
        const size_t h = a.header;
        const size_t e = h + 8;  // first entry
        if (d.size() < e + 86 || GetBE32(&d[h + 4]) == 0) {
            *why = "sample description too short";
            return false;
        }
        const uint32_t entrySize = GetBE32(&d[e]);
        if (entrySize < 86 || entrySize > d.size() - e) {
            *why = "sample description size is damaged";
            return false;
        }
        // Points into d, so whatever is needed from the entry must be copied out before d is
        // filled with the next table.
        const uint8_t* id = &d[e];
        std::copy(id, id + 86, t->imageDescription.begin());
        t->codecType = GetBE32(id + 4);
        t->temporalQuality = static_cast<int32_t>(GetBE32(id + 24));
        t->spatialQuality = static_cast<int32_t>(GetBE32(id + 28));
        t->width = static_cast<int16_t>(GetBE16(id + 32));
        t->height = static_cast<int16_t>(GetBE16(id + 34));
        t->depth = static_cast<int16_t>(GetBE16(id + 82));
        // Extension atoms after the 86 bytes: keep the codec set-up bytes the decoder needs.
        size_t p = 86;
        while (p + 8 <= entrySize) {
            const uint32_t sz = GetBE32(id + p), ty = GetBE32(id + p + 4);
            // A damaged extension ends the scan without failing the load; codecSetup then stays
            // empty.
            if (sz < 8 || sz > entrySize - p) break;
            if (ty == AtomType("avcC") || ty == AtomType("hvcC") || ty == AtomType("glbl")) {
                t->setupType = ty;
                // Keeps the payload without its 8-byte size and type: an 'avcC' of 47 bytes gives
                // 39 bytes.
                t->codecSetup.assign(id + p + 8, id + p + sz);
                break;
            }
            p += sz;
        }
    }
    // Sample-to-chunk.
    if (FindChild(f, chosenStbl, AtomType("stsc"), &a, why)) {
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        const uint64_t n = d.size() >= h + 8 ? GetBE32(&d[h + 4]) : 0;
        if (!TableFits(d, h + 8, n, 12)) {
            *why = "'stsc' entry count runs past its atom";
            return false;
        }
        t->sampleToChunk.resize(static_cast<size_t>(n));
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* e = &d[h + 8 + 12 * i];
            t->sampleToChunk[i] = {GetBE32(e), GetBE32(e + 4), GetBE32(e + 8)};
        }
    }
    // Sample sizes.
    if (FindChild(f, chosenStbl, AtomType("stsz"), &a, why)) {
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        if (d.size() < h + 12) {
            *why = "'stsz' too short";
            return false;
        }
        // With a common size the atom holds no list, so sampleSizes stays empty and
        // GetMovieSampleSize answers from this field.
        t->commonSampleSize = GetBE32(&d[h + 4]);
        t->sampleCount = GetBE32(&d[h + 8]);
        if (t->commonSampleSize == 0) {
            if (!TableFits(d, h + 12, t->sampleCount, 4)) {
                *why = "'stsz' entry count runs past its atom";
                return false;
            }
            t->sampleSizes.resize(t->sampleCount);
            for (size_t i = 0; i < t->sampleCount; ++i) t->sampleSizes[i] = GetBE32(&d[h + 12 + 4 * i]);
        }
    } else if (FindChild(f, chosenStbl, AtomType("stz2"), &a, why)) {
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        if (d.size() < h + 12) {
            *why = "'stz2' too short";
            return false;
        }
        const uint32_t bits = d[h + 7];
        t->sampleCount = GetBE32(&d[h + 8]);
        // The entries are packed, so the byte count is rounded up: 5 samples of 4 bits need (20 +
        // 7) / 8 = 3 bytes. The 64-bit product keeps a large sample count from wrapping past the
        // test.
        if ((bits != 4 && bits != 8 && bits != 16) || !TableFits(d, h + 12, (uint64_t{t->sampleCount} * bits + 7) / 8, 1)) {
            *why = "'stz2' is damaged";
            return false;
        }
        t->sampleSizes.resize(t->sampleCount);
        for (size_t i = 0; i < t->sampleCount; ++i) {
            const uint8_t* e = &d[h + 12];
            // With 4-bit sizes the even sample sits in the high half of the byte: 0xA3 gives 10
            // for sample 0 and 3 for sample 1.
            if (bits == 16) t->sampleSizes[i] = GetBE16(e + 2 * i);
            else if (bits == 8) t->sampleSizes[i] = e[i];
            else t->sampleSizes[i] = (i & 1) ? (e[i / 2] & 0x0F) : (e[i / 2] >> 4);
        }
    }
    // Chunk offsets, 32 or 64 bits.
    const bool wide = !FindChild(f, chosenStbl, AtomType("stco"), &a, why);
    // When 'stco' was found, `a` already holds it and the short circuit keeps the second search
    // from replacing it. 'co64' is looked for only when 'stco' is absent.
    if (!wide || FindChild(f, chosenStbl, AtomType("co64"), &a, why)) {
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        const uint64_t n = d.size() >= h + 8 ? GetBE32(&d[h + 4]) : 0;
        const size_t entry = wide ? 8 : 4;
        if (!TableFits(d, h + 8, n, entry)) {
            *why = "chunk offset count runs past its atom";
            return false;
        }
        t->chunkOffsets.resize(static_cast<size_t>(n));
        for (size_t i = 0; i < n; ++i)
            t->chunkOffsets[i] = wide ? GetBE64(&d[h + 8 + 8 * i]) : GetBE32(&d[h + 8 + 4 * i]);
    }
    // Times and sync samples (optional).
    auto loadTimes = [&](uint32_t type, std::vector<MOVIE_TIME_ENTRY>* out, bool isSigned) -> bool {
        // A missing table is no error here. For 'stts' the lack shows later, when
        // GetMovieSampleTimes cannot time the samples.
        if (!FindChild(f, chosenStbl, type, &a, why)) return true;
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        const uint64_t n = d.size() >= h + 8 ? GetBE32(&d[h + 4]) : 0;
        if (!TableFits(d, h + 8, n, 8)) {
            *why = "'" + TypeText(type) + "' entry count runs past its atom";
            return false;
        }
        out->resize(static_cast<size_t>(n));
        for (size_t i = 0; i < n; ++i) {
            // The same 32 bits can mean two things: 0xFFFFFFFE is -2 as a composition offset and
            // 4294967294 as a duration.
            const uint32_t v = GetBE32(&d[h + 12 + 8 * i]);
            (*out)[i] = {GetBE32(&d[h + 8 + 8 * i]), isSigned ? static_cast<int64_t>(static_cast<int32_t>(v)) : int64_t{v}};
        }
        return true;
    };
    if (!loadTimes(AtomType("stts"), &t->timeToSample, false)) return false;
    // Version 0 composition offsets are unsigned by the letter, but writers store negative ones
    // there too; read them signed.
    if (!loadTimes(AtomType("ctts"), &t->compositionOffsets, true)) return false;
    if (FindChild(f, chosenStbl, AtomType("stss"), &a, why)) {
        if (!ReadWhole(f, a, &d, why)) return false;
        const size_t h = a.header;
        const uint64_t n = d.size() >= h + 8 ? GetBE32(&d[h + 4]) : 0;
        if (!TableFits(d, h + 8, n, 4)) {
            *why = "'stss' entry count runs past its atom";
            return false;
        }
        // Set even when the table has no entries, because a missing table means that each sample
        // is a sync sample, while an empty one names none.
        t->hasSyncTable = true;
        t->syncSamples.resize(static_cast<size_t>(n));
        for (size_t i = 0; i < n; ++i) t->syncSamples[i] = GetBE32(&d[h + 8 + 4 * i]);
    }
    // Drops text left behind by skipped tracks or optional tables, so a successful load returns an
    // empty reason.
    why->clear();
    // A common sample size lets a few bytes claim billions of samples; no movie we play has more
    // than a day of frames at 120 per second.
    if (t->sampleCount > kMaxMovieSamples) {
        *why = "too many samples";
        return false;
    }
    if (t->sampleToChunk.empty() || t->chunkOffsets.empty() || t->sampleCount == 0) {
        *why = t->sampleCount == 0 ? "the video track has no samples" : "missing sample-to-chunk or chunk offset table";
        return false;
    }
    return true;
}

uint32_t GetMovieSampleSize(const MOVIE_SAMPLE_TABLES& t, uint32_t sample) {
    if (sample >= t.sampleCount) return 0;
    if (t.commonSampleSize) return t.commonSampleSize;
    return sample < t.sampleSizes.size() ? t.sampleSizes[sample] : 0;
}

bool GetMovieSampleOffset(const MOVIE_SAMPLE_TABLES& t, uint32_t sample, uint64_t* offset, uint32_t* size) {
    if (sample >= t.sampleCount || t.chunkOffsets.empty()) return false;
    const uint64_t chunks = t.chunkOffsets.size();
    uint64_t result = 0;
    bool found = false;
    if (chunks == t.sampleCount && (t.sampleToChunk.empty() || t.sampleToChunk.size() == 1) &&
        (t.sampleToChunk.empty() || t.sampleToChunk[0].samplesPerChunk == 1)) {
        // One sample per chunk: straight from the chunk table.
        result = t.chunkOffsets[sample];
        found = true;
    } else {
        // Each entry covers the chunks up to the next entry's first chunk, the last one through
        // the final chunk. With entries {1, 3 samples} and {3, 2 samples} and 4 chunks, the first
        // run holds samples 0..5. Sample 7 falls in the second with q = 0 and r = 1: chunk index 3
        // - 1 + 0 = 2, and its offset is that chunk's plus the size of sample 6.
        uint64_t first = 0;  // first sample of the current entry's run
        for (size_t j = 0; j < t.sampleToChunk.size() && !found; ++j) {
            const MOVIE_STSC_ENTRY& e = t.sampleToChunk[j];
            const uint64_t nextFirst = j + 1 < t.sampleToChunk.size() ? t.sampleToChunk[j + 1].firstChunk : chunks + 1;
            // Entries with a zero chunk number or zero samples are passed over, which also avoids
            // dividing by zero below; a next entry that starts earlier than this one fails the
            // lookup.
            if (e.firstChunk == 0 || nextFirst < e.firstChunk || e.samplesPerChunk == 0) {
                if (e.samplesPerChunk == 0 || e.firstChunk == 0) continue;
                return false;  // entries out of order: damaged
            }
            const uint64_t span = (nextFirst - e.firstChunk) * e.samplesPerChunk;
            if (sample < first + span) {
                const uint64_t q = (sample - first) / e.samplesPerChunk, r = (sample - first) % e.samplesPerChunk;
                const uint64_t chunk = e.firstChunk - 1 + q;
                if (chunk >= chunks) return false;
                result = t.chunkOffsets[static_cast<size_t>(chunk)];
                if (t.commonSampleSize) result += r * t.commonSampleSize;
                else
                    for (uint64_t k = sample - r; k < sample; ++k) result += GetMovieSampleSize(t, static_cast<uint32_t>(k));
                found = true;
            }
            first += span;
        }
    }
    if (!found) return false;
    const uint32_t s = GetMovieSampleSize(t, sample);
    if (offset) *offset = result;
    if (size) *size = s;
    return true;
}

// Decode times are the running sum of the durations: entries {2, 100} and {1, 50} give 0, 100 and
// 200. Filling stops at sampleCount, so an oversized entry count cannot grow the list. Too few
// entries return false and leave both outputs as they were.
bool GetMovieSampleTimes(const MOVIE_SAMPLE_TABLES& t, std::vector<int64_t>* decode, std::vector<int64_t>* present) {
    std::vector<int64_t> dts;
    dts.reserve(t.sampleCount);
    int64_t now = 0;
    for (const auto& e : t.timeToSample) {
        for (uint32_t i = 0; i < e.count && dts.size() < t.sampleCount; ++i) {
            dts.push_back(now);
            now += e.value;
        }
        if (dts.size() >= t.sampleCount) break;
    }
    if (dts.size() < t.sampleCount) return false;
    // Presentation times start as decode times, so samples that the composition table does not
    // reach keep them. They stay in decode order and need not ascend.
    std::vector<int64_t> pts = dts;
    size_t s = 0;
    for (const auto& e : t.compositionOffsets) {
        for (uint32_t i = 0; i < e.count && s < pts.size(); ++i) pts[s++] += e.value;
        if (s >= pts.size()) break;
    }
    if (decode) *decode = std::move(dts);
    if (present) *present = std::move(pts);
    return true;
}

// Converts the table's numbers, which count from 1, to samples from 0: with entries 1, 31 and 61,
// sample 40 gives 30. The whole table is scanned, so its order does not matter. An entry of 0 is
// skipped because 0 - 1 would wrap to the largest number. If nothing fits, the result is sample 0.
uint32_t GetMovieSyncSampleAtOrBefore(const MOVIE_SAMPLE_TABLES& t, uint32_t sample) {
    if (!t.hasSyncTable) return sample;
    uint32_t best = 0;
    for (uint32_t s1 : t.syncSamples) {
        if (s1 == 0) continue;
        if (s1 - 1 <= sample) best = std::max(best, s1 - 1);
    }
    return best;
}

}  // namespace orv
