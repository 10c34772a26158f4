// PDF documents written with Cairo's PDF surface: pages of a fixed size in points, each drawn
// through a toolbox port, so the program's own drawing calls (text boxes, lines) draw on them.
// The document is written to a temporary file beside its destination and renamed into place
// when finished: a failure (an unwritable folder, a full disk) never leaves a partial file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolbox/toolbox.h"

namespace orv::platform::pdf {

class PdfDocument {
public:
    // A document of width x height point pages at `path`, with its title; null (and the reason in
    // *error) when the file cannot be made.
    static std::unique_ptr<PdfDocument> Create(const std::string& path, double width, double height,
                                               const std::string& title, std::string* error);
    ~PdfDocument();  // without Finish the temporary file is removed
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The current page's port (origin top-left, one unit a point).
    Port* PagePort() { return port_.get(); }
    // Ends the current page; the next drawing goes to a new one.
    void NextPage();
    int PageCount() const { return pages_; }
    // Ends the last page and puts the file in place; false (file removed) on any failure.
    bool Finish(std::string* error);

private:
    PdfDocument() = default;
    std::string path_, temp_;
    cairo_surface_t* surface_ = nullptr;
    std::unique_ptr<Port> port_;
    int width_ = 0, height_ = 0;
    int pages_ = 1;
    bool finished_ = false;
};

// A PDF file read with poppler: its page count, page 1's box, and page 1 drawn into a port.
// Documents are read-only once open; one document is drawn by one thread at a time.
struct PdfBox {
    double x = 0, y = 0, width = 0, height = 0;
};

class PdfFile {
public:
    // The document at `path`; null (and the reason in *error) when it cannot be read.
    static std::unique_ptr<PdfFile> Open(const std::string& path, std::string* error);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    int PageCount() const;
    // Page `page`'s (from 1) box in points, its origin at (0, 0); all zero for a page not there.
    PdfBox PageBox(int page) const;
    // Draws page 1 into the port, in a drawing space with its origin at the port's bottom-left and
    // y upward: that space is rotated by `angle` (radians, counter-clockwise) and scaled by
    // `scaleX`, `scaleY` about its origin, then the page is fitted into `into` (page 1's box
    // stretched to it). False (nothing drawn) when the port or the page is missing.
    bool DrawFirstPage(Port* port, const PdfBox& into, double scaleX, double scaleY, double angle) const;

private:
    PdfFile() = default;
    struct State;
    std::unique_ptr<State> state_;
};

// An RGBA picture (top row first, 4 bytes a pixel) drawn scaled into (x, y, w, h) of a port
// (origin top-left).
void DrawRGBAPicture(Port* port, const uint8_t* rgba, int width, int height, double x, double y, double w, double h);

}  // namespace orv::platform::pdf
