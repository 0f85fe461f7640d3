#pragma once
// The electricity lab's module object: the single place where every key,
// click and tick of the lab enters. It owns the Stop button, the help
// line and the help bubbles, and the circuit builder, and starts free
// building. After every key or click the lab handles, the current board
// takes an undo point and solves at once, so every change shows in the
// simulation without waiting for the analyzer's next run.
#include <cstdint>
#include <memory>

#include "Visual/EObjectCORE.h"

class CircuitBoard;
class CircuitBuilder;
class EHelpMessageDisplay;
class FactBookButton;
class OvMouseOverHelp;
class IdeasButton;
class QuickReferenceButton;
class StopButton;

// The lab's plain and busy pointers.
inline constexpr int16_t kLabArrowCursor = 200;
inline constexpr int16_t kLabBusyCursor = 201;
// Where the lab's work area starts, and the first board layer.
inline constexpr CPoint16 kWorkAreaOrigin{168, 3};
inline constexpr int16_t kFirstBoardLayer = 100;

class ElectricityModule : public EObjectCORE {
public:
    explicit ElectricityModule(ModuleJumpTable* descriptor);
    // The builder (boards, bin, palette) first, then the help, then the Stop
    // button.
    ~ElectricityModule() override;

    // The top director's key; one it does not take goes to the board, and
    // a key the board takes is committed and solved.
    int16_t Key(int16_t key, int16_t modifiers) override;
    // Every click is followed by a solution; a handled one commits first.
    int16_t MouseClick(CPoint16 point) override;
    int16_t SpriteClick(CCorAnim* animation, int16_t value) override;
    // The Stop button comes back up.
    void QueryExit() override;

    static ElectricityModule* GetInstance();
    CircuitBuilder* GetBuilder() const { return mBuilder.get(); }
    StopButton* GetStopButton() const { return mStopButton.get(); }
    FactBookButton* GetFactBookButton() const { return mFactBookButton.get(); }
    IdeasButton* GetIdeasButton() const { return mIdeasButton.get(); }
    QuickReferenceButton* GetQuickReferenceButton() const { return mQuickReferenceButton.get(); }
    OvMouseOverHelp* GetMouseOverHelp() const { return mMouseOverHelp.get(); }
    EHelpMessageDisplay* GetHelpDisplay() const { return mHelpDisplay.get(); }

private:
    // Null while the lab has no board.
    CircuitBoard* CurrentBoard() const;
    void CommitAndSolve(bool commit);

    int16_t mOldArrow = 0;
    int16_t mOldBusy = 0;
    std::unique_ptr<StopButton> mStopButton;
    std::unique_ptr<QuickReferenceButton> mQuickReferenceButton;
    std::unique_ptr<FactBookButton> mFactBookButton;
    std::unique_ptr<IdeasButton> mIdeasButton;
    std::unique_ptr<OvMouseOverHelp> mMouseOverHelp;
    std::unique_ptr<EHelpMessageDisplay> mHelpDisplay;
    std::unique_ptr<CircuitBuilder> mBuilder;
};

// Entry 0 of the lab's module descriptor: the lab's module object on the
// current module's descriptor.
void CreateElectricityModule();
