// The show file: the registry of lists saved in it, the writer and the reader.
//
// A show file is plain text with CR line ends and no header: one section per registered list,
// in registration order. A section is "=" and the list's name, then per element a "[" line,
// its "@" sub-element lines, its "?" extra-record lines, a "]" line and an empty line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists.h"

namespace orv {

int16_t RegisterLoadSaveDataList(LINKEDLIST* list);
// Tests: forgets every registration.
void ClearLoadSaveListForTests();
std::vector<LINKEDLIST*> GetRegisteredLoadSaveLists();

// Writers: append the show text to `out`.
int WriteFSFileHeader(std::string* out);
int WriteAllListsToFSFile(std::string* out, char* buffer);
int WriteOneListToFSFile(std::string* out, LINKEDLIST* list, char* buffer);
// The whole show as text.
std::string ShowText();

struct LOADPARSE {
    char* buffer = nullptr;         // line buffer (kListLineBufferSize bytes)
    LINKEDLIST* current = nullptr;  // null while a section's lines are skipped
    int16_t listCount = 0;
    int16_t elementSeen = 0;
    LINKEDLIST** lists = nullptr;
    int16_t mode = 0;  // 0 replace, 1 merge
};

// Loads show text into the offered lists (a one-entry array holding null: the registry).
// True when at least one element line was handed to a list.
bool DataFSFileLoadParse(int16_t mode, std::string_view text, char* buffer, int16_t count, LINKEDLIST** lists);
// The same over a text of the application's resources (resources/TEXT/<id>.txt).
bool DataRsrcLoad(int16_t mode, int16_t id);
void ParseString(LOADPARSE* parse);
LINKEDLIST* FindListType(const char* name, int16_t count, LINKEDLIST** lists);

// What a load skipped or changed, line by line; the list owners add to it while they parse.
[[gnu::format(printf, 1, 2)]] void ShowLoadWarning(const char* format, ...);
// The messages of the last load ("line N: ..."), and its current line number.
std::vector<std::string> LastShowLoadReport();
int CurrentShowLoadLine();

}  // namespace orv
