// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A set of up-down picture buttons of which exactly one is down: pressing
// one puts up the one that was down and reports the new selection by the
// id the caller gave the button. The group is the buttons' director: it
// owns them, takes their commands and passes every other event to its own
// owner. Groups of the lab derive from it and act on SelectionChanged.
#include <cstdint>

#include "Engine/Display/DisplayFaults.h"
#include "Foundation/XList.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EFilmStripButton.h"

// The command a group's button sends it, before the button acts.
inline constexpr int16_t kRadioButtonPressed = 101;

template <typename Button>
class ERadioButtonGroup : public EDirector {
public:
    struct Entry {
        int16_t hidden;
        int16_t id;
        Button button;
    };
    using Position = typename XList<Entry*>::Position;

    explicit ERadioButtonGroup(EDirector* owner) : EDirector(owner) {}
    // Every entry goes, each with its button.
    ~ERadioButtonGroup() override
    {
        while (!mEntries.IsEmpty()) {
            Entry* entry = mEntries.RemoveHead();
            delete entry->button;
            delete entry;
        }
    }

    // The button joins the group, which becomes its owner: it shows or
    // hides with the group (a hidden entry never shows), is enabled, and
    // becomes the selection when it is down already.
    void AddButton(int16_t id, Button button, int16_t hidden)
    {
        button->SetOwner(this);
        Entry* entry = new Entry{hidden, id, button};
        if (hidden && button->IsVisible())
            button->Hide(kShowPlain);
        mEntries.AddTail(entry);
        if (button->IsVisible() != (mShown != 0)) {
            if (mShown) {
                if (!hidden)
                    button->Show(kShowPlain);
            } else {
                button->Hide(kShowPlain);
            }
        }
        if (button->IsDisabled())
            button->EnableButton();
        if (button->IsDown())
            mSelected = mEntries.GetTailPosition();
        button->SetCommand(kCommandBeforeActivate, kRadioButtonPressed);
    }

    // Presses the entry's button and puts up the one that was down, both
    // with the flag; nothing when it is the selection already. The pressed
    // button's own action is the notification.
    void Select(int16_t id, int16_t flag)
    {
        Position position = FindById(id);
        if (!position) {
            display::ReportCallerFault("ERadioButtonGroup::Select of an id the group does not have");
            return;
        }
        if (position == mSelected)
            return;
        mEntries.GetAt(position)->button->Press(flag);
        if (mSelected)
            mEntries.GetAt(mSelected)->button->Release(flag);
        mSelected = position;
    }

    // Puts up the selected button without telling anyone.
    void ClearSelection()
    {
        if (!mSelected)
            return;
        mEntries.GetAt(mSelected)->button->Release(0);
        mSelected = nullptr;
    }

    bool HasSelection() const { return mSelected != nullptr; }
    // A selection must exist.
    int16_t GetSelectedId() const
    {
        if (!mSelected) {
            display::ReportCallerFault("ERadioButtonGroup::GetSelectedId without a selection");
            return -1;
        }
        return mEntries.GetAt(mSelected)->id;
    }

    void ShowAll()
    {
        if (mShown)
            return;
        for (Position p = mEntries.GetHeadPosition(); p;) {
            Entry* entry = mEntries.GetNext(p);
            if (!entry->hidden)
                entry->button->Show(kShowPlain);
        }
        mShown = 1;
    }

    void HideAll()
    {
        if (!mShown)
            return;
        for (Position p = mEntries.GetHeadPosition(); p;)
            mEntries.GetNext(p)->button->Hide(kShowPlain);
        mShown = 0;
    }

    void EnableButton(int16_t id)
    {
        if (Button button = ButtonOf(id, "ERadioButtonGroup::EnableButton"))
            button->EnableButton();
    }
    void DisableButton(int16_t id)
    {
        if (Button button = ButtonOf(id, "ERadioButtonGroup::DisableButton"))
            button->DisableButton();
    }

    Position FindById(int16_t id) const
    {
        for (Position p = mEntries.GetHeadPosition(); p;) {
            Position here = p;
            if (mEntries.GetNext(p)->id == id)
                return here;
        }
        return nullptr;
    }
    Position FindByButton(Button button) const
    {
        for (Position p = mEntries.GetHeadPosition(); p;) {
            Position here = p;
            if (mEntries.GetNext(p)->button == button)
                return here;
        }
        return nullptr;
    }
    const Entry& GetEntry(Position position) const { return *mEntries.GetAt(position); }
    int32_t GetCount() const { return mEntries.GetCount(); }
    bool IsShown() const { return mShown != 0; }

    // A pressed button's command makes it the selection; any other command
    // goes to the owner.
    void Command(int16_t code, intptr_t parameter) override
    {
        if (code != kRadioButtonPressed) {
            EDirector::Command(code, parameter);
            return;
        }
        // Only the group's own buttons send it; a stranger's is ignored.
        Position position = FindSender(parameter);
        if (!position) {
            display::ReportCallerFault("ERadioButtonGroup::Command from a button the group does not have");
            return;
        }
        if (mSelected && mSelected != position)
            mEntries.GetAt(mSelected)->button->Release(1);
        mSelected = position;
        SelectionChanged(mEntries.GetAt(position)->id);
    }

    // The derived groups act on the new selection here.
    virtual void SelectionChanged(int16_t) {}
    // Every button, hidden ones included.
    virtual void MoveBy(CPoint16 offset)
    {
        for (Position p = mEntries.GetHeadPosition(); p;)
            mEntries.GetNext(p)->button->MoveBy(offset);
    }

private:
    // The sender arrives as the button's address (the film-strip button's,
    // which SendCommand passes).
    Position FindSender(intptr_t parameter) const
    {
        for (Position p = mEntries.GetHeadPosition(); p;) {
            Position here = p;
            const EFilmStripButton* sender = mEntries.GetNext(p)->button;
            if (reinterpret_cast<intptr_t>(sender) == parameter)
                return here;
        }
        return nullptr;
    }
    Button ButtonOf(int16_t id, const char* operation) const
    {
        Position position = FindById(id);
        if (!position) {
            display::ReportCallerFault(operation);
            return nullptr;
        }
        return mEntries.GetAt(position)->button;
    }

    int16_t mShown = 0;
    Position mSelected = nullptr;
    XList<Entry*> mEntries;
};
