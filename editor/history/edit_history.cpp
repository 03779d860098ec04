/*
 * Keeps the undo and redo history of a map and a tileset by observing both. The documents announce
 * each change before making it; journals and finished operations gather in State until the
 * outermost end() turns them into one Step. push() then cuts off the redo branch, appends the step
 * and trims the history to its byte budget. move() replays a step's operations backwards or
 * forwards with the observer muted. Whether a document is modified comes from comparing the
 * current position with that of its last save, counting only the steps that touched that document.
 */
#include "editor/history/edit_history.h"

#include "common/log.h"
#include "editor/history/cell_changes.h"
#include "editor/history/edit_op.h"
#include "editor/history/map_changes.h"
#include "editor/history/tile_changes.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"

#include <algorithm>
#include <deque>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kMapChanges = kChangeCells | kChangeRecords | kChangeMapShape;

struct Step {
    // In the order they happened; undo runs them from the back.
    std::vector<std::unique_ptr<CEditOp>> ops;
    // Fixed when the step is made, so exactly what was added to held is taken off when the step
    // goes.
    size_t bytes = 0;
    uint32_t changes = 0;
    // How many steps since the history began, this one excluded, touched
    // the map and the tileset: "changed since saved" is then a difference.
    size_t mapBefore = 0;
    size_t tilesetBefore = 0;
};

// Where a document was last saved, as a position in the history.
struct CleanMark {
    size_t position = 0;
    bool lost = false;    // the saved state left the history (dropped or overwritten)
    bool forced = false;  // differs from its file whatever the steps say
};

}  // namespace

// The history watches the documents itself; a step under construction is
// the journals of the cells, records and tiles touched so far, plus the
// finished changes in the order they happened.
struct CEditHistory::State final : CMapObserver, CTilesetObserver {
    CMap* map = nullptr;
    CTileset* tileset = nullptr;
    // Open begin() calls; the step is finished when this returns to 0.
    int32_t depth = 0;
    // Set while undo or redo writes to the documents, so that their notifications are not recorded
    // as new edits.
    bool muted = false;
    bool unrecorded = false;  // a change of this step could not be kept
    std::vector<std::unique_ptr<CEditOp>> building;
    CCellJournal cells;
    CRecordJournal records;
    CTileJournal tiles;

    std::deque<Step> steps;
    // Positions count from the start of the history, not from the front of the deque, and base <=
    // position <= base + steps.size() holds. With base 3, five steps and position 6, steps 3 to 5
    // are applied and 6 and 7 can be redone.
    size_t base = 0;      // position of steps.front()
    size_t position = 0;  // steps before it are applied
    size_t held = 0;
    size_t budget = kByteBudget;
    CleanMark mapMark;
    CleanMark tilesetMark;
    std::function<void()> listener;

    void notify() const
    {
        if (listener)
            listener();
    }

    void begin() { ++depth; }

    void end()
    {
        // An end without a begin is ignored; depth must not go below 0, or later steps would never
        // finish.
        if (depth == 0)
            return;
        if (--depth == 0)
            finish();
    }

    void add(std::unique_ptr<CEditOp> op)
    {
        if (op)
            building.push_back(std::move(op));
    }

    // Turns the open journals into operations. Besides the end of a step, this runs before a
    // resize or a new layer count, so cell changes made earlier stay ahead of it in building.
    void closeMap()
    {
        if (map && !cells.empty())
            add(cells.close(*map));
        if (map && !records.empty())
            add(records.close(*map));
    }

    void closeTiles()
    {
        if (tileset && !tiles.empty())
            add(tiles.close(*tileset));
    }

    void discardBuilding()
    {
        building.clear();
        cells.discard();
        records.discard();
        tiles.discard();
    }

    // Runs a piece of bookkeeping; a step that runs out of memory is given
    // up rather than let the failure reach the document's mutator.
    template <typename Work>
    void guarded(Work work)
    {
        try {
            work();
        } catch (const std::bad_alloc&) {
            // The flag waits for finish(), which runs when the outermost step ends, so the
            // document's own change goes on undisturbed.
            unrecorded = true;
        }
    }

    // Ends the step: closes the journals, sums up the operations and hands them to push().
    void finish()
    {
        guarded([this] {
            closeMap();
            closeTiles();
        });
        // With a gap in this step, the older steps no longer match the documents' state, so they
        // cannot be kept either.
        if (unrecorded) {
            unrecorded = false;
            discardBuilding();
            logWrite("An edit could not be kept for undo; the history is emptied");
            forget();
            return;
        }
        // Nothing changed, so no step is added and the redo branch survives.
        if (building.empty())
            return;
        Step step;
        step.ops = std::move(building);
        building.clear();
        step.bytes = sizeof step + step.ops.capacity() * sizeof step.ops[0];
        for (const auto& op : step.ops) {
            step.bytes += op->bytes();
            step.changes |= op->changes();
        }
        // Storing the step can run out of memory as well, and then ends the same way as a failed
        // recording.
        guarded([&] { push(std::move(step)); });
        if (unrecorded) {
            unrecorded = false;
            logWrite("An edit could not be kept for undo; the history is emptied");
            forget();
        }
    }

    static bool touches(const Step& step, bool mapSide)
    {
        return (step.changes & (mapSide ? kMapChanges : kChangeTileset)) != 0;
    }

    void push(Step step)
    {
        // A new step ends the redo branch, and with it a save made there.
        while (base + steps.size() > position) {
            held -= steps.back().bytes;
            steps.pop_back();
        }
        // A save made at position 8 can no longer be reached by redo once the end is back at 6. A
        // save at the current position or before it stays valid.
        for (CleanMark* mark : {&mapMark, &tilesetMark})
            if (mark->position > position)
                mark->lost = true;
        // Taken before the step is appended, so that the counts leave it out.
        step.mapBefore = touchedBefore(position, true);
        step.tilesetBefore = touchedBefore(position, false);
        held += step.bytes;
        steps.push_back(std::move(step));
        ++position;
        // Runs after position has moved, so the new step counts as applied and is the one that
        // stays even when it alone exceeds the budget.
        trim();
        notify();
    }

    // The oldest steps go while the budget is exceeded, then the farthest
    // steps to redo; one step always stays.
    void trim()
    {
        while (held > budget && steps.size() > 1 && position > base) {
            const Step& oldest = steps.front();
            // The saved state lies before the step being dropped, so undo cannot return to it. If
            // the step touched only the other document, the mark stays good: modified() lifts it
            // to the new base.
            if (mapMark.position <= base && touches(oldest, true))
                mapMark.lost = true;
            if (tilesetMark.position <= base && touches(oldest, false))
                tilesetMark.lost = true;
            held -= oldest.bytes;
            steps.pop_front();
            ++base;
        }
        while (held > budget && steps.size() > 1 && base + steps.size() > position) {
            for (CleanMark* mark : {&mapMark, &tilesetMark})
                if (mark->position >= base + steps.size())
                    mark->lost = true;
            held -= steps.back().bytes;
            steps.pop_back();
        }
    }

    // Steps touching the document before position k (base <= k <= end).
    size_t touchedBefore(size_t k, bool mapSide) const
    {
        if (steps.empty())
            return 0;
        // A step knows the count before itself. At the very end there is no such step, so the last
        // one's count is used, plus 1 if it touched the document itself.
        if (k - base < steps.size()) {
            const Step& s = steps[k - base];
            return mapSide ? s.mapBefore : s.tilesetBefore;
        }
        const Step& last = steps.back();
        return (mapSide ? last.mapBefore : last.tilesetBefore) + (touches(last, mapSide) ? 1 : 0);
    }

    bool modified(const CleanMark& mark, bool mapSide) const
    {
        if (mark.forced || mark.lost)
            return true;
        const size_t end = base + steps.size();
        // Taking the smaller and the larger position makes undoing past a save count like editing
        // after it. With the map saved at 2 and the position at 5, three steps that only repaint
        // tiles give equal counts, and the map is unmodified.
        const size_t from = std::clamp(std::min(mark.position, position), base, end);
        const size_t to = std::clamp(std::max(mark.position, position), base, end);
        return touchedBefore(to, mapSide) != touchedBefore(from, mapSide);
    }

    // Everything recorded is gone; what differed from the files still does.
    void reset(bool mapForced, bool tilesetForced)
    {
        steps.clear();
        base = position = held = 0;
        mapMark = {0, false, mapForced};
        tilesetMark = {0, false, tilesetForced};
    }

    // The history can no longer tell the documents' state: both count as
    // changed until saved.
    void forget()
    {
        reset(true, true);
        notify();
    }

    // Called when one document is exchanged as a whole. Its recorded steps no longer apply, and
    // since steps can mix both documents the whole history goes. depth is left alone, so a step
    // open at this moment still meets its end.
    void replaced(bool mapSide)
    {
        if (muted)
            return;
        // The other document keeps its changes, even though their steps go.
        const bool otherPending = mapSide ? !tiles.empty() : (!cells.empty() || !records.empty());
        bool otherInStep = otherPending;
        for (const auto& op : building)
            otherInStep = otherInStep || (op->changes() & (mapSide ? kChangeTileset : kMapChanges)) != 0;
        // Must be worked out before the discard and the reset below, which erase the journals,
        // steps and marks it is read from.
        const bool other = otherInStep || modified(mapSide ? tilesetMark : mapMark, !mapSide);
        discardBuilding();
        unrecorded = false;
        // The replaced document starts clean; the other is forced to modified if it had unsaved
        // changes.
        reset(mapSide ? false : other, mapSide ? other : false);
        notify();
    }

    // CMapObserver
    void mapChangeBegin() override
    {
        if (!muted)
            begin();
    }
    void mapChangeEnd() override
    {
        if (!muted)
            end();
    }
    // Comes before the cells are written, because touch() reads their old values from the map.
    void cellsChanging(int32_t plane, int32_t x, int32_t y, int32_t count) override
    {
        if (!muted && map)
            guarded([&] { cells.touch(*map, plane, x, y, count); });
    }
    void recordsChanging() override
    {
        if (!muted && map)
            guarded([&] { records.touch(*map); });
    }
    void mapResizing(int32_t width, int32_t height) override
    {
        if (muted || !map)
            return;
        guarded([&] {
            // Recorded cells are numbered by the map's present size, so they are closed first.
            // Undo then takes back the resize before it puts those cells back.
            closeMap();
            std::unique_ptr<CEditOp> op;
            // A resize that cannot be recorded makes finish() empty the history, as running out of
            // memory does.
            if (!recordResize(*map, width, height, op))
                unrecorded = true;
            add(std::move(op));
        });
    }
    void layerCountChanging(int32_t count) override
    {
        if (muted || !map)
            return;
        guarded([&] {
            closeMap();
            std::unique_ptr<CEditOp> op;
            if (!recordLayerCount(*map, count, op))
                unrecorded = true;
            add(std::move(op));
        });
    }
    void mapReplaced() override { replaced(true); }

    // CTilesetObserver
    void tilesetChangeBegin() override
    {
        if (!muted)
            begin();
    }
    void tilesetChangeEnd() override
    {
        if (!muted)
            end();
    }
    void tileChanging(int32_t index) override
    {
        if (muted || !tileset)
            return;
        guarded([&] { tiles.changing(*tileset, index); });
    }
    void tileInserting(int32_t index) override
    {
        if (muted || !tileset)
            return;
        guarded([&] {
            // Inserting shifts tile numbers, so repaints made so far become an operation of their
            // own ahead of the insertion; undo then removes the tile first.
            closeTiles();
            add(recordTileInsert(*tileset, index));
        });
    }
    void tileDeleting(int32_t index) override
    {
        if (muted || !tileset)
            return;
        guarded([&] {
            closeTiles();
            add(recordTileDelete(*tileset, index));
        });
    }
    void tilesetReplaced() override { replaced(false); }

    // Undo (back) or redo of the step at index; false when nothing moved.
    bool move(bool back, uint32_t& changed)
    {
        changed = kChangeNone;
        if (depth > 0 || !map || !tileset)
            return false;
        if (back ? position == base : position == base + steps.size())
            return false;
        // With base 3 and position 6, undo takes steps[2] and redo takes steps[3].
        Step& step = steps[(back ? position - 1 : position) - base];
        changed = step.changes;
        bool ok = true;
        muted = true;
        if (back) {
            // Backwards, because each operation was recorded on the state left by the ones before
            // it.
            for (auto op = step.ops.rbegin(); ok && op != step.ops.rend(); ++op)
                ok = (*op)->undo(*map, *tileset);
        } else {
            for (auto op = step.ops.begin(); ok && op != step.ops.end(); ++op)
                ok = (*op)->redo(*map, *tileset);
        }
        muted = false;
        // Some operations may already have been applied, so the result is true with every kind of
        // change flagged: the caller has to rebuild all it shows, and both documents count as
        // modified.
        if (!ok) {
            logWrite("The documents could not be put back (%s); the history is emptied", back ? "undo" : "redo");
            changed = kChangeCells | kMapChanges | kChangeTileset;
            forget();
            return true;
        }
        if (back)
            --position;
        else
            ++position;
        notify();
        return true;
    }
};

CEditHistory::CEditHistory() : s_(std::make_unique<State>()) {}

// The documents hold a plain pointer to the State, which has to be withdrawn before it is freed.
// They must therefore still exist here, unless detach() was called earlier.
CEditHistory::~CEditHistory()
{
    detach();
}

// Releases the documents watched before, so one history has at most one map and one tileset.
void CEditHistory::attach(CMap& map, CTileset& tileset)
{
    detach();
    s_->map = &map;
    s_->tileset = &tileset;
    map.setObserver(s_.get());
    tileset.setObserver(s_.get());
    clear();
}

void CEditHistory::detach()
{
    // Another observer may have been set since, and it is left in place. State has two observer
    // bases at different addresses, hence the cast to the one each document knows.
    if (s_->map && s_->map->observer() == static_cast<CMapObserver*>(s_.get()))
        s_->map->setObserver(nullptr);
    if (s_->tileset && s_->tileset->observer() == static_cast<CTilesetObserver*>(s_.get()))
        s_->tileset->setObserver(nullptr);
    s_->map = nullptr;
    s_->tileset = nullptr;
}

void CEditHistory::beginStep() { s_->begin(); }
void CEditHistory::endStep() { s_->end(); }

bool CEditHistory::inStep() const
{
    return s_->depth > 0;
}

bool CEditHistory::canUndo() const
{
    return s_->position > s_->base;
}

bool CEditHistory::canRedo() const
{
    return s_->position < s_->base + s_->steps.size();
}

bool CEditHistory::undo(uint32_t& changed) { return s_->move(true, changed); }
bool CEditHistory::redo(uint32_t& changed) { return s_->move(false, changed); }

bool CEditHistory::mapModified() const
{
    return s_->modified(s_->mapMark, true);
}

bool CEditHistory::tilesetModified() const
{
    return s_->modified(s_->tilesetMark, false);
}

// A fresh mark also clears lost and forced, so the document is clean at this position whatever
// happened before.
void CEditHistory::markSaved(bool map, bool tileset)
{
    if (map)
        s_->mapMark = {s_->position, false, false};
    if (tileset)
        s_->tilesetMark = {s_->position, false, false};
    s_->notify();
}

// Sets only the forced flag, so neither undo nor redo can make the documents look clean.
void CEditHistory::markModified()
{
    s_->mapMark.forced = true;
    s_->tilesetMark.forced = true;
    s_->notify();
}

// Also drops what an open step has gathered, but not its depth, so the pending endStep() still
// balances.
void CEditHistory::clear()
{
    s_->discardBuilding();
    s_->unrecorded = false;
    s_->reset(false, false);
    s_->notify();
}

size_t CEditHistory::stepCount() const
{
    return s_->steps.size();
}

size_t CEditHistory::bytesHeld() const
{
    return s_->held;
}

void CEditHistory::setByteBudget(size_t bytes)
{
    s_->budget = bytes;
    // A smaller budget takes effect at once; a larger one brings no dropped steps back.
    s_->trim();
    s_->notify();
}

void CEditHistory::setListener(std::function<void()> listener) { s_->listener = std::move(listener); }
