// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three control-bar icons of the screen (exit, middle, print) as one
// layer of the composition, with their set-up on module entry and their
// take-down on module exit.
#include <array>
#include <cstdint>

#include "Engine/Display/CCorIcon.h"
#include "Engine/Display/CDisplayEngine.h"

class CPalResItem;
class CSpriteHash;

class CControlBar : public CDisplayLayer {
public:
    enum Which { kExit = 0, kMiddle = 1, kPrint = 2, kCount = 3 };
    // Distance of the icons' row from the bottom, and of the middle and
    // print icons from the right edge.
    static constexpr int32_t kRowFromBottom = 39;
    static constexpr int32_t kExitX = 6;
    static constexpr int32_t kMiddleFromRight = 112;
    static constexpr int32_t kPrintFromRight = 38;
    // Local sprite ids: the home module's exit pictures, every other
    // module's, the middle pictures and the print pictures.
    static constexpr int32_t kHomeExitNormal = 100;
    static constexpr int32_t kExitNormal = 102;
    static constexpr int32_t kMiddleNormal = 104;
    static constexpr int32_t kPrintNormal = 106;

    struct SAllowed {
        bool exit = true;
        bool middle = false;
        bool print = false;
    };

    CCorIcon& Get(int which) { return mIcons[static_cast<size_t>(which)]; }
    // Module entry and context restore: each allowed icon set up for the
    // module (the exit icon visible, the others hidden), remapped from the
    // base palette into the screen palette, the exit icon in its normal
    // state.
    void SetUp(CSpriteHash& table, int32_t module, bool homeModule, const SAllowed& allowed, int32_t screenWidth,
               int32_t screenHeight, const CPalResItem* base, const CPalResItem* screen);
    // Module exit and context save: back into the base palette, hidden.
    void TakeDown(const CPalResItem* base, const CPalResItem* screen);

    void Draw(COffScreen& work, const CDirtyRectList& dirty) override;

private:
    std::array<CCorIcon, kCount> mIcons;
};
