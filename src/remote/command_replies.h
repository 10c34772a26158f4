// The bodies of the command set's replies that carry a page fragment or a document: a device
// panel for a part of a page, the status fragments, one layer's table, the media library and the
// live configuration as XML. Each writes to the reply stream of the web server task.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

// "?updateDiv=panel_<device>_<unit>": the web panel of the first control-panel instance of that
// device, for that unit. Other texts write nothing.
void ProcessRemoteUpdateDivCommand(const char* text, std::FILE* stream);
// The machine's name, network state and uptime as four text items in the "uptime" division.
void ProcessRemoteInfo1Command(std::FILE* stream);
// The frame figures of the render task and of each layer as two tables with bars.
void ProcessPerformanceCommand(std::FILE* stream);
// The same figures as "name=value" lines.
void ProcessSimplePerformanceCommand(std::FILE* stream);
// One layer's table (layer from 0).
void ProcessOneRemoteLayerCommand(int32_t layer, std::FILE* stream);
// The media library as XML: one MovieInfo element per file.
void ProcessFileListCommand(std::FILE* stream);
// The live configuration document: every registered device writes its elements.
void ProcessCurrentXMLConfig(std::FILE* stream);
// "?snapshotpreset=<preset>&mix=<mix>&param=<all|keystonerect|curvedmix>": stores the mix's
// current values into the preset (both from 1) and says whether it did.
void ProcessSnapshotPresetCommand(const char* text, std::FILE* stream);

}  // namespace orv
