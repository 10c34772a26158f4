// The toolkit's colour picker: a small modal dialog, "Picker Colour" (dialog 2601), with the
// red, green and blue channels as numbers 0 to 255. It stands in where a system colour panel
// would be asked for a colour.
#pragma once

#include <cstdint>

namespace orv {

constexpr short kPickerColourDialogID = 2601;

struct PICKER_COLOUR {
    uint8_t red = 0, green = 0, blue = 0;
};

// The three fields' texts as a colour. A field that is not a whole number keeps the channel it
// had; a number outside 0..255 is clamped (one log line). Answers whether every field was taken
// as typed.
bool ReadPickerColourFields(const char* red, const char* green, const char* blue, PICKER_COLOUR* colour);

// Shows the dialog (titled `title` when given) on `colour`; OK stores the fields into it and
// answers true, Cancel leaves it and answers false. False at once without the toolkit.
bool DoPickerColourDialog(const char* title, PICKER_COLOUR* colour);

}  // namespace orv
