// SPDX-License-Identifier: GPL-3.0-or-later
// The test name of a table case: the letters and digits of its `what`.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace partstest {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name;
        for (const char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    }
};

} // namespace partstest
