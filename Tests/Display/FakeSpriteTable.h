// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sprite table for the pixel-routine tests, installed for the life of the
// object: sprites with rows padded to 4 bytes, guard bytes before and after
// every buffer (so a write outside shows even where the sanitizer would not
// catch it), counted locks, and origins.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Display/CSpriteOriginPort.h"

namespace displaytest {

// Holds sprites in memory and answers the sprite table and origin ports with them for as long as
// the object lives. Sprites come from CreateSprite, called through the port or by Make and
// MakePattern, and the id it returns is the key for later calls. Taking and releasing the bits
// moves a lock count on the sprite, and stray writes land in the guard bytes around its pixels.
// After drawing, a test reads the result with Pixels and asks AllGuardsIntact and AllReleased
// whether the routine behaved.
class FakeSpriteTable : public CSpriteTablePort, public CSpriteOriginPort {
public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    struct Sprite {
        int16_t width = 0;
        int16_t height = 0;
        int32_t rowBytes = 0;
        bool transparent = false;
        int16_t originX = 0;
        int16_t originY = 0;
        int locks = 0;
        std::vector<uint8_t> storage; // guard, pixels, guard
        uint8_t* Bits() { return storage.data() + kGuard; }
        // Row y starts at y * rowBytes, so with 12 bytes a row At(3, 2) is byte 27. Nothing checks
        // the range; x may run past the width up to rowBytes - 1, which is how Make reaches the
        // padding.
        uint8_t& At(int x, int y) { return Bits()[static_cast<size_t>(y) * rowBytes + x]; }
        size_t ByteSize() const { return static_cast<size_t>(rowBytes) * height; }
        bool GuardsIntact() const
        {
            // Both ends are walked at once: i = 0 tests the first and last bytes of the storage, i
            // = 63 the two bytes next to the pixels.
            for (size_t i = 0; i < kGuard; ++i)
                if (storage[i] != kGuardByte || storage[storage.size() - 1 - i] != kGuardByte)
                    return false;
            return true;
        }
    };

    FakeSpriteTable()
    {
        SetSpriteTablePort(this);
        // Kept so that the destructor can put the earlier origin port back; the table port is
        // simply cleared there.
        mPreviousOrigins = SetSpriteOriginPort(this);
    }
    ~FakeSpriteTable() override
    {
        SetSpriteTablePort(nullptr);
        SetSpriteOriginPort(mPreviousOrigins);
    }

    int16_t CreateSprite(int16_t width, int16_t height, bool transparent) override
    {
        if (refuse || width < 0 || height < 0)
            return kNoNewSprite;
        auto s = std::make_unique<Sprite>();
        s->width = width;
        s->height = height;
        // Rounds up to a multiple of 4: width 10 gives 13 & ~3 = 12, and width 12 stays 12.
        s->rowBytes = (width + 3) & ~3;
        s->transparent = transparent;
        // The whole buffer gets the guard value first, then the middle is cleared, padding
        // included. A 10 x 8 sprite takes 96 + 128 = 224 bytes.
        s->storage.assign(s->ByteSize() + 2 * kGuard, kGuardByte);
        std::fill(s->storage.begin() + kGuard, s->storage.end() - kGuard, uint8_t{0});
        ++created;
        sprites[next] = std::move(s);
        return next++;
    }
    void DeleteSprite(int16_t id) override { sprites.erase(id); }
    bool GetSpriteSize(int16_t id, int16_t* w, int16_t* h) override
    {
        Sprite* s = Find(id);
        *w = s ? s->width : 0;
        *h = s ? s->height : 0;
        return s != nullptr;
    }
    int32_t GetSpriteRowBytes(int16_t id) override
    {
        Sprite* s = Find(id);
        return s ? s->rowBytes : -1;
    }
    uint8_t* GetSpriteBits(int16_t id) override
    {
        Sprite* s = Find(id);
        // An empty or unknown sprite gives null and counts no lock, so a caller that got null must
        // not release.
        if (!s || s->width == 0 || s->height == 0)
            return nullptr;
        ++s->locks;
        ++bitsTaken;
        return s->Bits();
    }
    void ReleaseSpriteBits(int16_t id) override
    {
        // Not held at zero: one release too many leaves -1, which AllReleased reports just like a
        // lock still held.
        if (Sprite* s = Find(id))
            --s->locks;
    }
    void OffsetSpriteOrigin(int16_t id, int16_t dx, int16_t dy) override
    {
        if (Sprite* s = Find(id)) {
            s->originX = static_cast<int16_t>(s->originX + dx);
            s->originY = static_cast<int16_t>(s->originY + dy);
        }
    }

    Sprite* Find(int16_t id)
    {
        auto it = sprites.find(id);
        return it == sprites.end() ? nullptr : it->second.get();
    }
    Sprite& operator[](int16_t id) { return *sprites.at(id); }

    // A sprite from rows given top first; padding bytes get `padding`.
    int16_t Make(int width, int height, const std::vector<uint8_t>& pixels, uint8_t padding = 0)
    {
        int16_t id = CreateSprite(static_cast<int16_t>(width), static_cast<int16_t>(height), true);
        Sprite& s = *sprites.at(id);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < s.rowBytes; ++x)
                s.At(x, y) = x < width ? pixels[static_cast<size_t>(y * width + x)] : padding;
        return id;
    }
    // A sprite whose every pixel is different and never 0.
    int16_t MakePattern(int width, int height, uint8_t padding = 0)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
        // Values stay within 1 to 251; pixel (3, 2) gets 1 + 47 = 48. Neighbours differ by 7
        // across and 13 down, modulo 251, so a picture shifted by one pixel shows.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 251);
        return Make(width, height, pixels, padding);
    }
    // The pixels within the width, rows top first.
    std::vector<uint8_t> Pixels(int16_t id)
    {
        Sprite& s = *sprites.at(id);
        std::vector<uint8_t> out;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                out.push_back(s.At(x, y));
        return out;
    }
    bool AllGuardsIntact() const
    {
        for (const auto& [id, s] : sprites)
            if (!s->GuardsIntact())
                return false;
        return true;
    }
    bool AllReleased() const
    {
        for (const auto& [id, s] : sprites)
            if (s->locks != 0)
                return false;
        return true;
    }

    std::map<int16_t, std::unique_ptr<Sprite>> sprites;
    int16_t next = 100;
    int created = 0;
    int bitsTaken = 0;
    bool refuse = false;

private:
    CSpriteOriginPort* mPreviousOrigins = nullptr;
};

} // namespace displaytest
