/*
 * Turns argv into a CommandLine in one left-to-right pass and writes the help text, both from the
 * same option table. The table decides which names are known and whether they take a value, while
 * the parser's own branches check and store each value. Parsing stops at the first error, leaving
 * options already stored in the output.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv {
namespace {

struct OptionRow {
    const char* name;
    const char* argName;  // nullptr for a flag
    const char* help;
};

// A new row also needs a branch in ParseCommandLine: without one the option is accepted and listed
// in the help but has no effect.
constexpr OptionRow kOptions[] = {
    {"--app-dir", "DIR", "application folder (preferences, media library, web folder, logs)"},
    {"--run-for", "SECONDS", "run for this long, then quit through the normal shut-down"},
    {"--version", nullptr, "print the version and exit"},
    {"--help", nullptr, "print this help and exit"},
};

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasInlineValue = false;
        // Splits at the first '=' only, so "--app-dir=a=b" gives the value "a=b". An argument
        // without the leading "--" stays whole.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const OptionRow* row = nullptr;
        for (const auto& r : kOptions) {
            if (arg == r.name) row = &r;
        }
        if (!row) {
            error = "unknown option: " + arg + " (try --help)";
            return 2;
        }
        if (row->argName) {
            if (!hasInlineValue) {
                if (i + 1 >= argc) {
                    error = std::string("option ") + row->name + " needs " + row->argName;
                    return 2;
                }
                // Takes the next argument whatever it looks like: "--app-dir --help" names a
                // folder "--help".
                value = argv[++i];
            }
        } else if (hasInlineValue) {
            error = std::string("option ") + row->name + " takes no value";
            return 2;
        }

        if (arg == "--app-dir") {
            if (value.empty()) {
                error = "option --app-dir needs a folder";
                return 2;
            }
            out.appDir = value;
        } else if (arg == "--run-for") {
            char* end = nullptr;
            // strtod sets errno on a range error but never clears it, so an old value would reject
            // a good number.
            errno = 0;
            double s = std::strtod(value.c_str(), &end);
            // "5s" fails on the leftover 's', "1e999" on errno, and "nan" on isfinite.
            if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(s) || s < 0) {
                error = "option --run-for needs a number of seconds >= 0, not '" + value + "'";
                return 2;
            }
            out.runForSeconds = s;
        } else if (arg == "--version") {
            out.showVersion = true;
        } else if (arg == "--help") {
            out.showHelp = true;
        }
    }
    return 0;
}

std::string CommandLineHelp(const char* programName) {
    std::string text = std::string("usage: ") + (programName ? programName : "orvanetz") + " [options]\n\noptions:\n";
    for (const auto& r : kOptions) {
        std::string left = std::string("  ") + r.name + (r.argName ? std::string(" ") + r.argName : "");
        // Pads only: "  --run-for SECONDS" grows from 19 to 22 characters, and a longer entry is
        // kept whole.
        if (left.size() < 22) left.resize(22, ' ');
        text += left + " " + r.help + "\n";
    }
    text += "\nenvironment:\n"
            "  ORVANETZ_LOOPBACK_ONLY=1  keep every socket and destination on 127.0.0.0/8\n"
            "  ORVANETZ_DEMO_DIR         application folder used when --app-dir is not given\n";
    return text;
}

std::string DefaultAppFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("ORVANETZ_DEMO_DIR"); env && *env) return env;
    return "demo";
}

}  // namespace orv
