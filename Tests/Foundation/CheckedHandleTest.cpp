// SPDX-License-Identifier: GPL-3.0-or-later
// The checked handles: a weak handle reads null once its object is gone,
// also when a new object takes the old one's address, and when the object
// has been given up before it is freed; an id handle asks its table again
// each time.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <optional>

#include "Foundation/EIdRef.h"
#include "Foundation/EWeakRef.h"

namespace {

class Thing : public ETrackable {
public:
    explicit Thing(int v) : value(v) {}
    void GiveUp() { ExpireHandles(); }
    bool GivenUp() const { return HandlesExpired(); }
    int value;
};

TEST(WeakRefTest, ReadsNullOnceItsObjectIsDeletedEvenWhenAnotherTakesItsPlace)
{
    alignas(Thing) unsigned char place[sizeof(Thing)];
    Thing* first = new (place) Thing(1);
    EWeakRef<Thing> held(first);
    EWeakRef<Thing> copy = held;
    ASSERT_EQ(held.Get(), first);
    EXPECT_TRUE(held.Is(first));
    first->~Thing();
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_FALSE(copy);
    // The very same address, a new object: the old handle does not see it.
    Thing* second = new (place) Thing(2);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_FALSE(held.Is(second));
    EXPECT_EQ(EWeakRef<Thing>(second).Get(), second);
    second->~Thing();

    EXPECT_EQ(EWeakRef<Thing>(nullptr).Get(), nullptr);
    EXPECT_EQ(EWeakRef<Thing>().Get(), nullptr);
}

TEST(WeakRefTest, AnObjectGivenUpReadsNullForOldAndNewHandles)
{
    Thing t(3);
    EWeakRef<Thing> before(&t);
    t.GiveUp();
    EXPECT_TRUE(t.GivenUp());
    EXPECT_EQ(before.Get(), nullptr);
    EXPECT_EQ(EWeakRef<Thing>(&t).Get(), nullptr);
}

TEST(WeakRefTest, ACopyOfAnObjectHasHandlesOfItsOwn)
{
    EWeakRef<Thing> toOriginal;
    std::optional<Thing> copy;
    EWeakRef<Thing> toCopy;
    {
        Thing original(4);
        toOriginal = &original;
        copy.emplace(original);
        toCopy = &*copy;
        *copy = original;
    }
    EXPECT_FALSE(toOriginal);
    EXPECT_EQ(toCopy.Get(), &*copy);
    toCopy.Reset();
    EXPECT_EQ(toCopy.Get(), nullptr);
}

std::map<int, std::unique_ptr<Thing>> gTable;
Thing* Find(int id)
{
    auto it = gTable.find(id);
    return it == gTable.end() ? nullptr : it->second.get();
}

TEST(IdRefTest, LooksItsIdUpAgainEachTime)
{
    gTable[7] = std::make_unique<Thing>(70);
    EIdRef<Thing, int> ref(7, &Find);
    EXPECT_EQ(ref.GetId(), 7);
    ASSERT_NE(ref.Get(), nullptr);
    EXPECT_EQ(ref.Get()->value, 70);
    gTable[7] = std::make_unique<Thing>(71);
    EXPECT_EQ(ref.Get()->value, 71);
    gTable.erase(7);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(ref);
    EXPECT_EQ((EIdRef<Thing, int>().Get()), nullptr);
    gTable.clear();
}

} // namespace
