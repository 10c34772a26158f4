/*
 * Runs the built program once for each row of a table of arguments and checks its exit code and a
 * piece of its output: 0 for options that print and end, 2 for arguments it refuses.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }

TEST(ProgramCommandLine, VersionHelpAndBadOptions) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string mustContain;
    };
    // "--run-for" is refused in two ways: with no value, and with one that is not a usable number,
    // which includes -1.
    const Case cases[] = {
        {{"--version"}, 0, "OrvaneTZ"},
        {{"--help"}, 0, "--app-dir DIR"},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        {{"--run-for"}, 2, "needs SECONDS"},
        {{"--run-for", "soon"}, 2, "needs a number of seconds"},
        {{"--run-for", "-1"}, 2, "needs a number of seconds"},
        {{"--version=3"}, 2, "takes no value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        EXPECT_EQ(orvtest::RunProgram(argv, 20, &out), c.exitCode) << c.args[0] << ": " << out;
        EXPECT_NE(out.find(c.mustContain), std::string::npos) << c.args[0] << ": " << out;
    }
}

}  // namespace
