/*
 * Checks the program's logs, which sit in one table shared by the whole process, so tests first
 * clear the log they use or compare with a value taken beforehand. A message is formatted, split
 * at line ends, stamped and stored, and CopyLogLines reads it back, newest first from a ring log
 * and oldest first from a list log. Later tests follow the lines into files, both those dumped on
 * request and those kept up to date between StartLogFiles and StopLogFiles. List logs cannot be
 * cleared, so filling them is left to child processes.
 */
#include "core/logs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/log_files.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// findLog gives null for an id without a log, so pass only ids from the table.
std::vector<std::string> Lines(unsigned long id) { return CopyLogLines(findLog(id)); }

// A line feed ends a line rather than starting a new one: "a\n\nb\n" gives "a", "" and "b", with
// no empty piece at the end. Text after the last line feed is kept as a line too.
std::vector<std::string> SplitFileLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(LogTableTest, NineLogsAsConfigured) {
    struct Row {
        uint32_t id;
        const char* name;
        uint32_t kind;
        uint32_t capacity;
        bool clearable;
        // What stands before the message. The tests below show 0 giving no stamp, 1 a number with
        // two decimals, and 6 the date, time and line counter.
        uint32_t stamps;
    };
    const Row rows[] = {
        {10, "startup", kLogKindList, 3000, false, 1},  {11, "bonjour", kLogKindRing, 200, false, 1},
        {200, "video input", kLogKindList, 200, false, 0}, {100, "smpte", kLogKindRing, 200, true, 0},
        {302, "gl debug", kLogKindRing, 200, false, 1}, {410, "copy test", kLogKindRing, 200, false, 1},
        {250, "commands", kLogKindRing, 200, false, 7}, {400, "orvws", kLogKindRing, 1000, true, 6},
        {12, "js", kLogKindRing, 3000, true, 1},
    };
    // Must stop the test on a mismatch, because the loop indexes rows by the size of theLogs.
    ASSERT_EQ(theLogs.size(), std::size(rows));
    for (std::size_t i = 0; i < theLogs.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(theLogs[i].id, rows[i].id);
        EXPECT_STREQ(theLogs[i].name, rows[i].name);
        EXPECT_EQ(theLogs[i].storageKind, rows[i].kind);
        EXPECT_EQ(theLogs[i].capacity, rows[i].capacity);
        EXPECT_EQ((theLogs[i].flags.load() & kLogFlagClearable) != 0, rows[i].clearable);
        EXPECT_EQ(theLogs[i].stampOptions, rows[i].stamps);
        // findLog returns the table entry itself, not a copy, so a change made through the pointer
        // is seen everywhere.
        EXPECT_EQ(findLog(rows[i].id), &theLogs[i]);
    }
    // An id constant may exist without a log behind it.
    EXPECT_EQ(findLog(kLogGLTiming), nullptr);
    EXPECT_EQ(theShownLogID.load(), 10u);

    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetLogTypeKeysAutoInit(0, &count);
    // The lookups below walk count entries, so a wrong count ends the test here.
    ASSERT_EQ(count, 9u);
    EXPECT_EQ(GetLogTypeKeysAutoInit(0, &count), keys) << "built once and kept";
    EXPECT_STREQ(GetAtrributeValueStringFromValue(keys, count, 400), "orvws");
    EXPECT_STREQ(GetControllerValueStringFromValue(keys, count, 200), "video input");
    EXPECT_EQ(GetAtributeKeyFromKeyString(keys, count, "js")->value, 12);
}

TEST(LogWriteTest, WithoutTheWriteBitNothingHappens) {
    ONE_LOG* log = findLog(kLogSMPTE);
    clearLog(kLogSMPTE);
    // Compared with its earlier value rather than with a fixed number, so lines logged by other
    // tests do not matter.
    const uint32_t before = log->lineCounter;
    printToLog(0, kLogSMPTE, 0, 0, "dropped %d", 1);
    printToLog(kLogClearFirst, kLogSMPTE, 0, 0, "dropped %d", 2);
    EXPECT_EQ(log->lineCounter, before);
    EXPECT_TRUE(Lines(kLogSMPTE).empty());
    printToLog(kLogWrite, 9999, 0, 0, "no such log");  // must simply do nothing
    writeLogToFile(9999);
}

TEST(LogWriteTest, LinesAreSplitAtLineEndsAndBlankPiecesDropped) {
    clearLog(kLogSMPTE);
    // "\r\n" counts as one line end. The blank that starts a line goes before the first piece
    // only, so "second" and "third" are stored without it. The arguments 3 and 4 do not appear in
    // the text.
    printToLog(kLogWrite, kLogSMPTE, 3, 4, "first\n\nsecond\r\nthird\n");
    printToLog(kLogWrite, kLogSMPTE, 0, 0, "single");
    // No stamps: the line is one blank and the message. Ring logs read newest first.
    EXPECT_EQ(Lines(kLogSMPTE), (std::vector<std::string>{" single", "third", "second", " first"}));
}

TEST(LogWriteTest, StampsFollowTheLogsOptions) {
    clearLog(kLogOrvws);
    ONE_LOG* orvws = findLog(kLogOrvws);
    printToLog(kLogWrite, kLogOrvws, 0, 0, "hello %s", "web");
    const std::string line = Lines(kLogOrvws).at(0);
    // A blank, the date and time text (ending with a blank), a blank, the counter, a blank, the message.
    const std::regex dateCounter(R"(^ \d{8} \d{1,2}h\d{2}:\d{2}  (\d{8}) hello web$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, dateCounter)) << line;
    // The counter is raised before the stamp is made, so the newest line carries the current
    // value. stoul reads in base 10, so the leading zeros do no harm.
    EXPECT_EQ(std::stoul(m[1].str()), orvws->lineCounter);

    clearLog(kLogJS);
    printToLog(kLogWrite, kLogJS, 0, 0, "script %d", 7);
    const std::string js = Lines(kLogJS).at(0);
    // With this stamp the line starts with the number itself and has no blank in front.
    EXPECT_TRUE(std::regex_match(js, std::regex(R"(^\d+\.\d{2} script 7$)"))) << js;
}

TEST(LogWriteTest, RingRecordsAreCutTo255Bytes) {
    clearLog(kLogSMPTE);
    const std::string longText(400, 'x');
    printToLog(kLogWrite, kLogSMPTE, 0, 0, "%s", longText.c_str());
    const std::string stored = Lines(kLogSMPTE).at(0);
    EXPECT_EQ(stored.size(), 255u);
    // The leading blank counts towards the 255 bytes, which leaves room for 254 of the 400
    // letters.
    EXPECT_EQ(stored, " " + longText.substr(0, 254));
}

TEST(LogWriteTest, OffLogsTakeNothingAndClearFlagEmptiesFirst) {
    clearLog(kLogOrvws);
    ONE_LOG* log = findLog(kLogOrvws);
    ORVWS_LOG("one");
    ORVWS_LOG("two");
    SetLogOff(kLogOrvws, true);
    const uint32_t counter = log->lineCounter;
    ORVWS_LOG("while off");
    EXPECT_EQ(log->lineCounter, counter) << "an off log does not count the line";
    // Switching a log off stops new lines but keeps the stored ones readable.
    EXPECT_EQ(Lines(kLogOrvws).size(), 2u);
    // The table outlives this test, so a log left off would swallow the lines of later tests.
    SetLogOff(kLogOrvws, false);
    EXPECT_FALSE(IsLogOff(kLogOrvws));

    // The web server clears its log per connection so it shows the latest one only.
    ORVWS_LOG_CLEAR("into dispatch\n");
    // Clears first and then writes its own line, so "one" and "two" are gone and only this line
    // and the next remain.
    ORVWS_LOG("out of dispatch\n");
    const auto lines = Lines(kLogOrvws);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("out of dispatch"), std::string::npos);
    EXPECT_NE(lines[1].find("into dispatch"), std::string::npos);
}

// The list logs cannot be emptied, so their capacity is checked in a child process that
// leaves this one's logs as they were.
TEST(LogCapacityTest, ListLogsStopWhenFull) {
    EXPECT_EXIT(
        {
            ONE_LOG* log = findLog(kLogStartup);
            const int had = static_cast<int>(CopyLogLines(log).size());
            for (int i = 1; i <= 3001; ++i)
                printToLog(kLogWrite, kLogStartup, 0, 0, "line %d", i);
            clearLog(kLogStartup);  // not clearable: does nothing
            const auto lines = CopyLogLines(log);
            bool ok = log->entryCount == 3000 && lines.size() == 3000 &&
                      lines.back().find(" line " + std::to_string(3000 - had)) != std::string::npos;
            const auto tail = CopyLogLines(log, 2999, 5);
            ok = ok && tail.size() == 1 && tail[0] == lines.back() && GetLogLineCount(log) == 3000;
            const int hadVideo = static_cast<int>(Lines(kLogVideoInput).size());
            for (int i = 1; i <= 205; ++i)
                printToLog(kLogWrite, kLogVideoInput, 0, 0, "frame %d", i);
            const auto video = Lines(kLogVideoInput);
            ok = ok && video.size() == 200 && video.back() == " frame " + std::to_string(200 - hadVideo);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogCapacityTest, ListEntriesKeepLongLinesUpToTheMessageLimit) {
    // List entries are not held to the ring's 255 bytes: 2000 letters are kept whole, and 20000
    // are cut to 16383. The leading blank comes on top of that limit, as the message is cut before
    // it is added. Only the last two lines are checked, since the log may hold earlier ones.
    EXPECT_EXIT(
        {
            const std::string medium(2000, 'm');
            const std::string huge(20000, 'h');
            printToLog(kLogWrite, kLogVideoInput, 0, 0, "%s", medium.c_str());
            printToLog(kLogWrite, kLogVideoInput, 0, 0, "%s", huge.c_str());
            const auto lines = Lines(kLogVideoInput);
            const bool ok = lines.size() >= 2 && lines[lines.size() - 2] == " " + medium &&
                            lines.back() == " " + huge.substr(0, 16383);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogCapacityTest, RingLogsKeepTheNewestLines) {
    clearLog(kLogOrvws);
    for (int i = 1; i <= 1005; ++i)
        printToLog(kLogWrite, kLogOrvws, 0, 0, "req %d", i);
    // 1005 lines into room for 1000 push out requests 1 to 5, so the oldest one left is 6.
    const auto lines = Lines(kLogOrvws);
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_NE(lines.front().find(" req 1005"), std::string::npos);
    EXPECT_NE(lines.back().find(" req 6"), std::string::npos);
    EXPECT_EQ(GetLogLineCount(findLog(kLogOrvws)), 1000u);
    // A scrolled view: a window of the same lines.
    const auto window = CopyLogLines(findLog(kLogOrvws), 10, 3);
    // The start index counts from the newest line, so index 10 is request 995. A window reaching
    // past the end is shortened, and one starting at the end is empty.
    EXPECT_EQ(window, (std::vector<std::string>{lines[10], lines[11], lines[12]}));
    EXPECT_EQ(CopyLogLines(findLog(kLogOrvws), 998, 50).size(), 2u);
    EXPECT_TRUE(CopyLogLines(findLog(kLogOrvws), 1000, 5).empty());

    // A ring log that may not be cleared still keeps only its capacity.
    for (int i = 1; i <= 230; ++i)
        BONJOUR_LOG("svc %d", i);
    const auto bonjour = Lines(kLogBonjour);
    // Of 230 lines the newest 200 stay, which makes 31 the oldest.
    ASSERT_EQ(bonjour.size(), 200u);
    EXPECT_NE(bonjour.front().find(" svc 230"), std::string::npos);
    EXPECT_NE(bonjour.back().find(" svc 31"), std::string::npos);
}

TEST(LogFileTest, OneLogAppendedNewestFirst) {
    orvtest::TempDir dir;
    clearLog(kLogOrvws);
    // The line feed at the end of each message must not add empty lines to the file; the count of
    // exactly 1000 below would show them.
    for (int i = 1; i <= 1005; ++i)
        printToLog(kLogWrite, kLogOrvws, 0, 0, "req %d\n", i);  // already ends with a line feed
    const fs::path path = dir.path() / "orvws.txt";
    orvtest::WriteFile(path, "before");
    writeOneLogFile(findLog(kLogOrvws), path.c_str());
    const std::string text = orvtest::ReadFile(path);
    // rfind with position 0 can match only at the very start, so this tests the prefix without
    // searching the whole text.
    ASSERT_EQ(text.rfind("before\n\norvws\n", 0), 0u) << "appended, with the name after two line feeds";
    const auto lines = SplitFileLines(text.substr(std::string("before\n\norvws\n").size()));
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_NE(lines.front().find(" req 1005"), std::string::npos);
    EXPECT_NE(lines.back().find(" req 6"), std::string::npos);

    // The folder does not exist, so the file cannot be opened; the call has to return without
    // throwing or ending the program.
    writeOneLogFile(findLog(kLogOrvws), (dir.path() / "no such folder" / "x.txt").c_str());  // fails quietly
}

TEST(LogFileTest, NamedFileBesideTheApplicationAndProfileFile) {
    orvtest::TempDir dir;
    // Sends the files written below into the temporary folder.
    SetApplicationFolders(dir.str());
    clearLog(kLogSMPTE);
    SMPTEINPUT_LOG("tc %s valid %d : %d : %d : %d ", "L", 1, 2, 3, 4);
    writeLogToFile(kLogSMPTE);
    std::vector<std::string> names;
    // The file name contains the date and time of writing, so the test lists the folder and checks
    // the name by its shape.
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(log_smpte \d{4}_\d{2}_\d{2} \d{4}\.txt)"))) << names[0];
    // With no stamps the line is a blank and the message. The blank at the end of the message is
    // kept, as only line ends are taken off.
    EXPECT_EQ(orvtest::ReadFile(dir.path() / names[0]), "\n\nsmpte\n tc L valid 1 : 2 : 3 : 4 \n");

    // The profile file starts empty and holds all nine logs in table order; the Documents
    // folder is made when missing.
    WriteLogFileForPDFProfile();
    ASSERT_TRUE(fs::exists(dir.path() / "Documents" / "logs.txt"));
    // Put there to show that the second call replaces the file, whereas writeOneLogFile appends.
    orvtest::WriteFile(dir.path() / "Documents" / "logs.txt", "old contents");
    WriteLogFileForPDFProfile();
    const std::string profile = orvtest::ReadFile(dir.path() / "Documents" / "logs.txt");
    EXPECT_EQ(profile.find("old contents"), std::string::npos);
    std::size_t at = 0;
    for (const ONE_LOG& log : theLogs) {
        const std::size_t found = profile.find(std::string("\n\n") + log.name + "\n", at);
        ASSERT_NE(found, std::string::npos) << log.name;
        // Each search starts behind the previous heading, so a log out of table order would not be
        // found. One character further is enough, as the names differ.
        at = found + 1;
    }
}

TEST(LogThreadTest, LinesFromSeveralThreadsWhileTheDisplayReads) {
    clearLog(kLogJS);
    ONE_LOG* js = findLog(kLogJS);
    const uint32_t counterBefore = js->lineCounter;
    // 4 threads with 500 lines each make 2000, below this log's capacity of 3000. No line is
    // pushed out, so each one can be checked.
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            for (const std::string& line : CopyLogLines(js))
                ASSERT_LT(line.size(), 256u);
            SetLogOff(kLogCommands, false);  // the display flips flags while lines arrive
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                printToLog(kLogWrite, kLogJS, t, i, "thread %d line %d", t, i);
                // Keeps a second log busy at the same time, the one whose flags the reader is
                // changing.
                ORV_COMMAND_LOG("Command do %d", i);
            }
        });
    for (auto& w : writers)
        w.join();
    // Set only after the writers have finished, so the reader keeps copying for as long as lines
    // arrive.
    stop = true;
    reader.join();

    // An increment lost between threads would make the difference smaller than 2000.
    EXPECT_EQ(js->lineCounter - counterBefore, static_cast<uint32_t>(kThreads * kLines));
    const auto lines = Lines(kLogJS);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // Each thread's lines are whole and in its own order (newest first).
    std::vector<int> next(kThreads, kLines - 1);
    const std::regex shape(R"(^\d+\.\d{2} thread (\d) line (\d+)$)");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[1].str());
        // Read newest first, each thread's numbers must run from 499 down to 0. How the threads
        // interleave is left open.
        EXPECT_EQ(std::stoi(m[2].str()), next[t]--);
    }
}

TEST(LogWriteTest, StartupLinesAlsoGoToStandardOutput) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(InitPrintfDEBUG_INIT("DR - Open Devices -%s\n", ""), 0);
    LFG_LOG("LFG frame %d\n", 3);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Standard output gets the formatted text as it is, with its line feeds and without the stamp
    // that the stored line has.
    EXPECT_EQ(out, "DR - Open Devices -\nLFG frame 3\n");
    const auto startup = Lines(kLogStartup);
    ASSERT_FALSE(startup.empty());
    // The last stored line is the first of the two messages, so the LFG line went to standard
    // output but not into this log.
    EXPECT_TRUE(std::regex_match(startup.back(), std::regex(R"(^\d+\.\d{2} DR - Open Devices -$)"))) << startup.back();
}

// The log files: each log's lines from the program's start in "<name>.log", the whole line (a
// ring keeps 255 bytes and its newest lines only), an earlier run's file kept as
// "<name>.previous.log", nothing of a switched-off log, nothing once the files stop.
TEST(LogFilesTest, EachLogGoesToItsFileFromTheStartAndAnEarlierRunIsKept) {
    orvtest::TempDir dir;
    const fs::path folder = dir.path() / "Library" / "Logs";
    fs::create_directories(folder);
    // Stands for the file of an earlier run, which starting the files must rename rather than
    // overwrite or extend.
    orvtest::WriteFile(folder / "smpte.log", "old run\n");
    clearLog(kLogSMPTE);
    // Logged before the files exist. It has to be held and then come first in the file.
    SMPTEINPUT_LOG("held before the files %d", 1);

    ASSERT_TRUE(StartLogFiles(folder.string()));
    EXPECT_EQ(LogFilePath(kLogSMPTE), (folder / "smpte.log").string());
    // Longer than the 255 bytes a ring record keeps, so the file can hold it whole only if it does
    // not take its text from the ring.
    const std::string longText(600, 'L');
    SMPTEINPUT_LOG("after %d\nsecond piece\n", 2);
    SMPTEINPUT_LOG("%s", longText.c_str());
    SetLogOff(kLogBonjour, true);
    BONJOUR_LOG("while off");
    SetLogOff(kLogBonjour, false);
    ::testing::internal::CaptureStdout();
    StartupLogDetail("a detail for the file %d\n", 7);
    // StartupLogDetail writes to the startup log's file but prints nothing, unlike
    // InitPrintfDEBUG_INIT.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // A deferred log from several threads: every line reaches the file, more than the ring keeps.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 500; ++i) ORV_COMMAND_LOG("cmd %d/%d", t, i);
        });
    for (auto& w : writers) w.join();
    // Lines may still be waiting to be written, so the files are read only after this call.
    FlushLogFiles();

    EXPECT_EQ(orvtest::ReadFile(folder / "smpte.previous.log"), "old run\n");
    const auto smpte = SplitFileLines(orvtest::ReadFile(folder / "smpte.log"));
    // One held line, two pieces of the split message and the long line.
    ASSERT_EQ(smpte.size(), 4u);
    EXPECT_EQ(smpte[0], " held before the files 1");
    EXPECT_EQ(smpte[1], " after 2");
    EXPECT_EQ(smpte[2], "second piece");
    EXPECT_EQ(smpte[3], " " + longText);
    EXPECT_EQ(orvtest::ReadFile(folder / "bonjour.log").find("while off"), std::string::npos);
    const std::string startup = orvtest::ReadFile(folder / "startup.log");
    EXPECT_TRUE(std::regex_search(startup, std::regex(R"((^|\n)\d+\.\d{2} a detail for the file 7\n)"))) << startup;
    const auto commands = SplitFileLines(orvtest::ReadFile(folder / "commands.log"));
    std::size_t count = 0;
    // The file reaches back to the program's start and may hold commands from other tests, so only
    // the lines of this test are counted. The 2000 are ten times what the ring keeps.
    for (const std::string& line : commands) count += line.find(" cmd ") != std::string::npos;
    EXPECT_EQ(count, 2000u);
    EXPECT_NE(orvtest::ReadFile(folder / "commands.log").find(" cmd 3/499"), std::string::npos);

    StopLogFiles();
    // An empty path means that no file is being kept.
    EXPECT_EQ(LogFilePath(kLogSMPTE), "");
    SMPTEINPUT_LOG("after the files stopped");
    EXPECT_EQ(orvtest::ReadFile(folder / "smpte.log").find("stopped"), std::string::npos);
}

// The files stay bounded in a long run: a cleared log starts its file again (with its rolled
// part), and a file that reaches the size limit rolls to "<name>.1.log", two files kept.
TEST(LogFilesTest, AClearedLogStartsItsFileAgainAndAFullFileRolls) {
    orvtest::TempDir dir;
    const fs::path folder = dir.path() / "Library" / "Logs";
    ASSERT_TRUE(StartLogFiles(folder.string()));
    // Small enough for a few thousand bytes of lines to reach it.
    SetLogFileSizeLimit(4096);
    // The web server's pattern: every connection clears its log first.
    for (int connection = 0; connection < 300; ++connection) {
        ORVWS_LOG_CLEAR("into dispatch\n");
        ORVWS_LOG("connection %d", connection);
    }
    // Each line takes 33 bytes with its leading blank and line feed, so 200 lines make 6600: more
    // than one file of 4096 holds, but less than two.
    for (int i = 0; i < 200; ++i) SMPTEINPUT_LOG("timecode line %03d of a long run", i);
    FlushLogFiles();
    const std::string orvws = orvtest::ReadFile(folder / "orvws.log");
    EXPECT_EQ(orvws.find("connection 298"), std::string::npos) << orvws;
    EXPECT_NE(orvws.find("connection 299"), std::string::npos) << orvws;
    // Each clear starts the file again, so 300 connections never bring it to the size limit and
    // nothing rolls.
    EXPECT_FALSE(fs::exists(folder / "orvws.1.log"));

    EXPECT_LE(fs::file_size(folder / "smpte.log"), 4096u);
    ASSERT_TRUE(fs::exists(folder / "smpte.1.log"));
    EXPECT_LE(fs::file_size(folder / "smpte.1.log"), 4096u);
    EXPECT_FALSE(fs::exists(folder / "smpte.2.log"));
    // Rolling moves the older lines away, so the newest must be in the file without a number.
    EXPECT_NE(orvtest::ReadFile(folder / "smpte.log").find("timecode line 199"), std::string::npos);
    // A cleared log also drops its rolled part.
    clearLog(kLogSMPTE);
    SMPTEINPUT_LOG("after the clear");
    FlushLogFiles();
    // Compared as a whole, so anything left from before the clear would fail the test.
    EXPECT_EQ(orvtest::ReadFile(folder / "smpte.log"), " after the clear\n");
    EXPECT_FALSE(fs::exists(folder / "smpte.1.log"));

    // The limit and the running files belong to the whole process, so neither may carry over into
    // later tests.
    SetLogFileSizeLimit(0);
    StopLogFiles();
}

TEST(LogFilesTest, AFolderThatCannotBeMadeIsRefused) {
    orvtest::TempDir dir;
    // An ordinary file stands where a parent folder is needed, so the folder cannot be made
    // whatever rights the user has.
    orvtest::WriteFile(dir.path() / "plain file", "x");
    EXPECT_FALSE(StartLogFiles((dir.path() / "plain file" / "Logs").string()));
    // After a refused start no log has a file, just as after StopLogFiles.
    EXPECT_EQ(LogFilePath(kLogStartup), "");
}

}  // namespace
}  // namespace orv
