#include "Ruvuzivi/Workbench/UserLabContainer.h"

#include <system_error>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/BinaryFile.h"
#include "Platform/Files.h"
#include "Platform/Paths.h"

std::filesystem::path UserLabContainerPath()
{
    char folder[1024];
    if (!GetUserPrefsPath(folder, sizeof folder) || folder[0] == '\0')
        return {};
    return platform::ResolveNoCase(folder, kUserLabContainerName);
}

int16_t OpenUserLabContainer(platform::BinaryFile& file, CRscFile& container, bool readOnly)
{
    container.Close();
    file.Close();
    const std::filesystem::path path = UserLabContainerPath();
    if (path.empty())
        return rsc::kNoFile;
    if (readOnly) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return rsc::kNoFile;
    } else {
        platform::EnsureFolder(path.parent_path());
        // What a write cut short by a killed run left beside the container.
        platform::RemoveStaleWritesOnce(path);
    }
    const int cause = file.Open(path, readOnly ? platform::BinaryFile::Access::Read
                                               : platform::BinaryFile::Access::ReadWrite,
                                !readOnly, !readOnly);
    if (cause != 0) {
        file.Close();
        return static_cast<int16_t>(cause);
    }
    const int16_t result = container.OpenOnFile(kUserLabContainer, &file);
    if (result != 0) {
        container.Close();
        file.Close();
    }
    return result;
}
