// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/PrefsHost.h"

// Built on the first call, so it is ready even during static initialization.
PrefsHost& GetPrefsHost()
{
    static PrefsHost host;
    return host;
}
