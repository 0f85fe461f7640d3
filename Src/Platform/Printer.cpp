// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include <unistd.h>

#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"

namespace platform {

namespace fs = std::filesystem;

// Draws into a page raster held in memory, turns that raster into a one-page PDF, and either sends
// the file to CUPS or keeps it under the document's name. A device comes from CreateDC or
// CreateFileDC, which fill in its capabilities; StartDoc, StartPage, EndPage and EndDoc then
// follow in that order, with the drawing between StartPage and EndPage. The state of a print lives
// in the PrinterDC: StartPage fills mPage, EndPage trades it for a temporary file named in mPdf,
// and EndDoc or AbortDoc removes that file and clears the path.
void PrinterDC::FillRect(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue)
{
    if (mPage.empty())
        return;
    // Clipping to the page keeps the writes inside mPage: left -5 and right 3 fill columns 0 to 2.
    // A rectangle that is empty or inverted after this gives the loops no turns.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mCaps.horzRes);
    bottom = std::min(bottom, mCaps.vertRes);
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = mPage.data() + (static_cast<size_t>(y) * mCaps.horzRes + left) * 3;
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
    }
}

uint32_t PrinterDC::PixelAt(int x, int y) const
{
    if (mPage.empty() || x < 0 || y < 0 || x >= mCaps.horzRes || y >= mCaps.vertRes)
        return 0;
    const uint8_t* p = mPage.data() + (static_cast<size_t>(y) * mCaps.horzRes + x) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Copies the raster into a cairo image, then paints that image over the whole of a PDF page of the
// given size. Every path after the first check destroys the cairo objects it created.
bool WritePdfPage(const fs::path& file, const uint8_t* rgb, int width, int height, double widthMm, double heightMm)
{
    if (!rgb || width <= 0 || height <= 0)
        return false;
    // PDF lengths are in points, 72 to the inch of 25.4 mm: 297 mm becomes about 841.9 points.
    const double widthPt = widthMm / 25.4 * 72.0;
    const double heightPt = heightMm / 25.4 * 72.0;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may go on using what it held before.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    // The row length in bytes is cairo's to choose, so rows are found by the stride and not by
    // width * 4.
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint8_t* s = rgb + static_cast<size_t>(y) * width * 3;
        // An RGB24 pixel is a native 32-bit number with red in bits 16 to 23, so building it by
        // shifts is right in either byte order.
        for (int x = 0; x < width; ++x, s += 3)
            row[x] = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
    }
    cairo_surface_mark_dirty(image);
    cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), widthPt, heightPt);
    cairo_t* cr = cairo_create(pdf);
    // One image pixel becomes one raster step on the page: at 1753 pixels across 841.9 points,
    // about 0.48 points each.
    cairo_scale(cr, widthPt / width, heightPt / height);
    cairo_set_source_surface(cr, image, 0, 0);
    // Printer pixels stay sharp squares.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    // A cairo context keeps its first error, and one made on a failed surface starts out failed,
    // so this one check covers the creation of the PDF and the drawing steps.
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so a full disk may show only now. The surface's
    // status must be read after this and before the surface is destroyed.
    cairo_surface_finish(pdf);
    ok = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    cairo_surface_destroy(image);
    return ok;
}

fs::path FreePdfName(const fs::path& folder, const std::string& stem)
{
    // The name is the document's: nothing in it may reach another folder.
    std::string safe;
    for (char c : stem)
        safe += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    // "." and ".." hold no separator and so pass the loop above unchanged; they and an empty name
    // get a fixed one.
    if (safe.empty() || safe == "." || safe == "..")
        safe = "Picture";
    std::error_code ec;
    // The first try has no number: "Plan" gives "Plan.pdf", then "Plan (2).pdf". The name is only
    // looked up, not reserved.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? safe + ".pdf" : safe + " (" + std::to_string(n) + ").pdf";
        const fs::path candidate = folder / name;
        if (!fs::exists(candidate, ec))
            return candidate;
    }
    return folder / (safe + ".pdf");
}

namespace {

// A4 landscape unless the printer says letter.
struct SPaper {
    double widthMm;
    double heightMm;
};

// Matches without the first letter, so that "Letter" and "letter" both count. A null or other
// media name gives A4; both sizes have the long side first.
SPaper PaperOf(const char* media)
{
    if (media && (std::strstr(media, "etter") || std::strstr(media, "na_letter")))
        return {279.4, 215.9};
    return {297.0, 210.0};
}

// The pixel counts are rounded down: A4 at 150 dpi gives 297 / 25.4 * 150 = 1753 by 1240.
// StartPage sizes the raster from them, and FillRect and PixelAt use them as bounds, so they must
// not change while a page is open.
void Prepare(PrinterDC& dc, SPaper paper, bool color)
{
    PrinterCaps& c = dc.mCaps;
    c.horzSizeMm = static_cast<int>(paper.widthMm);
    c.vertSizeMm = static_cast<int>(paper.heightMm);
    c.logPixelsX = c.logPixelsY = kPrintDpi;
    c.horzRes = static_cast<int>(paper.widthMm / 25.4 * kPrintDpi);
    c.vertRes = static_cast<int>(paper.heightMm / 25.4 * kPrintDpi);
    c.bitsPixel = color ? 24 : 1;
    c.planes = 1;
    c.canBitBlt = true;
    c.isPalette = false;
}

class SystemPrintBackEnd final : public PrintBackEnd {
public:
    std::vector<PrinterDevice> Devices() override
    {
        std::vector<PrinterDevice> list;
        // The user's own entries come first, ahead of the CUPS destinations; a name found in both
        // is listed twice.
        const IniFile win = IniFile::Named("WIN.INI");
        for (const std::string& key : win.Keys("devices"))
            list.push_back({key, win.GetString("devices", key, "")});
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests(&dests);
        // A destination with an instance is a second set of options for the same printer, so only
        // the plain ones are listed.
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance)
                list.push_back({dests[i].name, std::string(kCupsDriver) + "," + kCupsPort});
        cupsFreeDests(count, dests);
        return list;
    }

    std::string DefaultDevice() override
    {
        const std::string own = IniFile::Named("WIN.INI").GetString("windows", "device", "");
        if (!own.empty())
            return own;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests(&dests);
        std::string name;
        // The first plain destination stands in until one marked as default replaces it: of a, b
        // (default) and c, b is the result, and without a mark it is a.
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance && (name.empty() || dests[i].is_default))
                name = dests[i].name;
        cupsFreeDests(count, dests);
        return name.empty() ? ",,," : name + "," + kCupsDriver + "," + kCupsPort;
    }

    std::unique_ptr<PrinterDC> CreateDC(const std::string& driver, const std::string& device,
                                        const std::string& /*port*/, const uint8_t* /*devMode*/) override
    {
        // Only CUPS destinations print here; the settings block is the
        // Windows driver's and means nothing to them.
        if (!driver.empty() && !EqualsNoCase(driver, kCupsDriver))
            return nullptr;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests(&dests);
        cups_dest_t* dest = cupsGetDest(device.c_str(), nullptr, count, dests);
        std::unique_ptr<PrinterDC> dc;
        if (dest) {
            dc = std::make_unique<PrinterDC>();
            dc->mDevice = dest->name;
            // The option strings and dest belong to the list, so what is needed of them has to be
            // taken before cupsFreeDests.
            const char* type = cupsGetOption("printer-type", dest->num_options, dest->options);
            // The type is a decimal number of flag bits. A printer that doesn't report it is taken
            // to print in colour.
            const bool color = !type || (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_COLOR);
            Prepare(*dc, PaperOf(cupsGetOption("media", dest->num_options, dest->options)), color);
        }
        cupsFreeDests(count, dests);
        return dc;
    }

    std::unique_ptr<PrinterDC> CreateFileDC() override
    {
        const fs::path folder = PrintFileFolder();
        if (!EnsureFolder(folder))
            return nullptr;
        auto dc = std::make_unique<PrinterDC>();
        dc->mDevice = "PDF";
        dc->mFileOutput = true;
        Prepare(*dc, PaperOf(nullptr), true);
        return dc;
    }

    bool StartDoc(PrinterDC& dc, const std::string& name) override
    {
        dc.mDocName = name;
        mLastSaved.clear();
        return true;
    }

    bool StartPage(PrinterDC& dc) override
    {
        try {
            // Paper starts white, all bytes 0xFF. An A4 page takes 1753 * 1240 * 3 bytes, about
            // 6.5 MB; the widening to size_t comes first so that the product isn't worked out in
            // int.
            dc.mPage.assign(static_cast<size_t>(dc.mCaps.horzRes) * dc.mCaps.vertRes * 3, 0xFF);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return !dc.mPage.empty();
    }

    // Uses up the page: the raster is freed whether or not the PDF was written, so a second call
    // without a new StartPage returns false.
    bool EndPage(PrinterDC& dc) override
    {
        if (dc.mPage.empty())
            return false;
        // Written in the user's own folder (never a shared one), beside
        // where a saved page goes, so that a failure leaves nothing
        // half-made there.
        const fs::path folder = PrintFileFolder();
        if (!EnsureFolder(folder))
            return false;
        // The process id keeps two running programs apart, and the serial keeps apart the pages of
        // one.
        static unsigned serial = 0;
        dc.mPdf = folder / (".zaravi-print-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".pdf");
        const bool ok = WritePdfPage(dc.mPdf, dc.mPage.data(), dc.mCaps.horzRes, dc.mCaps.vertRes,
                                     dc.mCaps.horzSizeMm, dc.mCaps.vertSizeMm);
        dc.mPage.clear();
        dc.mPage.shrink_to_fit();
        if (!ok) {
            Remove(dc);
            return false;
        }
        return true;
    }

    // Needs the file a successful EndPage left in mPdf, and returns false without one. For a
    // printer, true means that the spooler took the job, not that it has been printed.
    bool EndDoc(PrinterDC& dc) override
    {
        if (dc.mPdf.empty())
            return false;
        bool ok = false;
        if (dc.mFileOutput) {
            // The target is in the temporary file's own folder, so the rename stays within that
            // folder and no data is copied.
            const fs::path target = FreePdfName(dc.mPdf.parent_path(), dc.mDocName);
            std::error_code ec;
            fs::rename(dc.mPdf, target, ec);
            ok = !ec;
            if (ok)
                mLastSaved = target;
        } else {
            // No shell: the file goes to the spooler as it is.
            const int job = cupsPrintFile(dc.mDevice.c_str(), dc.mPdf.c_str(), dc.mDocName.c_str(), 0, nullptr);
            ok = job > 0;
            if (!ok)
                Trace("cupsPrintFile failed: %s\n", cupsLastErrorString());
        }
        // After a successful rename there is nothing left at the old path, and this just clears
        // mPdf.
        Remove(dc);
        return ok;
    }

    void AbortDoc(PrinterDC& dc) override
    {
        dc.mPage.clear();
        Remove(dc);
    }

    fs::path LastSavedFile() const override { return mLastSaved; }
    void ForgetSavedFile() override { mLastSaved.clear(); }

private:
    // Errors are ignored, and the path is cleared even if the file couldn't be deleted, so a later
    // call does nothing.
    static void Remove(PrinterDC& dc)
    {
        if (dc.mPdf.empty())
            return;
        std::error_code ec;
        fs::remove(dc.mPdf, ec);
        dc.mPdf.clear();
    }

    fs::path mLastSaved;
};

PrintBackEnd* gBackEnd = nullptr;
fs::path gPrintFileFolder;

} // namespace

void SetPrintFileFolder(const fs::path& folder) { gPrintFileFolder = folder; }

fs::path PrintFileFolder() { return gPrintFileFolder.empty() ? DataFolder() : gPrintFileFolder; }

// The choice is made on each call, so SetPrintBackEnd takes effect at once for the next caller,
// while devices already made are untouched. The system back end is built on the first call and
// lives until the program ends.
PrintBackEnd& GetPrintBackEnd()
{
    static SystemPrintBackEnd system;
    return gBackEnd ? *gBackEnd : system;
}

void SetPrintBackEnd(PrintBackEnd* backEnd) { gBackEnd = backEnd; }

} // namespace platform
