// Fixture files: the unit editor's list written as tab-separated text (for a spreadsheet), and
// units read back from such a file into the list. Export writes a fixed header and one line per
// unit; import keeps the lines whose first field names a fixture kind and replaces the list's
// units with them. Both work on the editor's list, never on the live units.
#pragma once

#include <cstdint>
#include <string>

#include "pixelmap/pixel_mapping.h"

namespace orv {

constexpr const char* kDefaultFixtureFileName = "Dotmura Fixtures.txt";
constexpr size_t kFixtureLineBuffer = 10000;
constexpr int kFixtureFileFields = 30;

// Writes the editor's list to the file (a temporary file renamed over it); false, with the stop
// alert, when it cannot be written.
bool ExportFixtureFile(const std::string& path);
// The editor's "export" with the file the save dialog chose ("" when cancelled).
bool ExportDotmuraFile(const std::string& chosenPath);
// Reads the file into the editor's list; false, with the stop alert, when it cannot be opened.
bool DoLoadFileFSSpec(const std::string& path);
bool ImportDotmuraFIle(const std::string& chosenPath);

// Parsing of one file's lines, each starting from an all-zero unit.
class FixtureFileParser {
public:
    // Parses one line (without its line end); answers whether it was accepted.
    bool ParseTabbedFile(const char* line);
    // After the last line: fills the list up to one unit per slot when a line was accepted.
    void Finish();
    int accepted() const { return accepted_; }

private:
    ONE_EDIT_PIXELUNIT unit_{};
    int accepted_ = 0;
};

// Splits a line at any of the separators into at most `maximum` fields (empty fields kept);
// answers the number of fields.
int TokenizeTABS(char* line, const char* separators, char** fields, int maximum);

}  // namespace orv
