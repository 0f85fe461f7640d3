// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/CString2.h"

#include "Engine/Core/ResourceCalls.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// How many of the n bytes at bytes can be taken into room bytes without
// splitting a position: all of them when they fit, else whole positions from
// the start as long as they fit.
int32_t WholePositionsFitting(const char* bytes, int32_t n, int32_t room)
{
    // Bytes that all fit are taken even if they end in a damaged code. Otherwise the walk stops
    // before the first position that would overrun: two letters and a 6-byte picture code with
    // room for 5 give 2.
    if (n <= room)
        return n;
    int32_t taken = 0;
    while (taken < n) {
        int32_t span = CString2::PositionSpan(bytes + taken, n - taken);
        if (taken + span > room)
            break;
        taken += span;
    }
    return taken;
}

// strlen that stops looking once the text is too long for a string anyway.
int32_t BoundedTextLength(const char* text)
{
    if (text == nullptr)
        return 0;
    // An overlong text measures kMaxLength + 1, one more than fits, which is how AssignBytes and
    // AppendBytes come to cut it and answer false.
    return static_cast<int32_t>(strnlen(text, static_cast<size_t>(CString2::kMaxLength) + 1));
}

} // namespace

int32_t CString2::PositionSpan(const char* bytes, int32_t available)
{
    if (available <= 0)
        return 0;
    if (!IsCodeValue(static_cast<uint8_t>(bytes[0])))
        return 1;
    if (available < 2)
        return available;
    int32_t length = static_cast<uint8_t>(bytes[1]);
    // A length byte of 0 counts as 1, so a walk moves on at least two bytes here and cannot stall.
    // A picture code has 5 there and spans 6.
    int32_t span = 1 + std::max<int32_t>(length, 1);
    return std::min(span, available);
}

int16_t CString2::CodeValue(const char* code, int32_t span, int16_t index)
{
    if (index < 0)
        return 0;
    // Values start after the two header bytes. In a 6-byte picture code index 1 lies at 4 and ends
    // at 6, which fits; index 2 would end at 8 and gives 0.
    int32_t at = 2 + 2 * static_cast<int32_t>(index);
    if (at + 2 > span)
        return 0;
    int16_t value;
    // Copied bytewise because a code may start at an odd address.
    std::memcpy(&value, code + at, sizeof value);
    return value;
}

// The other constructors delegate here first, so AssignBytes finds a valid block of capacity 0 to
// reuse or delete.
CString2::CString2() : mBuffer(new char[1])
{
    mBuffer[0] = '\0';
}

CString2::CString2(const char* text) : CString2()
{
    AssignBytes(text, BoundedTextLength(text));
}

CString2::CString2(const char* bytes, int16_t n) : CString2()
{
    Assign(bytes, n);
}

CString2::CString2(int16_t resourceId, int16_t index) : CString2()
{
    // GetIndString reads at most what the list holds and cuts the entry to
    // the buffer; an index outside the list would give its first entry or
    // nothing, so it is not asked at all.
    if (index < 1 || index > CountIndStrings(resourceId))
        return;
    char entry[kIndStringBufferSize];
    GetIndString(entry, resourceId, index, sizeof entry);
    AssignBytes(entry, BoundedTextLength(entry));
}

CString2::CString2(const CString2& other) : CString2()
{
    AssignBytes(other.mBuffer, other.mLength);
}

CString2& CString2::operator=(const CString2& other)
{
    Assign(other);
    return *this;
}

CString2::~CString2()
{
    delete[] mBuffer;
}

bool CString2::Owns(const char* p) const
{
    // std::less_equal orders unrelated pointers too, which the built-in comparison does not
    // promise.
    std::less_equal<const char*> atOrBefore;
    return atOrBefore(mBuffer, p) && atOrBefore(p, mBuffer + mCapacity);
}

// Needs n of 0 or more, as the clamp's upper bound. With length 10, a source at offset 7 and n of
// 20 give 3; a source beyond the length gives 0.
int32_t CString2::BoundOwnSource(const char* bytes, int32_t n) const
{
    if (!Owns(bytes))
        return n;
    // Bytes past the length are no contents, whatever the block holds there.
    return std::clamp<int32_t>(static_cast<int32_t>(mBuffer + mLength - bytes), 0, n);
}

int32_t CString2::PositionStartAt(int32_t offset) const
{
    if (offset >= mLength)
        return mLength;
    // The walk has to start at the front, since a payload byte may look like the start of a code.
    // With a letter and then a picture code, offset 4 answers 1.
    int32_t at = 0;
    while (at < mLength) {
        int32_t span = PositionSpan(mBuffer + at, mLength - at);
        if (offset < at + span)
            return at;
        at += span;
    }
    return mLength;
}

bool CString2::AssignBytes(const char* bytes, int32_t n)
{
    // A null source empties the string and counts as success, since no bytes were left out.
    if (bytes == nullptr || n < 0)
        n = 0;
    n = BoundOwnSource(bytes, n);
    int32_t taken = WholePositionsFitting(bytes, n, kMaxLength);
    if (taken > mCapacity) {
        // Never the string's own bytes: those fit the capacity.
        char* block = new char[static_cast<size_t>(taken) + 1];
        std::memcpy(block, bytes, static_cast<size_t>(taken));
        delete[] mBuffer;
        mBuffer = block;
        mCapacity = static_cast<int16_t>(taken);
    } else if (taken > 0) {
        // The source may be part of this same block and overlap the target, hence memmove.
        std::memmove(mBuffer, bytes, static_cast<size_t>(taken));
    }
    mLength = static_cast<int16_t>(taken);
    mBuffer[mLength] = '\0';
    return taken == n;
}

bool CString2::Assign(const char* bytes, int16_t n)
{
    return AssignBytes(bytes, n);
}

bool CString2::Assign(const char* text)
{
    return AssignBytes(text, BoundedTextLength(text));
}

bool CString2::Assign(const CString2& other)
{
    if (&other == this)
        return true;
    return AssignBytes(other.mBuffer, other.mLength);
}

bool CString2::AppendBytes(const char* bytes, int32_t n)
{
    if (bytes == nullptr || n <= 0)
        return true;
    n = BoundOwnSource(bytes, n);
    // Only the room left counts: at length 32760, ten plain bytes are cut to 7 and the answer is
    // false.
    int32_t taken = WholePositionsFitting(bytes, n, kMaxLength - mLength);
    if (taken <= 0)
        return taken == n;
    int32_t length = mLength + taken;
    if (length > mCapacity) {
        // The new block takes the bytes before the old one goes, so the
        // string's own bytes can be appended.
        char* block = new char[static_cast<size_t>(length) + 1];
        std::memcpy(block, mBuffer, static_cast<size_t>(mLength));
        std::memcpy(block + mLength, bytes, static_cast<size_t>(taken));
        delete[] mBuffer;
        mBuffer = block;
        mCapacity = static_cast<int16_t>(length);
    } else {
        std::memmove(mBuffer + mLength, bytes, static_cast<size_t>(taken));
    }
    mLength = static_cast<int16_t>(length);
    mBuffer[mLength] = '\0';
    return taken == n;
}

bool CString2::Append(const char* bytes, int16_t n)
{
    return AppendBytes(bytes, n);
}

bool CString2::Append(const char* text)
{
    return AppendBytes(text, BoundedTextLength(text));
}

bool CString2::Append(const CString2& other)
{
    // Appending a string to itself works: its length is passed before anything changes, so "abc"
    // becomes "abcabc".
    return AppendBytes(other.mBuffer, other.mLength);
}

bool CString2::InsertBytes(const char* bytes, int32_t n, int32_t pos)
{
    if (bytes == nullptr || n <= 0)
        return true;
    if (pos < 0)
        return false;
    if (pos >= mLength)
        return AppendBytes(bytes, n);
    // Moved to the start of a code before any copying, so the new bytes never land inside one.
    pos = PositionStartAt(pos);
    n = BoundOwnSource(bytes, n);
    int32_t taken = WholePositionsFitting(bytes, n, kMaxLength - mLength);
    if (taken <= 0)
        return taken == n;
    int32_t length = mLength + taken;
    // The result is put together apart from the block, so the inserted
    // bytes may come from the string itself.
    std::unique_ptr<char[]> result(new char[static_cast<size_t>(length) + 1]);
    // Head, new bytes, tail: "cd" put into "abef" at 2 copies two bytes each time.
    std::memcpy(result.get(), mBuffer, static_cast<size_t>(pos));
    std::memcpy(result.get() + pos, bytes, static_cast<size_t>(taken));
    std::memcpy(result.get() + pos + taken, mBuffer + pos, static_cast<size_t>(mLength - pos));
    result[static_cast<size_t>(length)] = '\0';
    if (length <= mCapacity) {
        std::memcpy(mBuffer, result.get(), static_cast<size_t>(length) + 1);
    } else {
        delete[] mBuffer;
        // The block passes from the unique_ptr to the string, whose destructor frees it with
        // delete[].
        mBuffer = result.release();
        mCapacity = static_cast<int16_t>(length);
    }
    mLength = static_cast<int16_t>(length);
    return taken == n;
}

bool CString2::Insert(const char* bytes, int16_t n, int16_t pos)
{
    return InsertBytes(bytes, n, pos);
}

void CString2::Delete(int16_t pos, int16_t n)
{
    if (n <= 0 || pos < 0 || pos >= mLength)
        return;
    int32_t start = PositionStartAt(pos);
    // Added in 32 bits, since pos + n can exceed the 16-bit range.
    int32_t end = std::min<int32_t>(static_cast<int32_t>(pos) + n, mLength);
    // Looks up the last byte to go, not the one after it, so a deletion ending on a boundary
    // spares the next position. With a letter, a picture code at 1 to 6 and another letter,
    // Delete(3, 1) removes bytes 1 to 6 and leaves length 2.
    int32_t last = PositionStartAt(end - 1);
    end = last + PositionSpan(mBuffer + last, mLength - last);
    std::memmove(mBuffer + start, mBuffer + end, static_cast<size_t>(mLength - end));
    mLength = static_cast<int16_t>(mLength - (end - start));
    mBuffer[mLength] = '\0';
}

int16_t CString2::CountChar(char ch, const char* data, int16_t count) const
{
    if (data == nullptr || count <= 0)
        return 0;
    // Raw bytes are counted here, code payloads included; CEmbedableString overrides this to step
    // over codes.
    int32_t n = BoundOwnSource(data, count);
    int16_t found = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (data[i] == ch)
            ++found;
    }
    return found;
}

int16_t CString2::Find(char ch) const
{
    // Bounded by the length, not by a zero byte, so the search goes on past zeros inside payloads.
    const void* at = std::memchr(mBuffer, static_cast<uint8_t>(ch), static_cast<size_t>(mLength));
    if (at == nullptr)
        return -1;
    return static_cast<int16_t>(static_cast<const char*>(at) - mBuffer);
}

int16_t CString2::CountVisibleChars() const
{
    int16_t count = 0;
    int32_t at = 0;
    // Zero is tested only where a position starts; a picture code with a drop of 0 holds zero
    // bytes that must not end the count.
    while (at < mLength && mBuffer[at] != '\0') {
        at += PositionSpan(mBuffer + at, mLength - at);
        ++count;
    }
    return count;
}

int16_t CString2::VisibleToByteOffset(int16_t pos) const
{
    int32_t at = 0;
    // With a letter, a picture code and a letter, position 2 gives 1 + 6 = 7.
    for (int16_t i = 0; i < pos && at < mLength; ++i)
        at += PositionSpan(mBuffer + at, mLength - at);
    return static_cast<int16_t>(at);
}

bool CString2::InsertPictureCode(int16_t pos, int16_t pictureId, int16_t drop, int16_t addSpace)
{
    if (pos < 0)
        return false;
    // One byte more than the code, for the optional blank.
    char code[kPictureCodeSize + 1];
    code[0] = static_cast<char>(kPictureCode);
    code[1] = static_cast<char>(kPictureCodeSize - 1);
    // Drop goes before picture id, so CodeValue reads them as index 0 and 1.
    std::memcpy(code + 2, &drop, sizeof drop);
    std::memcpy(code + 4, &pictureId, sizeof pictureId);
    int32_t size = kPictureCodeSize;
    if (addSpace != 0)
        code[size++] = ' ';
    // The blank is a position of its own: with room for just 6 bytes the code goes in without it
    // and the answer is false.
    return InsertBytes(code, size, VisibleToByteOffset(pos));
}
