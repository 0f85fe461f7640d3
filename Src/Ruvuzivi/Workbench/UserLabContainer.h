// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The child's own lab container: "Mod2000.rsc" in the current user's data
// folder (where CRscFile opens module containers of the user's folder),
// where the save screen writes the child's labs, the lab picker's
// "My labs" reads them and the file chooser keeps its remembered type.
#include <cstdint>
#include <filesystem>

class CRscFile;

inline constexpr int16_t kUserLabContainer = 2000;
inline constexpr char kUserLabContainerName[] = "Mod2000.rsc";

// Its path (an existing file's name found without regard to letter case).
std::filesystem::path UserLabContainerPath();

// CRscFile::Open on it: read-only never creates anything (a missing file
// answers platform::kFileNotFound); read-write makes the folder and the
// file when missing and holds the file locked. 0 or the open's code.
int16_t OpenUserLabContainer(CRscFile& container, bool readOnly);
