#include "shell/prefsdialog.h"

#include "core/logs.h"

namespace orv {

void DoTestPreferencesDialog() { InitPrintfDEBUG_INIT("Preferences dialog: not available yet\n"); }

}  // namespace orv
