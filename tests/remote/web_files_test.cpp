// The web folder: which file a URL reaches, its head, MIME type and template tags, and the
// names that must reach nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/dmx_registry.h"
#include "core/folders.h"
#include "remote/http_server.h"
#include "remote/register.h"
#include "remote/web_files.h"
#include "remote/web_panels.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Writes a file, making its folders first.
void Put(const fs::path& p, const std::string& contents) {
    fs::create_directories(p.parent_path());
    orvtest::WriteFile(p, contents);
}

constexpr const char* kNotFound = "HTTP/1.0 404 OK\nContent-Type: text/html\nContent-Length: 26\n\ncould not find your file.\n";

class WebFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRemote();
        web = resources.path() / "orvws_sv_171108";
        fs::create_directories(web / "Scripts");
        SetApplicationFolders(app.str(), resources.str());
        Put(web / "control.html", "internal control");
        Put(web / "page.html", "<p>page</p>");
        Put(web / "Scripts" / "orvane_include_headers.txt", "<script src=\"x.js\"></script>\n");
        Put(resources.path() / "secret.txt", "secret");
    }
    void TearDown() override { SetApplicationFolders(""); }

    static std::string Get(const std::string& url) {
        return orvtest::WrittenText([&](std::FILE* f) { handleRequest("GET", url.c_str(), 0, f); });
    }
    static std::string Body(const std::string& reply) {
        const size_t p = reply.find("\n\n");
        return p == std::string::npos ? std::string() : reply.substr(p + 2);
    }

    orvtest::TempDir app, resources;
    fs::path web;
};

TEST_F(WebFiles, RedirectsAndWhichFolderAnswers) {
    const std::string redirect = "HTTP/1.0 301 OK\nLocation: /orvws/control.html\n\n";
    EXPECT_EQ(Get("/orvws"), redirect);
    EXPECT_EQ(Get("/orvws/"), redirect);
    // Only the resources folder has it.
    EXPECT_EQ(Get("/orvws/control.html"), "HTTP/1.0 200 OK\nContent-Type: text/html\nConnection: close\n\ninternal control");
    // The folder beside the application comes first.
    Put(app.path() / "orvws" / "control.html", "external control");
    EXPECT_EQ(Body(Get("/orvws/control.html")), "external control");
    // A name only the resources folder has is still found there.
    EXPECT_EQ(Body(Get("/orvws/page.html")), "<p>page</p>");
    EXPECT_EQ(Get("/orvws/none.html"), kNotFound);
    // "&" ends the name; "?" is part of it.
    EXPECT_EQ(Body(Get("/orvws/page.html&x=1")), "<p>page</p>");
    EXPECT_EQ(Get("/orvws/page.html?x=1"), kNotFound);
}

TEST_F(WebFiles, ImagesComeFromTheDocumentsFolderWithLengthAndDate) {
    char documents[2048];
    ASSERT_TRUE(GetUserHomeDirectoryDocumentsPath(documents, sizeof documents));
    const fs::path images = fs::path(documents) / "Orvane Documents" / "Images";
    Put(images / "001_002.jpg", std::string("\xFF\xD8$TZCB\xFF\xD9", 9));
    const std::string reply = Get("/orvws/Images/001_002.jpg");
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK\nContent-Type: image/jpeg\nLast-modified: ", 0), 0u) << reply;
    EXPECT_NE(reply.find(" GMT\nContent-length: 9\nConnection: close\n\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply.substr(reply.find("Last-modified"))), std::string("\xFF\xD8$TZCB\xFF\xD9", 9)) << "pictures are not scanned";
    // A thumbnail the library has not made yet shows the placeholder; other missing images are 404.
    Put(web / "Scripts" / "images" / "no_thumbnail.svg", "<svg/>");
    EXPECT_EQ(Get("/orvws/Images/003_004.jpg"), "HTTP/1.0 200 OK\nContent-Type: image/svg+xml\nConnection: close\n\n<svg/>");
    EXPECT_EQ(Get("/orvws/Images/picture.png"), kNotFound);
}

TEST_F(WebFiles, MimeRowsAndTemplates) {
    struct Case {
        const char* name;
        const char* type;  // null: text/plain, not a template
        bool isTemplate;
    };
    const Case cases[] = {
        {"script.min.json", "application/json", true}, {"a.js", "text/javascript", true},
        {"b.HTM", "text/html", true},                  {"data.bin", nullptr, false},
        {"c.svg", "image/svg+xml", true},              {"d.mp4", "video/mp4", false},
        {"dir.html/e.png", "text/html", true},         {"f.h", "text/plain", true},
    };
    for (const Case& c : cases) {
        const MIME_TYPE_ROW* row = FindMimeTypeRow(c.name);
        if (c.type == nullptr) {
            EXPECT_EQ(row, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->mimeType, c.type) << c.name;
        EXPECT_EQ(row->isTemplate, c.isTemplate) << c.name;
    }
    // A plain file is sent as it is, tags and all, with its length.
    Put(web / "data.bin", "$TZCB");
    const std::string plain = Get("/orvws/data.bin");
    EXPECT_NE(plain.find("Content-Type: text/plain\n"), std::string::npos);
    EXPECT_NE(plain.find("Content-length: 5\n"), std::string::npos);
    EXPECT_EQ(Body(plain.substr(plain.find("Last-"))), "$TZCB");
}

TEST_F(WebFiles, TagsAreReplacedIncludeFilesPastedAndUnknownTagsDropped) {
    Put(web / "t.html", "a$TZCBb|$TZAAc|$TZQQd|$T");
    const std::string body = Body(Get("/orvws/t.html"));
    EXPECT_EQ(body.find("$TZ"), std::string::npos) << body;
    EXPECT_NE(body.find("a<form action=\"/commands/?GotoNextCue\" method=get>\n"), std::string::npos) << body;
    EXPECT_NE(body.find("</form>\nb|"), std::string::npos) << body;
    // The page header writes its variables and then the include file of its tag.
    EXPECT_NE(body.find("var G_orvaneMaxSubMixes = 32;"), std::string::npos) << body;
    EXPECT_NE(body.find("</script>\n<script src=\"x.js\"></script>\nc|d|$T"), std::string::npos) << body;
}

TEST_F(WebFiles, ATagCutByTheEndOfABlockGoesOutAsText) {
    // The scan reads 50,000 bytes at a time: a tag starting 3 bytes before the end of the first
    // block is not recognised, one that starts in the second block is.
    std::string text(50000 - 3, 'x');
    text += "$TZCB and $TZCB";
    Put(web / "big.html", text);
    const std::string body = Body(Get("/orvws/big.html"));
    EXPECT_EQ(body.substr(49997, 8), "$TZCB an");
    EXPECT_NE(body.find("and <form action=\"/commands/?GotoNextCue\""), std::string::npos);
}

TEST_F(WebFiles, NamesThatLeaveTheFolderOpenNothing) {
    fs::create_symlink(resources.path() / "secret.txt", web / "link.txt");
    fs::create_directories(app.path() / "Documents" / "Orvane Documents" / "Images");
    const std::string cases[] = {
        "/orvws/../secret.txt",          "/orvws/%2e%2e%2fsecret.txt", "/orvws/..%2Fsecret.txt",
        "/orvws/Scripts/../../secret.txt", "/orvws/link.txt",          "/orvws/page.html%00.jpg",
        "/orvws//etc/passwd",            "/orvws/Images/../../../../secret.txt",
        "/orvws/" + std::string(2100, 'a') + ".html",
    };
    for (const std::string& url : cases) EXPECT_EQ(Get(url), kNotFound) << url;
}

TEST_F(WebFiles, EveryDefaultTagIsListedOnceAfterTagsAddedEarlier) {
    // Tags that other parts add at start-up ("$TZDI" of the DMX input) come before the
    // defaults and stay; adding the defaults again changes nothing.
    AddDefaultMetaCommands();
    AddDefaultMetaCommands();
    for (const char* tag : {"$TZAA", "$TZAM", "$TZA", "$TZS", "$TZI1", "$TZI2", "$TZIF", "$TZO1", "$TZO2", "$TZFI",
                            "$TZCP", "$TZDX", "$TZPL", "$TZPM", "$TZPS", "$TZCU", "$TZCB", "$TZXT", "$TZCL", "$TZVX",
                            "$TZFT", "$TZDT", "$TZZE", "$TZBK", "$TZFP", "$TZJS", "$TZEM"})
        EXPECT_TRUE(HasWebMetaCommand(tag)) << tag;
    const std::string twice = orvtest::WrittenText([](std::FILE* f) { ProcessWebCommand("$TZCB", f); });
    EXPECT_EQ(twice.find("<form"), twice.rfind("<form")) << "one row per tag";
    // The donor page's tag writes its editor.
    EXPECT_NE(orvtest::WrittenText([](std::FILE* f) { ProcessWebCommand("$TZDT", f); }).find("<form action=\"/forms/donortext3\""),
              std::string::npos);
}

TEST_F(WebFiles, TheDmxInputTagOfTheControlInputsIsRunInPages) {
    // The DMX input adds its tag at start-up through the control inputs' web seam.
    RegisterOrvaneIIIDMXInput();
    Put(web / "dmx.html", "<p>$TZDI</p>$TZCB");
    const std::string body = Body(Get("/orvws/dmx.html"));
    EXPECT_EQ(body.find("$TZ"), std::string::npos) << body;
    EXPECT_NE(body.find("TestMixParameterKeys"), std::string::npos) << body;
    EXPECT_NE(body.find("Goto Next Cue"), std::string::npos) << "the defaults are there too";
}

}  // namespace
