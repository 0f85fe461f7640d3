// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A string whose texts carry embedded codes (a picture in the line, a
// horizontal skip): the text of every graphic text item. Counting and
// searching step over whole codes, which never match and count as one
// position each.
#include "Visual/Base/CString2.h"

class CEmbedableString : public CString2 {
public:
    // The code values 0xFD, 0xFE and 0xFF.
    static constexpr int16_t kCodeValueCount = 3;

    CEmbedableString() = default;
    explicit CEmbedableString(const CString2& other) : CString2(other) {}
    CEmbedableString(const CEmbedableString& other) : CString2(other) {}
    CEmbedableString& operator=(const CEmbedableString& other)
    {
        Assign(other);
        return *this;
    }
    ~CEmbedableString() override;

    int16_t GetCodeCount() const { return mCodeCount; }

    // The number of ordinary bytes equal to ch among count positions from
    // data. Data that points into this string is never walked past its end;
    // other data must hold its count positions whole.
    int16_t CountChar(char ch, const char* data, int16_t count) const override;
    // The visible position of the first ordinary byte equal to ch, or -1.
    int16_t Find(char ch) const override;

private:
    int16_t mCodeCount = kCodeValueCount;
};
