// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Presents through SDL's accelerated renderer, for window systems that have
// no surface for the window (SDL2's Wayland and KMS/DRM drivers) or when
// SDL_FRAMEBUFFER_ACCELERATION asks for it: the changed rectangles go
// through the palette into a streaming texture, which the renderer scales
// by the whole factor that fits (or down to fit an output smaller than the
// screen) and letterboxes. The renderer's logical size maps mouse positions
// back to screen pixels.
#include <SDL.h>

#include <memory>
#include <vector>

#include "Platform/Presenter.h"

namespace platform {

class RendererPresenter final : public Presenter {
public:
    // Null when no renderer can be made for the window.
    static std::unique_ptr<RendererPresenter> Open(SDL_Window* window, int screenW, int screenH);
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    bool Present(const ScreenImage& screen, const ScreenRect* rects, size_t count, bool& whole,
                 uint64_t& pixels) override;
    void WindowChanged(const WindowArea& area) override;
    void ToScreen(int wx, int wy, int offsetX, int offsetY, int& sx, int& sy) const override;
    bool ReadFrame(const ScreenImage& screen, std::vector<uint32_t>& rgb) const override;
    bool ThroughSurface() const override { return false; }

private:
    RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture, int screenW, int screenH)
        : mRenderer(renderer), mTexture(texture), mScreenW(screenW), mScreenH(screenH)
    {
    }

    SDL_Renderer* mRenderer;
    SDL_Texture* mTexture; // null when it could not be made: nothing is shown
    int mScreenW;
    int mScreenH;
    PaletteColours mColours;
};

} // namespace platform
