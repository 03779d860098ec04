// When the open document's recovery set is written and when it goes. The
// editor calls tick often (on a timer); a set is written when the documents
// changed since the last write, still differ from their files, the user is
// not in the middle of an action and the interval since the last write has
// passed. Once the documents are clean again (saved, or replaced after the
// user let the changes go), the set goes.
#pragma once

#include "editor/recovery/recovery_store.h"

#include <cstdint>
#include <string>

class CMap;
class CTileset;

class CRecoveryKeeper {
public:
    static constexpr int64_t kDefaultIntervalMs = 30000;

    // Without a folder nothing is written until useFolder names one.
    CRecoveryKeeper() = default;
    explicit CRecoveryKeeper(std::string folder);
    ~CRecoveryKeeper();
    CRecoveryKeeper(const CRecoveryKeeper&) = delete;
    CRecoveryKeeper& operator=(const CRecoveryKeeper&) = delete;

    void useFolder(std::string folder);
    CRecoveryStore& store() { return store_; }
    void setInterval(int64_t milliseconds) { intervalMs_ = milliseconds; }
    int64_t interval() const { return intervalMs_; }

    // Something in the documents changed.
    void documentChanged() { pending_ = true; }

    // originalMap and originalTileset are absolute (originalMap empty for an
    // untitled map); nowMs is a steady clock. True when a set was written.
    bool tick(CMap& map, const CTileset& tileset, const std::string& originalMap, const std::string& originalTileset,
              bool modified, bool busy, int64_t nowMs);

    // The documents on screen are the recovered set `key`: it is this
    // process's set from now on, removed or rewritten like one it wrote.
    void adopt(const std::string& key);
    // The documents were saved, or the program ends cleanly: the set goes.
    void discard();

    // The key of the set this process keeps on disk; empty for none.
    const std::string& ownKey() const { return ownKey_; }

private:
    // Holds the lock of the own set, so another editor does not offer it.
    void holdLock();
    void releaseLock();

    CRecoveryStore store_{std::string()};
    int lockFd_ = -1;
    std::string ownKey_;
    int64_t intervalMs_ = kDefaultIntervalMs;
    int64_t lastWriteMs_ = 0;
    bool written_ = false;    // lastWriteMs_ is meaningful
    bool pending_ = false;
    bool failing_ = false;    // the last write failed: its log line is out
};
