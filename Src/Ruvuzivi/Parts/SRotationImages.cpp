// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SRotationImages.h"

#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"

namespace {

// Every damage of a part's resources noted this run, and the module of the
// last: a lab refused because of one names that file.
struct SPartFileDamage {
    uint32_t count = 0;
    int32_t module = -1;
};
SPartFileDamage& Damage()
{
    static SPartFileDamage damage;
    return damage;
}

void NoteDamage(int32_t module)
{
    ++Damage().count;
    Damage().module = module;
}

// Whether the id names a resource of an on-demand module whose file cannot
// be opened: that file is at fault (the engine names it), not the holder's.
bool NamesAnUnopenedFile(int16_t id)
{
    CResourceHost* host = GetResourceHost();
    if (!host)
        return false;
    const int16_t full = ResolveLocalResourceId(host->RemapResourceId(id, restag::kSPR, 1), host->GetScope());
    CResMgr* manager = host->GetResMgr(full);
    return manager && !manager->IsOpen() && host->IsOnDemandModule(full / 1000);
}

// Whether the picture the files hold is exactly that wide and at least that
// high when they are given (not 0): a strip of another size is no picture
// of the part (it would show pieces of some other picture).
bool PictureOfSize(int16_t id, int32_t width, int32_t height)
{
    if (width == 0 && height == 0)
        return true;
    CResourceHost* host = GetResourceHost();
    SResDirEntry* entry = host ? host->FindOwnResourceEntry(restag::kSPR, id) : nullptr;
    if (!entry)
        return false;
    uint8_t header[8] = {};
    if (entry->size < sizeof header || !entry->owner->ReadAt(header, entry, sizeof header, 0))
        return false;
    // A negative width marks a compressed picture.
    const int64_t stored = static_cast<int32_t>(littleendian::Get32(header));
    const int64_t pictureHeight = static_cast<int32_t>(littleendian::Get32(header + 4));
    return (stored < 0 ? -stored : stored) == width && pictureHeight >= height;
}

} // namespace

bool PartResourceNamed(ResTag tag, int16_t id, int32_t holder)
{
    // The engine names the file at fault, once a run.
    if (OwnResourceNamedBy(tag, id, holder))
        return true;
    if (holder >= 0 && !NamesAnUnopenedFile(id))
        NoteDamage(holder / 1000);
    return false;
}

bool PartPictureNamed(int16_t id, int32_t holder, int32_t width, int32_t height)
{
    if (!PartResourceNamed(restag::kSPR, id, holder))
        return false;
    if (PictureOfSize(id, width, height))
        return true;
    if (holder >= 0)
        NotePartFileDamaged(holder / 1000);
    return false;
}

void NotePartFileDamaged(int32_t module)
{
    if (module < 0)
        return;
    NoteDamage(module);
    if (CResourceHost* host = GetResourceHost())
        host->ReportDamagedModuleFile(module);
}

PartFileDamageWatch::PartFileDamageWatch() : mCountBefore(Damage().count) {}

int32_t PartFileDamageWatch::DamagedModule() const
{
    return Damage().count != mCountBefore ? Damage().module : -1;
}

void SRotationImages::Init(const partrec::SPartAppearance& appearance, int16_t schematicImagesFlag)
{
    schematicImages = schematicImagesFlag;
    const int16_t columns = schematicImagesFlag ? 4 : 2;
    first.Set(appearance.imageId, appearance.rows, columns, appearance.width, appearance.height);
    second.Set(static_cast<int16_t>(appearance.imageId + 1), appearance.rows, columns, appearance.height,
               appearance.width);
}

bool SRotationImages::FindPictures(int32_t holder)
{
    // Both are looked for, so a damaged file is said even when one is there.
    auto has = [holder](const SFilmStripDescriptor& sheet) {
        return PartPictureNamed(sheet.resourceId, holder, int32_t{sheet.columns} * sheet.cellWidth,
                                int32_t{sheet.rows} * sheet.cellHeight);
    };
    hasFirst = has(first);
    hasSecond = has(second);
    return hasFirst || hasSecond;
}

void SRotationImages::SetImageId(int16_t id)
{
    first.resourceId = id;
    second.resourceId = static_cast<int16_t>(id + 1);
}

int16_t SRotationImages::ColumnFor(int16_t angle, int16_t schematic) const
{
    int16_t column = angle % 360 >= 180 ? 1 : 0;
    if (schematic && schematicImages)
        column += 2;
    return column;
}
