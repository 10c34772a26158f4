// XML documents of the preference store: loading for owners, writing through the store,
// walking and path search.
#include "core/xmldoc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/logs.h"
#include "core/prefs_internal.h"
#include "core/textcodec.h"
#include "platform/files/files.h"

namespace orv {

namespace plist = platform::plist;
using plist::XmlNode;

namespace {

// The limit counts bytes, not characters. Texts that differ only past it become equal once cut, so
// compare the full node text where the difference matters, as Search does.
std::string CutText(std::string_view s, std::size_t maxBytes) {
    return std::string(s.substr(0, Utf8PrefixLength(s, maxBytes)));
}

// Reads and parses the row's file. False when nothing could be read; parse errors set
// `parseError` and give no tree.
bool ReadDocument(APP_PREFS_FILES* row, bool debug, std::unique_ptr<plist::XmlDocument>& tree, bool& parseError) {
    std::string bytes;
    // An empty url, a failed read and an empty file all count as "nothing read". Both loaders then
    // return before touching the tree the row already holds.
    if (row->url.empty() || !prefs_detail::ReadWholeFile(row->url, bytes, nullptr) || bytes.empty()) return false;
    if (debug) std::printf("%s\n", bytes.c_str());
    // The decision covers the whole file: one invalid sequence makes every byte go through the Mac
    // Roman conversion. It has to come before parsing, so that names and values in the tree are
    // UTF-8.
    if (!IsValidUtf8(bytes)) bytes = MacRomanToUtf8(bytes);
    auto doc = std::make_unique<plist::XmlDocument>();
    std::string error;
    if (!plist::ParseXmlDocument(bytes, *doc, error)) {
        parseError = true;
        if (debug) std::printf("XML : parse error in %s: %s\n", row->path, error.c_str());
        // True with no tree: the file was read but is malformed. Callers must test `parseError` or
        // `tree` as well as the result.
        return true;
    }
    tree = std::move(doc);
    return true;
}

// Counts levels of nodes, text nodes included, with the root list as level 1. For <a><b>x</b></a>
// the element a is at 1, b at 2 and the text x at 3, so the result is 3; an empty list gives 0.
int DocumentDepth(const std::vector<XmlNode>& nodes) {
    // Iterative, so that the depth of any document can be measured without deep recursion.
    struct Item { const std::vector<XmlNode>* list; int depth; };
    std::vector<Item> stack{{&nodes, 1}};
    int deepest = 0;
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        // Each node pushes its child list even when that list is empty, so an empty list must not
        // count as a level.
        if (it.list->empty()) continue;
        if (it.depth > deepest) deepest = it.depth;
        for (const XmlNode& n : *it.list) stack.push_back({&n.children, it.depth + 1});
    }
    return deepest;
}

// The levels hold raw pointers into the row's tree (`matchedNode`), so this must run when that
// tree is released. The callback is left as it was.
void ClearWalkState(XML_TREE_LEVEL_PATH& s) {
    for (XML_TREE_LEVEL& l : s.levels) l = XML_TREE_LEVEL{};
    s.currentLevel = 0;
}

// Text content of an element: its direct children in order; a text child gives its text,
// any other child its node text (an element's name).
std::string ElementValue(const XmlNode& n) {
    // Only one level down is read: <v>12<b>9</b>3</v> gives "12b3", with the name of b and not its
    // content. An element without children gives an empty text.
    std::string v;
    for (const XmlNode& c : n.children) v += c.text;
    return v;
}

// The first "index" attribute read as a decimal integer (0 when absent or not a number).
int32_t IndexAttribute(const XmlNode& n) {
    // Decimal only, so "010" is 10, and reading stops at the first character that is not a digit:
    // "12x" is 12.
    for (const auto& [name, value] : n.attributes) {
        if (name == "index") return int32_t(std::strtol(value.c_str(), nullptr, 10));
    }
    return 0;
}

// Walks down the tree one path level at a time, taking the first child that fits and never going
// back to try another branch. The matched levels stay in the row's walk state, even after a failed
// search. The caller must hold the row's lock, since both the tree and that state are shared.
bool Search(APP_PREFS_FILES* row, XML_SEARCH_PATH& path) {
    if (path.count == 0 || !row->xmlTree) return false;
    XML_TREE_LEVEL_PATH& state = row->walkState;
    ClearWalkState(state);
    const std::vector<XmlNode>* children = &row->xmlTree->children;
    int matched = 0;
    for (int L = 0; L < kXmlTreeLevels && L < path.count; ++L) {
        if (children->empty()) break;
        const XML_SEARCH_LEVEL& want = path.levels[std::size_t(L)];
        const XmlNode* hit = nullptr;
        int32_t sameName = 0;
        int32_t position = 0;
        for (const XmlNode& c : *children) {
            if (c.text == want.name) {
                // Without an attribute, the index counts only siblings of the wanted name. Among
                // children a, b, a, the path level a with index 1 skips the first a (`sameName` 0)
                // and takes the third child (`sameName` 1), whose `position` is 2. The special
                // root index works at level 0 only and stands for index 0 there.
                bool match = want.byAttribute ? (c.kind == plist::kXmlElement && IndexAttribute(c) == want.index)
                                              : (sameName == want.index ||
                                                 (L == 0 && want.index == XML_INDEX_SKIP_ROOT_COMMENTS && sameName == 0));
                if (match) {
                    hit = &c;
                    break;
                }
                ++sameName;
            }
            ++position;
        }
        if (!hit) break;
        XML_TREE_LEVEL& lv = state.levels[std::size_t(L)];
        // The stored name may be cut, but the match above was made on the full text.
        lv.text = CutText(hit->text, kXmlLevelTextSize - 1);
        lv.childIndex = position;
        lv.childCount = int32_t(children->size());
        lv.nodeKind = hit->kind;
        lv.attributes = hit->attributes;
        lv.matched = 1;
        // Points into the tree without owning it, so it is valid only while the row keeps this
        // tree.
        lv.matchedNode = hit;
        ++matched;
        children = &hit->children;
    }
    // Every level was found as a node, so the value is the content of the last one. This comes
    // before the attribute attempt: a child node wins over an attribute of the same name.
    if (matched == path.count) {
        path.value = CutText(ElementValue(*state.levels[std::size_t(matched - 1)].matchedNode), kXmlMaxValueLength);
        return true;
    }
    // Only the last level is missing, so its name is tried as an attribute of the last matched
    // node; its index plays no part. For <a id="5"/> the path a, id matches one level of two and
    // gives "5". At least one level must have matched, so a path of a single name cannot reach an
    // attribute.
    if (matched >= 1 && matched == path.count - 1) {
        const XmlNode* owner = state.levels[std::size_t(matched - 1)].matchedNode;
        const std::string& attr = path.levels[std::size_t(matched)].name;
        for (const auto& [name, value] : owner->attributes) {
            if (name == attr) {
                path.value = CutText(value, kXmlMaxValueLength);
                return true;
            }
        }
    }
    return false;
}

// A missing accessor, text or table gives null just as an unknown key does, so callers need a
// single test and leave their output unchanged.
const PREFS_ATTRIBUTE_KEY_VALUE* FindKeyRow(AttributeKeysAccessor accessor, const char* text) {
    if (!accessor || !text) return nullptr;
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* table = accessor(0, &count);
    if (!table) return nullptr;
    return GetAtributeKeyFromKeyString(table, count, text);
}

void ProgramError(const char* what) {
    InitPrintfDEBUG_INIT("XML : program error, %s\n", what);
}

}  // namespace

// Packs by multiplying by 256 and adding: "ABCD" gives 0x41424344 and "AB" gives 0x41420000. A
// byte of 0x80 or more is negative and borrows from the bytes before it: 0x41 followed by 0x80
// gives 0x4080, not 0x4180. The sum is unsigned so that wrapping is well defined.
int32_t FourCharCodeFromText(const char* text) {
    if (!text) return 0;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        auto c = int32_t(int8_t(text[i]));  // each character taken as a signed byte
        code = code * 256u + uint32_t(c);
        // Stopping here keeps the loop from reading past the terminator; the remaining places are
        // filled by multiplication alone.
        if (text[i] == '\0') {
            // A short text packs only the characters it has, like the original arithmetic on zeros.
            for (int k = i + 1; k < 4; ++k) code *= 256u;
            break;
        }
    }
    return int32_t(code);
}

// Parses the file into a local tree, lends it to the owner through the row for message 7, then
// keeps or drops it according to bit 1 of the options. The owner runs with the row locked; the
// lock is recursive, so it can call FindXMLParamVA_ARG on the same row.
void LoadXMLPrefs(long, long options, APP_PREFS_INDEX id, XmlOwnerMessages ownerMessages) {
    APP_PREFS_FILES* row = GetPreferencesFile(id);
    if (!row) return;
    std::lock_guard<std::recursive_mutex> l(row->lock);
    // Cleared before anything is read, so afterwards 1 means that this load found a malformed
    // file, while an unreadable one leaves 0.
    row->parseError = 0;
    if (row->url.empty()) return;
    const bool debug = (options & 1) != 0;
    std::unique_ptr<plist::XmlDocument> tree;
    bool parseError = false;
    if (!ReadDocument(row, debug, tree, parseError)) return;
    if (parseError) row->parseError = 1;
    if (tree) {
        ClearWalkState(row->walkState);
        // A document too deep for the walk state only loses its debug print; the owner still gets
        // it below.
        if (debug && DocumentDepth(tree->children) <= kXmlTreeLevels) {
            row->walkState.callback = DefaultProcessAttributes;
            WalkChildTree(&row->walkState, tree->children);
        }
        row->debugTrace = 0;
        row->writeStream = nullptr;
        if (ownerMessages) {
            // The owner finds the new tree in the row while the previous one waits in `tree`; the
            // second swap puts both back. Only the pointers move, so nodes keep their addresses,
            // and matches the owner made still point into the new tree if it is kept.
            std::swap(row->xmlTree, tree);
            ownerMessages(kXmlOwnerRead, row);
            std::swap(row->xmlTree, tree);
        }
    }
    // Either way the tree the row held before is released. After a parse error `tree` is null, so
    // the row ends up without a document in both cases.
    if (options & 2) {
        row->xmlTree = std::move(tree);
    } else {
        row->xmlTree.reset();
        ClearWalkState(row->walkState);  // it pointed into the tree just released
    }
}

// Opens a temporary file, has the owner write into it through the row's stream, and replaces the
// real file only if all of it was written. Failures after the owner has been called are logged and
// still return true, so the result does not prove that the file changed.
bool SaveXMLPrefs(long, long, APP_PREFS_INDEX id, XmlOwnerMessages ownerMessages) {
    APP_PREFS_FILES* row = GetPreferencesFile(id);
    if (!row || !ownerMessages) return false;  // nobody to write: keep the file as it is
    if (row->flags & kPrefsFlagReadOnly) return false;  // shipped files are never written
    std::lock_guard<std::recursive_mutex> l(row->lock);
    if (row->url.empty() || row->url.size() > 2047) return false;
    // The document goes to a temporary file that replaces the old one only when complete.
    std::string temp;
    int fd = prefs_detail::OpenTempBeside(row->url, temp);
    if (fd < 0) return false;
    FILE* f = platform::files::StreamOnFile(fd);
    if (!f) {
        // No stream took over the descriptor, so it is closed here by hand; later, fclose does
        // that.
        platform::files::CloseFile(fd);
        std::remove(temp.c_str());
        return false;
    }
    // Set afresh for every save, so nothing left by an earlier one affects this document.
    row->debugTrace = 0;
    row->writeStream = f;
    row->writeTempPath = temp;
    row->escapeMode = 0;
    row->documentHeader = 1;
    ownerMessages(kXmlOwnerWrite, row);
    // Withdrawn before the stream is closed, so the row never holds a pointer to a closed stream.
    row->writeStream = nullptr;
    row->writeTempPath.clear();
    int err = 0;
    // Flushing brings out errors that buffering has hidden, and ferror reports those from the
    // owner's own writes. EIO stands in when errno is 0, because `err` must be nonzero for the
    // failure to be seen.
    if (std::fflush(f) != 0 || std::ferror(f)) err = errno ? errno : EIO;
    // fclose closes the stream's own descriptor; the duplicate keeps the file open for the commit
    // step.
    int dupFd = platform::files::DuplicateStreamFile(f);
    std::fclose(f);
    if (err || dupFd < 0) {
        if (dupFd >= 0) platform::files::CloseFile(dupFd);
        std::remove(temp.c_str());
        InitPrintfDEBUG_INIT("XML : cannot write %s\n", row->url.c_str());
        return true;  // the owner was asked to write; the old file is kept
    }
    if (int e = prefs_detail::CommitTemp(dupFd, temp, row->url); e != 0) {
        InitPrintfDEBUG_INIT("XML : cannot replace %s: %s\n", row->url.c_str(), std::strerror(e));
    }
    return true;
}

// Visits nodes depth first, each before its children. For <a x="1"><b/></a> the callback gets a
// with an empty name and null value, then x with "1", then b with currentLevel one higher. During
// a call, levels 0 to currentLevel describe the way down to the node. False means that some part
// was too deep; siblings of that part are still visited.
bool WalkChildTree(XML_TREE_LEVEL_PATH* state, const std::vector<XmlNode>& children) {
    if (!state) return false;
    const int L = state->currentLevel;
    if (L < 0 || L >= kXmlTreeLevels) return false;
    bool complete = true;
    int32_t index = 0;
    for (const XmlNode& c : children) {
        XML_TREE_LEVEL& lv = state->levels[std::size_t(L)];
        lv.text = CutText(c.text, kXmlLevelTextSize - 1);
        lv.childIndex = index++;
        lv.childCount = int32_t(children.size());
        lv.nodeKind = c.kind;
        // Emptied so that the call for the node itself shows no attributes left from the previous
        // sibling; an element's own are filled in just before its attribute calls.
        lv.attributes.clear();
        state->currentLevel = int16_t(L);
        if (state->callback) state->callback(state, "", nullptr);
        if (c.kind == plist::kXmlElement) {
            lv.attributes = c.attributes;
            for (const auto& [name, value] : c.attributes) {
                // These copies live for one call only, so a callback that wants to keep a name or
                // value must copy it.
                std::string n = CutText(name, kXmlLevelTextSize - 1);
                std::string v = CutText(value, kXmlLevelTextSize - 1);
                // Set again before each call, so a callback that changes the level cannot mislead
                // the next one.
                state->currentLevel = int16_t(L);
                if (state->callback) state->callback(state, n.c_str(), v.c_str());
            }
        }
        if (!c.children.empty()) {
            if (L + 1 >= kXmlTreeLevels) {
                complete = false;  // deeper than the state can follow: not visited
            } else {
                state->currentLevel = int16_t(L + 1);
                if (!WalkChildTree(state, c.children)) complete = false;
            }
        }
        state->currentLevel = int16_t(L);
    }
    return complete;
}

// Unlike LoadXMLPrefs, this leaves the row's parse error flag alone and keeps the tree, even when
// the result is false because of depth. The callback runs under the row's lock.
bool LoadXMLFile(APP_PREFS_INDEX id, XmlAttributeCallback attributeCallback) {
    APP_PREFS_FILES* row = GetPreferencesFile(id);
    if (!row) return false;
    std::lock_guard<std::recursive_mutex> l(row->lock);
    std::unique_ptr<plist::XmlDocument> tree;
    bool parseError = false;
    if (!ReadDocument(row, false, tree, parseError) || !tree) {
        if (parseError) InitPrintfDEBUG_INIT("XML : Error in %s\n", row->path);
        return false;
    }
    // This releases the old tree, so the walk state that may point into it is cleared right after.
    row->xmlTree = std::move(tree);
    ClearWalkState(row->walkState);
    row->walkState.callback = attributeCallback;
    // Checked before the walk, so the callback gets either the whole document or nothing. Text
    // takes a level of its own: with ten levels, an element holding text can be at level nine at
    // most.
    if (DocumentDepth(row->xmlTree->children) > kXmlTreeLevels) {
        InitPrintfDEBUG_INIT("XML : %s is nested deeper than %d levels and was not read\n", row->path, kXmlTreeLevels);
        return false;
    }
    return WalkChildTree(&row->walkState, row->xmlTree->children);
}

// The result tells whether the path was found, not whether the text could be converted. A found
// "abc" read as a number stores 0, and an unknown key leaves the output as it was; both return
// true.
bool FindXMLParamVA_ARG(APP_PREFS_FILES* row, std::initializer_list<XmlPathArg> pathArgs, int typeCode,
                        const XmlParamOut& out) {
    if (!row) return false;
    XML_SEARCH_PATH path;
    for (const XmlPathArg& a : pathArgs) {
        // A null name ends the path early. A path with no levels at all is never found.
        if (!a.name) break;
        if (path.count >= kXmlTreeLevels) {
            // Cutting the path would answer for another element: a longer path is not found.
            InitPrintfDEBUG_INIT("XML : search path longer than %d levels\n", kXmlTreeLevels);
            return false;
        }
        XML_SEARCH_LEVEL& lv = path.levels[std::size_t(path.count++)];
        lv.name = a.name;
        lv.index = a.index;
        lv.byAttribute = a.byAttribute;
    }
    std::lock_guard<std::recursive_mutex> l(row->lock);
    if (!Search(row, path)) return false;
    const std::string& v = path.value;
    switch (typeCode) {
    case 1:
        if (out.text) {
            if (v.empty())
                out.text->reset();
            else
                *out.text = v;
        }
        break;
    case 2:
        if (out.buffer && out.maxLength == 0) ProgramError("maxLength");
        if (out.buffer && out.maxLength > 0) CopyUtf8Truncated(out.buffer, out.maxLength, v);
        break;
    // Base 0 follows C notation: "0x10" is 16, "010" is 8 and "10" is 10. The "index" attribute,
    // by contrast, is read as decimal.
    case 3:
        if (!out.u32) ProgramError("paramPtr");
        else *out.u32 = uint32_t(std::strtoul(v.c_str(), nullptr, 0));
        break;
    case 4:
        if (!out.i32) ProgramError("paramPtr");
        else *out.i32 = int32_t(std::strtol(v.c_str(), nullptr, 0));
        break;
    // Both codes store a double here, while GetAttributeValueFromXML stores a float for code 5.
    case 5:
    case 6:
        if (out.real) *out.real = std::strtod(v.c_str(), nullptr);
        break;
    case 7:
        if (const PREFS_ATTRIBUTE_KEY_VALUE* k = FindKeyRow(out.accessor, v.c_str()); k && out.i32) *out.i32 = k->value;
        break;
    case 8:
        if (const PREFS_ATTRIBUTE_KEY_VALUE* k = FindKeyRow(out.accessor, v.c_str()); k && out.keyRow) *out.keyRow = k;
        break;
    case 10:
        if (!out.u32) ProgramError("paramPtr");
        else if (const PREFS_ATTRIBUTE_KEY_VALUE* k = FindKeyRow(GetBooleanAttributeKeys, v.c_str()); k)
            *out.u32 = uint32_t(k->value);
        break;
    default: break;  // 0, 9, 11: a presence test
    }
    return true;
}

// The destination has no type, so it must point to exactly the type listed for the code; any other
// gets a write of the wrong size or kind. Unlike FindXMLParamVA_ARG, an unknown key gives false,
// with the destination untouched.
bool GetAttributeValueFromXML(int typeCode, AttributeKeysAccessor accessor, const char* text, void* destination) {
    if (!text || !destination) return false;
    switch (typeCode) {
    case 1: {
        auto* d = static_cast<std::optional<std::string>*>(destination);
        if (*text) *d = std::string(text);
        else d->reset();
        return true;
    }
    case 3: *static_cast<uint32_t*>(destination) = uint32_t(std::strtoul(text, nullptr, 0)); return true;
    case 4: *static_cast<int32_t*>(destination) = int32_t(std::strtol(text, nullptr, 0)); return true;
    case 5: *static_cast<float*>(destination) = float(std::strtod(text, nullptr)); return true;
    case 6: *static_cast<double*>(destination) = std::strtod(text, nullptr); return true;
    case 7:
        if (const PREFS_ATTRIBUTE_KEY_VALUE* k = FindKeyRow(accessor, text)) {
            *static_cast<int32_t*>(destination) = k->value;
            return true;
        }
        return false;
    case 8:
        if (const PREFS_ATTRIBUTE_KEY_VALUE* k = FindKeyRow(accessor, text)) {
            *static_cast<const PREFS_ATTRIBUTE_KEY_VALUE**>(destination) = k;
            return true;
        }
        return false;
    case 9: *static_cast<int32_t*>(destination) = FourCharCodeFromText(text); return true;
    default: return false;
    }
}

// Works from the descriptor's own key table instead of an accessor. Code 3 differs from the
// function above: it is signed and decimal, so "010" gives 10 here and 8 there.
bool GetXmlAttributeValue(const XML_ATTRIBUTE_DESCRIPTOR* descriptor, const char* text, void* destination) {
    if (!descriptor || !text || !destination) return false;
    switch (descriptor->conversionType) {
    case 1: {
        auto* d = static_cast<std::optional<std::string>*>(destination);
        if (*text) *d = std::string(text);
        else d->reset();
        return true;
    }
    case 3: *static_cast<int32_t*>(destination) = int32_t(std::strtol(text, nullptr, 10)); return true;
    case 7:
        // Exact, case-sensitive comparison; the first equal row wins and rows without a key text
        // are passed over. A null table simply matches nothing.
        for (int32_t i = 0; descriptor->keys && i < descriptor->keyCount; ++i) {
            const XML_ATTRIBUTE_KEY& k = descriptor->keys[i];
            if (k.keyText && std::strcmp(k.keyText, text) == 0) {
                *static_cast<int32_t*>(destination) = k.value;
                return true;
            }
        }
        return false;
    case 9: *static_cast<int32_t*>(destination) = FourCharCodeFromText(text); return true;
    default: return false;
    }
}

namespace {

// The names of levels first..last, each followed by "/"; false when a level is out of range or
// the text would exceed 1023 bytes.
bool JoinLevels(const XML_TREE_LEVEL_PATH* state, int first, int last, std::string& out) {
    // Both ends are included, and the last name gets a slash too: levels a and b give "a/b/".
    if (!state || first < 0 || last >= kXmlTreeLevels || first > last) return false;
    out.clear();
    for (int L = first; L <= last; ++L) {
        out += state->levels[std::size_t(L)].text;
        out += '/';
    }
    return out.size() <= 1023;
}

}  // namespace

// `depth` is the distance from `first` to the last level, not a count: first 0 and depth 1 cover
// two levels, and `path` must then read "a/b/", final slash included. A path that differs gives 0.
int32_t GetXMLPathChildCount(const XML_TREE_LEVEL_PATH* state, int first, int depth, const char* path) {
    std::string joined;
    if (!path || depth < 0 || !JoinLevels(state, first, first + depth, joined) || joined != path) return 0;
    return state->levels[std::size_t(first + depth)].childCount;
}

// Same path rule as GetXMLPathChildCount. The first child also has index 0, so 0 alone does not
// show that the path differed.
int32_t GetXMLPathChildIndex(const XML_TREE_LEVEL_PATH* state, int first, int depth, const char* path) {
    std::string joined;
    if (!path || depth < 0 || !JoinLevels(state, first, first + depth, joined) || joined != path) return 0;
    return state->levels[std::size_t(first + depth)].childIndex;
}

// Meant to be called while the walk state describes a node: it joins the names from `first` to the
// current level with the attribute name, such as "a/b/id". The result is the row number plus one,
// leaving 0 for "none".
int GetXmlAttributeIndex(const XML_ATTRIBUTE_DESCRIPTOR* descriptors, int16_t count, int first,
                         const XML_TREE_LEVEL_PATH* state, const char* attributeName) {
    if (!descriptors || !attributeName || !state) return 0;
    std::string prefix;
    if (!JoinLevels(state, first, state->currentLevel, prefix)) return 0;
    prefix += attributeName;
    for (int16_t i = 0; i < count; ++i) {
        const char* p = descriptors[i].path;
        // Only the length of the built text is compared, so the first row that begins with it
        // wins, and row order matters when one path begins another.
        if (p && std::strncmp(p, prefix.c_str(), prefix.size()) == 0) return i + 1;
    }
    return 0;
}

const char* EscapeXMLStringOutput(char* buffer, const char* text, int mode) {
    // Without a buffer the caller gets its own text back, unescaped.
    if (!buffer) return text;
    buffer[0] = '\0';
    if (!text || !*text) return buffer;
    // A text that is not UTF-8 comes from an older Mac OS Roman source: convert it rather than
    // write bytes that would make the document unreadable.
    std::string utf8 = TextToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    // Going byte by byte is sound in UTF-8, because the bytes of a multibyte character are all
    // 0x80 or more and never equal one of the escaped characters.
    for (char c : utf8) {
        const char* rep = nullptr;
        switch (mode) {
        case 0:
            switch (c) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '\'': rep = "&apos;"; break;
            case '"': rep = "&quot;"; break;
            default: break;
            }
            break;
        // Undoing the escapes once turns "&amp;lt;" into "&lt;", and a second time into "<".
        case 1:
            switch (c) {
            case '&': rep = "&amp;amp;"; break;
            case '<': rep = "&amp;lt;"; break;
            case '>': rep = "&amp;gt;"; break;
            case '\'': rep = "&amp;apos;"; break;
            case '"': rep = "&amp;quot;"; break;
            default: break;
            }
            break;
        case 2:
            if (c == '&') rep = "&amp;";
            break;
        default: break;
        }
        if (rep)
            out += rep;
        else
            out += c;
        // One byte is reserved for the terminator, so at most 16383 bytes fit. In mode 1 an
        // apostrophe takes 10 bytes: 1638 of them (16380) fit, 1639 (16390) do not.
        if (out.size() >= kXmlEscapeBufferSize) return buffer;  // does not fit: left empty
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

// For an attribute id="5" on b, child 2 of the root a, this prints "a 0/b 2/id='5'". The call for
// a node itself ends in "=''", as its name is empty and its value null.
void DefaultProcessAttributes(XML_TREE_LEVEL_PATH* state, const char* name, const char* value) {
    if (!state) return;
    for (int L = 0; L <= state->currentLevel && L < kXmlTreeLevels; ++L) {
        std::printf("%s %d/", state->levels[std::size_t(L)].text.c_str(), state->levels[std::size_t(L)].childIndex);
    }
    std::printf("%s='%s' \n", name ? name : "", value ? value : "");
}

}  // namespace orv
