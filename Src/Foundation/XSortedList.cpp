// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/XSortedList.h"

template <>
ZRBNode* XSortedList<SCircuitPartSignature>::Find(const SCircuitPartSignature& key) const
{
    // The tree is ordered by code first, so one descent on the code alone
    // finds a node of that code if there is any.
    auto byCode = [&](const SCircuitPartSignature& stored) {
        auto k = static_cast<uint32_t>(key.mCode), s = static_cast<uint32_t>(stored.mCode);
        return k < s ? -1 : (k == s ? 0 : 1);
    };
    if (key.mVariant == kAnyVariant)
        return Descend(byCode);
    auto exact = [&](const SCircuitPartSignature& wanted) {
        return [&, wanted](const SCircuitPartSignature& stored) { return Compare(wanted, stored); };
    };
    if (ZRBNode* node = Descend(exact(key)))
        return node;
    return Descend(exact(SCircuitPartSignature(key.mCode, kAnyVariant)));
}
