// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page frame of a text section: the page's title between two rules,
// its body text with the link pictures in it, the "See Also:" line that
// repeats the links, the page scroll bar and the contents button. A
// contents page shows the section's contents list in place of the text.
//
// A link is a picture in the text: a click on it turns to a page of the
// section, or plays a sound. The frame keeps where each link's picture
// stands on the screen, in the body and in "See Also:", and moves those
// places along when the body scrolls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/EDirector.h"

class EAnimation;
class EGraphicText;
class FBScrollTOCList;
class FBTextScrollbar;
class FBTOCBtn;

class FBNotesFrame : public EDirector {
public:
    static constexpr CPoint16 kBodyHome{60, 85};
    // Where the body takes clicks (edges included) and shows its text: the
    // shown part stops at the last whole line above the lower rule, so no
    // top row of the next line peeps out over it.
    static constexpr CRect16 kBodyWindow{60, 85, 245, 352};
    static constexpr CRect16 kBodyShown{60, 85, 245, 85 + 19 * 14};
    static constexpr CPoint16 kSeeAlsoHome{60, 357};
    static constexpr CPoint16 kLowerRuleHome{60, 352};
    // "See Also:" lists each entry on a line of its own below its heading,
    // the picture and the title of the page it leads to. This many lines
    // fit below the lower rule; a longer list raises the rule and the list
    // by whole lines and the text window shows that many lines fewer.
    static constexpr int16_t kSeeAlsoFreeLines = 3;
    // The same on a printed sheet, below the body's print window.
    static constexpr CPoint16 kPrintSeeAlsoHome{12, 430};
    static constexpr int16_t kPrintSeeAlsoFreeLines = 3;
    static constexpr int16_t kPrintBodyBottom = 423;
    static constexpr int16_t kTextWidth = 185;
    static constexpr int16_t kTextMargin = 3;
    static constexpr int16_t kLineHeight = 14;
    // Lines the text window shows (one more stands below them); with more
    // the scroll bar works. A long "See Also:" list takes lines from it.
    static constexpr int16_t kWindowLines = 18;
    static constexpr int16_t kLinkDrop = 3;
    static constexpr int16_t kMaxLinks = 20;
    static constexpr int16_t kRulePicture = 75;
    static constexpr int16_t kPageTurnSound = 5091;

    // One link of the page shown.
    struct SLink {
        int16_t picture = 0;
        int16_t target = 0;
        // Its picture in the body lies in the visible part of the text.
        bool enabled = true;
        // An earlier link shows the same picture.
        bool duplicate = false;
        bool sound = false;
        // Visible position of the picture as placed, then its code's byte
        // offset (-1: none found).
        int32_t bodyPosition = 0;
        CPoint16 bodyPoint;
        int32_t seeAlsoPosition = 0;
        CPoint16 seeAlsoPoint;
        // The top of the lines its "See Also:" entry takes, and below them.
        int16_t seeAlsoTop = 0;
        int16_t seeAlsoBottom = 0;
        // (0, 0, width, height) of the picture.
        CRect16 rect;
    };

    explicit FBNotesFrame(EDirector* owner);
    ~FBNotesFrame() override;

    // Loads the page's text resource and shows its title; on a text page
    // also its body with the link pictures, and "See Also:".
    void LoadPageText(int16_t textId);
    // The same from the text resource's bytes.
    void ShowPageText(const uint8_t* bytes, size_t size);
    // 1 when the click was taken: inside the body's window or the "See
    // Also:" line of a text page, link or not; 0 otherwise.
    int16_t OnClick(CPoint16 point);
    bool IsContentsPage() const { return mContentsPage != 0; }
    void UpdateContentsButton();

    // The section's contents list in place of the text, and away again.
    // The list goes from the screen at once; it is deleted after the event,
    // since it may be the one whose line was chosen.
    void ShowContentsList(int16_t section);
    void HideContentsList();

    // The screen places of the links, from the texts as laid out; and
    // moved by the offset the scroll bar moved the body by.
    void LayoutLinks();
    void ScrollLinks(CPoint16 offset);

    // The page's layout, from the lines "See Also:" takes: the text
    // window's lines, where the window, the lower rule and "See Also:"
    // stand, and the same for a printed sheet.
    int16_t GetSeeAlsoLines() const { return mSeeAlsoLines; }
    int16_t GetRaisedLines() const;
    int16_t GetWindowLines() const;
    CRect16 GetBodyShown() const;
    CRect16 GetBodyWindow() const;
    CPoint16 GetSeeAlsoHome() const;
    int16_t GetPrintRaisedLines() const;
    int16_t GetLinesPerSheet() const;
    CRect16 GetPrintBodyWindow() const;
    CPoint16 GetPrintSeeAlsoHome() const;
    // Puts the lower rule, "See Also:" and the text window where the page's
    // layout has them.
    void ApplyLayout();
    // Where a "See Also:" entry answers clicks: the lines of its picture
    // and title, the text's width across.
    CRect16 GetSeeAlsoEntryRect(int i) const;

    void SetScrollbarThumbImage(int16_t picture);
    void SetScrollbarTrackImage(int16_t picture);

    void ClearLinks();
    void AddLink(int16_t picture, int16_t target, int32_t position);
    void BuildSeeAlso();
    void FindLinkCodes();

    FBTOCBtn* GetContentsButton() const { return mContents; }
    EGraphicText* GetTitle() const { return mTitle; }
    EGraphicText* GetBody() const { return mBody; }
    EGraphicText* GetSeeAlso() const { return mSeeAlso; }
    FBTextScrollbar* GetScrollbar() const { return mScrollbar; }
    FBScrollTOCList* GetContentsList() const { return mContentsList; }
    EAnimation* GetUpperRule() const { return mUpperRule; }
    EAnimation* GetLowerRule() const { return mLowerRule; }
    int16_t GetLinkCount() const { return mLinkCount; }
    const SLink& GetLink(int i) const { return mLinks[size_t(i)]; }
    // The title and body as last loaded.
    const char* GetTitleField() const { return mTitleField.data(); }
    const std::string& GetBodyField() const { return mBodyField; }

    // The logical colours of a section: track, thumb highlight (and the
    // contents list's highlight), thumb face, thumb shadow.
    static std::array<int16_t, 4> SectionColours(int16_t section);

private:
    // Deletes what the frame made: the destructor's work, and the
    // constructor's when it cannot finish.
    void Dismantle();
    // Turns to a link's page (a page outside the section: nothing).
    void TurnToLinkPage(int16_t page);
    void PlayLinkSound(int16_t sound);

    FBTextScrollbar* mScrollbar = nullptr;
    FBTOCBtn* mContents = nullptr;
    EGraphicText* mTitle = nullptr;
    EGraphicText* mBody = nullptr;
    EGraphicText* mSeeAlso = nullptr;
    int16_t mLinkCount = 0;
    std::array<SLink, kMaxLinks> mLinks{};
    EAnimation* mUpperRule = nullptr;
    EAnimation* mLowerRule = nullptr;
    int16_t mContentsPage = 0;
    FBScrollTOCList* mContentsList = nullptr;
    // Lists taken from the screen and waiting for the end of the event.
    std::vector<EWeakRef<FBScrollTOCList>> mRetiredLists;
    int16_t mSeeAlsoLines = 1;
    std::array<char, 60> mTitleField{};
    std::string mBodyField;
};
