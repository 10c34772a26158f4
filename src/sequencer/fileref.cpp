/*
 * Turns file references into text and back, and holds the low-level text and block helpers that go
 * with them. A reference is a folder, a directory number and a name; reading one back succeeds
 * only if a file is found, with the media libraries tried before the stored folder. Cues own their
 * reference through SpecialCueData, and FileNameToSpecialCueData copies, frees, sets or prints it.
 * The rest writes bytes as letters and reads or writes lines and blocks on open files or on text
 * in memory, where CR and LF each end a line.
 */
#include "sequencer/fileref.h"

#include <cerrno>
#include <cstdarg>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/folders.h"
#include "core/util.h"
#include "platform/files/files.h"
#include "sequencer/show.h"

namespace orv {
namespace fs = std::filesystem;
namespace {

// Longest file name kept in a reference (the system's own limit).
constexpr std::size_t kMaxFileName = 255;
// Longer folders are cut when a reference is read. kSpecTextSize is computed from this limit, so
// the two stay in step.
constexpr std::size_t kMaxFolder = 4000;

// Only a bare name passes, so that joining it to a folder with "/" names an entry directly in that
// folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= kMaxFileName;
}

bool IsRegularFile(const std::string& path) {
    platform::files::FileInfo info;
    return platform::files::StatPath(path, &info) && info.regular;
}

// The low 31 bits of the file system's id, which keeps the number from being negative; 0 when the
// folder can't be examined.
long FolderId(const std::string& folder) {
    platform::files::FileInfo info;
    return platform::files::StatPath(folder, &info) ? static_cast<long>(info.id & 0x7fffffff) : 0;
}

}  // namespace

// The file itself need not exist. If no absolute path can be made, the path is split as given.
FILE_SPEC FileSpecFromPath(const std::string& path) {
    FILE_SPEC spec;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        p = fs::path(path);
    spec.folder = p.parent_path().string();
    spec.name = p.filename().string();
    spec.dirID = FolderId(spec.folder);
    return spec;
}

// Folder "/shows/a", number 12 and name "go.wav" give "[/shows/a:$12$go.wav]". StringToFSSpec
// depends on this exact order of marks.
std::string FSSpecToString(const FILE_SPEC& spec) {
    return "[" + spec.folder + ":$" + std::to_string(spec.dirID) + "$" + spec.name + "]";
}

int FSSpecToString(char* out, std::size_t size, const FILE_SPEC* spec) {
    if (out == nullptr || size == 0 || spec == nullptr)
        return 0;
    std::snprintf(out, size, "%s", FSSpecToString(*spec).c_str());
    return 0;
}

// Looks for the name in the show's own library first, then in the application's. Only a hit
// changes the reference, both folder and number; on false it is as it was.
bool checkForMediaLibraryFile(FILE_SPEC* spec) {
    if (spec == nullptr || !IsPlainName(spec->name))
        return false;
    FILE_SPEC show;
    if (GetQuorlaShowFileFSSpec(&show)) {
        const std::string folder = show.folder + "/Show Media Library";
        if (IsRegularFile(folder + "/" + spec->name)) {
            spec->folder = folder;
            spec->dirID = FolderId(folder);
            return true;
        }
    }
    const std::string library = ApplicationFolder() + "/Quorla Media Library";
    // With an empty application folder the path would start at the root, so that case is left out.
    if (!ApplicationFolder().empty() && IsRegularFile(library + "/" + spec->name)) {
        spec->folder = library;
        spec->dirID = FolderId(library);
        return true;
    }
    return false;
}

// Clears `out` first and fills it only when a file is found, so after -1 it is an empty reference.
// The directory number is read but plays no part in finding the file.
int StringToFSSpec(const char* text, FILE_SPEC* out) {
    if (out == nullptr)
        return -1;
    *out = FILE_SPEC{};
    if (text == nullptr)
        return -1;
    std::string copy(text);
    if (!copy.empty() && copy.back() == ']')
        copy.pop_back();
    // The directory number sits between ":$" and "$" after the folder. A file name holds no
    // "/", so the mark is looked for after the folder's last "/"; where a "$" inside the last
    // folder or the file name makes more than one place look like the mark, the first that
    // names an existing file wins. Without the ":" of the format, the first and the last "$"
    // are the marks, as older texts were read.
    const std::size_t slash = copy.find('/');
    const std::size_t from = slash == std::string::npos ? 0 : copy.rfind('/');
    std::vector<std::pair<std::size_t, std::size_t>> marks;
    // Collects each ":$digits$" as the positions of its two "$". In "[/shows/a:$12$go.wav" the
    // search starts at the last "/" (7) and finds ":$" at 9, giving the pair 10 and 13.
    for (std::size_t at = copy.find(":$", from); at != std::string::npos; at = copy.find(":$", at + 1)) {
        std::size_t end = at + 2;
        if (end < copy.size() && copy[end] == '-')
            ++end;
        // At least one digit must follow the optional minus, or the place is no mark.
        const std::size_t digits = end;
        while (end < copy.size() && copy[end] >= '0' && copy[end] <= '9')
            ++end;
        if (end > digits && end < copy.size() && copy[end] == '$')
            marks.emplace_back(at + 1, end);
    }
    if (marks.empty()) {
        const std::size_t first = copy.find('$');
        const std::size_t last = copy.rfind('$');
        if (first == std::string::npos || last == first)
            return -1;
        marks.emplace_back(first, last);
    }
    for (const auto& [first, last] : marks) {
        // The volume part runs from after the "[" to the first "$" and carries the ":" of the
        // format; the file name follows the last "$".
        std::string folder = copy.substr(copy.empty() || copy[0] != '[' ? 0 : 1, first - (copy[0] == '[' ? 1 : 0));
        if (!folder.empty() && folder.back() == ':')
            folder.pop_back();
        FILE_SPEC spec;
        spec.folder = folder.substr(0, kMaxFolder);
        spec.dirID = std::strtol(copy.c_str() + first + 1, nullptr, 10);
        spec.name = copy.substr(last + 1);
        if (folder.empty() || !IsPlainName(spec.name))
            continue;
        // The libraries come first, so a file of the same name there wins over the stored folder,
        // and the reference then names the library.
        if (checkForMediaLibraryFile(&spec) || IsRegularFile(spec.path())) {
            *out = spec;
            return 0;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Cues that carry a file

namespace {
// The shared text buffer: large enough for the longest reference the reader takes (a folder of
// kMaxFolder bytes, a file name, the directory number and the brackets), so a reference saved
// from it always reads back to the same file.
constexpr std::size_t kSpecTextSize = kMaxFolder + kMaxFileName + 40;
// Made on first use and shared by every cue: the next message 4 with a reference overwrites the
// text, so a caller that needs it longer must copy it.
std::unique_ptr<char[]> gSpecText;
std::mutex gSpecTextLock;
}  // namespace

// Message 1 answers a new copy for another cue, 2 frees the cue's reference, 3 sets it from
// `text`, and 4 answers it as text.
void* FileNameToSpecialCueData(int16_t message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr)
        return nullptr;
    auto* spec = static_cast<FILE_SPEC*>(cue->SpecialCueData);
    switch (message) {
        case 1:
            if (spec == nullptr)
                return nullptr;
            return std::make_unique<FILE_SPEC>(*spec).release();  // the copy's cue owns it
        case 2:
            // The temporary owner deletes the block at once. Clearing the pointer afterwards makes
            // a second message 2 harmless.
            std::unique_ptr<FILE_SPEC>(spec).reset();
            cue->SpecialCueData = nullptr;
            return nullptr;
        case 3: {
            FILE_SPEC parsed;
            // Parsing goes into a local first, so a text that names no existing file leaves the
            // cue's present reference untouched.
            if (StringToFSSpec(text, &parsed) != 0)
                return nullptr;
            if (spec == nullptr) {
                auto block = std::make_unique<FILE_SPEC>(parsed);
                cue->SpecialCueData = block.release();  // the cue owns its block from here on
            } else {
                *spec = parsed;
            }
            return cue->SpecialCueData;
        }
        case 4: {
            std::lock_guard<std::mutex> guard(gSpecTextLock);
            if (spec != nullptr) {
                if (!gSpecText)
                    gSpecText = std::make_unique<char[]>(kSpecTextSize);
                FSSpecToString(gSpecText.get(), kSpecTextSize, spec);
            }
            return gSpecText.get();
        }
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Letter-hex

void BlockToString(char* out, const unsigned char* first, const unsigned char* end) {
    if (out == nullptr)
        return;
    // Each byte becomes two letters from A to P, high half first: 0x3F gives "DP". `out` needs two
    // characters per byte and one for the NUL.
    char* o = out;
    for (const unsigned char* p = first; p != nullptr && p < end; ++p) {
        *o++ = static_cast<char>('A' + (*p >> 4));
        *o++ = static_cast<char>('A' + (*p & 0x0F));
    }
    *o = '\0';
}

void StructToString(char* out, const void* data, long len) {
    const auto* p = static_cast<const unsigned char*>(data);
    BlockToString(out, p, p + (len > 0 ? len : 0));
}

// Stops at the first character outside A to P, which includes the NUL. "DPB" into three bytes
// gives 0x3F and 0x10 and leaves the third byte as it was, so callers that need zeros must clear
// the block first.
void StringToBlock(const char* text, unsigned char* first, unsigned char* end) {
    if (text == nullptr)
        return;
    const char* t = text;
    for (unsigned char* p = first; p != nullptr && p < end; ++p) {
        *p = 0;
        if (*t < 'A' || *t > 'P')
            return;
        *p = static_cast<unsigned char>((*t++ - 'A') << 4);
        if (*t < 'A' || *t > 'P')
            return;
        *p = static_cast<unsigned char>(*p | (*t++ - 'A'));
    }
}

void StringToStruct(const char* text, void* data, long len) {
    auto* p = static_cast<unsigned char*>(data);
    StringToBlock(text, p, p + (len > 0 ? len : 0));
}

// ---------------------------------------------------------------------------------------------
// Text files

int FSReadLine(int file, long max, char* buf) {
    // Three is the least that holds one character, the LF and the NUL.
    if (buf == nullptr || max < 3)
        return -1;
    long used = 0;  // room is kept for the LF and the NUL
    while (used < max - 2) {
        char c = 0;
        // Reading one byte at a time leaves the file position just behind the line end, where the
        // next read goes on.
        const long n = platform::files::ReadSome(file, &c, 1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return kEndOfFile;
        // The two bytes of a CR LF pair count separately, so such a file gives an extra line
        // holding only the LF.
        if (c == '\r' || c == '\n')
            break;
        buf[used++] = c;
    }
    // A line longer than the buffer is cut here; the rest follows as the next line.
    buf[used] = '\n';
    buf[used + 1] = '\0';
    return 0;
}

int WriteFSString(int file, const char* text) {
    if (text == nullptr)
        return -1;
    std::size_t done = 0;
    const std::size_t size = std::strlen(text);
    // One write may take only part of the text, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (done < size) {
        const long n = platform::files::WriteSome(file, text + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteFSChar(int file, int16_t ch) {
    const char c = static_cast<char>(ch);
    return platform::files::WriteSome(file, &c, 1) == 1 ? 0 : errno;
}

int PrintFSString(int file, const char* format, ...) {
    if (format == nullptr)
        return -1;
    // Formatted text is cut at 8191 bytes.
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A format that produces nothing counts as an error, and nothing is written.
    if (text[0] == '\0')
        return -1;
    return WriteFSString(file, text);
}

// Reads exactly `count` bytes or fails. If the file ends early the answer is kEndOfFile, with the
// bytes read so far already in `buf`.
int FSReadBlock(int file, long offset, long count, void* buf) {
    if (buf == nullptr || count < 0 || offset < 0)
        return -1;
    long done = 0;
    while (done < count) {
        const long n = platform::files::ReadAt(file, static_cast<char*>(buf) + done, static_cast<std::size_t>(count - done),
                                               static_cast<uint64_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return kEndOfFile;
        done += n;
    }
    return 0;
}

int getcFromHandle(TEXTFROMHANDLE* src) {
    if (src == nullptr || src->position >= static_cast<long>(src->data.size())) {
        if (src != nullptr)
            src->endOfData = 1;
        return -1;
    }
    // The unsigned cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
    return static_cast<unsigned char>(src->data[static_cast<std::size_t>(src->position++)]);
}

// A last line without a line end is still handed out, without an LF; null comes only when no
// character is left. A line too long for `buf` continues in the next call.
char* fgetsFromHandle(char* buf, int max, TEXTFROMHANDLE* src) {
    if (buf == nullptr || max < 2 || src == nullptr)
        return nullptr;
    int used = 0;
    while (used < max - 1) {
        const int c = getcFromHandle(src);
        if (c < 0)
            break;
        if (c == '\r' || c == '\n') {
            buf[used++] = '\n';
            break;
        }
        buf[used++] = static_cast<char>(c);
    }
    if (used == 0)
        return nullptr;
    buf[used] = '\0';
    return buf;
}

// ---------------------------------------------------------------------------------------------
// Lines

bool LineReader::Next(std::string* line) {
    if (pos_ >= data_.size())
        return false;
    const std::size_t end = data_.find_first_of("\r\n", pos_);
    // A last piece without a line end is not handed out; `unterminated` tells the caller that it
    // was there.
    if (end == std::string_view::npos) {
        unterminated = true;
        pos_ = data_.size();
        return false;
    }
    std::size_t length = end - pos_;
    // Leaves room for LF and NUL, as FSReadLine does: a max_ of 10 keeps 8 characters. A max_ of 2
    // or less means no limit.
    if (max_ > 2 && length > max_ - 2) {
        length = max_ - 2;
        ++cut;
    }
    line->assign(data_.substr(pos_, length));
    line->push_back('\n');
    // Moves past the whole line even when it was cut, so the excess is dropped, whereas FSReadLine
    // returns it as the next line.
    pos_ = end + 1;
    return true;
}

}  // namespace orv
