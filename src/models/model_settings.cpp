// The exact maps and the model editor's configurations kept with the mix settings (the main
// settings file): each mix's choice of map, each map's name and its elements in use (one text
// record per element with its slot, texts in keys of their own), and each editor configuration's
// camera and the groups whose settings differ from the defaults. A count comes first, so records
// past it (from an earlier, longer save) are never read back.
#include "models/model_settings.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/prefs.h"
#include "models/exactmap/exactmap.h"
#include "models/model_editor.h"

namespace orv {

namespace {

constexpr size_t kRecordMax = 4096, kNameMax = 256;

// Writes one element as a single line of numbers separated by blanks. ParseElementRecord reads the
// fields by position alone, so a field added, dropped or moved here has to change there in the
// same place. The element's name and the points' join names stay out because reading with >> stops
// at a blank. Floats go out with the stream's default six significant digits, so 1234.567 comes
// back as 1234.57.
std::string ElementRecord(int32_t slot, const ONE_EXACTMAP_ELEMENT& e) {
    std::ostringstream out;
    out << slot << ' ' << e.kind << ' ' << e.sourceImage << ' ' << e.offsetX << ' ' << e.offsetY << ' ' << e.onOff << ' '
        << e.mixFX << ' ' << e.perspective << ' ' << e.aspect << ' ' << e.intensityMode << ' ' << e.orientation << ' '
        << e.integerSetting;
    for (float s : e.settings) out << ' ' << s;
    for (int32_t b : e.bindings) out << ' ' << b;
    out << ' ' << e.level1 << ' ' << e.level2 << ' ' << e.generalA << ' ' << e.generalB << ' ' << e.generalC << ' '
        << e.pointCount;
    // Every point is written, also those past pointCount, so the number of fields is the same for
    // each element and the reader needs no count to find the end.
    for (const ONE_EXACTMAP_POINT& p : e.points)
        out << ' ' << p.outputX << ' ' << p.outputY << ' ' << p.sourceX << ' ' << p.sourceY << ' ' << p.xBinding << ' '
            << p.yBinding;
    return out.str();
}

// Reads a record into a fresh element; false (nothing kept) for a record that does not parse whole.
bool ParseElementRecord(const char* text, int32_t* slot, ONE_EXACTMAP_ELEMENT* e) {
    // The fields go into a local element first, so a record that breaks off halfway leaves the
    // caller's element as it was.
    std::istringstream in(text);
    ONE_EXACTMAP_ELEMENT r;
    // Not part of the record: only elements in use are saved, so a record that exists implies it.
    r.inUse = 1;
    in >> *slot >> r.kind >> r.sourceImage >> r.offsetX >> r.offsetY >> r.onOff >> r.mixFX >> r.perspective >> r.aspect >>
        r.intensityMode >> r.orientation >> r.integerSetting;
    for (float& s : r.settings) in >> s;
    for (int32_t& b : r.bindings) in >> b;
    in >> r.level1 >> r.level2 >> r.generalA >> r.generalB >> r.generalC >> r.pointCount;
    for (ONE_EXACTMAP_POINT& p : r.points) in >> p.outputX >> p.outputY >> p.sourceX >> p.sourceY >> p.xBinding >> p.yBinding;
    // A failed read makes all later reads on the stream fail too, so this one test covers every
    // field above. The slot is used as an array index by the loader and must lie below
    // kExactMapElements, while pointCount is a count and may equal kExactMapPoints.
    if (in.fail() || *slot < 0 || *slot >= kExactMapElements || r.pointCount < 0 || r.pointCount > kExactMapPoints) return false;
    *e = std::move(r);
    return true;
}

// Gives an empty string both for a key that is absent and for a text that was saved empty.
std::string GetText2D(const char* key, int32_t i, int32_t j) {
    char buffer[kNameMax] = {};
    return GetCStringWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

// Packs the elements in use into consecutive records. With slots 2 and 5 in use, records 0 and 1
// are written, beginning with 2 and 5, and the count is 2; the loader puts them back by the slot
// inside the record, not by the record's number.
void SaveExactMapMixSettings() {
    for (int32_t m = 0; m < kExactMapMixes; ++m) {
        const ONE_EXACTMAP_MIX* mix = GetExactMapConfigForMix(m);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/mixConfig", m, mix->config);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/mixScreenSpace", m, mix->screenSpace);
    }
    for (int32_t n = 0; n < kExactMapConfigs; ++n) {
        const ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(n);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "exactMap/name", n, c->name.c_str());
        int32_t saved = 0;
        for (int32_t i = 0; i < kExactMapElements; ++i) {
            const ONE_EXACTMAP_ELEMENT& e = c->elements[static_cast<size_t>(i)];
            if (!e.inUse) continue;
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "exactMap/element", n, saved, ElementRecord(i, e).c_str());
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "exactMap/elementName", n, saved, e.name.c_str());
            // A blank name below pointCount is written as well, so that it replaces a name an
            // earlier save put under the same key. Past pointCount only points that have a name
            // cost a key.
            for (int32_t k = 0; k < kExactMapPoints; ++k)
                if (!e.points[static_cast<size_t>(k)].joinName.empty() || k < e.pointCount)
                    SaveCStringWith3DKeyIndexPreferences(kPrefsSettings, "exactMap/joinName", n, saved, k,
                                                         e.points[static_cast<size_t>(k)].joinName.c_str());
            ++saved;
        }
        // Written for an empty map too: a stored 0 makes the loader empty the map, whereas an
        // absent count makes it leave the map alone.
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/elementCount", n, saved);
    }
}

// Puts the stored values over the current ones. What is absent or out of range leaves the present
// value standing, so a damaged entry costs only itself.
void LoadExactMapMixSettings() {
    for (int32_t m = 0; m < kExactMapMixes; ++m) {
        ONE_EXACTMAP_MIX* mix = GetExactMapConfigForMix(m);
        int32_t v = 0;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/mixConfig", m, 4, &v) && v >= 0 && v < kExactMapConfigs)
            mix->config = v;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/mixScreenSpace", m, 4, &v)) mix->screenSpace = v ? 1 : 0;
    }
    for (int32_t n = 0; n < kExactMapConfigs; ++n) {
        int32_t count = 0;
        // The count decides whether this map was ever saved. Without it neither the name nor the
        // elements are touched.
        if (!GetIntegerWithKeyIndexPreferences(kPrefsSettings, "exactMap/elementCount", n, 4, &count)) continue;
        ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(n);
        char name[kNameMax] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "exactMap/name", n, name, sizeof name)) c->name = name;
        // Has to run before the loop, which places elements directly in their slots; afterwards it
        // would act on what was just loaded.
        DeleteMapsFromExactMap(c, 10, 0);
        // The stored count is held to the number of slots, and a negative one reads nothing.
        for (int32_t j = 0; j < count && j < kExactMapElements; ++j) {
            char record[kRecordMax] = {};
            if (!GetCStringWith2DKeyIndexPreferences(kPrefsSettings, "exactMap/element", n, j, record, sizeof record)) continue;
            int32_t slot = 0;
            ONE_EXACTMAP_ELEMENT e;
            // Skipping a bad record does not shift the others, since each carries its own slot.
            // Should two records name the same slot, the later one stays.
            if (!ParseElementRecord(record, &slot, &e)) continue;
            e.name = GetText2D("exactMap/elementName", n, j);
            // Asks for all points and not just the first pointCount, because the save also keeps
            // names of points beyond it.
            for (int32_t k = 0; k < kExactMapPoints; ++k) {
                char join[kNameMax] = {};
                if (GetCStringWith3DKeyIndexPreferences(kPrefsSettings, "exactMap/joinName", n, j, k, join, sizeof join))
                    e.points[static_cast<size_t>(k)].joinName = join;
            }
            c->elements[static_cast<size_t>(slot)] = std::move(e);
        }
    }
}

// Writes the camera record and both look-at texts for every configuration, but a group record only
// where a setting is not zero.
void SaveModelEditorConfigs() {
    for (int32_t n = 0; n < kModelEditorConfigs; ++n) {
        const ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(static_cast<unsigned long>(n));
        std::ostringstream camera;
        camera << c->cameraTranslate[0] << ' ' << c->cameraTranslate[1] << ' ' << c->cameraTranslate[2] << ' '
               << c->fieldOfView << ' ' << c->cameraRotateZ << ' ' << c->cameraRotateX << ' ' << c->cameraRotateY << ' '
               << c->axisGrid << ' ' << c->cameraMode << ' ' << c->displayOverride << ' ' << c->displayFlags;
        for (int32_t s : c->cameraSources) camera << ' ' << s;
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/camera", n, camera.str().c_str());
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/lookAtFrom", n, c->lookAtFrom.c_str());
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/lookAtTo", n, c->lookAtTo.c_str());
        int32_t saved = 0;
        for (int32_t g = 0; g < kModelEditorGroups; ++g) {
            const auto i = static_cast<size_t>(g);
            // Zero is the default of all these settings. If group 4 has only its winding set to 1,
            // its record reads 4 0 0 1 followed by a zero for each source table; a group with
            // nothing set takes no record.
            bool any = c->groupDisplayMode[i] || c->groupTextureMapping[i] || c->groupWinding[i];
            for (const auto& table : c->groupSources) any = any || table[i];
            if (!any) continue;
            std::ostringstream group;
            group << g << ' ' << c->groupDisplayMode[i] << ' ' << c->groupTextureMapping[i] << ' ' << c->groupWinding[i];
            for (const auto& table : c->groupSources) group << ' ' << table[i];
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "modelEditor/group", n, saved++, group.str().c_str());
        }
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "modelEditor/groupCount", n, saved);
    }
}

// Expects the configurations at their start, because it resets nothing: a group without a record
// keeps what it holds.
void LoadModelEditorConfigs() {
    for (int32_t n = 0; n < kModelEditorConfigs; ++n) {
        ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(static_cast<unsigned long>(n));
        char text[kRecordMax] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/camera", n, text, sizeof text)) {
            std::istringstream in(text);
            // Serves as scratch space. The camera fields are copied over together once the whole
            // record has parsed, so a short record cannot leave a mix of old and new values, and
            // the copy is made field by field to keep the groups and look-at texts out of it.
            ONE_MODEL_EDITOR_CONFIG r;
            in >> r.cameraTranslate[0] >> r.cameraTranslate[1] >> r.cameraTranslate[2] >> r.fieldOfView >> r.cameraRotateZ >>
                r.cameraRotateX >> r.cameraRotateY >> r.axisGrid >> r.cameraMode >> r.displayOverride >> r.displayFlags;
            for (int32_t& s : r.cameraSources) in >> s;
            if (!in.fail()) {
                std::copy(r.cameraTranslate, r.cameraTranslate + 3, c->cameraTranslate);
                c->fieldOfView = r.fieldOfView;
                c->cameraRotateZ = r.cameraRotateZ, c->cameraRotateX = r.cameraRotateX, c->cameraRotateY = r.cameraRotateY;
                c->axisGrid = r.axisGrid, c->cameraMode = r.cameraMode;
                c->displayOverride = r.displayOverride, c->displayFlags = r.displayFlags;
                std::copy(r.cameraSources, r.cameraSources + 7, c->cameraSources);
            }
        }
        char look[kNameMax] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/lookAtFrom", n, look, sizeof look)) c->lookAtFrom = look;
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "modelEditor/lookAtTo", n, look, sizeof look)) c->lookAtTo = look;
        int32_t count = 0;
        // Skips only the groups; the camera and look-at texts of this configuration are already in
        // place.
        if (!GetIntegerWithKeyIndexPreferences(kPrefsSettings, "modelEditor/groupCount", n, 4, &count)) continue;
        for (int32_t j = 0; j < count && j < kModelEditorGroups; ++j) {
            char record[kRecordMax] = {};
            if (!GetCStringWith2DKeyIndexPreferences(kPrefsSettings, "modelEditor/group", n, j, record, sizeof record)) continue;
            std::istringstream in(record);
            int32_t g = -1, mode = 0, mapping = 0, winding = 0, sources[7] = {};
            in >> g >> mode >> mapping >> winding;
            for (int32_t& s : sources) in >> s;
            // The group number becomes an index into every table below, so a record that is cut
            // short or names a group outside the range is passed over before anything is stored.
            if (in.fail() || g < 0 || g >= kModelEditorGroups) continue;
            const auto i = static_cast<size_t>(g);
            c->groupDisplayMode[i] = mode;
            c->groupTextureMapping[i] = mapping;
            c->groupWinding[i] = winding;
            for (size_t t = 0; t < 7; ++t) c->groupSources[t][i] = sources[t];
        }
    }
}

}  // namespace orv
