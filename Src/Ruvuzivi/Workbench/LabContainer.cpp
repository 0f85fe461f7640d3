// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/LabContainer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/HandleTable.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/BinaryFile.h"
#include "Platform/Paths.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"

namespace {

constexpr const char* kReadyMadeName = "lab2000.rsc";

uint16_t ReadWord(const uint8_t* at, ELabSlotOrder order)
{
    // On a big-endian machine both orders come out high byte first; elsewhere only kBigEndian
    // does. Bytes 01 02 read as 258 high byte first and as 513 the other way.
    const bool big = order == ELabSlotOrder::kBigEndian || std::endian::native == std::endian::big;
    return big ? static_cast<uint16_t>(at[0] << 8 | at[1]) : static_cast<uint16_t>(at[1] << 8 | at[0]);
}

void WriteWord(uint8_t* at, uint16_t value, ELabSlotOrder order)
{
    // The same test as in ReadWord, so a word written in one order reads back unchanged in that
    // order.
    const bool big = order == ELabSlotOrder::kBigEndian || std::endian::native == std::endian::big;
    at[big ? 0 : 1] = static_cast<uint8_t>(value >> 8);
    at[big ? 1 : 0] = static_cast<uint8_t>(value & 0xFF);
}

} // namespace

void DecodeLabSlotTable(const uint8_t* bytes, int32_t size, ELabSlotOrder order, LabSlotTable* slots)
{
    // Cleared first, so slots beyond the end of a short table are empty instead of keeping what
    // the caller had there.
    slots->fill(SLabSlot{});
    if (!bytes || size <= 0)
        return;
    // The division drops an incomplete last entry, and entries past kLabSlotCount are ignored.
    const int count = std::min<int32_t>(size / kLabSlotBytes, kLabSlotCount);
    for (int i = 0; i < count; ++i) {
        const uint8_t* at = bytes + static_cast<size_t>(i) * kLabSlotBytes;
        (*slots)[i].word = ReadWord(at, order);
        (*slots)[i].labId = static_cast<int16_t>(ReadWord(at + 2, order));
    }
}

std::vector<uint8_t> EncodeLabSlotTable(const SLabSlot* slots, int count, ELabSlotOrder order)
{
    // A negative count gives an empty table. The caller's array must hold at least the clamped
    // number of slots.
    count = std::clamp(count, 0, kLabSlotCount);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kLabSlotBytes);
    for (int i = 0; i < count; ++i) {
        uint8_t* at = bytes.data() + static_cast<size_t>(i) * kLabSlotBytes;
        WriteWord(at, slots[i].word, order);
        WriteWord(at + 2, static_cast<uint16_t>(slots[i].labId), order);
    }
    return bytes;
}

int ReadLabSlotTable(CRscFile& file, int16_t number, ELabSlotOrder order, LabSlotTable* slots)
{
    slots->fill(SLabSlot{});
    if (!file.IsOpen())
        return 0;
    Handle table = file.GetResource(kLabSlotType, number);
    if (!table)
        return 0;
    // Decoded into the caller's table before the release, since the handle's bytes are not to be
    // used after it.
    DecodeLabSlotTable(DerefHandle(table), GetHandleSize(table), order, slots);
    file.ReleaseResource(table);
    int used = 0;
    // The result is one past the last used slot, not the number of labs, because gaps count: ids
    // 7, 0, 9 in the first three slots give 3.
    for (int i = 0; i < kLabSlotCount; ++i)
        if ((*slots)[i].labId != 0)
            used = i + 1;
    return used;
}

bool IsLabSlotTableLost(CRscFile& file, int16_t number, ELabSlotOrder order)
{
    if (!file.IsOpen())
        return false;
    const SRscMapEntry* entries = file.GetEntries();
    bool holdsLabs = false;
    for (int32_t i = 0; entries && i < file.GetEntryCount() && !holdsLabs; ++i)
        holdsLabs = entries[i].type == kLabNameType || entries[i].type == kLabThumbnailType ||
                    entries[i].type == kLabDataType;
    // A table that is listed but cannot be loaded counts as lost even when the file lists no labs.
    if (file.HasResource(kLabSlotType, number)) {
        Handle table = file.GetResource(kLabSlotType, number);
        if (!table)
            return true;
        file.ReleaseResource(table);
    }
    // Without names, thumbnails or lab data there is nothing a table could have pointed at, so a
    // new, empty container is not reported as lost.
    if (!holdsLabs)
        return false;
    LabSlotTable slots{};
    // Labs are present, yet no slot refers to one: the table is absent or holds only zero ids.
    return ReadLabSlotTable(file, number, order, &slots) == 0;
}

std::string ReadLabName(CRscFile& file, int16_t labId)
{
    if (!file.IsOpen() || labId == 0)
        return kUntitledLabName;
    Handle name = file.GetResource(kLabNameType, labId);
    if (!name)
        return kUntitledLabName;
    // The length comes from the handle, not from a terminator, and the bytes are copied before the
    // release. They stay as stored; ShownLabName makes them fit for display.
    std::string bytes(reinterpret_cast<const char*>(DerefHandle(name)), static_cast<size_t>(GetHandleSize(name)));
    file.ReleaseResource(name);
    return bytes;
}

std::string ShownLabName(std::string_view stored)
{
    std::string shown(stored);
    for (char& c : shown) {
        // Compared as an unsigned byte: where char is signed, 0xE9 would be negative and wrongly
        // fall below 32. Each replacement is one byte for one, so the length stays the same.
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 32 || byte == 127 || byte >= 0xFD)
            c = '?';
    }
    return shown;
}

int16_t LoadLabThumbnail(CRscFile& file, int16_t labId)
{
    if (!file.IsOpen() || labId == 0 || !file.HasResource(kLabThumbnailType, labId))
        return -1;
    // The size fields are in the order of the entry's flag.
    bool ownOrder = true;
    // The flag is only found in the map entry, so the entry is looked up by type and id before the
    // record is loaded.
    const SRscMapEntry* entries = file.GetEntries();
    for (int32_t i = 0; entries && i < file.GetEntryCount(); ++i)
        if (entries[i].type == kLabThumbnailType && entries[i].id == labId) {
            ownOrder = (entries[i].flags & rscfile::kOwnOrderFlag) != 0;
            break;
        }
    Handle record = file.GetResource(kLabThumbnailType, labId);
    if (!record)
        return -1;
    // A negative size is raised to 0 first, as the cast to size_t would turn it into a huge
    // length.
    const int16_t sprite =
        DecodeThumbnail(DerefHandle(record), static_cast<size_t>(std::max<int32_t>(0, GetHandleSize(record))), ownOrder);
    file.ReleaseResource(record);
    return sprite >= 0 ? sprite : int16_t{-1};
}

LabContainer::LabContainer() = default;

LabContainer::~LabContainer() { Close(); }

void LabContainer::Close()
{
    // mFile goes first because after OpenFile it works on the file object mBinary owns. After
    // OpenUser there is no such object, hence the null check.
    mFile.Close();
    if (mBinary)
        mBinary->Close();
    mBinary.reset();
}

std::string LabContainer::ReadyMadeContainerPath()
{
    std::string folder;
    if (CResourceHost* host = GetResourceHost())
        folder = host->GetResourcePath();
    // Reached with no resource host as well as with a host whose path is empty.
    if (folder.empty())
        folder = platform::DefaultResourceFolder().string();
    return platform::ResolveNoCase(folder, kReadyMadeName).string();
}

std::string LabContainer::UserContainerPath()
{
    const std::string folder = GetUserFolder(GetPrefsHost().CurrentUser());
    // An empty path tells the caller that the current user has no folder.
    if (folder.empty())
        return {};
    return platform::ResolveNoCase(folder, "Mod2000.rsc").string();
}

int16_t LabContainer::OpenFile(const std::string& path, EKind kind)
{
    // Whatever was open is closed first, so a failed open leaves the container closed, not on its
    // former file. mKind changes even then.
    Close();
    mKind = kind;
    mBinary.reset(new (std::nothrow) platform::BinaryFile);
    if (!mBinary)
        return rsc::kNoFileObject;
    const int cause = mBinary->Open(path, platform::BinaryFile::Access::Read, false, false);
    if (cause != 0) {
        mBinary.reset();
        return static_cast<int16_t>(cause);
    }
    // mFile gets a plain pointer while mBinary keeps ownership, so the file object must live until
    // mFile is closed. On failure Close lets go of both; 0 means success.
    const int16_t result = mFile.OpenOnFile(kLabContainerNumber, mBinary.get());
    if (result != 0)
        Close();
    return result;
}

int16_t LabContainer::OpenReadyMade() { return OpenFile(ReadyMadeContainerPath(), EKind::kReadyMade); }

int16_t LabContainer::OpenUser(bool readOnly)
{
    Close();
    mKind = EKind::kUser;
    // Here mFile opens the file itself, so mBinary stays null.
    return mFile.Open(kLabContainerNumber, nullptr, CRscFile::kUserFolder, readOnly ? 1 : 0);
}

bool IsCancelPeriodKey(int16_t key)
{
    const int32_t handled = HandledMessageKey();
    // When a key message is being handled, its key code alone decides. The character test below
    // would also accept 46, which is both '.' and the Windows key code of Delete.
    if (handled >= 0)
        return handled == platform::kVkOemPeriod || handled == platform::kVkDecimal;
    return key == platform::kVkOemPeriod || key == '.' || key == platform::kVkDecimal;
}

bool IsAltCancelPeriodKey(int16_t key, bool altNow)
{
    // Either source of Alt is enough, the caller's or the handled message's, but the key must
    // still pass the period test.
    return (altNow || HandledMessageAlt()) && IsCancelPeriodKey(key);
}
