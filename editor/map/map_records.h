// The records of a map. Their bytes are also their file form (the layer
// record adds two padding bytes in the file), so tables are read and written
// whole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Multi-byte fields such as width lie in the file with the low byte first, and no code here swaps
// them. On a big-endian machine a width of 20 would read as 5120, so such a build stops at this
// line.
static_assert(std::endian::native == std::endian::little, "map records are stored in file byte order");

// The record takes 10 bytes in memory and 12 in the file. Record 1 of a table therefore starts at
// byte 10 here but at byte 12 there, so an array of these cannot be laid over the file's table in
// one copy.
struct LayerInfo {
    int8_t parallaxMultX;
    int8_t parallaxDivX;
    int8_t parallaxMultY;
    int8_t parallaxDivY;
    uint16_t width;
    uint16_t height;
    uint8_t transMode;
    uint8_t hline;
};
static_assert(sizeof(LayerInfo) == 10);
static_assert(offsetof(LayerInfo, width) == 4 && offsetof(LayerInfo, height) == 6);
static_assert(offsetof(LayerInfo, transMode) == 8 && offsetof(LayerInfo, hline) == 9);

struct ZoneInfo {
    char description[40];
    uint16_t script;
    uint16_t chance;
    uint16_t delay;
    uint16_t adjacentActivation;
    uint16_t entityScript;
};
// These checks pin the file layout: 40 bytes of text and five 16-bit numbers make 50. A field that
// is added, widened or moved shifts the ones after it and fails here, before a file can be
// misread.
static_assert(sizeof(ZoneInfo) == 50);
static_assert(offsetof(ZoneInfo, script) == 40 && offsetof(ZoneInfo, chance) == 42);
static_assert(offsetof(ZoneInfo, delay) == 44 && offsetof(ZoneInfo, adjacentActivation) == 46);
static_assert(offsetof(ZoneInfo, entityScript) == 48);

// Reserved bytes are kept as they come from a file.
struct EntityInfo {
    int32_t posX;
    int32_t posY;
    uint16_t tileX;
    uint16_t tileY;
    // The number in a reserved field's name is its byte offset: posX, posY, tileX and tileY fill
    // bytes 0 to 11, so this one starts at 12 and chrIndex follows at 17.
    uint8_t reserved12[5];
    uint8_t chrIndex;
    uint8_t reserved18;
    uint8_t isObstructedFlag;
    uint8_t obstructs;
    uint8_t speed;
    uint8_t reserved22[12];
    uint8_t movePattern;
    uint8_t movementScript;
    uint8_t reserved36[2];
    uint16_t steps;
    uint16_t delay;
    uint8_t reserved42[6];
    uint16_t wanderX1;
    uint16_t wanderY1;
    uint8_t reserved52[2];
    uint16_t wanderX2;
    uint16_t wanderY2;
    uint8_t reserved58[2];
    uint32_t activationScript;
    uint8_t reserved64[16];
    char name[20];
};
static_assert(sizeof(EntityInfo) == 100);
static_assert(offsetof(EntityInfo, posY) == 4 && offsetof(EntityInfo, tileX) == 8);
static_assert(offsetof(EntityInfo, tileY) == 10 && offsetof(EntityInfo, chrIndex) == 17);
static_assert(offsetof(EntityInfo, isObstructedFlag) == 19 && offsetof(EntityInfo, obstructs) == 20);
static_assert(offsetof(EntityInfo, speed) == 21 && offsetof(EntityInfo, movePattern) == 34);
static_assert(offsetof(EntityInfo, movementScript) == 35 && offsetof(EntityInfo, steps) == 38);
static_assert(offsetof(EntityInfo, delay) == 40 && offsetof(EntityInfo, wanderX1) == 48);
static_assert(offsetof(EntityInfo, wanderY1) == 50 && offsetof(EntityInfo, wanderX2) == 54);
static_assert(offsetof(EntityInfo, wanderY2) == 56 && offsetof(EntityInfo, activationScript) == 60);
static_assert(offsetof(EntityInfo, name) == 80);

// Move patterns of EntityInfo::movePattern.
enum : uint8_t {
    // These numbers are stored in the movePattern byte of map files, so an existing one must keep
    // its value.
    kMoveStopped = 0,
    kMoveWander = 1,
    kMoveWanderZone = 2,
    kMoveWanderRect = 3,
    kMoveScripted = 4,
};
