// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// A data folder that cannot be made, whoever runs the test (root too): while
// it lives, XDG_DATA_HOME points below a regular file, so the child's folder
// and everything in it are out of reach.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/ScopedVariable.h"

namespace wbtest {

class UnwritableHome {
public:
    UnwritableHome()
        : mFile(std::filesystem::path(::testing::TempDir()) / ("not-a-folder-" + std::to_string(::getpid())))
    {
        std::ofstream(mFile) << "a file where a folder would be";
        mData.emplace("XDG_DATA_HOME", (mFile / "data").string());
    }
    ~UnwritableHome()
    {
        mData.reset();
        std::error_code ec;
        std::filesystem::remove(mFile, ec);
    }
    UnwritableHome(const UnwritableHome&) = delete;
    UnwritableHome& operator=(const UnwritableHome&) = delete;

private:
    std::filesystem::path mFile;
    std::optional<testsupport::ScopedVariable> mData;
};

} // namespace wbtest
