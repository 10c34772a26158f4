// The cue line: exact form, round trips, texts that need escaping, short and broken lines;
// file-reference texts and letter-hex.
#include <fcntl.h>
#include <unistd.h>

#include "seq_fixture.h"
#include "sequencer/fileref.h"
#include "sequencer/textfield.h"
#include "support/test_support.h"

namespace seqtest {
namespace {

// Checks the text forms a show is stored in: cue lines, letter-hex, line ends and file references,
// plus the file and handle readers beneath them. Most tests write a value, read it back and
// compare, then feed in short or malformed input to fix what is kept and what is refused. Cues
// filled by LineToCue own their texts and are freed through OwnedCue, while cues built from
// literals are not freed. File cues go through FileNameToSpecialCueData, whose first argument
// picks the operation: 3 reads a reference into the cue, 4 writes it as text and 2 frees it.
std::string Line(const THE_SEQ_CUE& cue) {
    std::vector<char> buffer(kListLineBufferSize);
    CueToLine(&cue, buffer.data(), buffer.size());
    return buffer.data();
}

// Frees the texts LineToCue allocated, even when a failed ASSERT leaves the test early. A literal
// must not be put in such a cue, as the destructor would free it.
struct OwnedCue {
    THE_SEQ_CUE cue{};
    ~OwnedCue() { DeleteTheSeqCue(&cue); }
};

TEST(CueLine, ACueWithOnlyACommandAndAStartWritesEveryOtherFieldAsItsDefault) {
    THE_SEQ_CUE cue{};
    cue.Command = 14;
    cue.CueStart = Secs(5);
    // Every field keeps its place even when unset: a null text is written as "*", a number as 0, a
    // time as hours:minutes:seconds:frames. Five seconds therefore reads 0:0:5:0.
    EXPECT_EQ(Line(cue), "0,0,14,0,0,0:0:5:0,0:0:0:0,*,*,0,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(CueLine, EveryFieldRoundTripsIncludingTextsThatNeedEscaping) {
    THE_SEQ_CUE cue{};
    cue.Flags = kCueSelected | kCueWaitPoint;
    cue.DeviceType = 40;
    cue.DeviceID = 3;
    cue.Command = -7;
    cue.Data1 = 1;
    cue.Data2 = 2;
    cue.Data3 = 3;
    cue.Data4 = 4;
    cue.lData5 = 100000;
    cue.lData6 = -100000;
    cue.lData7 = 7;
    cue.lData8 = 2147483647;
    cue.CueStart = ENCODED_SMPTE_FRAME{25, 59, 58, 119};  // past a day: kept as it is
    cue.CueEnd = Secs(3, 7);
    // Gives -20, -9, 2 and so on up to 57: distinct values of both signs, so a swapped entry or a
    // lost sign would show.
    for (int i = 0; i < 8; ++i)
        cue.ExtraData[i] = static_cast<int16_t>(i * 11 - 20);
    cue.SpareData = 9;
    // Each of these texts would break a plain field in its own way: a comma ends the field, a
    // leading asterisk means no text, the escape mark itself appears inside, and a line break ends
    // the record. They are literals, so this cue must not go to DeleteTheSeqCue.
    cue.Comment = const_cast<char*>("Fade, then \"blackout\" — Überblendung");
    cue.Macro_s = const_cast<char*>("*starred text");
    cue.Macro2_s = const_cast<char*>("back\\slash, and \\~mark");
    cue.Macro3_s = const_cast<char*>("two\nlines");
    cue.CueNumber = const_cast<char*>("12.5");

    const std::string line = Line(cue);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    OwnedCue back;
    // The newline is added because the line readers hand over lines ending in one.
    ASSERT_TRUE(LineToCue((line + "\n").c_str(), &back.cue));
    EXPECT_EQ(back.cue.Flags, kCueWaitPoint) << "the selection mark is not kept";
    EXPECT_EQ(back.cue.DeviceType, 40);
    EXPECT_EQ(back.cue.DeviceID, 3);
    EXPECT_EQ(back.cue.Command, -7);
    EXPECT_EQ(back.cue.Data4, 4);
    EXPECT_EQ(back.cue.lData5, 100000);
    EXPECT_EQ(back.cue.lData6, -100000);
    EXPECT_EQ(back.cue.lData7, 7);
    EXPECT_EQ(back.cue.lData8, 2147483647);
    EXPECT_EQ(CompareFrames(&back.cue.CueStart, &cue.CueStart), 0);
    EXPECT_EQ(CompareFrames(&back.cue.CueEnd, &cue.CueEnd), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back.cue.ExtraData[i], cue.ExtraData[i]);
    EXPECT_EQ(back.cue.SpareData, 9);
    EXPECT_STREQ(back.cue.Comment, cue.Comment);
    EXPECT_STREQ(back.cue.Macro_s, cue.Macro_s);
    EXPECT_STREQ(back.cue.Macro2_s, cue.Macro2_s);
    EXPECT_STREQ(back.cue.Macro3_s, cue.Macro3_s);
    EXPECT_STREQ(back.cue.CueNumber, "12.5");
}

TEST(CueLine, PlainTextsKeepThePlainForm) {
    // A text that needs escaping starts with the mark \~, and a comma after it becomes \c. A
    // backslash alone needs no mark. Null and empty both become "*", so an empty text comes back
    // as null.
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {nullptr, "*"}, {"", "*"}, {"Act 1 scene 2", "Act 1 scene 2"}, {"back\\slash", "back\\slash"},
        {"ä ö ü", "ä ö ü"}, {"a,b", "\\~a\\cb"}, {"*x", "\\~*x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeTextField(c.text, 200), c.field) << (c.text != nullptr ? c.text : "(null)");
    // Texts are cut to 200 bytes at a character boundary.
    std::string umlauts(151, 'x');
    for (int i = 0; i < 30; ++i)
        umlauts += "ü";  // two bytes each: 200 would fall inside one
    // 151 bytes of x leave 49 for the umlauts; 24 whole ones take 48, giving 199.
    EXPECT_EQ(EncodeTextField(umlauts.c_str(), 200).size(), 199u);
    EXPECT_EQ(EncodeTextField(std::string(300, 'y').c_str(), 200).size(), 200u);
}

TEST(CueLine, ShortAndBrokenLinesLoadWhatTheyHave) {
    // The expected command and deviceId are -1 where the line does not reach that field or is
    // refused.
    struct Case {
        const char* line;
        bool parsed;
        short command;
        const char* comment;
        short deviceId;
    };
    // A line that stops early still fills the fields it has. An unescaped field starting with an
    // asterisk is no text whatever follows it, so "*Gone" gives null. 99999 becomes 32767, where
    // wrapping to 16 bits would give -31073.
    const Case cases[] = {
        {"x,1,2\n", false, -1, nullptr, -1},                 // not a number: untouched
        {"0,40,5\n", true, 5, nullptr, -1},                   // cut short in the numbers
        {"0,40,5,0,0,0:0:1:0,0:0:0:0,Hello\n", true, 5, "Hello", -1},
        {"0,40,5,0,0,0:0:1:0,0:0:0:0,Hello,*,6\n", true, 5, "Hello", 6},
        {"0,40,5,0,0,0:0:1:0,0:0:0:0,*Gone,*,6,*,*,0,*,*,1,2\n", true, 5, nullptr, 6},
        {"0,40,99999,0,0,0:0:1:0,0:0:0:0,\n", true, 32767, nullptr, -1},  // clamped, not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        OwnedCue cue;
        // None of the lines contains -1, so finding it afterwards proves the field was left
        // untouched.
        cue.cue.Command = -1;
        cue.cue.DeviceID = -1;
        EXPECT_EQ(LineToCue(c.line, &cue.cue), c.parsed);
        EXPECT_EQ(cue.cue.Command, c.command);
        if (c.comment == nullptr)
            EXPECT_EQ(cue.cue.Comment, nullptr);
        else
            EXPECT_STREQ(cue.cue.Comment, c.comment);
        EXPECT_EQ(cue.cue.DeviceID, c.deviceId);
    }
}

TEST(CueLine, DeepCopyOwnsItsTexts) {
    THE_SEQ_CUE source{};
    source.Comment = mystrdup("comment");
    THE_SEQ_CUE copy{};
    // Message 11 copies the first cue into the second, duplicating its texts.
    CueLinkedListMessages(11, reinterpret_cast<char*>(&source), &copy);
    // The two pointers must differ because both cues are deleted below; a shared text would be
    // freed twice.
    ASSERT_NE(copy.Comment, source.Comment);
    EXPECT_STREQ(copy.Comment, "comment");
    DeleteTheSeqCue(&source);
    DeleteTheSeqCue(&copy);
    EXPECT_EQ(copy.Comment, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Letter-hex and lines

TEST(LetterHex, EncodesAndDecodesByteByByte) {
    const unsigned char bytes[3] = {0x00, 0x7F, 0xFF};
    char text[8];
    StructToString(text, bytes, 3);
    // Each byte becomes two letters, high half first, with A to P standing for 0 to 15: 0x7F is 7
    // and 15, so H and P.
    EXPECT_STREQ(text, "AAHPPP");
    unsigned char back[3] = {9, 9, 9};
    StringToStruct("AAHPPP", back, 3);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 3), std::vector<unsigned char>(bytes, bytes + 3));
    unsigned char partial[3] = {9, 9, 9};
    StringToStruct("AAH", partial, 3);
    // The odd third letter fills only the high half of its byte, H giving 0x70, and the byte with
    // no letters keeps its 9.
    EXPECT_EQ(std::vector<unsigned char>(partial, partial + 3), (std::vector<unsigned char>{0x00, 0x70, 9}));
}

TEST(ShowLines, CrLfAndUnterminatedLines) {
    LineReader reader(std::string_view("abc\r\ndef\rtail"));
    std::string line;
    std::vector<std::string> lines;
    while (reader.Next(&line))
        lines.push_back(line);
    // Carriage return and line feed each end a line, so the pair yields an extra empty one. The
    // tail has no line end: it is not delivered, only reported through unterminated.
    EXPECT_EQ(lines, (std::vector<std::string>{"abc\n", "\n", "def\n"}));
    EXPECT_TRUE(reader.unterminated);
    const std::string longText = std::string(20, 'x') + "\r";
    LineReader longLine(longText, 10);
    ASSERT_TRUE(longLine.Next(&line));
    // A limit of 10 leaves room for 8 characters and the newline. The other 12 are dropped, and
    // cut counts the line once, not the characters.
    EXPECT_EQ(line, std::string(8, 'x') + "\n");
    EXPECT_EQ(longLine.cut, 1);
}

// ---------------------------------------------------------------------------------------------
// File references

class FileRefTest : public SequencerTest {};

TEST_F(FileRefTest, ReferencesResolveAtTheStoredPlaceOrInTheShowsMediaFolder) {
    orvtest::TempDir dir;
    const std::string media = dir.str() + "/media";
    std::filesystem::create_directories(media);
    orvtest::WriteFile(media + "/Intro.mov", "x");
    const FILE_SPEC stored = FileSpecFromPath(media + "/Intro.mov");
    const std::string text = FSSpecToString(stored);
    // The form is folder, then ":$", the folder's dirID, "$" and the file name, all in square
    // brackets.
    EXPECT_EQ(text, "[" + media + ":$" + std::to_string(stored.dirID) + "$Intro.mov]");
    FILE_SPEC found;
    ASSERT_EQ(StringToFSSpec(text.c_str(), &found), 0);
    EXPECT_EQ(found.path(), media + "/Intro.mov");

    // With a current show whose folder has "Show Media Library" holding the file, that copy wins.
    const std::string show = dir.str() + "/show";
    std::filesystem::create_directories(show + "/Show Media Library");
    orvtest::WriteFile(show + "/Show Media Library/Intro.mov", "y");
    // My.show is never created; only the folder it names matters for finding the media library.
    SetQuorlaShowFile(FileSpecFromPath(show + "/My.show"));
    ASSERT_EQ(StringToFSSpec(text.c_str(), &found), 0);
    EXPECT_EQ(found.path(), show + "/Show Media Library/Intro.mov");

    // In turn: no file name part, no folder, an empty name, a file that does not exist, a name
    // that would climb out of the folder, and no reference at all.
    for (const char* bad : {"[Media:$1234]", "[$1234$Intro.mov]", "[Media:$1234$]", "[/nowhere:$1$Missing.mov]",
                            "[/tmp:$1$..]", "garbage"}) {
        EXPECT_EQ(StringToFSSpec(bad, &found), -1) << bad;
        // The result still held the last good file before the first bad text, so this shows that a
        // failure clears it.
        EXPECT_TRUE(found.empty());
    }
}

TEST_F(FileRefTest, FileCuesShareOneTextBuffer) {
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.str() + "/a.mov", "a");
    orvtest::WriteFile(dir.str() + "/b.mov", "b");
    THE_SEQ_CUE a{}, b{};
    std::string ta = FSSpecToString(FileSpecFromPath(dir.str() + "/a.mov"));
    std::string tb = FSSpecToString(FileSpecFromPath(dir.str() + "/b.mov"));
    // Operation 3 stores a FILE_SPEC in SpecialCueData and returns null if the reference cannot be
    // resolved.
    ASSERT_NE(FileNameToSpecialCueData(3, &a, ta.data()), nullptr);
    ASSERT_NE(FileNameToSpecialCueData(3, &b, tb.data()), nullptr);
    const char* first = static_cast<const char*>(FileNameToSpecialCueData(4, &a, nullptr));
    // Copied at once, because the next operation 4 overwrites the buffer that first points to.
    const std::string firstText = first;
    const char* second = static_cast<const char*>(FileNameToSpecialCueData(4, &b, nullptr));
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstText, ta);
    std::string missing = "[/nowhere:$1$x.mov]";
    // A reference that fails to resolve must leave the cue's earlier file in place, which the next
    // line reads back.
    EXPECT_EQ(FileNameToSpecialCueData(3, &a, missing.data()), nullptr);
    EXPECT_STREQ(static_cast<const char*>(FileNameToSpecialCueData(4, &a, nullptr)), ta.c_str()) << "unchanged";
    // Operation 2 frees the FILE_SPEC and sets the pointer to null; every cue given a file here
    // needs it.
    FileNameToSpecialCueData(2, &a, nullptr);
    FileNameToSpecialCueData(2, &b, nullptr);
    EXPECT_EQ(a.SpecialCueData, nullptr);
}

TEST_F(FileRefTest, DollarSignsInFoldersAndNamesStayInThePath) {
    // These paths contain pieces shaped like the reference's own separators, such as ":$2$" inside
    // a folder name. The reader has to pick the real dirID part and not the first match.
    orvtest::TempDir dir;
    for (const std::string& rel : {std::string("pay$day/clip.mov"), std::string("a$1$b/c:$2$/x.mov"),
                                   std::string("plain/cost$5.mov"), std::string("x:$3$y/$$.mov")}) {
        const std::string path = dir.str() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        orvtest::WriteFile(path, "m");
        const std::string text = FSSpecToString(FileSpecFromPath(path));
        FILE_SPEC found;
        ASSERT_EQ(StringToFSSpec(text.c_str(), &found), 0) << text;
        EXPECT_EQ(found.path(), path);
    }
}

TEST_F(FileRefTest, ReferencesInDeepFoldersKeepTheirWholePath) {
    // Folders of 200 to 3,000 bytes: the text written for the cue reads back to the same file.
    for (const std::size_t depth : {200u, 600u, 3000u}) {
        orvtest::TempDir dir;
        // Grows by 101 bytes a turn until the depth is reached. Components of 100 characters stay
        // under the usual 255-byte limit for one name, so only the whole path gets long.
        std::string folder = dir.str();
        while (folder.size() < depth) folder += "/" + std::string(100, 'f');
        std::filesystem::create_directories(folder);
        orvtest::WriteFile(folder + "/clip.mov", "m");
        THE_SEQ_CUE cue{};
        std::string reference = FSSpecToString(FileSpecFromPath(folder + "/clip.mov"));
        ASSERT_NE(FileNameToSpecialCueData(3, &cue, reference.data()), nullptr) << depth;
        // Taken as a copy, so that the text does not depend on the shared buffer when it is read
        // into the second cue.
        std::string written = static_cast<const char*>(FileNameToSpecialCueData(4, &cue, nullptr));
        EXPECT_EQ(written, reference) << depth;
        THE_SEQ_CUE back{};
        ASSERT_NE(FileNameToSpecialCueData(3, &back, written.data()), nullptr) << depth;
        // Comparing the stored folder itself shows that nothing was cut on the way in, which
        // matching texts alone might hide.
        EXPECT_EQ(static_cast<const FILE_SPEC*>(back.SpecialCueData)->folder, folder);
        FileNameToSpecialCueData(2, &cue, nullptr);
        FileNameToSpecialCueData(2, &back, nullptr);
    }
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

TEST(TextFiles, ReadLinesWriteTextsAndReadBlocks) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/t.txt";
    orvtest::WriteFile(path, "abc\r\ndef\r");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[16];
    std::vector<std::string> lines;
    int result = 0;
    // Returns 0 for each line and kEndOfFile once none is left, with line ends turned into
    // newlines as LineReader does.
    while ((result = FSReadLine(fd, sizeof buf, buf)) == 0)
        lines.emplace_back(buf);
    EXPECT_EQ(lines, (std::vector<std::string>{"abc\n", "\n", "def\n"}));
    EXPECT_EQ(result, kEndOfFile);
    char block[3] = {};
    // The loop has left the descriptor at the end of the file, so the block has to be found by the
    // offset argument, not the current position.
    EXPECT_EQ(FSReadBlock(fd, 4, 3, block), 0);
    EXPECT_EQ(std::string(block, 3), "\nde");  // bytes 4..6
    // The file has nine bytes, so only one remains at offset 8; a block that cannot be filled
    // counts as end of file.
    EXPECT_EQ(FSReadBlock(fd, 8, 4, block), kEndOfFile);
    ::close(fd);

    const int out = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    // A format that produces no text is reported as -1, like the null string below. Neither writes
    // anything, as the file's final content confirms.
    EXPECT_EQ(PrintFSString(out, "%s", ""), -1);
    EXPECT_EQ(PrintFSString(out, "%d-%s", 7, "x"), 0);
    EXPECT_EQ(WriteFSChar(out, '!'), 0);
    EXPECT_EQ(WriteFSString(out, nullptr), -1);
    ::close(out);
    EXPECT_EQ(orvtest::ReadFile(path), "7-x!");

    TEXTFROMHANDLE text{"one\rtwo", 0, 0};
    EXPECT_STREQ(fgetsFromHandle(buf, sizeof buf, &text), "one\n");
    // Unlike LineReader and its dropped tail, this reader returns a last line without a line end,
    // and adds no newline to it.
    EXPECT_STREQ(fgetsFromHandle(buf, sizeof buf, &text), "two") << "a resource's last line is read";
    EXPECT_EQ(fgetsFromHandle(buf, sizeof buf, &text), nullptr);
    // The end is flagged once a read has returned null.
    EXPECT_EQ(text.endOfData, 1);
}

}  // namespace
}  // namespace seqtest
