#pragma once
// The lab's Open and Snapshot buttons: a lab file from anywhere onto the
// board, and a picture of the board into a file.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kOpenButtonPicture = 21;
inline constexpr int16_t kSnapshotButtonPicture = 8854;
inline constexpr int16_t kHelpOpen = 7;
inline constexpr int16_t kHelpSnapshot = 39;

class OpenButton : public EFilmStripUpDownButton {
public:
    OpenButton();
    ~OpenButton() override;
    // The button while it exists (the tour points at it).
    static OpenButton* GetInstance();
    void Execute(int16_t modifiers) override;
    // 1 when a lab was loaded.
    int16_t OpenLab();
};

class SnapshotButton : public EFilmStripUpDownButton {
public:
    SnapshotButton();
    void Execute(int16_t modifiers) override;
    void SaveSnapshot();
};
