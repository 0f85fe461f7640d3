// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/AppPrefsBlock.h"

#include "Engine/Core/LittleEndian.h"

using littleendian::Get16;
using littleendian::Put16;

// Converts the settings block to its 34 stored bytes and back, and grades a stored value as a
// meter level. WriteTo and ReadFrom must keep the same offset for each field, since nothing in the
// bytes tells the fields apart. Both need a buffer of the full 34 bytes.
void AppPrefsBlock::Reset()
{
    unused0 = unused2 = metersOn = mouseOverHelp = 1;
    for (int16_t& v : unused8)
        v = 0;
    meterA = meterB = meterC = 0;
    unused20[0] = unused20[1] = unused26[0] = unused26[1] = 0;
    unused32 = 0;
}

void AppPrefsBlock::WriteTo(uint8_t out[kSize]) const
{
    Put16(out + 0, unused0);
    Put16(out + 2, unused2);
    Put16(out + 4, metersOn);
    Put16(out + 6, mouseOverHelp);
    for (int i = 0; i < 5; ++i)
        Put16(out + 8 + 2 * i, unused8[i]);
    Put16(out + 18, meterA);
    Put16(out + 20, unused20[0]);
    Put16(out + 22, unused20[1]);
    Put16(out + 24, meterB);
    Put16(out + 26, unused26[0]);
    Put16(out + 28, unused26[1]);
    Put16(out + 30, meterC);
    Put16(out + 32, unused32);
}

void AppPrefsBlock::ReadFrom(const uint8_t in[kSize])
{
    unused0 = Get16(in + 0);
    unused2 = Get16(in + 2);
    metersOn = Get16(in + 4);
    mouseOverHelp = Get16(in + 6);
    for (int i = 0; i < 5; ++i)
        unused8[i] = Get16(in + 8 + 2 * i);
    meterA = Get16(in + 18);
    unused20[0] = Get16(in + 20);
    unused20[1] = Get16(in + 22);
    meterB = Get16(in + 24);
    unused26[0] = Get16(in + 26);
    unused26[1] = Get16(in + 28);
    meterC = Get16(in + 30);
    unused32 = Get16(in + 32);
}

int SettingsLevel(const AppPrefsBlock& block, int16_t value)
{
    // The value is not looked at here, so even 0 gives the full level.
    if (block.metersOn == 0)
        return 8;
    // Must stay in descending order, as the loop stops at the first threshold the value reaches.
    // The eight entries match the 8 below, so the level cannot go under 0.
    static const int16_t kThresholds[] = {77, 62, 52, 42, 32, 22, 12, 2};
    int above = 0;
    for (int16_t t : kThresholds) {
        if (t <= value)
            break;
        ++above;
    }
    // A value of 45 is below 77, 62 and 52 but reaches 42, so it gives 8 - 3 = 5; values under 2,
    // negative ones too, give 0.
    return 8 - above;
}
