// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/ConnectorLayer.h"

#include "Engine/Display/BitmapRoutines.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"

namespace {
// The engine's empty image, shown while there is no layer picture.
constexpr int16_t kNoSprite = 2;

// Falls back to the shared empty image for a size that is not positive or a bitmap that cannot be
// made, so the layer has an image id to start with in either case.
int16_t MakeLayerPicture(CPoint16 size)
{
    if (size.x <= 0 || size.y <= 0)
        return kNoSprite;
    const int16_t picture = NewBitmap(size.x, size.y, 1);
    if (picture < 0)
        return kNoSprite;
    FillBitmap(picture, 0, 0);
    return picture;
}
} // namespace

// The base is initialised before the members, so GetResourceId already answers with the picture
// chosen above.
ConnectorLayer::ConnectorLayer(CircuitBoard* board, CPoint16 location, CPoint16 size, int16_t layer)
    : EAnimation(board, location, layer, MakeLayerPicture(size), 0, 1), mBoard(board),
      mHasPicture(GetResourceId() != kNoSprite)
{
}

ConnectorLayer::~ConnectorLayer() = default;

int16_t ConnectorLayer::IsClickableAt(CPoint16 point, int16_t loose)
{
    if (!EAnimation::IsClickableAt(point, loose))
        return 0;
    CircuitBoardPosition hole;
    // A point that snaps to no hole is refused here, before the hole is used for the count.
    if (!mBoard->SnapToHole(point, &hole))
        return 0;
    return mBoard->CountConnectorsAt(hole) > 0 ? 1 : 0;
}

void ConnectorLayer::StampInto(int16_t picture, CPoint16 point)
{
    // The empty image is not this layer's own, so nothing is copied from it.
    if (!mHasPicture)
        return;
    CRect16 whole;
    GetBitmapRect(&whole, GetResourceId());
    CopyBitmapRect(GetResourceId(), whole, picture, point, kCopyTransparent, nullptr);
}
