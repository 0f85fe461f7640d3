// Fact-book page texts and contents indexes from outside bytes. The first
// byte picks the reader: a page text resource, read into its title, body
// and links, or a contents index, asked for every line of a list. Whatever
// the bytes, the parts stay within the page frame's fields and every link
// points into the shown body.
#include "Ruvuzivi/FactBook/FBPageText.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* const bytes = data + 1;
    const size_t count = size - 1;
    if (data[0] & 1) {
        for (int32_t line = -1; line <= int32_t(count / 2) + 1; ++line)
            fbtext::ContentsIndexPage(bytes, count, line);
        return 0;
    }
    const fbtext::SPageText page = fbtext::ParsePageText(bytes, count);
    Check(page.title.size() <= fbtext::kMaxTitleBytes);
    Check(page.body.size() <= fbtext::kMaxBodyBytes);
    Check(page.links.size() <= fbtext::kMaxLinks);
    Check(page.title.find('>') == std::string::npos);
    for (const char c : page.title + page.body)
        Check(uint8_t(c) < 0xFD && c != 0);
    int32_t last = 0;
    for (const fbtext::SPageLink& link : page.links) {
        Check(link.picture >= 0 && link.target >= 0);
        Check(link.position >= last && size_t(link.position) <= page.body.size());
        last = link.position;
    }
    fbtext::FindPictureCodes(reinterpret_cast<const char*>(bytes), int32_t(count));
    return 0;
}
