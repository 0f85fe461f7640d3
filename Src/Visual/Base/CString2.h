// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own byte string: every text that is measured, wrapped or
// drawn by the bitmap fonts, every list line, entry field and page text.
//
// A string owns one block of capacity + 1 bytes and always keeps a zero byte
// after its length bytes. Length and capacity are 16-bit, so a string holds
// at most kMaxLength bytes. Whatever would take it further is cut: the bytes
// already in the string are always kept, the new bytes are taken from their
// start as far as they fit, in whole positions (a code is taken whole or not
// at all). The changing operations answer true when every byte asked for is
// in the string, false when some were left out (or had nowhere to go).
// Nothing ever wraps or writes past the block.
//
// Embedded codes: a byte 0xFD, 0xFE or 0xFF, then a length byte L counting
// itself and the payload, then L - 1 payload bytes (16-bit values in the
// machine's byte order). A whole code is one position. A damaged code (L of
// 0, or running past the end of the bytes walked) spans its two header bytes
// at least and stops at the end; no walk ever leaves the string.
//
// Byte offsets count bytes, visible positions count each ordinary byte and
// each whole code as one. The changing operations work on byte offsets but
// never split a code: an insertion inside a code goes in front of it, and a
// deletion that reaches into a code takes the whole code.
#include <cstdint>

class CString2 {
public:
    static constexpr int16_t kMaxLength = INT16_MAX;

    // The bytes that introduce embedded codes, and the two the fonts draw.
    static constexpr uint8_t kFirstCodeValue = 0xFD;
    static constexpr uint8_t kSkipCode = 0xFE;    // {int16 dx}: the pen moves on dx pixels
    static constexpr uint8_t kPictureCode = 0xFF; // {int16 drop, int16 picture id}
    static constexpr int16_t kSkipCodeSize = 4;
    static constexpr int16_t kPictureCodeSize = 6;

    // Ordinary characters with a meaning of their own in the fonts.
    static constexpr uint8_t kInfinityGlyph = 0xB0; // an unlimited supply
    static constexpr uint8_t kEllipsisGlyph = 0xC9; // a cut text, a count above its limit

    CString2();
    // A copy of a zero-terminated text (null: empty); capacity = length.
    CString2(const char* text);
    // Assign (bytes, n).
    CString2(const char* bytes, int16_t n);
    // Entry index (1-based) of string list resourceId of the current
    // module; empty when the list lacks that entry. Capacity = length.
    CString2(int16_t resourceId, int16_t index);
    // A copy whose capacity equals its length.
    CString2(const CString2& other);
    CString2& operator=(const CString2& other);
    virtual ~CString2();

    int16_t GetLength() const { return mLength; }
    int16_t GetCapacity() const { return mCapacity; }
    // Never null; zero-terminated after GetLength() bytes.
    const char* GetChars() const { return mBuffer; }

    // Replaces the contents by n bytes (negative n: none). The block is
    // reused when they fit its capacity, else replaced by one of exactly
    // n + 1 bytes. Bytes taken from the string itself are its own contents
    // only, however large n is.
    bool Assign(const char* bytes, int16_t n);
    bool Assign(const char* text);
    bool Assign(const CString2& other);

    // Adds n bytes at the end (non-positive n: nothing). A block that is too
    // small is replaced by one of exactly the new length + 1 bytes.
    bool Append(const char* bytes, int16_t n);
    bool Append(const char* text);
    bool Append(const CString2& other);

    // Puts n bytes in front of byte offset pos. Nothing when n is not
    // positive or pos is negative (false); at or past the end it appends.
    bool Insert(const char* bytes, int16_t n, int16_t pos);

    // Removes n bytes from byte offset pos, no more than there are. Nothing
    // when n is not positive, or pos is negative or at or past the end.
    void Delete(int16_t pos, int16_t n);

    // The number of bytes equal to ch among count bytes from data. Data that
    // points into this string is never walked past its end; other data must
    // hold count bytes.
    virtual int16_t CountChar(char ch, const char* data, int16_t count) const;
    // The byte offset of the first byte equal to ch, or -1.
    virtual int16_t Find(char ch) const;

    // Visible positions before the first zero byte that is not inside a code.
    int16_t CountVisibleChars() const;
    // The byte offset of visible position pos (0 for pos <= 0; the length for
    // a position past the last one).
    int16_t VisibleToByteOffset(int16_t pos) const;

    // Inserts the picture code {0xFF, 5, drop, pictureId} at visible position
    // pos, followed by one blank when addSpace is non-zero. Nothing (false)
    // for a negative position.
    bool InsertPictureCode(int16_t pos, int16_t pictureId, int16_t drop, int16_t addSpace);

    // The walk every reader of these strings uses.
    static constexpr bool IsCodeValue(uint8_t byte) { return byte >= kFirstCodeValue; }
    // The bytes of the position at bytes, of which available can be read: 1
    // for an ordinary byte; 1 + L for a code (at least 2), cut to available.
    // 0 when available is not positive.
    static int32_t PositionSpan(const char* bytes, int32_t available);
    // The 16-bit payload value number index (0-based) of the code at code,
    // whose span is given; 0 when the code is too short to hold it.
    static int16_t CodeValue(const char* code, int32_t span, int16_t index);

protected:
    // True when p points into this string's block (or just past it).
    bool Owns(const char* p) const;
    // The byte offset of the position holding byte offset offset (the start
    // of the code it lies in, or offset itself); the length at or past it.
    int32_t PositionStartAt(int32_t offset) const;

private:
    bool AssignBytes(const char* bytes, int32_t n);
    bool AppendBytes(const char* bytes, int32_t n);
    bool InsertBytes(const char* bytes, int32_t n, int32_t pos);
    // A count of the string's own bytes is cut to what it holds from there.
    int32_t BoundOwnSource(const char* bytes, int32_t n) const;

    char* mBuffer;
    int16_t mLength = 0;
    int16_t mCapacity = 0;
};
