// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fact book's module object (engine module 5): it builds the book's
// director, which makes the whole screen, and the book's help bubbles. A
// click in a text section is offered to the page frame first.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Visual/EObjectCORE.h"

class OvMouseOverHelp;

class FBook : public EObjectCORE {
public:
    explicit FBook(ModuleJumpTable* descriptor);
    ~FBook() override;

    void Tick() override;
    int16_t MouseClick(CPoint16 point) override;
    void Suspend() override {}
    void Resume() override {}
    void QueryExit() override {}

    OvMouseOverHelp* GetHelpHandler() const { return mHelp; }

    // The book's help texts, bubbles, their font and layer.
    static constexpr int16_t kHelpList = 50;
    static constexpr int16_t kHelpFont = 72;
    static constexpr int16_t kHelpBubbles = 80;
    static constexpr int16_t kHelpLayer = 32000;
    // The book's hot-spot table (its module's, module 5).
    static constexpr int32_t kHotSpotTable = 5000;
    // What the book says when a damaged picture would leave it without its
    // way back to the lab, or its hot-spot table names pictures it does not
    // have.
    static constexpr const char* kCannotOpenText =
        "The fact book cannot open: some of its pictures are damaged.\n"
        "Installing the program again mends them.";

private:
    OvMouseOverHelp* mHelp = nullptr;
};
