/*
 * Writes a PDF through a Cairo surface bound to a ".partial" file, then moves that file over the
 * destination once the document is complete. Create opens the surface and the first page's Port,
 * NextPage swaps that Port for a fresh one, and Finish flushes, checks the status and renames. The
 * Port draws on surface_, so it is released before a page or the surface ends. Finish gives up the
 * surface, so it may be called once and no drawing can follow it. DrawRGBAPicture keeps no state
 * and scales pixels into a Port.
 */
#include "platform/pdf/pdf.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orv::platform::pdf {

std::unique_ptr<PdfDocument> PdfDocument::Create(const std::string& path, double width, double height,
                                                 const std::string& title, std::string* error) {
    std::unique_ptr<PdfDocument> d(new PdfDocument());
    d->path_ = path;
    d->temp_ = path + ".partial";
    // Cairo opens the file lazily: try it here so an unwritable folder is told at once.
    std::FILE* probe = std::fopen(d->temp_.c_str(), "wb");
    if (!probe) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    std::fclose(probe);
    d->surface_ = cairo_pdf_surface_create(d->temp_.c_str(), width, height);
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(d->surface_) != CAIRO_STATUS_SUCCESS) {
        if (error) *error = cairo_status_to_string(cairo_surface_status(d->surface_));
        return nullptr;  // the destructor removes the temporary file
    }
    cairo_pdf_surface_set_metadata(d->surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(d->surface_, CAIRO_PDF_METADATA_CREATOR, "OrvaneTZ");
    d->width_ = static_cast<int>(width);
    d->height_ = static_cast<int>(height);
    d->port_ = std::make_unique<Port>(d->surface_, d->width_, d->height_);
    return d;
}

PdfDocument::~PdfDocument() {
    port_.reset();
    if (surface_) {
        if (!finished_) cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    // finished_ is also set when Finish fails, because Finish has by then removed the file itself.
    if (!finished_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void PdfDocument::NextPage() {
    // The page's drawing context must go before the page ends.
    port_.reset();
    cairo_surface_show_page(surface_);
    // pages_ starts at 1 for the page Create opened, so it counts the current page too.
    ++pages_;
    port_ = std::make_unique<Port>(surface_, width_, height_);
}

bool PdfDocument::Finish(std::string* error) {
    port_.reset();
    // The last page is a page even when nothing was drawn on it (Cairo leaves out an empty one).
    cairo_surface_show_page(surface_);
    cairo_surface_finish(surface_);
    // Write errors can surface as late as the finish call, so the status is read after it and
    // before the surface is released.
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = cairo_status_to_string(status);
        ::unlink(temp_.c_str());
        finished_ = true;
        return false;
    }
    // Both names lie in the same folder, so the rename replaces an older document in one step.
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        if (error) *error = std::strerror(errno);
        ::unlink(temp_.c_str());
        finished_ = true;
        return false;
    }
    finished_ = true;
    return true;
}

void DrawRGBAPicture(Port* port, const uint8_t* rgba, int width, int height, double x, double y, double w, double h) {
    if (!port || !rgba || width <= 0 || height <= 0 || w <= 0 || h <= 0) return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < height; ++row) {
        // Rows are found through Cairo's stride, in bytes, which may exceed width * 4; the input
        // rows are packed.
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
        const uint8_t* in = rgba + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        for (int col = 0; col < width; ++col, in += 4)
            out[col] = (static_cast<uint32_t>(in[0]) << 16) | (static_cast<uint32_t>(in[1]) << 8) | in[2];
    }
    cairo_surface_mark_dirty(image);
    cairo_t* cr = port->BeginVector();
    cairo_translate(cr, x, y);
    // A picture 200 pixels wide drawn into w = 100 gets a factor of 0.5, after the origin has
    // moved to (x, y).
    cairo_scale(cr, w / width, h / height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    port->EndVector();
    // This drops the local reference; a Cairo context holds its own on its source.
    cairo_surface_destroy(image);
}

}  // namespace orv::platform::pdf
