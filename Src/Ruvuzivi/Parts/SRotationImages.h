// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two pictures of a part that turns: one film strip for 0 and 180
// degrees, the next picture id, with width and height swapped, for 90 and
// 270. Columns: real at 0 or 90, real at 180 or 270, schematic at 0 or
// 90, schematic at 180 or 270.
#include <cstdint>

#include "Engine/Core/ResourceId.h"

#include "Visual/EFilmStrip.h"

namespace partrec {
struct SPartAppearance;
}

struct SRotationImages {
    int16_t schematicImages = 0;
    SFilmStripDescriptor first;
    SFilmStripDescriptor second;
    // Whether the program's files hold each sheet: a damaged module file
    // may lack one, and the part then only takes the angles of the other.
    bool hasFirst = true;
    bool hasSecond = true;

    // Four columns with schematic pictures, else two.
    void Init(const partrec::SPartAppearance& appearance, int16_t schematicImagesFlag);
    void SetImageId(int16_t id);
    int16_t GetImageId() const { return first.resourceId; }
    // The unturned cell.
    int16_t GetWidth() const { return first.cellWidth; }
    int16_t GetHeight() const { return first.cellHeight; }
    const SFilmStripDescriptor& DescriptorFor(int16_t angle) const { return angle % 180 == 0 ? first : second; }
    int16_t ColumnFor(int16_t angle, int16_t schematic) const;
    bool HasPictureFor(int16_t angle) const { return angle % 180 == 0 ? hasFirst : hasSecond; }
    // Looks for both sheets, named by the appearance `holder` (a full id):
    // one the files lack is said to be the damage of the holder's module
    // file, and its angles are refused. False when both are missing.
    bool FindPictures(int32_t holder);
};

// Whether the picture `id`, read out of the part resource `holder` (a full
// id), is one the program's files hold, of exactly `width` and at least
// `height` pixels when they are given (not 0). When it is not, the holder's
// module file is damaged: the engine says so (once a run), and the damage
// is noted for the alert of a lab that cannot be opened because of it.
bool PartPictureNamed(int16_t id, int32_t holder, int32_t width = 0, int32_t height = 0);
// Whether (tag, id), read out of the part resource `holder`, is the
// program's own; when not, the engine names the file at fault (once a run)
// and, when that is the holder's, the damage is noted as above.
bool PartResourceNamed(ResTag tag, int16_t id, int32_t holder);
// A part resource of the module names what its file lacks: said as above.
void NotePartFileDamaged(int32_t module);

// Which module file was found damaged in a part's resources while the watch
// lasted (a lab being opened): -1 when none was.
class PartFileDamageWatch {
public:
    PartFileDamageWatch();
    int32_t DamagedModule() const;

private:
    uint32_t mCountBefore;
};
