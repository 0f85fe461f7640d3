#include "Ruvuzivi/FactBook/FBook.h"

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Visual/OvMouseOverHelp.h"

FBook::FBook(ModuleJumpTable* descriptor) : EObjectCORE(descriptor, nullptr, InSubModule())
{
    LoadCurrentUserPrefs();
    int16_t size = 0;
    const AppPrefsBlock* block = GetAppPrefsBlock(&size);
    mHelp = new OvMouseOverHelp(kHelpList, kHelpFont, kHelpBubbles, kHelpLayer);
    if (block && block->mouseOverHelp == 0)
        mHelp->SetEnabled(0);
    QueueDirector(new FBModule(nullptr));
    RunDeferredAction();
    ShowWorkPage(0);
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
