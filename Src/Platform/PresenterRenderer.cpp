// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/PresenterRenderer.h"

#include <algorithm>

#include "Platform/PresenterConvert.h"
#include "Platform/Trace.h"

namespace platform {

std::unique_ptr<RendererPresenter> RendererPresenter::Open(SDL_Window* window, int screenW, int screenH)
{
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r)
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r)
        return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The logical size letterboxes full screen and maps mouse positions
    // back to screen pixels.
    SDL_RenderSetLogicalSize(r, screenW, screenH);
    SDL_RenderSetIntegerScale(r, SDL_TRUE);
    SDL_Texture* texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenW, screenH);
    if (!texture)
        Trace("Could not create the screen texture: %s\n", SDL_GetError());
    return std::unique_ptr<RendererPresenter>(new RendererPresenter(r, texture, screenW, screenH));
}

RendererPresenter::~RendererPresenter()
{
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    SDL_DestroyRenderer(mRenderer);
}

void RendererPresenter::WindowChanged(const WindowArea&)
{
    // A whole scale where the screen fits; where the output is smaller the
    // renderer scales it down to fit, aspect kept, blending neighbouring
    // pixels instead of dropping rows and columns.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &outW, &outH) != 0)
        return;
    const bool fits = outW >= mScreenW && outH >= mScreenH;
    SDL_RenderSetIntegerScale(mRenderer, fits ? SDL_TRUE : SDL_FALSE);
    if (mTexture)
        SDL_SetTextureScaleMode(mTexture, fits ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

bool RendererPresenter::Present(const ScreenImage& screen, const ScreenRect* rects, size_t count, bool& whole,
                                uint64_t& pixels)
{
    if (!mTexture)
        return false;
    if (mColours.Update(nullptr))
        whole = true;
    if (!whole && count == 0)
        return false;
    const ScreenRect all{0, 0, mScreenW, mScreenH};
    if (whole) {
        rects = &all;
        count = 1;
    }
    // Each rectangle goes through the palette straight into the texture's
    // own memory: one pass over its pixels, no copy in between.
    pixels = 0;
    for (size_t i = 0; i < count; ++i) {
        const SDL_Rect at{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(mTexture, &at, &texels, &pitch) != 0)
            return false;
        const SDL_Rect into{0, 0, at.w, at.h};
        const ScreenRect local{0, 0, at.w, at.h};
        Convert<uint32_t>(screen.pixels + static_cast<ptrdiff_t>(at.y) * mScreenW + at.x, mScreenW, local,
                          mColours.Mapped(), static_cast<uint8_t*>(texels), pitch, 1, 0, 0, into);
        SDL_UnlockTexture(mTexture);
        pixels += static_cast<uint64_t>(at.w) * static_cast<uint64_t>(at.h);
    }
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    const SDL_Rect at{screen.offsetX, screen.offsetY, mScreenW, mScreenH};
    SDL_RenderCopy(mRenderer, mTexture, nullptr, &at);
    SDL_RenderPresent(mRenderer);
    return true;
}

void RendererPresenter::ToScreen(int wx, int wy, int offsetX, int offsetY, int& sx, int& sy) const
{
    // The renderer's logical size has mapped the position already.
    sx = wx - offsetX;
    sy = wy - offsetY;
}

bool RendererPresenter::ReadFrame(const ScreenImage& screen, std::vector<uint32_t>& rgb) const
{
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0)
        return false;
    std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
    SDL_Rect all{0, 0, outW, outH};
    // Read the whole output, not the logical viewport.
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(mRenderer, &logicalW, &logicalH);
    SDL_RenderSetLogicalSize(mRenderer, 0, 0);
    SDL_RenderSetViewport(mRenderer, nullptr);
    SDL_RenderSetScale(mRenderer, 1.0f, 1.0f);
    const int read = SDL_RenderReadPixels(mRenderer, &all, SDL_PIXELFORMAT_ARGB8888, out.data(), outW * 4);
    SDL_RenderSetLogicalSize(mRenderer, logicalW, logicalH);
    if (read != 0)
        return false;
    // Letterboxed as the logical size places it: at a whole scale, or
    // scaled down to fit.
    const Placement p = PlaceScreen(ScreenRect{0, 0, outW, outH}, mScreenW, mScreenH);
    rgb.assign(static_cast<size_t>(mScreenW) * mScreenH, 0);
    for (int y = 0; y < mScreenH; ++y) {
        const int oy = ScreenToOutput(y + screen.offsetY, p.top, p.height, mScreenH);
        for (int x = 0; x < mScreenW; ++x) {
            const int ox = ScreenToOutput(x + screen.offsetX, p.left, p.width, mScreenW);
            if (ox < 0 || oy < 0 || ox >= outW || oy >= outH)
                continue;
            rgb[static_cast<size_t>(y) * mScreenW + x] = out[static_cast<size_t>(oy) * outW + ox] & 0x00FFFFFFu;
        }
    }
    return true;
}

} // namespace platform
