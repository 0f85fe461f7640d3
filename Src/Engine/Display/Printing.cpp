// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/Printing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/CText.h"
#include "Platform/MessageBox.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"

namespace {

// Prints an area of the current picture, or a sheet of up to four spots, on a printer or into a
// PDF file. A print runs through BeginPrintJob, which finds a device and opens the document and
// its page, then through the colour or outline drawing, then through EndPrintJob. ReportPrintError
// drops a started document and empties the device handle, so a null handle tells the later steps
// that there is nothing left to finish. The open document flag and the status notice are shared
// variables that hold one job at a time.
int32_t gPrintMode = kPrintAuto;
// By default the spots of the spot list and the engine's watch cursor;
// tests put their own in.
SpotRectHook gSpotRect = &GetSpotScreenRect;
WatchCursorHook gWatchBegin = &BeginWatchCursor;
WatchCursorHook gWatchEnd = &EndWatchCursor;
// Set and cleared by the notice itself and not an owner; gStatusOwned holds the object.
CPrintStatusDlg* gStatus = nullptr;
// The status notice of the job under way.
std::unique_ptr<CPrintStatusDlg> gStatusOwned;
// A document has been started on the device and not yet ended or dropped.
bool gDocOpen = false;
// The stored printer settings of the job, as the preferences hold them.
uint8_t gDevMode[SUserPrefsRecord::kDevModeSize];

// The place in the table is the error code, and PrintErrorText adds the same code to 40002 for the
// string id. A new text therefore has to keep table, codes and string ids in step.
constexpr const char* kBuiltInErrors[] = {
    "Printer (or spooler) won't start a document.",
    "Printer (or spooler) won't start a page.",
    "Printer (or spooler) won't end a page.",
    "Printer (or spooler) won't end a document.",
    "Invalid printer setup. Check settings in your Windows Control Panel.",
    "Printer can't print graphics.",
    "Not enough memory to print.",
    "Unknown Error! Unable to print.",
};

constexpr char kSavedAsPdf[] = "No printer is set up, so the picture was saved as a PDF file:\n";

// When set, EndPrintJob leaves the file's path in gSavedFile for TakeSavedPrintFile and shows no
// box.
bool gSavedFileByCaller = false;
std::string gSavedFile;

// Multiplies in 64 bits and rounds halves away from zero: 7 x 3 / 2 gives (21 + 1) / 2 = 11, and
// -7 x 3 / 2 gives -11. A zero divisor gives -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    const int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + half) / std::abs(int64_t(c))
                                          : -((std::abs(p) + half) / std::abs(int64_t(c)));
    return static_cast<int32_t>(q);
}

// The colours a page's indexes stand for: its own palette, else the
// screen's.
std::array<platform::PaletteEntry, 256> ColoursOf(const CDibG& page)
{
    std::array<platform::PaletteEntry, 256> colours{};
    const CPalId* palette = page.GetPalette();
    if (!palette)
        if (CDisplayEngine* display = CDisplayEngine::Current(); display && display->GetScreenPalette())
            palette = &display->GetScreenPalette()->GetPalette();
    if (palette)
        colours = palette->Entries();
    return colours;
}

void BeginWatch()
{
    if (gWatchBegin)
        gWatchBegin();
    else if (CCoreApp* app = GetCoreApp())
        app->SetBusy(true);
}

void EndWatch()
{
    if (gWatchEnd)
        gWatchEnd();
    else if (CCoreApp* app = GetCoreApp())
        app->SetBusy(false);
}

// A message box over a still screen, which is drawn again whole after it.
void ShowPrintMessage(const std::string& text)
{
    CCoreApp* app = GetCoreApp();
    // The state is remembered so that a caller who had already suspended updates still finds them
    // suspended after the box.
    const bool wasSuspended = app && app->AreUpdatesSuspended();
    if (app)
        app->SuspendScreenUpdate();
    platform::ShowMessageBox(text, app ? app->GetTitle() : "", platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->InvalRect(static_cast<const SRect*>(nullptr));
    if (app)
        app->SetUpdatesSuspended(wasSuspended);
}

// Destroying the notice also invalidates the area it covered, so the picture under it comes back
// with a later update.
void CloseStatus() { gStatusOwned.reset(); }

// For the length of a print: the watch cursor and the compose-only mode,
// taken back whatever way the print ends.
class CPrintingScope {
public:
    CPrintingScope()
    {
        BeginWatch();
        if (CCoreApp* app = GetCoreApp())
            app->SetComposeOnly(true);
    }
    // Compose-only is set to false, not to an earlier value, so one scope must not be opened
    // inside another.
    ~CPrintingScope()
    {
        if (CCoreApp* app = GetCoreApp())
            app->SetComposeOnly(false);
        EndWatch();
    }
    CPrintingScope(const CPrintingScope&) = delete;
    CPrintingScope& operator=(const CPrintingScope&) = delete;
};

// The whole current picture composed in the work page.
void ComposeWorkPage()
{
    if (CDisplayEngine* display = CDisplayEngine::Current()) {
        display->InvalRect(static_cast<const SRect*>(nullptr));
        display->UpdateScreen(display->GetDirtyList(), 5);
    }
}

// Cuts the text to the buffer and still ends it with a zero: "Laser" into 4 bytes becomes "Las".
void CopyOut(const std::string& value, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    const size_t n = std::min(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

// Takes off leading blanks only, such as the one after a comma in a device entry.
std::string Trimmed(std::string s)
{
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// Swaps each pixel with the one opposite through the centre, so only half the cell is walked. In
// an odd height the middle row is its own partner and is walked to its half, since a full walk
// would swap every pair back. In a 3 x 3 cell, row 0 trades with row 2, row 1 swaps only its two
// ends, and the centre stays.
void Rotate180(COffScreen& sheet, SPoint at, SSize size)
{
    for (int32_t y = 0; y < size.cy / 2 + (size.cy % 2); ++y) {
        const int32_t y2 = size.cy - 1 - y;
        const int32_t width = (y == y2) ? size.cx / 2 : size.cx;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x2 = size.cx - 1 - x;
            const uint8_t a = sheet.GetPixelXY(at.x + x, at.y + y);
            const uint8_t b = sheet.GetPixelXY(at.x + x2, at.y + y2);
            sheet.SetPixelXY(at.x + x, at.y + y, b);
            sheet.SetPixelXY(at.x + x2, at.y + y2, a);
        }
    }
}

// The frame lies inside the cell, over its outermost pixels, so it takes nothing from the margin
// or a neighbouring cell.
void DrawCellFrame(COffScreen& sheet, SPoint at, SSize size)
{
    for (int32_t x = 0; x < size.cx; ++x) {
        sheet.SetPixelXY(at.x + x, at.y, 0);
        sheet.SetPixelXY(at.x + x, at.y + size.cy - 1, 0);
    }
    for (int32_t y = 0; y < size.cy; ++y) {
        sheet.SetPixelXY(at.x, at.y + y, 0);
        sheet.SetPixelXY(at.x + size.cx - 1, at.y + y, 0);
    }
}

void PrintWithMethod(const CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source)
{
    if (UseOutlinePrint(dc))
        PrintOutline(page, dc, dest, source);
    else
        PrintDibColor(page, dc, dest, source);
}

} // namespace

// ---------------------------------------------------------------- settings

void SetPrintMode(int32_t mode) { gPrintMode = (mode >= 0 && mode <= 2) ? mode : kPrintAuto; }
int32_t GetPrintMode() { return gPrintMode; }
// A null hook brings the default back, here and for the watch cursor.
void SetPrintSpotRectHook(SpotRectHook hook) { gSpotRect = hook ? hook : &GetSpotScreenRect; }
void SetPrintWatchCursorHooks(WatchCursorHook begin, WatchCursorHook end)
{
    gWatchBegin = begin ? begin : &BeginWatchCursor;
    gWatchEnd = end ? end : &EndWatchCursor;
}

// The code is brought into range first because it indexes the built-in texts; code 2 asks for
// string 40004.
std::string PrintErrorText(int16_t code)
{
    if (code < 0 || code > kPrintErrUnknown)
        code = kPrintErrUnknown;
    return LoadAppString(40002u + static_cast<unsigned>(code), kBuiltInErrors[code]);
}

// " Picture" adds 8 characters, so a title of 23 is kept (31 in all) and one of 24 switches to the
// short name. The short form is not measured again.
std::string PrintDocumentName(const std::string& title, const std::string& shortName)
{
    std::string name = title + " Picture";
    if (name.size() >= 32)
        name = shortName + "'s Picture";
    return name;
}

// Gives the largest centred rectangle that keeps the picture's shape on paper. The test compares
// the page's shape in millimetres with the picture's, cross-multiplied to stay in integers. A 400
// x 200 picture on a 200 x 280 mm page of 2000 x 2800 dots has 40000 < 112000, so it takes the
// full width, is 1000 dots high at equal resolutions, and lies from row 900 to 1900.
SRect PrintFitRect(int32_t w, int32_t h, const platform::PrinterCaps& caps)
{
    if (w <= 0 || h <= 0 || caps.logPixelsX <= 0 || caps.logPixelsY <= 0)
        return {};
    int32_t width = 0, height = 0;
    if (int64_t(caps.horzSizeMm) * h < int64_t(caps.vertSizeMm) * w) {
        width = caps.horzRes;
        // The second MulDiv allows for dots that are not square: 4800 dots across for a 2:1
        // picture give 2400, and at 600 x 300 dots per inch that becomes 1200 rows.
        height = MulDiv(MulDiv(caps.horzRes, h, w), caps.logPixelsY, caps.logPixelsX);
    } else {
        height = caps.vertRes;
        width = MulDiv(MulDiv(caps.vertRes, w, h), caps.logPixelsX, caps.logPixelsY);
    }
    return {(caps.horzRes - width) >> 1, (caps.vertRes - height) >> 1, (caps.horzRes + width) >> 1,
            (caps.vertRes + height) >> 1};
}

// An area wholly off the page comes back turned round, as 700 to 800 on a page 640 wide gives left
// 700 and right 640. Callers must test for that before copying, as PrintWorkPage does with its
// copy size.
SRect PrintSourceRect(const SRect& spot, int32_t pageWidth, int32_t pageHeight)
{
    // Right and bottom are exclusive: the area's last row and column are
    // printed too.
    return {std::max(spot.left, 0), std::max(spot.top, 0), std::min(spot.right, pageWidth),
            std::min(spot.bottom, pageHeight)};
}

SPoint CompositeCellOrigin(int16_t slot, bool layoutFlag, SSize cell, SSize margin, SSize page)
{
    // With the layout flag: top-left, bottom-left, bottom-right, top-right;
    // without it: top-left, top-right, bottom-left, bottom-right.
    const bool right = layoutFlag ? (slot == 3 || slot == 4) : (slot == 2 || slot == 4);
    const bool lower = layoutFlag ? (slot == 2 || slot == 3) : (slot == 3 || slot == 4);
    // With an 80 x 40 cell, a 10 x 5 margin and a 190 x 95 sheet, the right column starts at 190 -
    // 80 - 10 = 100 and the lower row at 95 - 40 - 5 = 50, which leaves one margin between the
    // cells too.
    return {right ? page.cx - cell.cx - margin.cx : margin.cx, lower ? page.cy - cell.cy - margin.cy : margin.cy};
}

bool PrinterHasColor(const platform::PrinterDC& dc)
{
    // The limits keep the shift below within what 64 bits can hold, whatever depth the device
    // states.
    const int bits = std::clamp(dc.Caps().bitsPixel, 0, 32);
    // Anything beyond two values counts as colour: one plane of 1 bit gives 2 and does not, three
    // planes of 1 bit give 6 and do, and so does a single plane of 8 bits.
    return int64_t(std::max(dc.Caps().planes, 0)) * (int64_t(1) << bits) > 2;
}

bool UseOutlinePrint(const platform::PrinterDC& dc)
{
    switch (gPrintMode) {
    case kPrintColor: return false;
    case kPrintOutline: return true;
    default: return !PrinterHasColor(dc);
    }
}

// ---------------------------------------------------------------- the printer

bool FindStoredPrinter(char* driver, size_t driverSize, char* device, size_t deviceSize, char* port,
                       size_t portSize)
{
    if (!driver || !device || !port || driverSize == 0)
        return false;
    // The device and port buffers carry the stored names in and the found names out, so the names
    // are copied before anything is written.
    const std::string storedDevice(device, strnlen(device, deviceSize));
    const std::string storedPort(port, strnlen(port, portSize));
    // A length equal to the buffer's size means that no terminator was found in it.
    if (storedDevice.empty() || storedPort.empty() || storedDevice.size() >= deviceSize ||
        storedPort.size() >= portSize)
        return false;
    for (const platform::PrinterDevice& d : platform::GetPrintBackEnd().Devices()) {
        if (!platform::EqualsNoCase(d.device, storedDevice))
            continue;
        const std::string& entry = d.entry.empty() ? std::string("**NONE**") : d.entry;
        // A device of the right name without a connection ends the whole search, and BeginPrintJob
        // goes on to the default printer.
        if (entry == "**NONE**")
            return false;
        // An entry reads "driver,port"; "drv, LPT1:" gives the driver "drv" and the port "LPT1:".
        const size_t comma = entry.find(',');
        if (comma == std::string::npos)
            continue;
        const std::string drv = entry.substr(0, comma);
        const std::string rest = Trimmed(entry.substr(comma + 1));
        // The name alone is not enough: the port has to match as well, or the search goes on to
        // the next device.
        if (!platform::EqualsNoCase(rest, storedPort))
            continue;
        // All sizes are tested before the first copy, so a failed search leaves the three buffers
        // as they were. The driver name must leave four characters free besides the terminator.
        if (d.device.size() >= deviceSize || rest.size() >= portSize || drv.size() + 4 >= driverSize)
            continue;
        CopyOut(d.device, device, deviceSize);
        CopyOut(drv, driver, driverSize);
        CopyOut(rest, port, portSize);
        return true;
    }
    return false;
}

// Gives a device with its document and page open and the notice showing, or null after the user
// has been told why. Each handle it gives must go through EndPrintJob once, even when the drawing
// failed.
CPrinterDC BeginPrintJob()
{
    platform::PrintBackEnd& backEnd = platform::GetPrintBackEnd();
    // Done before any output, because EndPrintJob names LastSavedFile to the user as this job's
    // file.
    backEnd.ForgetSavedFile();
    // Without a printer the page goes where the user's own files are.
    if (const std::string folder = GetUserFolder(GetPrefsHost().CurrentUser()); !folder.empty())
        platform::SetPrintFileFolder(folder);
    CCoreApp* app = GetCoreApp();
    // 1.
    SUserPrefsRecord record{};
    if (app)
        app->GetUserPrefs().CopyTo(record);
    std::memcpy(gDevMode, record.devMode, sizeof gDevMode);
    char driver[SUserPrefsRecord::kDriverSize] = {};
    char device[SUserPrefsRecord::kDeviceSize] = {};
    char port[SUserPrefsRecord::kPortSize] = {};
    std::memcpy(device, record.deviceName, sizeof device);
    std::memcpy(port, record.port, sizeof port);
    // The stored fields may fill their arrays to the last byte, so the end is forced before they
    // are read as strings.
    device[sizeof device - 1] = port[sizeof port - 1] = '\0';
    CPrinterDC dc;
    // 2, 3.
    if (FindStoredPrinter(driver, sizeof driver, device, sizeof device, port, sizeof port)) {
        // The stored printer is tried with its stored settings, then without them, then by device
        // name alone; each step runs only if the one before gave nothing.
        dc = backEnd.CreateDC(driver, device, port, gDevMode);
        if (!dc)
            dc = backEnd.CreateDC(driver, device, port, nullptr);
        if (!dc)
            dc = backEnd.CreateDC("", device, "", nullptr);
    }
    // 4. The default printer.
    if (!dc) {
        const std::string entry = backEnd.DefaultDevice();
        const size_t a = entry.find(',');
        // Without a first comma the search must not go on: npos + 1 wraps to 0 and would start
        // again at the front.
        const size_t b = a == std::string::npos ? a : entry.find(',', a + 1);
        // The default entry needs all three parts, "name,driver,port". With one missing no printer
        // is opened here and the page goes to a file.
        if (b != std::string::npos) {
            const std::string name = entry.substr(0, a);
            const std::string drv = Trimmed(entry.substr(a + 1, b - a - 1));
            const std::string prt = Trimmed(entry.substr(b + 1));
            if (!name.empty() && !drv.empty() && !prt.empty())
                dc = backEnd.CreateDC(drv, name, prt, nullptr);
        }
    }
    // No printer at all: the page goes into a PDF file in the user's folder.
    if (!dc)
        dc = backEnd.CreateFileDC();
    // 5.
    if (!dc) {
        ReportPrintError(kPrintErrSetup, dc);
        return nullptr;
    }
    // Asked before StartDoc, so a refusal leaves no document to drop.
    if (!dc->Caps().canBitBlt) {
        ReportPrintError(kPrintErrGraphics, dc);
        return nullptr;
    }
    // 6, 7.
    const std::string name = PrintDocumentName(app ? app->GetTitle() : "", app ? app->GetShortName() : "");
    if (!backEnd.StartDoc(*dc, name)) {
        ReportPrintError(kPrintErrStartDoc, dc);
        return nullptr;
    }
    // Set before StartPage, so that a page that won't start makes ReportPrintError drop the
    // document just opened.
    gDocOpen = true;
    if (!backEnd.StartPage(*dc)) {
        ReportPrintError(kPrintErrStartPage, dc);
        return nullptr;
    }
    // 8.
    CloseStatus();
    // Made last, after each step that can fail, so the notice stands only for a job that has
    // really begun.
    gStatusOwned = std::make_unique<CPrintStatusDlg>();
    return dc;
}

// Also takes a null handle, which is how a print that failed while drawing ends: the notice is
// closed and the saved file's name cleared, and the device is not touched.
void EndPrintJob(CPrinterDC& dc)
{
    platform::PrintBackEnd& backEnd = platform::GetPrintBackEnd();
    bool saved = false;
    if (dc) {
        // The document is still marked open here, so a failed EndPage has it dropped in
        // ReportPrintError.
        if (!backEnd.EndPage(*dc)) {
            ReportPrintError(kPrintErrEndPage, dc);
        } else if (!backEnd.EndDoc(*dc)) {
            // The document was taken back by the back end: nothing queued.
            gDocOpen = false;
            // With gDocOpen already false this only shows the message and empties the handle; a
            // second AbortDoc is avoided.
            ReportPrintError(kPrintErrEndDoc, dc);
        } else {
            gDocOpen = false;
            // Has to be read before the handle is emptied on the next line.
            saved = dc->IsFileOutput();
            dc.reset();
        }
    }
    CloseStatus();
    // Cleared for every job, so a print on paper cannot leave an earlier file's name to be taken.
    gSavedFile.clear();
    if (saved && !backEnd.LastSavedFile().empty()) {
        if (gSavedFileByCaller)
            gSavedFile = backEnd.LastSavedFile().string();
        else
            ShowPrintMessage(kSavedAsPdf + backEnd.LastSavedFile().string());
    }
}

void SetPrintSavedFileAnnouncedByCaller(bool byCaller)
{
    gSavedFileByCaller = byCaller;
    // A path not yet taken is dropped when the caller gives the task back.
    if (!byCaller)
        gSavedFile.clear();
}

// The swap empties the stored name, so one file is announced once and a second call gives an empty
// string.
std::string TakeSavedPrintFile()
{
    std::string file;
    file.swap(gSavedFile);
    return file;
}

void ReportPrintError(int16_t code, CPrinterDC& dc)
{
    // The notice goes before the box, and a started document is dropped so
    // that nothing half-made is left queued.
    CloseStatus();
    // Errors found before StartDoc have no document to drop, which gDocOpen tells.
    if (dc && gDocOpen)
        platform::GetPrintBackEnd().AbortDoc(*dc);
    gDocOpen = false;
    ShowPrintMessage(PrintErrorText(code));
    // Empties the caller's own handle, which is passed by reference. Later steps, EndPrintJob
    // among them, test it and leave the device alone.
    dc.reset();
}

// ---------------------------------------------------------------- drawing

void PrintDibColor(const CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source)
{
    // The cut rectangles only limit what is read and written. The scale below comes from the uncut
    // ones, so a picture that hangs over an edge is cropped and not squeezed.
    const SRect src = IntersectRects(source, {0, 0, page.GetWidth(), page.GetHeight()});
    const SRect out = IntersectRects(dest, {0, 0, dc.Caps().horzRes, dc.Caps().vertRes});
    if (src.IsEmpty() || out.IsEmpty() || dest.IsEmpty() || !dc.HasPage())
        return;
    std::array<platform::PaletteEntry, 256> colours = ColoursOf(page);
    // Index 24, the white of the program's palettes (and what a page
    // whited out for printing is filled with), prints as the paper's white,
    // through the colour table: the page itself, which the screen still
    // shows, is left as it is. (Index 10 is the palettes' black: printing
    // index 24 as it would turn the whole sheet black.)
    colours[24] = platform::PaletteEntry{0xFF, 0xFF, 0xFF, colours[24].flags};
    const int32_t sw = source.Width(), sh = source.Height();
    const int32_t dw = dest.Width(), dh = dest.Height();
    // Which source column each dot shows is the same for every row, so it is worked out once.
    std::vector<int32_t> columns(static_cast<size_t>(out.Width()));
    // Nearest-pixel scaling by whole division: 320 source columns on 1280 dots put dots 4 to 7 on
    // column 5 x 320 / 1280 = 1.
    for (int32_t x = out.left; x < out.right; ++x)
        columns[static_cast<size_t>(x - out.left)] =
            source.left + static_cast<int32_t>(int64_t(x - dest.left) * sw / dw);
    for (int32_t y = out.top; y < out.bottom; ++y) {
        const int32_t sy = source.top + static_cast<int32_t>(int64_t(y - dest.top) * sh / dh);
        // Rows that fall outside the page's pixels are passed over, and the paper there stays as
        // it is.
        if (sy < src.top || sy >= src.bottom)
            continue;
        // A row takes horzRes x 3 bytes with no padding. The row number is widened first, because
        // the product on a fine printer can pass 32 bits.
        uint8_t* p = dc.Page() + (static_cast<size_t>(y) * dc.Caps().horzRes + out.left) * 3;
        for (int32_t x = out.left; x < out.right; ++x, p += 3) {
            const int32_t sx = columns[static_cast<size_t>(x - out.left)];
            if (sx < src.left || sx >= src.right)
                continue;
            const platform::PaletteEntry& c = colours[page.GetPixelXY(sx, sy)];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
        }
    }
}

void PrintOutline(const CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source)
{
    const SRect src = IntersectRects(source, {0, 0, page.GetWidth(), page.GetHeight()});
    if (src.IsEmpty() || dest.IsEmpty() || !dc.HasPage())
        return;
    const std::array<platform::PaletteEntry, 256> colours = ColoursOf(page);
    // Compares the squared brightness, so no root is needed: a grey of 18 gives 972 and is dark, a
    // grey of 19 gives 1083 and is not.
    auto dark = [&](uint8_t i) {
        const auto& c = colours[i];
        return c.red * c.red + c.green * c.green + c.blue * c.blue < 1000;
    };
    // Two colours form an edge when they lie far enough apart: greys 70 steps apart give 14700 and
    // do not, 71 steps give 15123 and do.
    auto edge = [&](uint8_t a, uint8_t b) {
        if (a == b)
            return false;
        const auto& p = colours[a];
        const auto& q = colours[b];
        const int dr = p.red - q.red, dg = p.green - q.green, db = p.blue - q.blue;
        return dr * dr + dg * dg + db * db > 15000;
    };
    const int32_t w = src.Width(), h = src.Height();
    // One byte for each source pixel, filled completely before anything is drawn, so that black
    // pixels can be joined into runs.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t p = page.GetPixelXY(src.left + x, src.top + y);
            bool black = dark(p);
            if (!black) {
                // The last row and column have one neighbour, or none.
                const bool hasRight = x + 1 < w, hasLower = y + 1 < h;
                // A missing neighbour is taken to be the pixel itself, and a colour never forms an
                // edge with itself.
                const uint8_t r = hasRight ? page.GetPixelXY(src.left + x + 1, src.top + y) : p;
                const uint8_t l = hasLower ? page.GetPixelXY(src.left + x, src.top + y + 1) : p;
                // A pale pixel turns black only where neither neighbour is dark. A dark neighbour
                // prints black already, and marking this one too would thicken the line.
                black = !dark(r) && !dark(l) && (edge(p, r) || edge(p, l));
            }
            mask[static_cast<size_t>(y) * w + x] = black;
        }
    const int32_t dw = dest.Width(), dh = dest.Height();
    // When the picture is larger than its place on paper the division gives 0, so a cell is kept
    // at one dot or more and thin lines don't vanish.
    const int32_t cellW = std::max(1, dw / w), cellH = std::max(1, dh / h);
    for (int32_t k = 0; k < w; ++k) {
        // Each column is placed from its own number and not by adding cell widths, which would
        // pile up the lost remainder. With 300 columns on 1000 dots, column 299 starts at 997,
        // while 299 steps of 3 would end at 897.
        const int32_t x = dest.left + MulDiv(k, dw, w);
        int32_t j = 0;
        while (j < h) {
            if (!mask[static_cast<size_t>(j) * w + k]) {
                ++j;
                continue;
            }
            const int32_t j0 = j;
            // Walks to the last black row of the run, so a vertical line costs one rectangle and
            // not one for each pixel.
            while (j + 1 < h && mask[static_cast<size_t>(j + 1) * w + k])
                ++j;
            // The bottom is the start of the last row plus one cell: rows 10 to 12 of 100 on 400
            // dots go from 40 to 48 + 4 = 52.
            dc.FillRect(x, dest.top + MulDiv(j0, dh, h), x + cellW, dest.top + MulDiv(j, dh, h) + cellH, 0, 0, 0);
            ++j;
        }
    }
}

// The drawing reads pixels straight from the page, so the picture has to be composed before it.
void PrintPageRect(CDibG& page, platform::PrinterDC& dc, const SRect& dest, const SRect& source)
{
    ComposeWorkPage();
    PrintWithMethod(page, dc, dest, source);
}

// ---------------------------------------------------------------- the prints

namespace {

bool PrintRect(const SRect& spot);

// The spot PrintScreenArea prints through while it runs.
constexpr int32_t kAreaSpot = -1;
// Points at the caller's rectangle and is set only while PrintScreenArea runs.
const SRect* gArea = nullptr;

} // namespace

// Goes through PrintSpot under the id -1, so areas and spots share one path. The earlier pointer
// is put back afterwards, so a call made within another leaves the outer area in place.
bool PrintScreenArea(const SRect& area)
{
    if (area.IsEmpty())
        return false;
    const SRect* outer = gArea;
    gArea = &area;
    const bool printed = PrintSpot(kAreaSpot);
    gArea = outer;
    return printed;
}

// The id -1 means the set area only while there is one; otherwise it is looked up through the hook
// like any other id.
bool PrintSpot(int32_t spotId)
{
    SRect spot;
    if (spotId == kAreaSpot && gArea)
        spot = *gArea;
    else if (!gSpotRect || !gSpotRect(spotId, &spot))
        spot = {};
    if (spot.IsEmpty()) {
        platform::Trace("PrintSpot called with invalid spot ID = %i\n", spotId);
        return false;
    }
    return PrintRect(spot);
}

namespace {

// True means that a job was begun, not that a page came out: an error while drawing is shown to
// the user and still gives true.
bool PrintRect(const SRect& spot)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!display)
        return false;
    // 1.
    CPrinterDC dc = BeginPrintJob();
    // BeginPrintJob has already shown the reason.
    if (!dc)
        return false;
    // 2.
    CPrintingScope scope;
    COffScreen& work = display->GetWorkPage();
    // 3, 4.
    const SRect source = PrintSourceRect(spot, work.GetWidth(), work.GetHeight());
    const SRect dest = PrintFitRect(spot.Width(), spot.Height(), dc->Caps());
    // 5. A page that could not be drawn whole is not sent.
    try {
        PrintPageRect(work, *dc, dest, source);
    } catch (const std::bad_alloc&) {
        // Drops the document and empties dc, so the EndPrintJob below only tidies up and sends no
        // half-drawn page.
        ReportPrintError(kPrintErrMemory, dc);
    } catch (const std::exception&) {
        ReportPrintError(kPrintErrUnknown, dc);
    }
    // 6.
    EndPrintJob(dc);
    return true;
}

} // namespace

// Builds a sheet of four cells from the composed picture and prints it over the whole page. The
// callback is asked for slots 1 to 4 and gives a spot id and an angle; when it answers false, or
// the spot has no area, the cell is passed over.
void PrintWorkPage(PrintAreaCallback callback, bool layoutFlag, bool frameFlag)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!callback || !display)
        return;
    // 1.
    CPrinterDC dc = BeginPrintJob();
    if (!dc)
        return;
    CPrintingScope scope;
    ComposeWorkPage();
    COffScreen& work = display->GetWorkPage();
    // Pixels are copied to the sheet as palette indexes, so the sheet needs the screen's palette
    // for them to keep their colours.
    CPalId* palette = display->GetScreenPalette() ? &display->GetScreenPalette()->GetPalette() : nullptr;
    std::unique_ptr<COffScreen> sheet;
    SSize cell{}, margin{};
    try {
        // 2.
        for (int16_t slot = 1; slot <= 4; ++slot) {
            int32_t spotId = 0;
            int16_t angle = 0;
            if (!callback(slot, &spotId, &angle))
                continue;
            SRect r;
            if (!gSpotRect || !gSpotRect(spotId, &r) || r.IsEmpty())
                continue;
            // The first usable slot sets the size of all four cells, so the sheet cannot be made
            // before one is found.
            if (!sheet) {
                cell = {r.Width(), r.Height()};
                margin = {cell.cx / 8, cell.cy / 8};
                sheet = std::make_unique<COffScreen>();
                // Two cells and three margins each way: a first spot of 160 x 80 has margins of 20
                // and 10 and makes a sheet of 380 x 190.
                sheet->Create(3 * margin.cx + 2 * cell.cx, 3 * margin.cy + 2 * cell.cy, palette);
                sheet->FillBits(10);
            }
            // 3.
            const SPoint at = CompositeCellOrigin(slot, layoutFlag, cell, margin, sheet->GetSize());
            // 4. A slot larger than the first is cut to its cell.
            const SRect from = PrintSourceRect(r, work.GetWidth(), work.GetHeight());
            // A smaller slot is not stretched; the rest of its cell keeps the sheet's fill.
            const SSize copy{std::min(from.Width(), cell.cx), std::min(from.Height(), cell.cy)};
            if (copy.cx > 0 && copy.cy > 0)
                sheet->CopyRect(work, {from.left, from.top}, at, copy);
            // Brings the angle into 0 to 359, so -180 and 540 both count as 180. Any other angle
            // prints upright.
            while (angle < 0)
                angle = static_cast<int16_t>(angle + 360);
            while (angle >= 360)
                angle = static_cast<int16_t>(angle - 360);
            // The whole cell is turned, so a picture smaller than its cell ends up in the opposite
            // corner.
            if (angle == 180)
                Rotate180(*sheet, at, cell);
            // Drawn last, or the copied picture would cover it.
            if (frameFlag)
                DrawCellFrame(*sheet, at, cell);
        }
        // 5.
        if (sheet)
            PrintWithMethod(*sheet, *dc, {0, 0, dc->Caps().horzRes, dc->Caps().vertRes},
                            {0, 0, sheet->GetWidth(), sheet->GetHeight()});
    } catch (const std::bad_alloc&) {
        // The handle is null after this, so the check for an empty document below is passed over.
        ReportPrintError(kPrintErrMemory, dc);
    } catch (const std::exception&) {
        ReportPrintError(kPrintErrUnknown, dc);
    }
    if (dc && !sheet) {
        // Nothing to print: the empty document is dropped.
        platform::GetPrintBackEnd().AbortDoc(*dc);
        gDocOpen = false;
        // With the handle empty, EndPrintJob doesn't try to end the document that was just
        // dropped.
        dc.reset();
    }
    sheet.reset();
    EndPrintJob(dc);
}

// ---------------------------------------------------------------- the notice

CPrintStatusDlg* CPrintStatusDlg::Current() { return gStatus; }

CPrintStatusDlg::CPrintStatusDlg()
{
    gStatus = this;
    const CCoreApp* app = GetCoreApp();
    // Without an application object or a known screen size the notice is centred on 640 x 480.
    const int32_t sw = app && app->GetScreenWidth() > 0 ? app->GetScreenWidth() : 640;
    const int32_t sh = app && app->GetScreenHeight() > 0 ? app->GetScreenHeight() : 480;
    mRect = {(sw - kWidth) / 2, (sh - kHeight) / 2, (sw - kWidth) / 2 + kWidth, (sh - kHeight) / 2 + kHeight};
    Paint();
    // Straight onto the window: the screen updates compose only meanwhile.
    if (platform::Window* window = platform::Window::Main()) {
        // A window smaller than the notice would be written past its edges, so only the common
        // part is copied. The row copy starts as far into mPixels as the left side was cut.
        const SRect on = IntersectRects(mRect, {0, 0, window->Width(), window->Height()});
        for (int32_t y = on.top; y < on.bottom; ++y)
            std::memcpy(window->Pixels() + static_cast<size_t>(y) * window->Width() + on.left,
                        mPixels.data() + static_cast<size_t>(y - mRect.top) * kWidth + (on.left - mRect.left),
                        static_cast<size_t>(on.Width()));
        window->Present();
    }
}

CPrintStatusDlg::~CPrintStatusDlg()
{
    // A newer notice may have registered itself by now, and its pointer must stay.
    if (gStatus == this)
        gStatus = nullptr;
    // What it covered is drawn again at the next update.
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->InvalRect(&mRect);
}

// Draws into mPixels as palette indexes and leaves the window alone; the constructor copies the
// result there. Later fills cover earlier ones, so their order decides the corners and overlaps.
void CPrintStatusDlg::Paint()
{
    const CDisplayEngine* display = CDisplayEngine::Current();
    // Without a display every colour becomes index 10, and the notice is one flat box.
    auto index = [display](uint32_t colour) {
        return static_cast<uint8_t>(display ? display->FindNearestPaletteIndex(colour, 10, 245) : 10);
    };
    const uint8_t face = index(0xC0C0C0), light = index(0xFFFFFF), shadow = index(0x808080),
                  black = index(0x000000), paper = index(0xFFFFFF), blue = index(0x800000);
    mPixels.assign(static_cast<size_t>(kWidth) * kHeight, face);
    // Drops points outside the box, so shapes and text can't write past the end of mPixels.
    auto put = [this](int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            mPixels[static_cast<size_t>(y) * kWidth + x] = c;
    };
    // Right and bottom are exclusive, so a fill from row 0 to 1 draws a single line.
    auto fill = [&](int l, int t, int r, int b, uint8_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                put(x, y, c);
    };
    // A raised frame around the box.
    fill(0, 0, kWidth, 1, light);
    fill(0, 0, 1, kHeight, light);
    fill(0, kHeight - 1, kWidth, kHeight, black);
    fill(kWidth - 1, 0, kWidth, kHeight, black);
    fill(1, kHeight - 2, kWidth - 1, kHeight - 1, shadow);
    fill(kWidth - 2, 1, kWidth - 1, kHeight - 1, shadow);
    // The printer: paper going in at the back, the body, its slot and a
    // lamp, and the printed sheet coming out.
    const int ix = 18, iy = 16;
    fill(ix + 6, iy, ix + 21, iy + 9, paper);
    fill(ix + 6, iy, ix + 21, iy + 1, black);
    fill(ix + 6, iy, ix + 7, iy + 9, black);
    fill(ix + 20, iy, ix + 21, iy + 9, black);
    fill(ix, iy + 8, ix + 27, iy + 19, shadow);
    fill(ix, iy + 8, ix + 27, iy + 9, black);
    fill(ix, iy + 18, ix + 27, iy + 19, black);
    fill(ix, iy + 8, ix + 1, iy + 19, black);
    fill(ix + 26, iy + 8, ix + 27, iy + 19, black);
    fill(ix + 2, iy + 10, ix + 25, iy + 11, light);
    fill(ix + 21, iy + 12, ix + 24, iy + 14, blue);
    fill(ix + 5, iy + 15, ix + 22, iy + 25, paper);
    fill(ix + 5, iy + 24, ix + 22, iy + 25, black);
    fill(ix + 5, iy + 15, ix + 6, iy + 25, black);
    fill(ix + 21, iy + 15, ix + 22, iy + 25, black);
    // The last of the three text lines on the sheet is 3 pixels shorter than the others.
    for (int line = 0; line < 3; ++line)
        fill(ix + 8, iy + 17 + 2 * line, ix + 19 - 3 * (line == 2), iy + 18 + 2 * line, shadow);
    // The words.
    const platform::Font font = CText::GetFont(0);
    auto bitmap = platform::MonoBitmap::Create(kWidth - 58, 20, 2);
    // If no bitmap can be made the notice is still shown, only without its words.
    if (bitmap) {
        bitmap->FillWhite();
        font.Draw(*bitmap, 0, 0, "Printing...");
        // The text starts at column 56 in a bitmap kWidth - 58 wide, so it stops just short of the
        // two frame lines on the right.
        const int tx = 56, ty = (kHeight - font.Metrics().height) / 2;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x)
                if (bitmap->IsInk(x, y))
                    put(tx + x, ty + y, black);
    }
}
