// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/UserLabContainer.h"

#include <string>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/BinaryFile.h"
#include "Platform/Paths.h"

// Finds the current user's lab resource file by path and opens it by module number; the readOnly
// flag becomes the 1 or 0 that CRscFile::Open takes.
std::filesystem::path UserLabContainerPath()
{
    return platform::ResolveNoCase(GetUserFolder(GetPrefsHost().CurrentUser()), kUserLabContainerName);
}

int16_t OpenUserLabContainer(CRscFile& container, bool readOnly)
{
    return container.Open(kUserLabContainer, nullptr, CRscFile::kUserFolder, readOnly ? 1 : 0);
}
