// The map's records and shape in the history: the record tables kept at the
// first record change of a step and compared when it ends; a resize and a
// layer-count change with every cell they drop.
#pragma once

#include "editor/history/edit_op.h"

#include <memory>
#include <vector>

class CMap;

class CRecordJournal {
public:
    // A record is about to change: the first call of a step keeps the tables.
    void touch(CMap& map);
    bool empty() const { return !active_; }
    // The byte ranges that differ from the kept tables, or null.
    std::unique_ptr<CEditOp> close(CMap& map);
    void discard();

private:
    std::vector<uint8_t> before_;
    bool active_ = false;
};

// The map is about to get this size / this many layers. out stays null when
// the change leaves the map as it is; false when the cells it drops could not
// be kept (no memory).
bool recordResize(CMap& map, int32_t width, int32_t height, std::unique_ptr<CEditOp>& out);
bool recordLayerCount(CMap& map, int32_t count, std::unique_ptr<CEditOp>& out);
