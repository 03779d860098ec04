// Map files written byte by byte for the reader's tests, with an encoding
// of our own (every cell its own item), independent of the map writer.
#pragma once

#include "editor/map/map_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace map_fixture {

struct Layer {
    int8_t multX = 1, divX = 1, multY = 1, divY = 1;
    uint16_t width = 0, height = 0;
    uint8_t transMode = 0, hline = 0;
    std::vector<uint16_t> cells;  // width * height
};

struct MapPlan {
    std::string tileset = "demo.tix";
    std::string music;
    std::string render = "1E";
    uint16_t wordA = 0, wordB = 0;
    std::vector<Layer> layers;
    std::vector<uint8_t> obstruction;  // layer 0's cells
    std::vector<uint8_t> zones;
    std::vector<ZoneInfo> zoneRecords;
    std::vector<std::string> chrNames;
    std::vector<EntityInfo> entities;  // posX/posY as stored in the file
    std::vector<std::string> scripts;
};

// A map of `layerCount` layers of w x h with every kind of content.
MapPlan samplePlan(int layerCount, uint16_t w, uint16_t h, uint32_t seed);

// Byte offsets of the file's parts, so tests can damage one of them.
struct Offsets {
    size_t layerCount = 0;
    size_t firstLayerRecord = 0;
    size_t firstLayerBlock = 0;
    size_t zoneCount = 0;
    size_t chrCount = 0;
    size_t entityCount = 0;
    size_t scriptCount = 0;
    size_t endWord = 0;
};

std::vector<uint8_t> buildMapFile(const MapPlan& plan, Offsets* offsets = nullptr);

void putU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

}  // namespace map_fixture
