// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sprite table for the container's thumbnail tests: sprites with rows
// padded to 4 bytes, as the display engine keeps them.
#include "Engine/Core/CSpriteTablePort.h"

#include <map>
#include <vector>

namespace rsctest {

class FakeSprites : public CSpriteTablePort {
public:
    struct Sprite {
        int16_t width = 0;
        int16_t height = 0;
        int32_t rowBytes = 0;
        std::vector<uint8_t> bits;
        int locks = 0;
    };

    FakeSprites() { SetSpriteTablePort(this); }
    ~FakeSprites() override { SetSpriteTablePort(nullptr); }

    int16_t CreateSprite(int16_t width, int16_t height, bool) override
    {
        if (refuse)
            return kNoNewSprite;
        Sprite s;
        s.width = width;
        s.height = height;
        s.rowBytes = (width + 3) & ~3;
        // Padding bytes are marked, so a copy that writes them shows.
        s.bits.assign(static_cast<size_t>(s.rowBytes) * height, 0);
        sprites[next] = s;
        return next++;
    }
    void DeleteSprite(int16_t id) override { sprites.erase(id); }
    bool GetSpriteSize(int16_t id, int16_t* w, int16_t* h) override
    {
        auto it = sprites.find(id);
        *w = it == sprites.end() ? 0 : it->second.width;
        *h = it == sprites.end() ? 0 : it->second.height;
        return it != sprites.end();
    }
    int32_t GetSpriteRowBytes(int16_t id) override
    {
        auto it = sprites.find(id);
        return it == sprites.end() ? -1 : it->second.rowBytes;
    }
    uint8_t* GetSpriteBits(int16_t id) override
    {
        auto it = sprites.find(id);
        if (it == sprites.end())
            return nullptr;
        ++it->second.locks;
        return it->second.bits.data();
    }
    void ReleaseSpriteBits(int16_t id) override
    {
        auto it = sprites.find(id);
        if (it != sprites.end())
            --it->second.locks;
    }

    // A sprite whose pixel (x, y) is `first` + y * 16 + x, padding 0xEE.
    int16_t MakePattern(int16_t width, int16_t height, uint8_t first)
    {
        int16_t id = CreateSprite(width, height, false);
        Sprite& s = sprites[id];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < s.rowBytes; ++x)
                s.bits[static_cast<size_t>(y) * s.rowBytes + x] =
                    x < width ? static_cast<uint8_t>(first + y * 16 + x) : 0xEE;
        return id;
    }

    std::map<int16_t, Sprite> sprites;
    int16_t next = 100;
    bool refuse = false;
};

} // namespace rsctest
