// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/StringTable.h"

#include <string>

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/ResFileIo.h"

namespace {

// Keeps the program's messages in one constant table, pairing a number with its English text, and
// hands them out by number. A lookup scans the table and returns the stored text itself, or null
// for an unknown number. Installing registers that lookup in two places: directly with the engine,
// and through a small adapter with the resource reader, which gets a string of its own and an
// empty one where the lookup gives null. Nothing here changes after compilation, so lookups share
// no mutable state.
struct Entry {
    unsigned id;
    const char* text;
};

// Rows may stand in any order, but a number must not be used twice, since the scan would never
// reach the second row. The marks %1 (file) and %2 (folder) are plain text here and go out
// unfilled. They are told apart by number, not position: 40035 names %2 before %1.
constexpr Entry kTable[] = {
    {40000, "The lab could not read one of its files.\n\nPress OK to try again, or Cancel to end the lab."},
    {40001, "Out of Memory Error.\nPlease quit other applications or \nincrease virtual memory setting."},
    {40002, "Printer (or spooler) won't start a document."},
    {40003, "Printer (or spooler) won't start a page."},
    {40004, "Printer (or spooler) won't end a page."},
    {40005, "Printer (or spooler) won't end a document."},
    {40006, "Invalid printer setup.  Check settings in your Windows Control Panel."},
    {40007, "Printer can't print graphics."},
    {40008, "Not enough memory to print."},
    {40009, "Unknown Error! Unable to print."},
    {40010, "The lab's file %1 in the folder %2 cannot be read.\nReinstalling the lab puts it back.\n\nPress OK to try "
            "again, or Cancel to end the lab."},
    {40011, "UNHANDELED EXCEPTION IN TRELLIS!"},
    {40012, "The lab could not start its screen."},
    {40013, "The lab could not start its sound."},
    {40014, "Could not open device specified for input."},
    {40015, "Another application is using the sound card.  Please close all other applications and try again."},
    {40016, "Input device could not allocate enough memory."},
    {40017, "Input device does not support requested format."},
    {40018, "Could not start recording."},
    {40019, "Could not stop recording."},
    {40020, "Could not close input device - specified handle is invalid."},
    {40021, "Could not close input device - buffers left in queue."},
    {40022, "Could not play the recording."},
    {40023, "Could not open device specified for output."},
    {40024, "Output device could not allocate enough memory."},
    {40025, "An unknown error occurred while trying to open output device."},
    {40026, "Could not allocate requested memory."},
    {40027, "Could not open temp file for reading."},
    {40028, "Could not delete temp file."},
    {40029, "Could not open temporary file for recording."},
    {40030, "Could not read from recorded data - try re-recording it."},
    {40031, "Could not save recorded data."},
    {40032, "The movie could not be played."},
    {40033, "The movie support is missing, so movies will not play."},
    {40034, "The lab's file %1 is missing from the folder %2.\nReinstalling the lab puts it back.\n\nPress OK to look "
            "again, or Cancel to end the lab."},
    {40035, "The lab's data folder %2 is missing, and its file %1 with it.\nReinstalling the lab puts it back.\n\n"
            "Press OK to look again, or Cancel to end the lab."},
    {40036, "The lab's file %1 in the folder %2 is damaged: some of its pictures or sounds are left out.\n"
            "Reinstalling the lab puts it back."},
    {40037, "The lab's file %1 is missing from the folder %2: some of its pictures or sounds are left out.\n"
            "Reinstalling the lab puts it back."},
    {57349, "That is an unsupported file type."},
    {57350, "That is not a valid file."},
    {57351, "That file does not exist."},
    {kIdsAlreadyRunning, "The lab is already running."},
    {kIdsCannotKeepFiles, "Your labs and settings cannot be saved on this computer."},
    {kIdsNeed256Colors, "This program requires a video mode capable of displaying at least 256 simultaneous colors"},
    {kIdsAppTitle, "Zaravi Electricity Lab"},
};

} // namespace

// The result points at a string literal, so it stays valid for the whole run and must not be freed
// or written to.
const char* LoadStringResource(unsigned id)
{
    for (const Entry& e : kTable)
        if (e.id == id)
            return e.text;
    // Null, not an empty text, marks an unknown number, so callers must test for it before using
    // the result.
    return nullptr;
}

void InstallStringTable()
{
    SetAppStringLookup(&LoadStringResource);
    // Building a std::string from a null pointer is undefined, so an unknown number becomes an
    // empty string first. A negative id wraps in the cast: -1 becomes 4294967295 where unsigned
    // has 32 bits, matches no row and also gives the empty string.
    resio::SetMessageLookup([](int id) {
        const char* text = LoadStringResource(static_cast<unsigned>(id));
        return std::string(text ? text : "");
    });
}
