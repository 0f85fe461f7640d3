// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/OvMouseOverHelp.h"

#include <algorithm>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "Visual/Base/CString2.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

namespace {

// Text alignment of the bubble: left, top.
constexpr uint8_t kBubbleAlign = 0x01 | 0x10;

// The row of the bubble pictures that is repeated to make a bubble taller:
// the middle of the text area, inside the bubble's body whichever way its
// tail points.
constexpr int16_t kGrowRow = 8 + 13;

// How the text lays out in a box of the width: its line count and the
// height its lines take.
struct SMeasure {
    int16_t lines = 0;
    int16_t height = 0;
};

SMeasure Measure(const CString2& text, int16_t width, int16_t height, int16_t fontId, int16_t layer)
{
    BubbleText measure(kOffScreenPoint, layer, width, height, fontId);
    measure.SetTextString(text);
    measure.Refresh();
    SMeasure m;
    const std::vector<STextLine>& lines = measure.GetTextBox().GetLines();
    m.lines = static_cast<int16_t>(lines.size());
    if (!lines.empty() && measure.GetFont())
        m.height = static_cast<int16_t>(lines.back().baseline + measure.GetFont()->GetMaxDescent() + 1);
    return m;
}

// A copy of the picture `extra` rows taller, the rows from kGrowRow on
// moved down and the row above them repeated into the gap. 0 when no
// bitmap can be had (the caller then shows the picture as it is).
int16_t GrowPicture(int16_t image, int16_t extra)
{
    int16_t w = 0, h = 0;
    GetBitmapSize(image, &w, &h);
    if (w <= 0 || h <= kGrowRow || extra <= 0)
        return 0;
    const int16_t grown = NewBitmap(w, static_cast<int16_t>(h + extra), 1);
    if (grown < 0)
        return 0;
    CopyBitmapRect(image, CRect16(0, 0, int{w}, int{kGrowRow}), grown, CPoint16(0, 0), kCopyOpaque, nullptr);
    for (int16_t y = kGrowRow; y < kGrowRow + extra; ++y)
        CopyBitmapRect(image, CRect16(0, kGrowRow - 1, int{w}, int{kGrowRow}), grown, CPoint16(0, int{y}), kCopyOpaque, nullptr);
    CopyBitmapRect(image, CRect16(int{0}, int{kGrowRow}, int{w}, int{h}), grown, CPoint16(0, kGrowRow + extra),
                   kCopyOpaque, nullptr);
    return grown;
}

CPoint16 PictureSize(int16_t image)
{
    int16_t w = 0, h = 0;
    GetBitmapSize(image, &w, &h);
    return CPoint16(w, h);
}

} // namespace

BubbleBackground::BubbleBackground(CPoint16 position, int16_t layer, int16_t imageId)
    : EAnimation(nullptr, position, layer, imageId, 0, 1)
{
}

BubbleBackground::~BubbleBackground() = default;

int16_t BubbleBackground::IsClickableAt(CPoint16, int16_t) { return 0; }

BubbleText::BubbleText(CPoint16 position, int16_t layer, int16_t width, int16_t height, int16_t fontId)
    : EGraphicText(nullptr, position, layer, width, height, fontId, kBubbleAlign, 0, CPoint16(0, 0), -1, -1)
{
}

BubbleText::~BubbleText() = default;

int16_t BubbleText::IsClickableAt(CPoint16, int16_t) { return 0; }

OvMouseOverHelp::OvMouseOverHelp(int16_t helpListId, int16_t fontId, int16_t bubbleImageId, int16_t layer)
    : EMouseOverHelpHandler(helpListId, kDefaultDelay), mFontId(fontId), mImageId(bubbleImageId), mLayer(layer)
{
}

OvMouseOverHelp::~OvMouseOverHelp() { HideHelp(); }

void OvMouseOverHelp::ShowHelp(CPoint16 point)
{
    HideHelp();
    mPointer = point;
    CString2 text;
    GetHelpText(text);

    const SMeasure inSmall =
        Measure(text, kSmallBubbleTextArea.Width(), kSmallBubbleTextArea.Height(), mFontId, mLayer);
    const bool small = inSmall.lines < kSmallBubbleLineLimit;
    CRect16 area = small ? kSmallBubbleTextArea : kLargeBubbleTextArea;
    const CPoint16 largeSize = PictureSize(mImageId);
    CPoint16 bubbleSize = small ? PictureSize(static_cast<int16_t>(mImageId + 1)) : largeSize;

    // A text taller than its area would be cut off (more lines than the
    // large area holds, or a font whose lines need more than the area's
    // height): the area and the bubble grow by the rows it lacks, up to the
    // screen's height.
    int16_t extra = 0;
    {
        const int32_t needed =
            small ? inSmall.height : Measure(text, area.Width(), area.Height(), mFontId, mLayer).height;
        const int32_t room = std::max<int32_t>(0, 480 - bubbleSize.y);
        extra = static_cast<int16_t>(std::clamp<int32_t>(needed - area.Height(), 0, room));
        area.bottom = static_cast<int16_t>(area.bottom + extra);
        bubbleSize.y = static_cast<int16_t>(bubbleSize.y + extra);
    }
    // The edge tests measure the large bubble, grown as this one is.
    const CPoint16 testSize(largeSize.x, static_cast<int16_t>(largeSize.y + extra));
    mPlacement = PlaceBubble(point, testSize, bubbleSize);

    const int16_t image = static_cast<int16_t>(mImageId + 2 * mPlacement.quadrant + (small ? 1 : 0));
    const int16_t grown = extra > 0 ? GrowPicture(image, extra) : 0;
    mBubble = new BubbleBackground(mPlacement.position, mLayer, grown > 0 ? grown : image);
    mText = new BubbleText(mPlacement.textOrigin, mLayer, area.Width(), area.Height(), mFontId);
    mText->SetTextString(text);
    mText->Refresh();
}

void OvMouseOverHelp::ReshowHelp() { ShowHelp(mPointer); }

void OvMouseOverHelp::HideHelp()
{
    delete mText;
    mText = nullptr;
    delete mBubble;
    mBubble = nullptr;
}
