// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ERadioButtonGroup.h"

// The group every screen uses, built once here.
template class ERadioButtonGroup<EFilmStripUpDownButton*>;
