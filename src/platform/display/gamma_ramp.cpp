/*
 * Sets and reads the gamma ramp of a display and works out its refresh rate through RandR. Each
 * public call opens its own X connection and closes it on return, so no state is kept between
 * calls. The two ramp functions turn a display index into a CRTC with FindCrtc, while
 * CurrentModeRefreshHz finds the CRTC by its rectangle on the desktop. Ramp values are floats from
 * 0 to 1 outside and 16-bit numbers on the server's side.
 */
#include "platform/display/gamma_ramp.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orv::platform {

namespace {

struct DisplayCloser {
    void operator()(Display* d) const {
        if (d) XCloseDisplay(d);
    }
};
struct ResourcesFree {
    void operator()(XRRScreenResources* r) const {
        if (r) XRRFreeScreenResources(r);
    }
};

// The X display named by DISPLAY and the CRTC of display `index`; 0 when there is none.
RRCrtc FindCrtc(Display* dpy, int index) {
    if (!dpy || index < 0) return 0;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase)) return 0;
    const Window root = DefaultRootWindow(dpy);
    std::unique_ptr<XRRScreenResources, ResourcesFree> res(XRRGetScreenResourcesCurrent(dpy, root));
    if (!res) return 0;
    // Stays 0 when no primary output is set or it drives no CRTC; the list then simply follows the
    // server's order.
    RRCrtc primaryCrtc = 0;
    const RROutput primary = XRRGetOutputPrimary(dpy, root);
    if (primary) {
        if (XRROutputInfo* info = XRRGetOutputInfo(dpy, res.get(), primary)) {
            primaryCrtc = info->crtc;
            XRRFreeOutputInfo(info);
        }
    }
    std::vector<RRCrtc> active;
    if (primaryCrtc) active.push_back(primaryCrtc);
    for (int i = 0; i < res->ncrtc; ++i) {
        // Already at the front of the list; adding it again would shift the indexes of the
        // displays behind it.
        if (res->crtcs[i] == primaryCrtc) continue;
        XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res.get(), res->crtcs[i]);
        if (!info) continue;
        if (info->mode != 0 || info->noutput > 0) active.push_back(res->crtcs[i]);
        XRRFreeCrtcInfo(info);
    }
    // A server whose CRTCs report no mode (some virtual servers) still has a first CRTC.
    if (active.empty() && res->ncrtc > 0) active.push_back(res->crtcs[0]);
    // With the primary on the second of three active CRTCs, indexes 0, 1 and 2 mean the second,
    // first and third. A larger index gives 0.
    return static_cast<size_t>(index) < active.size() ? active[static_cast<size_t>(index)] : 0;
}

std::unique_ptr<Display, DisplayCloser> OpenDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    return std::unique_ptr<Display, DisplayCloser>(XOpenDisplay(name));
}

unsigned short ToRamp(float v) {
    // Written as a negated comparison so that NaN also ends up as 0; converting NaN to an integer
    // is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 65535;
    // Adding a half rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768.
    return static_cast<unsigned short>(v * 65535.0f + 0.5f);
}

}  // namespace

bool SetDisplayGammaRamp(int index, const float* red, const float* green, const float* blue, int count) {
    if (!red || !green || !blue || count < 2) return false;
    auto dpy = OpenDisplay();
    const RRCrtc crtc = FindCrtc(dpy.get(), index);
    if (!crtc) return false;
    const int size = XRRGetCrtcGammaSize(dpy.get(), crtc);
    // size - 1 is the divisor in the resampling below, so a ramp of one entry has to be refused
    // here.
    if (size < 2) return false;
    XRRCrtcGamma* gamma = XRRAllocGamma(size);
    if (!gamma) return false;
    // With 256 ramp entries and a table of 2, the index is (i + 127) / 255: entries up to 127 take
    // value 0 and those from 128 take value 1. The ends map exactly to the ends.
    for (int i = 0; i < size; ++i) {
        // Nearest table entry for each ramp entry.
        const int k = static_cast<int>((static_cast<long>(i) * (count - 1) + (size - 1) / 2) / (size - 1));
        gamma->red[i] = ToRamp(red[k]);
        gamma->green[i] = ToRamp(green[k]);
        gamma->blue[i] = ToRamp(blue[k]);
    }
    XRRSetCrtcGamma(dpy.get(), crtc, gamma);
    XRRFreeGamma(gamma);
    // Waits until the server has handled the request, so the ramp is processed before the function
    // returns.
    XSync(dpy.get(), False);
    return true;
}

bool GetDisplayGammaRamp(int index, std::vector<float>* red, std::vector<float>* green, std::vector<float>* blue) {
    auto dpy = OpenDisplay();
    const RRCrtc crtc = FindCrtc(dpy.get(), index);
    if (!crtc) return false;
    XRRCrtcGamma* gamma = XRRGetCrtcGamma(dpy.get(), crtc);
    if (!gamma) return false;
    std::vector<float> r(static_cast<size_t>(gamma->size)), g(r.size()), b(r.size());
    for (int i = 0; i < gamma->size; ++i) {
        r[static_cast<size_t>(i)] = gamma->red[i] / 65535.0f;
        g[static_cast<size_t>(i)] = gamma->green[i] / 65535.0f;
        b[static_cast<size_t>(i)] = gamma->blue[i] / 65535.0f;
    }
    XRRFreeGamma(gamma);
    if (red) *red = std::move(r);
    if (green) *green = std::move(g);
    if (blue) *blue = std::move(b);
    return true;
}

double CurrentModeRefreshHz(int x, int y, int width, int height) {
    auto dpy = OpenDisplay();
    if (!dpy) return 0.0;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(dpy.get(), &eventBase, &errorBase)) return 0.0;
    std::unique_ptr<XRRScreenResources, ResourcesFree> res(XRRGetScreenResourcesCurrent(dpy.get(), DefaultRootWindow(dpy.get())));
    if (!res) return 0.0;
    RRMode current = 0;
    // The first CRTC that matches the whole rectangle wins. Without a match current stays 0, no
    // mode fits below, and the result is 0.
    for (int i = 0; i < res->ncrtc && current == 0; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(dpy.get(), res.get(), res->crtcs[i]);
        if (!info) continue;
        if (info->mode != 0 && info->x == x && info->y == y && static_cast<int>(info->width) == width &&
            static_cast<int>(info->height) == height)
            current = info->mode;
        XRRFreeCrtcInfo(info);
    }
    for (int i = 0; i < res->nmode; ++i) {
        const XRRModeInfo& m = res->modes[i];
        if (m.id != current) continue;
        if (m.dotClock == 0 || m.hTotal == 0 || m.vTotal == 0) return 0.0;
        // A pixel clock of 148500000 with totals 2200 by 1125 gives 148500000 / 2475000 = 60 Hz.
        // Double scan draws each line twice and halves the rate; interlace counts fields and
        // doubles it.
        double hz = static_cast<double>(m.dotClock) / (static_cast<double>(m.hTotal) * static_cast<double>(m.vTotal));
        if (m.modeFlags & RR_DoubleScan) hz /= 2.0;
        if (m.modeFlags & RR_Interlace) hz *= 2.0;
        return hz;
    }
    return 0.0;
}

}  // namespace orv::platform
