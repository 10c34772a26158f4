/*
 * Checks how XML documents are loaded, searched by path, converted to typed values, walked node by
 * node, escaped and written back. Each test puts its documents in a temporary folder that the
 * fixture makes the application folder, then reads them through a row of the preferences store.
 * Searches run on the tree that row keeps, while walks and document owners are plain functions
 * called back with the row or its walk state. Because the store and the folders are global, the
 * store is emptied before and after each test, and callbacks report through file-level variables
 * or the walk state's user pointer.
 */
#include "core/xmldoc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

class XmlDocTest : public ::testing::Test {
protected:
    // The folders must be set before anything is loaded, since the store looks for testXML.xml and
    // the other documents in them. googletest builds a new fixture per test, so each one gets its
    // own folder.
    void SetUp() override {
        SetApplicationFolders(dir.str(), (dir.path() / "res").string());
        ResetPreferencesStore();
    }
    void TearDown() override { ResetPreferencesStore(); }

    // Loads `xml` as document 500 and keeps its tree for searching.
    APP_PREFS_FILES* Load(const std::string& xml) {
        // The file is replaced and the store reset before loading, so a tree from an earlier call
        // cannot answer the next search. Option 2 keeps the tree on the row after the load, and
        // the null owner means nobody is called. A row from an earlier Load should not be used
        // after this.
        orvtest::WriteFile(dir.path() / "testXML.xml", xml);
        ResetPreferencesStore();
        LoadXMLPrefs(0, 2, kPrefsTestXML, nullptr);
        return FindPrefsFilesFromID(kPrefsTestXML);
    }

    orvtest::TempDir dir;
};

TEST_F(XmlDocTest, PathSearchCases) {
    const std::string serial = "<prefs><customserial><device index=\"2\" name=\"A\"/></customserial></prefs>";
    const std::string preset = "<prefs><preset index=\"0\"/><preset index=\"1\"><string>a &amp; b</string></preset></prefs>";
    // The leading comment puts a node ahead of the root, and the three devices cover an index that
    // is not a number, a negative one and none at all.
    const std::string mixed =
        "<!-- saved by hand --><prefs>\n  <empty/>\n  <s>first</s><s>second</s><m>a<i/>b</m>"
        "<device index=\"x7\"/><device index=\"-4\" n=\"neg\"/><device><z>no index</z></device></prefs>";
    struct Case {
        const char* what;
        const std::string* doc;
        std::vector<XmlPathArg> path;
        bool found;
        const char* value;  // read with type code 2, when found
    };
    // A number in a path counts from 0 among elements of the same name, so {"s", 1} is the second
    // <s>. XmlByAttribute compares the index attribute instead: the serial document has a single
    // device, found with 2 because its attribute says 2. The last part may name an attribute or an
    // element. An element's value joins its children in order, a child element giving its name,
    // hence "a" + "i" + "b" = "aib".
    const Case cases[] = {
        {"attribute of the element chosen by attribute", &serial,
         {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", 2), {"name", 0}}, true, "A"},
        {"no element with that index attribute", &serial,
         {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", 3), {"name", 0}}, false, nullptr},
        {"element present; its value is its child's name", &serial, {{"prefs", 0}, {"customserial", 0}}, true, "device"},
        {"element missing", &serial, {{"prefs", 0}, {"missing", 0}}, false, nullptr},
        {"missing attribute", &serial, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", 2), {"nope", 0}}, false, nullptr},
        {"two levels short", &serial, {{"prefs", 0}, {"customserial", 0}, {"a", 0}, {"b", 0}}, false, nullptr},
        {"entity in element text", &preset, {{"prefs", 0}, XmlByAttribute("preset", 1), {"string", 0}}, true, "a & b"},
        {"by attribute 0 also matches", &preset, {{"prefs", 0}, XmlByAttribute("preset", 0)}, true, ""},
        {"empty element", &mixed, {{"prefs", 0}, {"empty", 0}}, true, ""},
        {"second of a name", &mixed, {{"prefs", 0}, {"s", 1}}, true, "second"},
        {"third of a name", &mixed, {{"prefs", 0}, {"s", 2}}, false, nullptr},
        {"mixed content", &mixed, {{"prefs", 0}, {"m", 0}}, true, "aib"},
        {"root after a comment", &mixed, {{"prefs", XML_INDEX_SKIP_ROOT_COMMENTS}, {"s", 0}}, true, "first"},
        {"non-numeric index attribute reads 0", &mixed, {{"prefs", 0}, XmlByAttribute("device", 0), {"index", 0}}, true, "x7"},
        {"negative index attribute", &mixed, {{"prefs", 0}, XmlByAttribute("device", -4), {"n", 0}}, true, "neg"},
        {"wrong root", &mixed, {{"other", 0}}, false, nullptr},
    };
    for (const Case& c : cases) {
        APP_PREFS_FILES* row = Load(*c.doc);
        ASSERT_NE(row, nullptr);
        // A search without a tree also returns false, so the cases that expect "not found" would
        // pass for the wrong reason if loading had failed.
        ASSERT_NE(row->xmlTree, nullptr) << c.what;
        // The marker text shows whether a failed search wrote to the destination; it must still be
        // there afterwards.
        char buf[64] = "unchanged";
        bool found = false;
        // The length of a braced list is fixed in the source, so each path length needs its own
        // call. A case with five or more parts needs a new branch here: without one no search runs
        // and found stays false.
        switch (c.path.size()) {
        case 1: found = FindXMLParamVA_ARG(row, {c.path[0]}, 2, XmlOutBuffer(buf, sizeof buf)); break;
        case 2: found = FindXMLParamVA_ARG(row, {c.path[0], c.path[1]}, 2, XmlOutBuffer(buf, sizeof buf)); break;
        case 3: found = FindXMLParamVA_ARG(row, {c.path[0], c.path[1], c.path[2]}, 2, XmlOutBuffer(buf, sizeof buf)); break;
        case 4:
            found = FindXMLParamVA_ARG(row, {c.path[0], c.path[1], c.path[2], c.path[3]}, 2, XmlOutBuffer(buf, sizeof buf));
            break;
        }
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_STREQ(buf, c.found ? c.value : "unchanged") << c.what;
    }
}

TEST_F(XmlDocTest, TypeCodesConvertTheFoundText) {
    APP_PREFS_FILES* row = Load(
        "<prefs><hex>0x10</hex><oct>010</oct><neg>-7</neg><real>2.5</real><on>YES</on><off>off</off><maybe>Maybe</maybe>"
        "<long>abcdef</long><blank></blank></prefs>");
    // Number texts choose their base by prefix, as in C: "0x10" is 16 and "010" is octal, so 8.
    uint32_t u = 0;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"hex", 0}}, 3, XmlOutUnsigned(&u)));
    EXPECT_EQ(u, 16u);
    int32_t i = 0;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"oct", 0}}, 4, XmlOutSigned(&i)));
    EXPECT_EQ(i, 8);
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"neg", 0}}, 4, XmlOutSigned(&i)));
    EXPECT_EQ(i, -7);
    double d = 0;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"real", 0}}, 6, XmlOutDouble(&d)));
    EXPECT_EQ(d, 2.5);
    // 9 is neither boolean value, so both a write and the lack of one can be seen.
    uint32_t b = 9;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"on", 0}}, 10, XmlOutBoolean(&b)));
    EXPECT_EQ(b, 1u);
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"off", 0}}, 10, XmlOutBoolean(&b)));
    EXPECT_EQ(b, 0u);
    b = 9;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"maybe", 0}}, 10, XmlOutBoolean(&b)));
    EXPECT_EQ(b, 9u);  // not a boolean text: unchanged, still found
    // The result of a path search tells whether the path exists, not whether its text could be
    // converted. "Maybe" is no key, so the call returns true and leaves 77 in place.
    int32_t key = 77;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"maybe", 0}}, 7, XmlOutKeyValue(GetBooleanAttributeKeys, &key)));
    EXPECT_EQ(key, 77);
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"on", 0}}, 7, XmlOutKeyValue(GetBooleanAttributeKeys, &key)));
    EXPECT_EQ(key, 1);
    // Code 8 hands back a pointer to the matching row of the key table, where code 7 copies the
    // row's value.
    const PREFS_ATTRIBUTE_KEY_VALUE* keyRow = nullptr;
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"off", 0}}, 8, XmlOutKeyRow(GetBooleanAttributeKeys, &keyRow)));
    ASSERT_NE(keyRow, nullptr);
    EXPECT_STREQ(keyRow->keyText, "off");
    // Three outcomes are kept apart: text replaces the old value, an element that is present but
    // empty clears the optional, and a missing element leaves it alone.
    std::optional<std::string> text = std::string("old");
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"long", 0}}, 1, XmlOutNewText(&text)));
    EXPECT_EQ(text, "abcdef");
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"blank", 0}}, 1, XmlOutNewText(&text)));
    EXPECT_FALSE(text.has_value());
    text = std::string("kept");
    EXPECT_FALSE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"gone", 0}}, 1, XmlOutNewText(&text)));
    EXPECT_EQ(text, "kept");
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc" and still
    // counts as found.
    char small[4];
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"long", 0}}, 2, XmlOutBuffer(small, sizeof small)));
    EXPECT_STREQ(small, "abc");
    // A missing destination is a caller's mistake: reported, nothing written, no crash.
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"hex", 0}}, 3));
    // Code 11 needs no destination: the result alone answers whether the path exists.
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"prefs", 0}, {"hex", 0}}, 11));
    // No document held: nothing found.
    EXPECT_FALSE(FindXMLParamVA_ARG(FindPrefsFilesFromID(kPrefsTestSaveXML), {{"prefs", 0}}, 11));
}

TEST_F(XmlDocTest, AttributeConversions) {
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    double d = 0;
    std::optional<std::string> s;
    // The same conversions without a document. Here the result does depend on the text: a key that
    // is not in the table gives false.
    EXPECT_TRUE(GetAttributeValueFromXML(3, nullptr, "0xFF", &u));
    EXPECT_EQ(u, 255u);
    EXPECT_TRUE(GetAttributeValueFromXML(4, nullptr, "-12", &i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(GetAttributeValueFromXML(5, nullptr, "0.25", &f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(GetAttributeValueFromXML(6, nullptr, "1e2", &d));
    EXPECT_EQ(d, 100.0);
    EXPECT_TRUE(GetAttributeValueFromXML(1, nullptr, "txt", &s));
    EXPECT_EQ(s, "txt");
    // Code 9 packs four characters with the first in the top byte: 'R' 'F' 'B' 'D' are 0x52, 0x46,
    // 0x42 and 0x44.
    EXPECT_TRUE(GetAttributeValueFromXML(9, nullptr, "RFBD", &i));
    EXPECT_EQ(i, 0x52464244);
    // Code 2 works in a path search but is refused here, where the destination is a bare address
    // with no buffer size.
    EXPECT_FALSE(GetAttributeValueFromXML(2, nullptr, "x", &i));
    EXPECT_FALSE(GetAttributeValueFromXML(7, GetBooleanAttributeKeys, "Yes", &i));  // keys are case-sensitive
    EXPECT_TRUE(GetAttributeValueFromXML(7, GetBooleanAttributeKeys, "yes", &i));
    EXPECT_EQ(i, 1);
    // Characters are signed bytes: 0xFF counts as -1 in the top byte.
    EXPECT_EQ(FourCharCodeFromText("\xFF" "abc"), -1 * (1 << 24) + 0x616263);
    // 0xE9 as a signed byte is -23, so it borrows from the byte above: 0x61000000 - 0x170000 +
    // 0x6263 = 0x60E96263. The literal is split because b and c are hex digits and would otherwise
    // be read as part of the \x escape.
    EXPECT_EQ(FourCharCodeFromText("a\xE9" "bc"), 0x61000000 - 23 * 65536 + 0x6263);

    // Each descriptor row holds a path, a type code in its third field, and for code 7 its own
    // keys with their count. The calls below pass the row directly, so the path plays no part in
    // choosing it. The row with code 4 is refused, although GetAttributeValueFromXML accepts that
    // code.
    static const XML_ATTRIBUTE_KEY kinds[] = {{"rgb", 3}, {"rgbw", 4}};
    const XML_ATTRIBUTE_DESCRIPTOR table[] = {
        {"Fixture/pixel/kind", 0, 7, kinds, 2},
        {"Fixture/pixel/count", 0, 3, nullptr, 0},
        {"Fixture/name", 0, 1, nullptr, 0},
        {"Fixture/code", 0, 9, nullptr, 0},
        {"Fixture/other", 0, 4, nullptr, 0},
    };
    EXPECT_TRUE(GetXmlAttributeValue(&table[0], "rgbw", &i));
    EXPECT_EQ(i, 4);
    EXPECT_FALSE(GetXmlAttributeValue(&table[0], "cmy", &i));
    EXPECT_TRUE(GetXmlAttributeValue(&table[1], "12", &i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(GetXmlAttributeValue(&table[2], "", &s));
    EXPECT_FALSE(s.has_value());
    EXPECT_TRUE(GetXmlAttributeValue(&table[3], "ABCD", &i));
    EXPECT_EQ(i, 0x41424344);
    EXPECT_FALSE(GetXmlAttributeValue(&table[4], "1", &i));
}

struct WalkRecord {
    std::vector<std::string> lines;
    const XML_ATTRIBUTE_DESCRIPTOR* table = nullptr;
    std::vector<int> descriptorHits;
    std::vector<int32_t> pixelIndexes;
};
// RecordWalk reaches the test's record through this pointer. It must be set before LoadXMLFile and
// is cleared after it, because the record is a local of the test.
WalkRecord* gWalk = nullptr;

// The walk calls this once for a node, with an empty name, and then once for each of its
// attributes. The line spells out the levels from the root to the current node as
// text[index/count], for example "Fixture[0/1]pixel[1/3] x=2" for the second pixel's attribute.
void RecordWalk(XML_TREE_LEVEL_PATH* state, const char* name, const char* value) {
    std::string line;
    for (int L = 0; L <= state->currentLevel; ++L) {
        line += state->levels[L].text + "[" + std::to_string(state->levels[L].childIndex) + "/" +
                std::to_string(state->levels[L].childCount) + "]";
    }
    if (*name) {
        line += std::string(" ") + name + "=" + value;
        // Lookups are made for attributes one level below the root only, so the root's own name
        // attribute adds no hit.
        if (state->currentLevel == 1) gWalk->descriptorHits.push_back(GetXmlAttributeIndex(gWalk->table, 3, 0, state, name));
        if (GetXMLPathChildIndex(state, 0, 1, "Fixture/pixel/") >= 0 && state->currentLevel == 1 &&
            state->levels[1].text == "pixel")
            gWalk->pixelIndexes.push_back(GetXMLPathChildIndex(state, 0, 1, "Fixture/pixel/"));
    }
    gWalk->lines.push_back(line);
}

TEST_F(XmlDocTest, WalkVisitsEveryNodeAndAttributeInOrder) {
    orvtest::WriteFile(dir.path() / "testXML.xml",
                       "<Fixture name=\"bar\"><pixel x=\"1\" kind=\"rgb\"/><pixel x=\"2\"/><note>hi</note></Fixture>");
    const XML_ATTRIBUTE_DESCRIPTOR table[] = {
        {"Fixture/pixel/kind", 0, 7, nullptr, 0}, {"Fixture/pixel/x", 0, 3, nullptr, 0}, {"Fixture/name", 0, 1, nullptr, 0}};
    WalkRecord rec;
    rec.table = table;
    gWalk = &rec;
    EXPECT_TRUE(LoadXMLFile(kPrefsTestXML, RecordWalk));
    gWalk = nullptr;
    // Parents come before their children, and attributes before child nodes. Index and count cover
    // all siblings whatever their name, so the pixels are 0 and 1 of 3 and the note is 2 of 3.
    // Text is a node of its own, one level down.
    const std::vector<std::string> expected = {
        "Fixture[0/1]",
        "Fixture[0/1] name=bar",
        "Fixture[0/1]pixel[0/3]",
        "Fixture[0/1]pixel[0/3] x=1",
        "Fixture[0/1]pixel[0/3] kind=rgb",
        "Fixture[0/1]pixel[1/3]",
        "Fixture[0/1]pixel[1/3] x=2",
        "Fixture[0/1]note[2/3]",
        "Fixture[0/1]note[2/3]hi[0/1]",
    };
    EXPECT_EQ(rec.lines, expected);
    // Descriptor indexes count from 1: the attributes arrive as x, kind, x, and x is the second
    // row of the table.
    EXPECT_EQ(rec.descriptorHits, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(rec.pixelIndexes, (std::vector<int32_t>{0, 0, 1}));
    APP_PREFS_FILES* row = FindPrefsFilesFromID(kPrefsTestXML);
    EXPECT_EQ(row->walkState.currentLevel, 0);
    EXPECT_NE(row->xmlTree, nullptr);  // kept until the next load
    // Level 0 still describes the root once the walk is over, so its count can be read; a path
    // that does not match gives 0.
    EXPECT_EQ(GetXMLPathChildCount(&row->walkState, 0, 0, "Fixture/"), 1);
    EXPECT_EQ(GetXMLPathChildCount(&row->walkState, 0, 0, "Other/"), 0);
    EXPECT_EQ(GetXMLPathChildCount(&row->walkState, 8, 5, "x/"), 0);  // past the last level
}

// Counts through the user pointer, so whoever starts a walk must first point userData at an int
// that outlives it.
void CountCalls(XML_TREE_LEVEL_PATH* state, const char*, const char*) { ++*static_cast<int*>(state->userData); }

TEST_F(XmlDocTest, DocumentsDeeperThanTheWalkStateAreRefused) {
    // Builds one chain of elements, <l0><l1>...</l1></l0>, with no text or attributes, so a full
    // walk makes exactly one call per level.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<l" + std::to_string(i) + ">";
        for (int i = depth - 1; i >= 0; --i) s += "</l" + std::to_string(i) + ">";
        return s;
    };
    // The deepest document that fits, the first that does not, and one far beyond the limit.
    for (int depth : {kXmlTreeLevels, kXmlTreeLevels + 1, 300}) {
        orvtest::WriteFile(dir.path() / "testXML.xml", nested(depth));
        ResetPreferencesStore();
        int calls = 0;
        APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestXML);
        // LoadXMLFile walks with the row's own state, so the counter is attached after the reset
        // and before the load.
        row->walkState.userData = &calls;
        testing::internal::CaptureStdout();
        bool ok = LoadXMLFile(kPrefsTestXML, CountCalls);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, depth <= kXmlTreeLevels) << depth;
        // A document that is too deep is refused before the walk starts: the callback sees
        // nothing, not the first levels.
        EXPECT_EQ(calls, depth <= kXmlTreeLevels ? depth : 0) << depth;
    }
    // The walk itself never steps past its last level, even on a tree it is handed directly.
    orvtest::WriteFile(dir.path() / "testXML.xml", nested(12));
    ResetPreferencesStore();
    LoadXMLPrefs(0, 2, kPrefsTestXML, nullptr);
    APP_PREFS_FILES* row = FindPrefsFilesFromID(kPrefsTestXML);
    ASSERT_NE(row->xmlTree, nullptr);
    int calls = 0;
    XML_TREE_LEVEL_PATH state;
    state.callback = CountCalls;
    state.userData = &calls;
    // Called directly, the walk has no depth check ahead of it. It reports every level the state
    // can hold, then returns false at the next one.
    EXPECT_FALSE(WalkChildTree(&state, row->xmlTree->children));
    EXPECT_EQ(calls, kXmlTreeLevels);
    // A search of a deep document stops at the last level as well.
    EXPECT_FALSE(FindXMLParamVA_ARG(row, {{"l0", 0}, {"l1", 0}, {"l2", 0}, {"l3", 0}, {"l4", 0}, {"l5", 0}, {"l6", 0},
                                          {"l7", 0}, {"l8", 0}, {"l9", 0}, {"l10", 0}},
                                    11));
    // The ten parts l0 to l9 fill the levels, so this is the longest path that can be found,
    // although l10 exists in the document.
    EXPECT_TRUE(FindXMLParamVA_ARG(row, {{"l0", 0}, {"l1", 0}, {"l2", 0}, {"l3", 0}, {"l4", 0}, {"l5", 0}, {"l6", 0},
                                         {"l7", 0}, {"l8", 0}, {"l9", 0}},
                                   11));
}

TEST_F(XmlDocTest, EscapingModes) {
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    };
    // Mode 0 escapes all five special characters. Mode 1 escapes the result once more, so "<"
    // becomes "&lt;" and then "&amp;lt;". Mode 2 touches the ampersand only.
    const Case cases[] = {
        {"a<b", 0, "a&lt;b"},
        {"a<b", 1, "a&amp;lt;b"},
        {"a<b", 2, "a<b"},
        {"a<b", 7, "a<b"},
        {"&<>'\"", 0, "&amp;&lt;&gt;&apos;&quot;"},
        {"&<>'\"", 1, "&amp;amp;&amp;lt;&amp;gt;&amp;apos;&amp;quot;"},
        {"&<>'\"", 2, "&amp;<>'\""},
        {"", 0, ""},
        {"caf\xC3\xA9", 0, "caf\xC3\xA9"},
        {"caf\x8E <", 0, "caf\xC3\xA9 &lt;"},  // Mac OS Roman in: converted, then escaped
    };
    char buffer[kXmlEscapeBufferSize];
    for (const Case& c : cases) {
        EXPECT_STREQ(EscapeXMLStringOutput(buffer, c.text, c.mode), c.expected) << c.text << " mode " << c.mode;
    }
    EXPECT_STREQ(EscapeXMLStringOutput(buffer, nullptr, 0), "");
    // Exactly fitting, and one byte too long.
    std::string fits(kXmlEscapeBufferSize - 1, 'x');
    EXPECT_EQ(std::string(EscapeXMLStringOutput(buffer, fits.c_str(), 0)), fits);
    // Each "&" grows to the five characters of "&amp;", so size / 5 + 1 of them always overflow: a
    // size of 1000 would give 201 * 5 = 1005. The result is then empty, not cut short, so no half
    // entity can reach a document.
    std::string amps(kXmlEscapeBufferSize / 5 + 1, '&');
    EXPECT_STREQ(EscapeXMLStringOutput(buffer, amps.c_str(), 0), "");
}

int gOwnerCalls = 0;
bool gOwnerSawTree = false;
std::string gOwnerValue;

// The tree is there for the length of this call only when the load does not ask to keep it, so the
// value is copied out to a global.
long ReadingOwner(short message, APP_PREFS_FILES* row) {
    if (message != kXmlOwnerRead) return 0;
    ++gOwnerCalls;
    gOwnerSawTree = row->xmlTree != nullptr;
    std::optional<std::string> v;
    FindXMLParamVA_ARG(row, {{"prefs", 0}, {"name", 0}}, 1, XmlOutNewText(&v));
    gOwnerValue = v.value_or("");
    return 0;
}

// The row tells the owner what to write: documentHeader asks for the declaration and the root
// element around the content, and escapeMode is passed on to the escaping. The stream belongs to
// the caller, so it is not closed here.
long WritingOwner(short message, APP_PREFS_FILES* row) {
    if (message != kXmlOwnerWrite || !row->writeStream) return 0;
    ++gOwnerCalls;
    char buffer[kXmlEscapeBufferSize];
    if (row->documentHeader) std::fprintf(row->writeStream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n");
    std::fprintf(row->writeStream, "<name>%s</name>\n", EscapeXMLStringOutput(buffer, "R&D <live>", row->escapeMode));
    if (row->documentHeader) std::fprintf(row->writeStream, "</prefs>\n");
    return 0;
}

TEST_F(XmlDocTest, OwnersReadAndWriteTheirDocuments) {
    gOwnerCalls = 0;
    EXPECT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, WritingOwner));
    EXPECT_EQ(gOwnerCalls, 1);
    fs::path file = dir.path() / "testSaveXML.xml";
    EXPECT_EQ(orvtest::ReadFile(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n<name>R&amp;D &lt;live&gt;</name>\n</prefs>\n");
    // The stream is open only while the owner writes; the row must not keep a pointer to it after
    // the save.
    EXPECT_EQ(FindPrefsFilesFromID(kPrefsTestSaveXML)->writeStream, nullptr);

    // Reading the saved file back shows that escaping and parsing undo each other.
    gOwnerCalls = 0;
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, ReadingOwner);
    EXPECT_EQ(gOwnerCalls, 1);
    EXPECT_TRUE(gOwnerSawTree);
    EXPECT_EQ(gOwnerValue, "R&D <live>");
    EXPECT_EQ(FindPrefsFilesFromID(kPrefsTestSaveXML)->xmlTree, nullptr);  // not kept without option 2

    // Broken or missing documents never reach the owner.
    gOwnerCalls = 0;
    // The closing tags do not match, which sets parseError. Removing the file and loading again
    // clears it: a missing document is not a parse error.
    orvtest::WriteFile(file, "<prefs><name>x</prefs>");
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, ReadingOwner);
    EXPECT_EQ(FindPrefsFilesFromID(kPrefsTestSaveXML)->parseError, 1);
    fs::remove(file);
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, ReadingOwner);
    EXPECT_EQ(FindPrefsFilesFromID(kPrefsTestSaveXML)->parseError, 0);
    EXPECT_EQ(gOwnerCalls, 0);
    LoadXMLPrefs(0, 0, 23, ReadingOwner);
    EXPECT_FALSE(SaveXMLPrefs(0, 0, 25, WritingOwner));
    EXPECT_EQ(gOwnerCalls, 0);

    // No owner, or a shipped read-only document: nothing is written.
    orvtest::WriteFile(file, "<prefs/>");
    // The old content must survive, so a save has to turn down a null owner before it opens the
    // file for writing, which would empty it.
    EXPECT_FALSE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, nullptr));
    EXPECT_EQ(orvtest::ReadFile(file), "<prefs/>");
    orvtest::WriteFile(dir.path() / "FixtureTypes.xml", "<Fixtures/>");
    EXPECT_FALSE(SaveXMLPrefs(0, 0, kPrefsFixtureTypesExternal, WritingOwner));
    EXPECT_EQ(orvtest::ReadFile(dir.path() / "FixtureTypes.xml"), "<Fixtures/>");
    EXPECT_EQ(gOwnerCalls, 0);

    // A folder that cannot be written: false, and the owner is not asked.
    SetApplicationFolders((dir.path() / "gone").string(), (dir.path() / "res").string());
    EXPECT_FALSE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, WritingOwner));
    EXPECT_EQ(gOwnerCalls, 0);
}

}  // namespace
