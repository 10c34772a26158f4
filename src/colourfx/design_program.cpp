// Program generation of the programmable colour FX designs: the text blocks of the sub-shader
// kinds, the fixed texts around them, the generator that chains them into one ARB fragment
// program per design, and the substitution of local parameter and texture unit numbers.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "core/logs.h"

namespace orv {

// One block of program text per sub-shader kind.
struct SUBSHADER_BLOCK_DEF {
    uint32_t kind;
    uint32_t needsOne;    // bit 0: uses the constant `one`
    uint32_t tempFlags;   // bits 2..5: temp2..temp5; bit 6: the limit_ constants
    uint32_t substFlags;  // bit 0 own texture; bit 1 single token; bit 2 texture tokens; bit 3 numbered tokens
    // The three texts may be null. Declarations are kept apart from the body because they go in
    // once per program, while the body goes in once per slot.
    const char* paramText;
    const char* tempText;
    const char* bodyText;
    // Set while a program is written and cleared at the start of the next. The rows are shared by
    // all designs, so two programs must not be generated at the same time; the design lock sees to
    // that.
    uint8_t paramEmitted;
    uint8_t tempEmitted;
};

namespace {

constexpr uint32_t kOwnTexture = 0x01, kSingleToken = 0x02, kTextureTokens = 0x04, kNumberedTokens = 0x08;
// The four temp bits are consecutive, so the generator can test kTemp2 << t for t from 0 to 3
// against TEMPN[t].
constexpr uint32_t kTemp2 = 0x04, kTemp3 = 0x08, kTemp4 = 0x10, kTemp5 = 0x20, kLimits = 0x40;

// ---- Block texts ----
const char kRGBBody[] = "#\tBODY - RGB\nMUL\toutput, input, program.local[ <indexedLocalParameter> ];\n";
// LRP gives its second operand at weight 1, so bright texels take the first colour and dark ones
// the second. Like most bodies it restores the alpha at the end, because the full-width
// instructions before have overwritten it.
const char kDuoToneBody[] =
    "#\tBODY - duo tone\n"
    "DP3\ttemp0, input, luminance_Conversion;\n"
    "LRP\toutput, temp0.x, program.local[ <indexedLocalParameter1> ], program.local[ <indexedLocalParameter2> ];\n"
    "MOV\toutput.a, input.a;\n";
// Each input channel scales one colour and the three are summed: an input of (0.5, 0, 0) gives
// half of the first colour. The third product needs temp2, which the table row asks for.
const char kTechnicolourBody[] =
    "#\tBODY - technicolour\nMUL\ttemp0,  input.r, program.local[ <indexedLocalParameter1> ];\n"
    "MUL\ttemp1,  input.g, program.local[ <indexedLocalParameter2> ];\n"
    "MUL\ttemp2,  input.b, program.local[ <indexedLocalParameter3> ];\nADD\toutput, temp0, temp1;\n"
    "ADD\toutput, output, temp2;\nMOV\toutput.a, input.a;\n";
// The first three locals each hold the three weights of one output channel, and the fourth is
// added as brightness.
const char kHSBBody[] =
    "#\tBODY - HSB\n"
    "DP3\toutput.r, program.local[ <indexedLocalParameter1> ], input;\n"
    "DP3\toutput.g, program.local[ <indexedLocalParameter2> ], input;\n"
    "DP3\toutput.b, program.local[ <indexedLocalParameter3> ], input;\n"
    "ADD\toutput, output, program.local[ <indexedLocalParameter4> ];\n"
    "MOV\toutput.a, input.a;\n";
// Each channel is its own coordinate into the 1D curve table. The DP3 with a limit_ constant then
// picks one component, so red comes from the red of its lookup, green from the green and blue from
// the blue.
const char kCurvesBody[] =
    "#\tBODY - RGB curves\n"
    "TEX\ttemp2, input.r, texture[ <indexedLocalTexture1> ], 1D;\n"
    "TEX\ttemp3, input.g, texture[ <indexedLocalTexture1> ], 1D;\n"
    "TEX\ttemp4, input.b, texture[ <indexedLocalTexture1> ], 1D;\n"
    "DP3\toutput.r, temp2, limit_red;\n"
    "DP3\toutput.g, temp3, limit_green;\n"
    "DP3\toutput.b, temp4, limit_blue;\n"
    "MOV\toutput.a, input.a;\n";
// DP3 writes one number to all components, so this gives the grey made by the three weights in the
// local.
const char kSaturationBody[] =
    "#\tBODY - rgb saturation\nDP3\toutput, program.local[ <indexedLocalParameter1> ],\tinput;\nMOV\toutput.a, input.a;\n";
// Alpha is the squared distance from the key colour times the gain, cut to 0 unless it exceeds the
// threshold. A texel 0.2 away in one channel gives 0.04; a gain of 10 makes it 0.4, which passes a
// threshold of 0.1. With the invert value at 1 it becomes 0.6. The last local's alpha then
// multiplies it, and the w flag swaps the input colour for the replacement.
const char kTransparencyBody[] =
    "#\tBODY - transparency\n"
    "SUB\ttemp0, program.local[ <indexedLocalParameter1> ], input;\n"
    "DP3\ttemp0.x, temp0, temp0;\n"
    "MUL\ttemp0.x, temp0.x, program.local[ <indexedLocalParameter2> ].x;\n"
    "SLT\ttemp1.x, program.local[ <indexedLocalParameter2> ].y, temp0.x;\n"
    "MUL\ttemp0.x, temp0.x, temp1.x;\n"
    "SUB\ttemp1.y, 1.0, temp0.x;\n"
    "LRP\ttemp0.y, program.local[ <indexedLocalParameter2> ].z, temp1.y, temp0.x;\n"
    "LRP\toutput, program.local[ <indexedLocalParameter2> ].w, program.local[ <indexedLocalParameter3> ], input;\n"
    "MUL\toutput.a, temp0.y, program.local[ <indexedLocalParameter3> ].a;\n";
const char kInvertBody[] =
    "#\tBODY - invert\nSUB\toutput.r, one.r, input.r;\nSUB\toutput.g, one.g, input.g;\nSUB\toutput.b, one.b, input.b;\n"
    "MOV\toutput.a, input.a;\n";
const char kPosterizeTemps[] = "TEMP\tascii_cell, ascii_frac, ascii_texel;\n";
const char kPosterizeBody[] =
    "#\tBODY - posterize\n"
    "MUL\tascii_cell, Texture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "MUL\tascii_cell, ascii_cell, program.local[ <indexedLocalParameter1> ].xyxy;\n"
    "FRC\tascii_frac, ascii_cell;\n"
    "FLR\tascii_cell, ascii_cell;\n"
    "MUL\tascii_cell, ascii_cell, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].xyxy;\n"
    "MUL\tascii_cell, ascii_cell, program.local[ <indexedLocalParameter1> ].zwzw;\n"
    "TEX\tascii_texel, ascii_cell, texture[ 0 ], RECT;\n"
    "DP3\tascii_texel.x, ascii_texel, luminance_Conversion;\n"
    "MUL\tascii_texel.x, ascii_texel.x, program.local[ <indexedLocalParameter2> ].z;\n"
    "FLR\tascii_texel.x, ascii_texel.x;\n"
    "MUL\tascii_frac, ascii_frac, program.local[ <indexedLocalParameter2> ].xyxy;\n"
    "FLR\tascii_frac, ascii_frac;\n"
    "MAD\tascii_frac.x, ascii_texel.x, program.local[ <indexedLocalParameter2> ].x, ascii_frac.x;\n"
    "FLR\tascii_frac, ascii_frac;\n"
    "TEX\toutput, ascii_frac, texture[ <indexedLocalTexture1> ], RECT;\n";
const char kCompositeTemps[] = "TEMP\tkey_coords, key_colour, key_inside, key_result, key_mode;\n";
// Places layer B by two rows, then blends it by mode. Both DP3s write to key_inside first, because
// the second still needs the unplaced x. The inside test sums four 0 or 1 results and compares
// with 3.5, so it passes when all four hold. It starts from fragment.texcoord, so zoom, tiling and
// rotation do not move B. A mode is recognised by lying within 0.05 of its number; 0 leaves the
// first result, the input with its alpha scaled by B's luminance, and 3 is a screen blend.
const char kCompositeBody[] =
    "#\tBODY - AB composite\n"
    "MUL\tkey_coords, fragment.texcoord[ 0 ], program.local[ <indexedLocalParameter1> ];\n"
    "MOV\tkey_coords.z, 1.0;\n"
    "DP3\tkey_inside.x, program.local[ <indexedLocalParameter3> ], key_coords;\n"
    "DP3\tkey_inside.y, program.local[ <indexedLocalParameter4> ], key_coords;\n"
    "MOV\tkey_coords.xy, key_inside;\n"
    "SLT\tkey_inside.x, key_coords.x, program.local[ <indexedLocalParameter5> ].x;\n"
    "SLT\tkey_inside.y, key_coords.y, program.local[ <indexedLocalParameter5> ].y;\n"
    "SGE\tkey_inside.z, key_coords.x, program.local[ <indexedLocalParameter5> ].z;\n"
    "SGE\tkey_inside.w, key_coords.y, program.local[ <indexedLocalParameter5> ].w;\n"
    "DP4\tkey_inside.x, key_inside, 1.0;\n"
    "SGE\tkey_inside.x, key_inside.x, 3.5;\n"
    "TEX\tkey_colour, key_coords, texture[ <indexedLocalTexture1> ], RECT;\n"
    "MUL\tkey_colour.rgb, key_colour, program.local[ <indexedLocalParameter6> ];\n"
    "MUL\tkey_colour.rgb, key_colour, program.local[ <indexedLocalParameter6> ].w;\n"
    "MUL\tkey_colour, key_colour, key_inside.x;\n"
    "DP3\ttemp0.x, key_colour, luminance_Conversion;\n"
    "SUB\ttemp0.z, 1.0, temp0.x;\n"
    "MUL\ttemp0.y, temp0.x, program.local[ <indexedLocalParameter2> ].x;\n"
    "MUL\ttemp0.z, temp0.z, program.local[ <indexedLocalParameter2> ].x;\n"
    "MOV\tkey_result, input;\n"
    "MUL\tkey_result.a, input.a, temp0.y;\n"
    "SUB\tkey_mode.x, program.local[ <indexedLocalParameter2> ].w, 1.0;\n"
    "SUB\tkey_mode.y, program.local[ <indexedLocalParameter2> ].w, 2.0;\n"
    "SUB\tkey_mode.z, program.local[ <indexedLocalParameter2> ].w, 3.0;\n"
    "SUB\tkey_mode.w, program.local[ <indexedLocalParameter2> ].w, 4.0;\n"
    "ABS\tkey_mode, key_mode;\n"
    "SLT\tkey_mode, key_mode, 0.05;\n"
    "MOV\ttemp1, input;\n"
    "MUL\ttemp1.a, input.a, temp0.z;\n"
    "LRP\tkey_result, key_mode.x, temp1, key_result;\n"
    "MUL\ttemp1, input, key_colour;\n"
    "LRP\tkey_result, key_mode.y, temp1, key_result;\n"
    "SUB\ttemp1, 1.0, input;\n"
    "SUB\ttemp0, 1.0, key_colour;\n"
    "MUL\ttemp1, temp1, temp0;\n"
    "SUB\ttemp1, 1.0, temp1;\n"
    "MOV\ttemp1.a, 1.0;\n"
    "LRP\tkey_result, key_mode.z, temp1, key_result;\n"
    "ADD\ttemp0.x, key_inside.x, program.local[ <indexedLocalParameter2> ].y;\n"
    "SUB\ttemp0.x, temp0.x, 0.05;\n"
    "CMP\tkey_result, temp0.x, input, key_result;\n"
    "LRP\toutput, program.local[ <indexedLocalParameter2> ].z, key_result, input;\n";
const char kMatteTemps[] = "TEMP\tmatte_a, matte_b;\n";
// Chooses between two layers by the input's luminance: below the threshold the CMP takes the first
// texture, otherwise the second. Luminance 0.3 with threshold 0.5 and gain 2 gives -0.4, so the
// first. CMP looks at the sign alone, so a negative gain exchanges the two. The third value mixes
// the choice into the input.
const char kMatteBody[] =
    "#\tBODY - ABC keyed matte\n"
    "MUL\tmatte_a, fragment.texcoord[ 0 ], program.local[ <indexedLocalParameter1> ].xyxy;\n"
    "TEX\tmatte_a, matte_a, texture[ <indexedLocalTexture1> ], RECT;\n"
    "MUL\tmatte_b, fragment.texcoord[ 0 ], program.local[ <indexedLocalParameter1> ].zwzw;\n"
    "TEX\tmatte_b, matte_b, texture[ <indexedLocalTexture2> ], RECT;\n"
    "DP3\ttemp0.x, input, luminance_Conversion;\n"
    "SUB\ttemp0.x, temp0.x, program.local[ <indexedLocalParameter2> ].x;\n"
    "MUL\ttemp0.x, temp0.x, program.local[ <indexedLocalParameter2> ].y;\n"
    "CMP\ttemp1, temp0.x, matte_a, matte_b;\n"
    "LRP\toutput, program.local[ <indexedLocalParameter2> ].z, temp1, input;\n"
    "MOV\toutput.a, input.a;\n";
// The nine weights add up to 0.75 + 1 + 0.75 = 2.5, and 2.5 * 0.4 = 1, so an even area keeps its
// brightness.
const char kBlurBoxParams[] =
    "PARAM\tfilter_row1 = { 0.25, 0.25, 0.25, 0 };\nPARAM\tfilter_row2 = { 0.25, 0.5, 0.25, 0 };\n"
    "PARAM\tfilter_row3 = { 0.25, 0.25, 0.25, 0 };\nPARAM\tfilter_normalise = { 0.4, 0.4, 0.4, 0.4 };\n";
const char kBlurBoxTemps[] = "TEMP\tbox_sum, box_tap, box_coords;\n";
// The blurs use temporaries with names of their own, so all three kinds can stand in one program
// without declaring a name twice.
const char kBlurLinearTemps[] = "TEMP\tlin_sum, lin_tap, lin_coords, lin_step, lin_weight;\n";
const char kBlurRadialTemps[] = "TEMP\trad_sum, rad_tap, rad_coords, rad_step, rad_weight;\n";
// The edge kernels; its normaliser has a name of its own so a box blur can share the program.
const char kEdgeParams[] =
    "PARAM\tfilter_edgex1 = { -1, -2, -1, 0 };\nPARAM\tfilter_edgex2 = { 0, 0, 0, 0 };\n"
    "PARAM\tfilter_edgex3 = { 1, 2, 1, 0 };\nPARAM\tfilter_edgey1 = { -1, 0, 1, 0 };\n"
    "PARAM\tfilter_edgey2 = { -2, 0, 2, 0 };\nPARAM\tfilter_edgey3 = { -1, 0, 1, 0 };\n"
    "PARAM\tfilter_edge_normalise = { 0.4, 0.4, 0.4, 0.4 };\n";
const char kEdgeTemps[] = "TEMP\tedge_sx, edge_sy, edge_tap, edge_coords;\n";
// Takes nine taps, spaced by the local's x and y in texels around the current coordinate, each
// weighted by its place in the three rows. The taps come from texture 0, so colour changes by
// earlier blocks are not blurred, while the alpha is that of `input`.
const char kBlurBoxBody[] =
    "#\tBODY - blur box\n"
    "MOV\tbox_sum, 0.0;\n"
    "MOV\tbox_coords, Texture0_coords;\n"
    "SUB\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "SUB\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row1.x, box_sum;\n"
    "MOV\tbox_coords.x, Texture0_coords.x;\n"
    "SUB\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row1.y, box_sum;\n"
    "ADD\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "SUB\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row1.z, box_sum;\n"
    "SUB\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "MOV\tbox_coords.y, Texture0_coords.y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row2.x, box_sum;\n"
    "MOV\tbox_coords.x, Texture0_coords.x;\n"
    "MOV\tbox_coords.y, Texture0_coords.y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row2.y, box_sum;\n"
    "ADD\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "MOV\tbox_coords.y, Texture0_coords.y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row2.z, box_sum;\n"
    "SUB\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "ADD\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row3.x, box_sum;\n"
    "MOV\tbox_coords.x, Texture0_coords.x;\n"
    "ADD\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row3.y, box_sum;\n"
    "ADD\tbox_coords.x, Texture0_coords.x, program.local[ <indexedLocalParameter1> ].x;\n"
    "ADD\tbox_coords.y, Texture0_coords.y, program.local[ <indexedLocalParameter1> ].y;\n"
    "TEX\tbox_tap, box_coords, texture[ 0 ], RECT;\n"
    "MAD\tbox_sum, box_tap, filter_row3.z, box_sum;\n"
    "MUL\toutput, box_sum, filter_normalise;\nMOV\toutput.a, input.a;\n";

// Nine offsets and their weights, paired by index; the offsets are not symmetrical, running from
// -0.08 to 0.05. With a step of 5000 the taps lie from -400 to 250 texels. The weights must equal
// kTapWeights in ApplySlot, which computes the normaliser.
const char kBlurLinearParams[] =
    "PARAM\tfilter_dist0 = { -0.08, -0.08, 0, 0 };\n"
    "PARAM\tfilter_dist1 = { -0.05, -0.05, 0, 0 };\n"
    "PARAM\tfilter_dist2 = { -0.03, -0.03, 0, 0 };\n"
    "PARAM\tfilter_dist3 = { -0.02, -0.02, 0, 0 };\n"
    "PARAM\tfilter_dist4 = { -0.01, -0.01, 0, 0 };\n"
    "PARAM\tfilter_dist5 = { 0.01, 0.01, 0, 0 };\n"
    "PARAM\tfilter_dist6 = { 0.02, 0.02, 0, 0 };\n"
    "PARAM\tfilter_dist7 = { 0.03, 0.03, 0, 0 };\n"
    "PARAM\tfilter_dist8 = { 0.05, 0.05, 0, 0 };\n"
    "PARAM\tfilter_atten0 = { 0.1, 0.1, 0.1, 0.1 };\n"
    "PARAM\tfilter_atten1 = { 0.2, 0.2, 0.2, 0.2 };\n"
    "PARAM\tfilter_atten2 = { 0.5, 0.5, 0.5, 0.5 };\n"
    "PARAM\tfilter_atten3 = { 0.8, 0.8, 0.8, 0.8 };\n"
    "PARAM\tfilter_atten4 = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM\tfilter_atten5 = { 0.8, 0.8, 0.8, 0.8 };\n"
    "PARAM\tfilter_atten6 = { 0.5, 0.5, 0.5, 0.5 };\n"
    "PARAM\tfilter_atten7 = { 0.2, 0.2, 0.2, 0.2 };\n"
    "PARAM\tfilter_atten8 = { 0.1, 0.1, 0.1, 0.1 };\n";

// Takes the nine taps along one direction. lin_step is cleared and then given x and y alone, so
// that the hardness and the normaliser in the local's z and w stay out of the coordinates. Each
// weight is multiplied by z and clamped to 1, and the final multiply by w divides by the sum of
// the clamped weights.
const char kBlurLinearBody[] =
    "#\tBODY - blur linear\n"
    "MOV\tlin_sum, 0.0;\n"
    "MOV\tlin_step, 0.0;\n"
    "MOV\tlin_step.xy, program.local[ <indexedLocalParameter1> ];\n"
    "MAD\tlin_coords, filter_dist0, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten0.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist1, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten1.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist2, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten2.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist3, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten3.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist4, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten4.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist5, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten5.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist6, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten6.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist7, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten7.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MAD\tlin_coords, filter_dist8, lin_step, Texture0_coords;\n"
    "MUL_SAT\tlin_weight.x, filter_atten8.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\tlin_tap, lin_coords, texture[ 0 ], RECT;\n"
    "MAD\tlin_sum, lin_tap, lin_weight.x, lin_sum;\n"
    "MUL\toutput, lin_sum, program.local[ <indexedLocalParameter1> ].w;\nMOV\toutput.a, input.a;\n";

// The same numbers as the linear blur under other names, because a program that contains both
// kinds may not declare one PARAM name twice.
const char kBlurRadialParams[] =
    "PARAM\tradial_dist0 = { -0.08, -0.08, 0, 0 };\n"
    "PARAM\tradial_dist1 = { -0.05, -0.05, 0, 0 };\n"
    "PARAM\tradial_dist2 = { -0.03, -0.03, 0, 0 };\n"
    "PARAM\tradial_dist3 = { -0.02, -0.02, 0, 0 };\n"
    "PARAM\tradial_dist4 = { -0.01, -0.01, 0, 0 };\n"
    "PARAM\tradial_dist5 = { 0.01, 0.01, 0, 0 };\n"
    "PARAM\tradial_dist6 = { 0.02, 0.02, 0, 0 };\n"
    "PARAM\tradial_dist7 = { 0.03, 0.03, 0, 0 };\n"
    "PARAM\tradial_dist8 = { 0.05, 0.05, 0, 0 };\n"
    "PARAM\tradial_atten0 = { 0.1, 0.1, 0.1, 0.1 };\n"
    "PARAM\tradial_atten1 = { 0.2, 0.2, 0.2, 0.2 };\n"
    "PARAM\tradial_atten2 = { 0.5, 0.5, 0.5, 0.5 };\n"
    "PARAM\tradial_atten3 = { 0.8, 0.8, 0.8, 0.8 };\n"
    "PARAM\tradial_atten4 = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM\tradial_atten5 = { 0.8, 0.8, 0.8, 0.8 };\n"
    "PARAM\tradial_atten6 = { 0.5, 0.5, 0.5, 0.5 };\n"
    "PARAM\tradial_atten7 = { 0.2, 0.2, 0.2, 0.2 };\n"
    "PARAM\tradial_atten8 = { 0.1, 0.1, 0.1, 0.1 };\n";

// The step is the vector from the texel to the centre, times the strengths, so taps spread along
// the line through the centre and the blur fades to nothing there. At 0.25 of the width with the
// centre at 0.5 and a strength of 5000 the step is 1250, and the 0.01 tap lies 12.5 texels away. z
// and w of the step are cleared because the multiplies before left other products in them.
const char kBlurRadialBody[] =
    "#\tBODY - blur radial\n"
    "MOV\trad_sum, 0.0;\n"
    "MUL\trad_step, Texture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "SUB\trad_step, program.local[ <indexedLocalParameter2> ], rad_step;\n"
    "MUL\trad_step, rad_step, program.local[ <indexedLocalParameter1> ];\n"
    "MUL\trad_step, rad_step, program.local[ <indexedLocalParameter2> ].z;\n"
    "MOV\trad_step.zw, 0.0;\n"
    "MAD\trad_coords, radial_dist0, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten0.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist1, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten1.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist2, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten2.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist3, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten3.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist4, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten4.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist5, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten5.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist6, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten6.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist7, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten7.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MAD\trad_coords, radial_dist8, rad_step, Texture0_coords;\n"
    "MUL_SAT\trad_weight.x, radial_atten8.x, program.local[ <indexedLocalParameter1> ].z;\n"
    "TEX\trad_tap, rad_coords, texture[ 0 ], RECT;\n"
    "MAD\trad_sum, rad_tap, rad_weight.x, rad_sum;\n"
    "MUL\toutput, rad_sum, program.local[ <indexedLocalParameter1> ].w;\nMOV\toutput.a, input.a;\n";

// Samples the eight neighbours one texel away and sums them with two kernels. The centre is not
// fetched, as both kernels give it zero, and neighbours with a zero weight in one kernel skip that
// sum. Each kernel adds up to 0, so a flat area gives black. edge_sx compares the row above with
// the row below, edge_sy the left column with the right one. The second local's x and y weight the
// two sums.
const char kEdgeBody[] =
    "#\tBODY - edge detect\n"
    "MOV\tedge_sx, 0.0;\n"
    "MOV\tedge_sy, 0.0;\n"
    "MOV\tedge_coords, Texture0_coords;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, -1.0;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, -1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex1.x, edge_sx;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey1.x, edge_sy;\n"
    "MOV\tedge_coords.x, Texture0_coords.x;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, -1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex1.y, edge_sx;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, 1.0;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, -1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex1.z, edge_sx;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey1.z, edge_sy;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, -1.0;\n"
    "MOV\tedge_coords.y, Texture0_coords.y;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey2.x, edge_sy;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, 1.0;\n"
    "MOV\tedge_coords.y, Texture0_coords.y;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey2.z, edge_sy;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, -1.0;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, 1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex3.x, edge_sx;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey3.x, edge_sy;\n"
    "MOV\tedge_coords.x, Texture0_coords.x;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, 1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex3.y, edge_sx;\n"
    "ADD\tedge_coords.x, Texture0_coords.x, 1.0;\n"
    "ADD\tedge_coords.y, Texture0_coords.y, 1.0;\n"
    "TEX\tedge_tap, edge_coords, texture[ 0 ], RECT;\n"
    "MAD\tedge_sx, edge_tap, filter_edgex3.z, edge_sx;\n"
    "MAD\tedge_sy, edge_tap, filter_edgey3.z, edge_sy;\n"
    "MUL\toutput, edge_sx, program.local[ <indexedLocalParameter2> ].x;\nMAD\toutput, edge_sy, program.local[ <indexedLocalParameter2> ].y, output;\nMOV\toutput.a, input.a;\n";

// Lays a two-colour ramp over the layer and multiplies it in. The position is scaled, centred and
// projected on the direction given by an angle in radians. At angle 0 the ramp runs along y: with
// scale 1, a quarter of the way down gives -0.25 + 0.5 = 0.25, which is a quarter of the second
// colour and three quarters of the first.
const char kGradBody[] =
    "#\tBODY - grad\n"
    "MUL\ttemp2, fragment.texcoord[ 0 ], program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "MUL\ttemp2, temp2, program.local[ <indexedLocalParameter3> ].z;\n"
    "SUB\ttemp2, temp2, 0.5;\n"
    "SIN\ttemp3.x, program.local[ <indexedLocalParameter3> ].x;\n"
    "COS\ttemp3.y, program.local[ <indexedLocalParameter3> ].x;\n"
    "MUL\ttemp4.x, temp2.x, temp3.x;\n"
    "MAD\ttemp4.x, temp2.y, temp3.y, temp4.x;\n"
    "ADD\ttemp4.x, temp4.x, 0.5;\n"
    "LRP\ttemp5, temp4.x, program.local[ <indexedLocalParameter2> ], program.local[ <indexedLocalParameter1> ];\n"
    "MUL\toutput, input, temp5;\n"
    "MOV\toutput.a, input.a;\n";
// Alpha falls with the squared distance from a centre, weighted separately in x and y. With the
// centre at 0.5, a texel at 0.1 on the same row and an x weight of 2, alpha is 1 - 0.16 * 2 =
// 0.68. The input's own alpha is replaced, not multiplied.
const char kVignetteBody[] =
    "#\tBODY - vignette\n"
    "MUL\ttemp0, fragment.texcoord[ 0 ], program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "SUB\ttemp0, program.local[ <indexedLocalParameter> ], temp0;\n"
    "MUL\ttemp0, temp0, temp0;\n"
    "MUL\ttemp0.x, temp0.x, program.local[ <indexedLocalParameter> ].z;\n"
    "MAD\ttemp0.x, temp0.y, program.local[ <indexedLocalParameter> ].w, temp0.x;\n"
    "MOV\toutput, input;\n"
    "SUB\toutput.a, 1.0, temp0.x;\n";
// The MUL line must keep the exact shape it shares with the RGB body, because ScalingLocal
// compares it literally when it looks for steps to fold.
const char kBalanceBody[] =
    "#\tBODY - colour balance\nMUL\toutput, input, program.local[ <indexedLocalParameter> ];\n";
// The lookup position is the texel coordinate plus a weighted sum of the colour plus the random
// offsets of this draw, so the grain depends on both picture and time. The noise multiplies the
// input, a share of the inverted input is added by 1 - z, and the local's x mixes the result in.
// With z = 1 the added share is zero.
const char kNoiseBody[] =
    "#\tBODY - noise\n"
    "DP3\ttemp2.x, input, program.local[ <indexedLocalParameter1> ];\n"
    "ADD\ttemp3, temp2.x, fragment.texcoord[ 0 ];\n"
    "ADD\ttemp3, temp3, program.local[ <indexedLocalParameter2> ];\n"
    "FRC\ttemp3.x, temp3.x;\n"
    "TEX\ttemp2, temp3, texture[ <indexedLocalTexture1> ], 2D;\n"
    "SUB\ttemp3, 1.0, input;\n"
    "SUB\ttemp0.x, 1.0, program.local[ <indexedLocalParameter1> ].z;\n"
    "MUL\ttemp3, temp3, temp0.x;\n"
    "MAD\ttemp3, input, temp2, temp3;\n"
    "LRP\toutput, program.local[ <indexedLocalParameter1> ].x, temp3, input;\n"
    "MOV\toutput.a, input.a;\n";
// Rounds down to steps: with 4 levels, 0.6 becomes 2.4, then 2, then 0.5. RCP yields a single
// value, so the three reciprocals are taken one by one.
const char kQuantiseBody[] =
    "#\tBODY - quantise colour\n"
    "MUL\ttemp2, input, program.local[ <indexedLocalParameter> ];\n"
    "FLR\ttemp2, temp2;\n"
    "RCP\ttemp0.x, program.local[ <indexedLocalParameter> ].x;\n"
    "RCP\ttemp0.y, program.local[ <indexedLocalParameter> ].y;\n"
    "RCP\ttemp0.z, program.local[ <indexedLocalParameter> ].z;\n"
    "MUL\toutput.rgb, temp2, temp0;\n"
    "MOV\toutput.a, input.a;\n";
// POW works on single components, so each channel has its own line and exponent.
const char kGammaBody[] =
    "#\tBODY - gamma colour\n"
    "POW\toutput.r, input.r, program.local[ <indexedLocalParameter> ].x;\n"
    "POW\toutput.g, input.g, program.local[ <indexedLocalParameter> ].y;\n"
    "POW\toutput.b, input.b, program.local[ <indexedLocalParameter> ].z;\n"
    "MOV\toutput.a, input.a;\n";
const char kFrameBlendTemps[] = "TEMP\tblend_a, blend_b, blend_r, blend_m;\n";
// Blends the pictures of the two texture units and does not read `input`, so it drops what earlier
// blocks made. With x as the weight, mode 0 is x * a + (1 - x) * b, mode 1 is b + x * a, mode 2
// fades from b to the negative of a, mode 3 is a + b and mode 4 is b * (a + b). The mode tests
// give 1 for a value within 0.05 of their number, so one replacement applies at a time.
const char kFrameBlendBody[] =
    "#\tBODY - frame blend\n"
    "TEX\tblend_a, Texture0_coords, texture[ <indexedLocalTexture1> ], RECT;\n"
    "TEX\tblend_b, Texture0_coords, texture[ <indexedLocalTexture2> ], RECT;\n"
    "SUB\tblend_m.x, program.local[ <indexedLocalParameter> ].y, 1.0;\n"
    "SUB\tblend_m.y, program.local[ <indexedLocalParameter> ].y, 2.0;\n"
    "SUB\tblend_m.z, program.local[ <indexedLocalParameter> ].y, 3.0;\n"
    "SUB\tblend_m.w, program.local[ <indexedLocalParameter> ].y, 4.0;\n"
    "ABS\tblend_m, blend_m;\n"
    "SLT\tblend_m, blend_m, 0.05;\n"
    "LRP\tblend_r, program.local[ <indexedLocalParameter> ].x, blend_a, blend_b;\n"
    "ADD\ttemp0, blend_a, blend_b;\n"
    "LRP\ttemp1, program.local[ <indexedLocalParameter> ].x, temp0, blend_b;\n"
    "LRP\tblend_r, blend_m.x, temp1, blend_r;\n"
    "MOV\ttemp1, -blend_a;\n"
    "MOV\ttemp1.a, 1.0;\n"
    "LRP\ttemp1, program.local[ <indexedLocalParameter> ].x, temp1, blend_b;\n"
    "LRP\tblend_r, blend_m.y, temp1, blend_r;\n"
    "MOV\ttemp1, temp0;\n"
    "MOV\ttemp1.a, 1.0;\n"
    "LRP\tblend_r, blend_m.z, temp1, blend_r;\n"
    "MUL\ttemp1, blend_b, temp0;\n"
    "MOV\ttemp1.a, 1.0;\n"
    "LRP\tblend_r, blend_m.w, temp1, blend_r;\n"
    "MOV\toutput, blend_r;\n";

// ---- Fixed texts ----
const char H1[] = "!!ARBfp1.0\n";
// The weights add up to 1, so white has luminance 1. It stands in every program, because several
// bodies read it without asking for it in their table row.
const char H2[] = "PARAM\tluminance_Conversion = { 0.3086, 0.6094, 0.0820, 1.0 };\n";
// The alpha is 0 and the invert body reads r, g and b alone.
const char ONE[] = "PARAM\tone = { 1.0, 1.0, 1.0, 0.0 };\n";
const char HALF[] = "PARAM\tonehalf = { 0.5, 0.7071, 2.0, 1.4142 };\n";
// One-channel masks for the curves body, declared when an active block sets kLimits.
const char LIMITS[] =
    "PARAM\tlimit_red = { 1.0, 0.0, 0.0, 0.0 };\nPARAM\tlimit_green = { 0.0, 1.0, 0.0, 0.0 };\n"
    "PARAM\tlimit_blue = { 0.0, 0.0, 1.0, 0.0 };\n";
// Declared in every generated program, needed or not, so the fixed texts and the bodies can use
// them freely.
const char* const TEMPS[6] = {"TEMP\tinput;\n",           "TEMP\toutput;\n",
                              "TEMP\ttemp0,temp1;\n",     "TEMP\tTexture0_coords;\n",
                              "TEMP\ttempTexture0_coords;\n", "TEMP\tcrop0, text0InsideOutsideSwitch;\n"};
const char* const TEMPN[4] = {"TEMP\ttemp2;\n", "TEMP\ttemp3;\n", "TEMP\ttemp4;\n", "TEMP\ttemp5;\n"};
// The first holds the texel the bodies start from, the second the texel taken before tiling,
// rolling, rotation and quantising, kept for the final mix.
const char TEXTEMP[] = "TEMP\ttexture0_RECT, texture0_RECT_input;\n";
const char COORDS[] = "MOV\tTexture0_coords, fragment.texcoord[ 0 ];\n";
// Setting z to 1 lets one DP3 per axis apply both the scale and the offset. The results go to a
// second register, because the y row must still see the old x.
const char MODIFY[] =
    "#MODIFY_TEXTURE_COORDS - shift zoom\nMOV\tTexture0_coords.z, 1;\n"
    "DP3\ttempTexture0_coords.x,  program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_COORDS1 ],\tTexture0_coords;\n"
    "DP3\ttempTexture0_coords.y,  program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_COORDS2 ],\tTexture0_coords;\n"
    "MOV\ttempTexture0_coords.z, 0;\nMOV\tTexture0_coords, tempTexture0_coords;\n";
const char SAMPLEIN[] = "TEX\ttexture0_RECT_input, Texture0_coords, texture[ 0 ], RECT;\n";
// Makes four 0 or 1 tests against the picture's edges and adds them; a sum of 4 means inside. The
// lower bounds are the zeros in z and w of local 5.
const char CROPIN[] =
    "#\tCROP_TEXTURE_COORDS\n"
    "SLT\tcrop0.x, Texture0_coords.x, program.local[ kLOCAL_PARAMETER_TEXT0_WIDTH_HEIGHT_CROP ].x;\n"
    "SLT\tcrop0.y, Texture0_coords.y, program.local[ kLOCAL_PARAMETER_TEXT0_WIDTH_HEIGHT_CROP ].y;\n"
    "SGE\tcrop0.z, Texture0_coords.x, program.local[ kLOCAL_PARAMETER_TEXT0_WIDTH_HEIGHT_CROP ].z;\n"
    "SGE\tcrop0.w, Texture0_coords.y, program.local[ kLOCAL_PARAMETER_TEXT0_WIDTH_HEIGHT_CROP ].w;\n"
    "DP4\ttext0InsideOutsideSwitch.x, crop0, 1;\n"
    "SGE\ttext0InsideOutsideSwitch.x, text0InsideOutsideSwitch.x, 4.0;\n";
// Works in fractions of the picture: at x = 400 of 640 with 2 tiles, 0.625 * 2 = 1.25, whose
// fraction 0.25 is texel 160. An axis with tile 1 keeps its coordinates inside the picture.
const char TILE[] =
    "#\tTILE_TEXTURE_COORDS\n"
    "MUL\ttempTexture0_coords, Texture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "MUL\ttempTexture0_coords, tempTexture0_coords, program.local[ kLOCAL_PARAMETER_TEXT0_TILE_ROLL_XY ].xzxz;\n"
    "FRC\ttempTexture0_coords, tempTexture0_coords;\n"
    "MUL\ttempTexture0_coords, tempTexture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].xyxy;\n"
    "MOV\tTexture0_coords, tempTexture0_coords;\n";
const char ROLL[] =
    "#\tROLLSHIFT_TEXTURE_COORDS\n"
    "MOV\ttemp0, program.local[ kLOCAL_PARAMETER_TEXT0_TILE_ROLL_XY ].ywyw;\n"
    "MAD\ttempTexture0_coords, Texture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw, temp0;\n"
    "FRC\ttempTexture0_coords, tempTexture0_coords;\n"
    "MUL\ttempTexture0_coords, tempTexture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].xyxy;\n"
    "MOV\tTexture0_coords, tempTexture0_coords;\n";
// Turns about the middle in 0 to 1 coordinates, by the rotation plus the swirl times the distance
// from the middle. The distance is the reciprocal of RSQ, and the angle must be taken before temp0
// is reused for the turned point. A quarter turn without swirl takes (0.75, 0.5) to (0.5, 0.75).
const char ROTATE[] =
    "#\tROTATE_TEXTURE_COORDS - test\n"
    "MUL\ttempTexture0_coords, Texture0_coords, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].zwzw;\n"
    "SUB\ttempTexture0_coords, tempTexture0_coords, 0.5;\n"
    "MUL\ttemp0, tempTexture0_coords, tempTexture0_coords;\n"
    "ADD\ttemp0.x, temp0.x, temp0.y;\n"
    "RSQ\ttemp0.x, temp0.x;\n"
    "RCP\ttemp0.x, temp0.x;\n"
    "MAD\ttemp0.x, temp0.x, program.local[ kLOCAL_PARAMETER_TEXT0_ROTATE ].y, program.local[ kLOCAL_PARAMETER_TEXT0_ROTATE ].x;\n"
    "COS\ttemp1.x, temp0.x;\n"
    "SIN\ttemp1.y, temp0.x;\n"
    "MUL\ttemp0.x, tempTexture0_coords.x, temp1.x;\n"
    "MAD\ttemp0.x, -tempTexture0_coords.y, temp1.y, temp0.x;\n"
    "MUL\ttemp0.y, tempTexture0_coords.x, temp1.y;\n"
    "MAD\ttemp0.y, tempTexture0_coords.y, temp1.x, temp0.y;\n"
    "ADD\ttemp0, temp0, 0.5;\n"
    "MUL\ttempTexture0_coords, temp0, program.local[ kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE ].xyxy;\n"
    "MOV\tTexture0_coords, tempTexture0_coords;\n";
// Scales by the reciprocal step, rounds down and scales back, so coordinates land on multiples of
// the step in texels.
const char QUANT[] =
    "#\tQUANTISE_TEXTURE_COORDS - test\n"
    "MUL\ttempTexture0_coords, Texture0_coords, program.local[ kLOCAL_PARAMETER_TEXT0_QUANTISE_XY ].ywyw;\n"
    "FLR\ttempTexture0_coords, tempTexture0_coords;\n"
    "MUL\ttempTexture0_coords, tempTexture0_coords, program.local[ kLOCAL_PARAMETER_TEXT0_QUANTISE_XY ].xzxz;\n"
    "MOV\tTexture0_coords, tempTexture0_coords;\n";
// `output` is filled here as well, so it has a defined value even when the first block writes just
// some of its channels.
const char SAMPLE[] =
    "TEX\ttexture0_RECT, Texture0_coords, texture[ 0 ], RECT;\nMOV\tinput, texture0_RECT;\nMOV\toutput, input;\n";
// The link of the chain: the next body reads as `input` what this one wrote. TightenDesignProgram
// looks for this exact line, so a change here must be made there too.
const char NEXT[] = "MOV\tinput, output;\n";
const char SWAPHEAD[] = "#\tBODY channel swap\n";
// Weight 1 keeps the design's result and 0 gives the untouched texel. IsFXMixLine compares with
// this wording.
const char MIXEND[] =
    "LRP\toutput, program.local[ kLOCAL_PARAMETER_TEXT0_MIXES_MISC ].x, output, texture0_RECT_input;\n";
// The switch is 1 or 0, and taking off 0.05 makes the outside negative, which is what CMP tests.
// It follows the mix, so the border shows the pure crop colour.
const char CROPOUT[] =
    "#\tCROP_TEXTURE_COORDS\nSUB\ttext0InsideOutsideSwitch.x, text0InsideOutsideSwitch.x, 0.05;\n"
    "CMP\toutput, text0InsideOutsideSwitch.x, program.local[ kLOCAL_PARAMETER_TEXT0_CROP_COLOUR ], output;\n";
const char TINT[] = "MUL\toutput, output, fragment.color;\n";
const char OUT[] = "#\tOUTPUT\nMOV\tresult.color, output;\nEND\n";
// Used instead of a body and an ending, so it brings its own result line and END.
const char NOBODY[] = "#\tBODY no body text\nMOV\tresult.color, fragment.color;\nEND\n";

constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

// Not const, because the generator marks rows as it emits their declarations. A slot with kind 0
// finds the first row, which has no body text and so adds no step. rdAL has no text either, as its
// lines are composed from the channel swap table. The token flags of a row must name the token
// styles its body uses, or the tokens would stay in the program.
SUBSHADER_BLOCK_DEF theProgrammableShaders[24] = {
    {0, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0},
    {K("dRGB"), 0, 0, kOwnTexture | kSingleToken, nullptr, nullptr, kRGBBody, 0, 0},
    {K("duoT"), 0, 0, kOwnTexture | kNumberedTokens, nullptr, nullptr, kDuoToneBody, 0, 0},
    {K("tkCA"), 0, kTemp2, kOwnTexture | kNumberedTokens, nullptr, nullptr, kTechnicolourBody, 0, 0},
    {K("HSBr"), 0, 0, kOwnTexture | kNumberedTokens, nullptr, nullptr, kHSBBody, 0, 0},
    {K("rgbG"), 0, kTemp2 | kTemp3 | kTemp4 | kTemp5 | kLimits, kOwnTexture | kTextureTokens, nullptr, nullptr,
     kCurvesBody, 0, 0},
    {K("rdAL"), 0, 0, kOwnTexture, nullptr, nullptr, nullptr, 0, 0},
    {K("Satr"), 0, 0, kOwnTexture | kNumberedTokens, nullptr, nullptr, kSaturationBody, 0, 0},
    {K("trAN"), 0, 0, kOwnTexture | kNumberedTokens, nullptr, nullptr, kTransparencyBody, 0, 0},
    {K("iRGB"), 1, 0, kOwnTexture | kSingleToken, nullptr, nullptr, kInvertBody, 0, 0},
    {K("AScA"), 1, 0, kOwnTexture | kNumberedTokens | kTextureTokens, nullptr, kPosterizeTemps, kPosterizeBody, 0, 0},
    {K("kyLM"), 1, 0, kOwnTexture | kNumberedTokens | kTextureTokens, nullptr, kCompositeTemps, kCompositeBody, 0, 0},
    {K("kyAB"), 1, 0, kOwnTexture | kNumberedTokens | kTextureTokens, nullptr, kMatteTemps, kMatteBody, 0, 0},
    {K("blUR"), 1, 0, kNumberedTokens, kBlurBoxParams, kBlurBoxTemps, kBlurBoxBody, 0, 0},
    {K("blr2"), 1, 0, kNumberedTokens, kBlurLinearParams, kBlurLinearTemps, kBlurLinearBody, 0, 0},
    {K("blr3"), 1, 0, kNumberedTokens, kBlurRadialParams, kBlurRadialTemps, kBlurRadialBody, 0, 0},
    {K("edGE"), 1, 0, kOwnTexture | kNumberedTokens, kEdgeParams, kEdgeTemps, kEdgeBody, 0, 0},
    {K("grAD"), 0, kTemp2 | kTemp3 | kTemp4 | kTemp5, kOwnTexture | kNumberedTokens, nullptr, nullptr, kGradBody, 0, 0},
    {K("grVG"), 0, 0, kOwnTexture | kSingleToken, nullptr, nullptr, kVignetteBody, 0, 0},
    {K("cbAL"), 0, 0, kOwnTexture | kSingleToken, nullptr, nullptr, kBalanceBody, 0, 0},
    {K("nos1"), 1, kTemp2 | kTemp3, kOwnTexture | kNumberedTokens | kTextureTokens, nullptr, nullptr, kNoiseBody, 0, 0},
    {K("qClr"), 1, kTemp2, kOwnTexture | kSingleToken, nullptr, nullptr, kQuantiseBody, 0, 0},
    {K("gCol"), 1, kTemp2, kOwnTexture | kSingleToken, nullptr, nullptr, kGammaBody, 0, 0},
    {K("frBL"), 1, 0, kOwnTexture | kSingleToken | kTextureTokens, nullptr, kFrameBlendTemps, kFrameBlendBody, 0, 0},
};

// The generator takes just the token from here and uses the slot's first local as the number, so
// the 0 has no effect.
const SUBST_TOKEN theIndexedLocalParameterSubstitutions[1] = {{"<indexedLocalParameter>", 0}};
// The closing bracket belongs to each token, so the unnumbered token does not match inside a
// numbered one.
const char* const kNumberedTokens6[6] = {"<indexedLocalParameter1>", "<indexedLocalParameter2>",
                                         "<indexedLocalParameter3>", "<indexedLocalParameter4>",
                                         "<indexedLocalParameter5>", "<indexedLocalParameter6>"};
const char* const kTextureTokens6[6] = {"<indexedLocalTexture1>", "<indexedLocalTexture2>", "<indexedLocalTexture3>",
                                        "<indexedLocalTexture4>", "<indexedLocalTexture5>", "<indexedLocalTexture6>"};
// These numbers are the ones DoProgrammable_ShaderColourFX uploads under, and they reach 10, which
// is why the sub-shaders' locals begin at 11.
const SUBST_TOKEN theParseSubstitutions[10] = {
    {"kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_COORDS1", 1}, {"kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_COORDS2", 2},
    {"kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_COORDS3", 3}, {"kLOCAL_PARAMETER_CUSTOMRGB_TEXT0_SIZE", 4},
    {"kLOCAL_PARAMETER_TEXT0_WIDTH_HEIGHT_CROP", 5}, {"kLOCAL_PARAMETER_TEXT0_QUANTISE_XY", 6},
    {"kLOCAL_PARAMETER_TEXT0_TILE_ROLL_XY", 7},      {"kLOCAL_PARAMETER_TEXT0_CROP_COLOUR", 8},
    {"kLOCAL_PARAMETER_TEXT0_MIXES_MISC", 9},        {"kLOCAL_PARAMETER_TEXT0_ROTATE", 10},
};

// `key` must be a design-wide key: it is turned into an index without a range check.
bool GlobalOn(const PROGRAMMABLE_SHADER_INFO* d, int32_t key) {
    return (d->globalParams[static_cast<size_t>(key - kFirstGlobalShaderKey)].enableFlags & 1) != 0;
}

bool Active(const ONE_SUBSHADER_SLOT& s) { return s.blockDef && !(s.flags & kSlotSuppressed); }

// The program being written: appends refuse (and remember) anything past the limit.
struct ProgramText {
    std::string text;
    bool overflow = false;
    // A piece that does not fit is left out whole, and a shorter one after it may still fit, so
    // the flag and not the text tells whether the program is complete. Checking here is enough,
    // because substitution keeps the length.
    void Add(const char* s) {
        if (!s) return;
        const size_t n = std::strlen(s);
        if (text.size() + n > kProgramTextLimit) {
            overflow = true;
            return;
        }
        text.append(s, n);
    }
};

// Replaces a token with its number, padded with blanks to the token's width: the 23 characters of
// <indexedLocalParameter> become "11" and 21 blanks. The equal width lets SubstituteStrings write
// back into the caller's buffer. The blanks remain in the program, so code that reads its lines
// has to skip them.
void Substitute(std::string& text, const char* token, int32_t number) {
    const size_t len = std::strlen(token);
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", number);
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + len)) {
        std::string padded(len, ' ');
        padded.replace(0, static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len, digits,
                       static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len);
        text.replace(at, len, padded);
    }
}

std::atomic<int> gRefusedLogs{0};

}  // namespace

// Works on the caller's own terminated buffer; the terminator stays where it is.
void SubstituteStrings(const SUBST_TOKEN* tokens, int count, char* text) {
    if (!tokens || !text) return;
    std::string s(text);
    for (int i = 0; i < count; ++i) Substitute(s, tokens[i].token, tokens[i].number);
    std::memcpy(text, s.data(), s.size());  // same length: every token keeps its width
}

void SetupShaderDisplayMasterEnables(PROGRAMMABLE_SHADER_INFO* design) {
    if (!design) return;
    // Clears old flags first, so a slot comes back once the earlier slot of its kind has been
    // removed or changed.
    for (auto& s : design->subShaders) s.flags &= ~kSlotSuppressed;
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &n);
    for (int j = 0; j < kSubShaderSlots; ++j) {
        const uint32_t kind = design->subShaders[static_cast<size_t>(j)].kind;
        if (kind == 0) continue;
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(kinds, n, static_cast<int32_t>(kind));
        // Bit 0 of the row marks a kind that may appear once per design. The first slot keeps it
        // and later ones are suppressed: with slots X, Y, X and the bit set for X, the third is
        // switched off. Kinds without the bit may repeat.
        if (!row || !(row->extra[0] & 1)) continue;
        for (int later = j + 1; later < kSubShaderSlots; ++later)
            if (design->subShaders[static_cast<size_t>(later)].kind == kind)
                design->subShaders[static_cast<size_t>(later)].flags |= kSlotSuppressed;
    }
}

// Writes the whole program for a design into `out`, which must hold kProgramTextLimit characters
// and a terminator. The suppression flags and the slots' first locals and textures must already be
// set, since they are written into the text. False means the text was too long and `out` is an
// empty string.
bool GenerateShaderString(PROGRAMMABLE_SHADER_INFO* design, char* out) {
    if (!design || !out) return false;
    // 1. Blocks.
    for (auto& s : design->subShaders) {
        if (s.flags & kSlotSuppressed) continue;
        for (auto& row : theProgrammableShaders)
            if (row.kind == s.kind) {
                s.blockDef = &row;
                // Clears the marks left by the previous program, or this one would lack its
                // declarations.
                row.paramEmitted = row.tempEmitted = 0;
                break;
            }
    }
    ProgramText p;
    // 2. Header.
    p.Add(H1);
    p.Add(H2);
    bool one = false, half = false, limits = false;
    for (auto& s : design->subShaders) {
        if (!Active(s)) continue;
        // blockDef points to const, but the rows themselves are writable, so the cast is allowed.
        SUBSHADER_BLOCK_DEF* b = const_cast<SUBSHADER_BLOCK_DEF*>(s.blockDef);
        // Two slots of one kind share the declarations; a second copy would declare the same names
        // again and the program would be refused.
        if (b->paramText && !b->paramEmitted) {
            p.Add(b->paramText);
            b->paramEmitted = 1;
        }
        if (!one && (b->needsOne & 1)) {
            p.Add(ONE);
            one = true;
        }
        if (!half) {
            p.Add(HALF);
            half = true;
        }
        if (!limits && (b->tempFlags & kLimits)) {
            p.Add(LIMITS);
            limits = true;
        }
    }
    // 3. Temporaries.
    for (const char* t : TEMPS) p.Add(t);
    bool temps[4] = {};
    bool ownTexture = false;
    for (auto& s : design->subShaders) {
        if (!Active(s)) continue;
        SUBSHADER_BLOCK_DEF* b = const_cast<SUBSHADER_BLOCK_DEF*>(s.blockDef);
        if (b->tempText && !b->tempEmitted) {
            p.Add(b->tempText);
            b->tempEmitted = 1;
        }
        // Several kinds want the same extra temporaries, so each is declared when the first block
        // asks for it.
        for (int t = 0; t < 4; ++t)
            if (!temps[t] && (b->tempFlags & (kTemp2 << t))) {
                p.Add(TEMPN[t]);
                temps[t] = true;
            }
        // The blurs read the layer through the texture stage too: without it their text would
        // use coordinates and a mix input that nothing declares, and the GL would refuse it.
        if ((b->substFlags & kOwnTexture) || b->bodyText) ownTexture = true;
    }
    // One test decides both the crop check in the texture stage and the crop colour at the end, so
    // the switch that CROPOUT reads has been written whenever it is used.
    const bool zoom = GlobalOn(design, kGlobalXZoom) || GlobalOn(design, kGlobalYZoom) ||
                      GlobalOn(design, kGlobalXShift) || GlobalOn(design, kGlobalYShift);
    // 4. Texture stage.
    if (ownTexture) {
        p.Add(TEXTEMP);
        p.Add(COORDS);
        if (zoom) p.Add(MODIFY);
        // The order matters: the untouched texel is taken after the zoom and before the other
        // changes, so the final mix blends against the zoomed picture. The crop test must precede
        // tile and roll, which wrap coordinates back into the picture and would hide that they
        // were outside.
        p.Add(SAMPLEIN);
        if (zoom) p.Add(CROPIN);
        if (GlobalOn(design, kGlobalXTile) || GlobalOn(design, kGlobalYTile)) p.Add(TILE);
        if (GlobalOn(design, kGlobalXRoll) || GlobalOn(design, kGlobalYRoll)) p.Add(ROLL);
        if (GlobalOn(design, kGlobalRotate) || GlobalOn(design, kGlobalRotateSwirl)) p.Add(ROTATE);
        if (GlobalOn(design, kGlobalXQuantise) || GlobalOn(design, kGlobalYQuantise)) p.Add(QUANT);
        p.Add(SAMPLE);
    }
    // 5. Body.
    bool body = false;
    unsigned long swapCount = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* swaps = GetChannelSwapAtrributeKeys(0, &swapCount);
    for (auto& s : design->subShaders) {
        if (!Active(s)) continue;
        const SUBSHADER_BLOCK_DEF* b = s.blockDef;
        if (b->bodyText) {
            p.Add(b->bodyText);
            p.Add(NEXT);
            // The tokens are replaced right after the body is added, over the whole text so far.
            // Earlier bodies have no tokens left, so these numbers reach this slot's body alone;
            // replacing after the loop would give all slots the numbers of one. Tokens beyond
            // those the body uses are simply not found.
            if (b->substFlags & kNumberedTokens)
                for (int i = 0; i < 6; ++i) Substitute(p.text, kNumberedTokens6[i], s.firstLocal + i);
            if (b->substFlags & kSingleToken)
                Substitute(p.text, theIndexedLocalParameterSubstitutions[0].token, s.firstLocal);
            if (b->substFlags & kTextureTokens)
                for (int i = 0; i < 6; ++i) Substitute(p.text, kTextureTokens6[i], s.firstTexture + i);
            body = true;
        } else if (b->kind == K("rdAL")) {
            p.Add(SWAPHEAD);
            static const char* const kLetters[4] = {"r", "g", "b", "a"};
            // One line per output channel, chosen by the slot's parameters 4 to 7. A channel
            // without a matching row keeps its value, since `output` still holds the result of the
            // step before.
            for (int c = 0; c < 4; ++c) {
                const PREFS_ATTRIBUTE_KEY_VALUE* row =
                    GetAtributeKeyFromValue(swaps, swapCount, s.params[static_cast<size_t>(4 + c)].controllerValue);
                if (!row || !row->secondText) continue;
                char line[256];
                // The row's text serves as the format, with the letter of the channel written as
                // its one string argument.
                std::snprintf(line, sizeof line, row->secondText, kLetters[c]);
                p.Add(line);
            }
            p.Add(NEXT);
            body = true;
        }
    }
    // 6. Ending.
    if (body) {
        const ONE_MAPPED_SHADER_PARAM& mix = design->globalParams[kGlobalMixMode - kFirstGlobalShaderKey];
        // A mix mode that is switched on brings its own ending text; when it is off or its value
        // has no row, the plain mix is used.
        const PREFS_ATTRIBUTE_KEY_VALUE* mode =
            (mix.enableFlags & 1) ? GetAtributeKeyFromValueAutoInit(&GetFXMixOutputModeAttributeKeys, mix.controllerValue)
                                  : nullptr;
        p.Add(mode ? mode->keyText : MIXEND);
        if (zoom) p.Add(CROPOUT);
        // Comes after the crop, so the fragment colour, with its alpha, also scales the crop
        // colour.
        p.Add(TINT);
        p.Add(OUT);
    } else {
        p.Add(NOBODY);
    }
    // 7. The fixed locals.
    for (const SUBST_TOKEN& t : theParseSubstitutions) Substitute(p.text, t.token, t.number);
    // Tested once at the end, because one refused piece anywhere leaves a program that must not be
    // loaded.
    if (p.overflow) {
        out[0] = 0;
        // The atomic counter limits the message to the first twenty refusals of the process.
        if (gRefusedLogs.fetch_add(1) < 20)
            printToLog(kLogWrite, kLogStartup, 0, 0,
                       "colour FX design \"%s\": its program is longer than %zu bytes; drawn with the fragment colour only",
                       design->name.data(), kProgramTextLimit);
        return false;
    }
    std::memcpy(out, p.text.c_str(), p.text.size() + 1);
    return true;
}

namespace {

// The local read by a line "MUL\toutput, input, program.local[ N ];" (blanks around N as the
// substitution leaves them), or -1 for any other line.
int32_t ScalingLocal(const std::string& line) {
    // The comparison is literal, tab and blanks included, so it finds the RGB and colour balance
    // bodies as they are written.
    static const char kHead[] = "MUL\toutput, input, program.local[";
    if (line.compare(0, sizeof kHead - 1, kHead) != 0) return -1;
    size_t at = sizeof kHead - 1;
    while (at < line.size() && line[at] == ' ') ++at;
    int32_t n = 0;
    // At most six digits are read, which keeps n far from overflow; a longer number fails the
    // comparison at the end and gives -1.
    const size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digits < 6) n = n * 10 + (line[at++] - '0');
    if (at == digits) return -1;
    while (at < line.size() && line[at] == ' ') ++at;
    // Nothing but the closing bracket and semicolon may follow, so a line that uses one component
    // of the local, as in "].x;", is not taken for a scaling by all four.
    return line.compare(at, std::string::npos, "];") == 0 ? n : -1;
}

// The mix of the result with the untouched texel by local 9's x, as MIXEND writes it.
bool IsFXMixLine(const std::string& line) {
    // Blanks are dropped because the substituted 9 carries the padding of its long token; the tab
    // stays and is part of the comparison.
    std::string squeezed;
    for (char c : line)
        if (c != ' ') squeezed += c;
    return squeezed == "LRP\toutput,program.local[9].x,output,texture0_RECT_input;";
}

}  // namespace

// Returns a shorter program with the same result and leaves the design's own text alone. A run of
// scalings by locals, such as RGB at 11 followed by colour balance at 12, becomes one MUL by a new
// local, and a fold records that local with factors 11 and 12 for the drawing code to multiply.
// The steps write temporaries, which do not clamp, so one multiplication by the product equals the
// chain up to rounding.
std::string TightenDesignProgram(const PROGRAMMABLE_SHADER_INFO* design, const char* text,
                                 std::vector<DESIGN_LOCAL_FOLD>* folds) {
    // Emptied before anything else, so folds of an earlier program do not outlive it.
    if (folds) folds->clear();
    if (!text) return {};
    std::vector<std::string> lines;
    // Cuts at newlines and keeps empty lines; a last line without a newline is taken too.
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        lines.emplace_back(p, n);
        p += n + (end ? 1 : 0);
    }
    // "FXmix" switched off resolves to 1 every frame: LRP by 1 keeps the result as it is.
    const bool mixAlwaysOne = !design || !GlobalOn(design, kGlobalFXMix);
    std::vector<std::string> out;
    out.reserve(lines.size());
    // The folds' locals start where the table of loaded slot locals ends, so a product does not
    // overwrite one of its factors.
    int32_t nextFold = kFirstFoldLocal;
    static const std::string kNext = "MOV\tinput, output;";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (mixAlwaysOne && IsFXMixLine(lines[i])) continue;
        const int32_t first = ScalingLocal(lines[i]);
        // A scaling counts as a step just when its result is passed straight on; otherwise the
        // line is copied as it is.
        if (first < 0 || i + 1 >= lines.size() || lines[i + 1] != kNext) {
            out.push_back(lines[i]);
            continue;
        }
        // input x A, passed on, then x B, passed on, ...: input x (A B ...), passed on once. The
        // comments between the steps stay.
        std::vector<int32_t> factors{first};
        std::vector<std::string> comments;
        size_t j = i + 2;
        size_t end = i + 2;  // past the last step taken into the run
        std::vector<std::string> keptComments;
        for (;;) {
            while (j < lines.size() && !lines[j].empty() && lines[j][0] == '#') comments.push_back(lines[j++]);
            const int32_t next = j < lines.size() ? ScalingLocal(lines[j]) : -1;
            // The run ends here. Comments gathered since the last step are not kept, because `end`
            // still lies before them and the outer loop copies them itself.
            if (next < 0 || j + 1 >= lines.size() || lines[j + 1] != kNext) break;
            factors.push_back(next);
            keptComments.insert(keptComments.end(), comments.begin(), comments.end());
            comments.clear();
            j += 2;
            end = j;
        }
        // A single scaling gains nothing, and without a fold list the product could not be
        // uploaded. Only this line is copied; the loop goes on with the one after it.
        if (factors.size() < 2 || !folds) {
            out.push_back(lines[i]);
            continue;
        }
        const int32_t local = nextFold++;
        folds->push_back({local, factors});
        out.push_back("MUL\toutput, input, program.local[ " + std::to_string(local) + " ];");
        out.push_back(kNext);
        out.insert(out.end(), keptComments.begin(), keptComments.end());
        i = end - 1;
    }
    std::string result;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '\n';
        result += out[i];
    }
    const size_t n = std::strlen(text);
    // The loop above puts newlines between lines only, so a final one in the source is restored
    // here.
    if (n > 0 && text[n - 1] == '\n') result += '\n';
    return result;
}

// Builds the text for one context after a change. `text` is left alone when there is nothing to
// build, so the caller must set it to null first. The pointer leads into the design's single
// buffer, which the next build for any context overwrites, so it should be used while the design
// lock is held. The slots' numbers must have been assigned before the call.
void GetShaderStringAndTypeForProgrammableColourFX(int context, int designIndex, const char** text) {
    if (context < 0 || context >= kDesignContexts) return;
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(designIndex);
    if (!d || d->programBuilt[static_cast<size_t>(context)] != 0) return;
    // Set before generating, so a design whose program is too long is not tried again on every
    // frame.
    d->programBuilt[static_cast<size_t>(context)] = 1;
    SetupShaderDisplayMasterEnables(d);
    d->programText.fill(0);
    if (!GenerateShaderString(d, d->programText.data())) {
        // Too long: the design draws as an empty one, with its fragment colour.
        std::string empty;
        // Assembled without the length check, from the header, the fixed temporaries and the
        // ending that outputs the fragment colour, with no tokens to replace.
        empty += H1;
        empty += H2;
        empty += HALF;
        for (const char* t : TEMPS) empty += t;
        empty += NOBODY;
        std::memcpy(d->programText.data(), empty.c_str(), empty.size() + 1);
    }
    if (text) *text = d->programText.data();
}

}  // namespace orv
