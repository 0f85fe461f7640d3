// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures of the board as files: an 8-bit sprite with the screen's
// palette as a BMP or a PCX file.
//
// The whole file is made in memory first and then put in place in one step
// (platform::WriteFileAtomically): a failure at any write, at the flush to
// the disk or at the rename leaves whatever file was there before as it
// was, and no cut file beside it.
//
// Results: 0 on success. -1 (BMP) or -2 (PCX) when the file cannot be made
// at that place (a read-only file, a folder that is missing or may not be
// written). -1 when there is no picture to write (no such sprite, or no
// memory for the file, PCX). Any other failure answers the file-error cause
// of what failed (platform::FileCause, 13 for a full disk), so the alert the
// caller shows can say why.
#include <cstdint>
#include <string>
#include <vector>

int16_t WriteBMPFile(int16_t sprite, const std::string& path);
int16_t WritePCXFile(int16_t sprite, const std::string& path);

// Appends one run-length encoded PCX line of `count` bytes to `out`; the
// count. Runs are at most 64 bytes, written as the count one short of it
// (0xC0 + n) and the value, the run's last byte starting the next step; a
// single byte of 0xC0 or more is preceded by 0xC1.
int32_t WritePCXLine(std::vector<uint8_t>& out, const uint8_t* bytes, int32_t count);
