// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a suspended module keeps while a sub-module runs on a fresh context.
// The display engine's lists join it as they arrive.
#include <cstdint>
#include <memory>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CIdleList.h"
#include "Engine/Core/CMovieList.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Core/ModuleJumpTable.h"

struct SSavedContext {
    std::unique_ptr<CIdleList> idleList;
    std::unique_ptr<CMovieList> movieList;
    ModuleJumpTable* descriptor = nullptr;
    int32_t backdropId = 0;
    int32_t currentModule = 0;
    int32_t previousModule = 0;
    int32_t spotHighlighting = 0;
    CRect16 clickLimit;
    std::unique_ptr<CDisplayContextState> display;
};
