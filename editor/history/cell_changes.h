// The cells a step changes: while the step runs, the first value of every
// cell touched; when it ends, runs of the cells whose value differs, with
// their old and new values.
#pragma once

#include "editor/history/edit_op.h"
#include "editor/history/map_access.h"

#include <memory>
#include <vector>

class CCellJournal {
public:
    // count cells of row y from column x of the plane are about to change;
    // cells outside the plane are ignored.
    void touch(const CMap& map, int32_t plane, int32_t x, int32_t y, int32_t count);
    bool empty() const { return !any_; }
    // The change from the first values to the map's current ones, or null
    // when no cell ends up different. The journal is empty afterwards.
    std::unique_ptr<CEditOp> close(const CMap& map);
    // Forgets what was touched (the map was replaced).
    void discard();

private:
    // Cells first touched one after the other, their old values together.
    struct Segment {
        size_t start;
        size_t count;
        size_t valueAt;
    };
    struct Plane {
        std::vector<uint64_t> touched;  // one bit a cell, kept clear between steps
        std::vector<Segment> segments;
        std::vector<uint8_t> old;
    };
    void clearMarks(Plane& p);

    Plane planes_[kPlaneCount];
    bool any_ = false;
};
