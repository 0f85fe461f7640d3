// SPDX-License-Identifier: GPL-3.0-or-later
// The build's check of the fact book's demonstrations, on a small module 5
// with one page record made in the test.
#include "Tools/FactBookDemoCheck.h"

#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimInstr.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using content::ContentError;
using content::SModuleContent;

// The assignment replaces an entry already under that tag and id, which is how two cases below
// swap the list AN_ 5500 after Module() has made it.
void Put(SModuleContent& module, const char* tag, int32_t id, std::vector<uint8_t> data)
{
    module.resources[{MakeResTag(tag), id}] = {std::move(data), std::string(tag) + " " + std::to_string(id)};
}

// Pictures 5500 to 5519, three labels, scripts 5500 to 5519 showing 5501,
// playing 5604 and ending on no picture, the preload lists AN_ 5500 and 5502; page 4's record.
SModuleContent Module(const fbrec::SFBPageRecord& record)
{
    SModuleContent module;
    module.module = 5;
    for (int id = 5500; id < 5520; ++id)
        Put(module, "SPR", id, {0});
    // The base picture that Record() names by default. It lies outside 5500 to 5519, so a case can
    // erase it without taking a button's picture away.
    Put(module, "SPR", 5304, {0});
    // A 16-bit count, low byte first, then strings that each end in a zero. Three entries make
    // labels 1 to 3 valid; 0 and 4 are refused below.
    Put(module, "IST", 5700, {3, 0, 'a', 0, 'b', 0, 'c', 0});
    for (int id = 5500; id < 5520; ++id)
        Put(module, "ANI", id,
            animres::EncodeRecords({{CAnimInstr::kSetSprite, 501}, {CAnimInstr::kPlaySound, 5604}, {3, 6},
                                    {CAnimInstr::kSetSprite, 2}, {0, 0}}));
    // The script sets picture 501 where the list holds 5501, and plays 5604 where the list holds
    // 604, so the check has to match short and full ids of module 5.
    for (const int id : {5500, 5502})
        Put(module, "AN_", id, animres::EncodePreload({{5501, 0}, {0, 604}}));
    Put(module, "FBP", 5704, fbrec::EncodePageRecord(record));
    return module;
}

// Gives the message of the ContentError, or an empty string when the check passes. The change runs
// on the finished module just before the check; any other exception escapes and fails the test.
std::string Fault(const fbrec::SFBPageRecord& record, const std::function<void(SModuleContent&)>& change = {})
{
    SModuleContent module = Module(record);
    if (change)
        change(module);
    try {
        content::CheckFactBookDemos(module);
    } catch (const ContentError& e) {
        return e.what();
    }
    return {};
}

// Each button is {resource, count, label}. Buttons fill the slots from the first one on, with no
// bounds check, so a caller must not pass more than the record holds.
fbrec::SFBPageRecord Record(int16_t kind, std::initializer_list<fbrec::SFBButton> buttons)
{
    fbrec::SFBPageRecord r;
    r.textId = 5704;
    r.demoKind = kind;
    r.basePicture = 5304;
    int i = 0;
    for (const fbrec::SFBButton& b : buttons)
        r.buttons[i++] = b;
    return r;
}

TEST(FactBookDemoCheck, PassesDemonstrationsInTheFormat)
{
    fbrec::SFBPageRecord intro = Record(6, {{5500, 2, 1}, {5502, 2, 2}});
    intro.introBase = 5500;
    intro.introCount = 1;
    fbrec::SFBPageRecord toggles = Record(2, {{1, 0, 1}, {1, 0, 2}});
    // Each toggle doubles the pictures needed: two buttons take 5500 to 5503.
    toggles.basePicture = 5500;
    fbrec::SFBPageRecord noPicture = Record(0, {});
    // Picture 2 is accepted although the module has no such SPR; the scripts above end on the same
    // number to show no picture. Picture 0 is refused in the next test.
    noPicture.basePicture = 2;
    for (const fbrec::SFBPageRecord& r : {Record(0, {}), Record(1, {{5501, 1, 1}, {5502, 1, 3}}),
                                          Record(3, {{5500, 4, 1}}), Record(4, {{5500, 1, 1}, {5500, 14, 2}}), intro,
                                          toggles, noPicture, Record(5, {{5500, 1, 1}})})
        EXPECT_EQ(Fault(r), "") << "kind " << r.demoKind;
}

TEST(FactBookDemoCheck, RefusesWhatAPressCouldNotShowOrPlay)
{
    // The second slot is all zero, so the used third slot is the one reported, counted from 1.
    fbrec::SFBPageRecord gap = Record(1, {{5501, 1, 1}, {0, 0, 0}, {5502, 1, 2}});
    fbrec::SFBPageRecord toggles = Record(2, {{1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 0, 1}});
    toggles.basePicture = 5510; // 5510 + 15 is past the pictures
    fbrec::SFBPageRecord crowded = Record(6, {{5500, 4, 1}});
    crowded.introBase = 5500;
    // 11 intro pictures and the button's 4 make 15, and the check counts one more, giving 16. A
    // single button of 15 reaches 16 the same way.
    crowded.introCount = 11;
    fbrec::SFBPageRecord noIntro = Record(6, {{5500, 1, 1}});
    noIntro.introBase = 5600;
    noIntro.introCount = 1;
    fbrec::SFBPageRecord zero = Record(0, {});
    zero.basePicture = 0;
    // The fault is a part of the expected message. The missing script shows that a button's whole
    // range is checked: resource 5502 with count 3 needs 5502 to 5504, and only the last is
    // erased.
    const struct {
        const char* name;
        fbrec::SFBPageRecord record;
        std::function<void(SModuleContent&)> change;
        const char* fault;
    } cases[] = {
        {"kind 7", Record(7, {}), {}, "kind 7 is not 0 to 6"},
        {"kind -1", Record(-1, {}), {}, "kind -1 is not 0 to 6"},
        {"a gap", gap, {}, "button 3 comes after a gap"},
        {"a missing label", Record(1, {{5501, 1, 4}}), {}, "label 4 is not in IST 5700"},
        {"label 0", Record(1, {{5501, 1, 0}}), {}, "label 0 is not in IST 5700"},
        {"a missing picture", Record(1, {{5530, 1, 1}}), {}, "SPR 5530"},
        {"a missing base", Record(0, {}), [](SModuleContent& m) { m.resources.erase({MakeResTag("SPR"), 5304}); },
         "the base picture shows SPR 5304"},
        {"base 0", zero, {}, "the base picture is picture 0"},
        {"a missing toggle picture", toggles, {}, "SPR 5520"},
        {"a missing script", Record(4, {{5502, 3, 1}}),
         [](SModuleContent& m) { m.resources.erase({MakeResTag("ANI"), 5504}); }, "ANI 5504"},
        {"no preload list", Record(3, {{5501, 1, 1}}), {}, "no preload list AN_ 5501"},
        {"a picture not preloaded", Record(3, {{5500, 1, 1}}),
         [](SModuleContent& m) { Put(m, "AN_", 5500, animres::EncodePreload({{0, 604}})); }, "shows SPR 501"},
        {"a sound not preloaded", Record(3, {{5500, 1, 1}}),
         [](SModuleContent& m) { Put(m, "AN_", 5500, animres::EncodePreload({{501, 0}})); }, "plays SND 5604"},
        {"sixteen pictures", Record(3, {{5500, 15, 1}}), {}, "needs 16 pictures"},
        {"intro and button over fifteen", crowded, {}, "needs 16 pictures"},
        {"a missing intro", noIntro, {}, "AN_ 5600"},
        {"a negative count", Record(4, {{5500, -1, 1}}), {}, "count is below 0"},
    };
    for (const auto& c : cases) {
        // A case the check wrongly accepts gives an empty string, in which neither text is found,
        // so it fails here too.
        const std::string fault = Fault(c.record, c.change);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        EXPECT_NE(fault.find("page 4"), std::string::npos) << c.name << ": " << fault;
    }
}

} // namespace
