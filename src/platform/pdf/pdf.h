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

// An RGBA picture (top row first, 4 bytes a pixel) drawn scaled into (x, y, w, h) of a port
// (origin top-left).
void DrawRGBAPicture(Port* port, const uint8_t* rgba, int width, int height, double x, double y, double w, double h);

}  // namespace orv::platform::pdf
