// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's file chooser: the file types, the names it builds and refuses,
// the remembered filter, the checks of open mode and the question before a
// file is replaced, on the running lab.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Foundation/DataWriter.h"
#include "Engine/Core/FileTypeList.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/DialogFrame.h"
#include "Platform/Files.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/CImpExpFileDialog.h"
#include "Ruvuzivi/Workbench/CImportExport.h"
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"
#include "Tests/Workbench/LabEngine.h"
#include "Tests/Workbench/UnwritableHome.h"
#include "Visual/CTextEntryField.h"

namespace {

namespace fs = std::filesystem;
using wbtest::LabEngine;

// The four-character tag, its trailing space included, of the remembered filter. StoredFilter and
// StoreFilter look it up by id: 2000 for the Photo chooser and 2001 for Open.
constexpr ResTag kPup = MakeResTag("pup ");

// Two types with signatures of different length, two bytes for bmp and one for pcx. Types count
// from 0 but filters count from 1, and WithAllFiles appends the third filter, so filter 3 has no
// type of its own.
SFileTypeList PictureTypes()
{
    SFileTypeList list;
    list.filterText = filetypes::WithAllFiles("BMP pictures (*.bmp)|*.bmp|PCX pictures (*.pcx)|*.pcx||");
    list.types = {{"bmp", 0, {'B', 'M'}}, {"pcx", 0, {0x0A}}};
    return list;
}

// An existing file is replaced, and the stream closes on return, so a caller can read or list the
// file at once.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(LabFilesChooserTypes, TheListReadsBackAndADamagedOneIsRefused)
{
    const SFileTypeList list = PictureTypes();
    const std::vector<uint8_t> bytes = filetypes::Encode(list);
    const std::optional<SFileTypeList> back = filetypes::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->filterText, list.filterText);
    ASSERT_EQ(back->types.size(), 2u);
    EXPECT_EQ(back->types[1].extension, "pcx");
    // Every cut of the bytes short of the whole is refused, never half-read.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(filetypes::Decode(bytes.data(), n)) << n;
    EXPECT_EQ(filetypes::ExtensionOf(list, 1), "pcx");
    // An index past the end falls back to the first type, while a list with no types gives an
    // empty string instead.
    EXPECT_EQ(filetypes::ExtensionOf(list, 7), "bmp") << "outside the list: type 0";
    EXPECT_EQ(filetypes::ExtensionOf(SFileTypeList{}, 0), "");
    const std::vector<SFileFilter> filters = filetypes::SplitFilters(list.filterText);
    // The two picture filters and the appended one make three, so the All Files entry is at index
    // 2.
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[2].description, "All Files (*.*)");
    // The closing bars may be missing from the input: this text has none, the one in PictureTypes
    // has two, and both end up with the All Files pair and a single closing "||".
    EXPECT_EQ(filetypes::WithAllFiles("Labs (*.rsc)|*.rsc"), "Labs (*.rsc)|*.rsc|All Files (*.*)|*.*||");
}

TEST(LabFilesChooserTypes, SignaturesPatternsAndTheRememberedFilter)
{
    const SFileTypeList list = PictureTypes();
    // Bytes after the signature do not matter, so this matches type 0 by its first two bytes. The
    // lone 'B' further down is only half of that signature and must match nothing.
    const uint8_t bmp[] = {'B', 'M', 0, 0};
    const uint8_t pcx[] = {0x0A, 5};
    const uint8_t other[] = {'B'};
    EXPECT_EQ(filetypes::MatchType(list, bmp, sizeof bmp), 0);
    EXPECT_EQ(filetypes::MatchType(list, pcx, sizeof pcx), 1);
    EXPECT_EQ(filetypes::MatchType(list, other, sizeof other), -1) << "too short for the signature";
    // The pattern ignores case and must fit the end of the name, so "lamp.bmp.txt" is no bmp.
    // "*.*" takes a name without a dot too, unlike a literal reading of the pattern.
    EXPECT_TRUE(filetypes::NameMatchesPattern("Lamp.BMP", "*.bmp"));
    EXPECT_FALSE(filetypes::NameMatchesPattern("lamp.bmp.txt", "*.bmp"));
    EXPECT_TRUE(filetypes::NameMatchesPattern("noext", "*.*"));
    // The stored value is two bytes, low byte first: {2, 0} reads as 2 and is kept. 0, 7 and
    // 0xFFFF are out of range, and one byte or none is too short; these give filter 1 and set the
    // flag that tells the caller to write the value back.
    struct Case {
        std::vector<uint8_t> bytes;
        int16_t value;
        bool repaired;
    } cases[] = {{{2, 0}, 2, false}, {{4, 0}, 4, false}, {{7, 0}, 1, true}, {{0, 0}, 1, true},
                 {{0xFF, 0xFF}, 1, true}, {{3}, 1, true}, {{}, 1, true}};
    for (const Case& c : cases) {
        bool repaired = false;
        EXPECT_EQ(filetypes::RepairedFilter(c.bytes.data(), c.bytes.size(), &repaired), c.value);
        EXPECT_EQ(repaired, c.repaired);
    }
}

TEST(LabFilesChooserNames, TypedNamesAreCheckedAndShownInTheFontsCharacters)
{
    // Refused are the empty name, the two names that mean a folder, a name with a slash, and names
    // with control characters, 0x7F among them.
    for (const char* bad : {"", ".", "..", "a/b", "tab\there", "bell\x07", "del\x7F"})
        EXPECT_FALSE(choosername::IsValidTyped(bad)) << bad;
    EXPECT_TRUE(choosername::IsValidTyped("my lamp.bmp"));
    // The longest name allowed is 255 characters; the next line goes one past it to pin the limit.
    EXPECT_TRUE(choosername::IsValidTyped(std::string(255, 'a')));
    EXPECT_FALSE(choosername::IsValidTyped(std::string(256, 'a')));
    // Shown turns UTF-8 into the font's single bytes: the two bytes C3 A9 become the one byte E9.
    EXPECT_EQ(choosername::Shown("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(choosername::Shown("\xE2\x82\xAC"), "\x80") << "the euro sign is in the font";
    // These three characters would become the bytes FD, FE and FF, which the text drawing takes as
    // style codes, so each is shown as a question mark instead.
    EXPECT_EQ(choosername::Shown("\xC3\xBD\xC3\xBE\xC3\xBF"), "???") << "the text styles' codes";
    // One character gives one question mark however many bytes it has: the three bytes E6 97 A5
    // make the first, the stray FF the second.
    EXPECT_EQ(choosername::Shown("\xE6\x97\xA5x\xFF"), "?x?") << "other characters and stray bytes";
    EXPECT_EQ(choosername::Shown("a\nb"), "a?b");
    // The way back from the screen to a file name: the single byte E9 becomes the two UTF-8 bytes
    // again.
    EXPECT_EQ(choosername::FromShown("caf\xE9"), "caf\xC3\xA9");
}

TEST(LabFilesChooserNames, TheFolderListingIsBoundedAndLeavesOutHiddenFilesAndPipes)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "chooser-listing";
    // Files left by a run that broke off would spoil the counts below.
    fs::remove_all(folder);
    fs::create_directories(folder / "Sub");
    for (int i = 0; i < 30; ++i)
        WriteBytes(folder / ("f" + std::to_string(i)), "x");
    WriteBytes(folder / ".hidden", "x");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    // Starts as true, so the check after the call shows that ListFolder itself sets it to false.
    bool truncated = true;
    std::vector<platform::FolderEntry> all = platform::ListFolder(folder, 1000, &truncated);
    EXPECT_FALSE(truncated);
    ASSERT_EQ(all.size(), 31u) << "30 files and the folder";
    EXPECT_TRUE(all[0].folder);
    EXPECT_EQ(all[0].name, "Sub");
    for (const platform::FolderEntry& e : all)
        EXPECT_TRUE(e.name != ".hidden" && e.name != "pipe") << e.name;
    // The folder has 31 entries to list, so a limit of 10 cuts the list to exactly 10 and reports
    // the cut.
    const std::vector<platform::FolderEntry> some = platform::ListFolder(folder, 10, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(some.size(), 10u);
    int error = 0;
    // The truncation flag may be left out with nullptr. A missing folder gives an empty list like
    // an empty one would, so the error code is what tells the two apart.
    EXPECT_TRUE(platform::ListFolder(folder / "missing", 10, nullptr, &error).empty());
    EXPECT_NE(error, 0);
    fs::remove_all(folder);
}

// The chooser on the running lab: the button starts it, the test drives
// its screen, and the screen's end runs the command's continuation.
class LabFilesChooser : public LabEngine {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function, so the check after it keeps
        // this one from going on with a lab that did not start.
        LabEngine::SetUp();
        if (HasFatalFailure())
            return;
        // The process id keeps test runs that go on at the same time out of each other's folder.
        folder = fs::path(::testing::TempDir()) / ("chooser-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Takes the place of the message box, so no test waits for a person. It notes the text and
        // gives back whatever `answer` holds at that moment.
        old = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is taken out before the fixture goes away.
        platform::SetMessageBoxHandler(old);
        fs::remove_all(folder);
        LabEngine::TearDown();
    }
    // Does by hand what the lab does after an event: first the action put off, then the disposals.
    // It is needed after a chooser is started, since its dialog is fetched only then, and after
    // Confirm or Cancel, so that the end of the screen is carried out.
    void Settle()
    {
        GetCurrentModule()->RunDeferredAction();
        GetCurrentModule()->RunDeferredDisposals();
    }
    // Presses Photo and gives back its file screen, or null when the button has no chooser. The
    // button keeps the chooser, so the pointer must not be used once the screen has ended and
    // Settle has run.
    CImpExpFileDialog* StartSnapshot()
    {
        lab->GetSnapshotButton()->SaveSnapshot();
        Settle();
        CImportExportWithExt* chooser = lab->GetSnapshotButton()->GetChooser();
        return chooser ? chooser->GetDialog() : nullptr;
    }
    // The same for the Open button, with the same limit on how long the pointer may be used.
    CImpExpFileDialog* StartOpen()
    {
        lab->GetOpenButton()->OpenLab();
        Settle();
        CImportExportWithExt* chooser = lab->GetOpenButton()->GetChooser();
        return chooser ? chooser->GetDialog() : nullptr;
    }
    // OK with the name; the screen's end is carried out.
    bool Ok(CImpExpFileDialog* dialog, const std::string& name)
    {
        dialog->SetName(name);
        // The result is taken before Settle, which may dispose of the dialog. False means that the
        // chooser refused the name and its screen stays.
        const bool ended = dialog->Confirm();
        Settle();
        return ended;
    }
    // Reads the filter from the user's folder as stored, past the chooser. -1 stands both for a
    // file that does not open and for a missing resource.
    int16_t StoredFilter(int16_t id)
    {
        CRscFile rsc;
        if (rsc.Open(2000, nullptr, CRscFile::kUserFolder, 1) != 0)
            return -1;
        int16_t value = -1;
        // Low byte first: the bytes 02 00 give 2.
        if (Handle h = rsc.GetResource(kPup, id))
            value = static_cast<int16_t>(DerefHandle(h)[0] | (DerefHandle(h)[1] << 8));
        return value;
    }
    // Puts in any value, even one the chooser would not store, such as 7, which is written as 07
    // 00.
    void StoreFilter(int16_t id, int16_t value)
    {
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, nullptr, CRscFile::kUserFolder, 0), 0);
        const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        // The old resource goes first, so that just one remains under this tag and id. Removing it
        // from the file leaves its handle to be disposed of here.
        if (Handle h = rsc.GetResource(kPup, id)) {
            rsc.RemoveResource(h);
            DisposeHandle(h);
        }
        ASSERT_EQ(rsc.AddResourceData(bytes, 2, kPup, id), 0);
    }

    fs::path folder;
    platform::MessageBoxHandler old;
    std::vector<std::string> messages;
    // Read anew at each question, so a test can change it between two presses of OK. A test that
    // does not set it says Yes.
    platform::MessageAnswer answer = platform::MessageAnswer::Yes;
};

TEST_F(LabFilesChooser, SnapshotNamesGetTheirTypeUnderEachFilter)
{
    // Filters 1 and 2 add their extension unless the name already ends in it, in either case:
    // "a.pcx" under filter 1 becomes "a.pcx.bmp". Filter 3, All Files, keeps a known extension and
    // takes its type, and otherwise falls back to bmp, so "a" becomes "a.bmp" with type 1. The
    // chosen type counts from 1.
    struct Case {
        int16_t filter;
        const char* typed;
        const char* path;
        int16_t type;
    } cases[] = {
        {1, "a", "a.bmp", 1},   {1, "a.BMP", "a.BMP", 1},     {1, "a.pcx", "a.pcx.bmp", 1},
        {2, "a", "a.pcx", 2},   {2, "a.BMP", "a.BMP.pcx", 2}, {2, "a.pcx", "a.pcx", 2},
        {3, "a", "a.bmp", 1},   {3, "a.BMP", "a.BMP", 1},     {3, "a.pcx", "a.pcx", 2},
        {3, "a.PCX", "a.PCX", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The continuation writes to these by reference, so they are declared before the chooser
        // and outlive it.
        std::string path;
        int16_t type = 0;
        CImportExportWithExt chooser(2000, 981, nullptr, CImportExport::kSave, 1,
                                     [&](CImportExportWithExt& done) {
                                         path = done.GetPathName();
                                         type = done.GetChosenType();
                                     });
        Settle();
        CImpExpFileDialog* dialog = chooser.GetDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->GetFilterCount(), 3);
        dialog->SetFolder(folder.string());
        dialog->SelectFilter(c.filter);
        ASSERT_TRUE(Ok(dialog, c.typed));
        EXPECT_EQ(path, (folder / c.path).string());
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(chooser.GetErrorCode(), 0);
        EXPECT_FALSE(fs::exists(folder / c.path)) << "the chooser creates nothing";
    }
}

TEST_F(LabFilesChooser, NoKeepsTheOldFileAndYesReplacesIt)
{
    // Typed as "old", the name meets this file only after the filter has added ".bmp", so the
    // question must come after the name is completed.
    WriteBytes(folder / "old.bmp", "BM old picture");
    int16_t chosenType = 0;
    CImportExportWithExt no(2000, 981, nullptr, CImportExport::kSave, 1,
                            [&](CImportExportWithExt& done) { chosenType = done.GetChosenType(); });
    Settle();
    CImpExpFileDialog* dialog = no.GetDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFolder(folder.string());
    answer = platform::MessageAnswer::No;
    // After a No the screen has not ended, so the same dialog can still be used below.
    EXPECT_FALSE(Ok(dialog, "old"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("old.bmp"), std::string::npos);
    EXPECT_EQ(lab->GetTopDirector(), dialog) << "the chooser stays for another name";
    std::ifstream in(folder / "old.bmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BM old picture");
    answer = platform::MessageAnswer::Yes;
    // The same name raises the question again, and Yes now lets the chooser end and run the
    // continuation, which sets the type.
    EXPECT_TRUE(Ok(dialog, "old"));
    EXPECT_EQ(chosenType, 1);
}

TEST_F(LabFilesChooser, OpenRefusesWhatIsNoLabAndKeepsTheScreen)
{
    // The name fits a lab file but the first bytes do not, so the refusal must come from looking
    // into the file.
    WriteBytes(folder / "picture.rsc", "BM this is a picture, not a lab file");
    // Opening a pipe that nobody writes to would block, so the chooser has to turn it away by its
    // kind before reading it.
    ASSERT_EQ(mkfifo((folder / "pipe.rsc").c_str(), 0600), 0);
    CImportExportWithExt chooser(2000, 923, nullptr, CImportExport::kOpen, 1, nullptr);
    Settle();
    CImpExpFileDialog* dialog = chooser.GetDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFolder(folder.string());
    dialog->SelectFilter(2);
    // Each name fails for its own reason: a wrong signature, no regular file, nothing there, and a
    // slash in the name. The messages are cleared each time, so one refusal must give exactly one
    // message.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"picture.rsc", "That is an unsupported file type."},
                 {"pipe.rsc", "That is not a valid file."},
                 {"missing.rsc", "That file does not exist."},
                 {"a/b", "That is not a valid file."}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_FALSE(Ok(dialog, c.name)) << c.name;
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(lab->GetTopDirector(), dialog);
    }
    EXPECT_EQ(dialog->GetShownEntries().size(), 1u) << "the pipe is not listed";
    // The screen goes as the child leaves it, taking the dimming with it.
    dialog->Cancel();
    Settle();
}

TEST_F(LabFilesChooser, ACorruptRememberedFilterIsRepairedAndTheFilterComesBack)
{
    // Stored before the chooser is made, because the chooser reads its filter as it starts.
    StoreFilter(2000, 7);
    {
        CImportExportWithExt chooser(2000, 981, nullptr, CImportExport::kSave, 1, nullptr);
        Settle();
        EXPECT_EQ(chooser.GetLastFilter(), 1);
        EXPECT_EQ(chooser.GetDialog()->GetFilter(), 1);
        // Checked before OK is pressed, so the repair does not wait for a choice.
        EXPECT_EQ(StoredFilter(2000), 1) << "rewritten at once";
        chooser.GetDialog()->SetFolder(folder.string());
        chooser.GetDialog()->SelectFilter(2);
        ASSERT_TRUE(Ok(chooser.GetDialog(), "lamp"));
    }
    Settle();
    // OK with filter 2 has replaced the repaired 1. Nothing is stored under 2001, so that one
    // reads as -1.
    EXPECT_EQ(StoredFilter(2000), 2);
    EXPECT_EQ(StoredFilter(2001), -1) << "Open keeps its own";
    // A second chooser must find the filter in the file, as the first one is gone with its block.
    CImportExportWithExt again(2000, 981, nullptr, CImportExport::kSave, 1, nullptr);
    Settle();
    EXPECT_EQ(again.GetDialog()->GetFilter(), 2) << "preselected";
    again.GetDialog()->Cancel();
    Settle();
    EXPECT_EQ(again.GetChosenType(), -1);
}

// Opening a chooser and leaving it changes nothing of the child's lab
// container: not made when missing, not a byte written when there.
TEST_F(LabFilesChooser, OpeningAndCancellingAChooserLeavesTheChildsContainerAlone)
{
    const fs::path container = UserLabContainerPath();
    fs::remove(container);
    // A missing file reads as an empty string, which is why the content is checked to be non-empty
    // before it is used for comparison.
    auto readAll = [&] {
        std::ifstream in(container, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (bool open : {true, false}) {
        CImpExpFileDialog* dialog = open ? StartOpen() : StartSnapshot();
        ASSERT_NE(dialog, nullptr);
        dialog->Cancel();
        Settle();
        EXPECT_FALSE(fs::exists(container)) << (open ? "Open" : "Photo") << " made the container";
    }
    {
        // The second half needs a container with something in it. The block ends the use of the
        // file before its bytes are read for comparison.
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
        const uint8_t name[] = {'l', 'a', 'b'};
        ASSERT_EQ(rsc.AddResourceData(name, 3, MakeResTag("text"), 2000), 0);
    }
    const std::string before = readAll();
    ASSERT_FALSE(before.empty());
    for (bool open : {true, false}) {
        CImpExpFileDialog* dialog = open ? StartOpen() : StartSnapshot();
        ASSERT_NE(dialog, nullptr);
        dialog->Cancel();
        Settle();
        EXPECT_EQ(readAll(), before) << (open ? "Open" : "Photo") << " wrote the container";
    }
    // A corrupt filter is rewritten as soon as a chooser starts, but a missing one is not written
    // when the child merely cancels.
    EXPECT_EQ(StoredFilter(2000), -1);
    EXPECT_EQ(StoredFilter(2001), -1);
}

// Both choosers start in the child's own folder and name it shortly; the
// program's container of the child's labs is not among its files.
TEST_F(LabFilesChooser, OpenAndPhotoStartInTheChildsFolderShownByAShortName)
{
    // A slash at the end would make parent_path give back the same folder, and the comparison with
    // GetFolder would fail. The size check keeps a bare "/" from being emptied.
    std::string home = GetUserFolder(GetPrefsHost().CurrentUser());
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    {
        // The container is made first, as its absence from the list below would otherwise prove
        // nothing.
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
    }
    // The content has no lab signature: the list goes by name, and the bytes are checked only at
    // OK.
    WriteBytes(fs::path(home) / "lamp.rsc", "a lab file");
    fs::create_directories(fs::path(home) / "pictures");
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Photo");
        CImpExpFileDialog* dialog = open ? StartOpen() : StartSnapshot();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetFolder(), home);
        EXPECT_EQ(dialog->GetShownFolder(), "My folder");
        if (open) {
            dialog->SelectFilter(2);
            std::vector<std::string> names;
            for (const platform::FolderEntry& e : dialog->GetShownEntries())
                names.push_back(e.name);
            // The folder stands before the file, and the container, though it is in this folder,
            // does not appear.
            EXPECT_EQ(names, (std::vector<std::string>{"pictures", "lamp.rsc"}));
            EXPECT_EQ(dialog->GetNameText(), "lamp.rsc") << "OK alone opens the child's lab file";
        }
        dialog->SetFolder(home + "/pictures");
        EXPECT_EQ(dialog->GetShownFolder(), "My folder/pictures");
        // The first step goes from pictures to the child's folder, the second to its parent, where
        // the short name no longer applies.
        dialog->GoUp();
        dialog->GoUp();
        EXPECT_EQ(dialog->GetShownFolder(), fs::path(home).parent_path().string()) << "outside it, the path";
        dialog->Cancel();
        Settle();
    }
    // These lie in the child's folder, not in the fixture's own, so TearDown would leave them
    // behind.
    fs::remove(fs::path(home) / "lamp.rsc");
    fs::remove_all(fs::path(home) / "pictures");
}

// Where the child's folder cannot be made, Photo says that photos cannot
// be kept on this computer and shows no file screen (never the system's
// own folders from the root); Open, which writes nothing, starts in the
// user's home.
TEST_F(LabFilesChooser, WithoutAChildsFolderPhotoSaysSoAndOpenStartsAtHome)
{
    // A named object, so that it lasts to the end of the test and covers both buttons.
    const wbtest::UnwritableHome unwritable;
    EXPECT_EQ(StartSnapshot(), nullptr) << "no file screen";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Writing a picture"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Photos cannot be kept on this computer"), std::string::npos) << messages[0];
    ASSERT_NE(lab->GetSnapshotButton(), nullptr);
    EXPECT_EQ(lab->GetSnapshotButton()->GetRow(), 0) << "the button is up again";
    EXPECT_EQ(GetDimScreenCount(), 0) << "the lab is not left dimmed";
    messages.clear();

    // Read while the object above is in force, so that the test and the chooser go by the same
    // environment.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    CImpExpFileDialog* dialog = StartOpen();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fs::path(dialog->GetFolder()), fs::path(home));
    EXPECT_NE(dialog->GetFolder(), "/");
    EXPECT_TRUE(messages.empty());
    dialog->Cancel();
    Settle();
}

TEST_F(LabFilesChooser, KeysTypeTheNameEnterIsOkAndEscapeCancels)
{
    std::string path;
    int16_t type = 0;
    CImportExportWithExt chooser(2000, 981, nullptr, CImportExport::kSave, 1, [&](CImportExportWithExt& done) {
        path = done.GetPathName();
        type = done.GetChosenType();
    });
    Settle();
    CImpExpFileDialog* dialog = chooser.GetDialog();
    dialog->SetFolder(folder.string());
    // Clears any name already in the field, so that what is read below comes from the keys alone.
    dialog->SetName("");
    for (int key : {'A', 'B'}) {
        // The scope carries the key code and the character of the message, and must last through
        // the call to Key. The letters lie 32 apart in ASCII: 'A' is 65 and gives 97, 'a'.
        const KeyMessageScope message(key, key + 32);
        EXPECT_EQ(lab->Key(static_cast<int16_t>(key + 32), 0), 1);
    }
    EXPECT_EQ(dialog->GetNameText(), "ab");
    {
        const KeyMessageScope message(platform::kVkReturn, 13);
        lab->Key(platform::kVkReturn, 0);
    }
    Settle();
    EXPECT_EQ(path, (folder / "ab.bmp").string());
    EXPECT_EQ(type, 1);

    CImportExportWithExt cancelled(2000, 981, nullptr, CImportExport::kSave, 1, nullptr);
    Settle();
    {
        const KeyMessageScope message(platform::kVkEscape, 27);
        lab->Key(platform::kVkEscape, 0);
    }
    Settle();
    // Escape ends the chooser without a choice, so the type stays at -1.
    EXPECT_FALSE(cancelled.IsRunning());
    EXPECT_EQ(cancelled.GetChosenType(), -1);
    EXPECT_FALSE(cancelled.WasChosen());
}

TEST_F(LabFilesChooser, OkAloneSavesUnderAFreeDefaultName)
{
    WriteBytes(folder / "picture1.bmp", "BM");
    std::string path;
    CImportExportWithExt chooser(2000, 981, nullptr, CImportExport::kSave, 1,
                                 [&](CImportExportWithExt& done) { path = done.GetPathName(); });
    Settle();
    chooser.GetDialog()->SetFolder(folder.string());
    // picture1.bmp is taken, so the next number is given. The name already has its extension, and
    // OK must not add a second one.
    EXPECT_EQ(choosername::FreeName(folder, "picture", "bmp"), "picture2.bmp");
    chooser.GetDialog()->SetName(choosername::FreeName(folder, "picture", "bmp"));
    EXPECT_TRUE(chooser.GetDialog()->Confirm());
    Settle();
    EXPECT_EQ(path, (folder / "picture2.bmp").string());
    EXPECT_TRUE(messages.empty()) << "no question: the name was free";
}

} // namespace

namespace {

// The tag under which a lab file holds the board's record.
constexpr ResTag kData = MakeResTag("data");

// A lab file as Save writes one: the board's record as ('data', 2000).
void WriteLabFile(const fs::path& path, const DataWriter& record)
{
    platform::BinaryFile file;
    ASSERT_EQ(file.Open(path, platform::BinaryFile::Access::ReadWrite, true, false), 0);
    CRscFile rsc;
    // The container works on the file opened above and does not own it, so it is closed before the
    // file is.
    ASSERT_EQ(rsc.OpenOnFile(2000, &file), 0);
    ASSERT_EQ(rsc.AddResourceData(record.Data(), record.Size(), kData, 2000), 0);
    rsc.Close();
    file.Close();
}

TEST_F(LabFilesChooser, OpenLoadsALabFileAndUndoGoesBackWhileACutOneChangesNothing)
{
    // The lab file holds the first idea circuit; the board is then emptied.
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    board->CommitUndoPoint();
    std::unique_ptr<DataWriter> idea;
    board->SaveState(idea);
    ASSERT_TRUE(idea);
    const size_t ideaParts = board->GetParts().size();
    // With no parts in the idea, the comparison of counts further down would pass without anything
    // being loaded.
    ASSERT_GT(ideaParts, 0u);
    WriteLabFile(folder / "lamp.rsc", *idea);
    std::unique_ptr<DataWriter> empty;
    CircuitBoard::SaveEmptyState(empty);
    ASSERT_TRUE(board->Load(empty->Data(), empty->Size(), 1, 0, 1));
    // Makes the empty board the state that Undo must come back to once a lab has been opened.
    board->CommitUndoPoint();
    ASSERT_TRUE(board->GetParts().empty());

    // A cut lab file: its signature passes, its container does not.
    {
        std::ifstream in(folder / "lamp.rsc", std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        WriteBytes(folder / "cut.rsc", whole.substr(0, whole.size() - 7));
    }
    CImpExpFileDialog* dialog = StartOpen();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFolder(folder.string());
    // The chooser checks only the signature, so it accepts the file and ends. The damage shows
    // when the lab is loaded, after the screen has closed, hence true together with an alert.
    EXPECT_TRUE(Ok(dialog, "cut.rsc"));
    EXPECT_EQ(messages.size(), 1u) << "the lab error alert";
    EXPECT_TRUE(board->GetParts().empty()) << "the board is as it was";
    EXPECT_EQ(lab->GetOpenButton()->GetChooser(), nullptr) << "gone after the event";

    messages.clear();
    // The first dialog went with its chooser, so the button has to be pressed again.
    dialog = StartOpen();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFolder(folder.string());
    EXPECT_TRUE(Ok(dialog, "lamp.rsc"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(board->GetParts().size(), ideaParts);
    EXPECT_TRUE(board->Undo());
    EXPECT_TRUE(board->GetParts().empty()) << "Undo comes back to the board before the lab";
}

TEST_F(LabFilesChooser, ALabFileWhoseBoardTheLabRefusesGetsTheAlert)
{
    // Forty 16-bit values, 80 bytes, in a sound container: the file opens and its record is found,
    // so the refusal has to come from the board's own Load.
    DataWriter garbage;
    for (int i = 0; i < 40; ++i)
        garbage.WriteValue(static_cast<int16_t>(0x7F7F));
    WriteLabFile(folder / "odd.rsc", garbage);
    // SaveState hands its result out through a parameter, and the lambda lets the copy be const.
    const std::unique_ptr<DataWriter> before = [&] {
        std::unique_ptr<DataWriter> state;
        board->SaveState(state);
        return state;
    }();
    CImpExpFileDialog* dialog = StartOpen();
    ASSERT_NE(dialog, nullptr);
    dialog->SetFolder(folder.string());
    EXPECT_TRUE(Ok(dialog, "odd.rsc"));
    ASSERT_EQ(messages.size(), 1u) << "Load refused it: the alert says so";
    EXPECT_NE(messages[0].find("Opening a lab file"), std::string::npos) << messages[0];
    std::unique_ptr<DataWriter> after;
    board->SaveState(after);
    ASSERT_TRUE(before && after);
    // Comparing the whole saved state, not just the number of parts, also shows a board that a
    // refused load has changed halfway.
    EXPECT_EQ(std::vector<uint8_t>(after->Data(), after->Data() + after->Size()),
              std::vector<uint8_t>(before->Data(), before->Data() + before->Size()));
}

} // namespace
