// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbox: rectangles, decimal text, byte copies, sprite sizes, the
// preference folder, key-to-character translation and the error alert's text.
#include "Engine/Core/Toolbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ErrorAlert.h"
#include "Engine/Core/ResFileFormat.h"
#include "Platform/KeyboardState.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Support/PlainApp.h"
#include "RscTestSprites.h"
#include "Support/TempFolder.h"

namespace {

using platform::VirtualKey;

TEST(ToolboxRect, PointsOnEveryEdgeAreInside)
{
    // Both corners belong to the rectangle, so one whose corners coincide still holds a single
    // point. In the table below, x = 10 is inside a right edge of 10 and x = 11 is outside.
    const CRect16 dot(10, 20, 10, 20);
    EXPECT_EQ(PtInShortRect(10, 20, &dot), 1);
    const CRect16 r(0, 0, 10, 5);
    struct {
        int16_t x, y, inside;
    } cases[] = {{0, 0, 1}, {10, 5, 1}, {10, 0, 1}, {11, 0, 0}, {-1, 2, 0}, {5, 6, 0}, {5, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PtInShortRect(c.x, c.y, &r), c.inside) << c.x << "," << c.y;
}

TEST(ToolboxRect, OffsetInflateAndCenter)
{
    CRect16 r(0, 0, 10, 10);
    // The amount applies to every side, and a negative one shrinks: -1 turns 0..10 into 1..9, and
    // 3 then widens that to -2..12.
    InflateShortRect(&r, -1);
    EXPECT_EQ(r, CRect16(1, 1, 9, 9));
    InflateShortRect(&r, 3);
    EXPECT_EQ(r, CRect16(-2, -2, 12, 12));
    // The call returns the pointer it was given. Both x values move by 5 and both y values by -3,
    // so the size stays 14 by 14.
    EXPECT_EQ(OffsetShortRect(&r, 5, -3), &r);
    EXPECT_EQ(r, CRect16(3, -5, 17, 9));

    // Centring ignores the old position and keeps the size. The middle is (320, 240): a width of
    // 100 puts the left edge at 320 - 50 = 270, and a height of 50 puts the top at 240 - 25 = 215.
    CRect16 c(5, 5, 105, 55);
    CenterRectOnScreen(&c);
    EXPECT_EQ(c, CRect16(270, 215, 370, 265));
    // Half of an odd size is rounded down: 101 >> 1 is 50, so the left edge stays at 270 and the
    // extra pixel goes to the right edge, 371.
    CRect16 odd(0, 0, 101, 51);
    CenterRectOnScreen(&odd);
    EXPECT_EQ(odd, CRect16(270, 215, 371, 266));
    CRect16 inverted(0, 0, -3, -3); // an arithmetic shift: -3 >> 1 is -2
    CenterRectOnScreen(&inverted);
    // Subtracting -2 moves the left edge to 322, and adding the width of -3 gives 319. Division
    // would have truncated to -1 and given 321.
    EXPECT_EQ(inverted, CRect16(322, 242, 319, 239));
}

TEST(ToolboxText, IntToDecimalString)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {-7, "-7"}, {4096, "4096"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& [value, text] : cases) {
        // INT32_MIN needs 11 characters and a terminator, exactly these 12 bytes. Filling them
        // with 'x' first makes a missing terminator show.
        char out[12];
        std::memset(out, 'x', sizeof out);
        IntToDecimalString(value, out);
        EXPECT_STREQ(out, text);
    }
}

TEST(ToolboxMemory, CopyBytesCopiesOverlapsAsThroughABuffer)
{
    uint8_t up[12], down[12];
    std::iota(up, up + 12, uint8_t{0});
    std::iota(down, down + 12, uint8_t{0});
    // The source comes first and the destination second. Copying this overlap byte by byte from
    // the front would repeat 0, 1 all the way up, while the next call overlaps the other way.
    CopyBytes(up, up + 2, 8);
    CopyBytes(down + 2, down, 8);
    const uint8_t expectedUp[12] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11};
    const uint8_t expectedDown[12] = {2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11};
    EXPECT_EQ(std::memcmp(up, expectedUp, 12), 0);
    EXPECT_EQ(std::memcmp(down, expectedDown, 12), 0);
    // A count of zero must leave the destination alone; the two arrays differ by now, so a stray
    // copy would show.
    CopyBytes(up, down, 0);
    EXPECT_EQ(std::memcmp(down, expectedDown, 12), 0);
}

TEST(ToolboxSprites, SizesComeFromTheSpriteTable)
{
    // 100 is also the first id the fake table hands out below, so the same id gives 0 until a
    // table is installed.
    EXPECT_EQ(GetSpriteWidth(100), 0) << "no sprite table";
    rsctest::FakeSprites sprites;
    // A width of 13 is padded to rows of 16 bytes, so the expected 13 proves that the width is
    // reported and not the row length.
    const int16_t id = sprites.MakePattern(13, 7, 0);
    EXPECT_EQ(GetSpriteWidth(id), 13);
    EXPECT_EQ(GetSpriteHeight(id), 7);
    EXPECT_EQ(GetSpriteWidth(2), 0);
    EXPECT_EQ(GetSpriteHeight(-5), 0);
}

TEST(ToolboxPrefs, GetUserPrefsPathIsTheEnginesPreferenceFolderWhenItFits)
{
    // The old text must be gone after a failed call too, so a caller who ignores the result finds
    // an empty string, not a leftover path.
    char out[512] = "stale";
    EXPECT_EQ(GetUserPrefsPath(out, sizeof out), 0) << "no engine";
    EXPECT_STREQ(out, "");
    testsupport::ScopedUserFolders folders;
    coretest::PlainApp app;
    const std::string folder = app.GetUserPrefs().PrefsFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(GetUserPrefsPath(out, sizeof out), 1);
    EXPECT_EQ(out, folder);
    // Six bytes hold "stale" and its terminator but not the folder name. The call fails and
    // empties the buffer instead of cutting the name.
    char small[6] = "stale";
    EXPECT_EQ(GetUserPrefsPath(small, sizeof small), 0) << "a cut folder name would name another folder";
    EXPECT_STREQ(small, "");
    EXPECT_EQ(GetUserPrefsPath(nullptr, 10), 0);
}

// ---- keys ----

struct KeyCase {
    int key;
    int16_t keypad;
    int16_t del;
    bool shift, caps, num;
    int32_t expected;
};

// Key and lock states belong to the platform layer, not to a test object, so they outlive a test.
// TearDown clears them to keep one test's Shift or Num Lock out of the next.
class ToolboxKeys : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::ReleaseAllKeys();
        platform::SetLockKeys(false, false);
    }
    int32_t Char(const KeyCase& c)
    {
        // Releasing everything first makes each row independent of the one before it; Shift and
        // the lock keys are then set from the row alone.
        platform::ReleaseAllKeys();
        platform::SetKeyDown(platform::kVkLShift, c.shift);
        platform::SetLockKeys(c.caps, c.num);
        return VirtualKeyToChar(c.key, c.keypad, c.del);
    }
};

TEST_F(ToolboxKeys, VirtualKeyToChar)
{
    using namespace platform;
    const int kNumpad7 = kVkNumpad0 + 7;
    // Shift and Caps Lock cancel each other on letters, and Caps Lock alone also shifts the digit
    // row, so 2 becomes '@'. The period key yields 190, its own key code, instead of a character.
    // The two flags act separately: Delete gives 127 when del is set, whatever keypad says, while
    // the decimal key with Num Lock off depends on keypad.
    const KeyCase cases[] = {
        // key          keypad del  shift  caps   num    character
        {kVkA,          0, 0, false, false, false, 'a'},
        {kVkA,          0, 0, true,  true,  false, 'a'},
        {kVkA,          0, 0, false, true,  false, 'A'},
        {kVkA + 25,     0, 0, true,  false, false, 'Z'},
        {kVk0 + 2,      0, 0, false, false, false, '2'},
        {kVk0 + 2,      0, 0, false, true,  false, '@'},
        {kVk0 + 2,      0, 0, true,  false, false, '@'},
        {kVk0 + 9,      0, 0, true,  false, false, '('},
        {kVkOem7,       0, 0, true,  false, false, '"'},
        {kVkOem7,       0, 0, false, false, false, '\''},
        {kVkOem2,       0, 0, true,  false, false, '?'},
        {kVkOem5,       0, 0, false, false, false, '\\'},
        {kVkOem3,       0, 0, true,  false, false, '~'},
        {kVkOemMinus,   0, 0, true,  false, false, '_'},
        {kVkOemPeriod,  0, 0, false, false, false, 190},
        {kVkOemPeriod,  1, 1, true,  false, false, 190},
        {kVkSpace,      0, 0, false, false, false, ' '},
        {kVkReturn,     1, 1, false, false, false, '\r'},
        {kVkBack,       1, 1, false, false, false, '\b'},
        {kVkF1,         0, 0, false, false, false, 0},
        // The keypad with Num Lock on gives digits either way.
        {kNumpad7,      0, 0, false, false, true,  '7'},
        {kNumpad7,      1, 1, false, false, true,  '7'},
        {kVkDecimal,    0, 0, false, false, true,  '.'},
        {kVkMultiply,   0, 0, false, false, true,  '*'},
        {kVkDivide,     0, 0, false, false, true,  '/'},
        // With Num Lock off only the text entries' keypad gives digits.
        {kNumpad7,      0, 0, false, false, false, 0},
        {kNumpad7,      1, 1, false, false, false, '7'},
        {kVkNumpad0 + 5, 1, 1, false, false, false, '5'},
        {kVkNumpad0,    1, 1, false, false, false, '0'},
        {kVkDecimal,    1, 1, false, false, false, '.'},
        {kVkDecimal,    0, 1, false, false, false, 0},
        {kVkMultiply,   0, 0, false, false, false, 0},
        {kVkSubtract,   1, 0, false, false, false, '-'},
        {kVkAdd,        1, 0, false, false, true,  '+'},
        // The navigation keys beside the keypad are extended keys.
        {kVkHome,       1, 1, false, false, false, 0},
        {kVkDelete,     1, 1, false, false, false, 127},
        {kVkDelete,     0, 1, false, false, true,  127},
        {kVkDelete,     1, 0, false, false, false, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(Char(c), c.expected) << "key 0x" << std::hex << c.key << " keypad " << c.keypad << " delete "
                                       << c.del << " shift " << c.shift << " caps " << c.caps << " num "
                                       << c.num;
}

TEST_F(ToolboxKeys, TypedCharOfKeyPrefersWhatTheWindowSystemTyped)
{
    using namespace platform;
    // A typed character wins if the key asked about is the message's own key. Otherwise the key
    // map answers, except that Ctrl or Alt held with nothing typed gives 0. AltGr appears as Ctrl
    // and Alt together, so a character typed with it has to win over that rule.
    struct Case {
        int messageKey;   // the key message being handled (-1: none)
        int typed;        // what the window system typed with it
        int key;          // the key asked about
        bool control, alt, shift;
        int32_t expected;
    } cases[] = {
        {-1,    0,    kVkA,      false, false, false, 'a'},  // no message: the key map
        {-1,    0,    kVkA,      false, false, true,  'A'},
        {kVkA,  0xE4, kVkA,      false, false, false, 0xE4}, // the layout's character
        {kVkA,  0xE4, kVkA + 1,  false, false, false, 'b'},  // another key: the key map
        {kVkA,  0,    kVkA,      false, false, false, 'a'},  // typed nothing: the key map
        {kVkA,  0,    kVkA,      true,  false, false, 0},    // Ctrl+A types nothing
        {kVkA,  0,    kVkA,      false, true,  false, 0},
        {kVkA,  '@',  kVkA,      true,  true,  false, '@'},  // AltGr typed it
        {0,     0xFC, 0,         false, false, false, 0xFC}, // text without a key
        {0,     0,    0,         false, false, false, 0},
        {kVkDelete, 0, kVkDelete, false, false, false, 127},
    };
    for (const Case& c : cases) {
        ReleaseAllKeys();
        SetKeyDown(kVkLControl, c.control);
        SetKeyDown(kVkLMenu, c.alt);
        SetKeyDown(kVkLShift, c.shift);
        // Key 0 is a real case, text that arrives without a key, so -1 marks the rows with no
        // message at all. The scope lasts until the end of this branch, which is why the check
        // sits inside it.
        if (c.messageKey >= 0) {
            const KeyMessageScope message(c.messageKey, c.typed);
            EXPECT_EQ(TypedCharOfKey(c.key), c.expected) << "message " << c.messageKey << " key " << c.key;
        } else {
            EXPECT_EQ(TypedCharOfKey(c.key), c.expected) << "key " << c.key;
        }
    }
    // Scopes nest: the inner key's message ends with it.
    ReleaseAllKeys();
    {
        const KeyMessageScope outer(kVkA, 0xE0);
        {
            const KeyMessageScope inner(kVkA, 0xE1);
            EXPECT_EQ(TypedCharOfKey(kVkA), 0xE1);
        }
        EXPECT_EQ(TypedCharOfKey(kVkA), 0xE0);
    }
    // With both scopes gone no message is being handled, so the answer comes from the key map
    // again.
    EXPECT_EQ(TypedCharOfKey(kVkA), 'a');
}

// ---- the error alert ----

std::vector<uint8_t> Ist(const std::vector<std::string>& strings) { return resfile::EncodeStringList(strings); }

class ToolboxAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lists go into a real module 0 resource file that the host then opens, so the alert
        // text is looked up the same way as from a file on disk.
        resfile::CResFileWriter writer;
        writer.Add(restag::kIST, 984, Ist({"the lab could not be read", "the lab could not be written", "w3"}));
        writer.Add(restag::kIST, 985, Ist({"Open", "Save", "Snapshot", "Import"}));
        // This string is longer than the 255 characters that the alert text can take from a list
        // entry.
        writer.Add(restag::kIST, 986, Ist({std::string(400, 'x')}));
        writer.Add(restag::kIST, 988, Ist({"The disk is full"}));
        const std::vector<uint8_t> bytes = writer.Build();
        testsupport::WriteText(folder / "Zaravi0.res", std::string(bytes.begin(), bytes.end()));
        host.SetResourcePath(folder.Path().string() + "/");
        host.SetCurrentModule(0);
        ASSERT_TRUE(host.OpenModuleResFile(0, false));
    }
    // Members are destroyed in reverse order, so the host goes before the folder holding its open
    // file.
    testsupport::TempFolder folder;
    CResourceHost host;
};

TEST_F(ToolboxAlert, TextTable)
{
    // Code 13 takes its text from list 988 and ignores the valid entry "w3" that the row names. A
    // missing list or an index past the end leaves that part empty but keeps the punctuation.
    // Index 0 gives the first entry, as 1 does, and the 400-character string is cut to 255.
    struct {
        int16_t code, whatList, whatIndex, whereList, whereIndex;
        std::string text;
    } cases[] = {
        {5, 984, 2, 985, 3, "Error: 5.   At: Snapshot.  the lab could not be written."},
        {13, 984, 3, 985, 4, "Error: 13.   At: Import.  The disk is full."},
        {-20, 984, 1, 985, 1, "Error: -20.   At: Open.  the lab could not be read."},
        {7, 0, 1, 987, 1, "Error: 7.   At: .  ."}, // no list, and a list that is not there
        {2, 984, 9, 985, 0, "Error: 2.   At: Open.  ."},
        {1, 986, 1, 0, 0, "Error: 1.   At: .  " + std::string(255, 'x') + "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeErrorAlertText(c.code, c.whatList, c.whatIndex, c.whereList, c.whereIndex), c.text);
}

TEST_F(ToolboxAlert, ShowsOnlyTheOkButton)
{
    std::vector<platform::MessageRequest> shown;
    // The handler records the request and answers at once, so no real box waits for a person.
    auto old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        shown.push_back(r);
        return platform::MessageAnswer::Ok;
    });
    ShowErrorAlert(13, 984, 3, 985, 4, 0);
    // The old handler goes back before the checks, because a failing ASSERT leaves the function
    // and the lambda refers to the local vector.
    platform::SetMessageBoxHandler(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error: 13.   At: Import.  The disk is full.");
    EXPECT_EQ(shown[0].buttons, platform::MessageButtons::Ok);
}

} // namespace
