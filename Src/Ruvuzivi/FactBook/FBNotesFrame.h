#pragma once
// The page frame of a text section: the page's title between two rules and
// the contents button. A contents page is marked as one (the contents
// button is disabled there).
#include <array>
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/Base/EDirector.h"

class EAnimation;
class EGraphicText;
class FBTOCBtn;

class FBNotesFrame : public EDirector {
public:
    explicit FBNotesFrame(EDirector* owner);
    ~FBNotesFrame() override;

    // Loads the page's text resource and shows its title.
    void LoadPageText(int16_t textId);
    // A click the frame takes: none yet, so every click goes on to the
    // director.
    int16_t OnClick(CPoint16 point);
    bool IsContentsPage() const { return mContentsPage != 0; }
    // What the section's contents list marks: the frame shows a contents
    // page (1) or a text page (0).
    void SetContentsPage(int16_t flag) { mContentsPage = flag ? 1 : 0; }
    void UpdateContentsButton();

    FBTOCBtn* GetContentsButton() const { return mContents; }
    EGraphicText* GetTitle() const { return mTitle; }
    EAnimation* GetUpperRule() const { return mUpperRule; }
    EAnimation* GetLowerRule() const { return mLowerRule; }
    // The title as last loaded.
    const char* GetTitleField() const { return mTitleField.data(); }

    static constexpr int16_t kRulePicture = 75;

private:
    FBTOCBtn* mContents = nullptr;
    EGraphicText* mTitle = nullptr;
    EAnimation* mUpperRule = nullptr;
    EAnimation* mLowerRule = nullptr;
    int16_t mContentsPage = 0;
    std::array<char, 60> mTitleField{};
};
