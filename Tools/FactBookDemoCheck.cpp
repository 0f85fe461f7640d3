// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/FactBookDemoCheck.h"

#include <set>
#include <string>

#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimInstr.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

namespace content {
namespace {

// Walks the electricity pages of module 5 and tests each stored page record against the resources
// its demonstration would use. CheckFactBookDemos decodes a record, counts its buttons, then hands
// picture ids and script ranges to an SPageCheck, which looks them up in the module. The kind
// picks the test: 1 has one picture per button, 2 a picture per toggle pattern, and 3, 4 and 6
// have runs of scripts. The first mismatch throws, so later pages go untested until it is mended.
constexpr int kModule = 5;
constexpr int32_t kElectricityBase = 5700;
constexpr int kLastPage = 23;
constexpr int kPictures = 15;
constexpr int16_t kNoPicture = 2;

// Binds the module to one page's name so that a failure starts with that page. It holds the
// content by reference and must not outlive it.
struct SPageCheck {
    const SModuleContent& content;
    std::string page;

    [[noreturn]] void Fail(const std::string& what) const { throw ContentError(page + ": " + what); }

    // Preload lists and scripts are compared through this mapping, so two spellings of one
    // resource id match.
    int32_t Full(int32_t id) const { return content.FullId(id); }

    void Picture(int32_t id, const std::string& what) const
    {
        // Zero is refused before the lookup, so it fails even if the module holds an SPR 0.
        if (id == 0)
            Fail(what + " is picture 0 (the backdrop); 2 is no picture");
        if (id != kNoPicture && !content.Find(MakeResTag("SPR"), id))
            Fail(what + " shows SPR " + std::to_string(id) + ", which the module lacks");
    }

    // Scripts first to first + count - 1, and the preload list of the first
    // naming every picture and sound they use.
    void Scripts(int32_t first, int32_t count, const std::string& what) const
    {
        // A count of 0 or less asks for no scripts, so the first id is not looked at.
        if (count <= 0)
            return;
        if (first <= 0)
            Fail(what + " has no first script");
        std::set<int32_t> sprites, sounds;
        // Only the first script's list is read, and it has to cover the whole run: with first 5710
        // and count 3, AN_ 5710 answers for ANI 5710, 5711 and 5712.
        if (const SBuiltResource* list = content.Find(restag::kAN_, first))
            for (const animres::SPreload& p : animres::ParsePreload(list->data.data(), list->data.size())) {
                if (p.sprite)
                    sprites.insert(Full(p.sprite));
                // A sound number may be negative; its magnitude is the id, here and in the script
                // records below.
                if (p.sound)
                    sounds.insert(Full(p.sound < 0 ? -p.sound : p.sound));
            }
        else
            Fail(what + " has no preload list AN_ " + std::to_string(first));
        for (int32_t k = 0; k < count; ++k) {
            const int32_t id = first + k;
            const SBuiltResource* script = content.Find(restag::kANI, id);
            if (!script)
                Fail(what + " plays ANI " + std::to_string(id) + ", which the module lacks");
            for (const animres::SRecord& r : animres::ParseRecords(script->data.data(), script->data.size())) {
                // The low 16 bits are read as signed, so 0xFFFE becomes -2 and, for a sound,
                // matches id 2.
                const int32_t arg = static_cast<int16_t>(r.argument & 0xFFFF);
                // Picture 2 is no picture: a script may end on it.
                if ((r.opcode == CAnimInstr::kSetSprite || r.opcode == CAnimInstr::kSetSpriteDelete) &&
                    arg != kNoPicture && !sprites.count(Full(arg)))
                    Fail("ANI " + std::to_string(id) + " shows SPR " + std::to_string(arg) +
                         ", which AN_ " + std::to_string(first) + " does not name");
                if ((r.opcode == CAnimInstr::kPlaySound || r.opcode == CAnimInstr::kQueueSound) &&
                    !sounds.count(Full(arg < 0 ? -arg : arg)))
                    Fail("ANI " + std::to_string(id) + " plays SND " + std::to_string(arg) +
                         ", which AN_ " + std::to_string(first) + " does not name");
            }
        }
    }
};

int LabelCount(const SModuleContent& content)
{
    // The count is the first two bytes, low byte first: 0x19 0x00 gives 25. A list too short to
    // hold it counts as 0 labels, which makes every button's label fail.
    const SBuiltResource* list = content.Find(MakeResTag("IST"), kElectricityBase);
    if (!list || list->data.size() < 2)
        return 0;
    return list->data[0] | (list->data[1] << 8);
}

} // namespace

void CheckFactBookDemos(const SModuleContent& content)
{
    // The section's labels come with its demonstrations: a module without
    // them (a test's pages, a book still being written) has none to check.
    if (content.module != kModule || !content.Find(MakeResTag("IST"), kElectricityBase))
        return;
    const int labels = LabelCount(content);
    for (int n = 1; n <= kLastPage; ++n) {
        const SBuiltResource* record = content.Find(fbrec::kPageRecordTag, kElectricityBase + n);
        if (!record)
            continue;
        const fbrec::SFBPageRecord r = fbrec::DecodePageRecord(record->data);
        const SPageCheck check{content, record->where + ": page " + std::to_string(n)};
        if (r.demoKind < 0 || r.demoKind > 6)
            check.Fail("the demonstration kind " + std::to_string(r.demoKind) + " is not 0 to 6");
        // Counts used buttons, those with a resource above 0. While there is no gap the count
        // equals the index; with buttons 1 and 3 set, b is 2 when the count is 1, and button 3 is
        // reported.
        int buttons = 0;
        for (int b = 0; b < 4; ++b) {
            if (r.buttons[b].resource > 0) {
                if (b != buttons)
                    check.Fail("button " + std::to_string(b + 1) + " comes after a gap; buttons are 1 to k");
                ++buttons;
            }
        }
        check.Picture(r.basePicture, "the base picture");
        // The base picture takes one of the panel's places unless the record sets no-base.
        const int base = r.noBase == 0 ? 1 : 0;
        for (int b = 0; b < buttons; ++b) {
            const fbrec::SFBButton& button = r.buttons[b];
            const std::string name = "button " + std::to_string(b + 1);
            if (button.label < 1 || button.label > labels)
                check.Fail(name + "'s label " + std::to_string(button.label) + " is not in IST 5700 (" +
                           std::to_string(labels) + " labels)");
            if (button.count < 0)
                check.Fail(name + "'s count is below 0");
            const bool scripts = r.demoKind == 3 || r.demoKind == 4 || r.demoKind == 6;
            // Kind 6 adds the intro's pictures to the button's own: a base, 6 intro steps and a
            // count of 8 make 15 and pass, while a count of 9 makes 16 and fails. Kinds 0, 2 and 5
            // are not held to this limit.
            const int used = r.demoKind == 1 || scripts ? base + button.count + (r.demoKind == 6 ? r.introCount : 0) : 0;
            if (used > kPictures)
                check.Fail(name + "'s step needs " + std::to_string(used) + " pictures, more than the " +
                           std::to_string(kPictures) + " the panel has");
            if (r.demoKind == 1)
                check.Picture(button.resource, name);
            else if (scripts)
                check.Scripts(button.resource, button.count, name);
        }
        if (r.demoKind == 6) {
            if (r.introCount < 0)
                check.Fail("the intro count is below 0");
            check.Scripts(r.introBase, r.introCount, "the intro");
        }
        // Each button is one bit of the pattern, so 3 buttons need 8 pictures in a row: base 5740
        // requires 5740 to 5747.
        if (r.demoKind == 2)
            for (int code = 0; code < (1 << buttons); ++code)
                check.Picture(r.basePicture + code, "toggle pattern " + std::to_string(code));
    }
}

} // namespace content
