#include "WIN/CTlxDoc.h"

bool CTlxDoc::OnNewDocument()
{
    mModified = false;
    return true;
}
