// SPDX-License-Identifier: GPL-3.0-or-later
// Resource ids: the resolution table, modules opened on demand, the shared
// module, and the procedural calls over a host.
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResourceCalls.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Resolution is tested as a pure function of the id and a scope, with no host or file. Ids below
// 1000 are local and gain module * 1000, while ids of 1000 and up already name their module and
// pass through unchanged.
TEST(ResId, ResolutionTable)
{
    struct Case {
        int16_t id;
        SResIdScope scope;
        int16_t expected;
    };
    // The scope's values are the current module, the first shared local id and the base added to
    // shared ids. With kNoSharedStart the shared range is off, so 989 resolves to 2989 here but to
    // 7989 in the scope below.
    const SResIdScope module2{2, kNoSharedStart, 0};
    const SResIdScope shared{2, 900, 7000};
    // Worked by hand: 5 gives 2 * 1000 + 5 = 2005, and 950 in the shared scope gives 7000 + 950 =
    // 7950. For -3005 the local part 5 is moved into module 2 and the sign put back, giving -2005.
    // In the last row -5 lies at or above the start of -10, so it becomes 4000 - 5 = 3995 and not
    // -2005.
    const Case cases[] = {
        {5, module2, 2005},        // local
        {0, module2, 2000},
        {995, module2, 2995},      // the module's own range
        {989, module2, 2989},
        {-5, module2, -2005},      // local with a sign
        {-999, module2, -2999},
        {-3005, module2, -2005},   // a signed full id keeps only its local part
        {3005, module2, 3005},     // another module's id stands
        {1000, module2, 1000},
        {32767, module2, 32767},
        {950, shared, 7950},       // shared range
        {900, shared, 7900},
        {899, shared, 2899},
        {989, shared, 7989},
        {990, shared, 2990},       // 990 to 999 are never shared
        {995, shared, 2995},
        {-5, shared, -2005},
        {7, SResIdScope{0, kNoSharedStart, 0}, 7},
        {-7, SResIdScope{0, kNoSharedStart, 0}, -7},
        {-5, SResIdScope{2, -10, 4000}, 3995}, // the shared test comes before the sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveLocalResourceId(c.id, c.scope), c.expected)
            << "id " << c.id << " module " << c.scope.currentModule;
    }
}

TEST(ResId, ModuleFileNames)
{
    // The folder is put in front exactly as given, so it has to bring its own trailing slash, and
    // an empty folder leaves a relative name.
    EXPECT_EQ(ModuleResFileName("/data/", "Zaravi", 2), "/data/Zaravi2.res");
    EXPECT_EQ(ModuleResFileName("", "Zaravi", 0), "Zaravi0.res");
    EXPECT_EQ(ModuleResFileName("/d/", "Zaravi", 42), "/d/Zaravi42.res");
}

// Builds a real module file from (tag, id) keys, so the tests go through the same reader as
// shipped data. Ids are full ids such as 2921, not local ones, and the map allows one entry per
// tag and id.
void WriteModule(const std::filesystem::path& path, const std::map<std::pair<std::string, int>, Bytes>& items)
{
    resfile::CResFileWriter writer;
    for (const auto& [key, data] : items) {
        writer.Add(MakeResTag(key.first.c_str()), static_cast<uint16_t>(key.second), data);
    }
    const Bytes bytes = writer.Build();
    // The string is built from iterators, not from a C string, because the data holds zero bytes
    // that would otherwise cut the file short.
    testsupport::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

Bytes Ist(const std::vector<std::string>& strings)
{
    return resfile::EncodeStringList(strings);
}

// A host over a temporary folder that records what it is asked to open.
struct Host : CResourceHost {
    std::vector<int> opened;
    std::vector<int> closed;
    int sounds = 0;
    // The call is noted before it is forwarded, so attempts that fail are recorded too, and the
    // base class still does the real opening.
    bool OpenModuleResFile(int32_t module, bool prompt) override
    {
        opened.push_back(module);
        return CResourceHost::OpenModuleResFile(module, prompt);
    }
    void CloseModuleResFile(int32_t module) override
    {
        closed.push_back(module);
        CResourceHost::CloseModuleResFile(module);
    }
    void ServiceSound() override { ++sounds; }
    // A network installation copies a module's file before opening it.
    bool network = false;
    bool copyWorks = true;
    std::vector<int> copied;
    int quits = 0;
    bool IsNetworkInstall() const override { return network; }
    // Nothing is copied here. The result is whatever the test chose, and the module files already
    // lie in the folder for the open that follows.
    bool DownloadResourceFile(int32_t module, bool) override
    {
        copied.push_back(module);
        return copyWorks;
    }
    // Only counts, so the test keeps running after a quit and can check what was left undone.
    void Quit() override { ++quits; }
};

struct ResCalls : ::testing::Test {
    // Declared before the host so that it is destroyed after it, and the files outlive the host
    // that reads them.
    testsupport::TempFolder folder;
    Host host;
    // Leaves module 2 current and open. Local id 921 therefore means 2921 in every test of this
    // fixture, while modules 3 and 7 exist on disk but are not yet open.
    void SetUp() override
    {
        WriteModule(folder / "Zaravi2.res",
                    {{{"IST", 2921}, Ist({"Volt", "Ohm", "Farad"})},
                     {{"IST", 2922}, Ist({})},
                     {{"IST", 2923}, Bytes{2, 0, 'a', 'b', 0, 'c', 'd'}}, // second string unterminated
                     {{"IST", 2924}, Bytes{1}},                          // shorter than its count
                     {{"IST", 2925}, Ist({std::string(300, 'x'), "y"})},
                     {{"PNT", 2000}, Bytes{0, 0, 0, 0}},
                     {{"SND", 2990}, Bytes{1, 2, 3}}});
        WriteModule(folder / "Zaravi3.res", {{{"SPR", 3005}, Bytes{9, 8, 7, 6, 5}}});
        WriteModule(folder / "Zaravi7.res", {{{"IST", 7950}, Ist({"shared"})}});
        host.SetResourcePath(folder.Path().string());
        host.SetCurrentModule(2);
        ASSERT_TRUE(host.OpenModuleResFile(2, false));
        // Forgets the setup's own open, so that the tests see only the modules opened by the calls
        // they make.
        host.opened.clear();
    }
    // Fetches a string through a buffer one byte longer than the size passed on. The extra '#'
    // shows any write past the end. Since the result is read up to its first zero, GetIndString
    // has to terminate the buffer even when it finds no string.
    std::string Str(int16_t id, int16_t index, size_t size = kIndStringBufferSize)
    {
        std::vector<char> buf(size + 1, '#');
        GetIndString(buf.data(), id, index, size);
        EXPECT_EQ(buf[size], '#') << "wrote past the destination";
        return std::string(buf.data());
    }
};

TEST_F(ResCalls, FullIdsOpenTheirModuleOnce)
{
    EXPECT_EQ(GetResourceHost(), &host);
    // Resolving is not free of side effects: 3005 belongs to module 3 (3005 / 1000), whose file is
    // opened at this point. The size query below finds it open and adds no second entry.
    EXPECT_EQ(ResolveResourceId(3005, restag::kSPR), 3005);
    EXPECT_EQ(host.opened, std::vector<int>{3});
    EXPECT_EQ(GetResourceSize(restag::kSPR, 3005), 5u);
    EXPECT_EQ(host.opened, std::vector<int>{3});
    // Local ids open nothing.
    EXPECT_EQ(ResolveResourceId(5, restag::kSPR), 2005);
    EXPECT_EQ(ResolveResourceId(-5, restag::kSND), -2005);
    EXPECT_EQ(host.opened.size(), 1u);
    // Negative and unknown modules have no manager.
    EXPECT_EQ(host.GetResMgr(-2005), nullptr);
    // -990 resolves to -2990, so it finds nothing even though SND 2990 is in the file.
    EXPECT_FALSE(ResourceExists(restag::kSND, -990));
    EXPECT_EQ(host.GetResMgr(2005), host.GetModuleResMgr(2));
}

TEST_F(ResCalls, SharedModule)
{
    host.SetSharedResStart(900);
    host.SetSharedResModule(7000);
    // The base 7000 selects module 7, which is opened as soon as it is set and not at the first
    // lookup.
    EXPECT_EQ(host.opened, std::vector<int>{7});
    EXPECT_TRUE(ResourceExists(restag::kIST, 950));
    EXPECT_EQ(Str(950, 1), "shared");
    EXPECT_EQ(ResolveResourceId(995, restag::kIST), 2995);
    // Changing the shared module closes the old one; the own module is never closed.
    host.SetSharedResModule(2000);
    EXPECT_EQ(host.closed, std::vector<int>{7});
    // The shared module was 2, which is also the current one, so leaving it adds nothing to the
    // closed list.
    host.SetSharedResModule(0);
    EXPECT_EQ(host.closed, std::vector<int>{7});
    host.ResetSharedResources();
    EXPECT_EQ(host.GetSharedStart(), kNoSharedStart);
    EXPECT_EQ(host.GetSharedBase(), 0);
}

TEST_F(ResCalls, NetworkSharedModuleIsCopiedFirstOrTheProgramQuits)
{
    host.network = true;
    host.copyWorks = false;
    host.SetSharedResModule(7000);
    EXPECT_EQ(host.copied, std::vector<int>{7});
    EXPECT_EQ(host.quits, 1);
    // A failed copy stops the sequence before the open, so a file that did not arrive is not read.
    EXPECT_TRUE(host.opened.empty());
    host.copyWorks = true;
    host.SetSharedResModule(3000);
    EXPECT_EQ(host.copied, (std::vector<int>{7, 3}));
    EXPECT_EQ(host.opened, std::vector<int>{3});
    // The counter runs on from the failed attempt, so 1 means that the second, successful change
    // did not quit.
    EXPECT_EQ(host.quits, 1);
    host.SetSharedResModule(2000); // the module's own file needs no copy
    EXPECT_EQ(host.copied.size(), 2u);
}

TEST_F(ResCalls, CopiesSizesAndExistence)
{
    uint8_t* copy = static_cast<uint8_t*>(LoadResourceCopy(restag::kSND, 990));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], 1);
    EXPECT_EQ(copy[2], 3);
    // The caller owns the copy and has to hand it back through FreeResourceCopy.
    FreeResourceCopy(copy);
    // One load and its release serviced the sound exactly once between them.
    EXPECT_EQ(host.sounds, 1);
    EXPECT_EQ(LoadResourceCopy(restag::kSND, 991), nullptr);
    EXPECT_EQ(GetResourceSize(restag::kSND, 990), 3u);
    EXPECT_EQ(GetResourceSize(restag::kSND, 991), 0u);
    // Local id 0 is valid and maps to 2000. Existence depends on the entry, not on its content,
    // which is four zero bytes.
    EXPECT_TRUE(ResourceExists(restag::kPNT, 0));
    EXPECT_FALSE(ResourceExists(restag::kPNT, 1));
    // A module whose file is missing has no resources.
    EXPECT_FALSE(ResourceExists(restag::kSPR, 9001));
}

TEST_F(ResCalls, IndexedStrings)
{
    EXPECT_EQ(Str(921, 1), "Volt");
    // String indexes start at 1, and zero or a negative index is treated as 1.
    EXPECT_EQ(Str(921, 0), "Volt");
    EXPECT_EQ(Str(921, -4), "Volt");
    EXPECT_EQ(Str(921, 3), "Farad");
    EXPECT_EQ(Str(921, 4), "");   // past the list
    EXPECT_EQ(Str(922, 1), "");   // empty list
    EXPECT_EQ(Str(923, 1), "ab");
    EXPECT_EQ(Str(923, 2), "");   // unterminated
    EXPECT_EQ(Str(924, 1), "");   // too short for its count word
    EXPECT_EQ(Str(999, 1), "");   // no such list
    // The stored string has 300 characters. It is cut to fit, with the last byte of the buffer
    // kept for the terminator.
    EXPECT_EQ(Str(925, 1).size(), kIndStringBufferSize - 1);
    // A size of 5 leaves room for four characters and the terminator; a size of 1, below, leaves
    // room for the terminator alone.
    EXPECT_EQ(Str(925, 1, 5), "xxxx");
    EXPECT_EQ(Str(925, 2, 1), "");
    // The second string is found behind the full 300 characters of the first, so cutting on output
    // does not affect the walk through the list.
    EXPECT_EQ(Str(925, 2), "y");
    EXPECT_EQ(CountIndStrings(921), 3);
    EXPECT_EQ(CountIndStrings(922), 0);
    EXPECT_EQ(CountIndStrings(999), 0);
}

TEST_F(ResCalls, HoldersTakeCopiesOrGoThroughTheModuleList)
{
    {
        EResourceHolder holder;
        ASSERT_TRUE(holder.Load(restag::kSND, 990));
        EXPECT_EQ(static_cast<uint8_t*>(holder.mData)[1], 2);
        // A failed load also drops what the holder had before, so mData is null afterwards and
        // does not point at the old copy.
        EXPECT_FALSE(holder.Load(restag::kSND, 991));
        EXPECT_EQ(holder.mData, nullptr);
    }
    // Stands in for a module's list that owns its buffers: a pointer is kept from Load until
    // Release, which ignores buffers it does not know.
    struct List : EModuleResourceList {
        std::vector<void*> held;
        void* Load(ResTag tag, int16_t id) override
        {
            void* p = LoadResourceCopy(tag, id);
            if (p) {
                held.push_back(p);
            }
            return p;
        }
        void Release(void* buffer) override
        {
            const auto it = std::find(held.begin(), held.end(), buffer);
            if (it != held.end()) {
                held.erase(it);
                FreeResourceCopy(buffer);
            }
        }
    } list;
    // From here on the holder's loads go through the list and no longer take a copy directly,
    // which the size of held shows.
    EModuleResourceList* old = SetModuleResourceList(&list);
    EResourceHolder holder;
    ASSERT_TRUE(holder.Load(restag::kSND, 990));
    EXPECT_EQ(list.held.size(), 1u);
    holder.Release();
    EXPECT_TRUE(list.held.empty());
    // A second release of an empty holder has to be harmless.
    holder.Release();
    // The list is a local object, so the previous one has to be back in place before this scope
    // ends.
    SetModuleResourceList(old);
}

TEST(ResCallsNoHost, EverythingIsMissing)
{
    // The test depends on no host being alive, so each fixture host must have withdrawn itself
    // when it was destroyed.
    ASSERT_EQ(GetResourceHost(), nullptr);
    EXPECT_EQ(LoadResourceCopy(restag::kSND, 990), nullptr);
    EXPECT_FALSE(ResourceExists(restag::kPNT, 0));
    // Filled beforehand, so an empty result proves that the terminator was written and not just
    // left over.
    char buf[8] = "junk";
    GetIndString(buf, 921, 1, sizeof buf);
    EXPECT_STREQ(buf, "");
}

// The module files the build made from Content/, found where a host looks
// by default.
TEST(ResBuiltContent, ModuleFilesHoldOriginStringsAndPrefixes)
{
    for (int module : {0, 1, 2, 5}) {
        CResourceHost host;
        // No resource path is set, so this checks the default folder.
        EXPECT_EQ(host.GetModuleResFileName(module),
                  std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res");
        // Makes the local ids below refer to this module: for module 5, string list 921 is 5921
        // and PNT 0 is 5000.
        host.SetCurrentModule(module);
        ASSERT_TRUE(host.OpenModuleResFile(module, false)) << host.GetModuleResFileName(module);
        uint8_t* origin = static_cast<uint8_t*>(LoadResourceCopy(restag::kPNT, 0));
        ASSERT_NE(origin, nullptr) << module;
        EXPECT_EQ(GetResourceSize(restag::kPNT, 0), 4u);
        // The bytes are joined with OR, so the result is zero only if all four are zero.
        EXPECT_EQ(origin[0] | origin[1] | origin[2] | origin[3], 0);
        FreeResourceCopy(origin);

        EXPECT_EQ(CountIndStrings(921), 6);
        char unit[32];
        for (int16_t i = 1; i <= 6; ++i) {
            GetIndString(unit, 921, i, sizeof unit);
            EXPECT_GT(std::strlen(unit), 0u) << "unit " << i;
        }
        for (int16_t list : {984, 985, 986, 987, 988}) {
            EXPECT_GT(CountIndStrings(list), 0) << list;
        }
        GetIndString(unit, 988, 1, sizeof unit);
        EXPECT_GT(std::strlen(unit), 0u);

        // Prefix table: rows of {int16 power, char[10]}, largest power first.
        const uint32_t size = GetResourceSize(restag::kEXP, 101);
        uint8_t* table = static_cast<uint8_t*>(LoadResourceCopy(restag::kEXP, 101));
        ASSERT_NE(table, nullptr);
        // The row count is stored low byte first, ahead of the rows. With 3 rows the resource must
        // be 2 + 12 * 3 = 38 bytes long.
        const int rows = table[0] | (table[1] << 8);
        EXPECT_EQ(size, 2u + 12u * rows);
        // Larger than any 16-bit power, so the first row always passes the descending check.
        int previous = 1 << 20;
        bool hasUnit = false;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* row = table + 2 + 12 * r;
            // The cast restores the sign: bytes 0xFD 0xFF join to 65533, which becomes -3.
            const int power = static_cast<int16_t>(row[0] | (row[1] << 8));
            EXPECT_LT(power, previous);
            previous = power;
            // Text fills bytes 2 to 11 of a row, so a zero in byte 11 ensures that reading it as a
            // C string stops before the next row.
            EXPECT_EQ(row[11], 0) << "prefix text ends inside its field";
            // One row must have power 0 and empty text, the entry for a value shown without a
            // prefix.
            hasUnit = hasUnit || (power == 0 && row[2] == 0);
        }
        EXPECT_TRUE(hasUnit);
        FreeResourceCopy(table);
    }
}

} // namespace
