// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EGraphicText.h"

namespace {

// Each rectangle measures one face cell: 211 - 174 = 37 wide and 468 - 429 = 39 high, the numbers
// of kFaceCell. The face is placed at its left and top, so the two tables have to change together.
constexpr CRect16 kPanels[kMeterChannels] = {{174, 429, 211, 468}, {334, 430, 371, 469}, {494, 430, 531, 469}};
// One past the right edge of the panel in the same column (211 + 1 = 212), so moving a panel means
// moving its buttons too.
constexpr int16_t kButtonLeft[kMeterChannels] = {212, 372, 532};
constexpr int16_t kReadoutLeft[kMeterChannels] = {228, 386, 547};
// The steps are uneven, 20 and then 22, so the lines come from a table where ButtonPoint can use a
// formula.
constexpr int16_t kReadoutTop[kMeterFunctions] = {414, 434, 456};
constexpr int16_t kFirstHelpIndex = 41;
constexpr int16_t kFaceCell[2] = {37, 39};
constexpr uint8_t kReadoutAlignment = 0x44;

// Below this a voltage or current reads in thousandths (milli), and below
// a thousandth in millionths (micro), down to its meter's floor.
constexpr double kSmallReadingBelow = 0.01;
constexpr double kMicroReadingBelow = 0.001;
constexpr int16_t kMilliPower = -3;
// The micro sign as the meter font draws it (Latin-1 0xB5): "4.5 µAmps"
// is what a child reads, not "0.0045 mAmps" nor the table's plain "u".
constexpr const char* kMicroPrefix = "\xB5";

// The prefix the module's table gives a thousandth; false when it has none.
bool MilliPrefix(CString2* prefix)
{
    // The prefix is written only when a row matches, so a caller that gets false still holds what
    // it passed in.
    std::vector<uint8_t> bytes;
    if (!GetValueTextResources()->LoadPrefixTable(bytes))
        return false;
    for (const SEngineeringPrefix& row : ParsePrefixTable(bytes.data(), bytes.size()))
        if (row.power == kMilliPower) {
            *prefix = row.text;
            return true;
        }
    return false;
}

// A small voltage or current in thousandths or millionths of its unit:
// "7.5 mAmps", "1 mVolt", "4.5 \xB5Amps", with as many as three figures.
void DescribeSmallReading(double value, int16_t unit, const CString2& name, CString2* text)
{
    // Without a thousandth in the table the whole reading goes to DescribeQuantity, even one in
    // the micro range whose prefix is a constant here.
    CString2 prefix;
    if (!MilliPrefix(&prefix)) {
        DescribeQuantity(value, unit, text);
        return;
    }
    char number[32];
    // The micro text is made first and judged after rounding: 0.0009996 gives 999.6, prints as
    // "1e+03" and counts as 1000, so it is rejected and the milli branch prints "1". 0.0009994
    // prints "999" and stays micro.
    std::snprintf(number, sizeof number, "%.3g", value * 1e6);
    // A millionth count that rounds to a thousand reads as one thousandth.
    const bool micro = std::fabs(value) < kMicroReadingBelow && std::fabs(std::atof(number)) < 1000;
    if (micro)
        prefix = CString2(kMicroPrefix);
    else
        std::snprintf(number, sizeof number, "%.3g", value * 1000);
    text->Assign(number);
    text->Append(" ");
    text->Append(prefix);
    text->Append(name);
    // The plural follows the printed figures, not the value: 0.001001 prints as "1" and so takes
    // no "s".
    if (std::strcmp(number, "1") != 0 && std::strcmp(number, "-1") != 0)
        text->Append("s");
}

CString2 ListString(int16_t list, int16_t index)
{
    // The zeroed buffer makes the result an empty string if the lookup writes nothing into it.
    char text[kIndStringBufferSize] = {};
    GetIndString(text, list, index, sizeof text);
    return CString2(text);
}

} // namespace

SelectDataAcquirerButton::SelectDataAcquirerButton(EDirector* owner, CPoint16 position, int16_t pictureId,
                                                   CircuitMultiTester* tester, int16_t function, int16_t channel)
    : EFilmStripUpDownButton(owner, position, pictureId, kMeterButtonWidth, kMeterButtonHeight, 1, 0, 1,
                             kMeterButtonSound),
      mTester(tester), mFunction(function), mChannel(channel)
{
}

void SelectDataAcquirerButton::Execute(int16_t)
{
    // The click goes through the tester, with the channel first and the function second, the
    // reverse of the constructor's order. Without a tester it does nothing.
    if (mTester)
        mTester->SelectFunction(mChannel, mFunction);
}

// The remainder wraps an index past the last channel back to the first; it does not mend a
// negative one, so callers pass zero or more.
CRect16 CircuitDataAcquirerInventory::PanelRect(int16_t channel) { return kPanels[channel % kMeterChannels]; }

CPoint16 CircuitDataAcquirerInventory::ButtonPoint(int16_t channel, int16_t function)
{
    // Gives tops of 407, 429 and 451. Only the channel is wrapped here; the function is used as it
    // comes.
    return CPoint16(kButtonLeft[channel % kMeterChannels], static_cast<int16_t>(407 + 22 * function));
}

CPoint16 CircuitDataAcquirerInventory::ReadoutPoint(int16_t channel, int16_t function)
{
    return CPoint16(kReadoutLeft[channel % kMeterChannels], kReadoutTop[function % kMeterFunctions]);
}

CircuitDataAcquirerInventory::CircuitDataAcquirerInventory(CircuitMultiTester* owner, int16_t index, CRect16 panel,
                                                           int16_t layer)
    : EDirector(owner), mIndex(index), mPanel(panel), mLayer(layer)
{
    SFilmStripDescriptor face;
    face.Set(kMeterFacePicture, 3, 3, kFaceCell[0], kFaceCell[1]);
    // The starting cell of the face is the channel index modulo 3, so neighbouring channels start
    // on different cells.
    mFace = std::make_unique<EFilmStrip>(this, CPoint16(panel.left, panel.top), face, layer,
                                         static_cast<int16_t>(index % 3), 0, 0, 1);
    // Has to run before the buttons are made: ButtonPicture and the hidden flag both look at the
    // acquirers loaded here.
    LoadProbeList(static_cast<int16_t>(partrec::kFirstProbeListId + index));
    // A channel of fewer functions hides the buttons it has none for.
    mButtons = std::make_unique<DataAcquirerButtonGroup>(owner, index);
    for (int16_t i = 0; i < kMeterFunctions; ++i) {
        auto* button = new SelectDataAcquirerButton(mButtons.get(), ButtonPoint(index, i), ButtonPicture(i), owner, i,
                                                    index);
        // Help entries run on through the channels, three to each: channel 1, function 2 gets 41 +
        // 3 + 2 = 46.
        button->SetHelpIndex(static_cast<int16_t>(kFirstHelpIndex + kMeterFunctions * index + i));
        mButtons->AddButton(i, button, i >= GetAcquirerCount() ? 1 : 0);
    }
    // Three read-outs are made even for a channel of fewer functions; UpdateReadouts leaves the
    // surplus ones alone.
    for (int16_t i = 0; i < kMeterFunctions; ++i) {
        SReadout readout;
        readout.text = std::make_unique<EGraphicText>(this, ReadoutPoint(index, i), 0, kMeterReadoutWidth,
                                                      kMeterReadoutHeight, kMeterFont, kReadoutAlignment, 0,
                                                      CPoint16(0, 0), -1, -1);
        readout.text->Show(kShowPlain);
        mReadouts.push_back(std::move(readout));
    }
    // With an empty list mCurrent stays -1, and GetCurrent then answers null. Otherwise the first
    // function becomes current by its index alone, with no SetActive call here.
    if (!mAcquirers.empty()) {
        mCurrent = 0;
        mButtons->Select(0, 0);
    }
    mButtons->ShowAll();
}

CircuitDataAcquirerInventory::~CircuitDataAcquirerInventory()
{
    // The parts go first, while the texts and the face they lie over are
    // still there; what they report on their way off the board reaches no
    // one.
    for (const auto& acquirer : mAcquirers)
        acquirer->SetOwner(nullptr);
    mAcquirers.clear();
    mReadouts.clear();
    mButtons.reset();
    mFace.reset();
}

void CircuitDataAcquirerInventory::LoadProbeList(int16_t listId)
{
    std::vector<partrec::SProbeListEntry> entries;
    {
        // The inner block ends the hold on the list resource before acquirers are made. A list
        // that does not load leaves no entries, and the channel has no functions.
        EResourceRef list;
        if (list.Load(partrec::kProbeListTag, listId))
            entries = partrec::ParseProbeList(static_cast<const uint8_t*>(list.mData),
                                              GetResourceSize(partrec::kProbeListTag, listId));
    }
    for (const partrec::SProbeListEntry& entry : entries) {
        // Three buttons and three read-outs: a longer list is cut.
        if (GetAcquirerCount() >= kMeterFunctions)
            break;
        CircuitDataAcquirer* acquirer = CreateAcquirer(entry);
        // A failed entry takes up no slot: if the second of four fails, the first, third and
        // fourth become functions 0, 1 and 2.
        if (!acquirer)
            continue;
        acquirer->SetOwner(this);
        // The vector owns the acquirer from here on, and its position is the index shared by the
        // button, the read-out and mCurrent.
        mAcquirers.emplace_back(acquirer);
        mSignatures.Add(acquirer->GetSignature());
    }
}

// The channels list their functions in different orders (each starts on
// another one): a button shows the letter of the function it selects.
int16_t CircuitDataAcquirerInventory::ButtonPicture(int16_t index) const
{
    // A missing acquirer gives code 0, which falls through to the picture for the button's
    // position.
    const CircuitDataAcquirer* acquirer = GetAcquirer(index);
    const int32_t code = acquirer ? acquirer->GetSignature().mCode : 0;
    if (code == partrec::code::kVPB)
        return kMeterButtonPicture;
    if (code == partrec::code::kIPB)
        return static_cast<int16_t>(kMeterButtonPicture + 1);
    if (code == partrec::code::kRPB)
        return static_cast<int16_t>(kMeterButtonPicture + 2);
    return static_cast<int16_t>(kMeterButtonPicture + index);
}

CircuitDataAcquirer* CircuitDataAcquirerInventory::CreateAcquirer(const partrec::SProbeListEntry& entry)
{
    return CircuitDataAcquirer::Create(mPanel, mLayer, entry);
}

CircuitDataAcquirer* CircuitDataAcquirerInventory::FindAcquirer(const SCircuitPartSignature& signature) const
{
    // The first match in list order wins; null means that no function of this channel has the
    // signature.
    for (const auto& acquirer : mAcquirers)
        if (acquirer->GetSignature().Matches(signature))
            return acquirer.get();
    return nullptr;
}

CircuitDataAcquirer* CircuitDataAcquirerInventory::GetAcquirer(int32_t index) const
{
    // The bounds check also serves GetCurrent, which passes mCurrent on unchecked even when it is
    // -1.
    return index >= 0 && index < GetAcquirerCount() ? mAcquirers[static_cast<size_t>(index)].get() : nullptr;
}

EGraphicText* CircuitDataAcquirerInventory::GetReadout(int32_t index) const
{
    // Bounded by the read-outs, not the acquirers, so an index can have a read-out and still no
    // function.
    return index >= 0 && static_cast<size_t>(index) < mReadouts.size() ? mReadouts[static_cast<size_t>(index)].text.get()
                                                                        : nullptr;
}

int32_t CircuitDataAcquirerInventory::IndexOf(const CircuitDataAcquirer* acquirer) const
{
    for (int32_t i = 0; i < GetAcquirerCount(); ++i)
        if (mAcquirers[static_cast<size_t>(i)].get() == acquirer)
            return i;
    return -1;
}

void CircuitDataAcquirerInventory::SelectByIndex(int16_t index)
{
    // Does not touch the buttons or the read-outs; OnProbePlaced calls SyncButtons after it for
    // that reason. Choosing the current index again switches that function off and on.
    CircuitDataAcquirer* next = GetAcquirer(index);
    if (!next)
        return;
    if (CircuitDataAcquirer* current = GetCurrent())
        current->SetActive(0);
    mCurrent = index;
    next->SetActive(1);
}

void CircuitDataAcquirerInventory::SelectAcquirer(CircuitDataAcquirer* acquirer)
{
    // Null or another channel's acquirer gives -1 and is ignored, as is the function that is
    // already current.
    const int32_t index = IndexOf(acquirer);
    if (index < 0 || index == mCurrent)
        return;
    if (CircuitDataAcquirer* current = GetCurrent())
        current->SetActive(0);
    // The index moves between the two SetActive calls, so whatever the second one sets off already
    // finds the new function as current.
    mCurrent = static_cast<int16_t>(index);
    acquirer->SetActive(1);
    if (CircuitMultiTester* tester = CircuitMultiTester::GetInstance())
        tester->UpdateAllReadouts();
}

void CircuitDataAcquirerInventory::SyncButtons()
{
    // Button ids are the function indices given to AddButton, so mCurrent can be used as an id
    // directly.
    if (mCurrent >= 0 && mButtons->FindById(mCurrent))
        mButtons->Select(mCurrent, 1);
}

void CircuitDataAcquirerInventory::DescribeReading(int16_t result, double value, int16_t unit, CString2* text)
{
    if (result == kNoReading) {
        text->Assign("");
        return;
    }
    if (result == kReadingMessage) {
        *text = ListString(kMeterMessageList, kMeterNotJoined);
        return;
    }
    // An unknown result leaves the text as it was, which for UpdateReadouts is its "---".
    if (result != kReadingValue)
        return;
    const CString2 name = GetValueTextResources()->GetUnitName(unit);
    const double size = std::fabs(value);
    // A current or voltage too small for the meter's usual texts is still
    // there: it reads in thousandths or millionths rather than as none,
    // down to the meter's floor, below which it is none.
    const double floor = unit == kUnitVoltage ? kVoltmeterFloor : kAmmeterFloor;
    // The floor matters for voltage and current only. A resistance skips this branch, so 0.005 of
    // it reads as zero below, as does a voltage or current under its floor.
    if ((unit == kUnitCurrent || unit == kUnitVoltage) && size >= floor && size < kSmallReadingBelow) {
        DescribeSmallReading(value, unit, name, text);
        return;
    }
    if (size < 0.01) {
        text->Assign("0 ");
        text->Append(name);
        text->Append("s");
        return;
    }
    // Past what the meter shows, or no number at all.
    if (!(size <= 1000000.0)) {
        *text = ListString(kMeterMessageList, kMeterOutOfRange);
        text->Append(name);
        text->Append("s");
        return;
    }
    // Large negative values (a coil's kick) take a prefix like the positive
    // ones, with their sign.
    if (value < 99.5 && value > -999.5) {
        char number[32];
        std::snprintf(number, sizeof number, "%.3g ", value);
        text->Assign(number);
        text->Append(name);
        // The number carries its trailing space, so the singular is compared with "1 ". A value of
        // 0.9996 rounds to that and takes no "s".
        if (std::strcmp(number, "1 ") != 0 && std::strcmp(number, "-1 ") != 0)
            text->Append("s");
        return;
    }
    DescribeQuantity(value, unit, text);
}

int16_t CircuitDataAcquirerInventory::UpdateReadouts()
{
    // Stays 1 for a channel without functions, since no reading is there to clear it.
    int16_t allValues = 1;
    const size_t pairs = std::min(mReadouts.size(), mAcquirers.size());
    for (size_t i = 0; i < pairs; ++i) {
        CircuitDataAcquirer& acquirer = *mAcquirers[i];
        SReadout& readout = mReadouts[i];
        CString2 text("---");
        double value = 0;
        int16_t unit = 0;
        const int16_t result = acquirer.GetReading(&value, &unit);
        // Must come before the skips below, or an unchanged message would no longer count against
        // the result.
        if (result != kReadingValue)
            allValues = 0;
        const int16_t colour = acquirer.GetReadoutColour();
        // The same reading as last time reads the same: nothing to write.
        if (readout.drawn && colour == readout.colour && result == readout.result && unit == readout.unit &&
            (result != kReadingValue || value == readout.value))
            continue;
        // The reading is remembered even if the text turns out the same, so the next call compares
        // with the latest one. A change from 1.2341 to 1.2342 passes the first test but still
        // reads "1.23", and the second test spares the redraw.
        readout.result = result;
        readout.unit = unit;
        readout.value = value;
        DescribeReading(result, value, unit, &text);
        if (readout.drawn && colour == readout.colour && text.GetLength() == readout.shown.GetLength() &&
            std::memcmp(text.GetChars(), readout.shown.GetChars(), static_cast<size_t>(text.GetLength())) == 0)
            continue;
        readout.text->SetTextColour(colour, 1);
        readout.text->SetTextString(text);
        readout.text->Refresh();
        readout.shown = text;
        readout.colour = colour;
        readout.drawn = true;
        ++mRedraws;
    }
    return allValues;
}

void CircuitDataAcquirerInventory::OnProbePlaced(CircuitBoardPart* part)
{
    if (!part)
        return;
    const int32_t count = GetAcquirerCount();
    int32_t k = -1;
    // The part is matched by signature, and the search stops at the first function that fits.
    for (int32_t i = 0; i < count && k < 0; ++i)
        if (mAcquirers[static_cast<size_t>(i)]->GetSignature().Matches(part->GetSignature()))
            k = i;
    if (k < 0)
        return;
    double value = 0;
    int16_t unit = 0;
    // No reading means the function still waits for a part, such as the second tip of a voltmeter,
    // so the channel stays where it is.
    if (mAcquirers[static_cast<size_t>(k)]->GetReading(&value, &unit) == kNoReading)
        return;
    for (int32_t step = 1; step < count; ++step) {
        // Searches onward from the placed function and wraps round: with three functions and k = 1
        // it tries 2, then 0. If each of them has a reading, the selection does not change.
        const int32_t j = (k + step) % count;
        if (mAcquirers[static_cast<size_t>(j)]->GetReading(&value, &unit) == kNoReading) {
            SelectByIndex(static_cast<int16_t>(j));
            SyncButtons();
            return;
        }
    }
}

void CircuitDataAcquirerInventory::Command(int16_t code, intptr_t parameter)
{
    switch (code) {
    case kCmdHideMeterFace:
        mFace->Hide(kShowPlain);
        return;
    case kCmdShowMeterFace:
        // A channel without a current function keeps its face hidden when the others are shown
        // again.
        if (GetCurrent())
            mFace->Show(kShowPlain);
        return;
    case kCmdPartPlacedFromBin:
        // The parameter carries the part's pointer for this code. Unlike the two face commands,
        // which return at once, this one also goes on to EDirector.
        OnProbePlaced(reinterpret_cast<CircuitBoardPart*>(parameter));
        break;
    default:
        break;
    }
    EDirector::Command(code, parameter);
}
