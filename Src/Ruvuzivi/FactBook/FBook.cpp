// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBook.h"

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBPageCheck.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Platform/MessageBox.h"
#include "Visual/OvMouseOverHelp.h"

FBook::FBook(ModuleJumpTable* descriptor) : EObjectCORE(descriptor, nullptr, InSubModule())
{
    LoadCurrentUserPrefs();
    int16_t size = 0;
    const AppPrefsBlock* block = GetAppPrefsBlock(&size);
    mHelp = new OvMouseOverHelp(kHelpList, kHelpFont, kHelpBubbles, kHelpLayer);
    if (block && block->mouseOverHelp == 0)
        mHelp->SetEnabled(0);
    // The exit exception (Cancel at a prompt while the book reads its
    // pages) ends the run from inside the director's making: the help goes
    // with it; a director already pushed goes with the module's base.
    // The book says why it cannot open, and the lab comes back.
    const auto cannotOpen = [this] {
        platform::ShowMessageBox(kCannotOpenText, LoadAppString(kStrAppTitle, ""), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Warning);
        RequestCloseModule();
    };
    try {
        // A hot-spot table naming pictures the program does not have is a
        // damaged book, found before anything of the book is made.
        if (!fbcheck::HasOwnHotSpots(kHotSpotTable)) {
            cannotOpen();
            return;
        }
        QueueDirector(new FBModule(nullptr));
        RunDeferredAction();
        // The page it was to open on cannot be shown (it has said so).
        if (FBModule* book = GetFactBookDirector(); book && book->IsEntryRefused()) {
            RequestCloseModule();
            return;
        }
        // Without its exit the book would hold the child.
        if (FBModule* book = GetFactBookDirector(); book && !book->CanBeLeft()) {
            cannotOpen();
            return;
        }
        ShowWorkPage(0);
    } catch (...) {
        delete mHelp;
        mHelp = nullptr;
        throw;
    }
}

FBook::~FBook()
{
    delete mHelp;
    mHelp = nullptr;
}

void FBook::Tick() { EObjectCORE::Tick(); }

int16_t FBook::MouseClick(CPoint16 point)
{
    const int16_t s = FBCurrentSection;
    if (s == kSectionElectricity || s == kSectionSound || s == kSectionLight) {
        FBModule* director = GetFactBookDirector();
        FBNotesFrame* frame = director ? director->GetPageFrame() : nullptr;
        if (frame && frame->OnClick(point))
            return 1;
    }
    return EObjectCORE::MouseClick(point);
}
