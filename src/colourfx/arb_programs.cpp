/*
 * Holds the ARB fragment program texts for the colour effects and hands them out by table. The
 * texts are assembled at compile time from string-literal macros: a shared opening that declares
 * locals and temporaries, an optional picture fetch, and the body of the effect. ArbColourPrograms
 * returns the whole set as one structure, while customColourDefinitions and
 * GetColfxShaderTypeKeysAutoInit describe the three shader types a user preset can have. The
 * programs depend on the caller for their locals and for the textures on units 1 to 3, so a change
 * to a local's meaning has to be made on both sides. Here T is the picture texel and F the
 * fragment colour.
 */
#include "colourfx/arb_programs.h"

namespace orv {
namespace {

// Shared openings: the locals, the luminance weights and the picture texel T in t.
#define ORV_FP_HEAD                                                         \
    "!!ARBfp1.0\n"                                                          \
    "PARAM L0 = program.local[0];\n"                                        \
    "PARAM L1 = program.local[1];\n"                                        \
    "PARAM L2 = program.local[2];\n"                                        \
    "PARAM L3 = program.local[3];\n"                                        \
    "PARAM LUM = {0.3086, 0.6094, 0.0820, 0.0};\n"                          \
    "TEMP t, r, v, u;\n"
// RECT coordinates count in texels, not 0..1, which is why programs that sample a second picture
// rescale them first.
#define ORV_FP_T "TEX t, fragment.texcoord[0], texture[0], RECT;\n"
// Macro arguments have to be string literals too, because the pieces are joined by literal
// concatenation.
#define ORV_FP_HEADT ORV_FP_HEAD ORV_FP_T

// T x k x L0 x F.
#define ORV_FP_SCALED(k) ORV_FP_HEADT "MUL t, t, " k ";\nMUL t, t, L0;\nMUL result.color, t, fragment.color;\nEND\n"

// c = T x L0 x k; rgb = (1 - c) x F; alpha = c.a x F.a.
#define ORV_FP_INVERT(k)                                                      \
    ORV_FP_HEADT "MUL t, t, L0;\nMUL t, t, " k ";\nSUB t.xyz, 1.0, t;\n"     \
                 "MUL result.color, t, fragment.color;\nEND\n"

// c = T x k; rgb = (1 - c) x F x L0; alpha = c.a x F.a.
#define ORV_FP_INVERT_CMY(k)                                                   \
    ORV_FP_HEADT "MUL t, t, " k ";\nSUB t.xyz, 1.0, t;\nMUL t, t, fragment.color;\n" \
                 "MUL result.color.xyz, t, L0;\nMOV result.color.w, t.w;\nEND\n"

// Masks: v = dot(T, L0) or the mean of r, g, b (x 0.333); alpha from 4v - L0.r.
const char kMask[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nMAD v.x, v.x, 4.0, -L0.x;\nSUB r.w, 1.0, v.x;\nMOV r.xyz, 1.0;\nMOV result.color, r;\nEND\n";
// Alpha is 4 x mean - L0.r without the final inversion, so bright texels are opaque and dark ones
// clear. With L0.r = 1 a mean of 0.5 gives about 1 and a mean of 0.25 gives about 0.
const char kInvertMask1[] = ORV_FP_HEADT
    "DP3 v.x, t, {0.333, 0.333, 0.333, 0};\nMAD r.w, v.x, 4.0, -L0.x;\nMOV r.xyz, 0.0;\nMOV result.color, r;\nEND\n";
// Same threshold, but with 1 - v as alpha, so here the dark texels are the opaque ones.
const char kInvertMask2[] = ORV_FP_HEADT
    "DP3 v.x, t, {0.333, 0.333, 0.333, 0};\nMAD v.x, v.x, 4.0, -L0.x;\nSUB r.w, 1.0, v.x;\nMOV r.xyz, 0.0;\n"
    "MOV result.color, r;\nEND\n";
// The fade variants multiply alpha by F.a as their last arithmetic step; the plain masks ignore
// the fragment colour and so do not follow a layer's fade.
const char kMaskFade[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nMAD v.x, v.x, 4.0, -L0.x;\nSUB r.w, 1.0, v.x;\nMUL r.w, r.w, fragment.color.w;\n"
    "MOV r.xyz, 1.0;\nMOV result.color, r;\nEND\n";
const char kInvertMask1Fade[] = ORV_FP_HEADT
    "DP3 v.x, t, {0.333, 0.333, 0.333, 0};\nMAD r.w, v.x, 4.0, -L0.x;\nMUL r.w, r.w, fragment.color.w;\n"
    "MOV r.xyz, 0.0;\nMOV result.color, r;\nEND\n";
const char kInvertMask2Fade[] = ORV_FP_HEADT
    "DP3 v.x, t, {0.333, 0.333, 0.333, 0};\nMAD v.x, v.x, 4.0, -L0.x;\nSUB r.w, 1.0, v.x;\n"
    "MUL r.w, r.w, fragment.color.w;\nMOV r.xyz, 0.0;\nMOV result.color, r;\nEND\n";

// Black and white.
const char kBlackWhite[] = ORV_FP_HEADT
    "MUL t, t, fragment.color;\nDP3 v.x, t, LUM;\nMOV r.xyz, v.x;\nMOV r.w, fragment.color.w;\nMOV result.color, r;\nEND\n";
// L0 supplies the channel weights, and the weighted sum serves as both grey level and alpha, so
// dark texels also turn transparent.
const char kBWVariable[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nMOV r.xyz, v.x;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";
// The factor 8 applies to the colour and not to alpha: a luminance of 0.125 already shows as full
// white, yet is only one eighth opaque.
const char kBWVHi[] = ORV_FP_HEADT
    "DP3 v.x, t, LUM;\nMUL r.xyz, v.x, 8.0;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";
const char kBWVariableVHi[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nMUL r.xyz, v.x, 8.0;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";
// The colour is inverted while alpha keeps the uninverted value, so black texels would be white
// but are fully transparent.
const char kInvertBW[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nSUB r.xyz, 1.0, v.x;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";

// Colour keys: squared distance to the key colour L0, gain L1.g, hardness L1.b.
const char kKeyColour[] = ORV_FP_HEADT
    "SUB u, t, L0;\nDP3 v.x, u, u;\nMUL v.x, v.x, L1.y;\nSLT v.y, L1.z, v.x;\nMUL v.x, v.x, v.y;\n"
    "MOV r.xyz, t;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";
const char kKeyColourInv[] = ORV_FP_HEADT
    "SUB u, t, L0;\nDP3 v.x, u, u;\nMUL v.x, v.x, L1.y;\nSLT v.y, L1.z, v.x;\nMUL v.x, v.x, v.y;\nSUB v.x, 1.0, v.x;\n"
    "MOV r.xyz, t;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";
// The fetch is a parameter so that one body serves both rectangle and 3D pictures; it has to leave
// the texel in t.
#define ORV_FP_KEY_BLACKS(sample)                                                              \
    ORV_FP_HEAD sample "MUL u, t, fragment.color;\nMUL r.xyz, u, L0;\nDP3 v.x, u, LUM;\n"       \
                       "MUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n"
const char kKeyBlacks[] = ORV_FP_KEY_BLACKS(ORV_FP_T);
const char kKeyBlacks3D[] = ORV_FP_KEY_BLACKS("TEX t, fragment.texcoord[0], texture[0], 3D;\n");
// Alpha is one minus the luminance of T x F, so a darker fragment colour makes bright texels less
// transparent as well.
const char kKeyWhites[] = ORV_FP_HEADT
    "MUL u, t, fragment.color;\nMUL r.xyz, u, L0;\nMUL r.xyz, r, fragment.color;\nDP3 v.x, u, LUM;\n"
    "SUB v.x, 1.0, v.x;\nMUL r.w, v.x, fragment.color.w;\nMOV result.color, r;\nEND\n";

// Alpha shown as a colour.
#define ORV_FP_ALPHA_AS(expr, chan)                                                            \
    ORV_FP_HEADT "MOV r, {0, 0, 0, 1};\n" expr "MOV r." chan ", v.x;\n"                        \
                 "MUL result.color, r, fragment.color.w;\nEND\n"
// Both of these expressions must leave their answer in v.x, from where ORV_FP_ALPHA_AS copies it
// into the one channel named. The register starts as opaque black, so the other two channels stay
// 0.
#define ORV_FP_INV_A "SUB v.x, 1.0, t.w;\n"
#define ORV_FP_A "MOV v.x, t.w;\n"
const char kAlphaInvRed[] = ORV_FP_ALPHA_AS(ORV_FP_INV_A, "x");
const char kAlphaInvGreen[] = ORV_FP_ALPHA_AS(ORV_FP_INV_A, "y");
const char kAlphaInvBlue[] = ORV_FP_ALPHA_AS(ORV_FP_INV_A, "z");
const char kAlphaRed[] = ORV_FP_ALPHA_AS(ORV_FP_A, "x");
const char kAlphaGreen[] = ORV_FP_ALPHA_AS(ORV_FP_A, "y");
const char kAlphaBlue[] = ORV_FP_ALPHA_AS(ORV_FP_A, "z");
// Colour and alpha are both scaled by F.a, so a faded layer gets darker as well as more
// transparent.
const char kAlphaColour[] = ORV_FP_HEADT
    "MUL r.xyz, t.w, L0;\nMOV r.w, 1.0;\nMUL result.color, r, fragment.color.w;\nEND\n";
const char kAlphaInvColour[] = ORV_FP_HEADT
    "SUB v.x, 1.0, t.w;\nMUL r.xyz, v.x, L0;\nMOV r.w, 1.0;\nMUL result.color, r, fragment.color.w;\nEND\n";

// Lookup tables.
const char kLookup1D[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nTEX u, v, texture[1], 1D;\nMOV r.xyz, u;\nMOV r.w, fragment.color.w;\nMOV result.color, r;\nEND\n";
// The weighted sum is used for both coordinates, so the lookup runs along the diagonal of the 2D
// table.
const char kLookup2D[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nMOV v.y, v.x;\nTEX u, v, texture[1], 2D;\nMOV r.xyz, u;\nMOV r.w, fragment.color.w;\n"
    "MOV result.color, r;\nEND\n";
// Luminance selects the column and L0.r the row, so the first control chooses which curve of the
// table is applied.
const char kGammaBW[] = ORV_FP_HEADT
    "DP3 v.x, t, LUM;\nMOV v.y, L0.x;\nTEX u, v, texture[1], 2D;\nMOV r.xyz, u;\nMOV r.w, fragment.color.w;\n"
    "MOV result.color, r;\nEND\n";
// Looks up each channel on its own unit, with the channel as column and L0.r, gy or by as row. The
// factor 0.98 keeps a full channel short of the table's far edge, where a coordinate of 1.0 could
// wrap or blend with the border.
#define ORV_FP_TABLES(gy, by)                                                                   \
    ORV_FP_HEADT "MUL t, t, 0.98;\n"                                                            \
                 "MOV v.x, t.x;\nMOV v.y, L0.x;\nTEX u, v, texture[1], 2D;\nMOV r.x, u.x;\n"    \
                 "MOV v.x, t.y;\nMOV v.y, " gy ";\nTEX u, v, texture[2], 2D;\nMOV r.y, u.x;\n"  \
                 "MOV v.x, t.z;\nMOV v.y, " by ";\nTEX u, v, texture[3], 2D;\nMOV r.z, u.x;\n"  \
                 "MOV r.w, fragment.color.w;\nMOV result.color, r;\nEND\n"
// All three channels share the row given by L0.r.
const char kGammaColour[] = ORV_FP_TABLES("L0.x", "L0.x");
// Red, green and blue each get their own row, from L0.r, L0.g and L0.b.
const char kTableChannels[] = ORV_FP_TABLES("L0.y", "L0.z");

// The three sums are Y, B - Y and R - Y: 1 - 0.114 = 0.886 and 1 - 0.299 = 0.701. The last two
// weight sets add up to 0, so a grey texel leaves just the first channel.
const char kYUV[] = ORV_FP_HEADT
    "DP3 r.x, t, {0.299, 0.587, 0.114, 0};\nDP3 r.y, t, {-0.299, -0.587, 0.886, 0};\n"
    "DP3 r.z, t, {0.701, -0.587, -0.114, 0};\nMUL r.xyz, r, L0;\nMOV r.w, fragment.color.w;\nMOV result.color, r;\nEND\n";
// Each of L0..L2 holds the weights of one output channel; alpha bypasses the matrix.
const char kSaturation[] = ORV_FP_HEADT
    "DP3 r.x, L0, t;\nDP3 r.y, L1, t;\nDP3 r.z, L2, t;\nMOV r.w, t.w;\nMUL result.color, r, fragment.color;\nEND\n";
// SUB works on all four components, so L3.a must be 0 for alpha to survive; DoColourShader sends
// it that way.
const char kHueSatContrast[] = ORV_FP_HEADT
    "DP3 r.x, L0, t;\nDP3 r.y, L1, t;\nDP3 r.z, L2, t;\nMOV r.w, t.w;\nSUB r, r, L3;\n"
    "MUL result.color, r, fragment.color;\nEND\n";
// F.a is multiplied into the colour because blend factors built from colours or constants do not
// look at alpha; without it a fade would not show under the modes set by LayerBlend.
const char kLayerBlend[] = ORV_FP_HEADT
    "MUL t, t, L0;\nMUL t, t, fragment.color;\nMUL result.color, t, fragment.color.w;\nEND\n";
// Luminance scales all four components of L0, so with L0.a = 1 dark texels are transparent and not
// black.
const char kTint[] = ORV_FP_HEADT
    "DP3 v.x, t, LUM;\nMUL r, L0, v.x;\nMUL result.color, r, fragment.color.w;\nEND\n";
const char kTintInverse[] = ORV_FP_HEADT
    "DP3 v.x, t, LUM;\nSUB v.x, 1.0, v.x;\nMUL r, L0, v.x;\nMUL result.color, r, fragment.color.w;\nEND\n";
// 2c below one half, 2(1 - c) from it.
#define ORV_FP_SOLARISE(after)                                                                 \
    ORV_FP_HEADT "SLT v, t, 0.5;\nMUL u, t, 2.0;\nMAD r, t, -2.0, 2.0;\nLRP r, v, u, r;\n" after \
                 "MOV r.w, 1.0;\nMUL result.color, r, fragment.color.w;\nEND\n"
const char kSolarise[] = ORV_FP_SOLARISE("");
// The inversion is inserted ahead of the step that sets alpha to 1, so it affects the colour
// alone. A channel of 0.25 becomes 0.5 and stays 0.5 when inverted, while 0.5 becomes 1 and then
// 0.
const char kSolariseInvert[] = ORV_FP_SOLARISE("SUB r, 1.0, r;\n");
// The first letter names the source of the red output, the second that of green, the third that of
// blue.
#define ORV_FP_SWIZZLE(sw) ORV_FP_HEADT "MOV r, t." sw ";\nMUL r, r, L0;\nMUL result.color, r, fragment.color;\nEND\n"
// L0.a is the weight of the picture: 1 leaves it unchanged and 0 shows the flat colour in L0.
const char kFadeToHue[] = ORV_FP_HEADT
    "LRP r.xyz, L0.w, t, L0;\nMOV r.w, t.w;\nMUL result.color, r, fragment.color.w;\nEND\n";
// Brightness and the offsets in L1 shift the noise coordinate. The final mix works per channel
// with the texel itself as weight: full channels take the noise value and empty ones take 1 -
// L0.b.
const char kFadeToNoise[] = ORV_FP_HEADT
    "DP3 v.x, t, L0;\nADD u.xy, fragment.texcoord[0], L1;\nADD u.xy, u, v.x;\nFRC u.x, u.x;\n"
    "TEX u, u, texture[1], 2D;\nSUB v.y, 1.0, L0.z;\nLRP r.xyz, t, u.x, v.y;\nMOV r.w, fragment.color.w;\n"
    "MOV result.color, r;\nEND\n";

// Keyed matte: picture A where the layer is dark, B where it is bright, mixed with the layer.
const char kKeyedMatte[] = ORV_FP_HEADT
    "MUL u.xy, fragment.texcoord[0], L1;\nTEX v, u, texture[1], RECT;\n"
    "MUL u.xy, fragment.texcoord[0], L1.zwzw;\nTEX u, u, texture[2], RECT;\n"
    "DP3 r.x, t, LUM;\nSUB r.x, r.x, L2.x;\nCMP r, r.x, v, u;\nLRP r, L2.z, r, t;\nMUL r, r, L0;\n"
    "MUL result.color, r, fragment.color;\nEND\n";

// Luminance key: the key layer's picture placed by the transform in L3, L4 keys the layer;
// L2 = (unused, clip switch, mix, composite mode 0..3).
const char kLumKey[] =
    "!!ARBfp1.0\n"
    "PARAM L0 = program.local[0];\nPARAM L1 = program.local[1];\nPARAM L2 = program.local[2];\n"
    "PARAM L3 = program.local[3];\nPARAM L4 = program.local[4];\nPARAM L5 = program.local[5];\n"
    "PARAM L6 = program.local[6];\nPARAM LUM = {0.3086, 0.6094, 0.0820, 0.0};\n"
    "TEMP t, p, a, key, k, kc, ins, sel, res, alt;\n"
    "TEX t, fragment.texcoord[0], texture[0], RECT;\n"
    "MUL p, t, L0;\nMUL p, p, fragment.color;\n"
    "MUL a.xy, fragment.texcoord[0], L1;\nMOV a.z, 1.0;\n"
    "DP3 key.x, L3, a;\nDP3 key.y, L4, a;\nMOV key.zw, 0.0;\n"
    "SGE ins.xy, key, 0.0;\nSLT ins.zw, key.xxxy, L5.xxxy;\nMUL ins.xy, ins, ins.zwzw;\nMUL ins.x, ins.x, ins.y;\n"
    "TEX k, key, texture[1], RECT;\n"
    "MUL kc.xyz, k, L6;\nMUL kc.xyz, kc, L6.w;\nMOV kc.w, k.w;\nMUL kc, kc, ins.x;\n"
    "DP3 a.x, kc, LUM;\n"
    "MOV res, p;\nMUL res.w, p.w, a.x;\n"
    "SUB sel.xyz, L2.w, {1.0, 2.0, 3.0, 0.0};\nABS sel, sel;\nSLT sel, sel, 0.05;\n"
    "SUB a.y, 1.0, a.x;\nMOV alt, p;\nMUL alt.w, p.w, a.y;\nLRP res, sel.x, alt, res;\n"
    "MUL alt, p, kc;\nLRP res, sel.y, alt, res;\n"
    "SUB alt, 1.0, p;\nSUB a, 1.0, kc;\nMUL alt, alt, a;\nSUB alt, 1.0, alt;\nMOV alt.w, 1.0;\nLRP res, sel.z, alt, res;\n"
    "ADD a.x, ins.x, L2.y;\nSUB a.x, a.x, 0.05;\nCMP res, a.x, p, res;\n"
    "LRP result.color, L2.z, res, p;\nEND\n";

// Tiling and pixelation: L1 = (W, H, 1/W, 1/H), L2 = (20 C4, 1/(20 C4), 20 C5, 1/(20 C5)).
const char kTile[] = ORV_FP_HEAD
    "MUL u.xy, fragment.texcoord[0], L1.zwzw;\nMUL u.xy, u, L2.xzxz;\nFRC u.xy, u;\nMUL u.xy, u, L1;\n"
    "TEX t, u, texture[0], RECT;\nMUL t, t, L0;\nMUL result.color, t, fragment.color;\nEND\n";
// Here 20 x C4 is a cell's width in texels, whereas the tiling program uses it as the number of
// repeats. With 10, column 37 gives 3.7, floors to 3 and reads column 30, as do all columns from
// 30 to 39.
const char kPixelate[] = ORV_FP_HEAD
    "MUL u.xy, fragment.texcoord[0], L2.ywyw;\nFLR u.xy, u;\nMUL u.xy, u, L2.xzxz;\n"
    "TEX t, u, texture[0], RECT;\nMUL t, t, L0;\nMUL result.color, t, fragment.color;\nEND\n";
// A strip of 25 glyphs of 16 x 16 texels on unit 1, chosen by the cell's luminance.
const char kAsciiArt[] = ORV_FP_HEAD
    "MUL u.xy, fragment.texcoord[0], L2.ywyw;\nFLR v.xy, u;\nFRC u.xy, u;\nMUL v.xy, v, L2.xzxz;\n"
    "TEX t, v, texture[0], RECT;\nDP3 v.x, t, LUM;\nMUL v.x, v.x, 25.0;\nFLR v.x, v.x;\n"
    "ADD u.x, u.x, v.x;\nMUL u.xy, u, 16.0;\nTEX r, u, texture[1], RECT;\nMUL r, r, L0;\n"
    "MUL result.color, r, fragment.color;\nEND\n";

// 3 x 3 kernels over the texel and its eight neighbours.
#define ORV_FP_NEIGHBOUR(dx, dy, reg) \
    "ADD u.xy, fragment.texcoord[0], {" dx ", " dy ", 0, 0};\nTEX " reg ", u, texture[0], RECT;\n"
// The centre counts twice and the eight neighbours once each, ten in all, so the factor 0.1 keeps
// a flat area at its own level. It declares its own registers, as the neighbour macro needs u and
// the one named in its argument.
const char kKernelBlur[] =
    "!!ARBfp1.0\nPARAM L0 = program.local[0];\nTEMP u, s, n;\n"
    "TEX s, fragment.texcoord[0], texture[0], RECT;\nMUL s, s, 2.0;\n"
    ORV_FP_NEIGHBOUR("-1", "-1", "n") "ADD s, s, n;\n" ORV_FP_NEIGHBOUR("0", "-1", "n") "ADD s, s, n;\n"
    ORV_FP_NEIGHBOUR("1", "-1", "n") "ADD s, s, n;\n" ORV_FP_NEIGHBOUR("-1", "0", "n") "ADD s, s, n;\n"
    ORV_FP_NEIGHBOUR("1", "0", "n") "ADD s, s, n;\n" ORV_FP_NEIGHBOUR("-1", "1", "n") "ADD s, s, n;\n"
    ORV_FP_NEIGHBOUR("0", "1", "n") "ADD s, s, n;\n" ORV_FP_NEIGHBOUR("1", "1", "n") "ADD s, s, n;\n"
    "MUL s, s, 0.1;\nMOV s.w, 1.0;\nMUL s, s, L0;\nMUL result.color, s, fragment.color;\nEND\n";
// Two Sobel sums: sx measures change from row to row and sy from column to column, each 0 on a
// flat area. L2.r and L2.g weight them and L2.b is the threshold; SGE gives 1 where the sum does
// not exceed it. A step of 0.5 between rows makes sx = 4 x 0.5 = 2, so with weights 1 and 0 and
// threshold 0.5 the edge turns black.
const char kKernelEdges[] =
    "!!ARBfp1.0\nPARAM L0 = program.local[0];\nPARAM L2 = program.local[2];\nTEMP u, sx, sy, n, s;\n"
    ORV_FP_NEIGHBOUR("-1", "-1", "n") "MOV sx, -n;\nMOV sy, -n;\n"
    ORV_FP_NEIGHBOUR("0", "-1", "n") "MAD sx, n, -2.0, sx;\n"
    ORV_FP_NEIGHBOUR("1", "-1", "n") "SUB sx, sx, n;\nADD sy, sy, n;\n"
    ORV_FP_NEIGHBOUR("-1", "0", "n") "MAD sy, n, -2.0, sy;\n"
    ORV_FP_NEIGHBOUR("1", "0", "n") "MAD sy, n, 2.0, sy;\n"
    ORV_FP_NEIGHBOUR("-1", "1", "n") "ADD sx, sx, n;\nSUB sy, sy, n;\n"
    ORV_FP_NEIGHBOUR("0", "1", "n") "MAD sx, n, 2.0, sx;\n"
    ORV_FP_NEIGHBOUR("1", "1", "n") "ADD sx, sx, n;\nADD sy, sy, n;\n"
    "MUL s, sx, L2.x;\nMAD s, sy, L2.y, s;\nSGE s, L2.z, s;\nMOV s.w, 1.0;\nMUL s, s, L0;\n"
    "MUL result.color, s, fragment.color;\nEND\n";

// 3D textures use normalised coordinates with a third one for depth, so the caller's texture
// coordinates differ from those for RECT pictures.
const char kRGB3D[] = ORV_FP_HEAD
    "TEX t, fragment.texcoord[0], texture[0], 3D;\nMUL t, t, L0;\nMUL result.color, t, fragment.color;\nEND\n";

// User preset curves on unit 1 (1D): per channel, or through the red channel and a matrix.
const char kGammaRGB[] = ORV_FP_HEADT
    "MUL t.xyz, t, 0.99;\nTEX u, t.x, texture[1], 1D;\nMOV r.x, u.x;\nTEX u, t.y, texture[1], 1D;\nMOV r.y, u.y;\n"
    "TEX u, t.z, texture[1], 1D;\nMOV r.z, u.z;\nMOV r.w, t.w;\nMUL r, r, L0;\nMUL result.color, r, fragment.color;\nEND\n";
// All channels go through the red component of the curve, and the matrix is applied afterwards, so
// the order is curve, matrix, offset. The scale just below 1 keeps the lookup off the end of the
// curve, and tail must write result.color.
#define ORV_FP_GAMMA_HSC(scale, tail)                                                                   \
    ORV_FP_HEADT "MUL t.xyz, t, " scale ";\nTEX u, t.x, texture[1], 1D;\nMOV v.x, u.x;\n"               \
                 "TEX u, t.y, texture[1], 1D;\nMOV v.y, u.x;\nTEX u, t.z, texture[1], 1D;\nMOV v.z, u.x;\n" \
                 "DP3 r.x, L0, v;\nDP3 r.y, L1, v;\nDP3 r.z, L2, v;\nMOV r.w, t.w;\nSUB r, r, L3;\n" tail "END\n"
const char kGammaHSC[] = ORV_FP_GAMMA_HSC("0.99", "MUL result.color, r, fragment.color;\n");
// Unlike the preset version above, this tail writes the result without the fragment colour.
const char kCustomHSC[] = ORV_FP_GAMMA_HSC("0.995", "MOV result.color, r;\n");
// The picture contributes nothing but its luminance, which picks alpha from the curve; the colour
// is L0 throughout.
const char kCustomAlphaTest[] = ORV_FP_HEADT
    "DP3 v.x, t, LUM;\nTEX u, v.x, texture[1], 1D;\nMOV r, L0;\nMUL r.w, u.x, fragment.color.w;\nMOV result.color, r;\nEND\n";

const char kRGB[] = ORV_FP_SCALED("{1, 1, 1, 1}");
// The fourth factor stays 1, so brightness doubles without touching alpha.
const char kHigh[] = ORV_FP_SCALED("{2, 2, 2, 1}");
const char kVHigh[] = ORV_FP_SCALED("{8, 8, 8, 1}");
const char kInvert[] = ORV_FP_INVERT("{1, 1, 1, 1}");
const char kInvertHi[] = ORV_FP_INVERT("{4, 4, 4, 1}");
const char kInvertVHi[] = ORV_FP_INVERT("{8, 8, 8, 8}");
const char kInvertCMY[] = ORV_FP_INVERT_CMY("{1, 1, 1, 1}");
const char kInvertCMYHi[] = ORV_FP_INVERT_CMY("{4, 4, 4, 1}");
const char kInvertCMYVHi[] = ORV_FP_INVERT_CMY("{8, 8, 8, 1}");
// Red output takes blue, green takes red and blue takes green.
const char kGBR[] = ORV_FP_SWIZZLE("zxyw");
const char kBGR[] = ORV_FP_SWIZZLE("zyxw");
const char kGRB[] = ORV_FP_SWIZZLE("yxzw");

// Initialised by position, so the order must follow the fields of ARB_COLOUR_PROGRAMS exactly. The
// entries are all plain texts, and a swapped pair would compile and just show the wrong effect.
// The two braced groups run red, green, blue.
const ARB_COLOUR_PROGRAMS kPrograms = {
    kRGB, kHigh, kVHigh, kInvert, kInvertHi, kInvertVHi, kInvertCMY, kInvertCMYHi, kInvertCMYVHi,
    kBlackWhite, kBWVariable, kBWVHi, kBWVariableVHi, kInvertBW,
    kMask, kInvertMask1, kInvertMask2, kMaskFade, kInvertMask1Fade, kInvertMask2Fade,
    kKeyColour, kKeyColourInv, kKeyBlacks, kKeyWhites,
    {kAlphaInvRed, kAlphaInvGreen, kAlphaInvBlue}, {kAlphaRed, kAlphaGreen, kAlphaBlue}, kAlphaColour, kAlphaInvColour,
    kLookup1D, kLookup2D, kGammaBW, kGammaColour, kTableChannels, kYUV, kSaturation, kHueSatContrast, kLayerBlend,
    kTint, kTintInverse, kSolarise, kSolariseInvert, kGBR, kBGR, kGRB, kFadeToHue, kFadeToNoise,
    kKeyedMatte, kLumKey, kTile, kPixelate, kAsciiArt, kKernelBlur, kKernelEdges, kRGB3D, kKeyBlacks3D,
    kGammaRGB, kGammaHSC, kCustomHSC, kCustomAlphaTest,
};

}  // namespace

const ARB_COLOUR_PROGRAMS& ArbColourPrograms() { return kPrograms; }

// GetShaderStringAndTypeForCustomColourFX searches these rows by shader type and hands out the
// program pointer itself, so the texts must stay alive for the whole run.
const std::array<CUSTOM_COLOUR_DEFINITION, 3>& customColourDefinitions() {
    static const std::array<CUSTOM_COLOUR_DEFINITION, 3> rows = {{
        {kCustomShaderRGB, 0, "RGB With Gamma", kGammaRGB},
        {kCustomShaderHSC, 0, "HSC With Gamma", kCustomHSC},
        {kCustomShaderAlphaTest, 0, "Alpha Test With Gamma", kCustomAlphaTest},
    }};
    return rows;
}

// The first argument is ignored and count may be null. The rows are static, so the caller must not
// free them; their labels repeat those in customColourDefinitions and should be changed together
// with them.
const PREFS_ATTRIBUTE_KEY_VALUE* GetColfxShaderTypeKeysAutoInit(unsigned long, unsigned long* count) {
    static const PREFS_ATTRIBUTE_KEY_VALUE rows[3] = {
        {"RGB", "RGB With Gamma", kCustomShaderRGB, kAttrKeyDefault},
        {"HSC", "HSC With Gamma", kCustomShaderHSC, 0},
        {"alpha test", "Alpha Test With Gamma", kCustomShaderAlphaTest, 0},
    };
    if (count) *count = 3;
    return rows;
}

}  // namespace orv
