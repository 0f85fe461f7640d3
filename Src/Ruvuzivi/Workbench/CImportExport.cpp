// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CImportExport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/DialogFrame.h"
#include "Ruvuzivi/Workbench/CImpExpFileDialog.h"
#include "Platform/Paths.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EObjectCORE.h"

namespace {

constexpr ResTag kFilterTag = MakeResTag("pup ");
constexpr ResTag kDataTag = MakeResTag("data");
constexpr ResTag kTypesTag = MakeResTag("FIL");
constexpr uint8_t kDimColour = 25;

// One value for every chooser of a run, read again from the chooser's own
// container when one starts.
int16_t gLastFilter = 1;

} // namespace

std::string ChooserStartFolder(int16_t mode)
{
    // The child's own folder, where the child's labs and Photo's pictures
    // are kept (made when it is not there yet, as a save would).
    const std::string mine = GetUserFolder(GetPrefsHost().CurrentUser());
    if (mode == CImportExport::kSave)
        return !mine.empty() && platform::CanKeepFilesIn(mine) ? mine : std::string();
    std::error_code ec;
    if (!mine.empty() && platform::EnsureFolder(mine))
        return mine;
    // A lab file can still be opened from elsewhere: the user's home.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/' && std::string(home) != "/" && std::filesystem::is_directory(home, ec))
        return home;
    return {};
}

SFileTypeList LoadFileTypes(int16_t typesId, bool allFiles, bool* read)
{
    SFileTypeList list;
    bool got = false;
    if (void* bytes = LoadResourceCopy(kTypesTag, typesId)) {
        const uint32_t size = GetResourceSize(kTypesTag, typesId);
        if (std::optional<SFileTypeList> decoded = filetypes::Decode(static_cast<const uint8_t*>(bytes), size)) {
            list = std::move(*decoded);
            got = true;
        }
        FreeResourceCopy(bytes);
    }
    if (!got)
        list.filterText = "All Files (*.*)|*.*||";
    else if (allFiles)
        list.filterText = filetypes::WithAllFiles(list.filterText);
    if (read)
        *read = got;
    return list;
}

// ---- CImportExport ----

CImportExport::CImportExport(int16_t containerId, int16_t typesId, CRscFile* container, int16_t mode)
    : mContainerId(containerId), mTypesId(typesId), mMode(mode), mGivenContainer(container)
{
}

CImportExport::~CImportExport()
{
    SaveLastFilter();
    if (mFile.IsOpen())
        mFile.Close();
}

void CImportExport::LoadLastFilter()
{
    const int16_t id = static_cast<int16_t>(mContainerId + mMode);
    CRscFile owned;
    CRscFile* rsc = mGivenContainer;
    if (!rsc) {
        // The user's container, only for the moment of the read and only
        // read: a chooser that merely opens neither creates the child's lab
        // container nor writes into it. A missing record is the first filter,
        // written when a choice changes it.
        if (owned.Open(mContainerId, nullptr, CRscFile::kUserFolder, 1) != 0) {
            mFilterWritable = 1;
            return void(mLastFilter = gLastFilter = mLoadedFilter = 1);
        }
        rsc = &owned;
    }
    if (!rsc->IsOpen()) {
        mLastFilter = gLastFilter = mLoadedFilter = 1;
        return;
    }
    mFilterWritable = mGivenContainer ? rsc->IsWritable() : 1;
    int16_t value = 1;
    bool repaired = false;
    if (Handle h = rsc->GetResource(kFilterTag, id)) {
        value = filetypes::RepairedFilter(DerefHandle(h), size_t(std::max<int32_t>(GetHandleSize(h), 0)), &repaired);
        rsc->ReleaseResource(h);
    }
    if (repaired && mFilterWritable) {
        // A damaged record is mended at once; this is the only write a
        // chooser makes before a choice.
        CRscFile writable;
        CRscFile* target = rsc;
        if (!mGivenContainer) {
            owned.Close();
            target = writable.Open(mContainerId, nullptr, CRscFile::kUserFolder, 0) == 0 ? &writable : nullptr;
        }
        if (target && target->IsWritable()) {
            const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
            Handle h = target->GetResource(kFilterTag, id);
            if (h && GetHandleSize(h) >= 2) {
                std::memcpy(DerefHandle(h), bytes, 2);
                target->ChangedResource(h);
                target->ReleaseResource(h);
            } else {
                if (h) {
                    target->RemoveResource(h);
                    DisposeHandle(h);
                }
                target->AddResourceData(bytes, 2, kFilterTag, id);
            }
        }
    }
    mLastFilter = gLastFilter = mLoadedFilter = value;
}

void CImportExport::SaveLastFilter()
{
    if (!mRememberFilter || !mFilterWritable || mLastFilter == mLoadedFilter)
        return;
    const int16_t id = static_cast<int16_t>(mContainerId + mMode);
    CRscFile owned;
    CRscFile* rsc = mGivenContainer;
    if (!rsc) {
        if (owned.Open(mContainerId, nullptr, CRscFile::kUserFolder, 0) != 0)
            return;
        rsc = &owned;
    }
    if (!rsc->IsOpen() || !rsc->IsWritable())
        return;
    const uint8_t bytes[2] = {static_cast<uint8_t>(mLastFilter), static_cast<uint8_t>(mLastFilter >> 8)};
    if (Handle h = rsc->GetResource(kFilterTag, id)) {
        if (GetHandleSize(h) >= 2) {
            std::memcpy(DerefHandle(h), bytes, 2);
            rsc->ChangedResource(h);
            rsc->ReleaseResource(h);
            mLoadedFilter = mLastFilter;
            return;
        }
        rsc->RemoveResource(h);
        DisposeHandle(h);
    }
    if (rsc->AddResourceData(bytes, 2, kFilterTag, id) == 0)
        mLoadedFilter = mLastFilter;
}

// ---- CImportExportWithExt ----

CImportExportWithExt::CImportExportWithExt(int16_t containerId, int16_t typesId, CRscFile* container, int16_t mode,
                                           int16_t allFiles, Done done)
    : CImportExport(containerId, typesId, container, mode), mDone(std::move(done))
{
    mError = 0;
    mChosenType = -1;
    mRememberFilter = 1;
    mClosed = 0;
    LoadLastFilter();
    bool read = false;
    mTypes = LoadFileTypes(typesId, allFiles != 0, &read);
    mTypesRead = read;

    const std::string start = ChooserStartFolder(mode);
    if (start.empty()) {
        // Nowhere a child's file could go: the screen does not open (never
        // on the system's own folders), and the caller says why.
        mError = rsc::kNotWritable;
        mFinished = true;
        return;
    }

    if (!GetCurrentModule()) {
        // No screen to show it on: nothing is chosen.
        mFinished = true;
        return;
    }
    DimScreenOn(kDimColour);
    mDimmed = true;
    auto* dialog = new CImpExpFileDialog(this, mode, mTypes, read && mode == kOpen, start, mLastFilter);
    mDialog = EWeakRef<CImpExpFileDialog>(dialog);
    mRunning = true;
    PushDirector(dialog);
}

CImportExportWithExt::~CImportExportWithExt()
{
    // A chooser that goes while its screen is still up (the module going)
    // takes the screen with it.
    if (CImpExpFileDialog* dialog = mDialog.Get()) {
        RemoveDirector(dialog);
        // The module is going: its screen goes with it, and nothing may
        // run the engine now.
        return;
    }
    if (mDimmed && !mModuleClosing)
        DimScreenOff();
}

void CImportExportWithExt::Chose(const std::string& path, const std::string& name, int16_t type, int16_t filter)
{
    mChosen = true;
    mPathName = path;
    mFileName = name;
    const size_t dot = name.rfind('.');
    mFileTitle = dot == std::string::npos ? name : name.substr(0, dot);
    mFileExt = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    mChosenType = type;
    // Open mode remembers the type the file carries, save mode the filter.
    mLastFilter = gLastFilter = (mMode == kOpen && type >= 1 && type <= 4) ? type : filter;
    if (mLastFilter < 1 || mLastFilter > 4)
        mLastFilter = gLastFilter = 1;
}

void CImportExportWithExt::Cancelled()
{
    mChosen = false;
    mChosenType = -1;
}

void CImportExportWithExt::DialogEnded(int16_t closing)
{
    mRunning = false;
    Finish(closing);
}

void CImportExportWithExt::Finish(int16_t closing)
{
    if (mFinished)
        return;
    mFinished = true;
    if (closing) {
        mModuleClosing = true;
        // The module goes: no file is opened and nothing waits.
        mChosen = false;
        mChosenType = -1;
    }
    if (mChosen && mMode == kOpen) {
        // Read-only, and only a regular file: a pipe or device in the
        // file's place is refused, never waited on.
        const int cause = mFile.Open(mPathName, platform::BinaryFile::Access::Read, false, false);
        if (cause != 0) {
            mError = static_cast<int16_t>(cause);
            mChosenType = -1;
        }
    }
    if (mDimmed && !closing) {
        mDimmed = false;
        DimScreenOff();
    }
    if (!mChosen)
        mChosenType = -1;
    Done done = std::move(mDone);
    mDone = nullptr;
    if (done)
        done(*this);
}

int16_t CImportExportWithExt::CloseFile()
{
    if (mClosed)
        return 0;
    mClosed = 1;
    return mFile.IsOpen() ? static_cast<int16_t>(mFile.Close()) : int16_t{0};
}

int16_t CImportExportWithExt::GetBoardData(Handle* out)
{
    if (out)
        *out = nullptr;
    if (!mFile.IsOpen())
        return rsc::kNoFile;
    CRscFile rsc;
    const int16_t opened = rsc.OpenOnFile(mContainerId, &mFile);
    if (opened != 0)
        return opened;
    Handle h = rsc.HasResource(kDataTag, mContainerId) ? rsc.GetResource(kDataTag, mContainerId) : nullptr;
    if (!h) {
        rsc.Close();
        return rsc::kNotFound;
    }
    rsc.DetachResource(h);
    rsc.Close();
    if (out)
        *out = h;
    return 0;
}
