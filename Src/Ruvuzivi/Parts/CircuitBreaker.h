// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The circuit breaker ('BRK'): a tracked toggle switch, closed when new,
// that opens itself with its opening sound on a solution in which the
// current through it exceeds its rating. Only the child closes it again.
#include <cstdint>

#include "Ruvuzivi/Parts/OnOffSwitch.h"

class CircuitBreaker : public TrackedToggleOnOffSwitch {
public:
    CircuitBreaker(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                   SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                   const CRect16& rect, int16_t closingSound, int16_t openingSound, double rating);

    void UpdateAfterSolution(SCircuitState* state) override;
    // Open is broken: an open breaker of lab data is not taken from its bin.
    int16_t IsBroken() override { return IsClosed() ? 0 : 1; }
    // "<name>: <contact resistance>, <rating>".
    void DescribeHelp() override;

    double GetRating() const { return mRating; }

private:
    double mRating;
};

class CircuitBreakerSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition the breaker cannot be made of,
    // or a rating that is not a positive finite current.
    static CircuitBreakerSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                        const partrec::SInventoryEntry& entry,
                                        const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    CircuitBreakerSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                         const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                         const SSwitchDefinition& definition, double rating);

    int16_t mClosingSound;
    int16_t mOpeningSound;
    double mRating;
    CRect16 mRect;
    SResistorRecord mContact;
};
