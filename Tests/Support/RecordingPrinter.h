// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer back end for tests: it records every call, keeps the pages it
// was given, and can be told to fail at any one step.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Printer.h"

namespace testsupport {

// Stands in for a printer by answering each call from its public fields and noting the call in a
// list. A test sets caps, devices, acceptDevice, fileOutput and fail beforehand, runs the printing
// code, then reads calls, pages and saved. A device context made here carries its page buffer from
// StartPage to EndPage, where the pixels are kept. Steps note themselves before they fail, so a
// refused call still shows in the list.
class RecordingPrinter : public platform::PrintBackEnd {
public:
    // One step at a time can fail; kCreate covers both CreateDC and CreateFileDC.
    enum class Fail { kNone, kCreate, kStartDoc, kStartPage, kEndPage, kEndDoc };

    // The back end is registered by pointer, so this object must stay alive while anything prints
    // through it.
    RecordingPrinter() { platform::SetPrintBackEnd(this); }
    ~RecordingPrinter() override { platform::SetPrintBackEnd(nullptr); }

    std::vector<platform::PrinterDevice> Devices() override { return devices; }
    std::string DefaultDevice() override { return defaultDevice; }
    std::unique_ptr<platform::PrinterDC> CreateDC(const std::string& driver, const std::string& device,
                                                  const std::string& port, const uint8_t* devMode) override
    {
        // Reads as "CreateDC driver|device|port", with "|settings" added when devMode is not null.
        calls.push_back("CreateDC " + driver + "|" + device + "|" + port + (devMode ? "|settings" : ""));
        if (fail == Fail::kCreate || (!acceptDevice.empty() && device != acceptDevice))
            return nullptr;
        return Make(device, false);
    }
    std::unique_ptr<platform::PrinterDC> CreateFileDC() override
    {
        calls.push_back("CreateFileDC");
        if (fail == Fail::kCreate || !fileOutput)
            return nullptr;
        return Make("PDF", true);
    }
    bool StartDoc(platform::PrinterDC&, const std::string& name) override
    {
        calls.push_back("StartDoc " + name);
        return fail != Fail::kStartDoc;
    }
    bool StartPage(platform::PrinterDC& dc) override
    {
        calls.push_back("StartPage");
        if (fail == Fail::kStartPage)
            return false;
        // A fresh page of 3 bytes a pixel, every byte 0xFF; 200 x 100 pixels take 60000 bytes.
        dc.mPage.assign(size_t(dc.mCaps.horzRes) * dc.mCaps.vertRes * 3, 0xFF);
        return true;
    }
    bool EndPage(platform::PrinterDC& dc) override
    {
        calls.push_back("EndPage");
        if (fail == Fail::kEndPage)
            return false;
        // A copy, so the next StartPage can refill the buffer without changing the pages kept. A
        // page whose EndPage fails is not added.
        pages.push_back(dc.mPage);
        return true;
    }
    bool EndDoc(platform::PrinterDC& dc) override
    {
        calls.push_back("EndDoc");
        if (fail == Fail::kEndDoc)
            return false;
        if (dc.IsFileOutput())
            saved = "/saved/Picture.pdf";
        return true;
    }
    void AbortDoc(platform::PrinterDC&) override { calls.push_back("AbortDoc"); }
    std::filesystem::path LastSavedFile() const override { return saved; }
    void ForgetSavedFile() override { saved.clear(); }

    // What the devices it makes report.
    platform::PrinterCaps caps{200, 100, 200, 100, 100, 100, 24, 1, true, false};
    std::vector<platform::PrinterDevice> devices;
    std::string defaultDevice = ",,,";
    // Only this device opens (empty: any).
    std::string acceptDevice;
    bool fileOutput = true;
    // Stays in force until the test changes it, so a repeated step fails again.
    Fail fail = Fail::kNone;

    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> pages;
    // Set by a successful EndDoc on file output and kept across later documents until
    // ForgetSavedFile clears it.
    std::filesystem::path saved;

private:
    std::unique_ptr<platform::PrinterDC> Make(const std::string& device, bool file)
    {
        auto dc = std::make_unique<platform::PrinterDC>();
        // Taken when the context is made: changing caps afterwards affects only contexts made
        // later.
        dc->mCaps = caps;
        dc->mDevice = device;
        dc->mFileOutput = file;
        return dc;
    }
};

} // namespace testsupport
