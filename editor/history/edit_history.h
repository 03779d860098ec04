// The undo history of the map and the tileset. The history watches both
// documents: every change they make between beginStep and endStep becomes
// one step, stored as what changed (cell runs, the records before and after,
// the tiles before and after), never as a copy of a document. "Changed since
// saved" is the history's position against the position of the last save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CMap;
class CTileset;

// What an undo or redo touched, so the editor knows what to rebuild.
enum EditChange : uint32_t {
    kChangeNone = 0,
    kChangeCells = 1u << 0,     // tile, obstruction or zone cells
    kChangeRecords = 1u << 1,   // records and texts of the map
    kChangeMapShape = 1u << 2,  // the map's size or layer count
    kChangeTileset = 1u << 3,   // tiles inserted, deleted or repainted
};

class CEditHistory {
public:
    // At least this many steps are kept, or this many bytes, whichever comes
    // first; the oldest steps go.
    static constexpr size_t kMinSteps = 100;
    static constexpr size_t kByteBudget = size_t{256} << 20;

    CEditHistory();
    ~CEditHistory();
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;

    // Watches the two documents until detach or destruction. Attaching
    // empties the history and makes the documents clean.
    void attach(CMap& map, CTileset& tileset);
    void detach();

    // One user action: every change between the two calls is one step.
    // Nested pairs join the outer step; a step that changed nothing is
    // dropped. A change made outside any pair is a step of its own.
    void beginStep();
    void endStep();
    bool inStep() const;

    bool canUndo() const;
    bool canRedo() const;
    // False when there is nothing to undo or redo; changed gets EditChange
    // flags of what the step touched.
    bool undo(uint32_t& changed);
    bool redo(uint32_t& changed);

    // Whether the map or the tileset differs from its file.
    bool mapModified() const;
    bool tilesetModified() const;
    bool modified() const { return mapModified() || tilesetModified(); }
    // The documents were written: the current position is clean for each one
    // saved.
    void markSaved(bool map = true, bool tileset = true);
    // The documents differ from their files although no step says so (a
    // recovered document); clean again only after the next save.
    void markModified();
    // Open and New: no steps, both documents clean.
    void clear();

    size_t stepCount() const;
    // What the steps hold in memory, as counted against the budget.
    size_t bytesHeld() const;
    // Another budget than kByteBudget (the oldest steps go at once when the
    // steps already hold more).
    void setByteBudget(size_t bytes);

    // Called after every change of the history's state: a step added, an
    // undo or redo, a save marked, the history cleared.
    void setListener(std::function<void()> listener);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Brackets one user action on the history for the lifetime of the object.
class CEditStep {
public:
    explicit CEditStep(CEditHistory& history) : history_(history) { history_.beginStep(); }
    ~CEditStep() { history_.endStep(); }
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;

private:
    CEditHistory& history_;
};
