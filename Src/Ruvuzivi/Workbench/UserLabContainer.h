#pragma once
// The child's own lab container: "Mod2000.rsc" in the current user's
// preference folder, where the save screen writes the child's labs, the
// lab picker's "My labs" reads them and the file chooser keeps its
// remembered file type.
#include <cstdint>
#include <filesystem>

class CRscFile;
namespace platform {
class BinaryFile;
}

inline constexpr int16_t kUserLabContainer = 2000;
inline constexpr char kUserLabContainerName[] = "Mod2000.rsc";

// Its path (an existing file's name found without regard to letter case);
// empty when the user has no preference folder.
std::filesystem::path UserLabContainerPath();

// Opens `file` on the container and `container` over that file. Read-only
// never creates anything (a missing file answers rsc::kNoFile); read-write
// makes the folder and the file when missing and holds the file locked.
// 0, or the file's cause or the container's code, with both closed.
// Close `container` before `file`.
int16_t OpenUserLabContainer(platform::BinaryFile& file, CRscFile& container, bool readOnly);
