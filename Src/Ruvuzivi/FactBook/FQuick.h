// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick reference: a panel of picture pages that slides over a lab
// screen from its edge. It runs as a module object of its own nested on
// the lab's descriptor, so the lab stays on screen underneath but gets no
// tick, key or click while the panel is open. Closing it deletes the module
// object and hands control back through the return function.
//
// Three variants, each with its own pictures, geometry, slide direction
// and speed: 2 electricity, 3 sound, 4 light.
#include <cstdint>
#include <memory>

#include "Engine/Core/CPoint16.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EFilmStripButton.h"
#include "Visual/EObjectCORE.h"

class EAnimation;
class FQuickDlg;
class OvMouseOverHelp;

inline constexpr int16_t kQuickElectricity = 2;
inline constexpr int16_t kQuickSound = 3;
inline constexpr int16_t kQuickLight = 4;
inline constexpr int16_t kQuickCloseSound = 8979;
inline constexpr int16_t kQuickPageSound = 8978;
inline constexpr int16_t kQuickLayer = 32000;
inline constexpr int16_t kQuickCloseHelp = 50;

// The close tab: its sound, the slide out, the module closed after the
// event.
class FQuickBtn : public EFilmStripUpDownButton {
public:
    FQuickBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip);
    void Execute(int16_t modifiers) override;
};

class FQuickPrevBtn : public EFilmStripUpDownButton {
public:
    FQuickPrevBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip);
    void Execute(int16_t modifiers) override;
};

class FQuickNextBtn : public EFilmStripUpDownButton {
public:
    FQuickNextBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip);
    void Execute(int16_t modifiers) override;
};

class FQuickDlg : public EDirector {
public:
    // Null for a variant the panel does not know: nothing is made.
    static FQuickDlg* Create(EDirector* owner, int16_t variant, int16_t page);
    static bool IsKnownVariant(int16_t variant);
    static FQuickDlg* GetInstance();
    ~FQuickDlg() override;

    // Before the click reaches any item: 0 when the frame or the close tab
    // takes it; otherwise the click was outside, closes a shown panel and
    // is handled (1) either way.
    int16_t OnClick(CPoint16 point);
    // 1 slides the panel in, 0 out. A pending click puts every item at its
    // final place at once and is used up.
    void Slide(int16_t in);
    // Previous greyed on the first page, next on the last.
    void UpdateButtons();
    // The page sound, the page moved by delta (kept inside the variant's
    // pages), its picture shown and the arrows set.
    void TurnPage(int16_t delta);
    // The close tab's command.
    void Close();

    int16_t GetVariant() const { return mVariant; }
    int16_t GetPage() const { return mPage; }
    int16_t GetLastPage() const { return mLastPage; }
    int16_t GetPagePicture() const { return mPagePicture; }
    int16_t IsShown() const { return mShown; }
    int16_t GetSteps() const { return mSteps; }
    int16_t GetStepSize() const { return mStepSize; }
    int32_t GetDirection() const { return mDirection; }
    int16_t GetStepWait() const { return mStepWait; }
    CPoint16 GetOrigin() const { return mOrigin; }
    EAnimation* GetFrame() const { return mFrame; }
    EAnimation* GetPageItem() const { return mPageItem; }
    FQuickBtn* GetCloseButton() const { return mClose; }
    FQuickPrevBtn* GetPrevButton() const { return mPrev; }
    FQuickNextBtn* GetNextButton() const { return mNext; }

private:
    FQuickDlg(EDirector* owner, int16_t variant, int16_t page);
    // The slide step for sliding in.
    CPoint16 StepDelta() const;
    void PlaceAt(CPoint16 origin);

    FQuickBtn* mClose = nullptr;
    FQuickPrevBtn* mPrev = nullptr;
    FQuickNextBtn* mNext = nullptr;
    EAnimation* mPageItem = nullptr;
    EAnimation* mFrame = nullptr;
    int16_t mVariant;
    int16_t mPage = 0;
    int16_t mPagePicture = 0;
    int16_t mShown = 0;
    int16_t mLastPage = 0;
    int16_t mSteps = 0;
    int16_t mStepSize = 0;
    int32_t mDirection = 0;
    int16_t mStepWait = 0;
    CPoint16 mOrigin;
    // Close, previous, next, page picture.
    CPoint16 mPositions[4];
    CPoint16 mOffsets[4];
    int16_t mCloseSound = kQuickCloseSound;
    int16_t mPageSound = kQuickPageSound;
};

class FQuick : public EObjectCORE {
public:
    // Call only with a known variant (OpenQuickReference checks it).
    FQuick(ModuleJumpTable* descriptor, ReturnFunction returnFunction, int16_t variant, int16_t page);
    ~FQuick() override;
    // The panel's own test first; what it leaves goes to the items.
    int16_t MouseClick(CPoint16 point) override;
    // A click on a picture of the lab underneath is a click outside.
    int16_t SpriteClick(CCorAnim* animation, int16_t value) override;

    OvMouseOverHelp* GetMouseOverHelp() const { return mHelp.get(); }

private:
    std::unique_ptr<OvMouseOverHelp> mHelp;
};

// The variant's panel over the current module, at the page (1-based, kept
// inside the variant's pages). Null, and nothing opened, for an unknown
// variant or without a current module.
FQuick* OpenQuickReferenceVariant(int16_t variant, int16_t page, EObjectCORE::ReturnFunction returnFunction);
// The electricity panel, as the lab's toolbar opens it.
FQuick* OpenQuickReference(int16_t page, EObjectCORE::ReturnFunction returnFunction);
