#include "editor/recovery/recovery_keeper.h"

#include "common/log.h"

#include <ctime>
#include <unistd.h>

CRecoveryKeeper::CRecoveryKeeper(std::string folder) : store_(std::move(folder)) {}

CRecoveryKeeper::~CRecoveryKeeper()
{
    releaseLock();
}

void CRecoveryKeeper::useFolder(std::string folder)
{
    releaseLock();
    ownKey_.clear();
    store_ = CRecoveryStore(std::move(folder));
}

void CRecoveryKeeper::holdLock()
{
    if (lockFd_ < 0 && !ownKey_.empty())
        lockFd_ = store_.lock(ownKey_);
}

void CRecoveryKeeper::releaseLock()
{
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = -1;
}

bool CRecoveryKeeper::tick(CMap& map, const CTileset& tileset, const std::string& originalMap,
                           const std::string& originalTileset, bool modified, bool busy, int64_t nowMs)
{
    if (!modified) {
        discard();
        pending_ = false;
        return false;
    }
    // Another document is open now (Open or New after the changes were let go,
    // Save As to another name): the old set is not its work.
    const std::string key = CRecoveryStore::keyFor(originalMap);
    if (!ownKey_.empty() && ownKey_ != key) {
        discard();
        pending_ = true;
    }
    if (!pending_ || busy)
        return false;
    if (written_ && nowMs - lastWriteMs_ < intervalMs_)
        return false;
    written_ = true;
    lastWriteMs_ = nowMs;
    if (!store_.write(map, tileset, originalMap, originalTileset, static_cast<int64_t>(std::time(nullptr)))) {
        // Tried again after the interval; logged once until it works.
        if (!failing_)
            logWrite("Could not write the recovery files: %s", store_.lastError());
        failing_ = true;
        return false;
    }
    failing_ = false;
    ownKey_ = key;
    holdLock();
    pending_ = false;
    return true;
}

void CRecoveryKeeper::adopt(const std::string& key)
{
    releaseLock();
    ownKey_ = key;
    holdLock();
    pending_ = false;
}

void CRecoveryKeeper::discard()
{
    // Saved just now: the next change needs no wait for the interval.
    written_ = false;
    if (ownKey_.empty())
        return;
    store_.remove(ownKey_);
    releaseLock();
    ownKey_.clear();
}
