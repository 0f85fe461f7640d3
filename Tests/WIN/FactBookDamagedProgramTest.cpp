// The fact book opened from the lab with its module file damaged: a
// picture that would take the book's way back to the lab away makes the
// book say so and give the lab back; a Cancel at the prompt for a missing
// module file while the book makes its first page ends the run with
// nothing of the book left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
enum class Damage { Zeroed, PixelsZeroed, Cut, WrongSize, PictureOfAModuleWithoutFile };

// The book's exit picture, its module origin and its first page's record.
constexpr int16_t kExitPicture = 5721;
constexpr int16_t kOrigin = 5000;
constexpr int16_t kFirstPage = 5701;
// A module the program has no file for.
constexpr int16_t kNoSuchModulePicture = 7001;

class FactBookDamaged : public wintest::WholeProgram {
protected:
    FactBookDamaged()
    {
        for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                fs::copy_file(item.path(), content / item.path().filename());
        engine.SetLocalResourceFolder(content.Path().string() + "/");
    }

    // Module 5's file with one resource damaged in place.
    void DamageBook(ResTag tag, int16_t id, Damage damage)
    {
        const fs::path file = content / "Zaravi5.res";
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GE(bytes.size(), resfile::kHeaderSize);
        const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
        bool found = false;
        for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size(); at += resfile::kEntrySize) {
            resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
            if (e.tag != tag || e.id != static_cast<uint16_t>(id))
                continue;
            found = true;
            uint8_t* data = bytes.data() + e.offset;
            switch (damage) {
            case Damage::Zeroed: std::fill(data, data + e.size, uint8_t{0}); break;
            case Damage::PixelsZeroed:
                // The raw picture's header stays; every pixel is the
                // transparent colour.
                std::fill(data + spriteres::kRawHeaderSize, data + e.size, uint8_t{0});
                break;
            case Damage::Cut:
                e.size /= 2;
                resfile::EncodeEntry(e, bytes.data() + at);
                break;
            case Damage::WrongSize: littleendian::Put32(data, littleendian::Get32(data) * 2); break;
            case Damage::PictureOfAModuleWithoutFile:
                littleendian::Put16(data + 34, static_cast<uint16_t>(kNoSuchModulePicture));
                break;
            }
        }
        ASSERT_TRUE(found);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t start = TimeInTicks();
            while (TimeInTicks() == start)
                clock.Advance(1);
            engine.SafeTick();
        }
    }
    void Click(CPoint16 at)
    {
        platform::SetMousePosition(at.x, at.y);
        engine.SafeMouseDownAt(at);
        Ticks(3);
        engine.SafePaint();
    }
    void OpenBook()
    {
        ElectricityModule* lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        Click(lab->GetFactBookButton()->GetCenter());
    }
    bool Said(const std::string& text) const { return std::find(shown.begin(), shown.end(), text) != shown.end(); }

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
    if (engine.GetCurrentModule() == 5) {
        FBModule* book = GetFactBookDirector();
        ASSERT_NE(book, nullptr);
        Click(book->GetExitButton()->GetCenter());
        Ticks(200);
    } else {
        Ticks(3);
    }
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(GetFactBookDirector(), nullptr);
    EXPECT_EQ(ElectricityModule::GetInstance(), lab);
    EXPECT_TRUE(Said(FBook::kCannotOpenText)) << "the book says why it does not open";
    // The lab goes on: the book opens again, with the same answer.
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    Ticks(3);
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_TRUE(Said(FBook::kCannotOpenText));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FactBookWayBack,
    ::testing::Values(SDamageCase{"ExitPictureZeroed", restag::kSPR, kExitPicture, Damage::Zeroed},
                      SDamageCase{"ExitPicturePixelsZeroed", restag::kSPR, kExitPicture, Damage::PixelsZeroed},
                      SDamageCase{"ExitPictureCut", restag::kSPR, kExitPicture, Damage::Cut},
                      SDamageCase{"ExitPictureWrongSize", restag::kSPR, kExitPicture, Damage::WrongSize},
                      SDamageCase{"OriginCut", restag::kPNT, kOrigin, Damage::Cut}),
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
    Click(book->GetExitButton()->GetCenter());
    Ticks(200);
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_TRUE(shown.empty());
}

// Cancel at the prompt for a module file the first page names ends the run
// from inside the book's making: the book's director and controls go with
// it (nothing left for a later call to find, nothing leaked).
TEST_F(FactBookDamaged, CancelWhileTheBookIsMadeLeavesNothingOfIt)
{
    ASSERT_NO_FATAL_FAILURE(DamageBook(fbrec::kPageRecordTag, kFirstPage, Damage::PictureOfAModuleWithoutFile));
    ASSERT_NO_FATAL_FAILURE(StartLab());
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    bool ended = false;
    try {
        OpenBook();
    } catch (const CCorExceptionBase&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("The lab's file", 0), 0u) << shown.back();
    EXPECT_EQ(GetFactBookDirector(), nullptr);
    // None of the book's controls is still drawn.
    CAnimList* anims = display->GetAnimList();
    for (int32_t i = 0; anims && i < anims->GetCount(); ++i) {
        const int32_t id = anims->GetAt(i)->GetSpriteId();
        EXPECT_TRUE(id < 5700 || id >= 5800) << "the book's picture " << id << " is still drawn";
    }
}

} // namespace
