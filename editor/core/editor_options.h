// The options of the Options dialog that outlast a run. user.cfg is the
// user's own start-up file, which the editor only reads, so these live in a
// file of their own beside it: one "key value" line an option.
#pragma once

struct EditorOptions {
    // The tile selector's inserts and deletes renumber the open map's cells.
    bool keepTilePlaces = true;
};

// False when the file cannot be opened; the options then keep their values.
// Unknown keys and malformed lines are passed over.
bool readEditorOptions(EditorOptions& options, const char* fileName);
// Writes beside the file and renames over it; false when that fails.
bool writeEditorOptions(const EditorOptions& options, const char* fileName);
