// The user folder: where the performance mode keeps what a performer saves (layer sets, the undo
// slot, the clipboard, effect presets, demo takes), apart from the runtime folder that a rebuild
// replaces. Saved work is named by its path relative to either folder ("presets/undo.prl"); it is
// read from the user folder first and then from the runtime folder, whose shipped files are
// read-only defaults, and written only to the user folder. Set once on the main thread at
// start-up, read from any thread after that.
#pragma once
#include <string>

// Sets the user folder; empty (the default): none, so saved work is read and written at its
// relative path in the runtime folder, as the show always has.
void setUserFolder(const std::string& folder);
const std::string& userFolder();
// "$XDG_DATA_HOME/tork", or "$HOME/.local/share/tork" when XDG_DATA_HOME is unset or not an
// absolute path; empty when neither variable helps.
std::string defaultUserFolder();

// The file to read for saved work at `relative`: the user's copy when one exists, else
// `relative` itself (the runtime folder's shipped default, which DataFile may still find in the
// archive). An absolute path is returned unchanged.
std::string savedWorkReadPath(const std::string& relative);
// The file to write for saved work at `relative`: in the user folder, with the folders leading
// to it made (a failure there shows up when the file is written); `relative` itself when there
// is no user folder. An absolute path is returned unchanged.
std::string savedWorkWritePath(const std::string& relative);
