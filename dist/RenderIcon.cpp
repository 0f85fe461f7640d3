// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
//
// Renders the lab's SVG icon as a square PNG of the size asked for, for the
// desktop's icon theme:  zaravi-iconrender <icon.svg> <pixels> <out.png>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Loads the SVG, paints it onto an in-memory surface and saves that as a PNG. Wrong arguments exit
// with 2, a failed read, drawing or write with 1.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zaravi-iconrender <icon.svg> <pixels> <out.png>\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    // Text that does not start with a number comes out of atoi as 0, so this range check refuses
    // it too.
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "zaravi-iconrender: %s is not a size from 16 to 1024\n", argv[2]);
        return 2;
    }
    GError* error = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_file(argv[1], &error);
    if (!svg) {
        std::fprintf(stderr, "zaravi-iconrender: %s: %s\n", argv[1], error ? error->message : "cannot be read");
        return 1;
    }
    // A new image surface starts fully transparent, so whatever the drawing leaves unpainted stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(size), double(size)};
    // The error pointer is still null after a successful load, as GLib requires before it is
    // passed again.
    const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error);
    cairo_destroy(cr);
    // A failed drawing skips the write, leaving the output path untouched.
    const bool written = drawn && cairo_surface_write_to_png(surface, argv[3]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    g_object_unref(svg);
    if (!drawn) {
        std::fprintf(stderr, "zaravi-iconrender: %s: %s\n", argv[1], error ? error->message : "cannot be drawn");
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "zaravi-iconrender: %s cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
