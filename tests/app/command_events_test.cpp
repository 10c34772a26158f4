// Other programs' commands through the local command channel, with the program's own wiring: a
// client sends request lines and the presets, cue lists and show files of the program act.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "library/presets.h"
#include "platform/ipc/command_socket.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/queues.h"
#include "sequencer/show.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// The test's thread plays both sides of the channel: it sends as the client and, while it waits
// for a reply, polls the channel so that the program can serve the request. Each test has its own
// application folder, so nothing saved reaches the next.
class CommandEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because unsetenv may invalidate the pointer getenv returned. With
        // the variable gone, the socket goes under the application folder's Temp.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = runtime;
        ::unsetenv("XDG_RUNTIME_DIR");
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        ResetStartupStateForTests();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ResetPresetStore();
        // The cue lists' window registers the lists with the show file, as start-up does.
        const PanelKindRow* cueLists = PanelKinds().Find(kPanelCueLists);
        ASSERT_NE(cueLists, nullptr);
        cueLists->make();
        AddAppleEvents();
        ASSERT_FALSE(AppleEventChannelPath().empty());
        ASSERT_TRUE(client_.Connect(AppleEventChannelPath()));
    }
    void TearDown() override {
        // Ends a start-up that a failed assertion left open, since TearDown still runs when a test
        // body returns early. The client closes before the channel it is connected to is removed.
        FinishStartUp();
        client_.Close();
        RemoveAppleEvents();
        DeleteAllLists();
        ClearCueQueuesForTests();
        UnwireProgram();
        ResetStartupStateForTests();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedRuntime_.empty()) ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    }

    // Sends one request and returns its reply. ReadLine runs the callback while it waits, and that
    // poll lets the program read the request and answer; without it the thread would wait on
    // itself until the limit. A failure is reported but the test goes on.
    std::string Ask(const std::string& line) {
        EXPECT_TRUE(client_.SendLine(line));
        std::string reply;
        EXPECT_TRUE(client_.ReadLine(&reply, 3000, [] { PollAppleEventChannel(1); })) << line;
        return reply;
    }
    // The fixture shows, copied into the test's folder: a quit that saves the show writes there,
    // never into the source tree.
    std::string Shows() const {
        const std::filesystem::path copy = dir_.path() / "fixture-shows";
        // Copied at the first call only; later calls in the same test get the same files, with any
        // change a save has made to them.
        if (!std::filesystem::exists(copy))
            std::filesystem::copy(orvtest::SourceDir() / "tests" / "fixtures" / "shows", copy,
                                  std::filesystem::copy_options::recursive);
        return copy.string();
    }
    static std::vector<std::string> ListNumbers() {
        std::vector<std::string> out;
        // A list without a number gives an empty string, since a std::string must not be built
        // from a null pointer.
        for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
            out.emplace_back(NodeTrack(n)->Number ? NodeTrack(n)->Number : "");
        return out;
    }
    static TRACK_DEF* List(const char* number) { return FindSequence(0, number, nullptr); }

    // Members are destroyed in reverse order, so the client goes before the folder that holds its
    // socket.
    orvtest::TempDir dir_;
    std::string savedRuntime_;
    platform::ipc::CommandSocketClient client_;
};

TEST_F(CommandEvents, TheChannelIsAPrivateSocketPerApplicationFolder) {
    const std::string path = AppleEventChannelPath();
    EXPECT_EQ(path.rfind((dir_.path() / "Temp").string(), 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    orvtest::TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
    // With the variable set, the socket path moves under that folder but still depends on the
    // application folder passed in.
    const std::string here = AppleEventChannelPathFor(dir_.str());
    EXPECT_EQ(here.rfind(runtime.str(), 0), 0u) << here;
    EXPECT_NE(here, AppleEventChannelPathFor(dir_.str() + "/other")) << "two folders never share a socket";
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(CommandEvents, RunPresetQueuesThePresetBeforeItsNumberAndRefusesBadNumbers) {
    struct Case {
        const char* line;
        const char* reply;
        int16_t preset;  // -1: none runs
    };
    // Requests count presets from 1 and the store from 0: 1 gives index 0, 800 gives 799, and 0
    // and 801 fall just outside and answer -50. Text that is not wholly a number, such as 1x,
    // answers -1700, and so does 99999999999, which is too big for 32 bits.
    const Case cases[] = {
        {"misc prst 1", "0 ok", 0},
        {"misc prst 800", "0 ok", 799},
        {"misc prst 0", "-50 preset 0 not run", -1},
        {"misc prst 801", "-50 preset 801 not run", -1},
        {"misc prst -3", "-50 preset -3 not run", -1},
        {"misc prst 99999999999", "-1700 preset number must be an integer", -1},
        {"misc prst 1x", "-1700 preset number must be an integer", -1},
        {"misc prst", "-1701 missing parameter", -1},
    };
    for (const Case& c : cases) {
        // Forgets the preset of the row before, which would otherwise still be reported as the
        // last one activated and make a refused row look as if it ran.
        ResetPresetStore();
        EXPECT_EQ(Ask(c.line), c.reply);
        // The reply comes once the request is queued; the preset itself runs in this call.
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        const bool ran = GetLastActivatedPreset(&preset, &source);
        EXPECT_EQ(ran, c.preset >= 0) << c.line;
        if (ran) {
            EXPECT_EQ(preset, c.preset) << c.line;
            EXPECT_EQ(source, kPresetSourceAppleEvent);
        }
    }
}

// Until start-up is over the channel reads nothing: a request neither runs nor is answered
// done while the devices lack their settings. Then the held requests run in the order they came.
TEST_F(CommandEvents, RequestsDuringStartUpWaitAndRunInOrderOnceItIsOver) {
    ResetPresetStore();
    BeginStartUp();
    ASSERT_TRUE(client_.SendLine("misc prst 3"));
    ASSERT_TRUE(client_.SendLine("misc prst 4"));
    std::string reply;
    // Polling goes on during this wait, so the missing reply shows that the poll itself holds
    // back, not that nobody called it.
    EXPECT_FALSE(client_.ReadLine(&reply, 300, [] { PollAppleEventChannel(1); })) << reply;
    CheckForPresetCommandsMP();
    int16_t preset = -1, source = -1;
    EXPECT_FALSE(GetLastActivatedPreset(&preset, &source));
    FinishStartUp();
    for (int i = 0; i < 2; ++i) {
        reply.clear();
        EXPECT_TRUE(client_.ReadLine(&reply, 3000, [] { PollAppleEventChannel(1); }));
        EXPECT_EQ(reply, "0 ok");
    }
    CheckForPresetCommandsMP();
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    // Index 3 is preset 4, the second request. Run in the other order, the last one activated
    // would be index 2.
    EXPECT_EQ(preset, 3);
}

TEST_F(CommandEvents, ShowFilesOpenInOrderAndTheirCuesAndListsAnswerByName) {
    const std::string shows = Shows();
    EXPECT_EQ(Ask("aevt odoc " + shows + "/show-v1.show\t" + shows + "/show-v2-escaped.show\t" + shows +
                  "/layer-cues.show"),
              "0 3 loaded");
    // The first file replaces the show, the others merge into it, in the order given.
    const std::vector<std::string> numbers = ListNumbers();
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers.front(), "1");

    TRACK_DEF* act = List("1");
    ASSERT_NE(act, nullptr);
    // STCN and SPCN take a cue list's number, while PLSC further down takes a cue's. Cue 4 lies in
    // list 1, so playing it starts the same list and makes it current.
    EXPECT_EQ(Ask("misc STCN 1"), "0 ok");
    EXPECT_EQ(act->PlayingState, kTrackPlaying);
    EXPECT_EQ(Ask("misc SPCN 1"), "0 ok");
    EXPECT_EQ(act->PlayingState, kTrackStopped);
    EXPECT_EQ(Ask("misc STCN nope"), "-1728 no cue list nope");
    EXPECT_EQ(Ask("misc STCN"), "-1701 missing parameter");

    EXPECT_EQ(Ask("misc PLSC 4"), "0 ok");
    EXPECT_EQ(GetCurrentCueListTrack(), act);
    EXPECT_EQ(act->PlayingState, kTrackPlaying);
    // Each STAL puts the list back to stopped, so that the next playing state can only come from
    // the command after it.
    EXPECT_EQ(Ask("misc STAL"), "0 ok");
    EXPECT_EQ(act->PlayingState, kTrackStopped);
    EXPECT_EQ(Ask("misc PLSC 77"), "-1728 no cue 77");

    // Only the "quorla(" form of a script acts.
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,searchandplay,4)"), "0 ok");
    EXPECT_EQ(act->PlayingState, kTrackPlaying);
    EXPECT_EQ(Ask("misc STAL"), "0 ok");
    EXPECT_EQ(Ask("misc dosc cuelist,searchandplay,4)"), "-1708 script not understood (logged only)");
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,delete,4)"), "-50 unknown remote command");
    EXPECT_EQ(act->PlayingState, kTrackStopped);
    // Colons split as commas do, and the closing parenthesis may be left out.
    EXPECT_EQ(Ask("misc dosc quorla(cuelist:searchandplay:4"), "0 ok");
    EXPECT_EQ(act->PlayingState, kTrackPlaying);
    EXPECT_EQ(Ask("misc STAL"), "0 ok");
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,play,4)"), "-50 unknown remote command");
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,searchandplay)"), "-50 missing cue name");
    // An empty field counts as no name at all; it is not looked up as a cue, which would answer
    // -1728 as 77 does.
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,searchandplay,,)"), "-50 missing cue name");
    EXPECT_EQ(Ask("misc dosc quorla(cuelist,searchandplay,77)"), "-1728 no cue 77");
    EXPECT_EQ(act->PlayingState, kTrackStopped);
}

TEST_F(CommandEvents, BadRequestsAnswerAnErrorAndChangeNothingARemoteCueLineIsQueued) {
    const std::string shows = Shows();
    struct Case {
        std::string line;
        std::string reply;
    };
    // The form is checked before the event is looked up: "zzzz zzzz 1" is well formed but unknown
    // and answers -1708, while "prst" and "miscprst 1" lack a separate class and id and answer
    // -50. A parameter of nothing but a space counts as missing.
    const Case cases[] = {
        {"misc xxxx", "-1708 event not handled"},
        {"zzzz zzzz 1", "-1708 event not handled"},
        {"prst", "-50 expected \"class id parameter\""},
        {"miscprst 1", "-50 expected \"class id parameter\""},
        {"aevt odoc", "-1701 missing parameter"},
        {"aevt odoc " + dir_.str(), "-1700 not loaded: " + dir_.str()},
        {"aevt odoc " + dir_.str() + "/missing.show", "-43 not loaded: " + dir_.str() + "/missing.show"},
        {"misc remo ", "-1701 missing parameter"},
        {"misc remo hello", "-1700 not a cue line"},
        {"misc remo 0,40,1,7,0,0:0:1:0,0:0:0:0,From a script,*,0,1,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "0 ok"},
        {"reqd quit maybe", "-1700 save option must be \"ask \", \"yes \" or \"no  \""},
        {"aevt oapp", "0 ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(c.line), c.reply) << c.line;
    EXPECT_FALSE(ApplicationQuitRequested());
}

TEST_F(CommandEvents, AQuitWhoseSaveCannotHappenKeepsRunningAndOneWithoutSavingQuits) {
    // No show file and no file dialog to name one: the save cannot happen.
    EXPECT_EQ(Ask("reqd quit yes "), "-128 quit cancelled, still running");
    EXPECT_FALSE(ApplicationQuitRequested());
    // Save options are four characters long, padded with spaces, hence the two after "no".
    EXPECT_EQ(Ask("reqd quit no  "), "0 quitting");
    EXPECT_TRUE(ApplicationQuitRequested());
    EXPECT_EQ(running, 2);
}

}  // namespace

namespace {

// The file dialogs answered by a script in the user's place.
std::string gChosenPath;
bool gChoose = false;
std::vector<int> gKinds;
// Notes the kind before looking at the answer, so cancelled dialogs are recorded too. On a cancel
// the caller's path is left alone.
bool ScriptedChoice(FileDialogKind kind, std::string* path) {
    gKinds.push_back(kind);
    if (!gChoose) return false;
    *path = gChosenPath;
    return true;
}

// Each test installs the script itself; TearDown takes it out before the program is unwired, so no
// later test meets scripted answers.
class FileDialogs : public CommandEvents {
protected:
    void TearDown() override {
        SetFileDialogScript(nullptr);
        CommandEvents::TearDown();
    }
};

TEST_F(FileDialogs, AChoiceGivesGoodAndTheFullPathCancelLeavesTheReply) {
    SetFileDialogScript(&ScriptedChoice);
    const std::string show = (dir_.path() / "mine.show").string();
    struct Case {
        short (*dialog)(FILE_DIALOG_REPLY*);
        bool choose;
        std::string choice;
        unsigned char good;
    };
    std::filesystem::copy_file(Shows() + "/show-v1.show", show);
    // A choice can still be refused: opening needs an existing file, choosing a folder needs a
    // folder, and saving accepts a new name but needs its parent folder to exist.
    const Case cases[] = {
        {&DoOpenDocument, true, show, 1},
        {&DoOpenDocument, true, dir_.str(), 0},  // a folder is not a file to open
        {&DoOpenDocument, false, show, 0},
        {&DoChooseFolder, true, dir_.str(), 1},
        {&DoChooseFolder, true, show, 0},
        {&MySaveDocument, true, dir_.str() + "/new.show", 1},
        {&MySaveDocument, true, dir_.str() + "/missing/new.show", 0},
        {&MySaveDocument, false, dir_.str() + "/new.show", 0},
    };
    for (const Case& c : cases) {
        gChoose = c.choose;
        gChosenPath = c.choice;
        FILE_DIALOG_REPLY reply;
        // No row chooses this path, so a dialog that wrote to the reply on a cancel or a refusal
        // would show.
        reply.path = "/start/here";
        const short status = c.dialog(&reply);
        EXPECT_EQ(reply.good, c.good) << c.choice;
        EXPECT_EQ(status, c.good ? 0 : -128) << c.choice;
        EXPECT_EQ(reply.path, c.good ? c.choice : "/start/here") << c.choice;
    }
    EXPECT_EQ(gKinds.size(), std::size(cases));
}

TEST_F(FileDialogs, AQuitWithSaveWritesTheOpenShowToItsOwnFileWithoutAskingAndQuits) {
    SetFileDialogScript(&ScriptedChoice);
    const std::filesystem::path show = dir_.path() / "open.show";
    std::filesystem::copy_file(Shows() + "/show-v1.show", show);
    EXPECT_EQ(Ask("aevt odoc " + show.string()), "0 1 loaded");
    // Dated back, so that the save shows in the file's time.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(show, before);
    // The record outlives a single test, so kinds noted earlier in the same process would fail the
    // empty check below.
    gKinds.clear();
    gChoose = true;
    // Were a dialog shown, it would accept this other path; the checks below would catch both the
    // question and a file written there.
    gChosenPath = (dir_.path() / "elsewhere.show").string();
    EXPECT_EQ(Ask("reqd quit yes "), "0 quitting");
    EXPECT_TRUE(gKinds.empty()) << "no file chooser for a show that has its file";
    EXPECT_FALSE(std::filesystem::exists(gChosenPath));
    EXPECT_GT(std::filesystem::last_write_time(show), before) << "the show was saved to its own file";
    EXPECT_TRUE(ApplicationQuitRequested());
}

}  // namespace
