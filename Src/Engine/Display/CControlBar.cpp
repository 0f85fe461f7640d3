// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CControlBar.h"

#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/CSpriteHash.h"

// Places the exit, middle and print icons for a module, draws them into the work page and takes
// them down again. SetUp builds the picture ids on module * 1000, so module 3, when not the home
// module, gets exit pictures 3102 and 3103. TakeDown undoes the palette remap of SetUp, so the two
// belong in pairs with the same palettes.
void CControlBar::SetUp(CSpriteHash& table, int32_t module, bool homeModule, const SAllowed& allowed,
                        int32_t screenWidth, int32_t screenHeight, const CPalResItem* base, const CPalResItem* screen)
{
    const int32_t y = screenHeight - kRowFromBottom;
    const int32_t m = module * 1000;
    const bool exitAllowed = homeModule ? allowed.exit : true;
    const int32_t exitPicture = m + (homeModule ? kHomeExitNormal : kExitNormal);
    // Indexed by Which, so the order must stay exit, middle, print.
    bool setUp[kCount] = {exitAllowed, allowed.middle, allowed.print};
    if (exitAllowed)
        Get(kExit).Init(table, {kExitX, y}, 0, exitPicture, exitPicture + 1, true);
    if (allowed.middle)
        Get(kMiddle).Init(table, {screenWidth - kMiddleFromRight, y}, 0, m + kMiddleNormal, m + kMiddleNormal + 1,
                          false);
    if (allowed.print)
        Get(kPrint).Init(table, {screenWidth - kPrintFromRight, y}, 0, m + kPrintNormal, m + kPrintNormal + 1, false);
    // An icon the settings leave out keeps its last set-up, hidden; only
    // the icons set up now take the screen palette.
    if (base && screen)
        for (int i = 0; i < kCount; ++i)
            if (setUp[i])
                Get(i).RemapPalette(*base, *screen, true);
    Get(kExit).SetState(0);
}

void CControlBar::TakeDown(const CPalResItem* base, const CPalResItem* screen)
{
    for (CCorIcon& icon : mIcons) {
        // The palettes are swapped against SetUp; with either one null the icons are only cleared.
        if (base && screen)
            icon.RemapPalette(*screen, *base, false);
        icon.Clear();
    }
}

void CControlBar::Draw(COffScreen& work, const CDirtyRectList& dirty)
{
    for (const CCorIcon& icon : mIcons)
        icon.Draw(work, dirty);
}
