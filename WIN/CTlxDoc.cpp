// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/CTlxDoc.h"

// Starts a new document by clearing its modified flag, and always succeeds.
bool CTlxDoc::OnNewDocument()
{
    mModified = false;
    return true;
}
