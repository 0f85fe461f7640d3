// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All pointer input of the visual layer goes through one cursor manager:
// where the pointer is, where the last click was, whether the button is
// down, and what the pointer looks like. It leaves the pointer to the
// system, or in sprite mode shows a picture of its own that the program
// moves, and then simulates clicks and drags (the guided tour shows the
// editing tools with them).
//
// Each module object makes a manager when it starts or resumes and
// destroys it when it ends or is suspended, so between two modules there
// is none: code that may run then asks the static Current* accessors,
// which answer the engine's own pointer state without a manager.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/ResourceId.h"
#include "Visual/EAnimation.h"

namespace restag {
// A cursor's hot spot: int16 x, int16 y, id = the cursor's.
inline constexpr ResTag kCHT = MakeResTag("CHT");
} // namespace restag

// The hot spot a 'CHT' resource holds; false when it has fewer than 4 bytes.
bool ParseCursorHotSpot(const uint8_t* data, size_t size, CPoint16& out);

// The sprite pointer: a cursor picture in the topmost layer, placed so
// that its hot spot is on the point it designates. Never catches clicks.
class ControlledCursor : public EAnimation {
public:
    // The layer above everything, even the rubber band and help bubbles.
    static constexpr int16_t kLayer = 32001;

    ControlledCursor(CPoint16 point, int16_t cursorId);
    ~ControlledCursor() override;

    // The point the pointer designates: the picture's location + hot spot.
    CPoint16 GetLocation() override;
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
    // A new cursor picture; the designated point stays where it was.
    void SetResource(int16_t id, int16_t share) override;
    // Puts the hot spot on the point.
    void SetPosition(CPoint16 point) override;

    CPoint16 GetHotSpot() const { return mHotSpot; }
    int16_t GetCursorId() const { return mCursorId; }

    // The hot spot of a cursor: its 'CHT' resource, else the one its 'CUR'
    // resource carries, else (0, 0).
    static CPoint16 GetHotSpot(int16_t id);
    // The sprite a cursor shows: the one its 'CUR' resource names, else the
    // id itself taken as a sprite.
    static int16_t GetCursorSprite(int16_t id);

private:
    CPoint16 mHotSpot{0, 0};
    int16_t mCursorId;
};

class ECursorManager {
public:
    // The engine's pointers become those cursors; this manager becomes the
    // instance.
    ECursorManager(int16_t cursorId, int16_t busyCursorId);
    // Sprite mode ends (the system pointer comes back); no instance.
    ~ECursorManager();
    ECursorManager(const ECursorManager&) = delete;
    ECursorManager& operator=(const ECursorManager&) = delete;

    // The one manager; null between modules.
    static ECursorManager* Instance();
    // Destroy, then a new manager (0, 0).
    static void Create();
    // The pictures the engine's pointers show for cursor 0 and for the busy
    // pointer 0: by default the system's arrow and watch; a module with
    // pointers of its own sets them (and puts the old ones back when it
    // goes). The instance shows the change at once.
    static void SetPlainPointers(int16_t arrowId, int16_t busyId);
    static void GetPlainPointers(int16_t* arrowId, int16_t* busyId);
    static void Destroy();

    // Safe at any time: the manager's answers, or without a manager the
    // engine's pointer position, last click point and button state.
    static CPoint16 CurrentMousePosition();
    static CPoint16 CurrentClickPoint();
    static bool CurrentButtonDown();
    // The manager's SetCursor; nothing without a manager.
    static void SetCurrentCursor(int16_t id);

    void SetCursor(int16_t id);
    int16_t GetCursor() const { return mCursorId; }
    // The cursor id, or the default when it is 0.
    int16_t GetEffectiveCursor() const;
    void SetDefaultCursor(int16_t id);
    CPoint16 GetMousePosition() const;
    CPoint16 GetClickPoint() const;
    // The engine's button, or in sprite mode the simulated one (which also
    // moves a simulated drag on).
    bool IsButtonDown();
    void ShowPointer();
    void HidePointer();
    void SetSpriteMode(int16_t on);
    bool IsSpriteMode() const { return mSpriteMode != 0; }
    ControlledCursor* GetSpritePointer() const { return mSprite; }

    // Sprite mode: pointer motions, drags and clicks of the tour.
    void MovePointerTo(CPoint16 point, int16_t delay, int16_t steps);
    void GlidePointer(CPoint16 delta, int16_t delay, int16_t steps);
    void DragPointerTo(CPoint16 point, int16_t steps, int16_t interval);
    void StartSimulatedDrag(CPoint16 delta, int16_t steps, int16_t interval);
    void SimulateClick();

private:
    // The current module's MouseClick at a point; its deferred action runs
    // after the event the caller is handling.
    static void DeliverClick(CPoint16 point);

    int16_t mSpriteMode = 0;
    int16_t mSimulatedPress = 0;
    int16_t mReleasePending = 0;
    int16_t mCursorId;
    int16_t mBusyCursorId;
    int16_t mDefaultCursor = 2;
    ControlledCursor* mSprite = nullptr;
    CPoint16 mClickPoint{0, 0};
    CPoint16 mDragTarget{0, 0};
    CPoint16 mDragStep{0, 0};
    int32_t mNextStepTick = 0;
    int16_t mStepInterval = 0;
    int16_t mSteps = 0;
    int16_t mStepsDone = 0;
};
