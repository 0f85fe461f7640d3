// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A module's descriptor: the twenty callbacks through which the engine
// tells the module what happens. A null entry is skipped.
#include <cstdint>

#include "Engine/Core/CPoint16.h"

// Defines the one interface between the engine and a module: a table of plain function pointers
// and the codes passed to its state entry. A module fills a table and hands out its address, as
// the home module does. The classes are only declared here because the callbacks take them by
// pointer.
class CCorAnim;
class CCorStatic;
class CText;

// Entries start as null, so a module sets only what it handles; the home module sets 0, 2, 6 and
// 14.
struct ModuleJumpTable {
    using Plain = void (*)();
    using Key = int32_t (*)(int16_t key);
    using ScanPoint = void (*)(int32_t code);
    using AnimClick = int16_t (*)(CCorAnim* anim, int16_t localIndex);
    using StaticClick = int16_t (*)(CCorStatic* item, int16_t localIndex);
    using TextClick = int16_t (*)(CText* text, int16_t wordIndex);
    using QueryExit = int16_t (*)();
    using State = void (*)(int32_t code);
    using AnimInstruction = void (*)(CCorAnim* anim, int32_t value);
    using Click = int16_t (*)(CPoint16 point);

    // The numbers give each entry's position. The reserved entries keep the later ones in place,
    // so adding or removing one would shift every entry after it.
    Plain create = nullptr;              // 0
    Plain reserved1 = nullptr;           // 1
    Plain started = nullptr;             // 2
    Plain reserved3 = nullptr;           // 3
    Plain reserved4 = nullptr;           // 4
    Plain reserved5 = nullptr;           // 5
    Plain tick = nullptr;                // 6
    Key key = nullptr;                   // 7
    ScanPoint scanPoint = nullptr;       // 8
    AnimClick animClick = nullptr;       // 9
    StaticClick staticClick = nullptr;   // 10
    TextClick textClick = nullptr;       // 11
    QueryExit queryExit = nullptr;       // 12
    Plain print = nullptr;               // 13
    Plain exit = nullptr;                // 14
    State state = nullptr;               // 15
    AnimInstruction animInstruction = nullptr; // 16
    Click click = nullptr;               // 17
    Plain reserved18 = nullptr;          // 18
    Plain reserved19 = nullptr;          // 19
};

// The codes the state entry receives.
enum : int32_t {
    // Numbering starts at 1, so 0 is none of these codes.
    kModuleEntered = 1,
    kScanningOn = 2,
    kScanningOff = 3,
    kModuleEnteredAgain = 4,
    kModuleSuspended = 5,
    kModuleResumed = 6,
};
