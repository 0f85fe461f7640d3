// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fact book running as the engine's top module on the stepped clock and
// the stepped audio driver: a home module that goes on to module 5 at once,
// and module 5's file as the build wrote it, with pages of the sound and
// light sections added (the shipped book has only its electricity pages).
// A script idler in the book's idle list lets a test act between the ticks
// that a held button or a wait runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/CEngineSound.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/KeyboardState.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBook.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Support/ModuleFiles.h"
#include "Support/PngFile.h"
#include "Support/PlainApp.h"
#include "Support/TempFolder.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"

namespace booktest {

inline bool gHomeLeft = false;
inline void HomeStarted()
{
    if (!gHomeLeft) {
        gHomeLeft = true;
        SwitchToModule(5);
    }
}
inline void Nothing() {}
// What a test sets up just before the book is made (the engine has read
// its preferences by then).
inline std::function<void()> gBeforeBook;
inline void CreateBook()
{
    if (gBeforeBook)
        gBeforeBook();
    new FBook(GetCoreApp()->GetModuleDescriptor());
    EndWatchCursor();
}
inline int16_t Taken(CCorStatic*, int16_t) { return 1; }
inline int16_t TextTaken(CText*, int16_t) { return 1; }

inline ModuleJumpTable HomeTable()
{
    ModuleJumpTable t;
    t.create = &Nothing;
    t.started = &HomeStarted;
    t.tick = &Nothing;
    t.exit = &Nothing;
    return t;
}
inline ModuleJumpTable BookTable()
{
    ModuleJumpTable t;
    t.create = &CreateBook;
    t.staticClick = &Taken;
    t.textClick = &TextTaken;
    return t;
}
inline ModuleJumpTable gHome;
inline ModuleJumpTable gBook;

class BookApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        return module == 1 ? &gHome : module == 5 ? &gBook : nullptr;
    }
    int16_t GetSampleRate() override { return 22050; }
    AppPrefsBlock* GetAppPrefsBlock(int16_t* size) override
    {
        if (size)
            *size = static_cast<int16_t>(AppPrefsBlock::kSize);
        return &block;
    }
    AppPrefsBlock block;
};

// The display engine, noting each fade to black: how long it took and
// whether the screen's palette ended black.
class FadeNotingDisplay : public CDisplayEngine {
public:
    void FadeToBlack(int16_t ticks) override
    {
        const uint32_t start = TimeInTicks();
        CDisplayEngine::FadeToBlack(ticks);
        bool black = true;
        if (platform::Window* window = platform::Window::Main())
            for (int i = 10; i <= 245; ++i) {
                const auto& e = window->Palette()[static_cast<size_t>(i)];
                black = black && e.red == 0 && e.green == 0 && e.blue == 0;
            }
        fades.push_back({TimeInTicks() - start, black});
    }
    struct Fade {
        uint32_t ticks;
        bool black;
    };
    std::vector<Fade> fades;
};

// Runs the test's step once a tick inside the book's idle list.
class ScriptIdler : public EIdler {
public:
    ScriptIdler() : EIdler(nullptr) {}
    int16_t Tick() override
    {
        if (step)
            step();
        return 0;
    }
    std::function<void()> step;
};

// The module file's resources as they are, without the ones `skip` names.
inline resfile::CResFileWriter ReadModuleFile(const std::filesystem::path& file,
                                              const std::function<bool(ResTag, uint16_t)>& skip)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    resfile::CResFileWriter out;
    EXPECT_GE(bytes.size(), resfile::kHeaderSize) << file;
    if (bytes.size() < resfile::kHeaderSize)
        return out;
    const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
    for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size(); at += resfile::kEntrySize) {
        const resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
        if (skip(e.tag, e.id) || e.offset + uint64_t{e.size} > bytes.size())
            continue;
        out.Add(e.tag, e.id, std::vector<uint8_t>(bytes.begin() + e.offset, bytes.begin() + e.offset + e.size),
                e.reserved);
    }
    return out;
}

// The title the fixture gives page p of a section.
inline std::string FixtureTitle(int16_t section, int page)
{
    return (section == kSectionSound ? "Sound " : "Light ") + std::to_string(page);
}

// Pages of the fixture's light section that are damaged on purpose: one
// record missing, one cut a byte short (every field but the last still
// there, its text id among them: only its size tells it is not whole).
inline constexpr int kLightPageMissing = 5;
inline constexpr int kLightPageShort = 6;

class BookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gHomeLeft = false;
        gBeforeBook = nullptr;
        gHome = HomeTable();
        gBook = BookTable();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        platform::SetMousePosition(-100, -100);
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            audio = driver.get();
            return std::unique_ptr<platform::AudioDriver>(std::move(driver));
        });
        window.Create("Book");
        FBCurrentSection = 0;
        FBCurrentPage = 0;
        PrepareModuleFiles();
    }
    void TearDown() override
    {
        app.Exit();
        gBeforeBook = nullptr;
        EXPECT_EQ(GetFactBookDirector(), nullptr);
        app.SetSoundPort(nullptr);
        platform::SetAudioDriverFactory(std::move(mOldFactory));
        window.Destroy();
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }

    // Writes modules 0, 1 and 5 into the local folder.
    void PrepareModuleFiles()
    {
        const std::filesystem::path data = ZARAVI_TEST_DATA_DIR;
        local = tree / "local";
        std::filesystem::create_directories(local);
        for (const int module : {0, 1})
            testsupport::WriteModuleFile(local, module,
                                         ReadModuleFile(data / ("Zaravi" + std::to_string(module) + ".res"),
                                                        [](ResTag, uint16_t) { return false; }));
        resfile::CResFileWriter book = ReadModuleFile(data / "Zaravi5.res", [](ResTag, uint16_t) { return false; });
        for (const int16_t section : {kSectionSound, kSectionLight}) {
            const int16_t base = section == kSectionSound ? 5400 : 5100;
            for (int page = 1; page <= FBModule::LastPage(section); ++page) {
                const auto id = static_cast<uint16_t>(base + page);
                fbrec::SFBPageRecord r;
                r.pageKind = page == 1 ? fbrec::kContentsPageKind : 0;
                r.textId = static_cast<int16_t>(id);
                std::vector<uint8_t> record = fbrec::EncodePageRecord(r);
                if (section == kSectionLight && page == kLightPageShort)
                    record.resize(fbrec::kPageRecordSize - 1);
                if (!(section == kSectionLight && page == kLightPageMissing))
                    book.Add(fbrec::kPageRecordTag, id, record);
                // A text page has words to show; the contents page shows
                // its section's contents list instead.
                const std::string body = page == 1 ? "" : "What " + FixtureTitle(section, page) + " tells.";
                book.Add(fbrec::kPageTextTag, id, fbrec::EncodePageText(FixtureTitle(section, page), body));
            }
            // The section's contents: a line for each page after the first.
            std::vector<std::string> lines;
            std::vector<uint8_t> index = {0, 0};
            for (int page = 2; page <= FBModule::LastPage(section); ++page) {
                lines.push_back(FixtureTitle(section, page));
                index.push_back(static_cast<uint8_t>(page));
                index.push_back(0);
            }
            index[0] = static_cast<uint8_t>(lines.size());
            book.Add(restag::kIST, static_cast<uint16_t>(base + 1), resfile::EncodeStringList(lines));
            book.Add(MakeResTag("IN#"), static_cast<uint16_t>(base + 1), index);
        }
        // The pictures the shipped book does not draw yet: the title
        // screen's buttons, exit, pictures and lights, and the other
        // sections' controls, each one colour.
        auto picture = [&book](int id, int w, int h) {
            if (!book.Contains(restag::kSPR, static_cast<uint16_t>(id)))
                book.Add(restag::kSPR, static_cast<uint16_t>(id),
                         spriteres::EncodeSprite(w, h, testsupport::Filled(w, h, 30), false));
        };
        for (const int base : {5000, 5400, 5100}) {
            for (int n = 5; n <= 8; ++n)
                picture(base + n, 26, 240);
            picture(base + 10, 40, 114);
            picture(base + 12, 23, 57);
            picture(base + 13, 22, 57);
            picture(base + 15, 26, 240);
            picture(base + 16, base == 5000 ? 26 : 48, base == 5000 ? 240 : 111);
            picture(base + 17, 26, 240);
            picture(base + 18, 26, 240);
            picture(base + 20, 48, 111);
            picture(base + 21, 350, 76);
            picture(base + 75, 210, 4);
        }
        picture(5022, 10, 20);
        for (int id = 5025; id <= 5048; ++id)
            picture(id, 20, 20);
        testsupport::WriteModuleFile(local, 5, book);
    }

    // Starts the engine; the home module goes on to the book at once.
    void StartBook()
    {
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        for (int i = 0; i < 5 && !GetFactBookDirector(); ++i)
            Step();
        ASSERT_NE(GetFactBookDirector(), nullptr);
        ASSERT_EQ(app.GetCurrentModule(), 5);
        script.Start(1, static_cast<int32_t>(TickCount()));
    }

    FBModule* Book() { return GetFactBookDirector(); }
    FBNotesFrame* Frame() { return Book() ? Book()->GetPageFrame() : nullptr; }
    std::string Title() { return Frame() ? Frame()->GetTitleField() : std::string("(no frame)"); }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t start = TimeInTicks();
            while (TimeInTicks() == start)
                clock.Advance(1);
            app.Tick();
        }
    }
    // A click at the middle of an item, the button coming up at once.
    int16_t ClickOn(EVisualItem* item)
    {
        const CRect16 r = static_cast<EAnimation*>(item)->GetFrameRect();
        const CPoint16 p(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
        platform::SetMousePosition(p.x, p.y);
        return app.MouseDown(p);
    }
    int32_t Key(int key) { return app.KeyDown(key); }

    // The composed screen in the colours on the window, as a PNG file in
    // the build folder.
    void SaveScreen(const std::string& name)
    {
        std::vector<uint8_t> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[static_cast<size_t>(y * 640 + x)] = display.GetWorkPage().GetPixelXY(x, y);
        std::array<std::array<uint8_t, 3>, 256> palette{};
        for (size_t i = 0; i < 256; ++i) {
            const auto& e = window.Palette()[i];
            palette[i] = {e.red, e.green, e.blue};
        }
        const std::filesystem::path path = std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / name;
        EXPECT_TRUE(testsupport::WritePalettedPng(path, 640, 480, pixels, palette)) << path;
    }

    // Goes from the title screen into a text section, at page 1.
    void EnterSection(int16_t section)
    {
        FBSectionButton* button = section == kSectionElectricity ? static_cast<FBSectionButton*>(Book()->GetElectricityButton())
                                  : section == kSectionSound     ? static_cast<FBSectionButton*>(Book()->GetSoundButton())
                                  : section == kSectionLight     ? static_cast<FBSectionButton*>(Book()->GetLightButton())
                                                                 : static_cast<FBSectionButton*>(Book()->GetTitleButton());
        ClickOn(button);
        ASSERT_EQ(FBCurrentSection, section);
    }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    std::filesystem::path local;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    platform::AudioDriverFactory mOldFactory;
    platform::SteppedAudioDriver* audio = nullptr;
    platform::Window window;
    FadeNotingDisplay display;
    BookApp app;
    CEngineSound sound{app};
    ScriptIdler script;
};

} // namespace booktest
