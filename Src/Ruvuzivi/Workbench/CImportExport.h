// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Choosing a file to bring into the lab or to write a picture of it into.
// The chooser dims the screen and puts a file screen (CImpExpFileDialog) on
// top of the lab; it reads the file types it offers from a 'FIL' resource,
// checks in open mode that the chosen file carries a type's signature,
// gives a name typed in save mode its type's extension, and remembers the
// last chosen filter in the user's container ('pup ' container id + mode).
//
// A choice takes the user's time, and a handler may not wait for it (the
// engine passes on only close and activation inside a handler's wait): the
// constructor starts the choice and returns, and the caller hears the end
// through its continuation, called once the file screen has left the
// lab's stack. Save mode creates and truncates nothing: the caller writes
// the chosen path in one step when it has the file's contents.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Engine/Core/FileTypeList.h"
#include "Engine/Core/HandleTable.h"
#include "Foundation/EWeakRef.h"
#include "Platform/BinaryFile.h"

class CImpExpFileDialog;
class CRscFile;

class CImportExport : public ETrackable {
public:
    enum Mode : int16_t { kSave = 0, kOpen = 1 };

    CImportExport(int16_t containerId, int16_t typesId, CRscFile* container, int16_t mode);
    // The remembered filter is written when it changed; the file closes.
    virtual ~CImportExport();
    CImportExport(const CImportExport&) = delete;
    CImportExport& operator=(const CImportExport&) = delete;

    // Two hooks no chooser uses; 0.
    virtual int16_t Hook0() { return 0; }
    virtual int16_t Hook1() { return 0; }
    // 0 when a file was chosen and opened, or nothing was chosen; else the
    // cause of the failed open.
    virtual int16_t GetErrorCode() { return mError; }

    int16_t GetContainerId() const { return mContainerId; }
    int16_t GetMode() const { return mMode; }
    bool WasChosen() const { return mChosen; }
    const std::string& GetFileName() const { return mFileName; }
    const std::string& GetFileTitle() const { return mFileTitle; }
    const std::string& GetFileExt() const { return mFileExt; }

    // The remembered filter (1 to 4) as read when the chooser started.
    int16_t GetLastFilter() const { return mLastFilter; }

protected:
    // Reads the remembered filter: a value outside 1 to 4 is written back
    // as 1, a missing one is made with 1; a container that does not open
    // gives 1 and nothing is written.
    void LoadLastFilter();
    void SaveLastFilter();

    int16_t mError = 0;
    int16_t mContainerId;
    int16_t mTypesId;
    int16_t mMode;
    int16_t mRememberFilter = 1;
    int16_t mChosenType = -1;
    int16_t mClosed = 0;
    CRscFile* mGivenContainer;
    platform::BinaryFile mFile;
    bool mChosen = false;
    std::string mPathName;
    std::string mFileName;
    std::string mFileTitle;
    std::string mFileExt;
    int16_t mLastFilter = 1;
    int16_t mLoadedFilter = 1;
    bool mFilterWritable = false;
};

class CImportExportWithExt : public CImportExport {
public:
    // Called once, after the file screen is gone (chosen, cancelled, or the
    // screen taken away with the module); it may delete the chooser.
    using Done = std::function<void(CImportExportWithExt& chooser)>;

    // allFiles adds "All Files (*.*)" to the filters. The screen appears
    // after the current event; `done` hears its end.
    CImportExportWithExt(int16_t containerId, int16_t typesId, CRscFile* container, int16_t mode, int16_t allFiles,
                         Done done);
    ~CImportExportWithExt() override;

    int16_t GetErrorCode() override { return mError; }
    // The chosen type, 1-based (-1: none).
    int16_t GetChosenType() const { return mChosenType; }
    const std::string& GetPathName() const { return mPathName; }
    // Closes the chosen file once: 0 or the cause of the failed close.
    int16_t CloseFile();
    // The board data ('data', container id) of the chosen lab file, in a
    // handle that is the caller's: 0, -16 when the file holds none, or the
    // container's error.
    int16_t GetBoardData(Handle* out);

    // While the file screen is up.
    bool IsRunning() const { return mRunning; }
    CImpExpFileDialog* GetDialog() const { return mDialog.Get(); }
    const SFileTypeList& GetTypes() const { return mTypes; }

    // From the file screen: the user chose `path` (its file name `name`)
    // with the type (1-based), or cancelled.
    void Chose(const std::string& path, const std::string& name, int16_t type, int16_t filter);
    void Cancelled();
    // The screen is leaving the stack: the file is opened (open mode), the
    // screen undimmed and the continuation called.
    void DialogEnded(int16_t closing);

private:
    void Finish(int16_t closing);

    SFileTypeList mTypes;
    bool mTypesRead = false;
    Done mDone;
    EWeakRef<CImpExpFileDialog> mDialog;
    bool mRunning = false;
    bool mDimmed = false;
    bool mFinished = false;
    bool mModuleClosing = false;
};

// Where a chooser of the mode starts: the child's own folder, made when
// missing; in save mode only when a file can be written there, in open mode
// else the user's home folder. Empty when there is no such folder: the
// chooser then does not open, and answers rsc::kNotWritable.
std::string ChooserStartFolder(int16_t mode);

// The filter texts of the chooser's resource, with the types: the whole
// list a chooser offers (All Files added when asked). Without a resource:
// "All Files (*.*)" alone and no types.
SFileTypeList LoadFileTypes(int16_t typesId, bool allFiles, bool* read);
