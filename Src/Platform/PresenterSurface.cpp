// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/PresenterSurface.h"

#include <algorithm>
#include <cstring>

#include "Platform/PresenterConvert.h"

namespace platform {
namespace {

// The window surfaces whose pixels the present writes itself.
bool UsableSurface(const SDL_Surface* surface)
{
    // The 4-byte and 2-byte sizes are the ones drawing and reading back can handle: both take
    // anything that is not 4 bytes as a uint16_t, so letting another size through here needs a new
    // branch there too.
    return surface && surface->format &&
           (surface->format->BytesPerPixel == 4 || surface->format->BytesPerPixel == 2);
}

// The output pixels of picture pixels d0..d1-1 of an axis whose screen
// range [from, to) changed.
void PictureRange(int from, int to, int source, int picture, int& d0, int& d1)
{
    // The start rounds down and the end rounds up (a negated floor), so a picture pixel touched
    // only in part is included. With source 640 and picture 480, [3, 5) gives 2.25 and 3.75, hence
    // 2..4. The clamp empties a range that the view offset moved off the picture.
    d0 = std::clamp(static_cast<int>(FloorDiv(int64_t{from} * picture, source)), 0, picture);
    d1 = std::clamp(static_cast<int>(-FloorDiv(-int64_t{to} * picture, source)), 0, picture);
}

// Black round the picture's place (the letterbox bars), and in the place
// too when the view is moved off it.
void PaintBlackRound(SDL_Surface* surface, const SDL_Rect& place, bool viewMoved)
{
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
    // A moved view uncovers a strip inside the place that the four bars would miss, so the whole
    // surface is cleared and the picture drawn over it afterwards.
    if (viewMoved || place.w == 0 || place.h == 0) {
        SDL_FillRect(surface, nullptr, black);
        return;
    }
    // Top and bottom bars run the full width, the side bars only beside the place, so none
    // overlap. A 1280 x 960 place at (320, 60) on 1920 x 1080 gives bars 60 high above and below
    // and 320 wide at each side.
    const SDL_Rect bars[] = {{0, 0, surface->w, place.y},
                             {0, place.y + place.h, surface->w, surface->h - place.y - place.h},
                             {0, place.y, place.x, place.h},
                             {place.x + place.w, place.y, surface->w - place.x - place.w, place.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(surface, &bar, black);
}

template <class Pixel>
void Store(uint8_t* row, int x, uint32_t value)
{
    const Pixel v = static_cast<Pixel>(value);
    std::memcpy(row + static_cast<ptrdiff_t>(x) * sizeof(Pixel), &v, sizeof v);
}

// Eight screen pixels compared at a time: a part is a run of such columns.
constexpr int kColumn = 8; // one 64-bit comparison
// Rows looked at together: a part is as high as the rows that changed of
// these.
constexpr int kBand = 8;

} // namespace

// Narrows r to the parts where `now` differs from `shown`, band by band, and copies those parts
// into `shown`. The caller must therefore draw every part it gets: a second call with the same
// picture finds nothing. Both buffers hold `width` bytes a row, r must lie inside them, and
// `parts` is appended to, not cleared.
void FindChangedParts(const uint8_t* now, uint8_t* shown, int width, const ScreenRect& r,
                      std::vector<ScreenRect>& parts)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    // Columns of kColumn screen pixels from x = 0, those r covers.
    const int c0 = r.x / kColumn, c1 = (r.x + r.w + kColumn - 1) / kColumn;
    // For r.x = 5 and r.w = 10, c0 is 0 and c1 is 22 / 8 = 2: two columns, both only partly inside
    // r.
    const int n = c1 - c0;
    // 128 marks cover 1024 screen pixels without an allocation; a wider range takes its marks from
    // the vector, which has to outlive the loop below.
    uint8_t marksHere[128];
    std::vector<uint8_t> marksMore;
    uint8_t* marks = marksHere;
    if (n > static_cast<int>(sizeof marksHere)) {
        marksMore.resize(static_cast<size_t>(n));
        marks = marksMore.data();
    }
    // Bands count from r.y, not from multiples of kBand, and the last may be shorter.
    for (int y0 = r.y; y0 < r.y + r.h; y0 += kBand) {
        const int y1 = std::min(y0 + kBand, r.y + r.h);
        int first = -1, last = -1;
        std::memset(marks, 0, static_cast<size_t>(n));
        for (int y = y0; y < y1; ++y) {
            const uint8_t* a = now + static_cast<ptrdiff_t>(y) * width;
            const uint8_t* b = shown + static_cast<ptrdiff_t>(y) * width;
            // Most rows are the same all along.
            if (std::memcmp(a + r.x, b + r.x, static_cast<size_t>(r.w)) == 0)
                continue;
            for (int c = 0; c < n; ++c) {
                // The columns at either end are cut to r, so differences outside the rectangle are
                // neither reported nor copied.
                const int x = std::max((c0 + c) * kColumn, r.x), e = std::min((c0 + c + 1) * kColumn, r.x + r.w);
                // Only a full column may be read as eight bytes; a cut one goes byte by byte to
                // stay inside r.
                if (e - x == kColumn) {
                    uint64_t u = 0, v = 0;
                    std::memcpy(&u, a + x, sizeof u);
                    std::memcpy(&v, b + x, sizeof v);
                    // Marks gather over all rows of the band, so a column counts as changed if any
                    // of its rows did.
                    marks[c] |= static_cast<uint8_t>(u != v);
                } else {
                    for (int i = x; i < e; ++i)
                        marks[c] |= static_cast<uint8_t>(a[i] != b[i]);
                }
            }
            // The part's height runs from the first to the last changed row; unchanged rows
            // between them are taken along.
            if (first < 0)
                first = y;
            last = y;
        }
        if (first < 0)
            continue;
        for (int c = 0; c < n;) {
            if (!marks[c]) {
                ++c;
                continue;
            }
            // A run of changed columns; one unchanged column between two
            // runs goes with them (converting it again costs less than
            // another rectangle for the window system).
            int e = c + 1;
            // Looking one column ahead joins runs over a single gap: marks 1 0 1 0 0 1 give one
            // run of columns 0..2 and another of column 5. A run never ends on an unchanged
            // column.
            while (e < n && (marks[e] || (e + 1 < n && marks[e + 1])))
                ++e;
            const int x = std::max((c0 + c) * kColumn, r.x), xe = std::min((c0 + e) * kColumn, r.x + r.w);
            parts.push_back(ScreenRect{x, first, xe - x, last - first + 1});
            // This must follow the comparison of the whole band, which still needs the old bytes.
            for (int y = first; y <= last; ++y)
                std::memcpy(shown + static_cast<ptrdiff_t>(y) * width + x, now + static_cast<ptrdiff_t>(y) * width + x,
                            static_cast<size_t>(xe - x));
            c = e;
        }
    }
}

// Builds one axis of the filter: the weights of picture pixel d are weights[begin[d]] up to
// weights[begin[d + 1]], for screen pixels from first[d] on. Source 4 and picture 3 give weights 3
// 1, 2 2, 1 3, each set adding up to 4, the source size.
void BoxFilter::Axis::Make(int sourceSize, int pictureSize)
{
    source = sourceSize;
    picture = pictureSize;
    first.assign(static_cast<size_t>(picture), 0);
    begin.assign(static_cast<size_t>(picture) + 1, 0);
    weights.clear();
    // In units of 1/picture of a screen pixel, picture pixel d covers
    // [d * source, (d + 1) * source) and screen pixel i [i * picture,
    // (i + 1) * picture): each weight is the length both cover.
    for (int d = 0; d < picture; ++d) {
        const int lo = d * source, hi = lo + source;
        // hi is exclusive, so hi - 1 keeps out a screen pixel that merely touches the end and
        // would get weight 0.
        const int i0 = lo / picture, i1 = (hi - 1) / picture;
        first[static_cast<size_t>(d)] = i0;
        begin[static_cast<size_t>(d)] = static_cast<int>(weights.size());
        for (int i = i0; i <= i1; ++i)
            weights.push_back(static_cast<uint32_t>(std::min(hi, (i + 1) * picture) - std::max(lo, i * picture)));
    }
    // The extra entry closes the last pixel's weights, so Sample can read begin[d + 1] for every
    // d.
    begin[static_cast<size_t>(picture)] = static_cast<int>(weights.size());
}

void BoxFilter::Make(int screenW, int screenH, int pictureW, int pictureH)
{
    mX.Make(screenW, pictureW);
    mY.Make(screenH, pictureH);
}

// Averages the screen pixels under one picture pixel, each weighted by the area covered, and
// returns 0xRRGGBB. px and py count from the picture's corner and must lie inside the size given
// to Make, as they index the tables unchecked.
uint32_t BoxFilter::Sample(const ScreenImage& screen, const uint32_t* rgb, int px, int py) const
{
    // The weights of a row add up to the screen's width, of a column to its
    // height: at most 640 x 480 x 255 in each sum.
    uint32_t red = 0, green = 0, blue = 0;
    // A view moved right by the offset shows screen pixels from further left, so the offset is
    // subtracted.
    const int y0 = mY.first[static_cast<size_t>(py)] - screen.offsetY;
    const int x0 = mX.first[static_cast<size_t>(px)] - screen.offsetX;
    const int jEnd = mY.begin[static_cast<size_t>(py) + 1], kBegin = mX.begin[static_cast<size_t>(px)],
              kEnd = mX.begin[static_cast<size_t>(px) + 1];
    for (int j = mY.begin[static_cast<size_t>(py)], sy = y0; j < jEnd; ++j, ++sy) {
        // Screen pixels outside the screen add nothing, yet their weight stays in the divisor:
        // they count as black, and the edge of a moved view fades into it.
        if (sy < 0 || sy >= mY.source)
            continue;
        const uint8_t* row = screen.pixels + static_cast<ptrdiff_t>(sy) * mX.source;
        uint32_t r = 0, g = 0, b = 0;
        for (int k = kBegin, sx = x0; k < kEnd; ++k, ++sx) {
            if (sx < 0 || sx >= mX.source)
                continue;
            const uint32_t c = rgb[row[sx]];
            const uint32_t w = mX.weights[static_cast<size_t>(k)];
            r += w * ((c >> 16) & 0xFF);
            g += w * ((c >> 8) & 0xFF);
            b += w * (c & 0xFF);
        }
        const uint32_t w = mY.weights[static_cast<size_t>(j)];
        red += w * r;
        green += w * g;
        blue += w * b;
    }
    const uint32_t total = static_cast<uint32_t>(mX.source) * static_cast<uint32_t>(mY.source);
    // Half the divisor is added to round to nearest. A sum of 255 * total still gives 255, so no
    // channel spills into its neighbour when they are packed.
    const auto mean = [total](uint32_t sum) { return (sum + total / 2) / total; };
    return (mean(red) << 16) | (mean(green) << 8) | mean(blue);
}

std::unique_ptr<SurfacePresenter> SurfacePresenter::Open(SDL_Window* window, int screenW, int screenH,
                                                         std::string& why)
{
    // The surface is only tested here, not kept: SDL owns it and may replace it, so Present asks
    // for it again.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!UsableSurface(surface)) {
        why = surface ? "unusual pixel format" : SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window, screenW, screenH));
}

// Draws the changed rectangles, or everything, into the window surface and hands the result to the
// window system. `whole` is raised to true here when the surface's old contents cannot be built
// on. False means nothing was drawn, either for want of a usable surface or because nothing
// changed.
bool SurfacePresenter::Present(const ScreenImage& screen, const ScreenRect* rects, size_t count, bool& whole,
                               uint64_t& pixels)
{
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!UsableSurface(surface))
        return false;
    // mShownPixels holds palette indexes, so comparing with it cannot reveal a colour change; new
    // colours must force a full redraw.
    if (mColours.Update(surface->format))
        whole = true;
    // A new or resized surface does not hold the picture drawn before.
    if (surface != mShownSurface || surface->w != mShownW || surface->h != mShownH)
        whole = true;
    const ScreenRect seen = VisiblePart(surface->w, surface->h, mArea);
    if (seen != mShownOut)
        whole = true;
    // This has to come after the checks above, any of which can ask for a redraw although no
    // rectangle came in.
    if (!whole && count == 0)
        return false;
    const Placement p = PlaceScreen(seen, mScreenW, mScreenH);
    // The picture stays inside its letterboxed place, moved by the view
    // offset within it, and that place is cut to what the window shows of
    // the surface.
    const SDL_Rect letterbox{p.left, p.top, p.width, p.height};
    const SDL_Rect shown{seen.x, seen.y, seen.w, seen.h};
    SDL_Rect place{0, 0, 0, 0};
    // Without an overlap the result is set to an empty rectangle, which the code below takes as
    // nothing visible.
    if (!SDL_IntersectRect(&letterbox, &shown, &place))
        place = SDL_Rect{0, 0, 0, 0};
    const ScreenRect all{0, 0, mScreenW, mScreenH};
    if (whole) {
        rects = &all;
        count = 1;
    }
    // True only if a lock was needed and obtained, so that the unlock below pairs with it.
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (whole)
        PaintBlackRound(surface, place, screen.offsetX != 0 || screen.offsetY != 0);
    mOut.clear();
    pixels = 0;
    const bool visible = place.w > 0 && place.h > 0;
    // Comparing is valid only while the surface still shows mShownPixels, so a whole redraw skips
    // it. FindChangedParts brings mShownPixels up to date itself; the other branch needs Remember
    // for that.
    if (visible && p.scale >= 1 && !whole) {
        // What the surface shows already of the rectangles stays.
        mParts.clear();
        for (size_t i = 0; i < count; ++i)
            FindChangedParts(screen.pixels, mShownPixels.data(), mScreenW, rects[i], mParts);
        ScaleUp(screen, mParts.data(), mParts.size(), surface, p, place);
    } else {
        if (visible && p.scale >= 1)
            ScaleUp(screen, rects, count, surface, p, place);
        else if (visible)
            ScaleDown(screen, rects, count, surface, p, place);
        Remember(screen, rects, count);
    }
    // Counts the screen pixels of the rectangles as given, before narrowing to changed parts.
    if (visible)
        for (size_t i = 0; i < count; ++i)
            pixels += static_cast<uint64_t>(rects[i].w) * static_cast<uint64_t>(rects[i].h);
    if (locked)
        SDL_UnlockSurface(surface);
    // The letterbox bars are not in mOut, so a whole redraw updates the full window. An empty mOut
    // otherwise means the surface was already right, and the call still succeeds.
    if (whole)
        SDL_UpdateWindowSurface(mWindow);
    else if (!mOut.empty())
        SDL_UpdateWindowSurfaceRects(mWindow, mOut.data(), static_cast<int>(mOut.size()));
    // The next Present compares with these values, and ToScreen and ReadFrame place the picture by
    // them.
    mShownSurface = surface;
    mShownW = surface->w;
    mShownH = surface->h;
    mShownOut = seen;
    return true;
}

// Draws rectangles at a whole scale of 1 or more and appends the surface area of each to mOut,
// which Present has cleared. The view offset is in screen pixels, so it is multiplied by the
// scale: offset -3 at scale 2 moves the picture 6 output pixels left.
void SurfacePresenter::ScaleUp(const ScreenImage& screen, const ScreenRect* rects, size_t count, SDL_Surface* surface,
                               const Placement& p, const SDL_Rect& place)
{
    const int scale = p.scale;
    const int atX = p.left + screen.offsetX * scale;
    const int atY = p.top + screen.offsetY * scale;
    uint8_t* bits = static_cast<uint8_t*>(surface->pixels);
    for (size_t i = 0; i < count; ++i) {
        const ScreenRect& r = rects[i];
        if (surface->format->BytesPerPixel == 4)
            Convert<uint32_t>(screen.pixels, mScreenW, r, mColours.Mapped(), bits, surface->pitch, scale, atX, atY,
                              place);
        else
            Convert<uint16_t>(screen.pixels, mScreenW, r, mColours.Mapped(), bits, surface->pitch, scale, atX, atY,
                              place);
        // The same block area and the same cut as Convert uses, so the window system is told of
        // exactly the pixels written.
        SDL_Rect o{atX + r.x * scale, atY + r.y * scale, r.w * scale, r.h * scale};
        SDL_Rect cut;
        if (SDL_IntersectRect(&o, &place, &cut))
            mOut.push_back(cut);
    }
}

// Copies the rectangles' palette indexes into mShownPixels for later comparisons. Nothing is
// clipped, so they must lie inside the screen.
void SurfacePresenter::Remember(const ScreenImage& screen, const ScreenRect* rects, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        for (int y = rects[i].y; y < rects[i].y + rects[i].h; ++y) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * mScreenW + rects[i].x;
            std::memcpy(mShownPixels.data() + at, screen.pixels + at, static_cast<size_t>(rects[i].w));
        }
}

void SurfacePresenter::ScaleDown(const ScreenImage& screen, const ScreenRect* rects, size_t count,
                                 SDL_Surface* surface, const Placement& p, const SDL_Rect& place)
{
    // The weights depend on sizes alone, not on the view offset or the colours, so they are kept
    // between presents.
    if (!mFilter.IsFor(p.width, p.height))
        mFilter.Make(mScreenW, mScreenH, p.width, p.height);
    const bool wide = surface->format->BytesPerPixel == 4;
    for (size_t i = 0; i < count; ++i) {
        // The picture pixels that show any of the rectangle, moved with the
        // view; each is made again from all the screen pixels it covers.
        const ScreenRect& r = rects[i];
        int dx0 = 0, dx1 = 0, dy0 = 0, dy1 = 0;
        // The offset is added here and subtracted in Sample: screen pixel x appears at x + offset
        // before scaling.
        PictureRange(r.x + screen.offsetX, r.x + r.w + screen.offsetX, mScreenW, p.width, dx0, dx1);
        PictureRange(r.y + screen.offsetY, r.y + r.h + screen.offsetY, mScreenH, p.height, dy0, dy1);
        const SDL_Rect o{p.left + dx0, p.top + dy0, dx1 - dx0, dy1 - dy0};
        SDL_Rect cut;
        if (!SDL_IntersectRect(&o, &place, &cut))
            continue;
        for (int oy = cut.y; oy < cut.y + cut.h; ++oy) {
            uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(oy) * surface->pitch;
            for (int ox = cut.x; ox < cut.x + cut.w; ++ox) {
                // Averaging needs separate 8-bit channels, so it works on Rgb() and maps the mean
                // to the surface's format afterwards. The cut lies inside the letterbox, which
                // keeps both positions within the filter's tables.
                const uint32_t c = mFilter.Sample(screen, mColours.Rgb(), ox - p.left, oy - p.top);
                const uint32_t v = SDL_MapRGB(surface->format, static_cast<uint8_t>(c >> 16),
                                              static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
                if (wide)
                    Store<uint32_t>(row, ox, v);
                else
                    Store<uint16_t>(row, ox, v);
            }
        }
        mOut.push_back(cut);
    }
}

// Undoes the placement first and the view offset last, since the offset is in screen pixels.
void SurfacePresenter::ToScreen(int wx, int wy, int offsetX, int offsetY, int& sx, int& sy) const
{
    // Placed as the last present placed the picture; before the first, as
    // it will be placed in the window as it is.
    ScreenRect out = mShownOut;
    if (!mShownSurface) {
        int w = 0, h = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        out = VisiblePart(w, h, mArea);
    }
    const Placement p = PlaceScreen(out, mScreenW, mScreenH);
    sx = OutputToScreen(wx, p.left, p.width, mScreenW) - offsetX;
    sy = OutputToScreen(wy, p.top, p.height, mScreenH) - offsetY;
}

bool SurfacePresenter::ReadFrame(const ScreenImage& screen, std::vector<uint32_t>& rgb) const
{
    // The surface holds what was handed to the window system.
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    // mShownOut describes the surface last drawn to; another one would hold neither that picture
    // nor that placement.
    if (!UsableSurface(surface) || surface != mShownSurface)
        return false;
    const ScreenRect out = mShownOut;
    const Placement p = PlaceScreen(out, mScreenW, mScreenH);
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    // Screen pixels that fall outside the visible output keep this 0 and read as black.
    rgb.assign(static_cast<size_t>(mScreenW) * mScreenH, 0);
    const int bytes = surface->format->BytesPerPixel;
    // Takes a single output pixel for each screen pixel, so a picture that was scaled down gives
    // blended colours here, not the palette's.
    for (int y = 0; y < mScreenH; ++y) {
        const int oy = ScreenToOutput(y + screen.offsetY, p.top, p.height, mScreenH);
        for (int x = 0; x < mScreenW; ++x) {
            const int ox = ScreenToOutput(x + screen.offsetX, p.left, p.width, mScreenW);
            if (ox < out.x || oy < out.y || ox >= out.x + out.w || oy >= out.y + out.h)
                continue;
            const uint8_t* at = static_cast<const uint8_t*>(surface->pixels) +
                                static_cast<ptrdiff_t>(oy) * surface->pitch + static_cast<ptrdiff_t>(ox) * bytes;
            uint32_t value = 0;
            if (bytes == 4) {
                std::memcpy(&value, at, 4);
            } else {
                uint16_t v16 = 0;
                std::memcpy(&v16, at, 2);
                value = v16;
            }
            uint8_t red = 0, green = 0, blue = 0;
            // A 16-bit surface holds fewer bits per channel, so the colours read back can differ
            // slightly from the palette's.
            SDL_GetRGB(value, surface->format, &red, &green, &blue);
            rgb[static_cast<size_t>(y) * mScreenW + x] = (uint32_t{red} << 16) | (uint32_t{green} << 8) | uint32_t{blue};
        }
    }
    if (locked)
        SDL_UnlockSurface(surface);
    return true;
}

} // namespace platform
