// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rubber-band selection: a dashed rectangle the user spans with the mouse
// and can then drag. The frame's dashes crawl while the selection shows.
// Subclasses (the board's selection) decide which rects they accept and
// what happens to the items when the frame is dragged and dropped.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EAnimation.h"

class EDirector;

// Layer of the selection frame, above everything but the sprite pointer.
inline constexpr int16_t kSelectionLayer = 32000;

class EDragRectangularSelection : public EIdler {
public:
    // The frame picture; it never catches clicks, and it asks the selection
    // whether it may be dragged and dropped.
    class ESelectionAnimation : public EAnimation {
    public:
        ESelectionAnimation(EDragRectangularSelection* selection, CPoint16 position, int16_t bitmap);
        ~ESelectionAnimation() override;
        int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
        int16_t CanDrag() override;
        int16_t DragStepQuick() override;
        int16_t AcceptDrop() override;

    private:
        EDragRectangularSelection* mSelection;
    };

    // Colours are palette indices.
    EDragRectangularSelection(EDirector* owner, int16_t colour1, int16_t colour2);
    // Clear, then the idler's own end.
    ~EDragRectangularSelection() override;

    // The dashes crawl one step; every third step the colours swap.
    int16_t Tick() override;

    virtual int16_t AcceptRect(const CRect16& rect);
    virtual int16_t CanDrag();
    virtual int16_t DragStepQuick();
    virtual int16_t AcceptDrop();

    // A new frame over the rect (nothing when it is the current one).
    void SetRect(const CRect16& rect, int16_t startTicking);
    // The frame's rect; (-1, -1, -1, -1) without a selection.
    CRect16 GetRect() const;
    // Spans a frame from the click point to the pointer while the button is
    // held; 1 when a frame was left and accepted.
    int16_t TrackRubberBand(CPoint16 startBox, const CRect16& bounds);
    // Drags the frame (jumping back when refused); 0 without a selection.
    int16_t DragSelection(CPoint16 startBox, const CRect16& bounds);
    void Clear();
    void HideRect();
    void ShowRect();
    bool IsEmpty() const { return mAnimation == nullptr; }

    ESelectionAnimation* GetSelectionAnimation() const { return mAnimation; }
    int16_t GetColour1() const { return mColour1; }
    int16_t GetColour2() const { return mColour2; }
    int16_t GetPhase() const { return mPhase; }

    // Ticks between two steps of the dashes.
    static constexpr int32_t kDashInterval = 5;

private:
    void DrawFrame();

    int16_t mColour1;
    int16_t mColour2;
    int16_t mPhase = 0;
    ESelectionAnimation* mAnimation = nullptr;
};
