#include "editor/history/edit_history.h"

#include <utility>

// A placeholder until the step records exist: it tracks only the clean state
// so that the editor's questions and title can be built against it.
struct CEditHistory::State {
    CMap* map = nullptr;
    CTileset* tileset = nullptr;
    int32_t depth = 0;
    bool mapDirty = false;
    bool tilesetDirty = false;
    std::function<void()> listener;

    void notify() const
    {
        if (listener)
            listener();
    }
};

CEditHistory::CEditHistory() : s_(std::make_unique<State>()) {}
CEditHistory::~CEditHistory() = default;

void CEditHistory::attach(CMap& map, CTileset& tileset)
{
    s_->map = &map;
    s_->tileset = &tileset;
    clear();
}

void CEditHistory::detach()
{
    s_->map = nullptr;
    s_->tileset = nullptr;
}

void CEditHistory::beginStep() { ++s_->depth; }
void CEditHistory::endStep()
{
    if (s_->depth > 0)
        --s_->depth;
}
bool CEditHistory::inStep() const { return s_->depth > 0; }
bool CEditHistory::canUndo() const { return false; }
bool CEditHistory::canRedo() const { return false; }
bool CEditHistory::undo(uint32_t& changed)
{
    changed = kChangeNone;
    return false;
}
bool CEditHistory::redo(uint32_t& changed)
{
    changed = kChangeNone;
    return false;
}
bool CEditHistory::mapModified() const { return s_->mapDirty; }
bool CEditHistory::tilesetModified() const { return s_->tilesetDirty; }

void CEditHistory::markSaved(bool map, bool tileset)
{
    if (map)
        s_->mapDirty = false;
    if (tileset)
        s_->tilesetDirty = false;
    s_->notify();
}

void CEditHistory::markModified()
{
    s_->mapDirty = true;
    s_->tilesetDirty = true;
    s_->notify();
}

void CEditHistory::clear()
{
    s_->mapDirty = false;
    s_->tilesetDirty = false;
    s_->notify();
}

size_t CEditHistory::stepCount() const { return 0; }
size_t CEditHistory::bytesHeld() const { return 0; }
void CEditHistory::setListener(std::function<void()> listener) { s_->listener = std::move(listener); }
