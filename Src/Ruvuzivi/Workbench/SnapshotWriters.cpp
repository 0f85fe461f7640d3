#include "Ruvuzivi/Workbench/SnapshotWriters.h"

int16_t WriteBMPFile(int16_t, const std::string&) { return -1; }

int16_t WritePCXFile(int16_t, const std::string&) { return -2; }
