// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceCalls.h"
#include "Platform/Clock.h"
#include "Platform/MessageBox.h"
#include "Platform/Settings.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// An engine application that records what the engine asks of it.
class RecordingApp : public CCoreApp {
public:
    // Exit is called here and not left to the base destructor, because by then virtual calls such
    // as BeforeExit would no longer reach this class's overrides.
    ~RecordingApp() override { Exit(); }
    const char* GetShortName() override
    {
        // failWith picks what this call throws: 1 gives bad_alloc, 2 gives a runtime_error, and
        // any other value returns the name. That name is also the stem of the module files, as in
        // Zaravi0.res, so WriteEmptyModuleFile must use the same one.
        if (failWith == 1)
            throw std::bad_alloc();
        if (failWith == 2)
            throw std::runtime_error("something else");
        return "Zaravi";
    }
    const char* GetTitle() override { return "Test Lab"; }
    const char* GetVersion() override { return "1.01"; }
    void AfterInit() override { ++afterInits; }
    void BeforeExit() override { ++beforeExits; }
    // Module 1 is the home module; every other number gets no table. The table is borrowed, so
    // whoever sets it must keep it alive until Exit has run.
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? table : nullptr; }
    // Module 8 is used below as a file that is absent and module 9 as one that is there but
    // unreadable.
    bool IsOnDemandModule(int32_t module) const override { return module == 8 || module == 9; }
    void Quit() override { ++quits; }
    int16_t RunAdultSection() override { return 1; }
    bool GetUserNameAndPath(char*, int, char*, int) override { return false; }
    void GetScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }

    ModuleJumpTable* table = nullptr; // the home module's
    int failWith = 0;
    int afterInits = 0;
    int beforeExits = 0;
    int quits = 0;
};

// Answers message boxes from a script and keeps what they said.
class ScriptedBoxes {
public:
    // Installs itself as the message box handler for as long as it lives. The handler holds this
    // object's address, so the object must stay where it was built.
    explicit ScriptedBoxes(std::vector<platform::MessageAnswer> answers = {}) : mAnswers(std::move(answers))
    {
        mOld = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            shown.push_back(r.text);
            // Answers are used up in order, and once they run out each further box gets Cancel.
            // With {Ok, Cancel} the first box gets Ok and the second Cancel; with no script every
            // box is cancelled, which also ends a prompt that would ask again after Ok.
            if (mNext < mAnswers.size())
                return mAnswers[mNext++];
            return platform::MessageAnswer::Cancel;
        });
    }
    // Puts back the handler that was there before, so nested handlers must be undone in reverse
    // order of their setting.
    ~ScriptedBoxes() { platform::SetMessageBoxHandler(mOld); }
    std::vector<std::string> shown;

private:
    std::vector<platform::MessageAnswer> mAnswers;
    size_t mNext = 0;
    platform::MessageBoxHandler mOld;
};

// A module 0 file: the header the reader accepts, with an empty directory.
// An empty module file of that module.
void WriteEmptyModuleFile(const fs::path& folder, int module = 0)
{
    // An existing folder is no error here, so one test can put several modules into the same
    // folder.
    fs::create_directories(folder);
    const std::vector<uint8_t> bytes = resfile::CResFileWriter().Build();
    // The string is built from a pair of iterators, so zero bytes in the file image are kept and
    // do not cut it short.
    testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"),
                           std::string(bytes.begin(), bytes.end()));
}

// Gives each test its own user folders, temporary tree and application. The local folder is only
// named here, not created: a test decides which module files exist before it calls Init.
class CoreAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetLocalResourceFolder((tree / "local").string() + "/");
    }
    // Stores the configured resource path under the application's own engine key. It has to be
    // called before Init, which is when the path is searched.
    void SetRegistryPath(const std::string& path)
    {
        platform::Registry::User().SetString(app.EngineRegistryKey(), "Resource Path", path);
    }
    // The order of these three members matters: they are destroyed in reverse, so the
    // application's Exit, which may save preferences, runs while both sets of folders still exist.
    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    RecordingApp app;
};

} // namespace

// Each row puts module 0 in just one of the searched places and checks which folder the search
// settles on. In the last row the configured path has no file of its own, so the search goes on to
// the subfolder with the short name.
TEST_F(CoreAppTest, ModuleZeroIsSearchedLocalFolderThenPathThenPathWithShortName)
{
    struct Case {
        const char* where; // folder below the tree holding module 0
        const char* found; // the resource path the search ends with
    } cases[] = {
        {"local", "local/"},
        {"configured", "configured/"},
        {"configured/Zaravi", "configured/Zaravi/"},
    };
    for (const Case& c : cases) {
        // A new tree and application for each row, so that a file left by an earlier row cannot
        // satisfy the search.
        testsupport::TempFolder t;
        RecordingApp a;
        a.SetLocalResourceFolder((t / "local").string() + "/");
        WriteEmptyModuleFile(t / c.where);
        if (std::string(c.where) != "local")
            WriteEmptyModuleFile(t / "configured" / "elsewhere"); // not a place the search looks
        // No trailing separator: the engine adds one.
        platform::Registry::User().SetString(a.EngineRegistryKey(), "Resource Path", (t / "configured").string());
        a.Init();
        EXPECT_TRUE(a.IsInitComplete()) << c.where;
        // The path ends in a separator even though the registry value had none: "configured" comes
        // back as "configured/", and the third row as "configured/Zaravi/".
        EXPECT_EQ(a.GetResourcePath(), (t / c.found).string()) << c.where;
        EXPECT_TRUE(a.GetModuleResMgr(0)->IsOpen()) << c.where;
        EXPECT_EQ(a.quits, 0);
    }
}

// Both places hold a usable module 0, so only the search order decides the result.
TEST_F(CoreAppTest, LocalCopyWinsOverTheConfiguredPath)
{
    WriteEmptyModuleFile(tree / "local");
    WriteEmptyModuleFile(tree / "configured");
    SetRegistryPath((tree / "configured").string() + "/");
    app.Init();
    EXPECT_EQ(app.GetResourcePath(), (tree / "local").string() + "/");
}

// Runs two applications: the first has neither a registry value nor an ini entry and ends at the
// local folder, the second finds a path in the ini file.
TEST_F(CoreAppTest, EmptyRegistryPathFallsBackToTheIniFileWhoseDefaultIsTheLocalFolder)
{
    WriteEmptyModuleFile(tree / "local");
    app.Init();
    EXPECT_TRUE(app.IsInitComplete());
    EXPECT_FALSE(app.IsResourcePathFromIni());

    RecordingApp other;
    other.SetLocalResourceFolder((tree / "local").string() + "/");
    // The ini section is the application's title, not its short name. The path is written without
    // a trailing separator, and the check below expects one to be added.
    platform::IniFile::Named("BRIVEL.INI").WriteString("Test Lab", "Resource Path", (tree / "ini").c_str());
    WriteEmptyModuleFile(tree / "ini");
    // The local copy must go first, since it is searched before any configured path and would
    // otherwise be found again.
    fs::remove(tree / "local" / "Zaravi0.res");
    other.Init();
    EXPECT_TRUE(other.IsResourcePathFromIni());
    EXPECT_EQ(other.GetResourcePath(), (tree / "ini").string() + "/");
}

TEST_F(CoreAppTest, PreferenceStoreResourcePathDoesNotOverwriteTheEngines)
{
    // The store keeps "C:" under title\version; the engine must not read it.
    platform::Registry::User().SetString("Software\\Brivel\\Test Lab\\1.01", "Resource Path", "C:");
    WriteEmptyModuleFile(tree / "local");
    app.Init();
    EXPECT_TRUE(app.IsInitComplete());
    EXPECT_FALSE(app.IsResourcePathFromIni());
    // An empty result shows that Init also left the engine's key unwritten, so the store's value
    // was not copied across.
    EXPECT_EQ(platform::Registry::User().GetString(app.EngineRegistryKey(), "Resource Path"), std::nullopt);
}

// The handler itself puts the missing file in place before it answers Ok, as a user inserting a
// disc would. The first search fails, the box is shown once, and the second search succeeds.
TEST_F(CoreAppTest, OkAtTheDiscPromptSearchesAgainAndFindsTheFileNowThere)
{
    int asked = 0;
    auto old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        ++asked;
        EXPECT_EQ(r.buttons, platform::MessageButtons::OkCancel);
        WriteEmptyModuleFile(tree / "local");
        return platform::MessageAnswer::Ok;
    });
    app.Init();
    // The handler refers to locals of this test, so it is taken out before they go away; the
    // application lives on until after the test body.
    platform::SetMessageBoxHandler(old);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(app.IsInitComplete());
    EXPECT_EQ(app.quits, 0);
}

// A display port that keeps the areas marked for drawing.
class RecordingDisplay : public CCoreDisplayPort {
public:
    void InvalRect(const CRect16& rect) override { marked.push_back(rect); }
    std::vector<CRect16> marked;
};

// The prompt is raised directly, without Init. The handler samples the suspended flag while the
// box is up, which is the only moment the change can be seen from outside.
TEST_F(CoreAppTest, TheReadPromptHoldsTheScreenAndRedrawsItAfterOk)
{
    RecordingDisplay display;
    app.SetDisplayPort(&display);
    // The earlier state is remembered, not assumed, because the rule checked is that the prompt
    // restores whatever it found.
    const bool before = app.AreUpdatesSuspended();
    bool suspendedDuringBox = false;
    auto old = platform::SetMessageBoxHandler([&](const platform::MessageRequest&) {
        suspendedDuringBox = app.AreUpdatesSuspended();
        return platform::MessageAnswer::Ok;
    });
    // The cancelled state is kept outside the application object, so it is cleared here to keep an
    // earlier test's answer from deciding this one.
    resio::ResetPromptCancelled();
    EXPECT_EQ(resio::InsertCDPrompt(), 0);
    platform::SetMessageBoxHandler(old);
    // The display is a local and the application outlives it, so the port is cleared before the
    // test ends.
    app.SetDisplayPort(nullptr);
    EXPECT_TRUE(suspendedDuringBox);
    EXPECT_EQ(app.AreUpdatesSuspended(), before) << "the flag is put back as it was";
    // Exactly one mark for the whole screen is expected; the ASSERT also guards the index on the
    // next check.
    ASSERT_EQ(display.marked.size(), 1u);
    EXPECT_EQ(display.marked[0], kScreenRect);
}

// Nothing is written to the tree, so both searches fail: Ok leads to a second search and a second
// box, and Cancel there gives up with a single Quit. Init then returns normally and does not
// throw.
TEST_F(CoreAppTest, MissingModuleZeroIsAskedForUntilCancelThenQuits)
{
    {
        ScriptedBoxes boxes({platform::MessageAnswer::Ok, platform::MessageAnswer::Cancel});
        app.Init();
        EXPECT_FALSE(app.IsInitComplete());
        EXPECT_EQ(app.quits, 1);
        ASSERT_EQ(boxes.shown.size(), 2u);
        // The local folder was never created, so the text has to name the missing folder as well
        // as the file.
        EXPECT_NE(boxes.shown[0].find("folder " + (tree / "local").string() + " is missing, and its file Zaravi0.res"),
                  std::string::npos)
            << boxes.shown[0];
        EXPECT_NE(boxes.shown[0].find("Reinstalling the lab puts it back."), std::string::npos) << boxes.shown[0];
    }
    // The reason the program ends, for its exit status.
    EXPECT_NE(app.GetFailure().find("Zaravi0.res"), std::string::npos) << app.GetFailure();
    // The search ran without the module readers' own prompt.
    EXPECT_TRUE(resio::IsPromptEnabled());
    // A first paint after a given-up Init does not start the engine.
    app.SafePaint();
    EXPECT_FALSE(app.IsRunning());
    EXPECT_EQ(app.afterInits, 0);
}

TEST_F(CoreAppTest, OpenModuleResFilePromptsWithTheFileNameAndCancelEndsTheRun)
{
    WriteEmptyModuleFile(tree / "local");
    app.Init();
    ScriptedBoxes boxes({platform::MessageAnswer::Ok, platform::MessageAnswer::Cancel});
    // With false as the second argument a missing file is just a false result, and no box appears.
    EXPECT_FALSE(app.OpenModuleResFile(7, false));
    EXPECT_TRUE(boxes.shown.empty());
    // With true the file is asked for: Ok tries again and fails, then Cancel calls Quit and leaves
    // by exception, so no result comes back.
    EXPECT_THROW(app.OpenModuleResFile(7, true), CCorExceptionExit);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[0].find("Zaravi7.res"), std::string::npos);
    // A leftover %1 would mean the file name was not filled into the message text.
    EXPECT_EQ(boxes.shown[0].find("%1"), std::string::npos);
    EXPECT_EQ(app.quits, 1);
    EXPECT_NE(app.GetFailure().find("Zaravi7.res"), std::string::npos) << app.GetFailure();
}

// Ids a data file holds may name a module the program never had: every
// way an id is looked up opens that module's file without the "missing"
// prompt, so nothing is asked, nothing quits, and the id names nothing.
TEST_F(CoreAppTest, AnIdOfAModuleWithoutAFileNeverBringsThePrompt)
{
    WriteEmptyModuleFile(tree / "local");
    app.Init();
    ScriptedBoxes boxes;
    // Each entry wraps one lookup so that true means "found something", whatever the function's
    // own result is. ResolveResourceId, for instance, hands back the same id when there is nothing
    // to map it to, so the wrapper compares the two.
    const struct {
        const char* name;
        bool (*lookUp)(int16_t id);
    } calls[] = {
        {"ResolveResourceId", [](int16_t id) { return ResolveResourceId(id, restag::kSPR) != id; }},
        {"ResourceExists", [](int16_t id) { return ResourceExists(restag::kSPR, id); }},
        {"GetResourceSize", [](int16_t id) { return GetResourceSize(restag::kSND, id) != 0; }},
        {"LoadResourceCopy", [](int16_t id) { return LoadResourceCopy(restag::kIST, id) != nullptr; }},
        {"GetIndString",
         [](int16_t id) {
             // The buffer starts uninitialised, so this check relies on GetIndString writing an
             // empty string when it finds nothing.
             char text[kIndStringBufferSize];
             GetIndString(text, id, 1);
             return text[0] != '\0';
         }},
        {"OwnResourceExists", [](int16_t id) { return OwnResourceExists(restag::kPNT, id); }},
    };
    // The thousands of an id give its module: 13000 belongs to module 13 and 28000 to module 28,
    // and neither has a file here.
    for (const auto& call : calls)
        for (const int16_t id : {int16_t{13000}, int16_t{28000}}) {
            // Starts as true so that a lookup that throws before assigning also fails the second
            // check.
            bool found = true;
            EXPECT_NO_THROW(found = call.lookUp(id)) << call.name << " " << id;
            EXPECT_FALSE(found) << call.name << " " << id;
        }
    // The streamed text is evaluated only when the check fails, and then the list is not empty, so
    // front() is valid.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    EXPECT_EQ(app.quits, 0);
    // The module's own entry still asks for its file.
    EXPECT_THROW(app.OpenModuleResFile(13, true), CCorExceptionExit);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("Zaravi13.res"), std::string::npos);
}

// A file found damaged is named, with its folder, once a run, and the alert
// has only OK: nothing ends for it.
TEST_F(CoreAppTest, ADamagedModuleFileIsNamedOnceARun)
{
    WriteEmptyModuleFile(tree / "local");
    WriteEmptyModuleFile(tree / "local", 2);
    app.Init();
    std::vector<platform::MessageRequest> requests;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        requests.push_back(r);
        return platform::MessageAnswer::Cancel;
    });
    // Ids 2200 and 2201 belong to module 2, whose file is blamed for naming resources of modules
    // 13 and 28. The first call raises the alert; the second call and the explicit report for
    // module 2 stay silent, and module 0 then gets its own. That makes two boxes from four calls.
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSPR, 13000, 2200));
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSPR, 28000, 2201));
    app.ReportDamagedModuleFile(2);
    app.ReportDamagedModuleFile(0);
    platform::SetMessageBoxHandler(old);
    ASSERT_EQ(requests.size(), 2u);
    const std::string folder = (tree / "local").string();
    EXPECT_NE(requests[0].text.find("Zaravi2.res in the folder " + folder + " is damaged"), std::string::npos)
        << requests[0].text;
    EXPECT_NE(requests[1].text.find("Zaravi0.res in the folder " + folder + " is damaged"), std::string::npos)
        << requests[1].text;
    EXPECT_NE(requests[0].errorLine.find("Zaravi2.res"), std::string::npos);
    for (const platform::MessageRequest& r : requests)
        EXPECT_EQ(r.buttons, platform::MessageButtons::Ok);
    // The file that held the bad id is named, not the module the id points to.
    EXPECT_EQ(requests[0].text.find("Zaravi13"), std::string::npos);
    EXPECT_EQ(app.quits, 0);
}

// An id read out of module 2's file names a picture of an on-demand module
// (8 and 9 here) whose file cannot be opened: the alert names that file,
// missing (8) or damaged (9, there but unreadable), and not the file the
// id was read from; once a run each, with OK alone, and without the prompt.
// An id of a module the program never had still names the reading file.
TEST_F(CoreAppTest, AnOnDemandFileThatCannotBeOpenedIsNamedForTheIdsThatNeedIt)
{
    WriteEmptyModuleFile(tree / "local");
    WriteEmptyModuleFile(tree / "local", 2);
    // The file exists but its content is no module file, so module 9 counts as damaged where
    // module 8 counts as missing.
    testsupport::WriteText(tree / "local" / "Zaravi9.res", "not a module file");
    app.Init();
    std::vector<platform::MessageRequest> requests;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        requests.push_back(r);
        return platform::MessageAnswer::Cancel;
    });
    // Four calls give three alerts. 8100 reports Zaravi8.res as missing, 8101 needs the same file
    // and adds nothing, 9100 reports Zaravi9.res as damaged, and 13000 is no on-demand id, so the
    // blame falls on Zaravi2.res, which held it.
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSPR, 8100, 2200));
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSND, 8101, 2201));
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSPR, 9100, 2200));
    EXPECT_FALSE(OwnResourceNamedBy(restag::kSPR, 13000, 2200));
    platform::SetMessageBoxHandler(old);
    ASSERT_EQ(requests.size(), 3u);
    const std::string folder = (tree / "local").string();
    EXPECT_EQ(requests[0].text, "The lab's file Zaravi8.res is missing from the folder " + folder +
                                    ": some of its pictures or sounds are left out.\nReinstalling the lab puts it back.");
    EXPECT_NE(requests[0].errorLine.find("Zaravi8.res is missing from the folder " + folder), std::string::npos)
        << requests[0].errorLine;
    EXPECT_NE(requests[1].text.find("Zaravi9.res in the folder " + folder + " is damaged"), std::string::npos)
        << requests[1].text;
    EXPECT_NE(requests[2].text.find("Zaravi2.res in the folder " + folder + " is damaged"), std::string::npos)
        << requests[2].text;
    // Only the first two alerts are checked, because the third is meant to name Zaravi2.res.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(requests[i].text.find("Zaravi2.res"), std::string::npos) << requests[i].text;
    for (const platform::MessageRequest& r : requests)
        EXPECT_EQ(r.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(app.quits, 0);
}

// Follows one whole run: SafeInit prepares, the first SafePaint starts, SafeExit ends. Each step
// is then asked for again, and the counters show that the hooks ran only once.
TEST_F(CoreAppTest, StartAndExitRunOnceWhateverAsksForThem)
{
    WriteEmptyModuleFile(tree / "local");
    WriteEmptyModuleFile(tree / "local", 1);
    app.SafeInit();
    EXPECT_FALSE(app.IsRunning());
    app.SafePaint(); // the first paint starts the engine
    EXPECT_TRUE(app.IsRunning());
    app.SafePaint();
    EXPECT_EQ(app.afterInits, 1);
    EXPECT_EQ(app.GetCurrentModule(), 1);
    app.SafeExit();
    EXPECT_FALSE(app.IsRunning());
    // Exit closes the module files too, so a resource manager must not be used after it.
    EXPECT_FALSE(app.GetModuleResMgr(0)->IsOpen());
    app.SafeExit();
    app.Exit();
    EXPECT_EQ(app.beforeExits, 1);
    // The preference file was saved on the way out.
    const fs::path prefs = fs::path(app.GetUserPrefs().PrefsFolder()) / app.GetUserPrefs().PrefsFileName();
    // file_size throws when the file is absent, so this one check covers both that the file was
    // saved and that it has its full length.
    EXPECT_EQ(fs::file_size(prefs), 318u) << prefs;
}

TEST_F(CoreAppTest, ExitWithoutAStartedEngineDoesNothing)
{
    app.Exit();
    EXPECT_EQ(app.beforeExits, 0);
}

// The failure comes from GetShortName, which SafeInit reaches. The entry point turns either kind
// of exception into one message box followed by the exit exception, so callers have a single type
// to catch.
TEST_F(CoreAppTest, FailuresInsideAnEntryPointAreReportedOnceAndEndInTheExitException)
{
    struct Case {
        int failWith;
        const char* message;
    } cases[] = {{1, "Out of Memory Error."}, {2, "UNHANDELED EXCEPTION IN TRELLIS!"}};
    for (const Case& c : cases) {
        RecordingApp a;
        a.failWith = c.failWith;
        ScriptedBoxes boxes;
        EXPECT_THROW(a.SafeInit(), CCorExceptionExit);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.failWith;
        // rfind with position 0 matches only at the start of the text, so the box may carry more
        // after the message.
        EXPECT_EQ(boxes.shown[0].rfind(c.message, 0), 0u) << boxes.shown[0];
        EXPECT_TRUE(a.AreUpdatesSuspended());
        EXPECT_FALSE(a.IsRunning());
    }
}

// The home module's handlers each read a module file that has gone (the
// disc taken out): the read asks for the disc, and the user cancels.
void ReadFromAGoneDisc() { resio::InsertCDPrompt(); }
// The returns in this handler and the next are there for the signature; on Cancel the prompt
// throws before they are reached.
int32_t KeyReadsFromAGoneDisc(int16_t)
{
    ReadFromAGoneDisc();
    return 0;
}
int16_t ClickReadsFromAGoneDisc(CPoint16)
{
    ReadFromAGoneDisc();
    return 0;
}

// Cancelling the read prompt inside a handler throws the exit exception, and the entry point must
// let it through. Were it treated like other failures, a second box would follow the prompt.
TEST_F(CoreAppTest, ExitExceptionPassesThroughTheEntryPointsUnreported)
{
    platform::SteppedClock clock(100000);
    platform::ScopedClock scoped(clock);
    // The table is a local that the application only points to, which is why the engine is shut
    // down by hand at the end of the test.
    ModuleJumpTable home;
    home.tick = &ReadFromAGoneDisc;
    home.key = &KeyReadsFromAGoneDisc;
    home.click = &ClickReadsFromAGoneDisc;
    app.table = &home;
    WriteEmptyModuleFile(tree / "local");
    // An empty module file has the same content for any module number, so a copy of module 0's
    // file serves as module 1.
    fs::copy_file(tree / "local" / "Zaravi0.res", tree / "local" / "Zaravi1.res");
    app.SafeInit();
    app.SafePaint();
    // The handlers are reached only through a started engine, so there is no point in going on
    // without one.
    ASSERT_TRUE(app.IsRunning());
    struct Case {
        const char* entry;
        bool engineCancelAction; // false: none installed, the prompt throws its own
    } cases[] = {{"tick", true}, {"key", true}, {"click", true}, {"tick", false}};
    for (const Case& c : cases) {
        ScriptedBoxes boxes; // every box answers Cancel
        // Every row ends with a cancelled prompt, so that state is cleared before the next row
        // begins.
        resio::ResetPromptCancelled();
        resio::CancelAction engines;
        if (!c.engineCancelAction)
            engines = resio::SetCancelAction({});
        // Made a std::string so that the comparisons below compare the text and not the pointers.
        const std::string entry = c.entry;
        // Time is moved on before each call, so that no entry point sees the same clock value as
        // the one before.
        clock.Advance(17);
        try {
            if (entry == "tick")
                app.SafeTick();
            else if (entry == "key")
                app.SafeKeyDown('K');
            else
                app.SafeMouseDownAt(CPoint16(5, 5));
            ADD_FAILURE() << c.entry << ": the entry point returned";
        } catch (const CCorExceptionExit&) {
        } catch (...) {
            ADD_FAILURE() << c.entry << ": something other than the exit exception left the entry point";
        }
        if (!c.engineCancelAction)
            resio::SetCancelAction(engines);
        // The prompt itself, and no failure report after it.
        ASSERT_EQ(boxes.shown.size(), 1u) << c.entry;
        EXPECT_NE(boxes.shown[0].find("The lab could not read one of its files."), std::string::npos) << boxes.shown[0];
        EXPECT_NE(app.GetFailure().find("cancelled"), std::string::npos) << app.GetFailure();
    }
    // The cancelled state is not part of the fixture, so it is cleared here to keep it from
    // reaching later tests.
    resio::ResetPromptCancelled();
    app.Exit(); // while the home module's table is still there
    app.table = nullptr;
}

TEST_F(CoreAppTest, WaveFormatFollowsRateAndBits)
{
    SCoreWaveFormat f;
    app.GetWaveFormat(&f);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 1);
    // The remaining values follow from the rate and the bits: one channel of 8 bits is 1 byte per
    // block, and 11050 blocks a second give 11050 bytes a second.
    EXPECT_EQ(f.samplesPerSec, 11050u);
    EXPECT_EQ(f.blockAlign, 1);
    EXPECT_EQ(f.avgBytesPerSec, 11050u);
    EXPECT_EQ(f.bitsPerSample, 8);
}

// The top bit of the version separates NT (clear) from the others (set), and the lowest byte is
// the major version. With the top bit set, 3 means Win32s and 4 means Windows 95; 0x00000A03 also
// has major version 3, but its top bit is clear, so it is NT.
TEST(CSysInfo, VersionTests)
{
    struct Case {
        uint32_t version;
        bool nt, win32s, win95;
    } cases[] = {
        {0x00000004u, true, false, false},
        {0x80000003u, false, true, false},
        {0x80000004u, false, false, true},
        {0x00000A03u, true, false, false},
    };
    for (const Case& c : cases) {
        CSysInfo s(c.version);
        EXPECT_EQ(s.IsWinNT(), c.nt) << std::hex << c.version;
        EXPECT_EQ(s.IsWin32s(), c.win32s) << std::hex << c.version;
        EXPECT_EQ(s.IsWin95(), c.win95) << std::hex << c.version;
    }
    // Without a version argument the object answers as NT.
    EXPECT_TRUE(CSysInfo().IsWinNT());
}
