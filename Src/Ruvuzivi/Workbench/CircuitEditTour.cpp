// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitEditTour.h"

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HandleTable.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/DataWriter.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"
#include "Ruvuzivi/Workbench/PrintButton.h"
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"
#include "Ruvuzivi/Workbench/ResistanceGauge.h"
#include "Ruvuzivi/Workbench/SaveButton.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EFilmStripButton.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EMouseOverHelpHandler.h"
#include "Visual/InventoryItemSupply.h"

namespace {

CircuitEditTour::Observer* gObserver = nullptr;
int16_t gLastStep = 0;
bool gLastRanToEnd = false;

// The parts and meters the script works with.
constexpr SCircuitPartSignature kTourBulb{partrec::code::kLIT, 324};
constexpr SCircuitPartSignature kTourBattery{partrec::code::kBTY, 103};
constexpr SCircuitPartSignature kTourSwitch{partrec::code::kSWT, 601};
constexpr SCircuitPartSignature kTourAmmeter{partrec::code::kIPB, 723};
constexpr SCircuitPartSignature kTourVoltmeter{partrec::code::kVPB, 701};
constexpr SCircuitPartSignature kTourOhmmeter{partrec::code::kRPB, 712};

// How the pointer moves: every glide takes 7 steps, every drag moves a
// step each 7 ticks.
constexpr int16_t kGlideSteps = 7;
constexpr int16_t kDragInterval = 7;
constexpr int16_t kFlashTicks = 30;

CircuitBuilder* Builder() { return CircuitBuilder::GetInstance(); }

CircuitBoard* Board()
{
    CircuitBuilder* builder = Builder();
    return builder ? builder->GetCurrentBoardOrNull() : nullptr;
}

ECursorManager* Pointer() { return ECursorManager::Instance(); }

} // namespace

void CircuitEditTour::SetObserver(Observer* observer) { gObserver = observer; }
int16_t CircuitEditTour::LastStepReached() { return gLastStep; }
bool CircuitEditTour::LastRanToEnd() { return gLastRanToEnd; }

CircuitEditTour::CircuitEditTour(EDirector* owner) : EDirector(owner) {}

CircuitEditTour::~CircuitEditTour() = default;

void CircuitEditTour::Activate()
{
    gLastStep = 0;
    gLastRanToEnd = false;
    const EWeakRef<EDirector> self(this);
    SaveLab();
    PrepareLab();
    RunScript();
    if (self.Get())
        RemoveDirector(this);
}

void CircuitEditTour::Deactivate(int16_t closing)
{
    DumpSounds();
    RestoreLab(closing != 0);
    // The child's lab is back behind the words.
    if (mCouldNotGoOn && closing == 0)
        SayItCannotGoOn();
    SetOwner(nullptr);
}

void CircuitEditTour::SaveLab()
{
    CircuitBuilder* builder = Builder();
    CircuitBoard* board = Board();
    if (!builder || !board)
        return;
    board->SaveState(mSavedBoard);
    mSavedBallMode = builder->GetElectronBallMode();
    mSavedSchematic = builder->IsSchematic() ? 1 : 0;
    mSavedBallsHidden = builder->AreElectronBallsShown() ? 0 : 1;
    if (CircuitPartEditModeButtonGroup* group = builder->GetEditModeGroup())
        mSavedPalette = group->GetPalettePosition();
    mSavedEditMode = builder->GetEditMode();
    mSavedMeterFunctions.clear();
    if (CircuitMultiTester* meters = builder->GetMeterPanel())
        for (int16_t c = 0; c < kMeterChannels; ++c)
            if (CircuitDataAcquirerInventory* channel = meters->GetChannel(c))
                mSavedMeterFunctions.push_back(channel->GetCurrentIndex());
    CircuitPartInventory* bin = builder->GetInventory();
    mSavedBinCategory = bin ? bin->GetActiveCategory() : kNoCategory;
    const auto* top = bin ? dynamic_cast<const CircuitPartSupply*>(bin->GetCursorSupply()) : nullptr;
    mSavedBinTopKnown = top != nullptr;
    if (top)
        mSavedBinTop = top->GetSignature();
    mSaved = true;
}

void CircuitEditTour::PrepareLab()
{
    SetMouseOverHelpEnabled(0);
    CircuitBuilder* builder = Builder();
    CircuitBoard* board = Board();
    if (!mSaved || !builder || !board)
        return;
    board->ClearAll();
    builder->ShowReal();
    builder->HideElectronBalls();
    if (CircuitPartEditModeButtonGroup* group = builder->GetEditModeGroup())
        group->ResetPalettePosition();
    if (ECursorManager* pointer = Pointer()) {
        pointer->SetDefaultCursor(kTourPointerCursor);
        pointer->SetSpriteMode(1);
    }
}

void CircuitEditTour::GiveBackRemovedParts(bool closing)
{
    // A part taken off the board goes back to its pile only once the event
    // that took it off is over; the tour runs after its event's disposals,
    // so what it took off would stay counted as out of the bin until the
    // child's next click. The tour ends outside any walk: they go back now.
    if (closing)
        return;
    if (EObjectCORE* module = GetCurrentModule())
        module->RunDeferredDisposals();
}

void CircuitEditTour::RestoreLab(bool closing)
{
    if (ECursorManager* pointer = Pointer())
        pointer->SetSpriteMode(0);
    CircuitBuilder* builder = Builder();
    CircuitBoard* board = Board();
    if (mSaved && builder) {
        builder->SetEditMode(mSavedEditMode);
        if (CircuitPartEditModeButtonGroup* group = builder->GetEditModeGroup())
            group->MovePaletteTo(mSavedPalette);
        if (board && mSavedBoard) {
            // The tour's parts back in the bin before the child's board
            // takes its own from it, and the child's old ones after.
            board->ClearAll();
            GiveBackRemovedParts(closing);
            board->Load(mSavedBoard->Data(), mSavedBoard->Size(), 1, 0, 1);
            GiveBackRemovedParts(closing);
        }
        mSavedBoard.reset();
        // The channels show the functions they showed before, whatever the
        // tour chose and the record's probes moved them to.
        if (CircuitMultiTester* meters = builder->GetMeterPanel())
            for (size_t c = 0; c < mSavedMeterFunctions.size(); ++c)
                if (CircuitDataAcquirerInventory* channel = meters->GetChannel(static_cast<int16_t>(c))) {
                    channel->SelectByIndex(mSavedMeterFunctions[c]);
                    channel->SyncButtons();
                }
        CircuitPartInventory* bin = builder->GetInventory();
        if (bin && mSavedBinCategory != kNoCategory && bin->GetActiveCategory() != mSavedBinCategory)
            bin->GetCategoryButtons().Select(mSavedBinCategory, 1);
        RestoreBinScroll(bin);
        if (mSavedBallsHidden)
            builder->HideElectronBalls();
        else
            builder->ShowElectronBalls(mSavedBallMode);
        if (mSavedSchematic)
            builder->ShowSchematic();
        else
            builder->ShowReal();
        if (board)
            board->ResetUndo();
    }
    mSaved = false;
    SetMouseOverHelpEnabled(1);
    // The help line speaks of the child's lab again, not of what the tour
    // did, and its cards bring the hand as when it was opened.
    if (board && !closing)
        FollowTheLabsCards(*board);
}

void CircuitEditTour::RestoreBinScroll(CircuitPartInventory* bin)
{
    // The tour scrolled the bin to the parts it took: the supply the child
    // had at the top comes back there (a category shown again starts at
    // its first supply).
    if (!bin || !mSavedBinTopKnown)
        return;
    if (CircuitPartSupply* top = bin->FindSupply(mSavedBinTop, 0))
        bin->ScrollToSupply(top, 0);
}

void CircuitEditTour::SayItCannotGoOn()
{
    char text[kIndStringBufferSize] = {};
    GetIndString(text, kTourTextList, kTourCannotGoOn, sizeof text);
    if (text[0] != '\0')
        platform::ShowMessageBox(text, LoadAppString(kStrAppTitle, ""), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Information);
}

// ---------------------------------------------------------------- actions

bool CircuitEditTour::Check()
{
    // A close waiting makes every wait return at once: without this the
    // script would race through its steps before the program could end.
    if (platform::IsQuitPending() || IsClickPending(1)) {
        mInterrupted = true;
        return false;
    }
    return true;
}

bool CircuitEditTour::MoveTo(CPoint16 point, int16_t delay)
{
    if (ECursorManager* pointer = Pointer())
        pointer->MovePointerTo(point, delay, kGlideSteps);
    return Check();
}

bool CircuitEditTour::Glide(CPoint16 delta, int16_t delay)
{
    if (ECursorManager* pointer = Pointer())
        pointer->GlidePointer(delta, delay, kGlideSteps);
    return Check();
}

bool CircuitEditTour::PressDrag(CPoint16 delta, int16_t steps)
{
    if (ECursorManager* pointer = Pointer())
        pointer->StartSimulatedDrag(delta, steps, kDragInterval);
    return Check();
}

bool CircuitEditTour::DragTo(CPoint16 point, int16_t steps)
{
    if (ECursorManager* pointer = Pointer())
        pointer->DragPointerTo(point, steps, kDragInterval);
    return Check();
}

bool CircuitEditTour::Click()
{
    if (ECursorManager* pointer = Pointer())
        pointer->SimulateClick();
    return Check();
}

bool CircuitEditTour::Mode(int16_t mode)
{
    CircuitBuilder* builder = Builder();
    CircuitPartEditModeButtonGroup* group = builder ? builder->GetEditModeGroup() : nullptr;
    EFilmStripUpDownButton* button = group ? group->GetModeButton(mode) : nullptr;
    if (!button)
        return false;
    return MoveTo(button->GetCenter(), 7) && Click();
}

bool CircuitEditTour::Flash(EFilmStripUpDownButton* button)
{
    // A button the lab does not have is pointed at all the same.
    if (button)
        button->Flash(kFlashTicks);
    return Check();
}

bool CircuitEditTour::Narrate(int16_t step)
{
    mStep = step;
    gLastStep = step;
    if (gObserver)
        gObserver->StepStarted(step);
    mNarrator.Play(static_cast<int16_t>(kTourFirstNarration + step - 1), 0);
    return Check();
}

int16_t CircuitEditTour::WaitForSounds()
{
    if (WaitForSoundsOrClick() == 1) {
        mInterrupted = true;
        return 1;
    }
    // A sound port that cannot tell whether sounds play answers at once:
    // the narration is then waited for by itself, just as boundedly.
    const uint32_t start = TickCount();
    while (mNarrator.IsPlaying() && !platform::IsQuitPending() && TickCount() - start < kSoundWaitLimitTicks) {
        Wait(1);
        if (IsClickPending(0)) {
            mInterrupted = true;
            return 1;
        }
    }
    return 0;
}

bool CircuitEditTour::WaitForNarration()
{
    if (WaitForSounds() == 1)
        return false;
    if (!Check())
        return false;
    if (gObserver)
        gObserver->NarrationEnded(mStep);
    return true;
}

CircuitBinPart* CircuitEditTour::TakeFromBin(const SCircuitPartSignature& signature, CPoint16 target)
{
    CircuitPartInventory* bin = CircuitPartInventory::GetInstance();
    CircuitBuilder* builder = Builder();
    if (!bin || !builder || !bin->FindSupply(signature, 1))
        return nullptr;
    CircuitPartSupply* supply = bin->BringSupplyToFront(signature);
    CircuitBinPart* found = supply ? GetBinPart(supply->GetTopItem()) : nullptr;
    if (!found)
        return nullptr;
    found->SetAngle(0);
    const EWeakRef<EAnimation> part(found);
    if (builder->GetEditMode() != kEditModeMove && !Mode(kEditModeMove))
        return nullptr;
    // The bin may still be scrolling the part into view: follow it.
    for (int tries = 0; tries < 3 && part.Get(); ++tries) {
        const CPoint16 centre = part.Get()->GetCenter();
        if (!MoveTo(centre, tries == 0 ? 7 : 1))
            return nullptr;
        if (part.Get() && part.Get()->GetCenter() == centre)
            break;
    }
    if (!part.Get() || !DragTo(target, 7))
        return nullptr;
    auto* placed = static_cast<CircuitBinPart*>(part.Get());
    return placed && placed->IsOnBoard() ? placed : nullptr;
}

bool CircuitEditTour::PlaceMeterPart(EAnimation* part, CPoint16 target, int16_t steps)
{
    if (!part)
        return false;
    const EWeakRef<EAnimation> held(part);
    if (!MoveTo(part->GetCenter(), 7) || !held.Get())
        return false;
    return DragTo(target, steps);
}

// ---------------------------------------------------------------- the script

void CircuitEditTour::RunScript()
{
    if (!mSaved || !Pointer() || !Pointer()->IsSpriteMode()) {
        // Without its hand the child would see nothing happen.
        mCouldNotGoOn = mSaved;
        return;
    }
    const EWeakRef<EDirector> self(this);
    for (int16_t step = 1; step <= kTourSteps; ++step) {
        if (!RunStep(step)) {
            // Neither a click nor a close stopped it: what the step works
            // with is not there.
            if (self.Get() && !mInterrupted && !platform::IsQuitPending())
                mCouldNotGoOn = true;
            return;
        }
        if (!self.Get())
            return;
    }
    mRanToEnd = true;
    gLastRanToEnd = true;
}

bool CircuitEditTour::RunStep(int16_t step)
{
    CircuitBuilder* builder = Builder();
    CircuitMultiTester* meters = builder ? builder->GetMeterPanel() : nullptr;
    if (!builder || !Narrate(step))
        return false;
    switch (step) {
    case 1: {
        CircuitBinPart* bulb = TakeFromBin(kTourBulb, {391, 122});
        if (!bulb)
            return false;
        mBulb = EWeakRef<EAnimation>(bulb);
        if (!MoveTo({376, 139}, 4) || !PressDrag({-15, 0}, 4) || !PressDrag({0, 75}, 10))
            return false;
        if (!TakeFromBin(kTourBattery, {361, 177}))
            return false;
        return MoveTo({361, 214}, 4) && PressDrag({60, 0}, 8) && PressDrag({-45, -75}, 10) && WaitForNarration();
    }
    case 2:
        return MoveTo({393, 165}, 5) && DragTo({421, 139}, 6) && PressDrag({-15, 0}, 4) && WaitForNarration();
    case 3:
        if (!TakeFromBin(kTourSwitch, {361, 274}))
            return false;
        return Mode(kEditModeRotate) && MoveTo({361, 291}, 7) && DragTo({409, 242}, 7) && MoveTo({361, 214}, 5) &&
               PressDrag({0, 30}, 5) && Glide({63, 5}, 8) && PressDrag({0, -30}, 5) && WaitForNarration();
    case 4:
        return Mode(kEditModeDelete) && MoveTo({391, 214}, 7) && Click() && WaitForNarration();
    case 5:
        return Mode(kEditModeOperate) && MoveTo({391, 244}, 7) && Click() && WaitForNarration();
    case 6:
        return MoveTo({481, 377}, 7) && Click() && WaitForNarration();
    case 7:
        return MoveTo({607, 377}, 7) && Click() && WaitForNarration() && Click();
    case 8: {
        if (!MoveTo({380, 462}, 7))
            return false;
        auto* ammeter = meters ? dynamic_cast<CurrentAcquirer*>(meters->SelectBySignature(kTourAmmeter)) : nullptr;
        CurrentGauge* gauge = ammeter ? ammeter->GetGauge() : nullptr;
        if (!gauge)
            return false;
        gauge->SetAngle(90);
        return Mode(kEditModeMove) && PlaceMeterPart(gauge, {421, 169}, 7) && WaitForNarration();
    }
    case 9: {
        auto* voltmeter = meters ? dynamic_cast<VoltageDropAcquirer*>(meters->SelectBySignature(kTourVoltmeter)) : nullptr;
        if (!voltmeter || !voltmeter->GetRedTip() || !voltmeter->GetBlackTip())
            return false;
        if (!PlaceMeterPart(voltmeter->GetRedTip(), {381, 127}, 7))
            return false;
        // The panel may have been rebuilt meanwhile: ask for the tip again.
        voltmeter = dynamic_cast<VoltageDropAcquirer*>(meters->SelectBySignature(kTourVoltmeter));
        return voltmeter && PlaceMeterPart(voltmeter->GetBlackTip(), {411, 127}, 7) && WaitForNarration();
    }
    case 10: {
        if (!MoveTo({540, 441}, 7) || !Click())
            return false;
        auto* ohmmeter = meters ? dynamic_cast<ResistanceAcquirer*>(meters->SelectBySignature(kTourOhmmeter)) : nullptr;
        ResistanceGauge* gauge = ohmmeter ? ohmmeter->GetGauge() : nullptr;
        if (!gauge)
            return false;
        gauge->SetAngle(0);
        if (!PlaceMeterPart(gauge, {271, 199}, 8))
            return false;
        auto* bulb = static_cast<CircuitBinPart*>(mBulb.Get());
        if (!bulb || !PlaceMeterPart(bulb, {271, 139}, 7))
            return false;
        return MoveTo({256, 154}, 4) && PressDrag({0, 45}, 6) && Glide({30, 5}, 5) && PressDrag({0, -45}, 6) &&
               WaitForNarration();
    }
    case 11: {
        if (!MoveTo({31, 432}, 7))
            return false;
        QuickReferenceButton* button = QuickReferenceButton::GetInstance();
        if (button)
            button->Flash(kFlashTicks);
        Wait(15);
        // A click meanwhile keeps the button flashing until the narration
        // has ended (and no longer: another sound that loops must not keep
        // it flashing for ever); the check after it then ends the tour.
        const uint32_t start = TickCount();
        while (WaitForSounds() == 1 && mNarrator.IsPlaying() && !platform::IsQuitPending() &&
               TickCount() - start < kSoundWaitLimitTicks) {
            if ((button = QuickReferenceButton::GetInstance()) != nullptr)
                button->Flash(kFlashTicks);
            Wait(15);
        }
        if (!Check())
            return false;
        if (gObserver)
            gObserver->NarrationEnded(mStep);
        return true;
    }
    case 12:
        return MoveTo({141, 329}, 7) && Flash(OpenButton::GetInstance()) && MoveTo({141, 354}, 7) &&
               Flash(SaveButton::GetInstance()) && MoveTo({141, 402}, 7) && Flash(PrintButton::GetInstance()) &&
               MoveTo({64, 402}, 7) && Flash(IdeasButton::GetInstance()) && WaitForNarration();
    case 13:
        return MoveTo({241, 378}, 7) && WaitForNarration() && Click();
    default:
        return false;
    }
}
