// The journal: changes of several files in the data folder, all or nothing.
// The files are renamed in a planned order, and a journal written in one
// step before the first rename says how to take the change back. When a
// rename back is refused, or the process dies in the middle, the journal
// stays, and the next change or the next start finishes the undo from it;
// until then no other change runs and no temporary file is removed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/settings.h"

// One rename, full paths inside the data folder. Every target is free when
// its rename is made: missing before the change, or vacated by an earlier
// rename of the same change.
struct FileMove {
    std::string from;
    std::string to;
};
using FileMoves = std::vector<FileMove>;

struct FileChange {
    FileMoves moves;
    // For a change that also saves the settings: the settings before it, put
    // back when the change is taken back after the save.
    std::optional<Settings> settingsBefore;
    std::size_t done = 0;       // renames made so far
    bool settingsSaved = false; // the settings of the change are on disk
};

// The journal, and where a change keeps the files it replaces or brings in;
// every one begins with TEMPORARY_PREFIX.
std::string journalFilePath();
// Where slot files of kind 0 (descriptor), 1 (face) or 2 (captured icon) wait
// while they are set aside.
std::string setAsidePath(int kind);
// Where the new files of a binding are written before they take their places.
std::string incomingPath(int kind);

// Finishes a change that an earlier run or command left behind: takes it back
// or, when it already held, removes its set-aside files. True when no journal
// is left; false while the journal cannot be carried out (a file is held by
// another program), and then no other change may run. `resolution` tells
// whether there was a journal and whether it could be read; after Resolved
// the files may lie otherwise than what was read of them before.
enum class Resolution { NothingPending, Resolved, Unreadable };
bool resolvePendingChange(Resolution* resolution = nullptr);
// Writes the journal and makes the renames in order. The plan must tell its
// progress from the names on disk: no name is the target of two renames or a
// source once filled (a swap goes through copies, not a cycle); a plan that
// does not is refused before anything is written. Runs only after
// resolvePendingChange has answered true, and before that call the change's
// files are not planned or written. On the first refused
// rename every rename made is taken back in reverse order and false is
// returned: the files are then as they were (or, when a rename back is
// refused too, the journal is left for resolvePendingChange).
bool startFileChange(FileChange& change);
// Makes a started change hold: saves the settings when the change has
// settingsBefore, marks the journal as done, then removes the set-aside files
// and the journal. When the save or the mark fails the change is taken back
// as startFileChange does and false is returned.
bool finishFileChange(FileChange& change);
// Takes back the renames made so far (and the settings, once saved).
void undoFileChange(FileChange& change);

// The journal's bytes and their reading, for the tests and the fuzz target.
// Names inside the journal are file names in the data folder.
enum class ChangeState { Undo, Done };
struct Journal {
    ChangeState state = ChangeState::Undo;
    std::optional<Settings> settingsBefore;
    std::vector<std::pair<std::string, std::string>> moves; // from, to
};
std::string journalBytes(const Journal& journal);
// Nothing for text that is not a journal or when memory runs out.
std::optional<Journal> parseJournal(const std::string& bytes);
