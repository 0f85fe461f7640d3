// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/MovieKind.h"

namespace content {

std::vector<uint8_t> BuildMovieName(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("a movie line names one file: TAG ID movie FILE");
    const std::string& name = in.args[0];
    // A plain name of the resource folder: the player finds it there.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        in.Fail("the movie file must be a plain file name of the resource folder, not \"" + name + "\"");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            in.Fail("the movie file's name holds a control character");
    std::vector<uint8_t> data(name.begin(), name.end());
    data.push_back(0);
    return data;
}

} // namespace content
