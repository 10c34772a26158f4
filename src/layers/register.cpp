#include "layers/register.h"

#include <chrono>

#include "core/seam.h"
#include "core/util.h"
#include "engine/render.h"
#include "engine/param_text.h"
#include "engine/seams.h"
#include "layers/draw_contents.h"
#include "layers/flat_fx.h"
#include "layers/fx_help.h"
#include "layers/keystone_fx.h"
#include "layers/shape_fx.h"
#include "layers/info_fx.h"
#include "layers/midi_autofade_fx.h"
#include "layers/text_drawing.h"
#include "layers/aekeys.h"
#include "layers/donor_scroll.h"
#include "layers/user_texts.h"
#include "layers/volume_fx.h"
#include "layers/tunnel.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "shell/prefsdialog.h"

namespace orv {

namespace {

// The engine makes new contexts each time it starts: lists of earlier contexts are gone.
void MakeGeometryListsAnew() {
    ForgetGeometryLists();
    ForgetDotmuraLists();
    GenerateGeometryLists();
}

// The media-server device's start, with the settings loaded: the geometry FX table (again;
// building is idempotent) and the blur switch from its saved preference.
void StartLayerDrawing() {
    SetUpGeometryLookup();
    // The random effects draw from the shared generator, which stays at 0 until seeded.
    if (Rand1(0) == 0)
        Rand1(static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFF) + 1);
    LoadBlurModePreference();
}

// The seams of the render engine that the layer drawing fills.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Layers);
    fill(EngineDrawing().UpdateLayerStrobe, &UpdateLayerStrobe);
    fill(EngineDrawing().UpdateRotations, &UpdateRotations);
    fill(EngineDrawing().UpdateVideoInputMPFlag, &UpdateVideoInputMPFlag);
    fill(EngineDrawing().GenerateGeometryLists, &MakeGeometryListsAnew);
    fill(EngineMediaServer().SetUpGeometryLookup, &StartLayerDrawing);
    fill(EngineStartup().InitialiseAndLoadVertexShaders, &InitialiseAndLoadVertexShaders);
    // Output draw modes 5 to 7: the live layers on the output.
    fill(EngineHud().glContextDrawCompositedLayers, &glContextDrawCompositedLayers);
    // The user texts load and save with the layer device's settings.
    fill(EngineMediaServer().CreditsTextMessages, &CreditsTextDeviceMessages);

    // Geometry FX and flicker names in parameter texts.
    EngineParamTextSeam& text = EngineParamText();
    fill(text.GetGeometryPluginName, [](int16_t fx) -> const char* {
        return GetGeometryFXIDIndex(fx) < GetNumGeometryPlugins() && GetGeometryFXIDIndex(fx) >= 0
                   ? GetGeometryPluginName(0, fx)
                   : nullptr;
    });
    fill(text.HasGeometryPluginExtendedParameterNameLabels, &HasGeometryPluginExtendedParameterNameLabels);
    fill(text.GetGeometryPluginParameterNameLabels,
         [](int16_t selector, int16_t fx, float fx1, float fx2, char* label1, char* label2) {
             GetGeometryPluginParameterNameLabels(selector, fx, fx1, fx2, label1, nullptr, label2, nullptr);
         });
    fill(text.GetGeometryPluginExtendedParameterNameLabels, [](int16_t selector, ONEGLMOVIE* layer, char* label) {
        GetGeometryPluginExtendedParameterNameLabels(selector, layer, label, nullptr);
    });
    fill(text.GetFlickerName, &GetFlickerName);
}

// The blur FX switch in the preferences.
void FillShellSeams() {
    SeamFiller fill(Subsystem::Layers);
    fill(AppPreferenceSetters().BlurMode, [](short op, long v) -> long { return BlurMode(op, static_cast<int32_t>(v)); });
}

// The built-in geometry FX rows that the layer drawing draws itself, by FX id.
void AddBuiltInEffectRows() {
    struct Effect {
        int32_t fxId;
        void (*draw)(ONEGLMOVIE*);
    };
    static constexpr Effect kEffects[] = {
        {1, &DrawInfinitePlane},      {2, &DrawUnityScalePlane},    {7, &DrawUnityScalePlane},
        {4, &DrawFillScreenPlane},    {22, &DrawStretchPlane},      {23, &DrawPanoramaSlices},
        {40, &DrawTiles},             {41, &DrawTiles},             {42, &DrawTiles},
        {43, &DrawTiles},             {44, &DrawTiles},             {45, &DrawFlicker},
        {46, &DrawFlicker},           {60, &DrawShutteredRectangle}, {61, &DrawShutteredRectangle},
        {62, &DrawPolygonShutter},    {70, &DrawShutteredFrame},    {71, &DrawShutteredFrame},
        {72, &DrawIrisShutter},       {5, &DoKeystoneFX},           {9, &DoKeystoneFX},
        {6, &DoKeystoneFX},           {25, &DrawThinLines},         {26, &DrawThinLines},
        {10, &DrawSphereFX},          {11, &DrawSphereFX},          {12, &DrawSphereFX},
        {13, &DrawSphereFX},          {18, &DrawSphereFX},          {120, &DrawSphereFX},
        {14, &DrawDiscFX},            {15, &DrawDiscFX},            {16, &DrawDiscFX},
        {17, &DrawDiscFX},            {21, &DrawMagicLanternFX},    {24, &DrawMagicLanternFX},
        {30, &DrawCubeFX},            {31, &DrawCubeFX},            {32, &DrawCubeFX},
        {33, &DrawLayersCubeFX},      {100, &DrawTeapotFX},         {20, &DrawKaleidoscopeFX},
    };
    for (const Effect& e : kEffects) {
        if (GeometryDrawRows().Find(e.fxId)) continue;  // registered before (a second start)
        GeometryDrawRows().Add(e.fxId, {e.draw}, Subsystem::Layers);
    }
    if (!GeometryDrawRows().Find(95))
        GeometryDrawRows().Add(95, {&DrawTextOnLayer, &GetSystemTextExtendedInformation, &WriteVisFXSystemTextHTML},
                               Subsystem::Layers);
    if (!GeometryDrawRows().Find(96))
        GeometryDrawRows().Add(96, {&DrawInfoTextOnLayer, &GetInfoTextExtendedInformation, &WriteVisFXInfoTextHTML},
                               Subsystem::Layers);
    if (!GeometryDrawRows().Find(97))
        GeometryDrawRows().Add(97, {&DrawUserTextOnLayer, &GetUserTextExtendedInformation, &WriteVisFXUserTextHTML},
                               Subsystem::Layers);
    if (!GeometryDrawRows().Find(75))
        GeometryDrawRows().Add(75, {&DrawAEKeysAnimateLayer, &GetAEKeysExtendedInformation, &WriteAEKeysHTML},
                               Subsystem::Layers);
    // The donor text scrolls through FX 98, which has no row in the FX lists.
    if (!GeometryDrawRows().Find(98)) GeometryDrawRows().Add(98, {&DrawDonorScrollTextOnLayer}, Subsystem::Layers);
    if (!GeometryDrawRows().Find(109)) GeometryDrawRows().Add(109, {&DrawUserTestChartsOnLayer}, Subsystem::Layers);
    if (!GeometryDrawRows().Find(131))
        GeometryDrawRows().Add(131, {&Draw3dDotmura, &GetDotmura3dExtendedInformation}, Subsystem::Layers);
    if (!GeometryDrawRows().Find(132)) GeometryDrawRows().Add(132, {&Draw3dDotmura3dTexture}, Subsystem::Layers);
    if (!GeometryDrawRows().Find(133))
        GeometryDrawRows().Add(133, {&QV2008DrawMarble3dTexture, &QV2008GetDotmura3d_TextureExperiments_ExtendedInformation},
                               Subsystem::Layers);
    if (!GeometryDrawRows().Find(126)) GeometryDrawRows().Add(126, {&DrawSomethingWithMidiInput3}, Subsystem::Layers);
    if (!GeometryDrawRows().Find(91))
        GeometryDrawRows().Add(91, {&DrawAutoFadeFX, &GetAutoFadeFXExtendedInformation, &WriteVisFXAutoFadeFXHTML},
                               Subsystem::Layers);
}

}  // namespace

void RegisterLayers() {
    FillEngineSeams();
    // The crossfade FX drives its layers once a frame, before the layers step.
    AddFrameStep(FramePhase::LayerAutoFadeFX, &DoLayerAutoFadeFX, Subsystem::Layers);
    AddBuiltInEffectRows();
    FillShellSeams();
    SetUpGeometryLookup();
}

}  // namespace orv
