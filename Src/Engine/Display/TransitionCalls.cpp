// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/TransitionCalls.h"

#include "Engine/Core/CCoreApp.h"

// Forwards the two page calls to the application object; without one, they do nothing.
void SaveWorkPage()
{
    if (CCoreApp* app = GetCoreApp())
        app->SaveWorkPage();
}

void ReleaseSavedPage()
{
    if (CCoreApp* app = GetCoreApp())
        app->ReleaseSavedPage();
}
