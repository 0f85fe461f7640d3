// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/TimerSwitch.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/ResourceId.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/ECursorManager.h"
#include "Visual/ESoundPlayer.h"
#include "Visual/PressLoop.h"

// The unit of a power in value texts.
inline constexpr int16_t kTimerPowerUnit = 5;
// Ticks before a held press repeats, and between repeats.
inline constexpr uint32_t kRepeatTicks = 5;

// The timer starts at 0 seconds with its contact on the zero side. mBaseImage keeps the first
// picture's id, because IsAtZero, IsAtMax and GetShownSeconds work out the state from the distance
// between the current image id and this one.
TimerSwitch::TimerSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                         const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                         const SResistorRecord& contact, const SResistorRecord& drive, double threshold,
                         int16_t stepSound, int16_t largest, const CRect16& rect)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mThreshold(threshold),
      mStepSound(stepSound), mLargest(largest), mRect(rect), mContact(contact.data()), mDrive(drive.data()),
      mBaseImage(images.GetImageId())
{
}

// This must happen here and not in the base destructor: by then mContact and mDrive would be
// destroyed, and virtual calls would no longer reach this class's Detach.
TimerSwitch::~TimerSwitch() { SetOnBoard(0); }

void TimerSwitch::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // Time spent off the board is not counted: the count starts afresh at
    // the first fed solution here.
    mLastTime = -1;
    // A board may have no analyzer; the two resistors then stay out of any solution.
    if (board->GetAnalyzer()) {
        mContact.AttachToAnalyzer(board->GetAnalyzer());
        mDrive.AttachToAnalyzer(board->GetAnalyzer());
    }
}

void TimerSwitch::Detach()
{
    // The resistors leave the analyzer before the base class detaches, the reverse of the order in
    // Attach.
    mDrive.DetachFromAnalyzer();
    mContact.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void TimerSwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // Legs 1 and 2 share contact terminal 1, so both nodes are remembered but only the side the
    // contact is on now is joined. With 4 seconds left, leg 1 is merely noted and leg 2 is
    // connected; UpdateContact swaps them later.
    switch (terminal) {
    case 1:
        mZeroNode = node;
        if (mSyncedZero && node)
            mContact.ConnectTerminal(node, 1);
        break;
    case 2:
        mRunningNode = node;
        if (!mSyncedZero && node)
            mContact.ConnectTerminal(node, 1);
        break;
    case 3: mContact.ConnectTerminal(node, 2); break;
    case 4: mDrive.ConnectTerminal(node, 1); break;
    case 5: mDrive.ConnectTerminal(node, 2); break;
    default: break;
    }
}

void TimerSwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The remembered node is cleared even when the contact is on the other side, so that
    // UpdateContact can't join a node that has gone. The contact itself lets go only of the side
    // it is on.
    switch (terminal) {
    case 1:
        mZeroNode = nullptr;
        if (mSyncedZero && node)
            mContact.DisconnectTerminal(node);
        break;
    case 2:
        mRunningNode = nullptr;
        if (!mSyncedZero && node)
            mContact.DisconnectTerminal(node);
        break;
    case 3:
        if (node)
            mContact.DisconnectTerminal(node);
        break;
    case 4:
    case 5:
        if (node)
            mDrive.DisconnectTerminal(node);
        break;
    default: break;
    }
}

void TimerSwitch::UpdateAfterSolution(SCircuitState* state)
{
    // A timer at zero has nothing to count.
    if (IsAtZero() || !state)
        return;
    // Too little drive power pauses the count. Dropping the last time keeps the unpowered gap from
    // being subtracted when power returns.
    if (mDrive.GetPower() < mThreshold) {
        mLastTime = -1;
        return;
    }
    const double now = state->wallClockSeconds;
    // The first powered solution only marks the start; seconds come off from the second one on.
    if (mLastTime < 0) {
        mLastTime = now;
        return;
    }
    // With 3.0 seconds left and solutions at 10.0 and 10.4, this leaves 2.6, still shown as 3. A
    // long gap between solutions stops at 0 and does not go negative.
    mRemaining = std::max(mRemaining - (now - mLastTime), 0.0);
    UpdatePicture();
    // IsAtZero reads the picture, so this test has to follow UpdatePicture. A count that runs out
    // here leaves no start time behind.
    mLastTime = IsAtZero() ? -1 : now;
}

void TimerSwitch::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard()) {
        ECursorManager::SetCurrentCursor(kCursorOperate);
        return;
    }
    CircuitBinPart::UpdateCursor(point);
}

void TimerSwitch::DescribeHelp()
{
    CString2 value;
    DescribeQuantity(mThreshold, kTimerPowerUnit, &value);
    WriteHelpLine(value);
}

void TimerSwitch::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    writer->WriteValue<double>(mRemaining);
}

bool TimerSwitch::Read(DataReader* reader)
{
    // Only the seconds are read here; the placement that Write puts before them must already have
    // been taken from the reader.
    const double remaining = reader->ReadValue<double>();
    if (reader->Failed())
        return false;
    // NaN would go through the ceiling into an image id; a time below 0 or
    // past the dial is none the timer counts, and would be shown as another.
    if (!std::isfinite(remaining) || remaining < 0 || remaining > static_cast<double>(mLargest)) {
        platform::Trace("%s(%d): timer: refused (remaining %g)\n", __FILE__, __LINE__, remaining);
        return false;
    }
    // The fraction is kept, so a timer saved at 2.6 resumes at 2.6. UpdatePicture also brings the
    // contact to the matching side, and the cleared time makes the count resume at the next
    // powered solution.
    mRemaining = remaining;
    UpdatePicture();
    mLastTime = -1;
    return true;
}

void TimerSwitch::UpdatePicture()
{
    // Taken before SetImageId, because the image id is itself the zero state.
    const bool wasAtZero = IsAtZero();
    // Rounding up keeps the timer running until exactly 0 remains: 0.2 seconds shows 1 (base + 2)
    // and 2.3 shows 3 (base + 6). The clamp keeps the id within the dial's pictures.
    const double seconds = std::clamp(std::ceil(mRemaining), 0.0, static_cast<double>(mLargest));
    SetImageId(static_cast<int16_t>(mBaseImage + 2 * static_cast<int16_t>(seconds)));
    if (wasAtZero != IsAtZero())
        UpdateContact();
}

// Off the board the nodes are gone, so only the side is noted: a timer
// set by a lab before it goes on joins the running side then.
void TimerSwitch::UpdateContact()
{
    const bool zero = IsAtZero();
    if (zero == mSyncedZero)
        return;
    // The first node is the side being left, the second the side being joined.
    MoveContactLeg(mContact, zero ? mRunningNode : mZeroNode, zero ? mZeroNode : mRunningNode);
    mSyncedZero = zero;
}

// Only a crossing between zero and running changes the circuit, so other steps need no solve. Both
// steps call this last, since Click allows for the timer being gone once a step returns.
void TimerSwitch::AfterStep(bool wasAtZero)
{
    if (wasAtZero != IsAtZero())
        SolveBoardOf(this);
}

void TimerSwitch::StepUp()
{
    const bool wasAtZero = IsAtZero();
    // The test goes by the picture: with a largest setting of 60, 59.5 seconds already shows 60,
    // so the step is silent although the time is still topped up to 60.
    if (!IsAtMax())
        PlaySoundOnce(mStepSound, 1);
    mRemaining = std::min(mRemaining + 1, static_cast<double>(mLargest));
    UpdatePicture();
    AfterStep(wasAtZero);
}

void TimerSwitch::StepDown()
{
    if (IsAtZero())
        return;
    PlaySoundOnce(mStepSound, 1);
    // A step takes a whole second off the exact time, not off the shown one: 2.3 becomes 1.3, and
    // 0.4 becomes 0.
    mRemaining = std::max(mRemaining - 1, 0.0);
    UpdatePicture();
    AfterStep(false);
}

int16_t TimerSwitch::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return CircuitBinPart::Click(point, modifiers);
    ECursorManager::SetCurrentCursor(kCursorPressing);
    const bool down = IsControlClick(modifiers);
    // A step can solve the board, and the timer may not outlive that. The weak reference is
    // checked after each step, before any member is used again.
    EWeakRef<const ETrackable> self(this);
    auto step = [&] {
        if (down)
            StepDown();
        else
            StepUp();
    };
    // The first step comes before the loop, so even the shortest click counts once.
    step();
    if (!self.Get())
        return 1;
    uint32_t next = TickCount() + kRepeatTicks;
    PressLoop loop(this);
    while (loop.Held()) {
        // Moving off the part suspends the repeats without ending the press.
        if (IsMouseOver() && TickCount() >= next) {
            step();
            if (!self.Get())
                return 1;
            // Counted from after the step, so a slow solve does not cause a burst of repeats to
            // catch up.
            next = TickCount() + kRepeatTicks;
        }
        loop.Pass();
    }
    if (loop.Gone())
        return 1;
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return 1;
}

TimerSwitchSupply* TimerSwitchSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                             const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SResistorRecord contact{};
    SResistorRecord drive{};
    if (!definition.Load(entry, appearance) || !definition.LoadResistor(partrec::selfdef::kContact, &contact) ||
        !definition.LoadResistor(partrec::selfdef::kDrive, &drive))
        return nullptr;
    const int16_t largest = definition.Field(partrec::selfdef::kLargestSetting);
    // Under 1 a negative setting would show an id below the base, and 0
    // could never be set.
    if (largest < 1) {
        platform::Trace("%s(%d): timer %d: refused (largest setting %d)\n", __FILE__, __LINE__, entry.variant, largest);
        return nullptr;
    }
    const size_t r = partrec::selfdef::kTimerRectangle;
    const CRect16 rect(definition.Field(r), definition.Field(r + 2), definition.Field(r + 4), definition.Field(r + 6));
    // Made before the pictures are checked because its rotation images supply the base id; a
    // refusal below therefore has to delete it.
    auto* supply = new TimerSwitchSupply(description, schematicFlag, entry, appearance, contact, drive,
                                         definition.Value(partrec::selfdef::kDriveThreshold),
                                         definition.Field(partrec::selfdef::kStepSound), largest, rect);
    // Every dial the timer can show, each with its turned partner.
    const int32_t base = supply->GetRotationImages().GetImageId();
    for (int32_t i = 0; i < partrec::TimerImageCount(largest); ++i) {
        // The sum is 32-bit and is compared with INT16_MAX before the cast, so an id past the
        // range is refused and does not wrap to another picture.
        if (base + i > INT16_MAX || !ResourceExists(restag::kSPR, static_cast<int16_t>(base + i))) {
            platform::Trace("%s(%d): timer %d: refused (no picture %d)\n", __FILE__, __LINE__, entry.variant,
                            base + i);
            delete supply;
            return nullptr;
        }
    }
    return supply;
}

TimerSwitchSupply::TimerSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, const SResistorRecord& contact,
                                     const SResistorRecord& drive, double threshold, int16_t stepSound,
                                     int16_t largest, const CRect16& rect)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mContact(contact), mDrive(drive),
      mThreshold(threshold), mStepSound(stepSound), mLargest(largest), mRect(rect)
{
}

// Each timer is built from the values held by the supply. Connectors are made last, as they need
// the finished part.
CircuitBinPart* TimerSwitchSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new TimerSwitch(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                 GetSignature(), GetRotationImages(), mContact, mDrive, mThreshold, mStepSound,
                                 mLargest, mRect);
    CreateConnectorsFor(part);
    return part;
}
