// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's string table: the messages the engine and the shell show,
// by number, and the product's title.

// The text of string `id`, or null when the table has none.
const char* LoadStringResource(unsigned id);

// Puts the table in place for the engine, the preference stores and the
// resource reader (each looks its texts up through its own seam).
void InstallStringTable();

// Strings of the shell itself.
enum : unsigned {
    kIdsAppTitle = 57344,
    // Ours: shown by a second copy before it ends.
    kIdsAlreadyRunning = 40100,
    // Ours: fewer than 256 colours.
    kIdsNeed256Colors = 40101,
    // The per-user folders cannot be written (a home that may not be
    // written, a full or read-only disk): nothing the child makes is kept.
    kIdsCannotKeepFiles = 40102,
};
