// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SRotationImages.h"

#include "Ruvuzivi/Parts/Records/PartRecords.h"

void SRotationImages::Init(const partrec::SPartAppearance& appearance, int16_t schematicImagesFlag)
{
    schematicImages = schematicImagesFlag;
    const int16_t columns = schematicImagesFlag ? 4 : 2;
    first.Set(appearance.imageId, appearance.rows, columns, appearance.width, appearance.height);
    second.Set(static_cast<int16_t>(appearance.imageId + 1), appearance.rows, columns, appearance.height,
               appearance.width);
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
