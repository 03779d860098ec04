// One recorded change inside a step: it can put the documents back as they
// were before it, and forward again, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

class CMap;
class CTileset;

class CEditOp {
public:
    virtual ~CEditOp() = default;
    // False when the documents could not be put back (no memory, or they
    // are not in the state this change left); the history then gives up.
    virtual bool undo(CMap& map, CTileset& tileset) = 0;
    virtual bool redo(CMap& map, CTileset& tileset) = 0;
    // What the change holds in memory, counted against the history's budget.
    virtual size_t bytes() const = 0;
    // EditChange flags of what an undo or redo of it touches.
    virtual uint32_t changes() const = 0;
};
