/*
 * Shows three kinds of setting file in web pages and writes the posted text back. Each page
 * command writes a textarea holding the file's escaped text, inside a form whose field name
 * carries a number. The matching post handler passes its field pattern, file name and number range
 * to DumpPostInputToFile, which checks the body, stores the text and hands it back. A handler
 * confirms the post, and runs or signals a follow-up, only when it got that text. No state is kept
 * between requests; the file on disk is what links a post to the next page view.
 */
#include "remote/file_editors.h"

#include <cstring>
#include <string_view>

#include "core/folders.h"
#include "core/logs.h"
#include "platform/files/files.h"
#include "remote/config_scripts.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/posted_text.h"
#include "remote/script_hooks.h"

namespace orv {
namespace {

// Setting files edited here are small; a larger file is not put into a page.
constexpr size_t kMaxEditedFile = 8 * 1024 * 1024;

// The field's number and the offset of its text, when the body starts with the field.
bool ScanField(const char* body, const char* pattern, int* number, int* offset) {
    *offset = -1;
    // %n is not counted in sscanf's result, so 1 means only that the number was read. The offset
    // stays at -1 unless the "=" matched as well, hence the second test. "updatescript_2=abc"
    // gives number 2 and offset 15, the position of "a".
    return std::sscanf(body, pattern, number, offset) == 1 && *offset >= 0;
}

}  // namespace

// The form and stream arguments are not used. Both patterns serve as format strings, so they must
// be constants of the program, and the body must end in a NUL because the scan knows nothing of
// `length`.
std::unique_ptr<std::string> DumpPostInputToFile(const char*, std::FILE*, int32_t length, const char* body,
                                                 const char* fieldPattern, const char* filePattern, int32_t lowest,
                                                 int32_t highest, short location, bool decode) {
    if (body == nullptr || length <= 0 || fieldPattern == nullptr || filePattern == nullptr) return nullptr;
    int number = 0, offset = -1;
    // An offset past `length` has to be refused here: the subtraction below would go negative and
    // turn into a huge size. An offset equal to `length` passes and gives an empty value.
    if (!ScanField(body, fieldPattern, &number, &offset) || number < lowest || number > highest || offset > length) {
        ORVWS_LOG("file editor post refused: no field %s in range\n", fieldPattern);
        return nullptr;
    }
    char fileName[64];
    // "%03dlocalscript.txt" with 2 becomes "002localscript.txt". A pattern without a %d, such as
    // "FixtureTypes.xml", ignores the number.
    std::snprintf(fileName, sizeof fileName, filePattern, number);
    // The value runs to the end of the body, so a form handled here can have just one field, and
    // it must come first.
    const std::string_view value(body + offset, static_cast<size_t>(length - offset));
    // The forms post text/plain: their text is kept as typed (PostedFieldText decodes only a
    // URL-encoded body, whatever the flag says).
    (void)decode;
    auto text = std::make_unique<std::string>(PostedFieldText(value));
    // A text that did not reach its file was not stored: the form answers as for a refusal.
    if (!DumpURLPostStringToFile(0, location, fileName, *text)) return nullptr;
    return text;
}

bool DumpURLPostStringToFile(long, short location, const char* fileName, const std::string& text) {
    char path[2048] = {};
    // Only the fixed names of the editors, inside their folder (links leading out are refused).
    if (!GetFilePathFromLocation(0, location, fileName, path, sizeof path)) {
        ORVWS_LOG("could not write %s: not inside its folder\n", fileName);
        return false;
    }
    std::string error;
    if (platform::files::WriteFileAtomically(path, text, &error)) return true;
    ORVWS_LOG("could not write %s: %s\n", fileName, error.c_str());
    return false;
}

// Failures are silent because the caller is in the middle of a page: a file over 8 MiB leaves the
// textarea as empty as a missing one does. Escaping keeps a "</textarea>" in the file from ending
// the element early.
void DumpFileToOutputStream(long, short location, const char* fileName, std::FILE* stream) {
    char path[2048] = {};
    if (stream == nullptr || !GetFilePathFromLocation(0, location, fileName, path, sizeof path)) return;
    std::string text;
    if (platform::files::ReadWholeFile(path, &text) && text.size() <= kMaxEditedFile) WriteEscapedToStream(stream, text);
}

int32_t ProcessFixturesPostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body) {
    // The range 1 to 1 accepts only "updatefixture_1=", the field name that
    // ProcessRemoteFixturesCommand writes.
    const auto text = DumpPostInputToFile(form, stream, length, body, "updatefixture_%d=%n", "FixtureTypes.xml", 1, 1, 2, false);
    if (text && stream) {
        std::fputs("<pre>fixture updated\n", stream);
        WriteEscapedToStream(stream, *text);  // the echo is the sender's text: escaped
        std::fputs("\n---\n</pre>", stream);
    }
    return 0;
}

int32_t ProcessScriptRemotePostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body) {
    const auto text = DumpPostInputToFile(form, stream, length, body, "updatescript_%d=%n", "%03dlocalscript.txt", 1, 3, 2, false);
    if (text && stream) {
        std::fputs("<pre>hello javascript\n\n---\n</pre>", stream);
        // The script runs only after it was stored, and from the stored text, so what runs matches
        // the file. Posts numbered 2 and 3 are run the same way, although the page offers script 1
        // alone.
        my_eval_duktape_stringMH(stream, text->c_str());
    }
    return 0;
}

int32_t ProcessExactMapPostInputToFile(const char* form, std::FILE* stream, int32_t length, const char* body) {
    const auto text = DumpPostInputToFile(form, stream, length, body, "updateexactmap_%d=%n", "MixMappingPrefs.xml", 1, 1, 2, false);
    if (text && stream) {
        std::fputs("<pre>exactmap updated\n\n---\n</pre>", stream);
        // The command goes out after the file has been written, never for a refused post. With a
        // null stream the file is still stored but the command is not sent.
        OrvaneRemoteCommandFromWeb(1000);
    }
    return 0;
}

int32_t ProcessRemoteFixturesCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    std::fputs("<h2><span class=\"in\">Built-in Dotmura fixtures - read only</span></h2>", stream);
    Add_CodeMirror_Style_sheets_Editor_To_Stream(stream);
    // This textarea has the same field name as the editable one below but stands outside the form,
    // so a browser does not submit it. It reads location 3, while the editable one reads and posts
    // to location 2.
    std::fprintf(stream, "<textarea rows=\"60\" cols=\"120\" id=\"fixtures\" name=\"updatefixture_%d\">", 1);
    DumpFileToOutputStream(0, 3, "FixtureTypes.xml", stream);
    std::fputs("</textarea>", stream);
    Add_CodeMirror_Instances_Editor_To_Stream(stream, "fixtures", 0, 0, true);
    std::fputs("<h2><span class=\"in\">external Dotmura fixtures</span></h2>", stream);
    // The text/plain encoding makes the body start with the bare "name=" that ScanField looks for,
    // followed by the text as typed.
    std::fputs("\n<form action=\"/forms/fixture\" method=\"post\" enctype=\"text/plain\">\n", stream);
    std::fprintf(stream, "<textarea rows=\"60\" cols=\"120\" id=\"extfixtures\" name=\"updatefixture_%d\">", 1);
    DumpFileToOutputStream(0, 2, "FixtureTypes.xml", stream);
    std::fputs("</textarea><p></p><input type=\"submit\" value=\"Update Fixtures\" />\n</form>\n", stream);
    Add_CodeMirror_Instances_Editor_To_Stream(stream, "extfixtures", 0, 0, false);
    return 0;
}

int32_t ProcessRemoteScriptsCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    std::fputs("\n<h2><span class=\"in\">Built-in scripts</span></h2>\n", stream);
    Add_CodeMirror_Style_sheets_Editor_To_Stream(stream);
    std::fputs("<h2><span class=\"in\">external scripts</span></h2>", stream);
    std::fputs("\n<form action=\"/forms/scripting\" method=\"post\" enctype=\"text/plain\">\n", stream);
    // HTML drops a line break directly after the opening textarea tag, so this one does not become
    // part of the script.
    std::fprintf(stream, "<textarea rows=\"60\" cols=\"120\" id=\"extscripts\" name=\"updatescript_%d\">\n", 1);
    DumpFileToOutputStream(0, 2, "001localscript.txt", stream);
    std::fprintf(stream, "</textarea><p></p><input type=\"submit\" value=\"Update Script %d\" />\n</form>\n", 1);
    Add_CodeMirror_Instances_Editor_To_Stream(stream, "extscripts", 1, 0, false);
    return 0;
}

int32_t ProcessRemoteExactMapCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    std::fputs("<h2><span class=\"in\"></span></h2>", stream);
    Add_CodeMirror_Style_sheets_Editor_To_Stream(stream);
    std::fputs("<h2><span class=\"in\">app folder - MixMappingPrefs.xml</span></h2>", stream);
    std::fputs("\n<form action=\"/forms/exactmap\" method=\"post\" enctype=\"text/plain\">\n", stream);
    std::fprintf(stream, "<textarea rows=\"60\" cols=\"120\" id=\"exactmap\" name=\"updateexactmap_%d\" >", 1);
    DumpFileToOutputStream(0, 2, "MixMappingPrefs.xml", stream);
    std::fputs("</textarea><p></p><input type=\"submit\" value=\"Update exactmap\" />\n</form>\n", stream);
    // The id given here must match the textarea's id, and the call follows the textarea in each of
    // these pages.
    Add_CodeMirror_Instances_Editor_To_Stream(stream, "exactmap", 0, 0, false);
    return 0;
}

}  // namespace orv
