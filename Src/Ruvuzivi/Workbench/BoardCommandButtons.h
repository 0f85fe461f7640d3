// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's commands on the toolbar: Undo and Clear all under the board
// (the builder's), and Ideas on the left (the module's), which loads our
// idea circuits one after another.
#include <cstdint>
#include <vector>

#include "Visual/EFilmStripButton.h"

class CircuitBoard;

inline constexpr int16_t kUndoButtonPicture = 38;
inline constexpr int16_t kClearAllButtonPicture = 25;
inline constexpr int16_t kIdeasButtonPicture = 23;
inline constexpr int16_t kSoundUndo = 2860;
inline constexpr int16_t kSoundClearAll = 981;
inline constexpr int16_t kSoundToolbarClick = 8989;
inline constexpr int16_t kHelpClearAll = 12;
inline constexpr int16_t kHelpIdeas = 13;
inline constexpr int16_t kHelpUndo = 19;

// Back to the board before the last change; a second Undo brings it back.
class UndoButton : public EFilmStripUpDownButton {
public:
    explicit UndoButton(EDirector* owner);
    void Execute(int16_t modifiers) override;
};

// Everything off the board (the free-build director clears it); Undo
// brings it back.
class ClearAllButton : public EFilmStripUpDownButton {
public:
    explicit ClearAllButton(EDirector* owner);
    ~ClearAllButton() override;
    // The button while it exists (the tour points at it).
    static ClearAllButton* GetInstance();
    void Execute(int16_t modifiers) override;
};

class IdeasButton : public EFilmStripUpDownButton {
public:
    // The idea list 'IN#' 201 of the current module is read now.
    IdeasButton();
    ~IdeasButton() override;
    static IdeasButton* GetInstance();
    void Execute(int16_t modifiers) override;
    // The next idea onto the current board: forwards, or backwards with
    // Control, round the list. Nothing without ideas.
    void OnClick(int16_t modifiers);

    // The index after `index` (-1: none shown yet) in a list of `count`.
    static int16_t NextIndex(int16_t index, int16_t count, bool backwards);
    int16_t GetIndex() const { return mIndex; }
    const std::vector<int16_t>& GetIdeas() const { return mIdeas; }

private:
    int16_t mIndex = -1;
    std::vector<int16_t> mIdeas;
};
