#pragma once
// Pictures of the board as files: an 8-bit sprite with the screen's
// palette as a BMP or a PCX file. Each answers 0 on success; a failure
// leaves any file that was there before as it was.
#include <cstdint>
#include <string>

int16_t WriteBMPFile(int16_t sprite, const std::string& path);
int16_t WritePCXFile(int16_t sprite, const std::string& path);
