// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A snapshot of a picture as an engine static: drawn into the background
// page once, instead of as a sprite every frame.
#include <cstdint>

class EAnimation;

class EStaticImage {
public:
    EStaticImage() = default;
    ~EStaticImage();
    EStaticImage(const EStaticImage&) = delete;
    EStaticImage& operator=(const EStaticImage&) = delete;

    // Places what is visible of the item as a static. With onlyWhenVisible,
    // a hidden item gives none; an item entirely off the screen gives none.
    void Capture(EAnimation& item, int16_t onlyWhenVisible);
    // Removes the static and frees a bitmap Capture made.
    void Release();

    // The engine's static number (from 1), -1 when none.
    int16_t GetStaticNumber() const { return mStatic; }
    int16_t GetBitmap() const { return mBitmap; }
    bool IsPlaced() const { return mStatic > 0; }

private:
    int16_t mStatic = -1;
    int16_t mBitmap = -1;
    // The bitmap is a cut-out made by Capture, freed with the static.
    bool mOwnsBitmap = false;
};
