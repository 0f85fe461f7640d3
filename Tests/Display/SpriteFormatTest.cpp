// SPDX-License-Identifier: GPL-3.0-or-later
// The 'SPR' and 'HT#' layouts: both forms written and read back, and every
// kind of damage refused without reading outside the resource.
#include "Engine/Core/LittleEndian.h"
#include "Engine/Display/SpriteFormat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using spriteres::SpriteError;
using Bytes = std::vector<uint8_t>;

// A 5 x 3 picture: rows of 8 bytes, the padding kept as it is stored.
Bytes Pixels5x3()
{
    // 24 bytes is three rows of RowBytes(5) = 8, so each row carries three padding bytes.
    // EncodeSprite refuses a buffer of another size, so this length has to follow the picture size
    // used in the tests.
    Bytes p(24);
    for (size_t i = 0; i < p.size(); ++i) {
        // The values run from 1 to 23 * 7 + 1 = 162 without wrapping, so no two bytes are equal
        // and none is zero. A shifted row, or padding cleared on the way, then shows up in a
        // comparison.
        p[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return p;
}

// Overwrites four bytes in place, low byte first, with no bounds check: `at + 4` must not pass the
// end of `b`. The header fields sit at 0 (width), 4 (height) and 8 (pixel bytes, or stream length
// when compressed). A compressed resource has the inflated length at 12.
void Put(Bytes& b, size_t at, uint32_t v) { littleendian::Put32(b.data() + at, v); }

// A width that is already a multiple of four gains nothing (4 stays 4); others round up to the
// next one (5 becomes 8).
TEST(SpriteFormat, RowBytesPadToFour)
{
    EXPECT_EQ(spriteres::RowBytes(1), 4);
    EXPECT_EQ(spriteres::RowBytes(4), 4);
    EXPECT_EQ(spriteres::RowBytes(5), 8);
    EXPECT_EQ(spriteres::RowBytes(640), 640);
}

TEST(SpriteFormat, RawAndCompressedRoundTrip)
{
    const Bytes pixels = Pixels5x3();
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "raw");
        const Bytes res = spriteres::EncodeSprite(5, 3, pixels, compress);
        ASSERT_FALSE(res.empty());
        // The sign of the stored width tells the two forms apart: -5 announces a compressed
        // picture 5 wide. DecodeSprite hands back the positive width in both cases.
        EXPECT_EQ(static_cast<int32_t>(littleendian::Get32(res.data())), compress ? -5 : 5);
        EXPECT_EQ(littleendian::Get32(res.data() + 4), 3u);
        if (compress) {
            // The compressed header is 16 bytes, four more than the raw one, and the stream fills
            // the rest of the resource.
            EXPECT_EQ(littleendian::Get32(res.data() + 8), res.size() - 16) << "stream length";
            EXPECT_EQ(littleendian::Get32(res.data() + 12), 24u) << "inflated length";
        } else {
            EXPECT_EQ(res.size(), 12u + 24u);
            EXPECT_EQ(littleendian::Get32(res.data() + 8), 24u);
            EXPECT_EQ(Bytes(res.begin() + 12, res.end()), pixels);
        }
        spriteres::SSpriteImage image;
        ASSERT_EQ(spriteres::DecodeSprite(res.data(), res.size(), image), SpriteError::None);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(image.pixels, pixels);
    }
}

// For a raw sprite the resource may be longer than header and pixels, but not shorter; the "pixels
// cut" case below covers the other side.
TEST(SpriteFormat, TrailingBytesAfterThePixelsAreIgnored)
{
    Bytes res = spriteres::EncodeSprite(5, 3, Pixels5x3(), false);
    res.push_back(0xEE);
    spriteres::SSpriteImage image;
    EXPECT_EQ(spriteres::DecodeSprite(res.data(), res.size(), image), SpriteError::None);
    EXPECT_EQ(image.pixels, Pixels5x3());
}

TEST(SpriteFormat, EncodeRefusesWrongSizes)
{
    // An empty vector is how the encoder reports refusal. Here the buffer is one byte short of the
    // 24 that 5 x 3 needs.
    EXPECT_TRUE(spriteres::EncodeSprite(5, 3, Bytes(23), false).empty());
    EXPECT_TRUE(spriteres::EncodeSprite(0, 3, Bytes(), false).empty());
    EXPECT_TRUE(spriteres::EncodeSprite(5, -1, Bytes(), true).empty());
    EXPECT_TRUE(spriteres::EncodeSprite(spriteres::kMaxDimension + 1, 1, Bytes(), false).empty());
}

// One way to spoil a valid 5 x 3 resource. `damage` edits the encoded bytes in place, `expected`
// is the exact error the decoder must give, and `what` also becomes the test's name.
struct SDamage {
    const char* what;
    bool compressed;
    std::function<void(Bytes&)> damage;
    SpriteError expected;
};

class SpriteDamage : public ::testing::TestWithParam<SDamage> {};

TEST_P(SpriteDamage, IsRefused)
{
    const SDamage& d = GetParam();
    Bytes res = spriteres::EncodeSprite(5, 3, Pixels5x3(), d.compressed);
    d.damage(res);
    // A copy of exactly the damaged size, so the sanitizer sees any read
    // past it.
    std::vector<uint8_t> exact(res.begin(), res.end());
    spriteres::SSpriteImage image;
    // The message decodes a second time, but only when the comparison has failed, to put the error
    // into words.
    EXPECT_EQ(spriteres::DecodeSprite(exact.data(), exact.size(), image), d.expected)
        << spriteres::SpriteErrorText(spriteres::DecodeSprite(exact.data(), exact.size(), image));
    // A refusal must leave no partial picture behind, even when it comes only while inflating.
    EXPECT_TRUE(image.pixels.empty());
}

// A stream of other pixels, spliced into a compressed resource.
void ReplaceStream(Bytes& res, const Bytes& plain)
{
    // compressBound gives the worst case for the buffer; compress2 then sets `length` to the bytes
    // really written, and the resize drops the rest.
    uLongf length = compressBound(static_cast<uLong>(plain.size()));
    Bytes stream(length);
    compress2(stream.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9);
    stream.resize(length);
    res.erase(res.begin() + 16, res.end());
    res.insert(res.end(), stream.begin(), stream.end());
    // The stated stream length must match the new stream, or the decoder would stop at
    // StreamSizeWrong. The inflated length at 12 still says 24, so plain data of 16 or 40 bytes is
    // caught only by inflating it.
    Put(res, 8, static_cast<uint32_t>(stream.size()));
}

// Several cases keep the other fields consistent so that one particular check must catch them.
// "Taller than its pixels" states 4 rows and 4 * 8 = 32 bytes, which agree, but only 24 follow:
// Truncated. "Stream length too large" appends a byte as well, so the stated length still fits the
// resource and the answer is StreamSizeWrong. "Implausible expansion" has matching sizes of 4096 *
// 4096, far more than so short a stream could inflate to. "Lowest width" is the one negative value
// whose negation does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpriteDamage,
    ::testing::Values(
        SDamage{"empty", false, [](Bytes& b) { b.clear(); }, SpriteError::ShortHeader},
        SDamage{"header cut", false, [](Bytes& b) { b.erase(b.begin() + 11, b.end()); }, SpriteError::ShortHeader},
        SDamage{"compressed header cut", true, [](Bytes& b) { b.erase(b.begin() + 14, b.end()); }, SpriteError::ShortHeader},
        SDamage{"zero width", false, [](Bytes& b) { Put(b, 0, 0); }, SpriteError::BadSize},
        SDamage{"zero height", false, [](Bytes& b) { Put(b, 4, 0); }, SpriteError::BadSize},
        SDamage{"negative height", false, [](Bytes& b) { Put(b, 4, uint32_t(-3)); }, SpriteError::BadSize},
        SDamage{"lowest width", true, [](Bytes& b) { Put(b, 0, 0x80000000u); }, SpriteError::BadSize},
        SDamage{"huge width", false, [](Bytes& b) { Put(b, 0, 0x7FFFFFFFu); }, SpriteError::BadSize},
        SDamage{"huge picture", false,
                [](Bytes& b) { Put(b, 0, 8192); Put(b, 4, 8192); Put(b, 8, 8192u * 8192u); },
                SpriteError::BadSize},
        SDamage{"pixel count not height x row bytes", false, [](Bytes& b) { Put(b, 8, 15); },
                SpriteError::PixelSizeWrong},
        SDamage{"pixel count unpadded", false, [](Bytes& b) { Put(b, 8, 5 * 3); }, SpriteError::PixelSizeWrong},
        SDamage{"pixels cut", false, [](Bytes& b) { b.pop_back(); }, SpriteError::Truncated},
        SDamage{"taller than its pixels", false, [](Bytes& b) { Put(b, 4, 4); Put(b, 8, 32); },
                SpriteError::Truncated},
        SDamage{"inflated length wrong", true, [](Bytes& b) { Put(b, 12, 25); }, SpriteError::PixelSizeWrong},
        SDamage{"stream cut", true, [](Bytes& b) { b.erase(b.end() - 2, b.end()); }, SpriteError::Truncated},
        SDamage{"stream length zero", true, [](Bytes& b) { Put(b, 8, 0); }, SpriteError::StreamSizeWrong},
        SDamage{"stream length too small", true, [](Bytes& b) { Put(b, 8, littleendian::Get32(b.data() + 8) - 3); },
                SpriteError::StreamSizeWrong},
        SDamage{"stream length too large", true,
                [](Bytes& b) { b.push_back(0); Put(b, 8, littleendian::Get32(b.data() + 8) + 1); },
                SpriteError::StreamSizeWrong},
        SDamage{"implausible expansion", true,
                [](Bytes& b) { Put(b, 0, uint32_t(-4096)); Put(b, 4, 4096); Put(b, 12, 4096u * 4096u); },
                SpriteError::StreamSizeWrong},
        SDamage{"stream inflates short", true, [](Bytes& b) { ReplaceStream(b, Bytes(16, 9)); },
                SpriteError::BadStream},
        SDamage{"stream inflates long", true, [](Bytes& b) { ReplaceStream(b, Bytes(40, 9)); },
                SpriteError::BadStream},
        SDamage{"stream garbage", true, [](Bytes& b) { for (size_t i = 16; i < b.size(); ++i) b[i] ^= 0x5A; },
                SpriteError::BadStream}),
    [](const ::testing::TestParamInfo<SDamage>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must be
        // unique in the suite: "header cut" becomes "header_cut", so two descriptions may not
        // differ in punctuation alone.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// The two-step way: ParseSpriteHeader fills `info`, whose pixelBytes tells the caller how large a
// buffer to bring, and DecodeSpritePixels takes the same `info` with the resource.
TEST(SpriteFormat, DecodeIntoTheCallersBuffer)
{
    const Bytes res = spriteres::EncodeSprite(5, 3, Pixels5x3(), true);
    spriteres::SSpriteInfo info;
    ASSERT_EQ(spriteres::ParseSpriteHeader(res.data(), res.size(), info), SpriteError::None);
    EXPECT_TRUE(info.compressed);
    EXPECT_EQ(info.rowBytes, 8);
    EXPECT_EQ(info.pixelBytes, 24u);
    // One byte less than pixelBytes must be refused, not filled as far as it goes.
    Bytes small(23);
    EXPECT_EQ(spriteres::DecodeSpritePixels(res.data(), res.size(), info, small.data(), small.size()),
              SpriteError::OutputTooSmall);
    Bytes out(24);
    EXPECT_EQ(spriteres::DecodeSpritePixels(res.data(), res.size(), info, out.data(), out.size()), SpriteError::None);
    EXPECT_EQ(out, Pixels5x3());
}

TEST(SpriteFormat, HotSpots)
{
    // The negative coordinates, down to the 16-bit minimum -32768, check that the sign survives
    // the round trip.
    const std::vector<spriteres::SHotSpot> spots = {{2005, -3, 17}, {2006, 300, -32768}};
    Bytes res = spriteres::EncodeHotSpots(spots);
    // Each record is three 16-bit values, id, x and y, so two take 2 * 6 = 12 bytes with no count
    // in front.
    ASSERT_EQ(res.size(), 12u);
    // Low byte first: 2005 is 0x07D5, stored as D5 07.
    EXPECT_EQ(res[0], 2005 & 0xFF);
    EXPECT_EQ(res[1], 2005 >> 8);
    res.push_back(0x77); // a cut thirteenth byte is ignored
    const std::vector<spriteres::SHotSpot> back = spriteres::DecodeHotSpots(res.data(), res.size());
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].spriteId, spots[i].spriteId);
        EXPECT_EQ(back[i].x, spots[i].x);
        EXPECT_EQ(back[i].y, spots[i].y);
    }
    // Five bytes are less than one record, so nothing comes back.
    EXPECT_TRUE(spriteres::DecodeHotSpots(res.data(), 5).empty());
    EXPECT_TRUE(spriteres::DecodeHotSpots(nullptr, 0).empty());
}

} // namespace
