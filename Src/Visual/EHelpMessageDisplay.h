// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's help message line: a text item in which a screen shows a
// description of what lies under the pointer (the lab: the part's name and
// value). The display owns the text item and registers itself with the
// current module.
#include <cstdint>

#include "Visual/Base/EDirector.h"

class CString2;

class EGraphicText;
class EObjectCORE;

class EHelpMessageDisplay : public EDirector {
public:
    // Becomes the text item's owner and the current module's display.
    EHelpMessageDisplay(EDirector* owner, EGraphicText* text);
    // Deletes the text item; the module's registration goes.
    ~EHelpMessageDisplay() override;

    EGraphicText* GetTextItem() const { return mText; }

    // The current module's display, or null.
    static EHelpMessageDisplay* Current();

private:
    EGraphicText* mText;
    // The module the display registered with.
    EObjectCORE* mModule;
};

// All on the current module's display; nothing without one.
EGraphicText* GetHelpMessageItem();
// Replaces the text; redrawing is the caller's.
void SetHelpMessage(const char* text);
// Empties the line and redraws it.
void ClearHelpMessage();

// Redraws the current module's help line; nothing without one.
void RefreshHelpMessage();

// What a part or meter under the pointer writes into the help line: its
// name, then the value text of its kind. A base with no data of its own.
class EHelpMessageWriter {
public:
    // Replaces the line's text.
    void SetHelpText(const CString2& text);
    void AppendHelpText(const CString2& text);
    void AppendHelpLiteral(const char* text);
};
