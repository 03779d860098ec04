// The tileset's changes in the history: tiles repainted (their bytes before
// and after), tiles inserted and deleted (where, and a deleted tile's bytes).
#pragma once

#include "editor/history/edit_op.h"

#include <memory>
#include <vector>

class CTileset;

class CTileJournal {
public:
    // Tile index is about to be written: its bytes are kept the first time.
    void changing(const CTileset& tileset, int32_t index);
    bool empty() const { return pending_.empty(); }
    // The repainted tiles that now differ, or null.
    std::unique_ptr<CEditOp> close(const CTileset& tileset);
    void discard() { pending_.clear(); }

private:
    struct Pending {
        int32_t index;
        std::vector<uint8_t> before;
    };
    std::vector<Pending> pending_;
};

// A tile is about to be inserted at / deleted from index.
std::unique_ptr<CEditOp> recordTileInsert(const CTileset& tileset, int32_t index);
std::unique_ptr<CEditOp> recordTileDelete(const CTileset& tileset, int32_t index);
