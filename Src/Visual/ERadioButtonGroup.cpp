#include "Visual/ERadioButtonGroup.h"

// The group every screen uses, built once here.
template class ERadioButtonGroup<EFilmStripUpDownButton*>;
