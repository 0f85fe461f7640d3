// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBPageCheck.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimInstr.h"
#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/FactBook/FBDemoFrame.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

namespace fbcheck {
namespace {

constexpr ResTag kIndexTag = MakeResTag("IN#");
constexpr ResTag kHotSpotTag = MakeResTag("HT#");

// Ids that name nothing to look up: none, and the engine's empty picture.
bool NamesNothing(int16_t id) { return id == 0 || id == FBDemoFrame::kNoPicture; }

// The bytes of a resource already known to be the program's own.
std::vector<uint8_t> OwnBytes(ResTag tag, int16_t id)
{
    std::vector<uint8_t> bytes;
    const uint32_t size = GetResourceSize(tag, id);
    if (void* copy = size ? LoadResourceCopy(tag, id) : nullptr) {
        const auto* at = static_cast<const uint8_t*>(copy);
        bytes.assign(at, at + size);
        FreeResourceCopy(copy);
    }
    return bytes;
}

bool HasPicture(int16_t id) { return NamesNothing(id) || OwnResourceExists(restag::kSPR, id); }
bool HasSound(int16_t id)
{
    // A script names a sound negated to play it without its cue.
    const int32_t sound = std::abs(int32_t{id});
    return sound == 0 || (sound <= INT16_MAX && OwnResourceExists(restag::kSND, static_cast<int16_t>(sound)));
}

// A script the page plays, with what its preload list and its steps name.
bool HasScript(int16_t id, bool withPreload)
{
    if (!OwnResourceExists(restag::kANI, id))
        return false;
    if (withPreload && OwnResourceExists(restag::kAN_, id)) {
        const std::vector<uint8_t> list = OwnBytes(restag::kAN_, id);
        for (const animres::SPreload& r : animres::ParsePreload(list.data(), list.size()))
            if (!HasPicture(r.sprite) || !HasSound(r.sound))
                return false;
    }
    const std::vector<uint8_t> script = OwnBytes(restag::kANI, id);
    for (const animres::SRecord& r : animres::ParseRecords(script.data(), script.size())) {
        const auto named = static_cast<int16_t>(r.argument & 0xFFFF);
        switch (r.opcode) {
        case CAnimInstr::kSetSprite:
        case CAnimInstr::kSetSpriteDelete:
            if (!HasPicture(named))
                return false;
            break;
        case CAnimInstr::kPlaySound:
        case CAnimInstr::kQueueSound:
            if (!HasSound(static_cast<int16_t>(r.argument)))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

// count scripts from first, as the panel plays them (at most its pictures).
bool HasScripts(int16_t first, int16_t count)
{
    const int n = std::min<int>(count, FBDemoFrame::kPictures);
    for (int k = 0; k < n; ++k)
        if (!HasScript(static_cast<int16_t>(first + k), k == 0))
            return false;
    return true;
}

bool HasDemo(const fbrec::SFBPageRecord& r)
{
    if (!HasPicture(r.basePicture))
        return false;
    int shown = 0;
    for (const fbrec::SFBButton& b : r.buttons) {
        if (b.resource <= 0)
            continue;
        ++shown;
        if (b.count <= 0)
            continue;
        switch (r.demoKind) {
        case kDemoPictures:
            if (!HasPicture(b.resource))
                return false;
            break;
        case kDemoMomentary:
        case kDemoScripts:
        case kDemoIntro:
            if (!HasScripts(b.resource, b.count))
                return false;
            break;
        default: break;
        }
    }
    if (r.demoKind == kDemoToggles) {
        // Each up/down pattern of the shown buttons picks a picture.
        for (int code = 0; code < (1 << shown); ++code)
            if (!HasPicture(static_cast<int16_t>(r.basePicture + code)))
                return false;
    }
    if (r.demoKind == kDemoIntro && r.introBase > 0 && r.introCount > 0 && !HasScripts(r.introBase, r.introCount))
        return false;
    return true;
}

// `words`: the page shows its body in its text column (every page but a
// contents page), which must then have words to show.
bool HasText(int16_t textId, bool words)
{
    if (textId == 0)
        return true;
    if (!OwnResourceExists(fbrec::kPageTextTag, textId))
        return false;
    const std::vector<uint8_t> bytes = OwnBytes(fbrec::kPageTextTag, textId);
    if (!fbtext::IsPageText(bytes.data(), bytes.size()))
        return false;
    if (words && !fbtext::HasWords(bytes.data(), bytes.size()))
        return false;
    for (const fbtext::SPageLink& link : fbtext::ParsePageText(bytes.data(), bytes.size()).links) {
        if (!HasPicture(link.picture))
            return false;
        if (fbtext::IsSoundTarget(link.target) && !HasSound(link.target))
            return false;
    }
    return true;
}

// The contents list of the section whose pages are numbered from `base`:
// its lines (an IST list with at least one) and the pages they open (an
// IN# index with at least one after its count; a line the index has no
// page for opens none).
bool HasContents(int16_t base)
{
    const auto id = static_cast<int16_t>(base + 1);
    if (!OwnResourceExists(restag::kIST, id) || !OwnResourceExists(kIndexTag, id))
        return false;
    const std::vector<uint8_t> lines = OwnBytes(restag::kIST, id);
    if (lines.size() < 2)
        return false;
    const int count = static_cast<int16_t>(lines[0] | lines[1] << 8);
    if (count <= 0)
        return false;
    return OwnBytes(kIndexTag, id).size() >= 4;
}

} // namespace

bool CanShowPage(int16_t recordId)
{
    // The record's own id is the book's, not its data's; but a damaged file
    // may have lost the record, or cut it: a page without its whole record
    // would show nothing.
    if (!OwnResourceExists(fbrec::kPageRecordTag, recordId))
        return false;
    const std::vector<uint8_t> bytes = OwnBytes(fbrec::kPageRecordTag, recordId);
    if (bytes.size() < fbrec::kPageRecordSize)
        return false;
    const fbrec::SFBPageRecord record = fbrec::DecodePageRecord(std::span<const uint8_t>(bytes.data(), bytes.size()));
    // Every page has its text, whose first line is its title.
    if (record.textId == 0)
        return false;
    // A section's pages are numbered from its base, a multiple of 100; a
    // contents page shows the section's contents list.
    if (record.IsContentsPage() && !HasContents(static_cast<int16_t>(recordId - recordId % 100)))
        return false;
    return HasText(record.textId, !record.IsContentsPage()) && HasDemo(record);
}

bool HasOwnHotSpots(int32_t tableId)
{
    if (tableId < 0 || tableId > INT16_MAX)
        return false;
    const auto id = static_cast<int16_t>(tableId);
    if (!OwnResourceExists(kHotSpotTag, id))
        return true;
    const std::vector<uint8_t> bytes = OwnBytes(kHotSpotTag, id);
    for (const spriteres::SHotSpot& spot : spriteres::DecodeHotSpots(bytes.data(), bytes.size()))
        if (!HasPicture(spot.spriteId))
            return false;
    return true;
}

} // namespace fbcheck
