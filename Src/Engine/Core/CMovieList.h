// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's list of open movies and what the engine itself asks of a
// movie: whether its picture is shown, the screen rectangle it covers, to
// show or hide it, and one step of its play on each engine tick. The movie
// player (the media library, which builds on this one) derives its movies
// from CCoreMovie.
//
// The list owns its movies: a movie leaves it only through Remove, which
// hands it to the caller, and the list deletes what it still holds when it
// goes. So a movie is deleted by the one list that holds it, exactly once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CRect16.h"

class CCoreMovie {
public:
    virtual ~CCoreMovie() = default;
    // The hidden flag: a movie counts as shown while it is 0.
    int32_t GetHiddenFlag() const { return mHidden; }
    bool IsShown() const { return mHidden == 0; }
    // False hides the picture and sets the hidden flag; true shows it again.
    virtual void Show(bool show) = 0;
    // The screen rectangle the movie covers; false, with nothing written,
    // for a movie without an open file.
    virtual bool GetDestRect(CRect16* rect) const = 0;
    // One engine tick: a playing movie moves on to the picture its time has
    // come to and draws it.
    virtual void Tick() = 0;
    // A suspended module's movies hold still, silent, until it comes back.
    virtual void Suspend(bool suspend) = 0;

protected:
    int32_t mHidden = 1;
};

class CMovieList {
public:
    CMovieList() = default;
    ~CMovieList();
    CMovieList(const CMovieList&) = delete;
    CMovieList& operator=(const CMovieList&) = delete;

    void AddHead(std::unique_ptr<CCoreMovie> movie);
    CCoreMovie* GetHead() const { return mMovies.empty() ? nullptr : mMovies.front().get(); }
    // Takes the movie out of the list; null when the list does not hold it.
    std::unique_ptr<CCoreMovie> Remove(const CCoreMovie* movie);
    bool Contains(const CCoreMovie* movie) const;
    bool IsEmpty() const { return mMovies.empty(); }
    size_t GetCount() const { return mMovies.size(); }
    CCoreMovie* GetAt(size_t index) const { return index < mMovies.size() ? mMovies[index].get() : nullptr; }
    // Hides every movie that is shown.
    void HideShown();
    // One tick of every movie, head first.
    void TickAll();
    void SuspendAll(bool suspend);

private:
    std::vector<std::unique_ptr<CCoreMovie>> mMovies;
};
