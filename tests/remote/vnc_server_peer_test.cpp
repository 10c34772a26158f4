// The VNC preview server watched by libvncclient viewers: the tiles of the first three layers
// read back pixel for pixel, the viewer's own pixel format, one viewer at a time, the password
// from a password file, and viewers that misbehave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/prefs.h"
#include "engine/layer_thumbnails.h"
#include "engine/media_server_device.h"
#include "remote/vnc_server.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "vnc_viewer.h"

#ifdef ORV_HAVE_VNCCLIENT
namespace {

using orv::LAYER_THUMBNAIL;
using orvtest::VncViewer;

// Layer n's thumbnail: red from the column, green from the row, blue from the layer.
LAYER_THUMBNAIL Thumb(int layer) {
    // The pixel is 0xAARRGGBB in row-major order. For tiles 120 wide and 80 high, red reaches 238
    // and green 237, so neither channel spills into the next. Layer 1 at column 17, row 13 gives
    // 0xFF2227A0. The layer factor fits a byte for layers 0 to 2 (0x50, 0xA0, 0xF0), the ones the
    // tests read back.
    LAYER_THUMBNAIL t;
    for (int r = 0; r < orv::kLayerThumbHeight; ++r)
        for (int c = 0; c < orv::kLayerThumbWidth; ++c)
            t[static_cast<size_t>(r * orv::kLayerThumbWidth + c)] =
                0xFF000000u | (static_cast<uint32_t>(c * 2) << 16) | (static_cast<uint32_t>(r * 3) << 8) |
                static_cast<uint32_t>(0x50 * (layer + 1));
    return t;
}

// The server and the thumbnail store are reached through free functions and outlive the fixture
// object, so both are reset before and after each test. Without that a test could meet the
// previous one's server or pictures.
class VncServerPeer : public ::testing::Test {
protected:
    void SetUp() override {
        orv::ResetVNCServerForTests();
        orv::ClearLayerThumbnails();
        orv::SetMaxOrvLayers(2, 8);
        for (int layer = 0; layer < orv::kLayerThumbLayers; ++layer) orv::StoreLayerThumbnail(layer, Thumb(layer));
    }
    void TearDown() override {
        orv::ResetVNCServerForTests();
        orv::ClearLayerThumbnails();
    }
    // The caller's port is overwritten with a free one; the other settings go to the server as
    // given. The server is then polled every 5 ms, for up to about 5 seconds, until it reports a
    // port. A result of 0 means it never did, which is why each test asserts on the port before
    // connecting.
    int Start(orv::VNC_SERVER_SETTINGS s = {}) {
        s.port = orvtest::FreeLoopbackPort(SOCK_STREAM);
        orv::SetupVNCServer(s);
        for (int i = 0; i < 1000 && orv::GetVNCServerPort() == 0; ++i) usleep(5000);
        return orv::GetVNCServerPort();
    }
};

TEST_F(VncServerPeer, ViewerReadsTheTilesOfTheFirstThreeLayersInTurn) {
    const int port = Start();
    ASSERT_NE(port, 0);
    VncViewer viewer;
    ASSERT_TRUE(viewer.Connect(port, {}));
    EXPECT_EQ(viewer.width(), 480);
    EXPECT_EQ(viewer.height(), 240);
    EXPECT_EQ(viewer.name(), "Hello");
    // Rectangles are counted from the moment of connecting. Four are awaited, one more than there
    // are tiles, so that the return from the third layer to the first is seen too.
    ASSERT_TRUE(viewer.WaitForRects(4));
    const int expectX[] = {0, 120, 240, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewer.rects()[static_cast<size_t>(i)].x, expectX[i]) << i;
        EXPECT_EQ(viewer.rects()[static_cast<size_t>(i)].y, 0);
        EXPECT_EQ(viewer.rects()[static_cast<size_t>(i)].w, 120);
        EXPECT_EQ(viewer.rects()[static_cast<size_t>(i)].h, 80);
    }
    for (int layer = 0; layer < 3; ++layer) {
        const LAYER_THUMBNAIL t = Thumb(layer);
        // Steps of 13 and 17 sample 7 rows and 8 columns of each tile, including the last column,
        // 119. The mask drops the alpha byte, because Pixel returns only 0xRRGGBB.
        for (int r = 0; r < 80; r += 13)
            for (int c = 0; c < 120; c += 17)
                ASSERT_EQ(viewer.Pixel(120 * layer + c, r), t[static_cast<size_t>(r * 120 + c)] & 0xFFFFFF)
                    << "layer " << layer << " at " << c << "," << r;
    }
    // The rows below the tiles are never drawn.
    EXPECT_EQ(viewer.Pixel(200, 150), 0u);
    // Each served request counts as a connection of the status record.
    EXPECT_GE(orv::GetVNCServerRecord().connectionCount, 4);
    EXPECT_EQ(orv::GetVNCServerRecord().clientAddress, 0x7F000001u);
}

TEST_F(VncServerPeer, ViewerPixelFormatsGiveTheSameColours) {
    const int port = Start();
    ASSERT_NE(port, 0);
    // The tolerance is the largest difference allowed per channel once the viewer's sample is
    // scaled back to 8 bits. Byte order alone loses nothing, hence 0. Five-bit levels lie about
    // 8.2 apart, so 9 covers one step. Two-bit levels lie 85 apart, and 43 admits only the
    // nearest: red 200 must arrive as 170, 30 off, while keeping just its top two bits would give
    // 255, 55 off.
    struct Case {
        VncViewer::Options o;
        uint32_t tolerance;
    };
    VncViewer::Options be32;
    be32.bigEndian = true;
    VncViewer::Options rgb555;
    rgb555.bitsPerSample = 5;
    rgb555.bytesPerPixel = 2;
    VncViewer::Options rgb555be = rgb555;
    rgb555be.bigEndian = true;
    VncViewer::Options rgb222;
    rgb222.bitsPerSample = 2;
    rgb222.bytesPerPixel = 1;
    for (const Case& c : {Case{be32, 0}, Case{rgb555, 9}, Case{rgb555be, 9}, Case{rgb222, 43}}) {
        VncViewer viewer;
        ASSERT_TRUE(viewer.Connect(port, c.o));
        // Tiles arrive in layer order, so the first three rectangles cover all the layers compared
        // below. A new viewer for each format starts this count at zero again.
        ASSERT_TRUE(viewer.WaitForRects(3));
        for (int layer = 0; layer < 3; ++layer) {
            const LAYER_THUMBNAIL t = Thumb(layer);
            for (const auto& [x, y] : {std::pair{5, 7}, std::pair{100, 70}}) {
                const uint32_t want = t[static_cast<size_t>(y * 120 + x)], got = viewer.Pixel(120 * layer + x, y);
                for (int shift : {16, 8, 0}) {
                    const int a = static_cast<int>((want >> shift) & 255), b = static_cast<int>((got >> shift) & 255);
                    EXPECT_LE(std::abs(a - b), static_cast<int>(c.tolerance))
                        << c.o.bitsPerSample << " bits, big endian " << c.o.bigEndian << ", layer " << layer;
                }
            }
        }
        viewer.Close();
    }
}

TEST_F(VncServerPeer, ASecondViewerWaitsForTheFirstAndAGoneViewerFreesTheServer) {
    const int port = Start();
    ASSERT_NE(port, 0);
    // Held by pointer so that the test can disconnect it at a chosen moment by destroying it.
    auto first = std::make_unique<VncViewer>();
    ASSERT_TRUE(first->Connect(port, {}));
    ASSERT_TRUE(first->WaitForRects(1));
    std::atomic<bool> secondIn{false};
    VncViewer second;
    // Connect blocks until the handshake is over, so it runs on its own thread. The future is
    // declared after the viewer and the flag it uses: should an assertion leave the test early,
    // its destructor waits for the thread before they are destroyed.
    auto connected = std::async(std::launch::async, [&] {
        const bool ok = second.Connect(port, {});
        secondIn = true;
        return ok;
    });
    // While the first is served the second is not answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(secondIn.load());
    first.reset();
    ASSERT_EQ(connected.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(connected.get());
    ASSERT_TRUE(second.WaitForRects(1));
    second.Close();

    // A viewer that asks for a tile and goes before reading it, one that sends junk and one
    // that never finishes its handshake: the next viewer is served all the same.
    for (const std::string& bytes : {std::string("RFB 003.003\n\x01\x03\x00\x00\x00\x00\x00\x01\xE0\x00\xF0", 22),
                                    std::string("RFB 003.003\n\x01\xFF\x06\x00\x00\x00\x7F\xFF\xFF\xFF", 21),
                                    std::string("RFB 00")}) {
        const int fd = orvtest::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        // The size is passed explicitly because the bytes may contain zeros. MSG_NOSIGNAL turns a
        // connection closed by the server into a failed send instead of a SIGPIPE that would end
        // the test program.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    VncViewer third;
    ASSERT_TRUE(third.Connect(port, {}));
    EXPECT_TRUE(third.WaitForRects(1));
}

TEST_F(VncServerPeer, SilentViewerIsLetGoAfterTheHandshakeTime) {
    orv::VNC_SERVER_SETTINGS s;
    s.handshakeSeconds = 1;
    const int port = Start(s);
    ASSERT_NE(port, 0);
    // It connects before the real viewer and so takes the server's single place, which only the
    // one-second handshake limit gives back.
    const int fd = orvtest::ConnectLoopback(port);  // says nothing
    ASSERT_GE(fd, 0);
    VncViewer viewer;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(viewer.Connect(port, {}));
    EXPECT_TRUE(viewer.WaitForRects(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ::close(fd);
}

TEST_F(VncServerPeer, PasswordFromAPasswordFileServesTheRightOneAndPausesAfterWrongOnes) {
    if (!orvtest::HaveProgram("tigervncpasswd")) GTEST_SKIP() << "tigervncpasswd (tigervnc-tools) is not installed";
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    const std::string file = (dir.path() / "passwd").string();
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({"sh", "-c", "echo 'pa55word' | tigervncpasswd -f > '" + file + "'"}, 20, &out), 0) << out;

    // A file others may read is refused, and so is listening elsewhere than loopback without one.
    ::chmod(file.c_str(), 0644);
    // The bind address is loopback for both reads that follow, so the file's mode is the only
    // thing that changes between the refusal and the success.
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/passwordFile", file.c_str());
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/bindAddress", "127.0.0.1");
    orv::VNC_SERVER_SETTINGS s;
    EXPECT_FALSE(orv::ReadVNCServerSettings(&s));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(orv::ReadVNCServerSettings(&s));
    EXPECT_EQ(s.password, "pa55word");
    EXPECT_EQ(s.pauseSeconds, 10);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/passwordFile", "");
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/bindAddress", "0.0.0.0");
    // A separate record keeps the password already read into the first one, which the server is
    // started with below.
    orv::VNC_SERVER_SETTINGS open;
    EXPECT_FALSE(orv::ReadVNCServerSettings(&open));
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/bindAddress", "127.0.0.1");

    // Shortened from the 10 seconds just checked, so that the end of the pause can be awaited.
    s.pauseSeconds = 3;
    const int port = Start(s);
    ASSERT_NE(port, 0);
    VncViewer::Options right, wrong;
    right.password = "pa55word";
    wrong.password = "guess";
    {
        VncViewer v;
        ASSERT_TRUE(v.Connect(port, right));
        EXPECT_TRUE(v.WaitForRects(1));
    }
    {
        // A single wrong password must not start the pause, as the next block shows. Each viewer
        // has its own block so that it is disconnected before the next one connects.
        VncViewer v;
        EXPECT_FALSE(v.Connect(port, wrong));
    }
    {
        VncViewer v;  // the next viewer is served
        ASSERT_TRUE(v.Connect(port, right));
        EXPECT_TRUE(v.WaitForRects(1));
    }
    // Five wrong ones in a row: for a while even the right one is turned away.
    for (int i = 0; i < 5; ++i) {
        VncViewer v;
        EXPECT_FALSE(v.Connect(port, wrong));
    }
    {
        // This has to run while the three-second pause lasts, so nothing slow may come between the
        // loop and this attempt.
        VncViewer v;
        EXPECT_FALSE(v.Connect(port, right));
    }
    // Each try needs a new viewer, since a failed Connect gives up its client. The 5-second wait
    // replaces the default 30, so one stalled try does not use up the whole allowance.
    EXPECT_TRUE(orvtest::Eventually(30, [&] {
        VncViewer v;
        return v.Connect(port, right) && v.WaitForRects(1, 5);
    }));
    // The password is nowhere in the status record.
    const orv::ONE_VNC_REMOTE record = orv::GetVNCServerRecord();
    EXPECT_EQ(std::string(record.lastMessage).find("pa55word"), std::string::npos);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/passwordFile", "");
}

// A plain name in "vncserver/passwordFile" is a file of the application folder, as every other
// setting's file is, whatever folder the program was started in.
TEST_F(VncServerPeer, APlainPasswordFileNameIsReadFromTheApplicationFolder) {
    if (!orvtest::HaveProgram("tigervncpasswd")) GTEST_SKIP() << "tigervncpasswd (tigervnc-tools) is not installed";
    orvtest::TempDir dir;
    // Both folders get a file of the same name but with different passwords, so the password read
    // tells which folder was used.
    const std::filesystem::path app = dir.path() / "app", elsewhere = dir.path() / "started-here";
    std::filesystem::create_directories(elsewhere);
    orvtest::UseFreshSettingsFolder(app);
    // The mode is set to 600 because a password file that others may read is refused. The commands
    // are joined with &&, so a failure of either one shows in the exit code.
    auto make = [](const std::filesystem::path& file, const char* password) {
        std::string out;
        EXPECT_EQ(orvtest::RunProgram({"sh", "-c", std::string("echo '") + password + "' | tigervncpasswd -f > '" +
                                                        file.string() + "' && chmod 600 '" + file.string() + "'"},
                                      20, &out),
                  0)
            << out;
    };
    make(app / "viewers.pass", "inapp11");
    make(elsewhere / "viewers.pass", "cwd2222");
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is put back right after the read, and
    // the result is asserted only later, because a failing ASSERT returns at once and would leave
    // later tests in this folder.
    std::filesystem::current_path(elsewhere);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/passwordFile", "viewers.pass");
    orv::VNC_SERVER_SETTINGS s;
    const bool read = orv::ReadVNCServerSettings(&s);
    std::filesystem::current_path(before);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "vncserver/passwordFile", "");
    ASSERT_TRUE(read);
    EXPECT_EQ(s.password, "inapp11");
}

}  // namespace
#endif
