// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two pictures of a part that turns: one film strip for 0 and 180
// degrees, the next picture id, with width and height swapped, for 90 and
// 270. Columns: real at 0 or 90, real at 180 or 270, schematic at 0 or
// 90, schematic at 180 or 270.
#include <cstdint>

#include "Visual/EFilmStrip.h"

namespace partrec {
struct SPartAppearance;
}

struct SRotationImages {
    int16_t schematicImages = 0;
    SFilmStripDescriptor first;
    SFilmStripDescriptor second;

    // Four columns with schematic pictures, else two.
    void Init(const partrec::SPartAppearance& appearance, int16_t schematicImagesFlag);
    void SetImageId(int16_t id);
    int16_t GetImageId() const { return first.resourceId; }
    // The unturned cell.
    int16_t GetWidth() const { return first.cellWidth; }
    int16_t GetHeight() const { return first.cellHeight; }
    const SFilmStripDescriptor& DescriptorFor(int16_t angle) const { return angle % 180 == 0 ? first : second; }
    int16_t ColumnFor(int16_t angle, int16_t schematic) const;
};
