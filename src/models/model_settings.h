// The exact maps and the model editor's configurations saved and loaded with the mix settings.
// A settings file without them loads as before (everything stays at its start).
#pragma once

namespace orv {

void SaveExactMapMixSettings();
void LoadExactMapMixSettings();
void SaveModelEditorConfigs();
void LoadModelEditorConfigs();

}  // namespace orv
