// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitBreaker.h"

#include <cmath>

#include "Platform/Trace.h"
#include "Ruvuzivi/Simulator/ValueText.h"

// The unit of a current in value texts.
inline constexpr int16_t kCurrentUnit = 6;

CircuitBreaker::CircuitBreaker(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                               const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                               const SResistorRecord& contact, const CRect16& rect, int16_t closingSound,
                               int16_t openingSound, double rating)
    : TrackedToggleOnOffSwitch(position, layer, angle, schematicShown, name, signature, images, contact, rect,
                               closingSound, openingSound, 0),
      mRating(rating)
{
}

void CircuitBreaker::UpdateAfterSolution(SCircuitState*)
{
    // These tests come before the current is read: an open breaker has nothing left to trip, and
    // one that is off the board or has an unattached contact has no current to compare.
    if (!IsClosed() || !IsOnBoard() || !GetContact().IsAttached())
        return;
    // The magnitude counts, not the direction: with a rating of 2, a current of -3 trips the
    // breaker, while exactly 2 or -2 leaves it closed.
    if (std::fabs(GetContact().GetCurrent()) > mRating) {
        // The sound is requested while the switch is still closed. Once it is open, the IsClosed
        // test above ends later calls, so one overload trips the breaker once.
        PlaySwitchSound();
        Open(0);
    }
}

void CircuitBreaker::DescribeHelp()
{
    CString2 value;
    // The contact's text is written first because the separator and the rating are appended behind
    // it.
    GetContact().DescribeValue(&value);
    value.Append(", ");
    CString2 rating;
    DescribeQuantity(mRating, kCurrentUnit, &rating);
    value.Append(rating);
    WriteHelpLine(value);
}

CircuitBreakerSupply* CircuitBreakerSupply::Create(const partrec::SDescriptionHead& description,
                                                   int16_t schematicFlag, const partrec::SInventoryEntry& entry,
                                                   const partrec::SPartAppearance& appearance)
{
    SSwitchDefinition definition;
    if (!definition.Load(entry, appearance))
        return nullptr;
    // The raw bytes are read only after Load has accepted the definition.
    const double rating = DecodePartValue(definition.bytes.data() + partrec::switchdef::kRating);
    // A zero rating would trip on the smallest current, and an infinite one or a NaN would never
    // trip, because the comparison in UpdateAfterSolution would stay false.
    if (!std::isfinite(rating) || !(rating > 0)) {
        platform::Trace("%s(%d): breaker %d: refused (rating %g)\n", __FILE__, __LINE__, entry.variant, rating);
        return nullptr;
    }
    return new CircuitBreakerSupply(description, schematicFlag, entry, appearance, definition, rating);
}

// The definition is a local of Create, so what later breakers need is copied into members here.
CircuitBreakerSupply::CircuitBreakerSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                           const partrec::SInventoryEntry& entry,
                                           const partrec::SPartAppearance& appearance,
                                           const SSwitchDefinition& definition, double rating)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1),
      mClosingSound(definition.Field(partrec::switchdef::kClosingSound)),
      mOpeningSound(definition.Field(partrec::switchdef::kOpeningSound)), mRating(rating),
      mRect(definition.Rect(partrec::switchdef::kRectangle)), mContact(definition.contact)
{
}

CircuitBinPart* CircuitBreakerSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new CircuitBreaker(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                    GetSignature(), GetRotationImages(), mContact, mRect, mClosingSound,
                                    mOpeningSound, mRating);
    // Connectors are made on the finished part, so virtual calls on it reach the overrides of
    // CircuitBreaker.
    CreateConnectorsFor(part);
    return part;
}
