// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EHelpMessageDisplay.h"

#include "Visual/Base/CString2.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"

// Makes one text item reachable through whichever module is current. The free functions and the
// writer look it up anew on every call through GetHelpMessageItem, and do nothing without a
// module, a registered display or a text item. Setting and appending change only the text, so a
// caller can build the line in pieces and then call RefreshHelpMessage once.
EHelpMessageDisplay::EHelpMessageDisplay(EDirector* owner, EGraphicText* text)
    : EDirector(owner), mText(text), mModule(GetCurrentModule())
{
    if (mText)
        mText->SetOwner(this);
    if (mModule)
        mModule->SetHelpMessageDisplay(this);
}

EHelpMessageDisplay::~EHelpMessageDisplay()
{
    delete mText;
    // A display created later may have taken over the registration; only this one's own is
    // cleared.
    if (mModule && mModule->GetHelpMessageDisplay() == this)
        mModule->SetHelpMessageDisplay(nullptr);
}

EHelpMessageDisplay* EHelpMessageDisplay::Current()
{
    EObjectCORE* module = GetCurrentModule();
    return module ? module->GetHelpMessageDisplay() : nullptr;
}

EGraphicText* GetHelpMessageItem()
{
    EHelpMessageDisplay* display = EHelpMessageDisplay::Current();
    return display ? display->GetTextItem() : nullptr;
}

void SetHelpMessage(const char* text)
{
    if (EGraphicText* item = GetHelpMessageItem())
        item->SetText(text ? text : "");
}

void ClearHelpMessage()
{
    if (EGraphicText* item = GetHelpMessageItem()) {
        item->SetText("");
        item->Refresh();
    }
}

void RefreshHelpMessage()
{
    if (EGraphicText* item = GetHelpMessageItem())
        item->Refresh();
}

void EHelpMessageWriter::SetHelpText(const CString2& text)
{
    if (EGraphicText* item = GetHelpMessageItem())
        item->SetTextString(text);
}

void EHelpMessageWriter::AppendHelpText(const CString2& text)
{
    if (EGraphicText* item = GetHelpMessageItem())
        item->GetText().Append(text);
}

void EHelpMessageWriter::AppendHelpLiteral(const char* text)
{
    // A null literal appends nothing, so the text already there stays.
    if (EGraphicText* item = GetHelpMessageItem())
        item->GetText().Append(text ? text : "");
}
