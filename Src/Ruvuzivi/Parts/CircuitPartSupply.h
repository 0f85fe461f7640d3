// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pile of one kind of part in the parts inventory: it knows the part's
// code and variant, its appearance and its rotation pictures, and makes
// new parts for the bin, for duplicates and for lab data.
#include <cstdint>
#include <vector>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Visual/InventoryItemSupply.h"

class CircuitBinPart;
class CircuitBoardPort;
class DataReader;

// The command that sets the angle of a supply's new parts.
inline constexpr int16_t kCmdSetNewPartAngle = 1003;

class CircuitPartSupply : public InventoryItemSupply {
public:
    // From a checked definition head and appearance (the factory checks
    // them): the bin cell is the larger side of the part up to a multiple of
    // 20 wide and 100 high.
    CircuitPartSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      int16_t schematicImages);
    ~CircuitPartSupply() override;

    // Slot 16: 1003 sets the angle of new parts (a quarter turn whose
    // picture the files hold; others are ignored); anything else goes up
    // the owner chain.
    void Command(int16_t code, intptr_t parameter) override;
    // Slot 17: a new part at the corner, wrapped in an inventory item.
    InventoryItem* CreateItem(CPoint16 corner) override;
    // Slot 20: a new part of the kind with its connectors, not wrapped.
    virtual CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) = 0;

    // Looks for the pictures the appearance `holder` (a full id) names: a
    // sheet the files lack is said to be the damage of the holder's file
    // and its angles are refused (new parts take the other's). False when
    // both are missing: the supply can make no part.
    bool FindPictures(int32_t holder);

    // A duplicate from a part's own record: the same place and angle, off
    // the board, wrapped in a new top item that is not placed on the pile.
    // Null for a record it cannot read.
    CircuitBinPart* CreatePartFromReader(CircuitBoardPort* board, DataReader* reader);
    // Places a part of lab data on the board. The record is read in full
    // whatever happens; a record that is damaged (cut short, an angle that
    // is no quarter turn, a hole outside the board or one the part's legs
    // do not reach) places nothing and answers null. From the bin, the part
    // counts against this supply when its selection word is -1, or when it
    // is not selected, keepOutOfBin is 0 and it is not broken. An angle whose
    // picture the damaged module file lacks places nothing either, and says
    // which file is damaged.
    CircuitBinPart* PlacePartFromRecord(CircuitBoardPort* board, DataReader* reader, int16_t fromBin,
                                        int16_t keepOutOfBin);
    // Where a part of a lab record stands, as CheckRecord found it.
    struct SCheckedPlacement {
        CircuitBoardPosition hole = kNoPosition; // its first leg's, as recorded
        int16_t angle = 0;
        int16_t selection = 0;
        std::vector<CircuitBoardPosition> legs; // every leg's, in the appearance's order
    };
    // Reads a part's record of lab data and says whether PlacePartFromRecord
    // would place it: its place is on the board with every leg over a hole
    // and the first on the very hole recorded, and every field of its own is
    // one the part takes (its own reader reads them, on a part of its own
    // that goes again at once). Changes nothing: the board, the pile and the
    // bin stay as they are. The record is read in full whatever the answer.
    bool CheckRecord(CircuitBoardPort* board, DataReader* reader, SCheckedPlacement* placement);

    // The part's connectors, as the appearance lists them.
    void CreateConnectorsFor(CircuitBinPart* part) const;

    const SCircuitPartSignature& GetSignature() const { return mSignature; }
    int16_t GetSchematicFlag() const { return mSchematicFlag; }
    void SetSchematicFlag(int16_t flag) { mSchematicFlag = flag; }
    int16_t GetNewPartAngle() const { return mNewPartAngle; }
    const partrec::SPartAppearance& GetAppearance() const { return mAppearance; }
    const SRotationImages& GetRotationImages() const { return mImages; }
    int16_t GetConnectorCount() const { return static_cast<int16_t>(mAppearance.connectors.size()); }

private:
    // Whether the files hold the picture of a part at that angle; one they
    // lack is said to be the damage of the appearance's file.
    bool HasPictureFor(int16_t angle) const;

    SCircuitPartSignature mSignature;
    int16_t mSchematicFlag;
    int16_t mNewPartAngle;
    partrec::SPartAppearance mAppearance;
    SRotationImages mImages;
    int32_t mPictureHolder = -1;
};

// The supply factory: the supply of an inventory entry's kind, from its
// definition, appearance and model records in the current module. Null
// (and a trace) for a code without a supply class, and for a definition,
// appearance or record that is missing or damaged: the rest of a list
// loads on.
CircuitPartSupply* CreateSupply(const partrec::SInventoryEntry& entry, int16_t schematicFlag);
