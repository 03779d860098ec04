// The map document: up to six layers of tile indices, the obstruction and
// zone grids, the record tables and the texts. Accessors never fail loudly:
// an index or cell out of range makes a getter give 0 (or leave its out
// record untouched) and a setter do nothing.
#pragma once

#include "editor/map/map_observer.h"
#include "editor/map/map_records.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr int32_t MaxLayers = 6;
constexpr int32_t kMapZoneCount = 255;
constexpr int32_t kMapMaxEntities = 255;
constexpr int32_t kMapChrNames = 100;
constexpr size_t kMapChrNameSize = 60;
constexpr int32_t kMapMoveScripts = 100;
constexpr size_t kMapMoveScriptSize = 200;
constexpr size_t kMapNameSize = 60;        // tileset and music names
constexpr size_t kMapRenderStringSize = 20;
constexpr int32_t kMapVisibleFlags = 9;    // layers 0..5, obstructions, zones, entities
constexpr int32_t kMapMaxSide = 0xFFFF;    // a layer side is stored in 16 bits

class CReplacingSet;

class CLayerClipboard {
public:
    CLayerClipboard() = default;
    CLayerClipboard(const CLayerClipboard&) = delete;
    CLayerClipboard& operator=(const CLayerClipboard&) = delete;

    // Releases every block; the block size stays.
    void clear();

    bool present(int32_t block) const { return inRange(block) && present_[block]; }
    const uint16_t* block(int32_t block) const { return present(block) ? blocks_[block].get() : nullptr; }
    int32_t blockWidth() const { return blockWidth_; }
    int32_t blockHeight() const { return blockHeight_; }
    bool allLayers() const { return allLayers_; }

private:
    friend class CMap;
    static bool inRange(int32_t block) { return block >= 0 && block < MaxLayers; }

    std::unique_ptr<uint16_t[]> blocks_[MaxLayers];
    bool present_[MaxLayers] = {};
    int32_t blockWidth_ = 0;
    int32_t blockHeight_ = 0;
    bool allLayers_ = false;
};

class CMap {
public:
    CMap();
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap();

    void initDefaults();
    // Trades documents with other, so that a map read or made aside takes
    // this one's place whole. Each map keeps its watcher, which is told that
    // its map was replaced.
    void swap(CMap& other);
    // Keeps the top-left area common to the old and new size; new cells are
    // 0. Sizes are kept to 1..65535 so the map always has a cell. False (and
    // the map unchanged) when the new cells do not fit in memory.
    bool resize(int32_t newWidth, int32_t newHeight);

    // Sets the number of layers (1..6). New layers get the map's size, tile 0
    // everywhere, parallax 1/1 and show; layers beyond the count are dropped.
    // False (and no change) for a count out of range or without memory.
    bool setLayerCount(int32_t count);

    void getLayerInfo(LayerInfo& out, int32_t layer) const;
    // The layer's size is that of its tile array and is not changed here;
    // resize changes it.
    void setLayerInfo(const LayerInfo& info, int32_t layer);

    uint16_t tileAt(int32_t x, int32_t y, int32_t layer) const;
    void setTile(int32_t x, int32_t y, int32_t layer, uint16_t tile);
    // count cells of row y from column x of a plane (0-5 a tile layer, 6 the
    // obstructions, 7 the zones) become value, cut to the plane's edge and
    // stored as the plane's own setter would. One notification for the run.
    void fillCells(int32_t plane, int32_t x, int32_t y, int32_t count, uint16_t value);
    // Every cell of the layer (-1: of every layer) becomes table[cell], the
    // table holding kTileNumbers entries; only the runs that change are
    // told. The number of cells changed.
    static constexpr int32_t kTileNumbers = 65536;
    int64_t remapTiles(int32_t layer, const uint16_t* table);
    uint16_t* layerTiles(int32_t layer);
    const uint16_t* layerTiles(int32_t layer) const;

    bool isVisible(int32_t index) const;
    void setVisible(int32_t index, bool visible);

    bool isObstructed(int32_t x, int32_t y) const;
    void setObstructed(int32_t x, int32_t y, uint8_t flag);
    uint8_t zoneAt(int32_t x, int32_t y) const;
    void setZone(int32_t x, int32_t y, uint8_t zone);

    void getZoneInfo(ZoneInfo& out, int32_t zone) const;
    void setZoneInfo(const ZoneInfo& info, int32_t zone);

    uint8_t entityCount() const { return d_.entityCount; }
    void getEntity(EntityInfo& out, int32_t index) const;
    void setEntity(const EntityInfo& info, int32_t index);
    int32_t entityAt(int32_t x, int32_t y) const;
    // The new entity's index, or -1 when 255 entities exist.
    int32_t addEntity(int32_t x, int32_t y);
    void deleteEntity(int32_t index);

    const char* chrName(int32_t index) const;
    void setChrName(const char* text, int32_t index);
    const char* moveScript(int32_t index) const;
    void setMoveScript(const char* text, int32_t index);
    const char* renderString() const { return d_.renderString; }
    void setRenderString(const char* text);
    const char* musicName() const { return d_.musicName; }
    void setMusicName(const char* text);
    const char* tilesetName() const { return d_.tilesetName; }
    void setTilesetName(const char* text);

    int32_t countUsedZones() const;
    int32_t countUsedChrNames() const;
    int32_t countUsedMoveScripts() const;

    // False, with the clipboard emptied and a log line, when the cells
    // cannot be had in memory.
    bool copyRect(CLayerClipboard& clipboard, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t layer) const;
    bool copyRectVisible(CLayerClipboard& clipboard, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    void paste(const CLayerClipboard& clipboard, int32_t x, int32_t y, int32_t layer);

    // A malformed file is refused with one log line and leaves the map as it
    // was; lastError() then says why.
    bool load(const char* fileName);
    // Writes beside the target and replaces it only when every byte is on
    // disk; false (with one log line) when that fails. With a set, the file
    // is only readied and lands when the set commits.
    bool save(const char* fileName, CReplacingSet* set = nullptr);
    const char* lastError() const { return lastError_.c_str(); }

    // Brackets one mutator's notifications; a tool that calls several
    // mutators holds one too, so that the watcher sees one change.
    class Change {
    public:
        explicit Change(CMapObserver* observer) : observer_(observer)
        {
            if (observer_)
                observer_->mapChangeBegin();
        }
        explicit Change(const CMap& map) : Change(map.observer_) {}
        ~Change()
        {
            if (observer_)
                observer_->mapChangeEnd();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        CMapObserver* observer_;
    };

    // One watcher, told of every change before it is made (null: none). The
    // watcher must outlive the map or be unset first.
    void setObserver(CMapObserver* observer) { observer_ = observer; }
    CMapObserver* observer() const { return observer_; }

    int32_t layerCount() const { return d_.layerCount; }
    int32_t width() const { return d_.width; }
    int32_t height() const { return d_.height; }
    uint16_t headerWordA() const { return d_.headerWordA; }
    uint16_t headerWordB() const { return d_.headerWordB; }
    // For maps brought in from other formats, which carry the two words.
    void setHeaderWords(uint16_t wordA, uint16_t wordB);
    const uint8_t* obstructionGrid() const { return d_.obstruction.get(); }
    const uint8_t* zoneGrid() const { return d_.zones.get(); }

private:
    // Everything a file replaces, so a load can fill a fresh one and take it
    // over only when the whole file was read.
    struct Data {
        LayerInfo layers[MaxLayers];
        std::unique_ptr<uint16_t[]> tiles[MaxLayers];
        int32_t layerCount;
        std::unique_ptr<uint8_t[]> obstruction;
        std::unique_ptr<uint8_t[]> zones;
        char tilesetName[kMapNameSize];
        char musicName[kMapNameSize];
        char renderString[kMapRenderStringSize];
        ZoneInfo zoneInfo[kMapZoneCount];
        char chrNames[kMapChrNames][kMapChrNameSize];
        EntityInfo entities[kMapMaxEntities];
        uint8_t entityCount;
        char moveScripts[kMapMoveScripts][kMapMoveScriptSize];
        uint16_t headerWordA;
        uint16_t headerWordB;
        bool visible[kMapVisibleFlags];
        int32_t width;
        int32_t height;
    };
    friend struct MapFileAccess;
    // The undo history writes back the exact bytes it kept.
    friend struct MapHistoryAccess;
    void notifyCells(int32_t plane, int32_t x, int32_t y, int32_t count) const
    {
        if (observer_)
            observer_->cellsChanging(plane, x, y, count);
    }
    void notifyRecords() const
    {
        if (observer_)
            observer_->recordsChanging();
    }

    bool cellInMap(int32_t x, int32_t y) const;
    bool cellInLayer(int32_t x, int32_t y, int32_t layer) const;
    bool copyInto(CLayerClipboard& clipboard, int32_t block, int32_t layer, int32_t x0, int32_t y0) const;
    void pasteBlock(const CLayerClipboard& clipboard, int32_t block, int32_t layer, int32_t x, int32_t y,
                    bool zeroIsClear);

    Data d_{};
    std::string lastError_;
    CMapObserver* observer_ = nullptr;
};
