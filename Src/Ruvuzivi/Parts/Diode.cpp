// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Diode.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"
#include "Visual/ESoundPlayer.h"

namespace {
// Entries of the part-words list: what an LED and a two-colour LED are.
constexpr int16_t kLedWords = 2;
constexpr int16_t kLedPairWords = 3;
}  // namespace

// The three models meet at the inner node from the start, while their outer ends wait for
// ConnectTerminal to name the legs' nodes. The burnt row is the last row of the first sheet: 6
// rows make it row 5.
Diode::Diode(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
             SCircuitPartSignature signature, const SRotationImages& images, const SDiodeRecord& diode,
             const SResistorRecord& across, const SResistorRecord& series, int16_t burnSound,
             const NArray<double>& thresholds)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images),
      mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mBurnSound(burnSound), mThresholds(thresholds),
      mDiode(diode.data()), mAcross(across.data()), mSeries(series.data()), mInnerNode(new CircuitNode(kVoltageNode))
{
    mDiode.ConnectTerminal(mInnerNode, 2);
    mAcross.ConnectTerminal(mInnerNode, 2);
    mSeries.ConnectTerminal(mInnerNode, 1);
}

Diode::~Diode()
{
    // Done in this destructor because virtual calls made from a base destructor would no longer
    // reach the overrides of this class.
    SetOnBoard(0);
    // Burn has already deleted the node of a burnt LED and set the pointer to null. Otherwise the
    // models let go of the node before it is deleted, so none is left pointing at it.
    if (mInnerNode) {
        mSeries.DisconnectTerminal(mInnerNode);
        mAcross.DisconnectTerminal(mInnerNode);
        mDiode.DisconnectTerminal(mInnerNode);
        delete mInnerNode;
    }
}

void Diode::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    CircuitAnalyzer* analyzer = board->GetAnalyzer();
    // A burnt LED still sits on the board, but it has no inner node and takes no part in the
    // solution.
    if (IsBroken() || !analyzer || !mInnerNode)
        return;
    // The inner node goes in ahead of the models that hang on it; Detach takes everything out in
    // the reverse order.
    mInnerNode->AttachToAnalyzer(analyzer);
    mDiode.AttachToAnalyzer(analyzer);
    mAcross.AttachToAnalyzer(analyzer);
    mSeries.AttachToAnalyzer(analyzer);
}

void Diode::Detach()
{
    if (!IsBroken() && mInnerNode) {
        mSeries.DetachFromAnalyzer();
        mAcross.DetachFromAnalyzer();
        mDiode.DetachFromAnalyzer();
        mInnerNode->DetachFromAnalyzer();
    }
    CircuitBinPart::Detach();
    ResetImage();
}

void Diode::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The leg's node is noted even for a burnt LED, since the broken test comes only after the
    // assignment.
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = node;
    if (IsBroken() || !mInnerNode || !node)
        return;
    // Leg 1 feeds the diode and the resistor across it side by side. Leg 2 meets the far end of
    // the series resistor, whose terminal 1 is on the inner node.
    if (terminal == 1) {
        mDiode.ConnectTerminal(node, 1);
        mAcross.ConnectTerminal(node, 1);
    } else {
        mSeries.ConnectTerminal(node, 2);
    }
}

void Diode::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = nullptr;
    if (IsBroken() || !mInnerNode || !node)
        return;
    if (terminal == 1) {
        mDiode.DisconnectTerminal(node);
        mAcross.DisconnectTerminal(node);
    } else {
        mSeries.DisconnectTerminal(node);
    }
}

void Diode::UpdateAfterSolution(SCircuitState*)
{
    // Once ShowBurnt has set the burnt row, IsBroken holds and later solutions stop here, so the
    // burning and its sound happen once.
    if (IsBroken())
        return;
    if (mDiode.IsBurnt()) {
        Burn();
        ShowBurnt(mBurnSound);
        return;
    }
    // A reverse voltage shows row 0 whatever the current. Otherwise the row is the number of
    // thresholds reached: with thresholds 0.005, 0.010 and 0.015, a current of 0.012 gives row 2.
    const int16_t level = mDiode.GetVoltage() < 0 ? 0 : partload::CountReached(mThresholds, mDiode.GetCurrent());
    if (GetRow() != level)
        SetCell(level, GetColumn());
}

void Diode::ResetImage()
{
    // The burnt row is itself the mark that IsBroken reads. Resetting it to another row would make
    // the LED count as whole although its inner node is gone.
    if (!IsBroken())
        CircuitBinPart::ResetImage();
}

void Diode::DescribeHelp() { WriteHelpWords(kLedWords); }

void Diode::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    mDiode.Write(*writer);
}

bool Diode::Read(DataReader* reader)
{
    // Write puts the placement ahead of the diode's state, but only the diode's state is read
    // here, so the reader must already stand past the placement.
    if (!mDiode.Read(*reader) || reader->Failed())
        return false;
    // An LED saved burnt is brought to the same state as one that fails in use, but with -1 so
    // that loading plays no sound.
    if (mDiode.IsBurnt() && !IsBroken()) {
        Burn();
        ShowBurnt(-1);
    }
    return true;
}

void Diode::Burn()
{
    // All three models must be off the inner node before it is deleted below. The null pointer
    // left behind makes Attach, ConnectTerminal and the destructor skip the models from then on.
    mSeries.DetachFromAnalyzer();
    mSeries.DisconnectAll();
    mAcross.DetachFromAnalyzer();
    mAcross.DisconnectAll();
    // The model has taken itself out when it failed; one burnt by a lab's
    // flag has too, but it costs nothing to be sure no connector is left on
    // the node that goes.
    mDiode.DetachFromAnalyzer();
    mDiode.DisconnectAll();
    if (mInnerNode) {
        mInnerNode->DetachFromAnalyzer();
        delete mInnerNode;
        mInnerNode = nullptr;
    }
}

void Diode::ShowBurnt(int16_t sound)
{
    if (sound >= 0)
        PlaySoundOnce(sound, 1);
    SetCell(mBurntRow, GetColumn());
    UpdateBinItem();
}

// Both models are built from the same record and lie directly between the legs, so no inner node
// is needed. Their opposite directions come only from the terminal numbers used in
// ConnectTerminal.
DiodePair::DiodePair(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                     SCircuitPartSignature signature, const SRotationImages& images, const SDiodeRecord& diode,
                     int16_t burnSound, double threshold)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mBurnSound(burnSound),
      mThreshold(threshold), mDiodeA(diode.data()), mDiodeB(diode.data())
{
}

DiodePair::~DiodePair() { SetOnBoard(0); }

void DiodePair::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    CircuitAnalyzer* analyzer = board->GetAnalyzer();
    if (!analyzer)
        return;
    // Each diode is asked for itself, because mBurnt says only that at least one has failed and
    // the other must go on working.
    if (!mDiodeA.IsBurnt())
        mDiodeA.AttachToAnalyzer(analyzer);
    if (!mDiodeB.IsBurnt())
        mDiodeB.AttachToAnalyzer(analyzer);
}

void DiodePair::Detach()
{
    if (!mDiodeB.IsBurnt())
        mDiodeB.DetachFromAnalyzer();
    if (!mDiodeA.IsBurnt())
        mDiodeA.DetachFromAnalyzer();
    CircuitBinPart::Detach();
    ResetImage();
}

void DiodePair::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if ((terminal != 1 && terminal != 2) || !node)
        return;
    // Leg 1 is terminal 1 of A but terminal 2 of B, and leg 2 the other way round. This swap is
    // what sets the diodes against each other; giving both the same number would make them light
    // together.
    if (!mDiodeA.IsBurnt())
        mDiodeA.ConnectTerminal(node, terminal == 1 ? 1 : 2);
    if (!mDiodeB.IsBurnt())
        mDiodeB.ConnectTerminal(node, terminal == 1 ? 2 : 1);
}

void DiodePair::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if ((terminal != 1 && terminal != 2) || !node)
        return;
    if (!mDiodeA.IsBurnt())
        mDiodeA.DisconnectTerminal(node);
    if (!mDiodeB.IsBurnt())
        mDiodeB.DisconnectTerminal(node);
}

void DiodePair::UpdateAfterSolution(SCircuitState*)
{
    // mLit is worked out afresh for each solution, while mBurnt is only ever raised here; its
    // earlier value is kept to notice the change.
    mLit = 0;
    const int16_t wasBurnt = mBurnt;
    auto side = [&](DiodeModel& diode, int16_t litValue, int16_t burntValue) -> int16_t {
        if (diode.IsBurnt()) {
            mBurnt = 1;
            return burntValue;
        }
        // Both tests are needed: the voltage must run the diode's own way and the current must
        // reach the threshold.
        if (diode.GetVoltage() >= 0 && diode.GetCurrent() >= mThreshold) {
            mLit = 1;
            return litValue;
        }
        return 0;
    };
    const int16_t a = side(mDiodeA, 1, 2);
    const int16_t b = side(mDiodeB, 3, 6);
    // The diodes face opposite ways and are not lit together, so the sum 1 + 3 = 4 is not used and
    // RowOf closes that gap. A burnt with B lit gives 2 + 3 = 5, row 4; both burnt gives 2 + 6 =
    // 8, row 7.
    const int16_t row = RowOf(a, b);
    if (GetRow() == row)
        return;
    if (mBurnt != wasBurnt) {
        PlaySoundOnce(mBurnSound, 1);
        UpdateBinItem();
    }
    SetCell(row, GetColumn());
}

void DiodePair::ResetImage()
{
    // With a diode burnt the picture has to keep showing it, so the reset is skipped even if the
    // other diode still works.
    if (!mBurnt)
        CircuitBinPart::ResetImage();
}

void DiodePair::DescribeHelp() { WriteHelpWords(kLedPairWords); }

void DiodePair::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    mDiodeA.Write(*writer);
    mDiodeB.Write(*writer);
}

bool DiodePair::Read(DataReader* reader)
{
    // Both are read whatever the first holds, so the record is read whole.
    const bool first = mDiodeA.Read(*reader);
    const bool second = mDiodeB.Read(*reader);
    if (!first || !second || reader->Failed())
        return false;
    mBurnt = mDiodeA.IsBurnt() || mDiodeB.IsBurnt() ? 1 : 0;
    // Only burnt states are restored, and without a sound; lit ones wait for the next solution. A
    // alone burnt gives row 2, B alone 6 - 1 = row 5.
    const int16_t row = RowOf(mDiodeA.IsBurnt() ? 2 : 0, mDiodeB.IsBurnt() ? 6 : 0);
    if (GetRow() != row) {
        SetCell(row, GetColumn());
        UpdateBinItem();
    }
    return true;
}

namespace {
// Shared by both LED supplies. The definition holds only the id of the diode record; a failure is
// traced here, so the callers just return null.
bool LoadDiodeRecord(const SSelfActingDefinition& definition, SDiodeRecord* record)
{
    const int16_t id = definition.Field(partrec::selfdef::kDiode);
    if (partload::LoadRecord(partrec::kDiodeTag, id, *record))
        return true;
    platform::Trace("%s(%d): LED %d: its DIM %d is missing or short\n", __FILE__, __LINE__, definition.variant, id);
    return false;
}
} // namespace

DiodeSupply* DiodeSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SDiodeRecord diode{};
    SResistorRecord across{};
    SResistorRecord series{};
    // The definition must load first, since the other loads take their record ids from it. The
    // chain stops at the first failure.
    if (!definition.Load(entry, appearance) || !LoadDiodeRecord(definition, &diode) ||
        !definition.LoadResistor(partrec::selfdef::kAcross, &across) ||
        !definition.LoadResistor(partrec::selfdef::kSeries, &series))
        return nullptr;
    // Row 0 is dark and the last row burnt, so 6 rows leave room for at most 4 thresholds, with
    // glow rows 1 to 4.
    const int16_t count = definition.Field(partrec::selfdef::kGlowCount);
    // A glow row on the burnt one would read as burnt, or show no row.
    if (count < 0 || count > appearance.rows - 2) {
        platform::Trace("%s(%d): LED %d: %d thresholds for %d rows\n", __FILE__, __LINE__, entry.variant, count,
                        appearance.rows);
        return nullptr;
    }
    NArray<double> thresholds(count, partload::ChunkFor(count));
    // The thresholds follow directly after the 2-byte count. One at or below 0 would be reached
    // without any current and light an unfed LED.
    if (!partload::DecodeThresholds(definition.bytes.data() + partrec::selfdef::kGlowCount + 2, count, thresholds)) {
        platform::Trace("%s(%d): LED %d: its thresholds do not rise above 0\n", __FILE__, __LINE__, entry.variant);
        return nullptr;
    }
    return new DiodeSupply(description, schematicFlag, entry, appearance, diode, across, series,
                           definition.Field(partrec::selfdef::kDiodeBurnSound), thresholds);
}

DiodeSupply::DiodeSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                         const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                         const SDiodeRecord& diode, const SResistorRecord& across, const SResistorRecord& series,
                         int16_t burnSound, const NArray<double>& thresholds)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mDiode(diode), mAcross(across),
      mSeries(series), mBurnSound(burnSound), mThresholds(thresholds)
{
}

CircuitBinPart* DiodeSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // Each LED has three models of its own, so one burning out leaves the supply's other LEDs
    // working.
    auto* part = new Diode(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                           GetSignature(), GetRotationImages(), mDiode, mAcross, mSeries, mBurnSound, mThresholds);
    CreateConnectorsFor(part);
    return part;
}

DiodePairSupply* DiodePairSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SDiodeRecord diode{};
    if (!definition.Load(entry, appearance) || !LoadDiodeRecord(definition, &diode))
        return nullptr;
    // An infinite threshold would pass the test against 0 but could never be reached, so
    // finiteness is tested as well.
    const double threshold = definition.Value(partrec::selfdef::kLightThreshold);
    // At 0 or below an unfed pair would light: V >= 0 and I >= it hold.
    if (!std::isfinite(threshold) || !(threshold > 0)) {
        platform::Trace("%s(%d): LED pair %d: refused (threshold %g)\n", __FILE__, __LINE__, entry.variant, threshold);
        return nullptr;
    }
    return new DiodePairSupply(description, schematicFlag, entry, appearance, diode,
                               definition.Field(partrec::selfdef::kPairBurnSound), threshold);
}

DiodePairSupply::DiodePairSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const SDiodeRecord& diode, int16_t burnSound, double threshold)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mDiode(diode), mBurnSound(burnSound),
      mThreshold(threshold)
{
}

CircuitBinPart* DiodePairSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // One diode record is enough, as the pair builds both of its models from it.
    auto* part = new DiodePair(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                               GetSignature(), GetRotationImages(), mDiode, mBurnSound, mThreshold);
    CreateConnectorsFor(part);
    return part;
}
