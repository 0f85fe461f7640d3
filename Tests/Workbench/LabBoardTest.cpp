// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's board of holes: snapping, the hole nodes and their markers,
// the solutions reaching the parts, clearing, the rendered picture and the
// slides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "LabEngine.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Workbench/ConnectorLayer.h"
#include "Support/TestBoard.h"
#include "Visual/InventoryItem.h"

namespace {

using testsupport::TestResistorPart;

// Index of a pixel of a picture.
uint8_t PixelOf(int16_t picture, int x, int y)
{
    // The bits are held only between GetSpriteBits and ReleaseSpriteBits, so the byte is copied
    // out before the two calls that undo the lock in reverse order. Rows are stepped by
    // GetSpriteRowBytes, not by the width, because a row may be stored wider than it shows.
    // Nothing checks x and y: the caller keeps them inside the picture.
    LockSprite(picture);
    const uint8_t* bits = GetSpriteBits(picture);
    const uint8_t value = bits[static_cast<size_t>(y) * GetSpriteRowBytes(picture) + x];
    ReleaseSpriteBits(picture);
    UnlockSprite(picture);
    return value;
}

CPoint16 Corner(const CRect16& r) { return CPoint16(r.left, r.top); }

CPoint16 SizeOf(int16_t picture)
{
    // Both start at zero, so a size that is not filled in reads as empty. A loop over an empty
    // marker compares no pixel at all.
    int16_t w = 0, h = 0;
    GetSpriteSize(picture, &w, &h);
    return CPoint16(w, h);
}

// Whether the marker picture shows at the hole in the board's marker layer.
bool ShowsMarker(CircuitBoard* board, CircuitBoardPosition hole, int16_t marker)
{
    const int16_t layer = board->GetConnectorLayer()->GetResourceId();
    // HoleToPoint gives a point on the screen, while the layer's pixels count from the board's own
    // corner, so the corner is taken off again.
    const CPoint16 at = board->HoleToPoint(hole) + kHoleImageOffset - Corner(board->GetFrameRect());
    const CPoint16 size = SizeOf(marker);
    // Index 0 pixels of the marker are compared too, so remains of another marker around its shape
    // also make this false.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (PixelOf(layer, at.x + x, at.y + y) != PixelOf(marker, x, y))
                return false;
    return true;
}

// Tells whether a hole has no marker by looking for index 0, the empty pixel of the layer, over
// the area the connected marker would cover. Pixels outside that area are not looked at.
bool MarkerAreaEmpty(CircuitBoard* board, CircuitBoardPosition hole)
{
    const int16_t layer = board->GetConnectorLayer()->GetResourceId();
    const CPoint16 at = board->HoleToPoint(hole) + kHoleImageOffset - Corner(board->GetFrameRect());
    const CPoint16 size = SizeOf(kHoleConnectedImage);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (PixelOf(layer, at.x + x, at.y + y) != 0)
                return false;
    return true;
}

using LabBoard = wbtest::LabEngine;

// Holes are 15 pixels apart, so a point belongs to the hole at most 7 pixels away on each axis,
// and the 8th pixel is already nearer to the next one. The first row and column catch one pixel
// less on their outer side: 6 left of column 0 still snaps, 7 does not, though 7 left of column 4
// does.
TEST_F(LabBoard, SnapsPointsNearAHoleToIt)
{
    struct Case {
        const char* what;
        CircuitBoardPosition near;
        CPoint16 offset;
        CircuitBoardPosition expected; // kNoPosition: no hole
    } cases[] = {
        {"on the hole", {3, 4}, {0, 0}, {3, 4}},
        {"7 right and 7 down", {3, 4}, {7, 7}, {3, 4}},
        {"8 right goes to the next column", {3, 4}, {8, 0}, {3, 5}},
        {"8 down goes to the next row", {3, 4}, {0, 8}, {4, 4}},
        {"7 left and 7 up", {3, 4}, {-7, -7}, {3, 4}},
        {"6 left of the first hole", {0, 0}, {-6, 0}, {0, 0}},
        {"6 above the first hole", {0, 0}, {0, -6}, {0, 0}},
        {"7 left of the first hole", {0, 0}, {-7, 0}, kNoPosition},
        {"7 above the first hole", {0, 0}, {0, -7}, kNoPosition},
    };
    for (const Case& c : cases) {
        // Starts on a hole that no case expects, so the checks below show that SnapToHole writes
        // the position both when it finds a hole and when it answers kNoPosition.
        CircuitBoardPosition hole{9, 9};
        const int16_t found = board->SnapToHole(board->HoleToPoint(c.near) + c.offset, &hole);
        EXPECT_EQ(found, c.expected == kNoPosition ? 0 : 1) << c.what;
        if (c.expected != kNoPosition)
            EXPECT_EQ(hole, c.expected) << c.what;
        else
            EXPECT_EQ(hole, kNoPosition) << c.what;
    }
}

TEST_F(LabBoard, EveryPointOfTheCatchAreaSnapsToADrawnHoleOrNone)
{
    // The shipped picture draws holes at (14 + 15c, 16 + 15r) as far as it
    // is wide and high.
    const CRect16 frame = board->GetFrameRect();
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_EQ(Corner(frame), kWorkAreaOrigin);
    // The margins around the holes take 15 pixels of the width and 19 of the height. The small
    // board in the picture test below shows the sum: 45 x 49 gives (45 - 15) / 15 = 2 columns and
    // (49 - 19) / 15 = 2 rows.
    const int columns = (frame.Width() - 15) / 15;
    const int rows = (frame.Height() - 19) / 15;
    EXPECT_GE(columns, 17);
    EXPECT_GE(rows, 19);
    int reached = 0;
    // The scan goes 10 pixels past the frame on each side, so a catch area that spills over the
    // edge is tried as well.
    for (int y = frame.top - 10; y < frame.bottom + 10; ++y)
        for (int x = frame.left - 10; x < frame.right + 10; ++x) {
            CircuitBoardPosition hole;
            if (!board->SnapToHole(CPoint16(x, y), &hole))
                continue;
            // An ASSERT, so that a wrong catch area stops the scan at its first bad point and does
            // not report thousands of them.
            ASSERT_TRUE(hole.mRow >= 0 && hole.mRow < rows && hole.mColumn >= 0 && hole.mColumn < columns)
                << x << "," << y << " snaps to " << hole.mRow << "," << hole.mColumn;
            // Each hole has one point of its own, so it can be counted once at most, and the total
            // equals rows * columns only if none is missed.
            if (CPoint16(x, y) == board->HoleToPoint(hole))
                ++reached;
        }
    EXPECT_EQ(reached, rows * columns) << "every drawn hole is caught on its point";
}

TEST_F(LabBoard, TwoConnectorsInAHoleShareOneNodeWhichGoesWithTheLast)
{
    CircuitAnalyzer* analyzer = board->GetAnalyzer();
    // Counts are compared with this one, so nodes the analyzer may already hold do not matter.
    const int32_t nodesBefore = analyzer->GetNodes().GetNodeCount();
    TestResistorPart first{100};
    TestResistorPart second{100};
    ASSERT_TRUE(first.PlaceOn(board, {2, 2}, {2, 6}));
    ASSERT_TRUE(second.PlaceOn(board, {2, 6}, {5, 6}));
    const CircuitBoardPosition shared{2, 6};
    EXPECT_EQ(board->CountConnectorsAt(shared), 2);
    // The second connector of the first part and the first connector of the second part both sit
    // at {2, 6}.
    EXPECT_EQ(first.ConnectorList()[1]->GetNode(), second.ConnectorList()[0]->GetNode());
    ASSERT_NE(board->GetCircuitNodeAt(shared), nullptr);
    EXPECT_TRUE(ShowsMarker(board, shared, kHoleConnectedImage));
    const int32_t nodesWithBoth = analyzer->GetNodes().GetNodeCount();
    // Four connectors stand in three different holes, {2, 2}, {2, 6} and {5, 6}, and so make three
    // nodes, not four.
    EXPECT_EQ(nodesWithBoth, nodesBefore + 3);

    // The first to go leaves the node and its marker to the other.
    first.SetOnBoard(0);
    EXPECT_EQ(board->CountConnectorsAt(shared), 1);
    EXPECT_NE(board->GetCircuitNodeAt(shared), nullptr);
    EXPECT_TRUE(ShowsMarker(board, shared, kHoleConnectedImage));
    // Only the first part had a connector here, so this hole loses its marker at once.
    EXPECT_TRUE(MarkerAreaEmpty(board, {2, 2}));

    // The last takes both with it.
    second.SetOnBoard(0);
    EXPECT_EQ(board->FindHoleNode(shared), nullptr);
    EXPECT_EQ(board->GetCircuitNodeAt(shared), nullptr);
    EXPECT_TRUE(MarkerAreaEmpty(board, shared));
    EXPECT_EQ(analyzer->GetNodes().GetNodeCount(), nodesBefore);
    EXPECT_TRUE(board->IsModified());
}

// Three states can hold at one hole, and one marker is drawn: highlighted before marked, marked
// before connected. Taking a state away must bring up the next one below it that still holds.
TEST_F(LabBoard, MarkersKeepTheirPriorityAtAHole)
{
    TestResistorPart part{100};
    ASSERT_TRUE(part.PlaceOn(board, {4, 4}, {4, 8}));
    const CircuitBoardPosition hole{4, 4};
    board->MarkHole(hole);
    EXPECT_TRUE(ShowsMarker(board, hole, kHoleMarkedImage));
    board->HighlightHole(hole);
    EXPECT_TRUE(ShowsMarker(board, hole, kHoleHighlightedImage));
    board->ClearHoleMarks();
    EXPECT_TRUE(ShowsMarker(board, hole, kHoleHighlightedImage)) << "the highlight outranks the mark";
    // The connected marker comes up here, not the marked one, which shows that ClearHoleMarks took
    // the mark away even while the highlight covered it.
    board->UnhighlightHole();
    EXPECT_TRUE(ShowsMarker(board, hole, kHoleConnectedImage));
    part.SetOnBoard(0);
    EXPECT_TRUE(MarkerAreaEmpty(board, hole));
}

// A resistor part that writes its name into a shared log at each solution.
class LoggingPart : public TestResistorPart {
public:
    // The log is borrowed, not owned, and must outlive the part. The tests declare it before their
    // parts, so it is destroyed after them.
    LoggingPart(std::string name, std::vector<std::string>* log) : TestResistorPart(100), mName(std::move(name)), mLog(log)
    {
    }
    // Leaves the solution itself unread, since the tests only need to know which parts were told
    // and in what order.
    void UpdateAfterSolution(SCircuitState*) override { mLog->push_back(mName); }

private:
    std::string mName;
    std::vector<std::string>* mLog;
};

TEST_F(LabBoard, SolutionsReachThePartsNewestFirst)
{
    std::vector<std::string> log;
    LoggingPart a("a", &log), b("b", &log), c("c", &log);
    ASSERT_TRUE(a.PlaceOn(board, {1, 1}, {1, 3}));
    ASSERT_TRUE(b.PlaceOn(board, {3, 1}, {3, 3}));
    ASSERT_TRUE(c.PlaceOn(board, {5, 1}, {5, 3}));
    // Command carries its argument as an integer, so the pointer to the circuit state travels as
    // an intptr_t. Sending the command by hand tells the parts at this very point, without waiting
    // for the analyzer.
    board->Command(kSolutionReady, reinterpret_cast<intptr_t>(board->GetAnalyzer()->GetCircuitState()));
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    // Taken off and put back, a part is the newest again, and listed once.
    b.SetOnBoard(0);
    ASSERT_TRUE(b.PlaceOn(board, {3, 1}, {3, 3}));
    log.clear();
    board->Command(kSolutionReady, reinterpret_cast<intptr_t>(board->GetAnalyzer()->GetCircuitState()));
    // With b off, the list is c, a. Putting b back sets it in front, which gives b, c, a, and a
    // second entry left from its first placing would show as a fourth name.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
    // The parts are locals and the board belongs to the fixture, so they come off the board before
    // they are destroyed.
    for (TestResistorPart* part : {&a, &b, &c})
        part->SetOnBoard(0);
}

TEST_F(LabBoard, ClearAllSendsEveryPartBackToTheBinAndSolvesEmpty)
{
    CircuitPartInventory* bin = builder->GetInventory();
    ASSERT_NE(bin, nullptr);
    CircuitPartSupply* cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    const int16_t quantity = cells->GetQuantity();
    std::vector<CircuitBinPart*> placed;
    for (CircuitBoardPosition hole : {CircuitBoardPosition{2, 8}, CircuitBoardPosition{8, 8}}) {
        // Fetched anew on each pass, since the item taken by the drag before is on the board by
        // now.
        CircuitBinPart* part = GetBinPart(cells->GetTopItem());
        ASSERT_NE(part, nullptr);
        const CPoint16 grip = part->GetCenter();
        // The part is held at its centre, but its first connector has to land on the hole, so the
        // pointer travels the distance from connector to hole. With the connector at (100, 50) and
        // the hole at (300, 120), the pointer moves by (200, 70) from wherever it gripped.
        const CPoint16 to = grip + (board->HoleToPoint(hole) - part->FirstConnector()->GetBoardPoint());
        const CPoint16 half((grip.x + to.x) / 2, (grip.y + to.y) / 2);
        // The pointer's path is laid down before ClickItem runs the drag: halfway with the button
        // held, at the goal still held, then released there.
        PressAt(grip, {{half.x, half.y, true}, {to.x, to.y, true}, {to.x, to.y, false}});
        ASSERT_EQ(ClickItem(part, grip), 1) << testing::PrintToString(sounds);
        ASSERT_TRUE(part->IsOnBoard());
        placed.push_back(part);
    }
    EXPECT_EQ(cells->GetQuantity(), quantity - 2);
    EXPECT_EQ(board->GetParts().size(), 2u);
    EXPECT_GT(board->GetAnalyzer()->GetNodes().GetNodeCount(), 0);

    std::vector<std::string> log;
    // This part does not come from the bin, so it shows that clearing reaches parts without a
    // supply too, and its log tells whether the board still sends it solutions.
    LoggingPart watcher("watcher", &log);
    ASSERT_TRUE(watcher.PlaceOn(board, {12, 2}, {12, 6}));
    board->ClearAll();
    // Disposals put off by the module are carried out here, so that the checks below see the state
    // after them.
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_TRUE(board->GetParts().empty());
    EXPECT_EQ(cells->GetQuantity(), quantity) << "both cells are back in the bin";
    EXPECT_EQ(board->FindHoleNode({2, 8}), nullptr);
    board->Command(kSolutionReady, reinterpret_cast<intptr_t>(board->GetAnalyzer()->GetCircuitState()));
    EXPECT_TRUE(log.empty()) << "no part is told of a solution after clearing";
    EXPECT_FALSE(watcher.IsOnBoard());
}

TEST_F(LabBoard, TheRenderedPictureIsTheBackgroundWithMarkersAndParts)
{
    // A small board of 2 x 2 holes with a striped background.
    const int16_t background = NewBitmap(45, 49, 0);
    ASSERT_GE(background, 0);
    // Each row gets one index, 20 to 23 in turn, so a picture shifted by one row or copied with
    // the wrong row length does not match.
    for (int16_t y = 0; y < 49; ++y)
        FillBitmapRect(background, CRect16(0, int{y}, 45, y + 1), static_cast<int16_t>(20 + y % 4), 0);
    // The same bitmap serves as the real and the schematic picture. The board only gets its id:
    // the test made the bitmap and deletes it at the end.
    auto small = std::make_unique<CircuitBoard>(builder, 1, CPoint16(400, 400), background, background, 500,
                                                kBoardCellSize, kBoardHoleInset, 0, 0);
    TestResistorPart part{100};
    ASSERT_TRUE(part.PlaceOn(small.get(), {0, 0}, {1, 1}));
    const int16_t picture = small->RenderToBitmap(1);
    ASSERT_GE(picture, 0);
    EXPECT_EQ(SizeOf(picture), CPoint16(45, 49));
    const CPoint16 marker = SizeOf(kHoleConnectedImage);
    ASSERT_GT(marker.x, 0);
    // Golden indexes: the stripes, and marker 45 at each occupied hole.
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 45; ++x) {
            uint8_t expected = static_cast<uint8_t>(20 + y % 4);
            // These are the points of holes {0, 0} and {1, 1} inside the picture: (14, 16), and 15
            // further on each axis, (29, 31).
            for (CPoint16 hole : {CPoint16(14, 16), CPoint16(29, 31)}) {
                const int mx = x - (hole.x - 4), my = y - (hole.y - 4);
                // Index 0 in the marker is see-through and leaves the stripe. The marker starts 4
                // pixels left of and above the hole, so for the first hole picture pixel (10, 12)
                // is marker pixel (0, 0).
                if (mx >= 0 && my >= 0 && mx < marker.x && my < marker.y && PixelOf(kHoleConnectedImage, mx, my))
                    expected = PixelOf(kHoleConnectedImage, mx, my);
            }
            ASSERT_EQ(PixelOf(picture, x, y), expected) << x << "," << y;
        }
    DeleteSprite(picture);
    // The order matters: the part leaves the board while the board still exists, and the board
    // goes before the background it draws from.
    part.SetOnBoard(0);
    small.reset();
    DeleteSprite(background);
}

TEST_F(LabBoard, TheRenderedPictureShowsWhatTheScreenShows)
{
    std::unique_ptr<CircuitPartSupply> supply(CreateSupply({partrec::code::kBTY, 2, 1}, 0));
    ASSERT_NE(supply, nullptr);
    const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
    // The connector's offset is taken off the hole's point, so that the part's corner lies where
    // its first connector falls exactly on hole {6, 6}.
    CircuitBinPart* battery = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                   board->HoleToPoint({6, 6}) - CPoint16(leg.x, leg.y), 0);
    // PrepareDrop comes first, and if it refuses, SetOnBoard is not called.
    ASSERT_TRUE(battery->PrepareDrop(board) && battery->SetOnBoard(1));
    Wait(2);
    // The work page is compared below, so it has to be painted after the battery went on.
    app.SafePaint();
    const int16_t picture = board->RenderToBitmap(1);
    ASSERT_GE(picture, 0);
    const CRect16 frame = board->GetFrameRect();
    const COffScreen& page = display.GetWorkPage();
    int differ = 0;
    for (int y = frame.top; y < frame.bottom; ++y)
        for (int x = frame.left; x < frame.right; ++x)
            differ += PixelOf(picture, x - frame.left, y - frame.top) != page.GetPixelXY(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    DeleteSprite(picture);
    // The test deletes the battery itself, while the supply that created it is still alive.
    delete battery;
}

// Closing and opening normally slide the board. A board hidden beforehand must change only its
// open state on closing, with none of its layers turning up on the way.
TEST_F(LabBoard, AHiddenBoardStaysHiddenThroughASlide)
{
    board->HideBoard();
    ASSERT_FALSE(board->IsShown());
    board->Close(ScrollScreen::kWholeDistance, 0);
    EXPECT_FALSE(board->IsOpen());
    EXPECT_FALSE(board->IsShown());
    EXPECT_FALSE(board->GetBackground()->IsVisible());
    EXPECT_FALSE(board->GetConnectorLayer()->IsVisible());
    EXPECT_EQ(board->GetBackgroundResource(), kBoardRealPicture) << "no slide picture was made";
    // The lab's only board comes back when it opens again.
    board->Open(ScrollScreen::kWholeDistance, 0);
    EXPECT_TRUE(board->IsShown());
    EXPECT_TRUE(board->GetBackground()->IsVisible());
    EXPECT_TRUE(board->GetConnectorLayer()->IsVisible());
}

TEST_F(LabBoard, AShownBoardSlidesAsOnePictureAndComesBackLive)
{
    TestResistorPart part{100};
    ASSERT_TRUE(part.PlaceOn(board, {3, 3}, {3, 7}));
    board->Close(ScrollScreen::kWholeDistance, 0);
    EXPECT_FALSE(board->IsOpen());
    EXPECT_TRUE(board->IsShown());
    // Once the slide is over, the background is the board's usual picture again and the connector
    // layer is a separate, visible layer, so nothing of the joined slide picture is left in use.
    EXPECT_EQ(board->GetBackgroundResource(), kBoardRealPicture);
    EXPECT_TRUE(board->GetConnectorLayer()->IsVisible());
    // The layer has to move along with the frame, or the markers would lie beside their holes.
    EXPECT_EQ(board->GetConnectorLayer()->GetLocation(), Corner(board->GetFrameRect()));
    EXPECT_FALSE(builder->AreToolsEnabled()) << "the tools go dead while no board is open";
    board->Open(ScrollScreen::kWholeDistance, 0);
    EXPECT_TRUE(builder->AreToolsEnabled());
    // After sliding out and in, the board must stand on the exact pixel it started from, since
    // hole points on the screen are worked out from there.
    EXPECT_EQ(Corner(board->GetFrameRect()), kWorkAreaOrigin);
    EXPECT_TRUE(ShowsMarker(board, {3, 3}, kHoleConnectedImage));
    part.SetOnBoard(0);
}

TEST_F(LabBoard, WithoutItsPictureTheBoardTakesNoPart)
{
    auto bare = std::make_unique<CircuitBoard>(builder, 1, CPoint16(10, 10), 998, 999, 600, kBoardCellSize,
                                               kBoardHoleInset, 0, 0);
    EXPECT_TRUE(bare->GetFrameRect().IsEmpty());
    CircuitBoardPosition hole;
    // With the board at (10, 10), hole {0, 0} would lie at (10 + 14, 10 + 16) = (24, 26). Even its
    // exact point finds nothing while the frame is empty.
    EXPECT_EQ(bare->SnapToHole(CPoint16(24, 26), &hole), 0);
    TestResistorPart part{100};
    EXPECT_FALSE(part.PlaceOn(bare.get(), {0, 0}, {0, 1}) && bare->SnapToHole(CPoint16(24, 26), &hole));
    // -1 stands for no picture, where a rendered one has an id of 0 or more.
    EXPECT_EQ(bare->RenderToBitmap(1), -1);
    part.SetOnBoard(0);
}

TEST_F(LabBoard, BackspaceWithNothingSelectedIsNotTaken)
{
    // Emptied first, so that the last check hears only sounds made by these keys. A result of 0
    // means the key was not taken, both by the board asked directly and by the lab, which passes
    // keys on.
    sounds.clear();
    EXPECT_EQ(board->OnKey(8, 0), 0);
    EXPECT_EQ(board->OnKey(46, 0), 0);
    EXPECT_EQ(lab->Key(8, 0), 0);
    EXPECT_TRUE(sounds.empty());
}

} // namespace
