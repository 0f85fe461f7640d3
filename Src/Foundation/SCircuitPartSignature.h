// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of a circuit part: a three-letter part code and a variant.
#include <cstdint>

// Part codes hold their letters with the first one in the highest used
// byte: MakePartCode('B', 'T', 'Y') == 0x425459. Built explicitly rather than
// with multi-character literals, whose value is the compiler's choice.
constexpr int32_t MakePartCode(char c1, char c2, char c3)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(c1)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c2)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(c3)));
}

// Three letters from a text: MakePartCode("BTY").
constexpr int32_t MakePartCode(const char (&code)[4]) { return MakePartCode(code[0], code[1], code[2]); }

constexpr int16_t kAnyVariant = -1;

struct SCircuitPartSignature {
    int32_t mCode = 0;
    int16_t mVariant = kAnyVariant;

    constexpr SCircuitPartSignature() = default;
    constexpr SCircuitPartSignature(int32_t code, int16_t variant) : mCode(code), mVariant(variant) {}

    // Codes compared unsigned; with equal codes, variants signed (so "any"
    // sorts before every real variant).
    constexpr bool IsLess(const SCircuitPartSignature& other) const
    {
        if (mCode != other.mCode)
            return static_cast<uint32_t>(mCode) < static_cast<uint32_t>(other.mCode);
        return mVariant < other.mVariant;
    }

    // Equal codes, and equal variants or either one "any". Not transitive.
    constexpr bool Matches(const SCircuitPartSignature& other) const
    {
        return mCode == other.mCode &&
               (mVariant == other.mVariant || mVariant == kAnyVariant || other.mVariant == kAnyVariant);
    }

    // Exact equality of both fields (for containers that need an ordering
    // consistent with equality).
    constexpr bool operator==(const SCircuitPartSignature& other) const
    {
        return mCode == other.mCode && mVariant == other.mVariant;
    }
};

// No part: code '---', any variant.
inline constexpr SCircuitPartSignature kNoPart{MakePartCode('-', '-', '-'), kAnyVariant};
