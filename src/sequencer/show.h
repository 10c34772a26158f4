// Show loading, saving and start-up: the current show file and the commands that open, save
// and create shows.
#pragma once

#include <cstdint>
#include <string>

#include "core/lists.h"
#include "sequencer/fileref.h"

namespace orv {

// Quit-question codes
constexpr uint32_t kShutDownAsk = 0x61736B20;  // 'ask '
constexpr uint32_t kShutDownYes = 0x79657320;  // 'yes '
constexpr uint32_t kShutDownNo = 0x6E6F2020;   // 'no  '

// Keyboard override values
enum : int32_t {
    kKeyPatchOveride_OverwriteWithOrvane = 0,
    kKeyPatchOveride_UseKeypatchInShow = 100,
    kKeyPatchOveride_Merge = 200,
};

void DeleteAllLists();
int LoadShow();
// Save as (asks for a name) and save. 1 when the show was written, 0 when the user cancelled
// or the file could not be written.
int VectorSaveShow();
int VectorSaveShowNow();
int SaveShow();
int SaveShowNow();
// Writes the show to `spec` through a temporary file in the same folder that then replaces
// the old file. True when written; on failure the old file and the current show file stay.
bool SaveShowFSSpec(const FILE_SPEC* spec);
// Loads a show file in replace (0) or merge (1) mode over the offered lists (count 1 with a
// null entry: the registry). True when an element line was loaded.
bool DoLoadFileFSSpec(int16_t mode, const FILE_SPEC* spec, int16_t count, LINKEDLIST** lists);
bool LoadFSLinkedList(int16_t mode, LINKEDLIST* list, const FILE_SPEC* spec);
int LoadShowAtStartup();
bool LoadFromAppleEvent(const FILE_SPEC* spec, bool first);
int LoadEmbeddedShowFile();
// The quit question; non-zero lets the quit go on.
int ShutDownTheShow(uint32_t saving);

bool GetQuorlaShowFileFSSpec(FILE_SPEC* out);
void SetQuorlaShowFile(const FILE_SPEC& spec);
void ClearQuorlaShowFile();
std::string GetCurrentpShowFileName();
void UpdateShowFileSettings();

// True when the show differs from what was last loaded or saved.
bool ShowHasUnsavedChanges();
// Takes the show as it is now as the saved state (after start-up has built its first list).
void MarkShowSaved();

long KeyboardOverrideMode(long op, long value);
void WrangleOrvaneKeypatchOveride();

// Tests: forgets the current show file and the loaded-from-AppleEvent flag.
void ResetShowStateForTests();

}  // namespace orv
