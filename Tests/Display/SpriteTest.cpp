// SPDX-License-Identifier: GPL-3.0-or-later
// Sprites and the sprite table: loading both forms of 'SPR' and refusing
// damaged ones, origins from 'HT#', purging and reloading, the shared and
// the "no" sprite, made sprites and the new-id search, growing, clipping,
// and sprites deleted while something still shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Engine/Core/CMemChunkList.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "SpriteFixture.h"

namespace {

using displaytest::Pixels;
using displaytest::kHotSpots;

uint8_t Pat(int x, int y) { return static_cast<uint8_t>(10 + (x * 3 + y * 5) % 200); }

std::vector<uint8_t> Raw(int w, int h) { return spriteres::EncodeSprite(w, h, Pixels(w, h, Pat), false); }
std::vector<uint8_t> Packed(int w, int h) { return spriteres::EncodeSprite(w, h, Pixels(w, h, Pat), true); }

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

class SpriteTable : public displaytest::SpriteFixture {};

TEST_F(SpriteTable, LoadsBothFormsAndRefusesDamagedOnesWithoutReadingPast)
{
    struct Case {
        const char* name;
        int16_t id;
        std::vector<uint8_t> bytes;
        int width, height; // 0: refused
    };
    std::vector<Case> cases;
    cases.push_back({"raw", 1010, Raw(13, 7), 13, 7});
    cases.push_back({"compressed, width -8", 1011, Packed(8, 9), 8, 9});
    cases.push_back({"large compressed", 1012, Packed(640, 480), 640, 480});
    {
        auto b = Raw(13, 7);
        b.resize(b.size() - 1);
        cases.push_back({"entry shorter than header and pixels", 1013, b, 0, 0});
    }
    {
        auto b = Raw(13, 7);
        Put32(b, 8, 13 * 7); // not height x row bytes
        cases.push_back({"pixel bytes not height x row bytes", 1014, b, 0, 0});
    }
    {
        auto b = Packed(20, 20);
        Put32(b, 8, static_cast<int32_t>(b.size())); // the stream said longer than it is
        cases.push_back({"zlib length longer than stated", 1015, b, 0, 0});
    }
    {
        auto b = Packed(20, 20);
        Put32(b, 8, static_cast<int32_t>(b.size() - 16 - 3));
        cases.push_back({"zlib length shorter than the stream", 1016, b, 0, 0});
    }
    {
        auto b = Packed(20, 20);
        Put32(b, 12, 20 * 20 + 4); // inflated size not the pixels'
        cases.push_back({"inflated size wrong", 1017, b, 0, 0});
    }
    {
        auto b = Packed(20, 20);
        for (size_t i = 18; i < b.size(); ++i)
            b[i] ^= 0x5A;
        cases.push_back({"damaged stream", 1018, b, 0, 0});
    }
    {
        auto b = Raw(4, 4);
        b.resize(8);
        cases.push_back({"header only", 1019, b, 0, 0});
    }
    {
        auto b = Raw(4, 4);
        Put32(b, 4, -4);
        cases.push_back({"negative height", 1020, b, 0, 0});
    }
    resfile::CResFileWriter writer;
    for (const Case& c : cases)
        writer.Add(restag::kSPR, static_cast<uint16_t>(c.id), c.bytes);
    Open(writer);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSprite* s = Table().GetSprite(c.id, true);
        if (c.width == 0) {
            EXPECT_EQ(s, nullptr);
            // The empty sprite stays, unloaded, for the next try.
            CSprite* empty = Table().GetSprite(c.id, false);
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->GetSpriteBits(), nullptr);
            EXPECT_FALSE(empty->IsLoaded());
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetSpriteWidth(), c.width);
        EXPECT_EQ(s->GetSpriteHeight(), c.height);
        EXPECT_EQ(s->GetSpriteRowBytes(), spriteres::RowBytes(c.width));
        EXPECT_EQ(s->GetByteSize(), spriteres::RowBytes(c.width) * c.height);
        EXPECT_TRUE(s->IsSpriteTransparent());
        EXPECT_TRUE(s->IsPurgeable());
        const auto want = Pixels(c.width, c.height, Pat);
        EXPECT_EQ(std::memcmp(s->GetSpriteBits(), want.data(), want.size()), 0);
    }
    // An id with no resource at all.
    EXPECT_EQ(Table().GetSprite(1099, true), nullptr);
}

TEST_F(SpriteTable, HotSpotsSetOriginsThatSurvivePurgeAndReload)
{
    resfile::CResFileWriter writer;
    writer.Add(restag::kSPR, 1010, Raw(16, 12));
    writer.Add(restag::kSPR, 1011, Packed(9, 5));
    // Two whole records and one cut short (13 bytes): two origins.
    std::vector<uint8_t> ht = spriteres::EncodeHotSpots({{10, 3, 4}, {1011, -2, 7}});
    ht.push_back(0xFF);
    writer.Add(kHotSpots, 1000, ht);
    Open(writer);
    Table().LoadSpriteHotSpots(1000);

    for (int16_t id : {1010, 1011}) {
        CSprite* s = Table().GetSprite(id, true);
        ASSERT_NE(s, nullptr);
        const SPoint origin = s->GetSpriteOrigin();
        std::vector<uint8_t> before(s->GetSpriteBits(), s->GetSpriteBits() + s->GetByteSize());
        EXPECT_EQ(origin.x, id == 1010 ? 3 : -2);
        EXPECT_EQ(origin.y, id == 1010 ? 4 : 7);

        // The memory list takes the pixels; the next use brings them back.
        PurgeAllMemory();
        EXPECT_EQ(s->GetSpriteBits(), nullptr);
        EXPECT_FALSE(s->IsLoaded());
        ASSERT_EQ(Table().GetSprite(id, true), s);
        ASSERT_NE(s->GetSpriteBits(), nullptr);
        EXPECT_EQ(std::vector<uint8_t>(s->GetSpriteBits(), s->GetSpriteBits() + s->GetByteSize()), before);
        EXPECT_EQ(s->GetSpriteOrigin().x, origin.x);
        EXPECT_EQ(s->GetSpriteOrigin().y, origin.y);
    }
    // A locked sprite is not purged.
    LockSprite(10);
    PurgeAllMemory();
    EXPECT_NE(Table().GetSprite(1010, false)->GetSpriteBits(), nullptr);
    UnlockSprite(10);
}

TEST_F(SpriteTable, SharedSpriteNoSpriteAndAbsentAnswers)
{
    resfile::CResFileWriter writer;
    writer.Add(restag::kSPR, 1, Raw(7, 3)); // the one shared sprite lives in module 0's range
    writer.Add(restag::kSPR, 1001, Raw(7, 3));
    Open(writer);
    CSprite* shared = Table().GetSprite(1001, false);
    EXPECT_EQ(Table().GetSprite(1, false), shared);
    EXPECT_EQ(Table().GetSprite(5001, false), shared);
    EXPECT_EQ(shared->GetResourceId(), 1);

    EXPECT_EQ(Table().GetSprite(1002, true), nullptr);
    int16_t w = 9, h = 9;
    GetSpriteSize(2, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(PreLoadSprite(2));
    EXPECT_EQ(GetSpriteRowBytes(2), -1);
    EXPECT_EQ(GetSpriteBits(777), nullptr);
    EXPECT_EQ(HalfWidth(777), 0);
}

TEST_F(SpriteTable, MadeSpritesAndTheNewIdSearchStayInTheModule)
{
    resfile::CResFileWriter writer;
    writer.Add(restag::kSPR, 1989, Raw(4, 4)); // a resource takes the first candidate
    Open(writer);
    const int16_t id = CreateSprite(5, 3, true);
    EXPECT_EQ(id, 988);
    EXPECT_EQ(GetSpriteRowBytes(id), 8);
    CSprite* s = Table().GetSprite(1000 + id, false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(std::all_of(s->GetSpriteBits(), s->GetSpriteBits() + 24, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(s->IsSpriteTransparent());
    EXPECT_TRUE(IsSpriteHeld(id));
    EXPECT_FALSE(s->IsPurgeable());
    // A held sprite stays locked through a release of its bits.
    GetSpriteBits(id);
    ReleaseSpriteBits(id);
    EXPECT_FALSE(s->IsPurgeable());
    // Outside a clearing the table keeps it; DeleteSprite removes it.
    Table().Delete(1000 + id, 1000 + id);
    EXPECT_EQ(Table().GetSprite(1000 + id, false), s);
    DeleteSprite(id);
    EXPECT_FALSE(PreLoadSprite(id));

    // Fill the module's range: the search then fails (-1) instead of giving
    // out an id of module 0. Local index 0 is the last one made, a sprite
    // like the others.
    int made = 0;
    int16_t last = -1;
    for (;;) {
        const int16_t n = CreateSprite(1, 1, false);
        if (n == -1)
            break;
        ASSERT_TRUE(n == 0 || n > 2) << n;
        ASSERT_LT(n, 990);
        ASSERT_NE(n, 989);
        last = n;
        ++made;
        ASSERT_LT(made, 1000);
    }
    EXPECT_EQ(made, 987); // 0 to 988 less 1, 2 and the resource 989
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(IsSpriteHeld(0));
    EXPECT_EQ(GetSpriteRowBytes(0), 4);
    EXPECT_EQ(CreateEmptySprite(true), -1);
    EXPECT_EQ(NewBitmap(1, 1, 1), -1);
    EXPECT_EQ(Table().GetSprite(0, false)->GetSpriteBits(), nullptr); // module 0 untouched
}

TEST_F(SpriteTable, AddToSpriteGrowsAndKeepsBothPictures)
{
    resfile::CResFileWriter writer;
    Open(writer);
    const int16_t big = CreateSprite(20, 20, false);
    const int16_t small = CreateSprite(10, 10, false);
    const int16_t tiny = CreateSprite(2, 2, false);
    uint8_t* b = GetSpriteBits(big);
    for (int i = 0; i < GetSpriteRowBytes(big) * 20; ++i)
        b[i] = 50;
    std::memset(GetSpriteBits(small), 60, static_cast<size_t>(GetSpriteRowBytes(small)) * 10);
    std::memset(GetSpriteBits(tiny), 70, static_cast<size_t>(GetSpriteRowBytes(tiny)) * 2);

    AddToSprite(big, small, -5, -5);
    int16_t w, h;
    GetSpriteSize(big, &w, &h);
    EXPECT_EQ(w, 25);
    EXPECT_EQ(h, 25);
    const uint8_t* p = GetSpriteBits(big);
    const int rb = GetSpriteRowBytes(big);
    EXPECT_EQ(p[0], 60);
    EXPECT_EQ(p[9 * rb + 9], 60);
    EXPECT_EQ(p[10 * rb + 10], 50);
    EXPECT_EQ(p[24 * rb + 24], 50);
    EXPECT_EQ(p[24 * rb + 0], 0); // neither picture there

    const int16_t empty = CreateEmptySprite(true);
    AddToSprite(empty, tiny, 3, 4);
    GetSpriteSize(empty, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(GetSpriteBits(empty)[4 * GetSpriteRowBytes(empty) + 3], 70);
    EXPECT_EQ(GetSpriteBits(empty)[0], 0);
    EXPECT_TRUE(IsSpriteHeld(empty));
    EXPECT_EQ(HalfWidth(empty), 2);
}

// Refuses the memory list its reserve while pressing: every allocation
// then purges all the list lets it free before it is served.
class PressingAllocator : public CMemAllocator {
public:
    void* Allocate(uint32_t flags, size_t size) override
    {
        if (pressing && size == CMemChunkList::kReserveBytes)
            return nullptr;
        return CMemAllocator::Allocate(flags, size);
    }
    bool pressing = false;
};

// Copies that allocate while they read their source: under memory
// pressure the purge must leave the source's pixels until they are copied.
TEST_F(SpriteTable, ASourceBeingCopiedKeepsItsPixelsThroughThePurge)
{
    resfile::CResFileWriter writer;
    writer.Add(restag::kSPR, 1010, Raw(10, 10));
    writer.Add(restag::kSPR, 1011, Raw(6, 6)); // purgeable, not read
    Open(writer);
    PressingAllocator allocator;
    CMemAllocator* previous = TheMemChunkList().SetAllocator(&allocator);
    struct Restore {
        CMemAllocator* previous;
        ~Restore() { TheMemChunkList().SetAllocator(previous); }
    } restore{previous};

    const struct {
        const char* name;
        int16_t (*copy)();
        int width, height; // of the copy
        int x, y;          // where the source's (sx, sy) lands
        int sx, sy;
    } cases[] = {
        {"grow a made sprite",
         [] {
             const int16_t dest = CreateSprite(4, 4, false);
             AddToSprite(dest, 10, -2, -3);
             return dest;
         },
         10, 10, 0, 0, 0, 0},
        {"fill an empty sprite",
         [] {
             const int16_t dest = CreateEmptySprite(true);
             AddToSprite(dest, 10, 3, 4);
             return dest;
         },
         13, 14, 3, 4, 0, 0},
        {"clip", [] { return CreateClippedSprite(10, CRect16(2, 1, 6, 8)); }, 5, 8, 0, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PreLoadSprite(11));
        ASSERT_TRUE(PreLoadSprite(10));
        CSprite* source = Table().GetSprite(1010, false);
        allocator.pressing = true;
        const int16_t id = c.copy();
        allocator.pressing = false;
        EXPECT_FALSE(Table().GetSprite(1011, false)->IsLoaded()) << "the pressure purged what it could";
        EXPECT_FALSE(source->IsMemoryLocked());
        EXPECT_TRUE(source->CanPurge());
        ASSERT_GE(id, 0);
        int16_t w = 0, h = 0;
        GetSpriteSize(id, &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        const uint8_t* bits = GetSpriteBits(id);
        const int32_t rowBytes = GetSpriteRowBytes(id);
        for (int y = 0; y + c.sy < 10 && y + c.y < c.height; ++y)
            for (int x = 0; x + c.sx < 10 && x + c.x < c.width; ++x)
                ASSERT_EQ(bits[(y + c.y) * rowBytes + x + c.x], Pat(x + c.sx, y + c.sy)) << x << "," << y;
        DeleteSprite(id);
    }
}

TEST_F(SpriteTable, HitAndPixelTestsAndClippingStayInsideTheSprite)
{
    resfile::CResFileWriter writer;
    // A 6 x 4 sprite with one opaque pixel at (5, 3); every other pixel 0.
    writer.Add(restag::kSPR, 1010,
               spriteres::EncodeSprite(6, 4, Pixels(6, 4, [](int x, int y) { return x == 5 && y == 3 ? 9 : 0; }),
                                       false));
    Open(writer);
    CSprite* s = Table().GetSprite(1010, true);
    ASSERT_NE(s, nullptr);
    struct {
        SPoint origin;
        SRect rect;
        bool hit;
    } cases[] = {
        {{0, 0}, {0, 0, 6, 4}, true},
        {{0, 0}, {0, 0, 5, 4}, false},
        {{0, 0}, {-100, -100, 100, 100}, true},
        {{0, 0}, {6, 4, 50, 50}, false},
        {{10, 20}, {15, 23, 16, 24}, true},
        {{10, 20}, {0, 0, 15, 23}, false},
        {{-3, -3}, {2, 0, 3, 1}, true},
        {{-3, -3}, {-1000, -1000, -3, -3}, false},
        {{30000, 30000}, {0, 0, 640, 480}, false},
    };
    for (const auto& c : cases) {
        s->SetOrigin(c.origin.x, c.origin.y);
        EXPECT_EQ(s->HasPixelsInRect(c.rect), c.hit) << c.origin.x << " " << c.rect.left << "," << c.rect.top;
    }
    s->SetOrigin(0, 0);
    EXPECT_TRUE(s->HitTest({5, 3}));
    EXPECT_FALSE(s->HitTest({0, 0})); // index 0, opaque sprite or not
    s->SetTransparent(false);
    EXPECT_FALSE(s->HitTest({0, 0}));
    EXPECT_TRUE(s->HasPixelsInRect({0, 0, 1, 1})); // opaque: any overlap counts
    EXPECT_FALSE(s->HitTest({6, 0}));
    EXPECT_FALSE(s->HitTest({-1, -1}));

    // Clipped copies: both ends included, cut to the source.
    struct {
        CRect16 rect;
        int w, h;
    } clips[] = {
        {{1, 1, 3, 2}, 3, 2},
        {{-50, -50, 100, 100}, 6, 4},
        {{4, 2, 400, 400}, 2, 2},
        {{6, 0, 9, 3}, 0, 0},
        {{-9, -9, -1, -1}, 0, 0},
    };
    for (const auto& c : clips) {
        const int16_t id = CreateClippedSprite(10, c.rect);
        if (c.w == 0) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        int16_t w, h;
        GetSpriteSize(id, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        if (c.w == 2) {
            EXPECT_EQ(GetSpriteBits(id)[1 * GetSpriteRowBytes(id) + 1], 9);
        }
    }
    EXPECT_EQ(CreateClippedSprite(2, CRect16(0, 0, 1, 1)), -1);
}

TEST_F(SpriteTable, ASpriteDeletedWhileShownLivesUntilItsLastHolderLetsGo)
{
    resfile::CResFileWriter writer;
    writer.Add(restag::kSPR, 1010, Raw(8, 8));
    Open(writer);
    CSprite* s = Table().GetSprite(1010, true);
    ASSERT_NE(s, nullptr);
    {
        CSpriteRef shown(s);
        CSpriteRef also(shown);
        DeleteSprite(10);
        // Gone from the table: a new request makes a new sprite.
        CSprite* again = Table().GetSprite(1010, false);
        EXPECT_NE(again, s);
        // The old one still draws (the sanitizer builds see any use of
        // freed memory here).
        EXPECT_TRUE(s->IsDeletePending());
        COffScreen& page = display.GetWorkPage();
        page.BltSprite(*shown.Get(), {0, 0}, false);
        EXPECT_EQ(page.GetPixelXY(1, 1), Pat(1, 1));
        // A clearing with a holder left.
        Table().Clear();
    }
    // Both holders gone: the sprite was deleted (the leak check of the
    // sanitizer builds sees it otherwise).
    EXPECT_EQ(Table().GetSprite(1010, true)->GetSpriteWidth(), 8);
}

} // namespace
