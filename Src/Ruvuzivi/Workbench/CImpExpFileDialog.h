// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file screen of the lab's Open and Snapshot: drawn by the program
// itself over the dimmed lab, a director on top of the lab's stack. A list
// of the folder's folders, then its files of the chosen filter (letters
// without case, no hidden files); a click on a folder goes into it, one
// on a file takes its name. A name field, a button up a folder, one
// button per filter, OK and Cancel; Enter is OK, Escape is Cancel.
//
// File names are bytes (UTF-8 as the system keeps them). The program's
// fonts show Windows-1252: a name is shown with every other character (and
// 0xFD to 0xFF, the text styles' codes, and control characters) as '?',
// and a name picked from the list is used by its own bytes, whatever it
// shows. A typed name is the field's text in UTF-8; it may not hold '/' or
// a control character, be "", "." or "..", or be longer than 255 bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/FileTypeList.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Files.h"
#include "Visual/Base/EDirector.h"

class CImportExportWithExt;
class CTextEntryField;
class CTextEntryGroup;
class EAnimation;
class EFilmStripUpDownButton;
class EGraphicText;
class EScrollableTextList;

namespace choosername {

// What the list shows of a name's bytes.
std::string Shown(const std::string& utf8);
// The field's Windows-1252 text as UTF-8.
std::string FromShown(const std::string& cp1252);
// Whether a typed name may be used (rules above).
bool IsValidTyped(const std::string& utf8);
// In save mode: the name with the type's extension added when it does not
// end in it already (letters without case).
std::string WithExtension(const std::string& name, const std::string& extension);
// Under All Files: the type (0-based) whose extension the name ends in,
// else type 0.
int TypeOfName(const SFileTypeList& types, const std::string& name);
// A name for a new file in the folder: "base1.ext", "base2.ext" ... the
// first not taken (letters without case).
std::string FreeName(const std::filesystem::path& folder, const std::string& base, const std::string& extension);

} // namespace choosername

// The messages a refused choice shows (the application's string table).
inline constexpr unsigned kMsgUnsupportedFile = 57349;
inline constexpr unsigned kMsgNotValidFile = 57350;
inline constexpr unsigned kMsgNoSuchFile = 57351;

// What the screen calls the child's own folder, where it starts: the
// folder itself and the folders below it are shown by this name, not by a
// path the child never chose.
inline constexpr char kChildFolderName[] = "My folder";

// The longest folder the screen lists.
inline constexpr size_t kChooserFolderLimit = 4000;

class CImpExpFileDialog : public EDirector {
public:
    // filter: the filter shown first (1-based; one past the list gives 1).
    CImpExpFileDialog(CImportExportWithExt* chooser, int16_t mode, SFileTypeList types, bool checkTypes,
                      std::string folder, int16_t filter);
    ~CImpExpFileDialog() override;

    void Pump() override;
    // Enter: OK; Escape: Cancel; the rest goes to the name. Every key is
    // the screen's.
    int16_t Key(int16_t keyCode, int16_t modifiers) override;
    // Clicks outside the screen's items are the screen's (nothing under it
    // takes them).
    int16_t MouseClick(CPoint16 point) override;
    // Only clicks on the panel reach an item: the lab under it rests.
    int16_t DeliverClick(CPoint16 point, EVisualItem* item, int16_t modifiers) override;
    int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers) override;
    void Deactivate(int16_t closing) override;

    // The screen's steps, for its buttons and its tests.
    // OK: the typed or picked name is checked and, accepted, the screen
    // ends; refused, a message says why and the screen stays.
    bool Confirm();
    void Cancel();
    void GoUp();
    void SelectFilter(int16_t filter);
    // A row of the list: a folder is entered, a file's name is taken.
    void PickLine(int16_t line);
    void SetName(const std::string& cp1252);
    // The folder shown (absolute, no trailing '/').
    const std::string& GetFolder() const { return mFolder; }
    // The folder as the screen names it.
    std::string GetShownFolder() const;
    void SetFolder(const std::string& folder);

    int16_t GetFilter() const { return mFilter; }
    std::string GetNameText() const;
    const std::vector<platform::FolderEntry>& GetShownEntries() const { return mShown; }
    bool IsListTruncated() const { return mTruncated; }
    bool IsEnded() const { return mEnded; }
    EScrollableTextList* GetList() const { return mList.get(); }
    EFilmStripUpDownButton* GetOkButton() const;
    EFilmStripUpDownButton* GetCancelButton() const;
    EFilmStripUpDownButton* GetUpButton() const;
    EFilmStripUpDownButton* GetFilterButton(int16_t filter) const;
    CTextEntryField* GetField() const;

    // 1-based filter count (All Files included).
    int16_t GetFilterCount() const { return static_cast<int16_t>(mFilters.size()); }

    // Reading the check's answer without a screen: -3 missing, -2 not a
    // valid file, -1 of no type, else the type's index.
    static int CheckFile(const std::string& path, const SFileTypeList& types);

private:
    class Button;
    class List;
    friend class Button;
    friend class List;

    void Build();
    void Refill();
    void Message(unsigned id, const char* fallback);
    void End();

    EWeakRef<CImportExportWithExt> mChooser;
    int16_t mMode;
    SFileTypeList mTypes;
    bool mCheckTypes;
    std::vector<SFileFilter> mFilters;
    std::string mFolder;
    std::string mHome; // the child's folder, where the screen started
    int16_t mFilter;
    std::vector<platform::FolderEntry> mShown;
    bool mTruncated = false;
    // The name last picked from the list: its bytes, and what it shows.
    std::string mPickedName;
    std::string mPickedShown;
    bool mEnded = false;

    std::unique_ptr<EAnimation> mFrame;
    std::unique_ptr<EGraphicText> mFolderText;
    std::unique_ptr<EScrollableTextList> mList;
    std::vector<std::unique_ptr<EAnimation>> mIcons;
    int16_t mIconsFirst = -2;
    std::vector<std::unique_ptr<Button>> mButtons;
    std::vector<std::unique_ptr<EGraphicText>> mFilterLabels;
    std::unique_ptr<CTextEntryGroup> mFields;
    CTextEntryField* mField = nullptr;
};
