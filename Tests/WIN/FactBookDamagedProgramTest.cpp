// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book opened from the lab with its module file damaged: a
// picture that would take the book's way back to the lab away makes the
// book say so and give the lab back; a page that names a picture, sound,
// script or text the program does not have (an id of a module without a
// file among them) is not shown: the book says so and stays where it was,
// and never asks for a module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBPageCheck.h"
#include "Ruvuzivi/FactBook/FBScrollTOCList.h"
#include "Ruvuzivi/FactBook/FBook.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Support/TempFolder.h"
#include "WholeProgram.h"

namespace fs = std::filesystem;

namespace {

// How a resource of the book's file is damaged.
enum class Damage { Zeroed, PixelsZeroed, Cut, WrongSize };

// The book's exit picture, its module origin and its first page's record.
constexpr int16_t kExitPicture = 5721;
constexpr int16_t kOrigin = 5000;
constexpr int16_t kFirstPage = 5701;
// A picture the book can do without: its Next button's.
constexpr int16_t kNextButtonPicture = 5713;

class FactBookDamaged : public wintest::WholeProgram {
protected:
    FactBookDamaged()
    {
        for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                fs::copy_file(item.path(), content / item.path().filename());
        engine.SetLocalResourceFolder(content.Path().string() + "/");
    }

    // Module 5's file with one resource changed in place by `edit`.
    void EditBook(ResTag tag, int16_t id, const std::function<void(resfile::SEntry&, uint8_t* entry, uint8_t* data)>& edit)
    {
        bool found = false;
        RewriteBook([&](std::vector<uint8_t>& bytes) {
            const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
            for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size();
                 at += resfile::kEntrySize) {
                resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
                if (e.tag != tag || e.id != static_cast<uint16_t>(id))
                    continue;
                ASSERT_LE(size_t{e.offset} + e.size, bytes.size());
                found = true;
                edit(e, bytes.data() + at, bytes.data() + e.offset);
            }
        });
        ASSERT_TRUE(found);
    }

    // Module 5's file with one resource damaged in place.
    void DamageBook(ResTag tag, int16_t id, Damage damage)
    {
        EditBook(tag, id, [&](resfile::SEntry& e, uint8_t* entry, uint8_t* data) {
            switch (damage) {
            case Damage::Zeroed: std::fill(data, data + e.size, uint8_t{0}); break;
            case Damage::PixelsZeroed:
                // The raw picture's header stays; every pixel is the
                // transparent colour.
                std::fill(data + spriteres::kRawHeaderSize, data + e.size, uint8_t{0});
                break;
            case Damage::Cut:
                e.size /= 2;
                resfile::EncodeEntry(e, entry);
                break;
            case Damage::WrongSize: littleendian::Put32(data, littleendian::Get32(data) * 2); break;
            }
        });
    }

    // Module 5's file as read, `change`d, and written back.
    void RewriteBook(const std::function<void(std::vector<uint8_t>&)>& change)
    {
        const fs::path file = content / "Zaravi5.res";
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GE(bytes.size(), resfile::kHeaderSize);
        change(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Module 5's file without the directory entry of (tag, id): the
    // resource is gone as far as any reader can tell.
    void RemoveFromBook(ResTag tag, int16_t id)
    {
        bool found = false;
        RewriteBook([&](std::vector<uint8_t>& bytes) {
            const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
            for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size();
                 at += resfile::kEntrySize) {
                const resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
                if (e.tag == tag && e.id == static_cast<uint16_t>(id)) {
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + resfile::kEntrySize));
                    found = true;
                    break;
                }
            }
        });
        ASSERT_TRUE(found);
    }
    // Module 5's file with the entry of (tag, id) given another size.
    void Resize(ResTag tag, int16_t id, uint32_t size)
    {
        EditBook(tag, id, [size](resfile::SEntry& e, uint8_t* entry, uint8_t*) {
            e.size = size;
            resfile::EncodeEntry(e, entry);
        });
    }
    // Module 5's file with the entry of (tag, id) pointing at the bytes of
    // (otherTag, otherId).
    void PointAt(ResTag tag, int16_t id, ResTag otherTag, int16_t otherId)
    {
        resfile::SEntry other;
        ASSERT_NO_FATAL_FAILURE(
            EditBook(otherTag, otherId, [&other](resfile::SEntry& e, uint8_t*, uint8_t*) { other = e; }));
        EditBook(tag, id, [&other](resfile::SEntry& e, uint8_t* entry, uint8_t*) {
            e.offset = other.offset;
            e.size = other.size;
            resfile::EncodeEntry(e, entry);
        });
    }
    // Module 5's file with its header's directory offset moved on by
    // `entries` entries: the first ones of the directory are lost.
    void MoveDirectory(int entries)
    {
        RewriteBook([&](std::vector<uint8_t>& bytes) {
            resfile::SHeader header = resfile::DecodeHeader(bytes.data());
            header.directoryOffset += static_cast<uint32_t>(entries * resfile::kEntrySize);
            ASSERT_LE(header.directoryOffset, bytes.size());
            resfile::EncodeHeader(header, bytes.data());
        });
    }

    // One id the book's data holds, at a byte offset of a resource, changed.
    void ChangeId(ResTag tag, int16_t id, size_t at, int16_t value)
    {
        EditBook(tag, id, [&](resfile::SEntry& e, uint8_t*, uint8_t* data) {
            ASSERT_LE(at + 2, e.size);
            littleendian::Put16(data + at, static_cast<uint16_t>(value));
        });
    }
    // Text of a page's markup changed for text of the same length.
    void ChangeText(ResTag tag, int16_t id, const std::string& from, const std::string& to)
    {
        ASSERT_EQ(from.size(), to.size());
        EditBook(tag, id, [&](resfile::SEntry& e, uint8_t*, uint8_t* data) {
            const auto end = data + e.size;
            const auto at = std::search(data, end, from.begin(), from.end());
            ASSERT_NE(at, end) << from;
            std::copy(to.begin(), to.end(), at);
        });
    }

    void StartLab()
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
    }
    void OpenBook()
    {
        ElectricityModule* lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        Click(lab->GetFactBookButton()->GetCenter());
    }
    // The book's Lab button takes the child back to the lab, without a word.
    void LeaveForTheLab(FBModule* book)
    {
        Click(book->GetExitButton()->GetCenter());
        Ticks(200);
        EXPECT_EQ(engine.GetCurrentModule(), 2);
        EXPECT_TRUE(shown.empty());
    }
    // From the electricity page before `page`, the book's Next button: the
    // book says the page cannot be shown and stays open on the page before,
    // with its history as it was, and asks for no module file. The book goes
    // on: the child leaves it for the lab.
    void TurnToAPageThatCannotBeShown(FBModule* book, int16_t page)
    {
        const int16_t before = static_cast<int16_t>(page - 1);
        if (before > 1) {
            ASSERT_TRUE(book->FollowPage(before));
        }
        ASSERT_EQ(FBCurrentPage, before);
        const int16_t history = book->GetHistoryCount();
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
            Click(book->GetNextButton()->GetCenter());
            Ticks(10);
        }));
        EXPECT_EQ(shown, std::vector<std::string>{FBModule::kPageCannotBeShownText});
        EXPECT_EQ(engine.GetCurrentModule(), 5);
        ASSERT_EQ(GetFactBookDirector(), book);
        EXPECT_EQ(FBCurrentSection, kSectionElectricity);
        EXPECT_EQ(FBCurrentPage, before);
        EXPECT_EQ(book->GetHistoryCount(), history);
        shown.clear();
        LeaveForTheLab(book);
    }
    bool Said(const std::string& text) const { return std::find(shown.begin(), shown.end(), text) != shown.end(); }

    // What the child does, carried out: a prompt for a module file would
    // end the run with an exception, and no damage may lead there.
    void WithoutPrompt(const std::function<void()>& act)
    {
        bool ended = false;
        try {
            act();
        } catch (const CCorExceptionBase&) {
            ended = true;
        }
        ASSERT_FALSE(ended) << "the run ended at the prompt for a module file";
    }
    // The book opened from the lab and refused with `text`: the lab is
    // back, the same one, and the book gone.
    void OpenBookRefused(ElectricityModule* lab, const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
            OpenBook();
            Ticks(3);
        }));
        ExpectRefusedWithTheLabBack(lab, text);
    }
    void ExpectRefusedWithTheLabBack(ElectricityModule* lab, const std::string& text)
    {
        EXPECT_EQ(shown, std::vector<std::string>{text});
        EXPECT_EQ(engine.GetCurrentModule(), 2);
        EXPECT_EQ(GetFactBookDirector(), nullptr);
        EXPECT_EQ(ElectricityModule::GetInstance(), lab);
    }

    testsupport::TempFolder content;
    CDisplayEngine* display = nullptr;
};

struct SDamageCase {
    const char* name;
    ResTag tag;
    int16_t id;
    Damage damage;
};

void PrintTo(const SDamageCase& c, std::ostream* os) { *os << c.name; }

class FactBookWayBack : public FactBookDamaged, public ::testing::WithParamInterface<SDamageCase> {};

// Whatever its pictures hold, the child gets back to the lab: through the
// book's Lab button, or, when that cannot show, at once with a message.
TEST_P(FactBookWayBack, TheChildGetsBackToTheLab)
{
    const SDamageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(DamageBook(c.tag, c.id, c.damage));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    const bool opened = engine.GetCurrentModule() == 5;
    if (opened) {
        // The book opened: it had its way back, so it says nothing, and
        // its Lab button takes the child back.
        EXPECT_TRUE(shown.empty()) << shown.front();
        FBModule* book = GetFactBookDirector();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(book->CanBeLeft());
        LeaveForTheLab(book);
    } else {
        // It did not open: it said why.
        Ticks(3);
        EXPECT_EQ(shown, std::vector<std::string>{FBook::kCannotOpenText});
    }
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(GetFactBookDirector(), nullptr);
    EXPECT_EQ(ElectricityModule::GetInstance(), lab);
    // The lab goes on: the book opens again, with the same answer.
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    Ticks(3);
    EXPECT_EQ(engine.GetCurrentModule() == 5, opened);
    if (opened) {
        EXPECT_TRUE(shown.empty());
    } else {
        EXPECT_EQ(shown, std::vector<std::string>{FBook::kCannotOpenText});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FactBookWayBack,
    ::testing::Values(SDamageCase{"ExitPictureZeroed", restag::kSPR, kExitPicture, Damage::Zeroed},
                      SDamageCase{"ExitPicturePixelsZeroed", restag::kSPR, kExitPicture, Damage::PixelsZeroed},
                      SDamageCase{"ExitPictureCut", restag::kSPR, kExitPicture, Damage::Cut},
                      SDamageCase{"ExitPictureWrongSize", restag::kSPR, kExitPicture, Damage::WrongSize},
                      SDamageCase{"OriginCut", restag::kPNT, kOrigin, Damage::Cut},
                      SDamageCase{"NextButtonPictureCut", restag::kSPR, kNextButtonPicture, Damage::Cut}),
    [](const ::testing::TestParamInfo<SDamageCase>& info) { return std::string(info.param.name); });

// The pictures that every page shows, damaged, leave the book readable
// and its Lab button working.
TEST_F(FactBookDamaged, ADamagedPagePictureLeavesTheWayBack)
{
    ASSERT_NO_FATAL_FAILURE(DamageBook(restag::kSPR, 5700, Damage::Cut));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->CanBeLeft());
    LeaveForTheLab(book);
}

// Where in the book's data an id is changed, and to what: a module the
// program has no file for (13, 7, 18, 27, 6), or a picture its own module
// does not hold.
struct SChangedId {
    const char* name;
    int16_t page; // the electricity page that names it
    ResTag tag;
    int16_t id;
    size_t at; // byte offset of the id, or npos for a text change
    int16_t value;
    const char* from = "";
    const char* to = "";
};

void PrintTo(const SChangedId& c, std::ostream* os) { *os << c.name; }

// Byte offsets of a page record's fields and of a script step's argument.
constexpr size_t kTextIdAt = 2;
constexpr size_t kFirstButtonAt = 6;
constexpr size_t kIntroBaseAt = 30;
constexpr size_t kBasePictureAt = 34;
constexpr size_t kSecondStepArgumentAt = 8;
constexpr size_t kInText = std::string::npos;

// Byte offsets in a preload list: its 8-byte head, then 14-byte records
// with their picture at +0 and their sound at +10.
constexpr size_t kFirstPreloadPictureAt = 8;
constexpr size_t kThirdPreloadSoundAt = 8 + 2 * 14 + 10;

const ResTag kANI = MakeResTag("ANI");
const ResTag kAN_ = MakeResTag("AN_");

class FactBookChangedId : public FactBookDamaged, public ::testing::WithParamInterface<SChangedId> {
protected:
    void Change(const SChangedId& c)
    {
        if (c.at == kInText)
            ChangeText(c.tag, c.id, c.from, c.to);
        else
            ChangeId(c.tag, c.id, c.at, c.value);
    }
};

// Turning to a page that names what the program does not have: the book
// says the page cannot be shown and stays open on the page before, with its
// history as it was; it asks for no module file and the child can go on.
TEST_P(FactBookChangedId, ThePageIsNotShownAndTheBookStays)
{
    const SChangedId& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Change(c));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(shown.empty());
    TurnToAPageThatCannotBeShown(book, c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, FactBookChangedId,
    ::testing::Values(
        SChangedId{"PageText", 3, fbrec::kPageRecordTag, 5703, kTextIdAt, 7003},
        SChangedId{"BasePicture", 5, fbrec::kPageRecordTag, 5705, kBasePictureAt, 13005},
        SChangedId{"ButtonPicture", 4, fbrec::kPageRecordTag, 5704, kFirstButtonAt, 18001},
        SChangedId{"ButtonScript", 3, fbrec::kPageRecordTag, 5703, kFirstButtonAt, 27000},
        SChangedId{"IntroScript", 15, fbrec::kPageRecordTag, 5715, kIntroBaseAt, 6020},
        SChangedId{"TogglePicturesBase", 10, fbrec::kPageRecordTag, 5710, kBasePictureAt, 18520},
        // The base picture is there, the last of the four its two buttons
        // pick (5525 + 3) is not.
        SChangedId{"TogglePictures", 10, fbrec::kPageRecordTag, 5710, kBasePictureAt, 5525},
        SChangedId{"PictureTheModuleLacks", 5, fbrec::kPageRecordTag, 5705, kBasePictureAt, 5999},
        SChangedId{"ScriptPicture", 3, kANI, 5500, kSecondStepArgumentAt, 13501},
        // The first script of a button loads what its preload list names
        // before it plays: the list's first picture, its third sound.
        SChangedId{"PreloadPicture", 3, kAN_, 5500, kFirstPreloadPictureAt, 13501},
        SChangedId{"PreloadSound", 3, kAN_, 5500, kThirdPreloadSoundAt, 7604},
        SChangedId{"ScriptSound", 15, kANI, 5520, kSecondStepArgumentAt, 7604},
        SChangedId{"LinkPicture", 2, fbrec::kPageTextTag, 5702, kInText, 0, "<#5203,3>", "<#7203,3>"},
        SChangedId{"LinkSound", 17, fbrec::kPageTextTag, 5717, kInText, 0, "<#5226,5603>", "<#5226,7603>"}),
    [](const ::testing::TestParamInfo<SChangedId>& info) { return std::string(info.param.name); });

// A line of the contents for a page that cannot be shown: the book says so
// and the contents stay, that line not chosen.
TEST_F(FactBookDamaged, AContentsLineForAPageThatCannotBeShownIsNotChosen)
{
    ASSERT_NO_FATAL_FAILURE(ChangeId(fbrec::kPageRecordTag, 5703, kTextIdAt, 7003));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    FBScrollTOCList* list = book->GetPageFrame() ? book->GetPageFrame()->GetContentsList() : nullptr;
    ASSERT_NE(list, nullptr);
    // The second topic: page 3.
    const CRect16 row = list->GetRow(1)->GetFrameRect();
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
        Click(CPoint16(static_cast<int16_t>(row.left + 22 + engine.GetModuleOriginX()),
                       static_cast<int16_t>(row.top + 5 + engine.GetModuleOriginY())));
        Ticks(5);
    }));
    EXPECT_EQ(shown, std::vector<std::string>{FBModule::kPageCannotBeShownText});
    ASSERT_EQ(GetFactBookDirector(), book);
    EXPECT_EQ(FBCurrentPage, 1);
    EXPECT_EQ(book->GetPageFrame()->GetContentsList(), list);
    EXPECT_LT(list->GetSelected(), 0);
}

// The page the book opens on names a module without a file: the book says
// the page cannot be shown and gives the lab back, unchanged; no prompt,
// nothing of the book left drawn. The book opens again with the same answer.
TEST_F(FactBookDamaged, AnOpeningPageThatCannotBeShownGivesTheLabBack)
{
    ASSERT_NO_FATAL_FAILURE(ChangeId(fbrec::kPageRecordTag, kFirstPage, kBasePictureAt, 7001));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        shown.clear();
        ASSERT_NO_FATAL_FAILURE(OpenBookRefused(lab, FBModule::kPageCannotBeShownText));
        CAnimList* anims = display->GetAnimList();
        for (int32_t i = 0; anims && i < anims->GetCount(); ++i) {
            const int32_t id = anims->GetAt(i)->GetSpriteId();
            EXPECT_TRUE(id < 5000 || id >= 6000) << "the book's picture " << id << " is still drawn";
        }
    }
}

// A page's text pointed at other bytes (the contents list's, whose first
// line would read as a title): the page that links to it shows no title
// for that link in its "See Also:" line, and the titles of its other links.
TEST_F(FactBookDamaged, ALinkToATextOfOtherBytesShowsNoTitle)
{
    ASSERT_NO_FATAL_FAILURE(PointAt(fbrec::kPageTextTag, 5703, restag::kIST, kFirstPage));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    // Page 2 links to pages 3, 9 and 4.
    ASSERT_TRUE(book->FollowPage(2));
    const CEmbedableString& line = book->GetPageFrame()->GetSeeAlso()->GetText();
    const std::string seeAlso(line.GetChars(), static_cast<size_t>(line.GetLength()));
    EXPECT_EQ(seeAlso.find("What Is Electricity?"), std::string::npos) << seeAlso;
    EXPECT_NE(seeAlso.find("Conductors and Insulators"), std::string::npos) << seeAlso;
    EXPECT_NE(seeAlso.find("A Simple Circuit"), std::string::npos) << seeAlso;
    EXPECT_TRUE(shown.empty());
}

// Every shipped page can be shown, and the book's hot-spot table names
// only its own pictures. The shipped book has its electricity section
// alone (the lab opens it there, and that section shows no way to others).
TEST_F(FactBookDamaged, EveryShippedPageCanBeShown)
{
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    for (int16_t page = 1; page <= FBModule::LastPage(kSectionElectricity); ++page)
        EXPECT_TRUE(fbcheck::CanShowPage(static_cast<int16_t>(5700 + page))) << page;
    EXPECT_TRUE(fbcheck::HasOwnHotSpots(FBook::kHotSpotTable));
    EXPECT_TRUE(shown.empty());
}

// The book's hot-spot table names a picture of a module without a file
// (5000 changed to 13000), or one the book does not hold: opening the book
// asks for no module file; the book says it cannot open and gives the lab
// back, unchanged, and says so again when opened again.
class FactBookHotSpots : public FactBookDamaged, public ::testing::WithParamInterface<int16_t> {};

TEST_P(FactBookHotSpots, ATableNamingPicturesTheBookLacksKeepsItShut)
{
    // The picture of the table's first record.
    ASSERT_NO_FATAL_FAILURE(ChangeId(MakeResTag("HT#"), kOrigin, 0, GetParam()));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        shown.clear();
        ASSERT_NO_FATAL_FAILURE(OpenBookRefused(lab, FBook::kCannotOpenText));
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, FactBookHotSpots, ::testing::Values(int16_t{13000}, int16_t{5999}),
                         [](const ::testing::TestParamInfo<int16_t>& info) {
                             return info.param == 13000 ? std::string("AModuleWithoutAFile")
                                                        : std::string("APictureTheBookLacks");
                         });

// How the book's file lost what a page needs. Elsewhere: the entry points
// at the bytes of another resource (`other`). The page text's words alone:
// its body emptied with the title kept, its bytes after the '>' zeroed, or
// title and body made blanks.
enum class Loss { Removed, Emptied, OneByte, Cut, Zeroed, Elsewhere, DirectoryMoved, BodyEmptied, BodyZeroed, Blanked };

struct SLossCase {
    const char* name;
    int16_t page; // the electricity page that needs it; 1 is the one the book opens on
    Loss loss;
    ResTag tag;
    int16_t id;
    ResTag otherTag = 0;
    int16_t otherId = 0;
};

void PrintTo(const SLossCase& c, std::ostream* os) { *os << c.name; }

const ResTag kIST = MakeResTag("IST");
const ResTag kIndex = MakeResTag("IN#");

class FactBookLost : public FactBookDamaged, public ::testing::WithParamInterface<SLossCase> {
protected:
    void Lose(const SLossCase& c)
    {
        switch (c.loss) {
        case Loss::Removed: RemoveFromBook(c.tag, c.id); break;
        case Loss::Emptied: Resize(c.tag, c.id, 0); break;
        case Loss::OneByte: Resize(c.tag, c.id, 1); break;
        case Loss::Cut: DamageBook(c.tag, c.id, Damage::Cut); break;
        case Loss::Zeroed: DamageBook(c.tag, c.id, Damage::Zeroed); break;
        case Loss::Elsewhere: PointAt(c.tag, c.id, c.otherTag, c.otherId); break;
        // Past every script, preload list and page text and the first 15
        // page records (85 + 15 entries of the shipped file).
        case Loss::DirectoryMoved: MoveDirectory(100); break;
        case Loss::BodyEmptied:
        case Loss::BodyZeroed:
        case Loss::Blanked: LoseWords(c); break;
        }
    }
    void LoseWords(const SLossCase& c)
    {
        EditBook(c.tag, c.id, [&c](resfile::SEntry& e, uint8_t* entry, uint8_t* data) {
            uint8_t* const end = data + e.size;
            uint8_t* const mark = std::find(data + 2, end, uint8_t{'>'});
            ASSERT_LT(mark + 1, end) << "the page text has a body";
            if (c.loss == Loss::BodyEmptied) {
                mark[1] = 0;
                e.size = static_cast<uint32_t>(mark + 2 - data);
                resfile::EncodeEntry(e, entry);
            } else if (c.loss == Loss::BodyZeroed) {
                std::fill(mark + 1, end, uint8_t{0});
            } else {
                for (uint8_t* at = data + 2; at + 1 < end; ++at)
                    if (at != mark)
                        *at = *at == '\n' ? '\n' : ' ';
            }
        });
    }
};

// A page whose record is missing, empty, cut or blank, whose text is empty,
// cut, blank, without words or other bytes, or a contents page without the section's
// contents, would show a blank page or those bytes: the book says the page
// cannot be shown. On the page the book opens on, the lab comes
// back unchanged; on a later page the book stays where it was.
TEST_P(FactBookLost, ABlankPageIsNotShown)
{
    const SLossCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Lose(c));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
        OpenBook();
        Ticks(3);
    }));
    if (c.page == 1) {
        ExpectRefusedWithTheLabBack(lab, FBModule::kPageCannotBeShownText);
        return;
    }
    ASSERT_TRUE(shown.empty()) << shown.front();
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    TurnToAPageThatCannotBeShown(book, c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, FactBookLost,
    ::testing::Values(SLossCase{"DirectoryMoved", 1, Loss::DirectoryMoved, 0, 0},
                      SLossCase{"ContentsRecordMissing", 1, Loss::Removed, fbrec::kPageRecordTag, kFirstPage},
                      SLossCase{"ContentsListMissing", 1, Loss::Removed, kIST, kFirstPage},
                      SLossCase{"ContentsListEmpty", 1, Loss::Emptied, kIST, kFirstPage},
                      SLossCase{"ContentsListZeroed", 1, Loss::Zeroed, kIST, kFirstPage},
                      SLossCase{"ContentsIndexMissing", 1, Loss::Removed, kIndex, kFirstPage},
                      SLossCase{"ContentsIndexEmpty", 1, Loss::Emptied, kIndex, kFirstPage},
                      SLossCase{"PageRecordMissing", 3, Loss::Removed, fbrec::kPageRecordTag, 5703},
                      SLossCase{"PageRecordEmpty", 3, Loss::Emptied, fbrec::kPageRecordTag, 5703},
                      SLossCase{"PageRecordCut", 3, Loss::Cut, fbrec::kPageRecordTag, 5703},
                      SLossCase{"PageRecordZeroed", 3, Loss::Zeroed, fbrec::kPageRecordTag, 5703},
                      SLossCase{"ContentsTextMissing", 1, Loss::Removed, fbrec::kPageTextTag, kFirstPage},
                      SLossCase{"ContentsTextEmpty", 1, Loss::Emptied, fbrec::kPageTextTag, kFirstPage},
                      SLossCase{"ContentsTextOneByte", 1, Loss::OneByte, fbrec::kPageTextTag, kFirstPage},
                      SLossCase{"ContentsTextZeroed", 1, Loss::Zeroed, fbrec::kPageTextTag, kFirstPage},
                      // The list's count for lead bytes, its first line for a title.
                      SLossCase{"ContentsTextAtTheContentsList", 1, Loss::Elsewhere, fbrec::kPageTextTag, kFirstPage,
                                kIST, kFirstPage},
                      SLossCase{"PageTextEmpty", 3, Loss::Emptied, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageTextOneByte", 3, Loss::OneByte, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageTextCut", 3, Loss::Cut, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageTextZeroed", 3, Loss::Zeroed, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageTextAtAPicture", 3, Loss::Elsewhere, fbrec::kPageTextTag, 5703, restag::kSPR,
                                kNextButtonPicture},
                      SLossCase{"PageTextAtAScript", 3, Loss::Elsewhere, fbrec::kPageTextTag, 5703, kANI, 5500},
                      SLossCase{"PageBodyEmptied", 3, Loss::BodyEmptied, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageBodyZeroed", 3, Loss::BodyZeroed, fbrec::kPageTextTag, 5703},
                      SLossCase{"PageTextBlanked", 3, Loss::Blanked, fbrec::kPageTextTag, 5703}),
    [](const ::testing::TestParamInfo<SLossCase>& info) { return std::string(info.param.name); });

} // namespace
