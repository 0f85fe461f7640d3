// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The guided tour of the lab's tools. A hand pointer works the lab as a
// child would, while a voice says what it does: it takes a bulb and a
// battery from the bin, draws wires until the bulb lights, turns and
// flips a switch, takes a wire away, shows the electron balls and the
// schematic view, places the three meters and points at the other
// buttons. A click of the real mouse (or a close of the program) ends it
// at its next check, and the lab comes back exactly as the child left
// it (the bin scrolled as it was too), with undo starting afresh and the
// help line and the mode following the lab's cards as when it was opened.
// A tour that cannot do a step (what it shows is missing from the lab)
// ends there too, and says so once the lab is back.
//
// The whole script runs inside Activate: the pointer motions and waits
// keep the engine running, and the pointer's clicks reach the lab as
// real ones do, so everything reacts as for the child.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/ESoundPlayer.h"

class CircuitBinPart;
class CircuitPartInventory;
class DataWriter;
class EFilmStripUpDownButton;

// The tour's pointer and its first and last narrations.
inline constexpr int16_t kTourPointerCursor = 91;
inline constexpr int16_t kTourFirstNarration = 544;
inline constexpr int16_t kTourSteps = 13;
// The tour's written words (Content/Tour/tour.manifest): 1, it cannot go on.
inline constexpr int16_t kTourTextList = 927;
inline constexpr int16_t kTourCannotGoOn = 1;

class CircuitEditTour : public EDirector {
public:
    // Lets a test look at the lab while the tour runs: when a step's
    // narration starts and once it has ended (before the next step).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void StepStarted(int16_t) {}
        virtual void NarrationEnded(int16_t) {}
    };
    static void SetObserver(Observer* observer);

    explicit CircuitEditTour(EDirector* owner);
    ~CircuitEditTour() override;

    // Saves the lab, clears it for the tour, runs the script, then asks to
    // be removed (which restores the lab).
    void Activate() override;
    // Every sound stops and the lab comes back; the owner is cleared so
    // that the module deletes the tour once it has been popped.
    void Deactivate(int16_t closing) override;

    // The part on top of the supply, brought into view, turned upright and
    // dragged by its centre to the target; null when the bin has no such
    // part left or the part did not land on the board.
    CircuitBinPart* TakeFromBin(const SCircuitPartSignature& signature, CPoint16 target);

    // The step the script reached (1 to 13), and whether it ran to its end.
    int16_t GetStep() const { return mStep; }
    bool RanToEnd() const { return mRanToEnd; }
    // Whether it stopped because it could not do a step (neither a click
    // nor a close stopped it).
    bool CouldNotGoOn() const { return mCouldNotGoOn; }
    // What the last tour did, kept after it has been deleted.
    static int16_t LastStepReached();
    static bool LastRanToEnd();

private:
    void SaveLab();
    void PrepareLab();
    void RunScript();
    void RestoreLab(bool closing);
    void RestoreBinScroll(CircuitPartInventory* bin);
    void SayItCannotGoOn();
    void GiveBackRemovedParts(bool closing);
    bool RunStep(int16_t step);

    // Each action of the script; false once the tour must end (a click of
    // the real mouse waits, the program is closing, or what the action
    // needs is not there).
    bool Check();
    bool MoveTo(CPoint16 point, int16_t delay);
    bool Glide(CPoint16 delta, int16_t delay);
    bool PressDrag(CPoint16 delta, int16_t steps);
    bool DragTo(CPoint16 point, int16_t steps);
    bool Click();
    bool Mode(int16_t mode);
    bool Flash(EFilmStripUpDownButton* button);
    bool Narrate(int16_t step);
    // Engine ticks until no sound plays: 1 as soon as a click of the real
    // mouse waits (it stays queued), 0 when the sounds have ended, on a
    // close, or at the wait's bound.
    int16_t WaitForSounds();
    bool WaitForNarration();
    bool PlaceMeterPart(EAnimation* part, CPoint16 target, int16_t steps);

    int16_t mSavedSchematic = 0;
    int16_t mSavedBallsHidden = 1;
    int16_t mSavedBallMode = 0;
    std::unique_ptr<DataWriter> mSavedBoard;
    CPoint16 mSavedPalette{0, 0};
    int16_t mSavedEditMode = 0;

    // The function each meter channel showed and the bin's category: the
    // tour chooses others.
    std::vector<int16_t> mSavedMeterFunctions;
    int16_t mSavedBinCategory = -1;
    // The first supply the bin showed, which it shows again at the top.
    SCircuitPartSignature mSavedBinTop{};
    bool mSavedBinTopKnown = false;

    ESoundPlayer mNarrator{nullptr};
    EWeakRef<EAnimation> mBulb;
    int16_t mStep = 0;
    bool mRanToEnd = false;
    bool mCouldNotGoOn = false;
    // A click of the real mouse or a close stopped an action.
    bool mInterrupted = false;
    bool mSaved = false;
};
