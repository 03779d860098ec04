/*
 * Records tile repaints, insertions and deletions as operations that can be undone. For repaints,
 * the journal keeps a tile's bytes before its first write and on closing pairs them with the
 * current bytes, dropping tiles that ended up the same. An insertion or deletion is one operation
 * run in either direction, carrying pixels only for a deleted tile. Tiles are identified by
 * position, so a journal must be closed before an insertion or deletion shifts the indexes it
 * holds.
 */
#include "editor/history/tile_changes.h"

#include "editor/history/edit_history.h"
#include "editor/tileset/tileset.h"

#include <cstring>
#include <utility>

namespace {

// Writes the bytes over tile index; false when the tileset has no such tile
// of that size.
bool writeTile(CTileset& tileset, int32_t index, const std::vector<uint8_t>& bytes)
{
    if (index < 0 || index >= tileset.tileCount() || bytes.size() != tileset.tileBytes())
        return false;
    uint8_t* target = tileset.tilePixels(index);
    if (!target)
        return false;
    std::memcpy(target, bytes.data(), bytes.size());
    return true;
}

class CTilePaintChange final : public CEditOp {
public:
    struct Tile {
        int32_t index;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    explicit CTilePaintChange(std::vector<Tile> tiles) : tiles_(std::move(tiles)) {}

    bool undo(CMap&, CTileset& tileset) override
    {
        // The journal lists each tile once, so the order of writing does not matter and undo needs
        // no reverse pass.
        for (const Tile& t : tiles_)
            if (!writeTile(tileset, t.index, t.before))
                return false;
        return true;
    }
    bool redo(CMap&, CTileset& tileset) override
    {
        for (const Tile& t : tiles_)
            if (!writeTile(tileset, t.index, t.after))
                return false;
        return true;
    }
    size_t bytes() const override
    {
        size_t n = sizeof *this + tiles_.capacity() * sizeof(Tile);
        for (const Tile& t : tiles_)
            n += t.before.capacity() + t.after.capacity();
        return n;
    }
    uint32_t changes() const override { return kChangeTileset; }

private:
    std::vector<Tile> tiles_;
};

// Inserting and deleting are each other's undo; a deleted tile's bytes come
// back with it.
class CTileCountChange final : public CEditOp {
public:
    CTileCountChange(bool insert, int32_t index, std::vector<uint8_t> deleted)
        : insert_(insert), index_(index), deleted_(std::move(deleted))
    {
    }
    bool undo(CMap&, CTileset& tileset) override { return insert_ ? remove(tileset) : add(tileset); }
    bool redo(CMap&, CTileset& tileset) override { return insert_ ? add(tileset) : remove(tileset); }
    size_t bytes() const override { return sizeof *this + deleted_.capacity(); }
    uint32_t changes() const override { return kChangeTileset; }

private:
    bool add(CTileset& tileset) const
    {
        const int32_t count = tileset.tileCount();
        // An index equal to the count is allowed and appends the tile.
        if (index_ > count)
            return false;
        tileset.insertTile(index_);
        // Success is judged by the count having grown by exactly one.
        if (tileset.tileCount() != count + 1)
            return false;
        // A redone insertion keeps the tile as insertTile made it; only an undone deletion has
        // pixels to write back.
        return insert_ || writeTile(tileset, index_, deleted_);
    }
    bool remove(CTileset& tileset) const
    {
        const int32_t count = tileset.tileCount();
        if (index_ >= count)
            return false;
        tileset.deleteTile(index_);
        return tileset.tileCount() == count - 1;
    }

    bool insert_;
    int32_t index_;
    std::vector<uint8_t> deleted_;
};

std::vector<uint8_t> tileBytes(const CTileset& tileset, int32_t index)
{
    const uint8_t* at = tileset.tilePixels(index);
    if (!at)
        return {};
    return std::vector<uint8_t>(at, at + tileset.tileBytes());
}

}  // namespace

void CTileJournal::changing(const CTileset& tileset, int32_t index)
{
    // The first copy wins, so several strokes on one tile in a step undo to its state before the
    // first of them.
    for (const Pending& p : pending_)
        if (p.index == index)
            return;
    pending_.push_back({index, tileBytes(tileset, index)});
}

std::unique_ptr<CEditOp> CTileJournal::close(const CTileset& tileset)
{
    std::vector<CTilePaintChange::Tile> tiles;
    for (Pending& p : pending_) {
        std::vector<uint8_t> after = tileBytes(tileset, p.index);
        // Empty bytes mean the tile has no pixels to read now, and such a tile is left out along
        // with unchanged ones.
        if (after.size() == p.before.size() && !after.empty() && after != p.before)
            tiles.push_back({p.index, std::move(p.before), std::move(after)});
    }
    pending_.clear();
    if (tiles.empty())
        return nullptr;
    return std::make_unique<CTilePaintChange>(std::move(tiles));
}

std::unique_ptr<CEditOp> recordTileInsert(const CTileset&, int32_t index)
{
    return std::make_unique<CTileCountChange>(true, index, std::vector<uint8_t>{});
}

std::unique_ptr<CEditOp> recordTileDelete(const CTileset& tileset, int32_t index)
{
    // The pixels are copied here, so this must run before the tile is deleted.
    return std::make_unique<CTileCountChange>(false, index, tileBytes(tileset, index));
}
