// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"

#include <cstring>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitRotateablePart.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"
#include "Ruvuzivi/Workbench/ResistanceGauge.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"

namespace {

// Turns the probe entries of the part data into working meters and keeps their probes on the
// board, parked on the meter panel or hidden. Create checks the records and pictures an entry
// refers to, then builds a voltmeter with two tips, or an ammeter or ohmmeter with a single gauge.
// The acquirer owns its probes: it makes them hidden in its constructor and deletes them in its
// destructor. CheckProbes tests saved placements without making a part, while ReadProbes makes a
// new probe and swaps it in once it is on the board. GetReading gives a value only when the probes
// are placed.
constexpr uint16_t kAlignCentred = 0x202;

// A copy of exactly the record's bytes; false for one missing or short.
template <size_t N>
bool LoadModelRecord(ResTag tag, int16_t id, std::array<uint8_t, N>& out)
{
    EResourceRef record;
    // A record longer than N passes and its first N bytes are used. On failure the output array is
    // left as it was.
    if (!record.Load(tag, id) || GetResourceSize(tag, id) < N)
        return false;
    std::memcpy(out.data(), record.mData, N);
    return true;
}

// An appearance without connectors is refused even if it parses, since the connectors are the legs
// by which a probe sits in the holes and is measured.
bool LoadAppearance(int16_t id, partrec::SPartAppearance& out)
{
    EResourceRef record;
    return record.Load(partrec::kAppearanceTag, id) &&
           partrec::ParseAppearance(static_cast<const uint8_t*>(record.mData),
                                    GetResourceSize(partrec::kAppearanceTag, id), out) == partrec::RecordError::None &&
           !out.connectors.empty();
}

void TraceDamaged(const partrec::SProbeListEntry& entry, const char* what)
{
    // The code packs three letters, the first in the highest byte: 0x414243 gives "ABC". The
    // closing zero ends the string for %s.
    const char letters[4] = {static_cast<char>((entry.code >> 16) & 0xFF), static_cast<char>((entry.code >> 8) & 0xFF),
                             static_cast<char>(entry.code & 0xFF), 0};
    platform::Trace("%s(%d): meter %s %d left out: %s\n", __FILE__, __LINE__, letters, entry.id, what);
}

} // namespace

// All checks come before any probe is made, so a failed one has nothing to undo and just returns
// null. A code that is no probe code is passed over silently; the other failures leave a trace
// line. Nothing here keeps the new object, so it belongs to the caller.
CircuitDataAcquirer* CircuitDataAcquirer::Create(CRect16 panel, int16_t layer, const partrec::SProbeListEntry& entry)
{
    if (!partrec::IsProbeCode(entry.code))
        return nullptr;
    partrec::SProbeRecord record;
    {
        const ResTag tag = partrec::PartCodeTag(entry.code);
        EResourceRef bytes;
        if (!bytes.Load(tag, entry.id) ||
            !partrec::ParseProbeRecord(entry.code, static_cast<const uint8_t*>(bytes.mData),
                                       GetResourceSize(tag, entry.id), record)) {
            TraceDamaged(entry, "its probe record is missing or short");
            return nullptr;
        }
    }
    // The appearance and picture ids are the records' data: one the files
    // lack makes the module's file damaged (said once), and the probe is
    // left out. Both pictures are needed: the tips, or the gauge's sheets.
    const ResTag tag = partrec::PartCodeTag(entry.code);
    if (!PartResourceNamed(partrec::kAppearanceTag, record.appearanceId, ResolveResourceId(entry.id, tag))) {
        TraceDamaged(entry, "its appearance is missing");
        return nullptr;
    }
    partrec::SPartAppearance appearance;
    if (!LoadAppearance(record.appearanceId, appearance)) {
        TraceDamaged(entry, "its appearance is missing or damaged");
        return nullptr;
    }
    // The pictures are looked up on behalf of the appearance record, because that record names
    // them, not the probe entry.
    const int32_t holder = ResolveResourceId(record.appearanceId, partrec::kAppearanceTag);
    bool pictures = false;
    if (entry.code == partrec::code::kVPB) {
        // The red tip and the black, each one column.
        const int32_t height = int32_t{appearance.rows} * appearance.height;
        // Four rows of height 20 need a picture 80 high, and with imageId 300 the tips are 300 and
        // 301. The red result is worked out first and tested last, so that a missing red picture
        // does not skip the lookup of the black one.
        const bool red = PartPictureNamed(appearance.imageId, holder, appearance.width, height);
        pictures = PartPictureNamed(static_cast<int16_t>(appearance.imageId + 1), holder, appearance.width, height) &&
                   red;
    } else {
        // These sheets serve the check alone; the gauge's acquirer sets up its own set in its
        // constructor.
        SRotationImages sheets;
        sheets.Init(appearance, 0);
        sheets.FindPictures(holder);
        pictures = sheets.hasFirst && sheets.hasSecond;
    }
    if (!pictures) {
        TraceDamaged(entry, "its pictures are missing");
        return nullptr;
    }
    if (entry.code == partrec::code::kVPB)
        return new VoltageDropAcquirer(panel, layer, record, appearance, entry);
    std::array<uint8_t, kResistorRecordSize> resistor{};
    if (entry.code == partrec::code::kIPB) {
        if (!LoadModelRecord(partrec::kResistorTag, record.firstModelId, resistor)) {
            TraceDamaged(entry, "its shunt is missing or short");
            return nullptr;
        }
        return new CurrentAcquirer(panel, layer, record, appearance, entry, resistor);
    }
    // The codes left at this point get the ohmmeter. Here firstModelId names the test current and
    // secondModelId the internal resistor, whereas for the ammeter firstModelId names the shunt.
    std::array<uint8_t, kCurrentSourceRecordSize> source{};
    if (!LoadModelRecord(partrec::kCurrentSourceTag, record.firstModelId, source) ||
        !LoadModelRecord(partrec::kResistorTag, record.secondModelId, resistor)) {
        TraceDamaged(entry, "its test current or internal resistor is missing or short");
        return nullptr;
    }
    return new ResistanceAcquirer(panel, layer, record, appearance, entry, source, resistor);
}

CircuitDataAcquirer::CircuitDataAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                                         const partrec::SPartAppearance& appearance,
                                         const partrec::SProbeListEntry& entry)
    : EDirector(nullptr), mLayer(layer), mPanel(panel), mReserved(record.reserved),
      mReadoutColour(record.readoutColour), mSignature(entry.code, entry.id), mAppearance(appearance)
{
}

CircuitDataAcquirer::~CircuitDataAcquirer() = default;

// Reads a placement as ReadProbes does, but makes no part and leaves the board's parts alone; the
// holes the legs would take go into legs. Without a board nothing is read. The voltmeter overrides
// this because its entries are laid out differently.
bool CircuitDataAcquirer::CheckProbes(CircuitBoardPort* board, DataReader* reader,
                                      std::vector<CircuitBoardPosition>* legs) const
{
    int16_t angle = 0;
    int16_t selection = 0;
    CPoint16 position(0, 0);
    return board && ReadPartPlacement(reader, board, GetPartRecord(), &angle, &selection, &position) &&
           PlacedLegHoles(board, GetPartRecord(), position, angle, legs);
}

void CircuitDataAcquirer::Command(int16_t code, intptr_t parameter)
{
    // A reading command always carries the acquirer itself, whatever the sender passed, so that
    // the receiver can tell which meter it is about.
    if (code == kCmdMeterReading)
        parameter = reinterpret_cast<intptr_t>(this);
    EDirector::Command(code, parameter);
}

void CircuitDataAcquirer::SetActive(int16_t flag)
{
    if (flag == mActive)
        return;
    // Activate runs while mActive still holds the old value. An Activate must therefore go by its
    // argument and call ParkProbe or Hide directly, as ReturnProbe would decide by the old state.
    Activate(flag);
    mActive = flag;
}

CRect16 CircuitDataAcquirer::ParkRect(const CircuitBoardPart*) const { return mPanel; }

// Sets the layer again because a probe made by ReadProbes was given one of the board's layers. The
// place comes from ParkRect, which the voltmeter overrides to keep its two tips apart.
void CircuitDataAcquirer::ParkProbe(CircuitBoardPart* part)
{
    if (!part)
        return;
    part->Show(kShowPlain);
    part->SetBounds(kScreenRect);
    part->SetLayer(mLayer);
    part->AlignInRect(ParkRect(part), kAlignCentred);
}

// With its meter inactive the probe is hidden and not parked; the next activation finds it off the
// board and parks it then.
void CircuitDataAcquirer::ReturnProbe(CircuitBoardPart* part)
{
    if (!part)
        return;
    if (mActive)
        ParkProbe(part);
    else
        part->Hide(kShowPlain);
}

void CircuitDataAcquirer::OnDragStarted()
{
    // Taking hold of a probe selects its meter, so the panel follows the probe in hand. Without a
    // tester there is nothing to select.
    if (CircuitMultiTester* tester = CircuitMultiTester::GetInstance())
        tester->SelectAcquirer(this);
}

// Has to run for each new probe before it is placed or measured: the readings and the tip check go
// through the connectors made here.
void CircuitDataAcquirer::CreateConnectors(CircuitBoardPart* part) const
{
    for (const partrec::SConnectorEntry& leg : mAppearance.connectors)
        part->CreateConnector(leg.id, leg.terminal, CPoint16(leg.x, leg.y));
}

// Takes the part off the board before deleting it. Null is accepted, but the caller's pointer is
// not cleared and must not be used afterwards.
void CircuitDataAcquirer::DeletePart(CircuitBoardPart* part)
{
    if (!part)
        return;
    part->SetOnBoard(0);
    delete part;
}

// Places a new part read from lab data on the board; false (and the part
// deleted) when it cannot go on.
static bool PutOnBoard(CircuitBoardPart* part, CircuitBoardPort* board, int16_t selection)
{
    // PrepareDrop has to succeed before SetOnBoard is tried, and the selection is set last, once
    // the part is really on the board. After a false result the caller's pointer is dead.
    if (!part->PrepareDrop(board) || !part->SetOnBoard(1)) {
        delete part;
        return false;
    }
    part->SetSelected(selection);
    return true;
}

// The voltmeter.

VoltageDropAcquirer::VoltageDropAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                                         const partrec::SPartAppearance& appearance,
                                         const partrec::SProbeListEntry& entry)
    : CircuitDataAcquirer(panel, layer, record, appearance, entry)
{
    // Both tips start in the panel's corner, which is a provisional place: they are hidden at
    // once, and Activate aligns them in their halves.
    const CPoint16 at(panel.left, panel.top);
    mRed = MakeTip(kRedTip, at, layer);
    mBlack = MakeTip(kBlackTip, at, layer);
    mRed->Hide(kShowPlain);
    mBlack->Hide(kShowPlain);
}

VoltageDropAcquirer::~VoltageDropAcquirer()
{
    DeletePart(mRed);
    DeletePart(mBlack);
}

VoltageProbe* VoltageDropAcquirer::MakeTip(int16_t flag, CPoint16 position, int16_t layer)
{
    auto* tip = new VoltageProbe(this, flag, GetPartRecord(), GetSignature(), position, layer, 0);
    CreateConnectors(tip);
    return tip;
}

// Red gets the left half of the panel and the other tip the right. A width of 101 gives a half of
// 50, so the odd column in the middle belongs to neither.
CRect16 VoltageDropAcquirer::ParkRect(const CircuitBoardPart* part) const
{
    CRect16 rect = GetPanelRect();
    const auto half = static_cast<int16_t>(rect.Width() / 2);
    if (part == mRed)
        rect.right = static_cast<int16_t>(rect.left + half);
    else
        rect.left = static_cast<int16_t>(rect.right - half);
    return rect;
}

// Tips on the board stay visible when the meter is put away. On activation they come to the front,
// while the loose ones are parked on the panel.
void VoltageDropAcquirer::Activate(int16_t shown)
{
    for (VoltageProbe* tip : {mRed, mBlack}) {
        if (shown) {
            if (tip->IsOnBoard())
                tip->BringToFront();
            else
                ParkProbe(tip);
        } else if (!tip->IsOnBoard()) {
            tip->Hide(kShowPlain);
        }
    }
}

// The unit is set before any return, so it is valid even without a value; value is written only
// together with kReadingValue. The sign follows the tips: red at 9 V and black at 3 V give 6, and
// swapping them gives -6.
int16_t VoltageDropAcquirer::GetReading(double* value, int16_t* unit)
{
    *unit = kUnitVoltage;
    if (!mRed->IsOnBoard() || !mBlack->IsOnBoard())
        return kNoReading;
    Connector* red = mRed->FirstConnector();
    Connector* black = mBlack->FirstConnector();
    // Tips on parts of the circuit that are not joined have no common reference, so the difference
    // of their voltages would mean nothing. The caller gets kReadingMessage in place of a number.
    if (!red || !black || !black->IsConnectedTo(red, 1))
        return kReadingMessage;
    *value = mRed->GetVoltage() - mBlack->GetVoltage();
    return kReadingValue;
}

bool VoltageDropAcquirer::CheckProbes(CircuitBoardPort* board, DataReader* reader,
                                      std::vector<CircuitBoardPosition>* legs) const
{
    CPoint16 position(0, 0);
    int16_t selection = 0;
    const bool placed = board && ReadBoardPartPlacement(reader, board, GetPartRecord(), &position, &selection);
    // The flag is read even when the placement has failed, and the verdict falls afterwards. A tip
    // entry has no angle, so the leg holes are worked out for angle 0.
    const auto flag = reader->ReadValue<int16_t>();
    return placed && !reader->Failed() && (flag == kRedTip || flag == kBlackTip) &&
           PlacedLegHoles(board, GetPartRecord(), position, 0, legs);
}

// One call reads one tip, so a voltmeter with both tips on the board takes two entries. The flag
// stands behind the placement and decides which tip is replaced.
bool VoltageDropAcquirer::ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t)
{
    CPoint16 position(0, 0);
    int16_t selection = 0;
    if (!board || !ReadBoardPartPlacement(reader, board, GetPartRecord(), &position, &selection))
        return false;
    const auto flag = reader->ReadValue<int16_t>();
    // A flag that is neither tip is a damaged entry, not a red tip.
    if (reader->Failed() || (flag != kRedTip && flag != kBlackTip))
        return false;
    VoltageProbe* tip = MakeTip(flag, position, board->GetLayer(kBoardLayerProbes));
    if (!PutOnBoard(tip, board, selection))
        return false;
    // A reference to the member itself, so the assignment below changes mRed or mBlack. The old
    // tip is deleted only now that the new one is on the board; after a failed read the meter
    // still has its old tips.
    VoltageProbe*& old = flag == kRedTip ? mRed : mBlack;
    DeletePart(old);
    old = tip;
    return true;
}

// Blinks the tip to be placed next: red while it is off the board, then black, and neither when
// both are placed.
void VoltageDropAcquirer::StartBlinking()
{
    EDirector::Command(kCmdHideMeterFace, reinterpret_cast<intptr_t>(this));
    const auto now = static_cast<int32_t>(TickCount());
    if (!mRed->IsOnBoard())
        mRed->StartBlinking(now);
    else if (!mBlack->IsOnBoard())
        mBlack->StartBlinking(now);
}

// Stops both tips, because which one was blinking is not recorded and its place may have changed
// since.
void VoltageDropAcquirer::StopBlinking()
{
    mRed->StopBlinking();
    mBlack->StopBlinking();
    EDirector::Command(kCmdShowMeterFace, reinterpret_cast<intptr_t>(this));
}

bool VoltageDropAcquirer::Owns(const CircuitBoardPart* part) const { return part && (part == mRed || part == mBlack); }

// Keeps the two tips out of one hole by comparing the hole this tip is about to take with the one
// the other already sits in. A tip that is off the board blocks nothing.
int16_t VoltageDropAcquirer::IsTipSpotFree(const VoltageProbe* tip) const
{
    const VoltageProbe* other = tip == mRed ? mBlack : mRed;
    if (!other || other == tip || !other->IsOnBoard())
        return 1;
    const Connector* mine = tip->FirstConnector();
    const Connector* theirs = other->FirstConnector();
    if (!mine || !theirs)
        return 1;
    return mine->GetPendingHole() == theirs->GetHolePosition() ? 0 : 1;
}

// The gauges.

namespace {

// A gauge on the board is left alone whether its meter is shown or not; unlike the voltmeter's
// tips it is not brought to the front either.
template <typename Gauge>
void ActivateGauge(CircuitDataAcquirer& acquirer, Gauge* gauge, int16_t shown)
{
    if (gauge->IsOnBoard())
        return;
    if (shown)
        acquirer.ParkProbe(gauge);
    else
        gauge->Hide(kShowPlain);
}

// Shared by both gauges; make is a plain function pointer, and context carries the acquirer it
// needs. The old gauge goes only after the new one is on the board, so a failed read leaves the
// gauge pointer and its part unchanged.
template <typename Gauge>
bool ReadGauge(CircuitBoardPort* board, DataReader* reader, const partrec::SPartAppearance& appearance,
               Gauge*& gauge, Gauge* (*make)(void*, CPoint16, int16_t, int16_t), void* context)
{
    int16_t angle = 0;
    int16_t selection = 0;
    CPoint16 position(0, 0);
    if (!board || !ReadPartPlacement(reader, board, appearance, &angle, &selection, &position))
        return false;
    Gauge* fresh = make(context, position, board->GetLayer(kBoardLayerParts), angle);
    if (!PutOnBoard(fresh, board, selection))
        return false;
    gauge->SetOnBoard(0);
    delete gauge;
    gauge = fresh;
    return true;
}

} // namespace

CurrentAcquirer::CurrentAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                                 const partrec::SPartAppearance& appearance, const partrec::SProbeListEntry& entry,
                                 const std::array<uint8_t, kResistorRecordSize>& shunt)
    : CircuitDataAcquirer(panel, layer, record, appearance, entry), mShunt(shunt)
{
    // The images must be set up before MakeGauge, which hands them to the new gauge.
    mImages.Init(appearance, 0);
    mGauge = MakeGauge(CPoint16(panel.left, panel.top), layer, 0);
    mGauge->Hide(kShowPlain);
}

CurrentAcquirer::~CurrentAcquirer() { DeletePart(mGauge); }

// The gauge gets a pointer into mShunt, a member of this acquirer. The destructor deletes the
// gauge in its body, before the members go, so the bytes outlast it.
CurrentGauge* CurrentAcquirer::MakeGauge(CPoint16 position, int16_t layer, int16_t angle)
{
    auto* gauge = new CurrentGauge(this, position, layer, angle, CString2(GetPartRecord().name.c_str()),
                                   GetSignature(), mImages, mShunt.data());
    CreateConnectors(gauge);
    return gauge;
}

void CurrentAcquirer::Activate(int16_t shown) { ActivateGauge(*this, mGauge, shown); }

// Unlike the voltmeter this one has no message result: a gauge on the board always yields a value.
int16_t CurrentAcquirer::GetReading(double* value, int16_t* unit)
{
    *unit = kUnitCurrent;
    if (!mGauge->IsOnBoard())
        return kNoReading;
    *value = mGauge->GetCurrent();
    return kReadingValue;
}

bool CurrentAcquirer::ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t)
{
    auto make = [](void* self, CPoint16 at, int16_t layer, int16_t angle) {
        return static_cast<CurrentAcquirer*>(self)->MakeGauge(at, layer, angle);
    };
    // The gauge type is spelled out because the lambda has to convert to a function pointer, which
    // does not happen while template arguments are being deduced.
    return ReadGauge<CurrentGauge>(board, reader, GetPartRecord(), mGauge, make, this);
}

void CurrentAcquirer::StartBlinking()
{
    EDirector::Command(kCmdHideMeterFace, reinterpret_cast<intptr_t>(this));
    mGauge->StartBlinking(static_cast<int32_t>(TickCount()));
}

void CurrentAcquirer::StopBlinking()
{
    mGauge->StopBlinking();
    EDirector::Command(kCmdShowMeterFace, reinterpret_cast<intptr_t>(this));
}

bool CurrentAcquirer::Owns(const CircuitBoardPart* part) const { return part && part == mGauge; }

ResistanceAcquirer::ResistanceAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                                       const partrec::SPartAppearance& appearance,
                                       const partrec::SProbeListEntry& entry,
                                       const std::array<uint8_t, kCurrentSourceRecordSize>& source,
                                       const std::array<uint8_t, kResistorRecordSize>& internal)
    : CircuitDataAcquirer(panel, layer, record, appearance, entry), mSource(source), mInternal(internal)
{
    // As with the ammeter, the images come before the gauge that receives them; the two model
    // records were already copied in the initialiser list.
    mImages.Init(appearance, 0);
    mGauge = MakeGauge(CPoint16(panel.left, panel.top), layer, 0);
    mGauge->Hide(kShowPlain);
}

ResistanceAcquirer::~ResistanceAcquirer() { DeletePart(mGauge); }

ResistanceGauge* ResistanceAcquirer::MakeGauge(CPoint16 position, int16_t layer, int16_t angle)
{
    auto* gauge = new ResistanceGauge(this, position, layer, angle, CString2(GetPartRecord().name.c_str()),
                                      GetSignature(), mImages, mSource.data(), mInternal.data());
    CreateConnectors(gauge);
    return gauge;
}

void ResistanceAcquirer::Activate(int16_t shown) { ActivateGauge(*this, mGauge, shown); }

// The unit is set even when the gauge is off the board, but value is then left untouched.
int16_t ResistanceAcquirer::GetReading(double* value, int16_t* unit)
{
    *unit = kUnitResistance;
    if (!mGauge->IsOnBoard())
        return kNoReading;
    *value = mGauge->GetMeasuredResistance();
    return kReadingValue;
}

bool ResistanceAcquirer::ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t)
{
    auto make = [](void* self, CPoint16 at, int16_t layer, int16_t angle) {
        return static_cast<ResistanceAcquirer*>(self)->MakeGauge(at, layer, angle);
    };
    return ReadGauge<ResistanceGauge>(board, reader, GetPartRecord(), mGauge, make, this);
}

// The face is hidden before the blinking starts, and StopBlinking undoes the two in the opposite
// order. The gauge blinks whether or not it is on the board.
void ResistanceAcquirer::StartBlinking()
{
    EDirector::Command(kCmdHideMeterFace, reinterpret_cast<intptr_t>(this));
    mGauge->StartBlinking(static_cast<int32_t>(TickCount()));
}

void ResistanceAcquirer::StopBlinking()
{
    mGauge->StopBlinking();
    EDirector::Command(kCmdShowMeterFace, reinterpret_cast<intptr_t>(this));
}

bool ResistanceAcquirer::Owns(const CircuitBoardPart* part) const { return part && part == mGauge; }
