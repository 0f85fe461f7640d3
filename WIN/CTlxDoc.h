// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's document: it holds nothing; the lab keeps its own state.
class CTlxDoc {
public:
    CTlxDoc() = default;
    virtual ~CTlxDoc() = default;
    virtual bool OnNewDocument();
    bool IsModified() const { return mModified; }
    void SetModifiedFlag(bool modified = true) { mModified = modified; }

private:
    bool mModified = false;
};
