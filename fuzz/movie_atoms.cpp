// LIBS: orv_engine
// The movie-file atom reader with any bytes as the file: the sample tables load or are refused,
// and every sample position and time they give is computed without reading outside the tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/movie_atoms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::MOVIE_FILE_SOURCE file;
    std::string why;
    file.SetMemory(data, size);
    uint64_t pos = 0, atomSize = 0;
    std::vector<uint8_t> copy;
    (void)orv::QTInfo_FindAtomOfTypeInFile(file, &pos, size, orv::AtomType("moov"), &atomSize, &copy);
    (void)orv::QTInfo_CountAtomsOfTypeInFile(file, 0, size, 0);
    (void)orv::CheckMovieFileAtoms(file, &why);
    orv::MOVIE_SAMPLE_TABLES tables;
    if (!orv::LoadMovieSampleTables(file, &tables, &why)) return 0;
    const uint32_t n = tables.sampleCount < 100000 ? tables.sampleCount : 100000;
    for (uint32_t s = 0; s < n; ++s) {
        uint64_t offset = 0;
        uint32_t sampleSize = 0;
        (void)orv::GetMovieSampleOffset(tables, s, &offset, &sampleSize);
        (void)orv::GetMovieSyncSampleAtOrBefore(tables, s);
    }
    if (tables.sampleCount < 100000) {
        std::vector<int64_t> dts, pts;
        (void)orv::GetMovieSampleTimes(tables, &dts, &pts);
    }
    return 0;
}
