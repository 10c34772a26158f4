// What the piece-by-piece reader of large files costs on small ones: its buffer grows by what it
// reads, so a settings file of a few dozen bytes never asks for a block of a read chunk's size.
// This test program counts the largest block asked of operator new while a read runs.
#include "platform/plist/plist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {
thread_local bool tCounting = false;
thread_local std::size_t tLargest = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (tCounting && size > tLargest) tLargest = size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace pl = orv::platform::plist;

TEST(PlistStreamFootprint, ASmallFileTakesASmallBuffer) {
    const std::string xml = "<plist version=\"1.0\"><dict><key>a</key><integer>7</integer></dict></plist>\n";
    ASSERT_LT(xml.size(), 80u);
    std::istringstream in(xml);
    int entries = 0;
    std::string error;
    tLargest = 0;
    tCounting = true;
    const bool ok = pl::ForEachTopLevelEntry(
        in,
        [&entries](const std::string&, const pl::Value&) {
            ++entries;
            return true;
        },
        error);
    tCounting = false;
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(entries, 1);
    EXPECT_LT(tLargest, 4096u) << "largest block asked for while reading " << xml.size() << " bytes";
}

}  // namespace
