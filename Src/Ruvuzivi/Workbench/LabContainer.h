// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of labs inside a resource container, read the same way by the
// lab picker and the save screen:
//   ('slot', container number)  up to 250 entries {16-bit word, lab id}
//   ('text', lab id)            the lab's name, its bytes without a NUL
//   ('sprt', lab id)            its thumbnail picture
//   ('data', lab id)            its board record
// A lab id of 0 is an empty slot. The ready-made labs ("lab2000.rsc" in the
// resource folder) keep the slot table most significant byte first; the
// user's own container ("Mod2000.rsc" in the user's folder) keeps it in the
// machine's order. Which one a table is in is known from the container, so
// it is never guessed from the bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/ResourceId.h"
#include "Platform/BinaryFile.h"

inline constexpr int16_t kLabContainerNumber = 2000;
inline constexpr int kLabSlotCount = 250;
inline constexpr int32_t kLabSlotBytes = 4;
inline constexpr ResTag kLabSlotType = MakeResTag("slot");
inline constexpr ResTag kLabNameType = MakeResTag("text");
inline constexpr ResTag kLabThumbnailType = MakeResTag("sprt");
inline constexpr ResTag kLabDataType = MakeResTag("data");
// What a lab without a name is called.
inline constexpr const char* kUntitledLabName = "untitled";

// Whether the key the lab's picker and save screen were handed is a period,
// which with Alt cancels them: the main keyboard's (which the module's key
// entry hands on as 190) or the keypad's point (46 with NumLock on, the
// keypad's own code with it off). The key message being handled decides
// when there is one, so that Delete, whose code is 46 too, is no period.
bool IsCancelPeriodKey(int16_t key);
// Alt with such a period: Alt held now (`modifiers`), or held when the key
// was pressed, however fast it was let go again.
bool IsAltCancelPeriodKey(int16_t key, bool altNow);

enum class ELabSlotOrder : uint8_t {
    kBigEndian, // the ready-made labs
    kNative,    // the user's own labs
};

struct SLabSlot {
    uint16_t word = 0; // the picker keeps a thumbnail's sprite here at run time
    int16_t labId = 0;
};

using LabSlotTable = std::array<SLabSlot, kLabSlotCount>;

// The slot table of an open container: every entry the stored table holds
// (a short or missing table leaves the rest empty; a part entry at its end
// is ignored). Answers the number of slots used: the highest index with a
// lab, plus 1 (0 for none).
int ReadLabSlotTable(CRscFile& file, int16_t number, ELabSlotOrder order, LabSlotTable* slots);
// Whether the slot table of an open container that holds labs (a name,
// picture or board record) is lost to damage: it cannot be read, or it is
// missing, or it has no whole entry naming a lab. The labs are then there
// but cannot be found, which is said, never taken for "no labs"; nothing in
// the container is changed for it.
bool IsLabSlotTableLost(CRscFile& file, int16_t number, ELabSlotOrder order);
// The bytes of the first `count` slots in the given order.
std::vector<uint8_t> EncodeLabSlotTable(const SLabSlot* slots, int count, ELabSlotOrder order);
void DecodeLabSlotTable(const uint8_t* bytes, int32_t size, ELabSlotOrder order, LabSlotTable* slots);

// The lab's stored name bytes; "untitled" when it has none.
std::string ReadLabName(CRscFile& file, int16_t labId);
// A name as the picker shows it: every control character (below 32, and
// 127) and the bytes 0xFD to 0xFF become '?', the rest stays.
std::string ShownLabName(std::string_view stored);

// The lab's thumbnail as a new engine sprite with the shown palette
// indexes (LabThumbnail.h has the layout); -1 when it has none or it is
// damaged. The caller deletes the sprite.
int16_t LoadLabThumbnail(CRscFile& file, int16_t labId);

// An open lab container: its file, its kind and so the order of its slot
// table.
class LabContainer {
public:
    enum class EKind : uint8_t { kReadyMade, kUser };

    LabContainer();
    ~LabContainer();
    LabContainer(const LabContainer&) = delete;
    LabContainer& operator=(const LabContainer&) = delete;

    // The ready-made labs, read-only from the resource folder (the folder of
    // the module files). 0 or the container's error.
    int16_t OpenReadyMade();
    // The user's own labs ("Mod2000.rsc" in the current user's folder).
    // Read-only never creates the file.
    int16_t OpenUser(bool readOnly);
    // Any container file of the given kind, read-only (tests, tools).
    int16_t OpenFile(const std::string& path, EKind kind);
    void Close();

    bool IsOpen() const { return mFile.IsOpen(); }
    EKind GetKind() const { return mKind; }
    ELabSlotOrder GetSlotOrder() const
    {
        return mKind == EKind::kReadyMade ? ELabSlotOrder::kBigEndian : ELabSlotOrder::kNative;
    }
    CRscFile& File() { return mFile; }

    int ReadSlots(LabSlotTable* slots) { return ReadLabSlotTable(mFile, kLabContainerNumber, GetSlotOrder(), slots); }
    bool IsSlotTableLost() { return IsLabSlotTableLost(mFile, kLabContainerNumber, GetSlotOrder()); }

    // Where the user's container lives; empty when there is no user folder.
    static std::string UserContainerPath();
    // "lab2000.rsc" in the resource folder, whatever its letter case.
    static std::string ReadyMadeContainerPath();

private:
    EKind mKind = EKind::kReadyMade;
    std::unique_ptr<platform::BinaryFile> mBinary;
    CRscFile mFile;
};
