// The list of control-panel kinds that the preferences dialog shows: one row per kind whose
// instance count can be edited, with its on/off state and count, name, interface and help text.
// A click in the first column turns a one-instance kind on or off. Main thread.
#pragma once

namespace orv {

struct GRID_VIEW;

GRID_VIEW* GetPreferencesView();

}  // namespace orv
