/*
 * Runs the pop-up choices of cue cells, builds numbered item texts for them and passes command
 * edits on to the shared command menu.
 */
#include "devices/av/cue_cells.h"

#include "devices/framework/device_lists.h"
#include "devices/framework/services.h"

namespace orv {

short PopUpChoice(const std::vector<std::string>& items, short current, void* rect) {
    if (items.empty()) return 0;
    const short chosen = DeviceMenus().CommandPopUp(items, current, rect);
    // Answers outside the list become 0, so a nonzero result minus one indexes `items`.
    return chosen >= 1 && chosen <= static_cast<short>(items.size()) ? chosen : 0;
}

std::vector<std::string> NumberedItems(const char* prefix, short count) {
    std::vector<std::string> items;
    for (short i = 1; i <= count; ++i) items.push_back(std::string(prefix) + " " + std::to_string(i));
    return items;
}

short EditCueCommand(short kind, THE_SEQ_CUE* cue, void* rect) {
    return EditCommandFromCommandList(cue, rect, kind == 8 ? 1 : 0, 0) != 0 ? 1 : 0;
}

}  // namespace orv
