/*
 * Writes HTML help for effects whose parameters choose from attribute-key tables. A WriteVisFX
 * function prints a heading paragraph per parameter and hands a table accessor to Table, which
 * fetches rows and count and lets WriteVisFXAttributesToHTML turn them into list items in table
 * order.
 */
#include "layers/fx_help.h"

#include <string>

#include "layers/info_fx.h"
#include "layers/midi_autofade_fx.h"
#include "layers/text_drawing.h"

namespace orv {
namespace {

// Characters are replaced one at a time, so an inserted entity is not escaped again. A null text
// gives an empty string.
std::string Escape(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += *p;
        }
    }
    return out;
}

// The text goes out unescaped, so it has to be valid HTML already; the callers pass literals.
void Paragraph(std::FILE* file, const char* text) { std::fprintf(file, "<p>%s</p>\n", text); }

void Table(std::FILE* file, AttributeKeysAccessor accessor) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = accessor(0, &count);
    WriteVisFXAttributesToHTML(file, keys, count);
}

}  // namespace

void WriteVisFXAttributesToHTML(std::FILE* file, const PREFS_ATTRIBUTE_KEY_VALUE* keys, unsigned long count) {
    // If an accessor returns null, not even an empty list is written under the heading.
    if (!file || !keys) return;
    std::fputs("<ul> ", file);
    for (unsigned long i = 0; i < count; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& row = keys[i];
        // Rows without a text are skipped, though they count towards the loop's limit.
        if (row.keyText == nullptr) continue;
        // A row whose range is one value (or that says so) shows its value, others their range.
        if (row.extra[1] == row.extra[2] || (row.flags & 0x20))
            std::fprintf(file, "<li><i>%s </i>%d</li>", Escape(row.keyText).c_str(), static_cast<int>(row.value));
        else
            std::fprintf(file, "<li><i>%s </i>%d to %d</li>", Escape(row.keyText).c_str(), static_cast<int>(row.extra[1]),
                         static_cast<int>(row.extra[2]));
    }
    std::fputs("</ul> ", file);
}

int32_t WriteVisFXSystemTextHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    Paragraph(file, "FX1 - text");
    Table(file, &GetSystemTextKeysAutoInit);
    Paragraph(file, "FX2 - font display");
    Table(file, &GetSystemFontTextKeysAutoInit);
    Paragraph(file, "FX3 - kerning");
    Table(file, &GetSystemTextKerningKeysAutoInit);
    Paragraph(file, "FX4 - line space");
    Table(file, &GetSystemTextLineSpaceKeysAutoInit);
    return 0;
}

int32_t WriteVisFXInfoTextHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    Paragraph(file, "FX1 - text");
    Table(file, &GetInfoTextKeysAutoInit);
    // FX2 has no table of values here, so it gets its heading alone.
    Paragraph(file, "FX2 - Index");
    return 0;
}

int32_t WriteVisFXAutoFadeFXHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    Paragraph(file, "FX1 - Layer A");
    Table(file, &GetAutoFadeLayerKeysAutoInit);
    Paragraph(file, "FX2 - Layer B");
    // Both layers pick from the same table.
    Table(file, &GetAutoFadeLayerKeysAutoInit);
    return 0;
}

}  // namespace orv
