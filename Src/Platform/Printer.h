// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer service. A print is one document of one page: the engine
// opens a printer device, starts the document and the page, draws into the
// page (an RGB raster at the printer's resolution), and ends both. The
// system back end writes the page as a one-page PDF with cairo and hands it
// to the printer through CUPS; without any printer the PDF is kept in the
// user's folder instead. Tests put in a back end of their own.
//
// The printer list and the default printer read as the profile entries the
// engine expects: [devices] maps a printer name to "driver,port" and
// [windows] "device" is "name,driver,port". The user's WIN.INI in the
// settings folder may name printers of its own; the CUPS destinations
// follow, each as "<name>" with driver "CUPS" and port "cups".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr char kCupsDriver[] = "CUPS";
inline constexpr char kCupsPort[] = "cups";

// What a printer device tells about itself (the device capabilities the
// engine asks for).
struct PrinterCaps {
    int horzRes = 0;    // printable width, pixels
    int vertRes = 0;    // printable height, pixels
    int horzSizeMm = 0; // printable width, millimetres
    int vertSizeMm = 0;
    int logPixelsX = 0; // pixels per inch
    int logPixelsY = 0;
    int bitsPixel = 0;
    int planes = 1;
    bool canBitBlt = true; // can take pictures
    bool isPalette = false;
};

struct PrinterDevice {
    std::string device; // the printer's name
    std::string entry;  // "driver,port"
};

// A printer device: its capabilities and, between the start and the end
// of a page, the page itself.
class PrinterDC {
public:
    virtual ~PrinterDC() = default;
    const PrinterCaps& Caps() const { return mCaps; }
    const std::string& DeviceName() const { return mDevice; }
    // Saved to a file instead of a printer.
    bool IsFileOutput() const { return mFileOutput; }

    // The page: 3 bytes a pixel (red, green, blue), rows top first,
    // horzRes x vertRes; empty outside a page.
    bool HasPage() const { return !mPage.empty(); }
    uint8_t* Page() { return mPage.data(); }
    const uint8_t* Page() const { return mPage.data(); }
    // Fills a rectangle (right and bottom exclusive) of the page, clipped.
    void FillRect(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue);
    uint32_t PixelAt(int x, int y) const; // 0x00RRGGBB; 0 outside

    // The back end's own.
    PrinterCaps mCaps;
    std::string mDevice;
    bool mFileOutput = false;
    std::vector<uint8_t> mPage;
    std::string mDocName;
    std::filesystem::path mPdf;
};

class PrintBackEnd {
public:
    virtual ~PrintBackEnd() = default;
    // The installed printers.
    virtual std::vector<PrinterDevice> Devices() = 0;
    // "name,driver,port" of the default printer; ",,," when none.
    virtual std::string DefaultDevice() = 0;
    // A device for the printer; null when it cannot be opened. `devMode`
    // is the stored 148-byte settings block, or null.
    virtual std::unique_ptr<PrinterDC> CreateDC(const std::string& driver, const std::string& device,
                                                const std::string& port, const uint8_t* devMode) = 0;
    // A device that saves the page as a PDF file in the user's folder, for
    // a machine without a printer; null when even that cannot be had.
    virtual std::unique_ptr<PrinterDC> CreateFileDC() = 0;
    virtual bool StartDoc(PrinterDC& dc, const std::string& name) = 0;
    virtual bool StartPage(PrinterDC& dc) = 0;
    virtual bool EndPage(PrinterDC& dc) = 0;
    virtual bool EndDoc(PrinterDC& dc) = 0;
    // Drops the document: nothing of it reaches a printer or a file.
    virtual void AbortDoc(PrinterDC& dc) = 0;
    // Where the last document saved to a file went; empty when none.
    virtual std::filesystem::path LastSavedFile() const = 0;
    virtual void ForgetSavedFile() = 0;
};

// The back end in use: the system's, unless one was set.
PrintBackEnd& GetPrintBackEnd();
// Null puts the system's back again. Not owned.
void SetPrintBackEnd(PrintBackEnd* backEnd);

// Where a page goes as a PDF when there is no printer: the user's own
// folder, which the engine names (by default the program's data folder).
void SetPrintFileFolder(const std::filesystem::path& folder);
std::filesystem::path PrintFileFolder();

// The page size and resolution a printer device is given.
inline constexpr int kPrintDpi = 150;

// Writes `rgb` (3 bytes a pixel, rows top first) as a one-page PDF of
// widthMm x heightMm; false when the file could not be written whole.
bool WritePdfPage(const std::filesystem::path& file, const uint8_t* rgb, int width, int height, double widthMm,
                  double heightMm);

// A free name "<stem>.pdf", "<stem> (2).pdf", ... in `folder`.
std::filesystem::path FreePdfName(const std::filesystem::path& folder, const std::string& stem);

} // namespace platform
