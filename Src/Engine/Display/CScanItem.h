// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The targets single-switch scanning steps through: each kind knows whether
// it can be highlighted now, the screen point the highlight goes to, and
// what selecting it does (what a click on it would do).
#include <cstdint>

#include "Engine/Display/SRect.h"

class CCorAnim;
class CCorIcon;
class CText;

class CScanItem {
public:
    enum Kind : int32_t {
        kPlaceholder = 0,
        kIcon = 1,
        kPoint = 2,
        kAnim = 3,
        kSpot = 4,
        kStatic = 5,
        kText = 6,
    };

    CScanItem(bool hide, bool enabled) : mEnabled(enabled ? 1 : 0), mHide(hide ? 1 : 0) {}
    virtual ~CScanItem() = default;
    CScanItem(const CScanItem&) = delete;
    CScanItem& operator=(const CScanItem&) = delete;

    virtual bool IsAvailable() const { return mEnabled != 0; }
    virtual SPoint GetPoint() const = 0;
    virtual void Activate() = 0;
    virtual Kind GetKind() const = 0;
    // The object a kind refers to, for removal when it goes (null: none).
    virtual const void* GetTarget() const { return nullptr; }

    bool IsEnabled() const { return mEnabled != 0; }
    void SetEnabled(bool on) { mEnabled = on ? 1 : 0; }
    // The highlight comes off the screen before the activation runs.
    bool HidesHighlight() const { return mHide == 1; }

private:
    int32_t mEnabled;
    int32_t mHide;
};

// Keeps a place in the order; never highlighted.
class CScanPlaceholder : public CScanItem {
public:
    CScanPlaceholder() : CScanItem(false, false) {}
    bool IsAvailable() const override { return false; }
    SPoint GetPoint() const override { return {0, 0}; }
    void Activate() override {}
    Kind GetKind() const override { return kPlaceholder; }
};

class CScanIconItem : public CScanItem {
public:
    CScanIconItem(CCorIcon* icon, SPoint offset, bool hide, bool enabled)
        : CScanItem(hide, enabled), mIcon(icon), mOffset(offset) {}
    bool IsAvailable() const override;
    SPoint GetPoint() const override;
    // What a press on the icon does: a press while scanning is the switch
    // and never reaches the icons, so without this a scanning user could
    // neither leave nor print.
    void Activate() override;
    Kind GetKind() const override { return kIcon; }
    const void* GetTarget() const override { return mIcon; }

private:
    CCorIcon* mIcon;
    SPoint mOffset;
};

class CScanPointItem : public CScanItem {
public:
    CScanPointItem(SPoint point, bool hide, bool enabled) : CScanItem(hide, enabled), mPoint(point) {}
    SPoint GetPoint() const override { return mPoint; }
    void Activate() override;
    Kind GetKind() const override { return kPoint; }

private:
    SPoint mPoint;
};

class CScanAnimItem : public CScanItem {
public:
    CScanAnimItem(CCorAnim* anim, SPoint offset, bool hide, bool enabled)
        : CScanItem(hide, enabled), mAnim(anim), mOffset(offset) {}
    bool IsAvailable() const override;
    SPoint GetPoint() const override;
    void Activate() override;
    Kind GetKind() const override { return kAnim; }
    const void* GetTarget() const override { return mAnim; }

private:
    CCorAnim* mAnim;
    SPoint mOffset;
};

// By id: the spot may go and come back.
class CScanSpotItem : public CScanItem {
public:
    CScanSpotItem(int32_t spotId, SPoint offset, bool hide, bool enabled)
        : CScanItem(hide, enabled), mSpotId(spotId), mOffset(offset) {}
    bool IsAvailable() const override;
    SPoint GetPoint() const override;
    void Activate() override;
    Kind GetKind() const override { return kSpot; }

private:
    int32_t mSpotId;
    SPoint mOffset;
};

// By index into the static array: the static may go.
class CScanStaticItem : public CScanItem {
public:
    CScanStaticItem(int32_t index, SPoint offset, bool hide, bool enabled)
        : CScanItem(hide, enabled), mIndex(index), mOffset(offset) {}
    bool IsAvailable() const override;
    SPoint GetPoint() const override;
    void Activate() override;
    Kind GetKind() const override { return kStatic; }

private:
    int32_t mIndex;
    SPoint mOffset;
};

class CScanTextItem : public CScanItem {
public:
    CScanTextItem(CText* text, SPoint offset, bool hide, bool enabled)
        : CScanItem(hide, enabled), mText(text), mOffset(offset) {}
    bool IsAvailable() const override;
    SPoint GetPoint() const override;
    void Activate() override;
    Kind GetKind() const override { return kText; }
    const void* GetTarget() const override { return mText; }

private:
    CText* mText;
    SPoint mOffset;
};
