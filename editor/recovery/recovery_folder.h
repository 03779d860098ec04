// The per-user folder that holds the recovery files: private to the user,
// since it holds copies of their maps.
#pragma once

#include <string>

// $XDG_STATE_HOME/tarnix/recovery when XDG_STATE_HOME is an absolute path,
// else $HOME/.local/state/tarnix/recovery; empty when neither names a folder.
std::string recoveryFolderPath();

// Makes the folder and its missing parents with mode 0700. False (and error
// says why) when it cannot be made or what is there is no folder of this
// user; a folder of this user that others may read is made private.
bool prepareRecoveryFolder(const std::string& folder, std::string& error);
