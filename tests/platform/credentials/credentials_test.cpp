// The credential store: the 0600 file that stands in where no keyring runs (always tested), and the
// desktop keyring through libsecret, tested in a private D-Bus session with gnome-keyring unlocked
// (skipped with a message where gnome-keyring is not installed).
#include "platform/credentials/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

using namespace orv::platform;

namespace {

TEST(CredentialFile, StoresLooksUpAndForgetsWithTheFileOnlyTheUserReads) {
    orvtest::TempDir dir;
    const std::string folder = dir.str() + "/Library";
    ConfigureCredentialStore(CredentialBackend::File, folder);
    EXPECT_FALSE(LookupCredential("svc", "unit 1"));
    ASSERT_TRUE(StoreCredential("svc", "unit 1", "s3cret\twith\nodd bytes"));
    ASSERT_TRUE(StoreCredential("svc", "unit 2", ""));
    EXPECT_EQ(LookupCredential("svc", "unit 1").value_or("?"), "s3cret\twith\nodd bytes");
    EXPECT_EQ(LookupCredential("svc", "unit 2").value_or("?"), "");
    ASSERT_TRUE(StoreCredential("svc", "unit 1", "new"));
    EXPECT_EQ(LookupCredential("svc", "unit 1").value_or("?"), "new");
    struct stat st{};
    ASSERT_EQ(::stat((folder + "/credentials").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(orvtest::ReadFile(folder + "/credentials").find("new"), std::string::npos);
    EXPECT_TRUE(EraseCredential("svc", "unit 1"));
    EXPECT_FALSE(LookupCredential("svc", "unit 1"));
    EXPECT_TRUE(EraseCredential("svc", "never stored"));
    // A damaged line is skipped; the others still read.
    {
        FILE* f = std::fopen((folder + "/credentials").c_str(), "a");
        std::fputs("broken line\nsvc\tunit 3\tzz\n", f);
        std::fclose(f);
    }
    EXPECT_FALSE(LookupCredential("svc", "unit 3"));
    EXPECT_EQ(LookupCredential("svc", "unit 2").value_or("?"), "");
    // Without a folder nothing is kept, and nothing claims it was.
    ConfigureCredentialStore(CredentialBackend::File, "");
    EXPECT_FALSE(StoreCredential("svc", "unit 1", "x"));
    EXPECT_EQ(MaskedCredential("qaxo"), "****");
    EXPECT_EQ(MaskedCredential(std::string(40, 'a')).size(), 16u);
}

// Runs inside the private session (below): the keyring answers and the file is not used.
TEST(CredentialKeyringPeer, InsideASession) {
    if (std::getenv("ORV_KEYRING_SESSION") == nullptr) GTEST_SKIP() << "runs inside the keyring session test";
    orvtest::TempDir dir;
    ConfigureCredentialStore(CredentialBackend::Keyring, dir.str());
    ASSERT_TRUE(StoreCredential("orvanetz.test", "unit 1", "kr-secret"));
    EXPECT_TRUE(CredentialKeyringAnswered());
    EXPECT_EQ(LookupCredential("orvanetz.test", "unit 1").value_or("?"), "kr-secret");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "credentials"));
    EXPECT_TRUE(EraseCredential("orvanetz.test", "unit 1"));
    EXPECT_FALSE(LookupCredential("orvanetz.test", "unit 1"));
}

TEST(CredentialKeyringPeer, StoresInGnomeKeyringThroughLibsecret) {
    if (std::getenv("ORV_KEYRING_SESSION") != nullptr) GTEST_SKIP() << "already inside the session";
    if (!orvtest::HaveProgram("gnome-keyring-daemon") || !orvtest::HaveProgram("dbus-run-session"))
        GTEST_SKIP() << "gnome-keyring (or dbus-run-session) is not installed: only the file store is tested";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    orvtest::TempDir home;
    const std::string command = "HOME='" + home.str() + "' XDG_DATA_HOME='" + home.str() +
                                "' ORV_KEYRING_SESSION=1 dbus-run-session -- sh -c 'echo pw | gnome-keyring-daemon "
                                "--unlock --components=secrets >/dev/null; "
                                // On a busy machine the daemon may take its bus name after it answered: wait
                                // for it (else the first call would start a second, locked daemon).
                                "i=0; while [ $i -lt 200 ] && ! dbus-send --session --print-reply "
                                "--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                                "string:org.freedesktop.secrets 2>/dev/null | grep -q \"boolean true\"; do sleep 0.1; "
                                "i=$((i+1)); done; \"" + self +
                                "\" --gtest_filter=CredentialKeyringPeer.InsideASession' > '" + home.str() + "/out.txt' 2>&1";
    const int rc = std::system(command.c_str());
    const std::string out = orvtest::ReadFile(home.str() + "/out.txt");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
