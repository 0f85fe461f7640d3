// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CMovieList.h"

#include <algorithm>

CMovieList::~CMovieList()
{
    // Head first, as they were added last first; each is gone from the
    // list before it is deleted, so nothing a movie's destructor does can
    // reach it through the list.
    while (!mMovies.empty()) {
        std::unique_ptr<CCoreMovie> movie = std::move(mMovies.front());
        mMovies.erase(mMovies.begin());
        movie.reset();
    }
}

void CMovieList::AddHead(std::unique_ptr<CCoreMovie> movie)
{
    if (movie)
        mMovies.insert(mMovies.begin(), std::move(movie));
}

std::unique_ptr<CCoreMovie> CMovieList::Remove(const CCoreMovie* movie)
{
    auto it = std::find_if(mMovies.begin(), mMovies.end(), [movie](const auto& m) { return m.get() == movie; });
    if (it == mMovies.end())
        return nullptr;
    std::unique_ptr<CCoreMovie> taken = std::move(*it);
    mMovies.erase(it);
    return taken;
}

bool CMovieList::Contains(const CCoreMovie* movie) const
{
    return movie && std::any_of(mMovies.begin(), mMovies.end(), [movie](const auto& m) { return m.get() == movie; });
}

void CMovieList::HideShown()
{
    for (size_t i = 0; i < mMovies.size(); ++i)
        if (mMovies[i]->IsShown())
            mMovies[i]->Show(false);
}

void CMovieList::TickAll()
{
    // By index: a movie's tick adds or removes none, but the walk must not
    // trust an iterator across calls out of this class.
    for (size_t i = 0; i < mMovies.size(); ++i)
        mMovies[i]->Tick();
}

void CMovieList::SuspendAll(bool suspend)
{
    for (size_t i = 0; i < mMovies.size(); ++i)
        mMovies[i]->Suspend(suspend);
}
