// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing pictures of the screen: one rectangle of the composed work page
// scaled to fill a printer page (PrintSpot), or up to four screen areas two
// by two on one page (PrintWorkPage). Each print is one document of one page
// on the printer stored in the user's preferences, or on the default
// printer, or, on a machine without any, a PDF file in the user's folder.
// Colour printers get the stretched picture; printers of two colours or
// fewer get a black outline drawing made from dark pixels and colour edges.
// A "Printing..." notice stands on the screen while the page is sent, and
// every failing step is reported with its message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Display/SRect.h"
#include "Platform/Printer.h"

class CDibG;
class CPalId;

// The printer device of a print job.
using CPrinterDC = std::unique_ptr<platform::PrinterDC>;

// Print modes: 0 automatic (outlines for printers of two colours or
// fewer), 1 always colour, 2 always outlines.
enum : int32_t { kPrintAuto = 0, kPrintColor = 1, kPrintOutline = 2 };

// Error codes; the messages are strings 40002 + code.
enum : int16_t {
    kPrintErrStartDoc = 0,
    kPrintErrStartPage = 1,
    kPrintErrEndPage = 2,
    kPrintErrEndDoc = 3,
    kPrintErrSetup = 4,
    kPrintErrGraphics = 5,
    kPrintErrMemory = 6,
    kPrintErrUnknown = 7,
};
// The message of an error code, from the string table or built in.
std::string PrintErrorText(int16_t code);

// Values outside 0 to 2 store 0.
void SetPrintMode(int32_t mode);
int32_t GetPrintMode();

// Prints the screen under the spot; false when no print job could be
// started.
bool PrintSpot(int32_t spotId);
// Prints a screen rectangle as PrintSpot prints a spot over it (the
// program's way to print what the user sees: a spot made for the print and
// deleted after it).
bool PrintScreenArea(const SRect& area);
// Asked for slots 1 to 4: non-zero when the slot is used, with its spot and
// its angle in degrees.
using PrintAreaCallback = int16_t (*)(int16_t slot, int32_t* spotId, int16_t* angle);
void PrintWorkPage(PrintAreaCallback callback, bool layoutFlag, bool frameFlag);

// Opens the printer, starts the document and the page, shows the notice;
// null when any step failed (the failure is reported).
CPrinterDC BeginPrintJob();
// Ends the page and the document, deletes the device, takes the notice
// away. A step that fails is reported and the document dropped.
void EndPrintJob(CPrinterDC& dc);
// A page that went into a file because there is no printer is announced
// by the engine's message, unless the caller says it will tell where it
// went itself; the file is then kept for it (TakeSavedPrintFile).
void SetPrintSavedFileAnnouncedByCaller(bool byCaller);
// The file the last print went into for want of a printer, once; empty
// when it went to a printer, failed, or was already taken.
std::string TakeSavedPrintFile();
// Shows the message of `code` and deletes the device; a started document
// is dropped, never left half-made.
void ReportPrintError(int16_t code, CPrinterDC& dc);
// True when the stored device and port name an installed printer; the
// driver comes back in `driver`.
bool FindStoredPrinter(char* driver, size_t driverSize, char* device, size_t deviceSize, char* port,
                       size_t portSize);
// Prints `source` of the page into `dest` of the printer page with the
// method the print mode chooses.
void PrintPageRect(CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source);
bool UseOutlinePrint(const platform::PrinterDC& dc);
bool PrinterHasColor(const platform::PrinterDC& dc);
// The outline drawing of `source` into `dest`.
void PrintOutline(const CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source);
// The colour picture: `source` stretched into `dest` (nearest pixel).
void PrintDibColor(const CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source);

// The document name: the title and " Picture", or, when that is 32
// characters or longer, the short name and "'s Picture".
std::string PrintDocumentName(const std::string& title, const std::string& shortName);
// The printer rectangle a w x h picture fills: the whole width or the
// whole height of the page, centred, in proportion on the paper.
SRect PrintFitRect(int32_t w, int32_t h, const platform::PrinterCaps& caps);
// The source rectangle of a spot: cut to the page.
SRect PrintSourceRect(const SRect& spot, int32_t pageWidth, int32_t pageHeight);
// Where slot 1 to 4's cell of size c lies on a composite page of `pageSize`
// with margin m.
SPoint CompositeCellOrigin(int16_t slot, bool layoutFlag, SSize cell, SSize margin, SSize page);

// ---- what printing needs from other parts of the engine ----
// The screen rectangle of a spot; false for an unknown spot. By default the
// spot list's; null puts the default back.
using SpotRectHook = bool (*)(int32_t spotId, SRect* rect);
void SetPrintSpotRectHook(SpotRectHook hook);
// The watch cursor for the length of a print; by default the engine's
// `BeginWatchCursor` and `EndWatchCursor`; null puts them back.
using WatchCursorHook = void (*)();
void SetPrintWatchCursorHooks(WatchCursorHook begin, WatchCursorHook end);

// The status notice while a page is sent: a small framed box with a
// printer and "Printing...", centred on the screen, drawn straight onto the
// window. Only one exists at a time.
class CPrintStatusDlg {
public:
    CPrintStatusDlg();
    ~CPrintStatusDlg();
    CPrintStatusDlg(const CPrintStatusDlg&) = delete;
    CPrintStatusDlg& operator=(const CPrintStatusDlg&) = delete;
    static CPrintStatusDlg* Current();
    // Its place on the screen.
    SRect GetRect() const { return mRect; }
    // Its picture: palette indexes, rows top first, width x height.
    const std::vector<uint8_t>& Pixels() const { return mPixels; }

    static constexpr int32_t kWidth = 122;
    static constexpr int32_t kHeight = 58;

private:
    void Paint();
    SRect mRect{};
    std::vector<uint8_t> mPixels;
};
