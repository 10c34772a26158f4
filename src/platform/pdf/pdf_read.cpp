// Reading PDF files with poppler's GLib interface: the pages are drawn through Cairo, so page 1
// of a template goes into a report page (a PDF surface) as vector drawing.
#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <cmath>
#include <filesystem>

#include "platform/pdf/pdf.h"

namespace orv::platform::pdf {

struct PdfFile::State {
    PopplerDocument* document = nullptr;
    ~State() {
        if (document) g_object_unref(document);
    }
};

std::unique_ptr<PdfFile> PdfFile::Open(const std::string& path, std::string* error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    GError* gerror = nullptr;
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &gerror);
    if (!uri) {
        if (error) *error = gerror ? gerror->message : "not a file name";
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &gerror);
    g_free(uri);
    if (!document) {
        if (error) *error = gerror ? gerror->message : "cannot read the document";
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    std::unique_ptr<PdfFile> file(new PdfFile());
    file->state_ = std::make_unique<State>();
    file->state_->document = document;
    return file;
}

PdfFile::~PdfFile() = default;

int PdfFile::PageCount() const { return poppler_document_get_n_pages(state_->document); }

PdfBox PdfFile::PageBox(int page) const {
    PdfBox box;
    if (page < 1 || page > PageCount()) return box;
    PopplerPage* p = poppler_document_get_page(state_->document, page - 1);
    if (!p) return box;
    poppler_page_get_size(p, &box.width, &box.height);
    g_object_unref(p);
    return box;
}

bool PdfFile::DrawFirstPage(Port* port, const PdfBox& into, double scaleX, double scaleY, double angle) const {
    if (!port || PageCount() < 1) return false;
    PopplerPage* page = poppler_document_get_page(state_->document, 0);
    if (!page) return false;
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    if (width <= 0 || height <= 0) {
        g_object_unref(page);
        return false;
    }
    cairo_t* cr = port->BeginVector();
    cairo_save(cr);
    // The y-up space with its origin at the port's bottom-left, rotated and scaled there.
    cairo_translate(cr, 0, port->Height());
    cairo_scale(cr, 1, -1);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scaleX, scaleY);
    // The page fitted into the rectangle: its top at the rectangle's top, drawn downward.
    cairo_translate(cr, into.x, into.y + into.height);
    cairo_scale(cr, into.width / width, -into.height / height);
    poppler_page_render(page, cr);
    cairo_restore(cr);
    port->EndVector();
    g_object_unref(page);
    return true;
}

}  // namespace orv::platform::pdf
