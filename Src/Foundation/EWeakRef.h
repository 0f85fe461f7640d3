// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked handles: how code that runs a tick, a wait or a modal loop holds
// an object that something else owns and may delete meanwhile (an
// animation a call waits on, a button being tracked, a part being dragged,
// the item under the pointer, the director a loop pumps).
//
// Which handle to take:
// - EWeakRef<T>, on objects derived from ETrackable: for an object with one
//   owner (an animation in its list, a visual item in its director, a
//   director on its module's stack, an idler) that a loop only uses. Take
//   it before the first tick and ask Get() after each one; null means the
//   object is gone (or its owner has given it up) and the loop ends. It
//   never keeps the object alive, and it cannot be fooled by a new object
//   at the address of the old one.
// - EIdRef (EIdRef.h): for an object a table names by an id (sprites,
//   spots, statics, text objects, sound channels): keep the id, and look
//   it up again after each tick; the table answers null once the id is
//   gone.
// A raw pointer or reference is held only for code that runs no tick, no
// wait and no call into the module.
//
// Main thread only, like everything they point to.
#include <memory>
#include <type_traits>

class ETrackable;

template <typename T>
class EWeakRef;

// The base of objects that hand out weak handles. The bookkeeping is made
// when the first handle is taken, so objects nobody holds pay one pointer.
class ETrackable {
public:
    ETrackable() = default;
    // A copy is another object: it starts without handles of its own.
    ETrackable(const ETrackable&) noexcept {}
    ETrackable& operator=(const ETrackable&) noexcept { return *this; }

protected:
    ~ETrackable() { mLife.reset(); }

    // From now on every handle to this object, given out before or after,
    // reads null, though the object still exists: for an object that is
    // gone for the program and only waits to be freed (an animation deleted
    // during a walk of its list).
    void ExpireHandles()
    {
        mLife.reset();
        mExpired = true;
    }
    bool HandlesExpired() const { return mExpired; }

private:
    template <typename T>
    friend class EWeakRef;

    std::weak_ptr<const void> Life() const
    {
        if (mExpired)
            return {};
        if (!mLife)
            mLife = std::make_shared<char>(0);
        return mLife;
    }

    mutable std::shared_ptr<const void> mLife;
    bool mExpired = false;
};

template <typename T>
class EWeakRef {
public:
    EWeakRef() = default;
    // Null stays null.
    EWeakRef(T* object) : mObject(object)
    {
        static_assert(std::is_base_of_v<ETrackable, T>, "EWeakRef needs an ETrackable object");
        if (object)
            mLife = static_cast<const ETrackable*>(object)->Life();
    }

    // The object, or null once it is gone.
    T* Get() const { return mLife.expired() ? nullptr : mObject; }
    explicit operator bool() const { return Get() != nullptr; }
    // Whether the handle designates this very object, which is still there.
    bool Is(const T* object) const { return object && Get() == object; }
    void Reset()
    {
        mObject = nullptr;
        mLife.reset();
    }

private:
    T* mObject = nullptr;
    std::weak_ptr<const void> mLife;
};
