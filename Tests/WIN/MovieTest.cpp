// SPDX-License-Identifier: GPL-3.0-or-later
// Movies over the real player in the running engine: the movie-handle
// interface on small movies the tests write, what the screen shows, the
// owner table and notifications, damaged files, and the intro.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/PaletteFormat.h"
#include "Engine/Media/CMciAvi.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/MovieFile.h"
#include "Platform/Trace.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Support/Fifo.h"
#include "Support/MovieWriter.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"

namespace fs = std::filesystem;

namespace {

// Size in pixels of the pictures in most test movies. The checks on the far corner read column kW
// - 1 and row kH - 1, so they follow these values.
constexpr int kW = 32;
constexpr int kH = 24;
// Local ids of the MOV resources the tests name (in the lab's module file).
enum : int16_t {
    // StartEngine adds 2000 to each of these when it writes the lab's file, so kMovie is stored as
    // MOV 2100 while the tests go on asking for 100.
    kMovie = 100,
    kSlow = 101,
    kSound = 102,
    kMissing = 103,
    kEmptyName = 104,
    kPiped = 105,
    kFirstBad = 110
};

// Program entries of distinct colours, black at 10.
std::vector<uint8_t> TestPalette()
{
    std::vector<palformat::SRgb> colors(246);
    // Red is the index itself, so no two of these entries are alike: entry 100 is red 100, green
    // 155, blue 116 (3700 & 255). That lets a screen pixel be traced back to a single movie frame.
    // Entries 0 to 9 stay zero.
    for (int i = 11; i < 246; ++i)
        colors[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xFF)};
    colors[10] = {0, 0, 0};
    return palformat::Encode(colors.data(), 246);
}

// The content of a MOV resource: the movie's file name with a closing zero byte.
std::vector<uint8_t> Name(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Records what the movie tells itself.
class RecordingMovie : public CMciAvi {
public:
    void OnNotify(int code) override
    {
        // Recorded before the base class handles it, so a code that this handling raises in turn
        // lands after this one and the list keeps the order of arrival.
        codes.push_back(code);
        CMciAvi::OnNotify(code);
    }
    std::vector<int> codes;
};

// Runs the whole program on a stepped clock, a stepped audio driver and a real window. The
// constructor swaps the platform's global hooks for the test's own and the destructor puts the old
// ones back. Tests call StartEngine first, then write movies with IndexedSpec, because that spec
// takes its colours from the running engine's screen palette.
class MovieTest : public ::testing::Test {
protected:
    MovieTest()
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("/LM");
        ResetHomeModule();
        platform::DisplayPalette() = platform::PaletteDevice();
        // Any message box is answered with Cancel at once, so a start that goes wrong fails the
        // test instead of waiting for a person.
        mOldBoxes = platform::SetMessageBoxHandler([](const platform::MessageRequest&) {
            return platform::MessageAnswer::Cancel;
        });
        mOldTrace = platform::SetTraceSink([this](const std::string& t) { traces.push_back(t); });
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            // The caller owns the driver; audio only points at it. Every driver made replaces the
            // pointer, so it refers to the newest one and may be read only while that driver
            // lives, which is why tests look at the log before they reset the engine.
            audio = driver.get();
            return driver;
        });
        window.Create("Zaravi");
    }
    ~MovieTest() override
    {
        // The engine goes first, while the window, the trace sink and the clock it runs on are
        // still there. The hooks that capture this fixture are replaced afterwards, before its
        // members are destroyed.
        engine.reset();
        // The port is global and the engine's display puts its own table there, so it is emptied
        // for the next test.
        SetSpriteTablePort(nullptr);
        window.Destroy();
        platform::SetAudioDriverFactory(std::move(mOldFactory));
        platform::SetTraceSink(mOldTrace);
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::DisplayPalette() = platform::PaletteDevice();
    }

    // Each item of res is a tag, then the full resource id and the bytes. The id is written as
    // given, so callers add the module's thousand themselves.
    void WriteModule(int module, const std::vector<std::pair<std::string, std::pair<int, std::vector<uint8_t>>>>& res)
    {
        resfile::CResFileWriter writer;
        for (const auto& [tag, entry] : res)
            writer.Add(MakeResTag(tag.c_str()), static_cast<uint16_t>(entry.first), entry.second);
        const std::vector<uint8_t> bytes = writer.Build();
        // The string is built from a range, not from a char pointer, so zero bytes inside the
        // module file are kept.
        testsupport::WriteText(data / ("Zaravi" + std::to_string(module) + ".res"),
                               std::string(bytes.begin(), bytes.end()));
    }

    // The engine in the lab (module 2), whose file names the movies; with
    // `intro`, module 0 names an intro movie file too.
    void StartEngine(const std::vector<std::pair<int, std::string>>& movies, const std::string& intro = "")
    {
        // Resource ids are a thousand times the module number plus a local id: palettes 0, 1000
        // and 2000 here, and the intro is MOV 100 of module 0.
        std::vector<std::pair<std::string, std::pair<int, std::vector<uint8_t>>>> zero = {
            {"PAL", {0, TestPalette()}}};
        if (!intro.empty())
            zero.push_back({"MOV", {100, Name(intro)}});
        WriteModule(0, zero);
        WriteModule(1, {{"PAL", {1000, TestPalette()}}});
        std::vector<std::pair<std::string, std::pair<int, std::vector<uint8_t>>>> lab = {
            {"PAL", {2000, TestPalette()}}};
        // Only the file's name goes into the module. The movie file itself may be written later,
        // as long as it is there before NewMovie asks for it.
        for (const auto& [id, name] : movies)
            lab.push_back({"MOV", {2000 + id, Name(name)}});
        WriteModule(2, lab);
        WriteModule(5, {});
        // The lab's files on demand (its palette picture and goodbye).
        WriteModule(8, {});
        ResetHomeModule();
        // Assigning over a live engine would build the new program before the old one is
        // destroyed, so a test that starts twice resets engine first.
        engine = std::make_unique<COrvanApp>();
        engine->SetLocalResourceFolder(data.Path().string() + "/");
        engine->SafeInit();
        engine->SafePaint();
        // A failed ASSERT here leaves only this helper, not the test that called it; the test
        // would run on with an engine that is not in the lab.
        ASSERT_EQ(engine->GetCurrentModule(), 2);
    }

    // The cast is to a reference, so a display of another type throws std::bad_cast instead of
    // giving null.
    CDisplayEngine& Display() { return dynamic_cast<CDisplayEngine&>(engine->GetDisplay()); }
    // The screen palette's colour of an entry.
    platform::PaletteEntry Entry(int index) { return Display().GetScreenPalette()->GetPalette().Entries()[size_t(index)]; }
    // A movie whose frame n is all of entry 100 + n's colour.
    testsupport::SMovieSpec IndexedSpec(int frames = 30)
    {
        testsupport::SMovieSpec spec;
        spec.width = kW;
        spec.height = kH;
        spec.frames = frames;
        // Runs when the movie is written and reads the live screen palette, so the engine must be
        // started by then. Using the palette's exact colour lets frame n come back from the screen
        // as index 100 + n. With 30 frames that is entries 100 to 129, well inside the 246 that
        // TestPalette fills.
        spec.picture = [this](int n) {
            const platform::PaletteEntry e = Entry(100 + n);
            return testsupport::FlatPicture(kW, kH, e.red, e.green, e.blue);
        };
        return spec;
    }
    // A pixel is one byte, a palette index. Rows are Pitch() bytes apart, which need not equal the
    // width.
    uint8_t ScreenAt(int x, int y) { return window.Pixels()[size_t(y) * size_t(window.Pitch()) + size_t(x)]; }
    // Ticks of the engine over `ms` of the clock.
    void Run(uint32_t ms)
    {
        const uint64_t until = clock.Milliseconds() + ms;
        while (clock.Milliseconds() < until) {
            // Steps are 17 ms at most and the last one is cut to fit, so the clock is not stepped
            // past the end: 200 ms is eleven steps of 17 and one of 13. The exact frame numbers in
            // the tests depend on this.
            clock.Advance(std::min<uint64_t>(17, until - clock.Milliseconds()));
            engine->SafeTick();
        }
    }
    // Looks for the text anywhere in any trace since the last clear, so a test that checks several
    // failures in turn must clear traces between them.
    bool Traced(const std::string& text) const
    {
        for (const std::string& t : traces)
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder data;
    platform::SteppedClock clock{5000};
    // Declared after clock because it refers to it: it is set up later and gone earlier, so the
    // platform does not keep a clock that no longer exists.
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> traces;
    platform::SteppedAudioDriver* audio = nullptr;
    platform::Window window;
    std::unique_ptr<COrvanApp> engine;

private:
    platform::MessageBoxHandler mOldBoxes;
    platform::TraceSink mOldTrace;
    platform::AudioDriverFactory mOldFactory;
};

} // namespace

TEST_F(MovieTest, PlaysOnTheScreenWithItsTimeInSixHundredths)
{
    StartEngine({{kMovie, "clip.avi"}});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    ASSERT_TRUE(MovieExists(kMovie));
    EXPECT_FALSE(MovieExists(kMissing));

    CMciAvi* movie = NewMovie(120, 90, kMovie);
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(engine->AreMoviesPresent());
    CRect16 r;
    ASSERT_TRUE(movie->GetDestRect(&r));
    // NewMovie is given only the corner; the width and height come from the movie file.
    EXPECT_EQ(r, CRect16(120, 90, 120 + kW, 90 + kH));
    EXPECT_FALSE(movie->IsShown());
    // 30 frames at 15 a second are two seconds, or 1200 units, so one frame is 40 units. The other
    // times in these tests use the same step.
    EXPECT_EQ(MovieDuration(movie), 30 * 600 / 15);
    EXPECT_EQ(MovieGetTime(movie), 0);
    EXPECT_EQ(MovieGetVelocity(movie), 0);
    EXPECT_FALSE(MovieIsPlaying(movie));

    MovieStart(movie);
    EXPECT_TRUE(MovieIsPlaying(movie));
    EXPECT_TRUE(movie->IsShown());
    EXPECT_EQ(MovieGetVelocity(movie), 600);
    // No tick has run yet: starting the movie is enough to put frame 0 on the screen.
    EXPECT_EQ(ScreenAt(121, 91), 100);
    // One second is 15 frames, 600 units.
    Run(1000);
    EXPECT_EQ(MovieGetTime(movie), 600);
    EXPECT_EQ(ScreenAt(121, 91), 115);
    EXPECT_EQ(ScreenAt(120 + kW - 1, 90 + kH - 1), 115);
    // The whole screen drawn again leaves the movie's place alone.
    engine->GetDisplay().InvalRect(CRect16(0, 0, 640, 480));
    engine->GetDisplay().DrawDirty();
    EXPECT_EQ(ScreenAt(121, 91), 115);
    // The pixel just left of the movie comes from the work page, so the redraw skips the movie's
    // rectangle and nothing beside it.
    EXPECT_EQ(ScreenAt(119, 91), Display().GetWorkPage().GetPixelXY(119, 91));
    // It repeats: past its end it is near its start again.
    Run(1400);
    // 1000 ms and 1400 ms make 36 frames at 15 a second. Frame 36 of 30 is frame 6, or 240 units.
    EXPECT_EQ(MovieGetTime(movie), (36 % 30) * 40);

    MovieStop(movie);
    EXPECT_FALSE(MovieIsPlaying(movie));
    EXPECT_EQ(MovieGetVelocity(movie), 0);
    const int32_t stopped = MovieGetTime(movie);
    Run(500);
    EXPECT_EQ(MovieGetTime(movie), stopped);

    KillMovie(movie);
    EXPECT_FALSE(engine->AreMoviesPresent());
    EXPECT_TRUE(engine->GetMovieList()->IsEmpty());
    // Its place is drawn from the work page again.
    Wait(1);
    EXPECT_EQ(ScreenAt(121, 91), Display().GetWorkPage().GetPixelXY(121, 91));
}

TEST_F(MovieTest, VelocityReverseAndSeeking)
{
    StartEngine({{kMovie, "clip.avi"}});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    CMciAvi* movie = NewMovie(0, 0, kMovie);
    ASSERT_NE(movie, nullptr);

    // Seeking shows that frame; a stopped movie stays stopped.
    MovieShow(movie, true);
    MovieSetTime(movie, 400);
    EXPECT_EQ(MovieGetTime(movie), 400);
    // 400 units are frame 10, which is drawn in entry 110.
    EXPECT_EQ(ScreenAt(1, 1), 110);
    EXPECT_FALSE(MovieIsPlaying(movie));

    // Backwards at normal speed: the velocity reads -600 afterwards.
    MovieSetVelocity(movie, -600);
    EXPECT_EQ(MovieGetVelocity(movie), -600);
    // Normal speed backwards is a change of direction only, so the flag for a changed speed stays
    // clear.
    EXPECT_EQ(movie->GetPlayFlags() & CMciAvi::kFlagVelocity, 0u);
    Run(200); // 3 frames back
    // 200 ms is 3 frames, so frame 10 goes back to 7: 7 * 40 is 280.
    EXPECT_EQ(MovieGetTime(movie), 280);
    EXPECT_EQ(ScreenAt(1, 1), 107);

    // Twice the speed forwards: it reads 600, yet runs twice as fast.
    MovieSetVelocity(movie, 1200);
    EXPECT_EQ(MovieGetVelocity(movie), 600);
    // The device counts normal speed as 1000, and 1200 is twice the normal 600. In the next 200 ms
    // the movie goes 6 frames on, from 7 to 13, which is 520 units.
    EXPECT_EQ(movie->GetDeviceSpeed(), 2000);
    Run(200); // 6 frames on
    EXPECT_EQ(MovieGetTime(movie), 520);

    // Seeking while playing plays on from there, forwards at normal speed.
    MovieSetTime(movie, 40);
    EXPECT_TRUE(MovieIsPlaying(movie));
    Run(200);
    // From frame 1 it is 3 frames on, to frame 4. Had the double speed lasted through the seek it
    // would be frame 7, or 280.
    EXPECT_EQ(MovieGetTime(movie), 160);

    MovieReverse(movie);
    EXPECT_EQ(MovieGetVelocity(movie), -600);
    Run(400); // 6 back from 4: past the start it comes round from the end
    EXPECT_EQ(MovieGetTime(movie), 28 * 40);

    // Show(0) stops and hides it; the screen update draws its place again.
    MovieShow(movie, false);
    EXPECT_FALSE(MovieIsPlaying(movie));
    EXPECT_FALSE(movie->IsShown());
    Wait(1);
    EXPECT_EQ(ScreenAt(1, 1), Display().GetWorkPage().GetPixelXY(1, 1));
    MovieShow(movie, true);
    // Hiding did not lose the position: it is still frame 28, so entry 128 shows again.
    EXPECT_EQ(ScreenAt(1, 1), 128);
    KillMovie(movie);
}

TEST_F(MovieTest, NullHandlesAndMoviesOutsideTheList)
{
    StartEngine({{kMovie, "clip.avi"}});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    // The calls that return a number answer -1 for a null handle, so callers can tell it from a
    // real time of 0. The calls that return nothing have only to come back.
    EXPECT_EQ(MovieGetVelocity(nullptr), -1);
    EXPECT_EQ(MovieDuration(nullptr), -1);
    EXPECT_EQ(MovieGetTime(nullptr), -1);
    EXPECT_EQ(NewSpriteFromMovie(nullptr, 0), -1);
    EXPECT_FALSE(MovieIsPlaying(nullptr));
    MovieStart(nullptr);
    MovieSetVelocity(nullptr, 600);
    KillMovie(nullptr);
    EXPECT_TRUE(Traced("MovieStart() called with a NULL parm"));

    // A movie the engine's list does not hold is not deleted by KillMovie.
    RecordingMovie outside;
    ASSERT_EQ(outside.Open(GetMovieView(), (data / "clip.avi").string(), 0, 0, 0, 0, 3), 0);
    KillMovie(&outside);
    EXPECT_TRUE(Traced("Couldn't find movie specified in KillMovie()"));
    EXPECT_EQ(outside.GetMovieLength(), 1200);
}

TEST_F(MovieTest, NotificationsAndTheOwnerTable)
{
    StartEngine({});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    const std::string path = (data / "clip.avi").string();

    RecordingMovie movie;
    ASSERT_EQ(movie.Open(GetMovieView(), path, 10, 10, 0, 0, 3), 0);
    EXPECT_NE(movie.GetDeviceId(), 0);
    ASSERT_EQ(movie.Play(10, 10, 0, 0, 0), 0);
    // Aborted is sent first and must not stop the movie; only the successful end message does.
    EXPECT_TRUE(movie.IsNotifiedPlaying());
    // The device's end message, through the owner window.
    CMciAvi::DispatchOwnerMessage(GetMovieView(), CMciAvi::kMmMciNotify, CMciAvi::kNotifyAborted, movie.GetDeviceId());
    EXPECT_TRUE(movie.IsPlaying());
    CMciAvi::DispatchOwnerMessage(GetMovieView(), CMciAvi::kMmMciNotify, CMciAvi::kNotifySuccessful,
                                  movie.GetDeviceId());
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_FALSE(movie.IsNotifiedPlaying());
    movie.Play(10, 10, 0, 0, 0);
    movie.Stop();
    movie.Close();
    // Between the opening 0 and the closing 1 stand two rounds of 2, 4, 5, one for each Play. The
    // first round is ended by the device's message, the second by the calls to Stop and Close.
    EXPECT_EQ(movie.codes, (std::vector<int>{0, 2, 4, 5, 2, 4, 5, 1}));
    EXPECT_EQ(movie.GetDeviceId(), 0);

    // Five windows take the table; a sixth's movie plays but hears nothing.
    char windows[6];
    std::vector<std::unique_ptr<RecordingMovie>> movies;
    // The windows are only addresses used as keys: windows[0] to windows[4] own one movie each and
    // windows[5] is kept for the sixth. The movies are held by pointer so that a growing vector
    // does not move them.
    for (int i = 1; i < 6; ++i) {
        movies.push_back(std::make_unique<RecordingMovie>());
        ASSERT_EQ(movies.back()->Open(&windows[i - 1], path, 0, 0, 0, 0, 3), 0);
    }
    RecordingMovie sixth;
    ASSERT_EQ(sixth.Open(&windows[5], path, 0, 0, 0, 0, 3), 0);
    EXPECT_FALSE(CMciAvi::IsRegisteredWindow(&windows[5]));
    ASSERT_EQ(sixth.Play(0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(sixth.IsPlaying());
    // Neither a failure nor a destroy sent through a window outside the table reaches its movie,
    // so it plays on.
    CMciAvi::DispatchOwnerMessage(&windows[5], CMciAvi::kMmMciNotify, CMciAvi::kNotifyFailure, sixth.GetDeviceId());
    CMciAvi::DispatchOwnerMessage(&windows[5], CMciAvi::kWmDestroy, 0, 0);
    EXPECT_TRUE(sixth.IsPlaying());
    // A registered window's destroy closes its movies.
    CMciAvi::DispatchOwnerMessage(&windows[0], CMciAvi::kWmDestroy, 0, 0);
    EXPECT_EQ(movies[0]->GetDeviceId(), 0);
    EXPECT_EQ(movies[0]->codes.back(), CMciAvi::kClosed);

    // An auto-delete movie that cannot open deletes itself (ASan watches).
    auto* lost = new CMciAvi(true);
    // The object is gone when Open returns, so only the returned code may be looked at; lost must
    // not be used again.
    EXPECT_EQ(lost->Open(GetMovieView(), (data / "none.avi").string(), 0, 0, 0, 0, 3), CMciAvi::kErrFileNotFound);
}

TEST_F(MovieTest, SoundPlaysThroughTheMixerWhileItPlaysForwards)
{
    StartEngine({{kSound, "tone.avi"}});
    testsupport::SMovieSpec spec = IndexedSpec(15);
    spec.sound = true;
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "tone.avi", spec));
    CMciAvi* movie = NewMovie(0, 0, kSound);
    ASSERT_NE(movie, nullptr);
    // The factory has run by now. The pointer is checked here because the log is read through it
    // below.
    ASSERT_NE(audio, nullptr);
    MovieStart(movie);
    EXPECT_TRUE(movie->IsSoundPlaying());
    bool voiceStarted = false;
    // The driver logs what was started. The movie's sound has to appear on its own voice with no
    // loops, since IsSoundPlaying alone would not show that it reached the driver.
    for (const auto& e : audio->Log())
        voiceStarted = voiceStarted || (e.started && e.voice == CMciAvi::kSoundVoice && e.loopCount == 0);
    EXPECT_TRUE(voiceStarted);
    MovieReverse(movie);
    // Sound goes with forward play only, so turning the movie round ends it while the pictures go
    // on.
    EXPECT_FALSE(movie->IsSoundPlaying());
    MovieStop(movie);
    EXPECT_FALSE(movie->IsSoundPlaying());
    KillMovie(movie);
}

TEST_F(MovieTest, SpriteFromAFrame)
{
    StartEngine({{kMovie, "clip.avi"}});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    CMciAvi* movie = NewMovie(50, 50, kMovie);
    ASSERT_NE(movie, nullptr);
    // Without a sprite table no sprite can be made.
    CSpriteTablePort* table = GetSpriteTablePort();
    ASSERT_NE(table, nullptr) << "the engine's display installs its sprite table";
    // The table is only set aside. It has to be put back before the next call, which needs the
    // engine's own table to hold the frame.
    SetSpriteTablePort(nullptr);
    EXPECT_EQ(NewSpriteFromMovie(movie, 200), -1) << "no sprite table";
    SetSpriteTablePort(table);
    // The engine's own table gets the frame.
    const int16_t sprite = NewSpriteFromMovie(movie, 200);
    ASSERT_GT(sprite, 0);
    int16_t w = 0, h = 0;
    ASSERT_TRUE(table->GetSpriteSize(sprite, &w, &h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    const uint8_t* bits = table->GetSpriteBits(sprite);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 105);
    EXPECT_EQ(bits[size_t(kH - 1) * size_t(table->GetSpriteRowBytes(sprite)) + kW - 1], 105);
    // Pairs with GetSpriteBits above; bits must not be read after this.
    table->ReleaseSpriteBits(sprite);
    KillMovie(movie);
}

TEST_F(MovieTest, SavedContextAndTheAdultSectionKey)
{
    StartEngine({{kMovie, "clip.avi"}});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "clip.avi", IndexedSpec()));
    CMciAvi* movie = NewMovie(0, 0, kMovie);
    ASSERT_NE(movie, nullptr);
    MovieStart(movie);
    Run(200);
    const int32_t before = MovieGetTime(movie);

    // A sub-module gets a list of its own; the lab's movie holds still.
    engine->SaveContext();
    EXPECT_TRUE(engine->GetMovieList()->IsEmpty());
    EXPECT_FALSE(engine->AreMoviesPresent());
    Run(500);
    EXPECT_EQ(MovieGetTime(movie), before);
    engine->RestoreContext();
    // The very same object comes back, so a handle kept across the saved context still works.
    ASSERT_EQ(engine->GetMovieList()->GetHead(), movie);
    EXPECT_TRUE(engine->AreMoviesPresent());
    Run(200);
    EXPECT_GT(MovieGetTime(movie), before);

    // The adult-section key hides the movies that show.
    EXPECT_TRUE(movie->IsShown());
    platform::KeyModifiers mods;
    mods.control = true;
    mods.alt = true;
    // The key has to be enabled before it is pressed. Afterwards the movie is hidden but still in
    // the list, so the engine still owns it.
    engine->EnableAdultSectionKey(true);
    engine->SafeKeyDown(CCoreApp::kAdultSectionKey, mods);
    EXPECT_FALSE(engine->GetMovieList()->IsEmpty());
    EXPECT_FALSE(engine->GetMovieList()->GetHead()->IsShown());
}

TEST_F(MovieTest, DamagedAndForeignFilesFailCleanly)
{
    // This first start is only for the palette that IndexedSpec reads while the good movie is
    // written. The engine is started again once the names of the damaged files are known.
    StartEngine({});
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "good.avi", IndexedSpec()));
    const std::string good = testsupport::ReadText(data / "good.avi");
    testsupport::SMovieSpec big = IndexedSpec(2);
    big.width = 700;
    big.height = 8;
    // The spec's own callback makes pictures of kW by kH, which do not fit a movie of 700 by 8, so
    // it is dropped.
    big.picture = nullptr;
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "big.avi", big));

    // Each case is a name for the failure message and the file's whole content. Content with zero
    // bytes inside is given with its length, as a plain literal would end at the first zero.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"random bytes", std::string(3000, '\x5A')},
        {"cut after its header", good.substr(0, 300)},
        {"a WAV file", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x22\x56\0\0\x22\x56\0\0\1\0\x8\0data\0\0\0\0", 44)},
        {"a Matroska header only", std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01", 9)},
        {"pictures wider than the screen", testsupport::ReadText(data / "big.avi")},
        {"its pictures' bytes scrambled", [&] {
             std::string s = good;
             for (size_t i = 600; i < s.size(); i += 7)
                 s[i] = char(s[i] ^ 0xA5);
             return s;
         }()},
    };
    // The cases take consecutive ids from 110 in the order of the array. The second loop counts
    // from the same start, so both loops must walk the array alike.
    int16_t id = kFirstBad;
    std::vector<std::pair<int, std::string>> movies;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(id) + ".avi";
        testsupport::WriteText(data / name, c.bytes);
        movies.push_back({id++, name});
    }
    movies.push_back({kMissing, "nowhere.avi"});
    movies.push_back({kEmptyName, ""});
    engine.reset();
    StartEngine(movies);
    id = kFirstBad;
    for (const Case& c : cases) {
        // Without this the failure message of an earlier case would satisfy the check for this
        // one.
        traces.clear();
        CMciAvi* movie = NewMovie(0, 0, id++);
        if (movie) {
            // A file whose header is whole may open; it must play without
            // harm and stop at its first picture that fails.
            MovieStart(movie);
            Run(300);
            KillMovie(movie);
            // Only the scrambled movie may get this far, because its first 600 bytes are
            // untouched. Any other case that opens fails here.
            EXPECT_STREQ(c.what, "its pictures' bytes scrambled");
            continue;
        }
        EXPECT_TRUE(Traced("NewMovie() failed!")) << c.what;
        // A failed NewMovie must leave nothing behind, neither an entry in the list nor the mark
        // that movies are present.
        EXPECT_TRUE(engine->GetMovieList()->IsEmpty()) << c.what;
        EXPECT_FALSE(engine->AreMoviesPresent()) << c.what;
    }
    // Here the MOV resource exists but the file it names does not; for 999 further down there is
    // no resource at all.
    EXPECT_EQ(NewMovie(0, 0, kMissing), nullptr);
    EXPECT_FALSE(MovieExists(kEmptyName));
    EXPECT_EQ(NewMovie(0, 0, kEmptyName), nullptr);
    EXPECT_EQ(NewMovie(0, 0, 999), nullptr) << "no such MOV resource";
}

TEST_F(MovieTest, APipeInAMoviesPlaceIsRefusedWithoutOpeningIt)
{
    // The intro's file and a lab movie's file are named pipes: the start
    // skips the intro and reaches the lab, and nothing ever opens either.
    testsupport::FifoInPlace intro(data / "intro.avi");
    // Opening a named pipe for reading normally waits until someone opens it for writing, so a
    // program that tried would hang here. The pipes are made before the start because the intro is
    // looked for during it.
    testsupport::FifoInPlace piped(data / "piped.avi");
    StartEngine({{kPiped, "piped.avi"}}, "intro.avi");
    // The intro is passed over before NewMovie is called. A damaged intro is different: it is
    // tried, and leaves this trace.
    EXPECT_FALSE(Traced("NewMovie() failed!")) << "the intro was tried";
    EXPECT_FALSE(MovieExists(kPiped));
    EXPECT_EQ(NewMovie(0, 0, kPiped), nullptr);
    EXPECT_TRUE(Traced("piped.avi cannot be played: the file cannot be read"));
    std::string why;
    // The file reader refuses the pipe by itself too, even when it is called without the checks
    // made above it.
    EXPECT_EQ(platform::MovieFile::Open(piped.Path().string(), &why), nullptr);
    EXPECT_EQ(why, "the movie file cannot be opened");
    EXPECT_TRUE(intro.StillAPipe());
    EXPECT_TRUE(piped.StillAPipe());
}

TEST_F(MovieTest, FrameRateBelowOneFrameASecondGivesNoTime)
{
    StartEngine({{kSlow, "slow.avi"}});
    testsupport::SMovieSpec spec = IndexedSpec(4);
    spec.rateNum = 1;
    spec.rateDen = 2;
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "slow.avi", spec));
    CMciAvi* movie = NewMovie(0, 0, kSlow);
    ASSERT_NE(movie, nullptr);
    // One frame in two seconds is 500 thousandths of a frame a second. The four frames last eight
    // seconds, yet the duration reads 0, and so does the time while the pictures move on.
    EXPECT_EQ(movie->GetFrameRateThousandths(), 500);
    EXPECT_EQ(MovieDuration(movie), 0);
    MovieStart(movie);
    Run(2100);
    EXPECT_EQ(MovieGetTime(movie), 0);
    EXPECT_EQ(movie->GetCurrentFrame(), 1); // it still plays its pictures
    // Nothing is checked after this seek; it has only to come back for a movie that has no usable
    // time.
    MovieSetTime(movie, 1200);
    KillMovie(movie);
}

TEST_F(MovieTest, IntroPlaysToItsEndOrUntilAClick)
{
    testsupport::SMovieSpec spec = IndexedSpec(30); // two seconds
    // No engine runs yet, so there is no screen palette to read; a fixed colour takes the place of
    // IndexedSpec's callback.
    spec.picture = [](int) { return testsupport::FlatPicture(kW, kH, 200, 30, 30); };
    spec.sound = true;
    ASSERT_TRUE(testsupport::WriteTestMovie(data / "intro.avi", spec));
    // How long the program takes to reach the lab without an intro.
    uint64_t start = clock.Milliseconds();
    StartEngine({});
    // Starting the program moves the clock by itself, so this plain start is measured first and
    // the later times are compared with it.
    const uint64_t plain = clock.Milliseconds() - start;
    engine.reset();
    // To its end: its two seconds pass before the lab starts.
    start = clock.Milliseconds();
    StartEngine({}, "intro.avi");
    const uint64_t whole = clock.Milliseconds() - start;
    // The intro's 30 frames last 2000 ms. The limits leave 100 ms below and 500 ms above for the
    // size of the steps and the work around it.
    EXPECT_GE(whole, plain + 1900u);
    EXPECT_LT(whole, plain + 2500u);
    bool soundPlayed = false;
    // audio now points at the second engine's driver, so the log holds nothing from the plain
    // start.
    for (const auto& e : audio->Log())
        soundPlayed = soundPlayed || (e.started && e.voice == CMciAvi::kSoundVoice);
    EXPECT_TRUE(soundPlayed);
    EXPECT_TRUE(engine->GetMovieList()->IsEmpty());
    engine.reset();

    // A click waiting in the queue ends it at once.
    platform::Event press;
    press.kind = platform::EventKind::LButtonDown;
    press.x = 200;
    press.y = 200;
    // Posted before the start, so the click is already waiting when the intro begins.
    platform::PostEvent(press);
    start = clock.Milliseconds();
    StartEngine({}, "intro.avi");
    EXPECT_LT(clock.Milliseconds() - start, plain + 200u);
    // The click is used up by the intro and does not go on to the lab as a press on whatever lies
    // there.
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown));
    EXPECT_TRUE(engine->GetMovieList()->IsEmpty());
    engine.reset();

    // A damaged intro is skipped.
    testsupport::WriteText(data / "intro.avi", "not a movie at all");
    traces.clear();
    // StartEngine itself checks that the lab is reached, so a broken intro must not hold up the
    // start.
    StartEngine({}, "intro.avi");
    EXPECT_TRUE(Traced("NewMovie() failed!"));
}

// Opens the real intro file directly, with no engine or fixture, so its colours are checked as
// they are stored and not after matching to the screen.
TEST(ShippedIntro, IsOurMovieInTheBasePalettesColours)
{
    std::string why;
    auto movie = platform::MovieFile::Open(ZARAVI_TEST_DATA_DIR "/INTRO.AVI", &why);
    ASSERT_TRUE(movie) << why;
    EXPECT_EQ(movie->Width(), 400);
    EXPECT_EQ(movie->Height(), 300);
    EXPECT_EQ(movie->RateThousandths(), 15000);
    EXPECT_GE(movie->FrameCount(), 60);
    EXPECT_TRUE(movie->HasSound());
    // Every colour of its pictures is one of the palette's own.
    std::vector<std::array<int, 3>> colours;
    const std::string text = testsupport::ReadText(fs::path(ZARAVI_TEST_SOURCE_DIR) / "Content/Palettes/base.txt");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Cuts off a comment from the # on; a line without one is kept whole. Lines that do not
        // begin with four numbers are left out, and the index i is read only to get past it.
        std::istringstream words(line.substr(0, line.find('#')));
        int i, r, g, b;
        if (words >> i >> r >> g >> b)
            colours.push_back({r, g, b});
    }
    colours.push_back({0, 0, 0});
    // The first, middle and last frames stand for the whole movie, which keeps the test short.
    for (int64_t frame : {int64_t(0), movie->FrameCount() / 2, movie->FrameCount() - 1}) {
        std::vector<uint8_t> bgr;
        ASSERT_TRUE(movie->DecodeFrame(frame, bgr));
        int foreign = 0;
        for (size_t p = 0; p < bgr.size(); p += 3) {
            // Decoded pixels are three bytes, blue first, while the palette's triples are red
            // first, so the order is turned round here.
            const std::array<int, 3> c{bgr[p + 2], bgr[p + 1], bgr[p]};
            foreign += std::find(colours.begin(), colours.end(), c) == colours.end();
        }
        EXPECT_EQ(foreign, 0) << frame;
    }
    platform::PcmSound sound;
    ASSERT_TRUE(movie->DecodeSound(22050, sound));
    // At 22050 samples a second and 15 frames a second each frame has exactly 1470 samples, so the
    // sound must be just as long as the pictures: 60 frames would give 88200.
    EXPECT_EQ(sound.Frames(), size_t(movie->FrameCount()) * 22050 / 15);
}
