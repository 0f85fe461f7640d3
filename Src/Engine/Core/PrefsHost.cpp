#include "Engine/Core/PrefsHost.h"

PrefsHost& GetPrefsHost()
{
    static PrefsHost host;
    return host;
}
