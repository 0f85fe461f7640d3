// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

// Gives a test a folder of its own and can point three per-user variables of the process into such
// a folder. The constructors set this up and the destructors undo it, so the objects must live as
// long as the test uses the paths. The environment is shared by the whole process, so nested sets
// of user folders must be undone in the reverse order of their making.
TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zaravi-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // A folder whose rights a test took away can be neither listed nor emptied, so the root is
    // opened before the walk, and each folder below before the iterator's next step enters it.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto& entry : std::filesystem::recursive_directory_iterator(mPath, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
}

namespace {
const char* const kVariables[3] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
const char* const kFolders[3] = {"config", "data", "run"};
} // namespace

ScopedUserFolders::ScopedUserFolders()
{
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(kVariables[i])) {
            // Kept apart from the value, as a variable set to nothing must come back empty and not
            // unset.
            mHad[i] = true;
            mOld[i] = v;
        }
        std::filesystem::create_directories(mFolder / kFolders[i]);
        // A runtime folder is private to its user, or the program does not use it.
        std::filesystem::permissions(mFolder / kFolders[i], std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv(kVariables[i], (mFolder / kFolders[i]).c_str(), 1);
    }
}

ScopedUserFolders::~ScopedUserFolders()
{
    // The members are destroyed after this body, so the variables stop pointing into the folder
    // before it is removed.
    for (int i = 0; i < 3; ++i) {
        if (mHad[i])
            ::setenv(kVariables[i], mOld[i].c_str(), 1);
        else
            ::unsetenv(kVariables[i]);
    }
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, as an empty file does.
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace testsupport
