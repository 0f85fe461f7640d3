// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CImpExpFileDialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Engine/Core/CCoreException.h"
#include "Engine/Display/DialogFrame.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CImportExport.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"
#include "Visual/CTextEntryField.h"
#include "Visual/CTextEntryGroup.h"
#include "Visual/EAnimation.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EFilmStripButton.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EScrollableTextList.h"

namespace fs = std::filesystem;

// ---- names ----

namespace choosername {

namespace {

// Windows-1252's characters 0x80 to 0x9F; 0 where it has none.
constexpr char32_t kHighCodes[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The next code point of UTF-8 text, or -1 (one byte used) for a byte
// that starts none.
long NextCodePoint(const std::string& s, size_t& at)
{
    // On success the position moves past the whole character, on failure by one byte, so a loop
    // over the text always ends. The position must lie inside the text on entry.
    const auto c = static_cast<unsigned char>(s[at]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++at;
        return c;
    }
    // The lead byte tells how many bytes follow and holds the top bits. E2 82 AC starts with 2 to
    // follow and the value 2; adding six bits from each of the others gives 0x82 and then 0x20AC.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++at;
        return -1;
    }
    // The last byte needed is at + extra, so it must lie inside the text. A character cut off at
    // the end is given up one byte at a time.
    if (at + static_cast<size_t>(extra) >= s.size()) {
        ++at;
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, since the byte that broke the sequence may itself
            // start a character.
            ++at;
            return -1;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Over-long forms and surrogates are no characters.
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    // C0 AF would decode to 0x2F, a slash, but a two-byte form must be at least 0x80, so it is
    // refused.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += static_cast<size_t>(extra) + 1;
    return static_cast<long>(cp);
}

// Three bytes are enough here: the callers pass single bytes or entries of kHighCodes, all below
// 0x10000.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// accented bytes are where char is signed.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

// Each code point or broken byte becomes exactly one Windows-1252 byte, with '?' for what has no
// counterpart. The way back is therefore not exact, which is why PickLine also keeps a file's real
// name.
std::string Shown(const std::string& utf8)
{
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        const long cp = NextCodePoint(utf8, at);
        char shown = '?';
        if (cp >= 0x20 && cp < 0x7F)
            shown = static_cast<char>(cp);
        else if (cp >= 0xA0 && cp < 0xFD)
            shown = static_cast<char>(static_cast<unsigned char>(cp));
        else if (cp >= 0x100)
            for (int i = 0; i < 32; ++i)
                if (kHighCodes[i] == static_cast<char32_t>(cp))
                    shown = static_cast<char>(0x80 + i);
        out += shown;
    }
    return out;
}

std::string FromShown(const std::string& cp1252)
{
    std::string out;
    for (char ch : cp1252) {
        const auto c = static_cast<unsigned char>(ch);
        // Only 0x80 to 0x9F need the table; every other byte equals its code point. 0x80 becomes
        // E2 82 AC, and 0xE9 becomes C3 A9. A byte without a character becomes '?'.
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kHighCodes[c - 0x80] ? kHighCodes[c - 0x80] : U'?');
        else
            AppendUtf8(out, c);
    }
    return out;
}

// The limit counts UTF-8 bytes, not characters: 200 accented letters of two bytes each make 400
// and are refused. Refusing the slash and the two dot names keeps the name inside the shown
// folder.
bool IsValidTyped(const std::string& utf8)
{
    if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.size() > 255)
        return false;
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// With the extension bmp, "sun" becomes "sun.bmp", while a name that already has the extension is
// returned as it is. An empty extension adds nothing.
std::string WithExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty() || filetypes::HasExtension(name, extension))
        return name;
    return name + "." + extension;
}

// Types without an extension can't match. When none does, the answer is 0, the first type, and
// this is also the answer for an empty list, so a caller must check the count itself.
int TypeOfName(const SFileTypeList& types, const std::string& name)
{
    for (size_t i = 0; i < types.types.size(); ++i)
        if (!types.types[i].extension.empty() && filetypes::HasExtension(name, types.types[i].extension))
            return static_cast<int>(i);
    return 0;
}

// Tries base1, base2 and so on, and returns the first name not taken. If all 99999 are taken, the
// bare base comes back without number or extension.
std::string FreeName(const fs::path& folder, const std::string& base, const std::string& extension)
{
    bool truncated = false;
    // The folder is read once and the names are compared without regard to case, so an existing
    // "Picture1.BMP" also rules out "picture1.bmp".
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folder, 100000, &truncated);
    auto taken = [&](const std::string& name) {
        for (const platform::FolderEntry& e : entries) {
            // The lengths must agree first, since this form of std::equal reads as many characters
            // from the second name as the first one has.
            if (e.name.size() != name.size())
                continue;
            if (std::equal(name.begin(), name.end(), e.name.begin(),
                           [](char a, char b) { return Lower(a) == Lower(b); }))
                return true;
        }
        // Asks the disk as well, because the listing is limited and may be cut short. The
        // error_code form does not throw; a failed query counts as not taken.
        std::error_code ec;
        return fs::exists(folder / name, ec);
    };
    for (int n = 1; n < 100000; ++n) {
        std::string name = base + std::to_string(n);
        if (!extension.empty())
            name += "." + extension;
        if (!taken(name))
            return name;
    }
    return base;
}

} // namespace choosername

// ---- the screen ----

namespace {

// The screen's pictures (module 2).
constexpr int16_t kFramePicture = 670;     // 440 x 300
constexpr int16_t kUpPicture = 671;        // 36 x 25, three rows
constexpr int16_t kArrowUpPicture = 672;   // 17 x 15, three rows
constexpr int16_t kArrowDownPicture = 673;
constexpr int16_t kFieldFrame = 674;       // 674 plain, 675 focused, 676 greyed
constexpr int16_t kCaretPicture = 677;     // 2 x 14
constexpr int16_t kLabsFilter = 678;       // 75 x 25, three rows
constexpr int16_t kBmpFilter = 679;
constexpr int16_t kPcxFilter = 680;
constexpr int16_t kAllFilter = 681;
constexpr int16_t kOkPicture = 682;
constexpr int16_t kCancelPicture = 683;
constexpr int16_t kFolderIcon = 684;       // 14 x 12
constexpr int16_t kFileIcon = 685;

constexpr int16_t kListFont = 951;
// The chosen row's background: the pale yellow of a pressed button.
constexpr uint8_t kChosenRowColour = 44;
constexpr int16_t kLabelFont = 954;
// The frame lies on this layer, the folder's text one above it, and the buttons, list and icons
// two above, so that the frame can't cover them.
constexpr int16_t kLayer = 31000;

constexpr CPoint16 kFrameAt{100, 70};
constexpr CPoint16 kUpAt{116, 83};
constexpr CPoint16 kFolderTextAt{160, 88};
constexpr int16_t kFolderTextWidth = 360;
constexpr CPoint16 kListAt{138, 118};
constexpr int16_t kListWidth = 268;
constexpr int16_t kListRows = 10;
// Only x is used; Pump works out each icon's y from its row.
constexpr CPoint16 kIconsX{118, 0};
constexpr CPoint16 kFieldAt{120, 285};
constexpr int16_t kFieldWidth = 264;
constexpr int16_t kFieldHeight = 16;
// The middle of the field: 120 + 264 / 2 = 252 and 285 + 16 / 2 = 293. It has to be changed
// together with kFieldAt and the field's size.
constexpr CPoint16 kFieldFrameCentre{252, 293};
constexpr CPoint16 kFirstFilterAt{441, 120};
// The filter buttons are 25 high, which leaves 9 between them: they start at 120, 154, 188 and
// 222.
constexpr int16_t kFilterStep = 34;
constexpr CPoint16 kOkAt{350, 334};
constexpr CPoint16 kCancelAt{441, 334};

// These are negative because the positive roles are the filters' numbers, counted from 1. One
// lookup, GetFilterButton, can so find every button.
enum ButtonRole : int16_t { kRoleOk = -1, kRoleCancel = -2, kRoleUp = -3 };

SFilmStripDescriptor ArrowStrip(int16_t id)
{
    SFilmStripDescriptor d;
    d.Set(id, 3, 1, 17, 15);
    return d;
}

// The pattern is compared in lower case. The test for all files comes first, and a pattern that
// none of the tests knows gets the labs picture.
int16_t FilterPicture(const SFileFilter& filter)
{
    std::string pattern = filter.pattern;
    for (char& c : pattern)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (pattern.find("*.*") != std::string::npos || pattern == "*")
        return kAllFilter;
    if (pattern.find("bmp") != std::string::npos)
        return kBmpFilter;
    if (pattern.find("pcx") != std::string::npos)
        return kPcxFilter;
    return kLabsFilter;
}

std::string ParentOf(const std::string& folder)
{
    const fs::path p(folder);
    // The root has nothing above it and is returned unchanged, so going up from there stays put.
    if (!p.has_relative_path())
        return folder;
    std::string parent = p.parent_path().string();
    return parent.empty() ? std::string("/") : parent;
}

} // namespace

class CImpExpFileDialog::Button : public EFilmStripUpDownButton {
public:
    Button(CImpExpFileDialog* screen, CPoint16 at, int16_t picture, int16_t width, int16_t role)
        : EFilmStripUpDownButton(screen, at, picture, width, 25, 0, kLayer + 2, 1, kSoundToolbarClick),
          mScreen(screen), mRole(role)
    {
    }
    void Execute(int16_t) override
    {
        // The screen may end (and go) from here: it is asked again after.
        const EWeakRef<EAnimation> alive(this);
        switch (mRole) {
        case kRoleOk: mScreen->Confirm(); break;
        case kRoleCancel: mScreen->Cancel(); break;
        case kRoleUp: mScreen->GoUp(); break;
        default: mScreen->SelectFilter(mRole); return; // stays down while chosen
        }
        if (alive.Get())
            Release(0);
    }
    int16_t Role() const { return mRole; }

private:
    CImpExpFileDialog* mScreen;
    int16_t mRole;
};

class CImpExpFileDialog::List : public EScrollableTextList {
public:
    List(CImpExpFileDialog* screen, const uint8_t colours[4])
        : EScrollableTextList(screen, kListAt, kListWidth, kListRows, kListFont, kLayer + 2, colours,
                              ArrowStrip(kArrowUpPicture), ArrowStrip(kArrowDownPicture), CPoint16(0, 0), 0),
          mScreen(screen)
    {
    }
    void OnSelect(int16_t line) override { mScreen->PickLine(line); }

private:
    CImpExpFileDialog* mScreen;
};

CImpExpFileDialog::CImpExpFileDialog(CImportExportWithExt* chooser, int16_t mode, SFileTypeList types,
                                     bool checkTypes, std::string folder, int16_t filter)
    : EDirector(nullptr), mChooser(chooser), mMode(mode), mTypes(std::move(types)), mCheckTypes(checkTypes),
      mFolder(std::move(folder)), mFilter(filter)
{
    // The lab's help bubbles stay away while the chooser covers the lab.
    LockMouseOver();
    // Filters are counted from 1 and Refill looks up mFilters[mFilter - 1]. The list must
    // therefore hold at least one entry and the number must lie in range before Build runs.
    mFilters = filetypes::SplitFilters(mTypes.filterText);
    if (mFilters.empty())
        mFilters.push_back({"All Files (*.*)", "*.*"});
    if (mFilter < 1 || mFilter > GetFilterCount())
        mFilter = 1;
    // Folders are compared as plain strings, so "/labs/" has to become "/labs" to equal the home
    // folder. A lone "/" is kept.
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    // The folder the chooser starts in stays the home for its whole life. GetShownFolder shortens
    // paths by it, and Refill hides the lab container only there.
    mHome = mFolder;
    Build();
}

// The home folder is shown under the child's name for it, and folders below keep the rest of their
// path. The slash test matters: with the home "/h/kid", "/h/kid/a" lies inside and "/h/kid2" does
// not. A home of "/" is never shortened.
std::string CImpExpFileDialog::GetShownFolder() const
{
    if (!mHome.empty() && mHome != "/") {
        if (mFolder == mHome)
            return kChildFolderName;
        if (mFolder.size() > mHome.size() && mFolder.compare(0, mHome.size(), mHome) == 0 &&
            mFolder[mHome.size()] == '/')
            return std::string(kChildFolderName) + mFolder.substr(mHome.size());
    }
    return mFolder;
}

CImpExpFileDialog::~CImpExpFileDialog()
{
    // Everything that was created with this director goes before the EDirector base is destroyed,
    // the frame last.
    mFields.reset();
    mIcons.clear();
    mList.reset();
    mButtons.clear();
    mFilterLabels.clear();
    mFolderText.reset();
    mFrame.reset();
}

// The order counts: the folder's text and the name field must exist before Refill and PickLine
// write to them, and the filter buttons before the chosen one is pressed.
void CImpExpFileDialog::Build()
{
    mFrame = std::make_unique<EAnimation>(this, kFrameAt, kLayer, kFramePicture, 0, 1);
    mButtons.push_back(std::make_unique<Button>(this, kUpAt, kUpPicture, 36, kRoleUp));
    mFolderText = std::make_unique<EGraphicText>(this, kFolderTextAt, kLayer + 1, kFolderTextWidth, 16, kLabelFont,
                                                 uint8_t(0x01 | 0x40), 0, CPoint16(0, 0), -1, -1);
    // At most four filters get a button. The role i + 1 is the filter's number, which Execute
    // passes on to SelectFilter.
    for (int16_t i = 0; i < GetFilterCount() && i < 4; ++i) {
        const CPoint16 at(kFirstFilterAt.x, static_cast<int16_t>(kFirstFilterAt.y + kFilterStep * i));
        mButtons.push_back(std::make_unique<Button>(this, at, FilterPicture(mFilters[size_t(i)]), 75, int16_t(i + 1)));
    }
    mButtons.push_back(std::make_unique<Button>(this, kOkAt, kOkPicture, 75, kRoleOk));
    mButtons.push_back(std::make_unique<Button>(this, kCancelAt, kCancelPicture, 75, kRoleCancel));
    // A filter beyond the fourth has no button, so the lookup can give null.
    if (EFilmStripUpDownButton* chosen = GetFilterButton(mFilter))
        chosen->SetDown(0);

    mFields = std::make_unique<CTextEntryGroup>();
    STextEntryFieldSetup setup;
    setup.font = FindFont(kListFont);
    setup.position = kFieldAt;
    setup.width = kFieldWidth;
    setup.height = kFieldHeight;
    setup.caretSprite = kCaretPicture;
    setup.caretTop = static_cast<int16_t>(kFieldAt.y + 1);
    setup.frameSprite = kFieldFrame;
    setup.frameCentre = kFieldFrameCentre;
    setup.maxLength = 255;
    // A whole selected name shows on the pale yellow: the next key replaces it.
    setup.highlightColour = kChosenRowColour;
    mField = new CTextEntryField(setup);
    mFields->AddField(mField);
    mFields->SetFocus(mField);
    Refill();
    if (mMode == CImportExport::kSave) {
        // A name that is free, so that OK alone (as under scanning) saves.
        const int type = mFilter <= static_cast<int16_t>(mTypes.types.size()) ? mFilter - 1 : 0;
        // Filter n belongs to type n - 1. A filter beyond the types, such as a third one over two
        // types, uses the first type's extension for the suggested name.
        SetName(choosername::Shown(
            choosername::FreeName(mFolder, "picture", filetypes::ExtensionOf(mTypes, type))));
        // Selected whole: the first key typed replaces it.
        mField->SelectAll();
    } else {
        // The first file shown, so that OK alone opens one.
        for (size_t i = 0; i < mShown.size(); ++i)
            if (!mShown[i].folder) {
                // Only a file is picked here, since picking a folder's line would move the chooser
                // into it.
                PickLine(static_cast<int16_t>(i));
                break;
            }
    }
}

// Reads the folder again and rebuilds the rows. Line i of the list is mShown[i], which PickLine
// and the icons rely on, so both must be filled in the same order.
void CImpExpFileDialog::Refill()
{
    bool truncated = false;
    const std::vector<platform::FolderEntry> all = platform::ListFolder(mFolder, kChooserFolderLimit, &truncated);
    mTruncated = truncated;
    mShown.clear();
    const std::string& pattern = mFilters[size_t(mFilter - 1)].pattern;
    for (const platform::FolderEntry& e : all) {
        // The child's own folder also holds the program's container of the
        // child's saved labs, which the save screen and My labs keep: it is
        // no file a child opens or overwrites by a name.
        if (!e.folder && mFolder == mHome && platform::EqualsNoCase(e.name, kUserLabContainerName))
            continue;
        // Folders pass whatever the filter is, or the child could not walk into them.
        if (e.folder || filetypes::NameMatchesPattern(e.name, pattern))
            mShown.push_back(e);
    }

    uint8_t colours[4] = {21, 24, 21, 23};
    mIcons.clear();
    mList.reset();
    mList = std::make_unique<List>(this, colours);
    for (const platform::FolderEntry& e : mShown) {
        // The list keeps the string once it is inserted. On a negative answer it is still ours and
        // has to be deleted; the rows then end early and mShown holds more entries than the list.
        auto* line = new CString2(choosername::Shown(e.name).c_str());
        if (mList->InsertLine(line, -1) < 0) {
            delete line;
            mTruncated = true;
            break;
        }
    }
    mList->Refill();
    // Forgets the last scroll position, so that the Pump below rebuilds the icons even if the new
    // list starts at the same line as the old one.
    mIconsFirst = -2;
    if (mFolderText) {
        mFolderText->SetText(choosername::Shown(GetShownFolder()).c_str());
        mFolderText->Refresh();
    }
    Pump();
}

void CImpExpFileDialog::Pump()
{
    EDirector::Pump();
    if (mFields)
        mFields->Idle();
    if (!mList)
        return;
    // The chosen row on the buttons' pale yellow, whatever text colour the
    // lab has set.
    for (int16_t i = 0; i < mList->GetRowCount(); ++i)
        if (ETextListItem* row = mList->GetRow(i))
            if (row->IsHighlighted() && row->GetBackgroundColour() != kChosenRowColour) {
                // The row is redrawn only when its colour is not yet right, so repeated calls of
                // Pump don't redraw it each time.
                row->SetBackgroundColour(kChosenRowColour, 0);
                row->Refresh();
            }
    if (mList->GetFirstShown() == mIconsFirst)
        return;
    // The icons beside the rows follow the list's scrolling.
    mIconsFirst = mList->GetFirstShown();
    mIcons.clear();
    const int16_t first = std::max<int16_t>(mIconsFirst, 0);
    for (int16_t row = 0; row < kListRows; ++row) {
        const size_t line = size_t(first + row);
        // Both limits are needed, since the list can hold fewer lines than mShown when an
        // insertion failed.
        if (line >= mShown.size() || line >= size_t(mList->GetLineCount()))
            break;
        // Centres the 12 high icon in its row. With rows 16 high, row 3 gets 118 + 48 + 2 = 168.
        const CPoint16 at(kIconsX.x, static_cast<int16_t>(kListAt.y + row * mList->GetRowHeight() +
                                                          (mList->GetRowHeight() - 12) / 2));
        mIcons.push_back(std::make_unique<EAnimation>(this, at, kLayer + 2,
                                                      mShown[line].folder ? kFolderIcon : kFileIcon, 0, 1));
    }
}

// Return and Escape are taken before the name field can see them, and all other keys go to the
// field. The answer is 1 in every case, even for a key that did nothing.
int16_t CImpExpFileDialog::Key(int16_t keyCode, int16_t)
{
    if (mEnded)
        return 1;
    if (keyCode == platform::kVkReturn) {
        Confirm();
        return 1;
    }
    if (keyCode == platform::kVkEscape) {
        Cancel();
        return 1;
    }
    if (mFields)
        mFields->Key(keyCode);
    return 1;
}

namespace {
// The panel covers everything the screen has; what lies outside it is the
// dimmed lab, which takes no clicks while the chooser is up.
bool OnPanel(CPoint16 point)
{
    // The panel runs from (100, 70) to (540, 370), the size of the frame picture; a frame of
    // another size needs other numbers here.
    return CRect16(int{kFrameAt.x}, int{kFrameAt.y}, kFrameAt.x + 440, kFrameAt.y + 300).Contains(point);
}
} // namespace

int16_t CImpExpFileDialog::DeliverClick(CPoint16 point, EVisualItem* item, int16_t modifiers)
{
    // A click that is ignored also answers 1, the same as one that was delivered.
    if (mEnded || !OnPanel(point))
        return 1;
    EDirector::DeliverClick(point, item, modifiers);
    return 1;
}

int16_t CImpExpFileDialog::MouseClick(CPoint16 point)
{
    if (mEnded || !OnPanel(point))
        return 1;
    if (mField && mField->GetTextBox()) {
        // The name field is tested here by its own rectangle: a click in it takes the focus and
        // places the caret. Any other click on the panel goes on to the director.
        const CRect16 box(int{kFieldAt.x}, int{kFieldAt.y}, kFieldAt.x + kFieldWidth, kFieldAt.y + kFieldHeight);
        if (box.Contains(point)) {
            mFields->SetFocus(mField);
            mField->ClickToCaret();
            return 1;
        }
    }
    EDirector::MouseClick(point);
    return 1;
}

int16_t CImpExpFileDialog::ItemClicked(CPoint16, EEventSource*, int16_t) { return 1; }

void CImpExpFileDialog::Deactivate(int16_t closing)
{
    // From here on keys, clicks, Confirm and Cancel do nothing. The chooser object may already be
    // gone, so it is asked for before it is told.
    mEnded = true;
    if (CImportExportWithExt* chooser = mChooser.Get())
        chooser->DialogEnded(closing);
}

void CImpExpFileDialog::SetFolder(const std::string& folder)
{
    mFolder = folder;
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    // The picked file belonged to the old folder. Its real name must not be used for a file in the
    // new one, even if the text in the field still looks the same.
    mPickedName.clear();
    mPickedShown.clear();
    Refill();
}

void CImpExpFileDialog::GoUp() { SetFolder(ParentOf(mFolder)); }

void CImpExpFileDialog::SelectFilter(int16_t filter)
{
    if (filter < 1 || filter > GetFilterCount())
        return;
    // A click on the filter already chosen must not raise its button. The folder is still read
    // again below.
    if (filter != mFilter)
        if (EFilmStripUpDownButton* old = GetFilterButton(mFilter))
            old->SetUp(0);
    mFilter = filter;
    if (EFilmStripUpDownButton* chosen = GetFilterButton(mFilter))
        chosen->SetDown(0);
    Refill();
}

void CImpExpFileDialog::PickLine(int16_t line)
{
    if (line < 0 || size_t(line) >= mShown.size())
        return;
    // A copy, not a reference: SetFolder refills mShown, which would leave a reference dangling.
    const platform::FolderEntry entry = mShown[size_t(line)];
    if (entry.folder) {
        SetFolder((fs::path(mFolder) / entry.name).string());
        return;
    }
    // The real name and its shown form are kept side by side. While the field still holds the
    // shown form, Confirm uses the real name, so a file whose name is shown with a '?' can be
    // opened all the same.
    mPickedName = entry.name;
    mPickedShown = choosername::Shown(entry.name);
    if (mField)
        mField->SetText(mPickedShown.c_str());
}

// The text must be in Windows-1252 as the field shows it, so UTF-8 goes through Shown first. The
// picked name is left as it was.
void CImpExpFileDialog::SetName(const std::string& cp1252)
{
    if (mField)
        mField->SetText(cp1252.c_str());
}

std::string CImpExpFileDialog::GetNameText() const
{
    // A negative length would turn into a huge size_t, so it is raised to 0.
    return mField ? std::string(mField->GetText().GetChars(), size_t(std::max<int>(mField->GetText().GetLength(), 0)))
                  : std::string();
}

EFilmStripUpDownButton* CImpExpFileDialog::GetOkButton() const { return GetFilterButton(kRoleOk); }
EFilmStripUpDownButton* CImpExpFileDialog::GetCancelButton() const { return GetFilterButton(kRoleCancel); }
EFilmStripUpDownButton* CImpExpFileDialog::GetUpButton() const { return GetFilterButton(kRoleUp); }

EFilmStripUpDownButton* CImpExpFileDialog::GetFilterButton(int16_t filter) const
{
    for (const std::unique_ptr<Button>& b : mButtons)
        if (b->Role() == filter)
            return b.get();
    return nullptr;
}

CTextEntryField* CImpExpFileDialog::GetField() const { return mField; }

void CImpExpFileDialog::Message(unsigned id, const char* fallback)
{
    platform::ShowMessageBox(LoadAppString(id, fallback), LoadAppString(kStrAppTitle, ""),
                             platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// Gives the index of the matching type from 0 up, -1 when the content fits no type, -2 for
// something that is no readable regular file, and -3 for a missing one. Confirm has a message for
// each failure.
int CImpExpFileDialog::CheckFile(const std::string& path, const SFileTypeList& types)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -3;
    // stat follows links, so a link to a regular file passes. Checking before the read keeps the
    // chooser from opening a pipe, which could block.
    if (!S_ISREG(info.st_mode))
        return -2;
    // Reads just far enough for the signature that ends last: 2 bytes at offset 0 and 4 at offset
    // 8 need 12. Without types it is 0, and the read only shows that the file can be opened.
    size_t need = 0;
    for (const SFileType& t : types.types)
        need = std::max(need, size_t{t.offset} + t.signature.size());
    int error = 0;
    const std::optional<std::vector<uint8_t>> start = platform::ReadFileStart(path, need, &error);
    // The file can vanish between stat and the read, so a missing file is told apart here once
    // more.
    if (!start)
        return platform::IsMissingFileError(error) ? -3 : -2;
    return filetypes::MatchType(types, start->data(), start->size());
}

// True only when a file was handed to the chooser object and the screen ended. After false the
// screen stays open for another try, unless it had ended before.
bool CImpExpFileDialog::Confirm()
{
    if (mEnded)
        return false;
    const std::string text = GetNameText();
    // A name picked from the list is used by its own bytes.
    std::string name = (!mPickedName.empty() && text == mPickedShown) ? mPickedName : choosername::FromShown(text);
    if (!choosername::IsValidTyped(name)) {
        Message(kMsgNotValidFile, "That is not a valid file.");
        return false;
    }
    const fs::path folder(mFolder);
    std::error_code ec;
    if (fs::is_directory(folder / name, ec)) {
        // A folder's name goes into the folder, as a click on it does.
        SetFolder((folder / name).string());
        // Clears the field after the move, or the folder's name would stay there as if it were a
        // file in the new folder.
        SetName("");
        return false;
    }
    int16_t type = -1;
    if (mMode == CImportExport::kOpen) {
        const std::string path = (folder / name).string();
        if (mCheckTypes && !mTypes.types.empty()) {
            const int check = CheckFile(path, mTypes);
            if (check == -3) {
                Message(kMsgNoSuchFile, "That file does not exist.");
                return false;
            }
            if (check == -2) {
                Message(kMsgNotValidFile, "That is not a valid file.");
                return false;
            }
            if (check == -1) {
                Message(kMsgUnsupportedFile, "That is an unsupported file type.");
                return false;
            }
            // Types are handed out counted from 1, while CheckFile counts from 0: the first type's
            // 0 becomes 1.
            type = static_cast<int16_t>(check + 1);
        } else {
            // With no types to compare, only the -2 and -3 answers matter; what the content is
            // does not count, and the filter's number is reported as the type.
            const int check = CheckFile(path, SFileTypeList{});
            if (check == -3 || check == -2) {
                Message(check == -3 ? kMsgNoSuchFile : kMsgNotValidFile,
                        check == -3 ? "That file does not exist." : "That is not a valid file.");
                return false;
            }
            type = mFilter;
        }
    } else {
        // The selected filter's type; under a filter without a type (All
        // Files) the name's own extension picks it.
        const int count = static_cast<int>(mTypes.types.size());
        // With the types bmp and pcx and All Files as filter 3, "sun.pcx" gives index 1 and so
        // type 2. A plain "sun" gives index 0 and gets the first type's extension.
        const int index = mFilter <= count ? mFilter - 1 : choosername::TypeOfName(mTypes, name);
        name = choosername::WithExtension(name, filetypes::ExtensionOf(mTypes, index));
        // Checked again because the extension can push the name over the limit: 253 bytes and
        // ".bmp" make 257.
        if (!choosername::IsValidTyped(name)) {
            Message(kMsgNotValidFile, "That is not a valid file.");
            return false;
        }
        type = static_cast<int16_t>(count > 0 ? index + 1 : mFilter);
        const fs::path path = folder / name;
        struct stat info {};
        // lstat also finds a link whose target is missing, which stat alone would report as no
        // file, so the child is asked about that too. The second stat looks at the target and
        // refuses anything but a regular file.
        if (lstat(path.c_str(), &info) == 0 || stat(path.c_str(), &info) == 0) {
            if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
                Message(kMsgNotValidFile, "That is not a valid file.");
                return false;
            }
            const std::string question = choosername::Shown(name) + " already exists.\nDo you want to replace it?";
            // Any answer but Yes goes back to the chooser with the name still in the field.
            if (platform::ShowMessageBox(question, LoadAppString(kStrAppTitle, ""), platform::MessageButtons::YesNo,
                                         platform::MessageIcon::Warning, 1) != platform::MessageAnswer::Yes)
                return false;
        }
    }
    // The choice is passed on before End, because the screen may be gone after that. Nothing below
    // End may touch a member.
    if (CImportExportWithExt* chooser = mChooser.Get())
        chooser->Chose((folder / name).string(), name, type, mFilter);
    End();
    return true;
}

void CImpExpFileDialog::Cancel()
{
    if (mEnded)
        return;
    // As in Confirm, the chooser object hears of it first and the screen ends last.
    if (CImportExportWithExt* chooser = mChooser.Get())
        chooser->Cancelled();
    End();
}

void CImpExpFileDialog::End()
{
    // Set before the director is removed, so that a key or click arriving during the removal is
    // ignored.
    mEnded = true;
    RemoveDirector(this);
}
