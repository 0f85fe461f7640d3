// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scroll bar scrolls some content along one axis with four items of its
// own: a back and a forward arrow that repeat while held, a track that
// pages while held, and a thumb that is dragged. The thumb's length shows
// the visible share of the content, its offset along the track the
// position. The bar knows nothing of the content: a derived class answers
// the line and page steps, the position in pixels and the scale.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/EFilmStripButton.h"

class EScrollbar;

enum EScrollbarOrientation : int32_t {
    kScrollHorizontal = 0,
    kScrollVertical = 1,
};

// The draggable thumb: a bevelled bitmap of its own (2-pixel highlight
// along the top and left, shadow along the right and bottom), kept on the
// track along the axis.
class EThumb : public EAnimation {
public:
    EThumb(EScrollbar* bar, CPoint16 position, int16_t layer, int16_t width, int16_t height, uint8_t highlight,
           uint8_t face, uint8_t shadow, const CRect16& dragBounds);

    CPoint16 GetLocation() override { return mLocation; }
    // Drags the thumb within its bounds; the content follows at the drop.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Along the axis the thumb stays on the track.
    void SetPosition(CPoint16 point) override;
    void MoveBy(CPoint16 delta) override;
    // The content follows the thumb, which stays where it was dropped.
    int16_t AcceptDrop() override;

    int16_t GetWidth() const { return mWidth; }
    int16_t GetHeight() const { return mHeight; }
    const CRect16& GetDragBounds() const { return mDragBounds; }

    // The thumb's picture: highlight, then shadow from (2, 2), then the face
    // inside (2, 2, w - 2, h - 2).
    static int16_t MakeBitmap(int16_t width, int16_t height, uint8_t highlight, uint8_t face, uint8_t shadow);

private:
    CPoint16 Clamp(CPoint16 point) const;

    EScrollbar* mBar;
    CPoint16 mLocation;
    CRect16 mDragBounds;
    int16_t mWidth;
    int16_t mHeight;
};

// The track: a bitmap of the track's size in the track colour. A click
// pages toward the pointer, again and again while the button is held.
class EScrollbarAnim : public EAnimation {
public:
    EScrollbarAnim(EScrollbar* bar, CPoint16 origin, int16_t layer, int16_t width, int16_t height, uint8_t colour);
    int16_t Click(CPoint16 point, int16_t modifiers) override;

private:
    EScrollbar* mBar;
};

// An arrow: one line step when pressed and at every repeat while held.
class EArrow : public ERepeatFilmStripButton {
public:
    EArrow(EScrollbar* bar, int32_t direction, CPoint16 position, const SFilmStripDescriptor& descriptor,
           int16_t layer, int32_t repeatDelay, int32_t repeatInterval);
    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;
    int32_t GetDirection() const { return mDirection; }

private:
    EScrollbar* mBar;
    int32_t mDirection;
};

class EScrollbar : public EDirector {
public:
    // The colours are palette indices. The bar starts disabled; its owner
    // rebuilds it for the content.
    EScrollbar(EDirector* owner, int32_t orientation, int16_t layer, CPoint16 origin, int16_t trackWidth,
               int16_t trackHeight, uint8_t trackColour, uint8_t thumbHighlight, uint8_t thumbFace,
               uint8_t thumbShadow, CPoint16 backArrowPosition, const SFilmStripDescriptor& backArrow,
               CPoint16 forwardArrowPosition, const SFilmStripDescriptor& forwardArrow, int32_t pagingDelay,
               int32_t pagingInterval);
    ~EScrollbar() override;

    // What the content answers. The base ends are the thumb's.
    virtual int16_t IsAtStart();
    virtual int16_t IsAtEnd();
    virtual void LineBack() = 0;
    virtual void LineForward() = 0;
    virtual void PageBackStep() = 0;
    virtual void PageForwardStep() = 0;
    // The content to the position that a thumb offset stands for.
    virtual void SetScrollPixels(int16_t thumbOffset) = 0;
    // The thumb offset that the content's position stands for.
    virtual int16_t GetScrollPixels() = 0;
    // Content over view, at least 1.
    virtual double GetScale() = 0;

    // 1: the thumb (when smaller than the track), the arrows by the ends and
    // the track with the thumb; 0: everything disabled, the thumb hidden.
    void Enable(int16_t flag);
    // A new thumb for the content as it is now.
    void Rebuild();
    // The thumb to the content's position.
    void UpdateThumb();
    // The content to the thumb's position.
    void FollowThumb();
    void ScrollToPixels(int16_t offset);
    void ScrollToStart() { ScrollToPixels(0); }
    void ScrollToEnd();
    // Direction 0 and 1 of the arrows.
    void StepLine(int32_t direction);
    void PageBack();
    void PageForward();
    // One page toward the point (screen coordinates).
    void PageToward(CPoint16 point);
    void ClickBackArrow();
    void ClickForwardArrow();
    void UpdateArrows();

    int16_t GetThumbOffset() const;
    // Width and height of the thumb.
    CPoint16 GetThumbSize() const;
    int16_t GetThumbLength() const;
    int16_t GetTrackLength() const;
    CRect16 GetTrackRect() const;
    int32_t GetRepeatInterval() const { return mPagingInterval; }
    int32_t GetRepeatDelay() const { return mPagingDelay; }
    int32_t GetOrientation() const { return mOrientation; }
    CPoint16 GetOrigin() const { return mOrigin; }
    // The coordinate of a screen point along the axis, from the origin.
    int16_t AlongAxis(CPoint16 point) const;

    EThumb* GetThumb() const { return mThumb; }
    EScrollbarAnim* GetTrack() const { return mTrack; }
    EArrow* GetBackArrow() const { return mBackArrow; }
    EArrow* GetForwardArrow() const { return mForwardArrow; }

private:
    CPoint16 OnAxis(int16_t offset) const;

    CPoint16 mOrigin;
    CRect16 mTrackSize;
    int32_t mOrientation;
    uint8_t mThumbHighlight;
    uint8_t mThumbFace;
    uint8_t mThumbShadow;
    CPoint16 mBackArrowPosition;
    CPoint16 mForwardArrowPosition;
    EThumb* mThumb = nullptr;
    EScrollbarAnim* mTrack = nullptr;
    int32_t mPagingDelay;
    int32_t mPagingInterval;
    EArrow* mBackArrow = nullptr;
    EArrow* mForwardArrow = nullptr;
};
