#include "sequencer/showfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/folders.h"
#include "core/textcodec.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/fileref.h"
#include "sequencer/seq_log.h"

namespace orv {
namespace {

std::vector<LINKEDLIST*> LoadSaveList;  // registration order
std::vector<std::string> gReport;
int gLine = 0;

std::string SectionName(LINKEDLIST* list) {
    char name[kListSectionNameSize];
    name[0] = '\0';
    SendListMessage(list, kListMsgSectionName, name, nullptr);
    name[kListSectionNameSize - 1] = '\0';
    return name;
}

// Our shows are UTF-8, older ones Mac OS Roman. A show of ours still holds two bytes of Mac OS
// Roman: the MIDI trigger's slot lines mark their cue with 0xC7 and 0xC8 (« and »), as every
// release writes them. Each stands alone there (no continuation byte follows it), so a show that
// is UTF-8 apart from such bytes is read as UTF-8 with the marks made « and »; any other text
// that is not UTF-8 is Mac OS Roman throughout.
std::string ShowTextToUtf8(std::string_view raw) {
    if (IsValidUtf8(raw))
        return std::string(raw);
    std::string marked;
    marked.reserve(raw.size() + 64);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        const bool alone =
            (c == 0xC7 || c == 0xC8) && (i + 1 == raw.size() || (static_cast<unsigned char>(raw[i + 1]) & 0xC0) != 0x80);
        if (alone)
            marked += c == 0xC7 ? "\xC2\xAB" : "\xC2\xBB";
        else
            marked += raw[i];
    }
    return IsValidUtf8(marked) ? marked : TextToUtf8(raw);
}

}  // namespace

int16_t RegisterLoadSaveDataList(LINKEDLIST* list) {
    if (list != nullptr)
        LoadSaveList.push_back(list);
    return 0;
}

void ClearLoadSaveListForTests() { LoadSaveList.clear(); }
std::vector<LINKEDLIST*> GetRegisteredLoadSaveLists() { return LoadSaveList; }

// ---------------------------------------------------------------------------------------------
// Writing

int WriteFSFileHeader(std::string*) { return 0; }

int WriteOneListToFSFile(std::string* out, LINKEDLIST* list, char* buffer) {
    if (out == nullptr || list == nullptr || buffer == nullptr)
        return 0;
    const std::string name = SectionName(list);
    if (name.empty())
        return 0;
    // The real-time tick needs the sequencer lock to send cues, so the writer holds it only to
    // copy: per element, its line, the raw records of its sub-list and the lines its owner
    // enumerates itself, under one lock. The sub-list's lines (the cues of a cue list: nearly all
    // of a large show) are then formatted from the copies without the lock. Taking the lock once
    // per line instead left the saving thread holding it most of the time, and a tick that found
    // it taken waited for that thread to be scheduled again: long on a loaded machine.
    // Lists are only ever shortened on the main thread, which is the thread that saves, so the
    // node in hand and the texts the copied records point to stay valid until the save ends.
    *out += "=" + name + "\r";
    auto line = [&](char marker, std::string* to) {
        buffer[kListLineBufferSize - 1] = '\0';
        *to += marker;
        to->append(buffer, strnlen(buffer, kListLineBufferSize - 1));
        *to += '\r';
    };
    // The copied sub-list records, one per stride (aligned for any record).
    std::unique_ptr<unsigned char[]> records;
    std::size_t capacity = 0;
    std::string extras;
    LISTNODE* node = nullptr;
    {
        SeqLock lock(SequencerMutex());
        node = GetFirstNode(list);
    }
    while (node != nullptr) {
        void* element = node->element();
        std::size_t recordCount = 0;
        std::size_t stride = 0;
        bool keep = true;
        extras.clear();
        {
            SeqLock lock(SequencerMutex());
            buffer[0] = '\0';
            keep = SendListMessage(list, kListMsgElementText, buffer, element) != 0 ||
                   (list->flags & kListOwnerDecides) == 0;
            if (keep) {
                line('[', out);
                if ((list->flags & kListSubLists) != 0) {
                    LINKEDLIST* sub = nullptr;
                    SendListMessage(list, kListMsgSelectElement, static_cast<char*>(element), nullptr);
                    SendListMessage(list, kListMsgNextSubElement, reinterpret_cast<char*>(&sub), nullptr);
                    if (sub != nullptr && sub->elementSize > 0) {
                        const std::size_t size = static_cast<std::size_t>(sub->elementSize);
                        stride = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                 alignof(std::max_align_t);
                        const std::size_t needed = stride * static_cast<std::size_t>(std::max<int16_t>(sub->count, 0));
                        if (needed > capacity) {
                            records = std::make_unique_for_overwrite<unsigned char[]>(needed);
                            capacity = needed;
                        }
                        for (LISTNODE* s = GetFirstNode(sub); s != nullptr && (recordCount + 1) * stride <= capacity;
                             s = GetNextNode(s))
                            std::memcpy(records.get() + recordCount++ * stride, s->element(), size);
                    }
                } else if ((list->flags & kListOwnerSubElements) != 0) {
                    SendListMessage(list, kListMsgSelectElement, nullptr, nullptr);
                    while (SendListMessage(list, kListMsgNextSubElement, nullptr, nullptr) != 0) {
                        buffer[0] = '\0';
                        SendListMessage(list, kListMsgSubElementText, buffer, nullptr);
                        line('@', out);
                    }
                }
                if ((list->flags & kListExtraRecords) != 0) {
                    SendListMessage(list, kListMsgSelectElement, static_cast<char*>(element), nullptr);
                    SendListMessage(list, kListMsgRewindExtras, nullptr, nullptr);
                    while (SendListMessage(list, kListMsgMoreExtras, nullptr, nullptr) != 0) {
                        buffer[0] = '\0';
                        SendListMessage(list, kListMsgExtraText, buffer, nullptr);
                        line('?', &extras);
                    }
                }
            }
            node = GetNextNode(node);
        }
        if (!keep)
            continue;
        // The owner formats a sub-element from the record alone, without the lock.
        for (std::size_t i = 0; i < recordCount; ++i) {
            buffer[0] = '\0';
            SendListMessage(list, kListMsgSubElementText, buffer, records.get() + i * stride);
            line('@', out);
        }
        *out += extras;
        *out += "]\r\r";
    }
    return 0;
}

int WriteAllListsToFSFile(std::string* out, char* buffer) {
    for (LINKEDLIST* list : LoadSaveList)
        WriteOneListToFSFile(out, list, buffer);
    return 0;
}

std::string ShowText() {
    auto buffer = std::make_unique<char[]>(kListLineBufferSize);
    std::string text;
    WriteFSFileHeader(&text);
    WriteAllListsToFSFile(&text, buffer.get());
    return text;
}

// ---------------------------------------------------------------------------------------------
// Reading

LINKEDLIST* FindListType(const char* name, int16_t count, LINKEDLIST** lists) {
    if (count <= 0 || name == nullptr || lists == nullptr)
        return nullptr;
    if (lists[0] != nullptr) {
        LINKEDLIST* match = nullptr;
        for (int i = 0; i < count; ++i)
            if (lists[i] != nullptr && SectionName(lists[i]) + "\n" == name)
                match = lists[i];
        return match;
    }
    for (LINKEDLIST* list : LoadSaveList)
        if (SectionName(list) + "\n" == name)
            return list;
    return nullptr;
}

void ParseString(LOADPARSE* parse) {
    char* line = parse->buffer;
    char* rest = line + 1;
    switch (line[0]) {
        case '=': {
            if (parse->current != nullptr)
                SendListMessage(parse->current, kListMsgLoadEnded, reinterpret_cast<char*>(parse->current), nullptr);
            parse->current = FindListType(rest, parse->listCount, parse->lists);
            if (parse->current == nullptr) {
                std::string name(rest);
                if (!name.empty() && name.back() == '\n')
                    name.pop_back();
                ShowLoadWarning("section \"%s\" is not known here: its lines are skipped", name.c_str());
                return;
            }
            SendListMessage(parse->current, kListMsgLoadBegins,
                            reinterpret_cast<char*>(static_cast<intptr_t>(parse->mode)), parse->current);
            if ((parse->current->flags & (kListSubLists | kListOwnerSubElements)) != 0)
                SendListMessage(parse->current, kListMsgSelectElement, nullptr, nullptr);
            return;
        }
        case '[':
            if (parse->current != nullptr) {
                parse->elementSeen = 1;
                SendListMessage(parse->current, kListMsgParseElement, rest, parse->current);
            }
            return;
        case '@':
            if (parse->current != nullptr && (parse->current->flags & (kListSubLists | kListOwnerSubElements)) != 0)
                SendListMessage(parse->current, kListMsgParseSubElement, rest, parse->current);
            return;
        case '?':
            if (parse->current != nullptr && (parse->current->flags & kListExtraRecords) != 0)
                SendListMessage(parse->current, kListMsgParseExtra, rest, parse->current);
            return;
        case ']':
            if (parse->current != nullptr)
                SendListMessage(parse->current, kListMsgElementEnd, nullptr, nullptr);
            return;
        default:
            return;
    }
}

bool DataFSFileLoadParse(int16_t mode, std::string_view raw, char* buffer, int16_t count, LINKEDLIST** lists) {
    if (buffer == nullptr)
        return false;
    gReport.clear();
    gLine = 0;
    std::string text = ShowTextToUtf8(raw);
    // A show saved by a text editor may begin with a byte-order mark: it is not part of the
    // first section's header.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    LOADPARSE parse;
    parse.buffer = buffer;
    parse.listCount = count;
    parse.lists = lists;
    parse.mode = mode;
    LineReader reader(text, kListLineBufferSize);
    std::string line;
    int cutBefore = 0;
    while (reader.Next(&line)) {
        ++gLine;
        if (reader.cut != cutBefore) {
            cutBefore = reader.cut;
            ShowLoadWarning("line longer than %zu bytes: cut", kListLineBufferSize - 2);
        }
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        SeqLock lock(SequencerMutex());  // taken per line, so the tick runs between lines
        ParseString(&parse);
    }
    if (reader.unterminated) {
        ++gLine;
        ShowLoadWarning("last line has no line end (the file may be cut short): skipped");
    }
    if (parse.current != nullptr) {
        SeqLock lock(SequencerMutex());
        SendListMessage(parse.current, kListMsgLoadEnded, reinterpret_cast<char*>(parse.current), nullptr);
    }
    constexpr std::size_t kLoggedLines = 50;
    for (std::size_t i = 0; i < gReport.size() && i < kLoggedLines; ++i)
        SeqLog("show load: %s", gReport[i].c_str());
    if (gReport.size() > kLoggedLines)
        SeqLog("show load: ... and %zu more", gReport.size() - kLoggedLines);
    return parse.elementSeen != 0;
}

bool DataRsrcLoad(int16_t mode, int16_t id) {
    const std::string path = ResourcesFolder() + "/TEXT/" + std::to_string(id) + ".txt";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream data;
    data << in.rdbuf();
    std::string text = data.str();
    // A resource's last line is read even without a line end.
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
        text += '\r';
    auto buffer = std::make_unique<char[]>(kListLineBufferSize);
    LINKEDLIST* registry[1] = {nullptr};
    return DataFSFileLoadParse(mode, text, buffer.get(), 1, registry);
}

void ShowLoadWarning(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gReport.size() < 10000)
        gReport.push_back("line " + std::to_string(gLine) + ": " + text);
}

std::vector<std::string> LastShowLoadReport() { return gReport; }
int CurrentShowLoadLine() { return gLine; }

}  // namespace orv
