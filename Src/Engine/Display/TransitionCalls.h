// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural calls of the screen transitions, on the global application
// object: keep a copy of the work page for a later dissolve
// (ShowWorkPage(4)), and free it again.
void SaveWorkPage();
void ReleaseSavedPage();
