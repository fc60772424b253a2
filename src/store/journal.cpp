#include "store/journal.h"

#include <charconv>
#include <map>
#include <new>
#include <string_view>

#include "platform/files.h"
#include "store/paths.h"

namespace {

constexpr std::string_view JOURNAL_HEADER = "velquor file change 1";
// Longest file name the system allows in a folder.
constexpr std::size_t MAX_NAME = 255;

bool isTemporaryName(const std::string& name) { return name.rfind(TEMPORARY_PREFIX, 0) == 0; }

// Windows compares names without case: the 1252 letters that have a capital.
char foldCase(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    switch (u) {
    case 0x9A: return '\x8A';
    case 0x9C: return '\x8C';
    case 0x9E: return '\x8E';
    case 0xFF: return '\x9F';
    default: return c;
    }
}

std::string foldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = foldCase(c);
    return folded;
}

// CON, NUL, COM1 and the like open a device in any folder, whatever follows
// them after a dot and in any case.
bool isDeviceName(std::string_view name)
{
    std::string stem = foldedName(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device)
            return true;
    // COM1 to COM9 and LPT1 to LPT9, the superscript digits 1, 2, 3 included.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           std::string_view("123456789\xB9\xB2\xB3").find(stem[3]) != std::string_view::npos;
}

// A plain file name that Windows takes as it is: the journal never names
// anything outside the data folder, nor a file by another of its names (the
// system drops a trailing dot or space), nor a device.
bool isFileName(std::string_view name)
{
    if (name.empty() || name.size() > MAX_NAME || name.back() == '.' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return false;
    return !isDeviceName(name);
}

// The journal tells files apart by their names: two names of one file would
// make it count renames that did not happen.
bool namesDistinct(const std::vector<std::pair<std::string, std::string>>& moves)
{
    std::map<std::string, std::string_view> seen;
    for (const auto& [from, to] : moves)
        for (const std::string* name : {&from, &to}) {
            const auto [at, added] = seen.try_emplace(foldedName(*name), *name);
            if (!added && at->second != *name)
                return false;
        }
    return true;
}

std::string nameIn(const std::string& path)
{
    const std::string folder = dataFolderPath();
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : std::string();
}

// Lines end with CR LF; the last line needs none.
struct LineReader {
    std::string_view text;
    std::size_t pos = 0;
    bool next(std::string_view& line)
    {
        if (pos >= text.size())
            return false;
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 2;
        return true;
    }
};

bool readInt(std::string_view text, std::int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool writeJournal(const FileChange& change, ChangeState state)
{
    try {
        Journal journal;
        journal.state = state;
        journal.settingsBefore = change.settingsBefore;
        for (const FileMove& move : change.moves)
            journal.moves.emplace_back(nameIn(move.from), nameIn(move.to));
        // Only a journal that reads back is written: the one a later start
        // cannot read describes nothing it could take back.
        const std::string bytes = journalBytes(journal);
        return parseJournal(bytes) && writeWholeFile(journalFilePath(), bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool restoreSettings(const Settings& before)
{
    try {
        return writeWholeFile(settingsFilePath(), settingsBytes(before));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// After an undo the files that were to come in are back under their
// temporary names; after a change held, the set-aside ones are. Both are
// removed once the journal is gone: while it stays, a missing source would
// read as a rename made. One that stays is removed at the next start.
void removeChangeTemporaries(const FileMoves& moves, bool undone)
{
    for (const FileMove& move : moves) {
        const std::string& left = undone ? move.from : move.to;
        if (isTemporaryName(nameIn(left)) && findEntry(left).found)
            deleteFile(left);
    }
}

// How many of the renames were made. A plan passes each name through at most
// one rename into it, and a name that was filled is never emptied again (see
// traceable), so every count of renames leaves its own set of names on disk:
// the count whose set the disk shows is the one made. A name's first use
// tells whether it was there before the change: a source was, a target was
// not. When no count matches exactly (a file went by other hands), the
// closest one is taken, the smaller of two equally close.
std::size_t renamesMade(const FileMoves& moves)
{
    std::map<std::string, bool> expected; // after the count reached so far
    for (const FileMove& move : moves) {
        expected.emplace(move.from, true);
        expected.emplace(move.to, false);
    }
    std::size_t mismatches = 0;
    std::map<std::string, bool> onDisk;
    for (const auto& [name, there] : expected) {
        onDisk[name] = findEntry(name).found;
        mismatches += onDisk[name] != there;
    }
    std::size_t best = 0;
    std::size_t fewest = mismatches;
    for (std::size_t count = 1; count <= moves.size() && fewest > 0; ++count) {
        const FileMove& move = moves[count - 1];
        for (const auto& [name, there] : {std::pair{move.from, false}, std::pair{move.to, true}}) {
            mismatches -= onDisk[name] != expected[name];
            expected[name] = there;
            mismatches += onDisk[name] != expected[name];
        }
        if (mismatches < fewest) {
            fewest = mismatches;
            best = count;
        }
    }
    return best;
}

// A plan whose progress the disk tells beyond doubt: every target is free
// when its rename is made, no name is filled twice, and a filled name is not
// emptied again. A cycle of renames (a swap made in place) would leave the
// same names before and after it.
bool traceable(const FileMoves& moves)
{
    std::map<std::string, bool> there;
    std::map<std::string, bool> filled;
    for (const FileMove& move : moves) {
        there.emplace(move.from, true);
        there.emplace(move.to, false);
        if (!there[move.from] || there[move.to] || filled[move.from] || filled[move.to])
            return false;
        there[move.from] = false;
        there[move.to] = true;
        filled[move.to] = true;
    }
    return true;
}

// Takes back what the journal describes, whatever of it was done, in reverse
// order, so a source that a later rename filled is free again before its own
// rename is taken back. A rename whose file another program removed, or
// whose old name another program's file took, is left alone: no later start
// could take it back either, and the journal would block every change for good.
bool undoFromJournal(const FileMoves& moves, const std::optional<Settings>& before)
{
    for (std::size_t i = renamesMade(moves); i > 0; --i) {
        const FileMove& move = moves[i - 1];
        if (!findEntry(move.to).found || findEntry(move.from).found)
            continue;
        if (!renameFile(move.to, move.from))
            return false;
    }
    return !before || restoreSettings(*before);
}

} // namespace

std::string journalFilePath() { return dataFolderPath() + TEMPORARY_PREFIX + "change.zv"; }

std::string setAsidePath(int kind)
{
    static const char* const names[] = {"gone_p.zv", "gone.png", "gone_org.png"};
    return dataFolderPath() + TEMPORARY_PREFIX + names[kind];
}

std::string incomingPath(int kind)
{
    static const char* const names[] = {"new_p.zv", "new.png", "new_org.png"};
    return dataFolderPath() + TEMPORARY_PREFIX + names[kind];
}

std::string journalBytes(const Journal& journal)
{
    std::string bytes(JOURNAL_HEADER);
    bytes += journal.state == ChangeState::Done ? "\r\ndone\r\n" : "\r\nundo\r\n";
    if (journal.settingsBefore) {
        const Settings& s = *journal.settingsBefore;
        bytes += "settings\r\n" + std::to_string(s.programs) + "\r\n" + std::to_string(s.radius) + "\r\n" + s.skin +
                 "\r\n";
    }
    for (const auto& [from, to] : journal.moves)
        bytes += "move\r\n" + from + "\r\n" + to + "\r\n";
    return bytes;
}

std::optional<Journal> parseJournal(const std::string& bytes)
{
    LineReader reader{bytes};
    std::string_view line;
    if (!reader.next(line) || line != JOURNAL_HEADER || !reader.next(line))
        return std::nullopt;
    Journal journal;
    if (line == "done")
        journal.state = ChangeState::Done;
    else if (line != "undo")
        return std::nullopt;
    while (reader.next(line)) {
        if (line == "settings" && !journal.settingsBefore && journal.moves.empty()) {
            std::string_view programs, radius, skin;
            Settings s;
            if (!reader.next(programs) || !reader.next(radius) || !reader.next(skin) || !readInt(programs, s.programs) ||
                !readInt(radius, s.radius) || skin.size() > MAX_SKIN_NAME)
                return std::nullopt;
            s.skin = skin;
            journal.settingsBefore = std::move(s);
        } else if (line == "move") {
            std::string_view from, to;
            if (!reader.next(from) || !reader.next(to) || !isFileName(from) || !isFileName(to))
                return std::nullopt;
            journal.moves.emplace_back(from, to);
        } else {
            return std::nullopt;
        }
    }
    if (!namesDistinct(journal.moves))
        return std::nullopt;
    return journal;
}

bool resolvePendingChange(Resolution* resolution)
{
    if (resolution)
        *resolution = Resolution::NothingPending;
    const std::string path = journalFilePath();
    if (!findEntry(path).found)
        return true;
    try {
        const std::optional<std::string> bytes = readWholeFile(path);
        if (!bytes)
            return false;
        const std::optional<Journal> journal = parseJournal(*bytes);
        // Not written by this program, or damaged: it tells nothing to take
        // back, and the temporaries it may name are kept for the user.
        if (!journal) {
            if (!deleteFile(path))
                return false;
            if (resolution)
                *resolution = Resolution::Unreadable;
            return true;
        }
        FileMoves moves;
        for (const auto& [from, to] : journal->moves)
            moves.push_back({dataFolderPath() + from, dataFolderPath() + to});
        const bool undo = journal->state == ChangeState::Undo;
        if ((undo && !undoFromJournal(moves, journal->settingsBefore)) || !deleteFile(path))
            return false;
        removeChangeTemporaries(moves, undo);
        if (resolution)
            *resolution = Resolution::Resolved;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool startFileChange(FileChange& change)
{
    change.done = 0;
    change.settingsSaved = false;
    if (findEntry(journalFilePath()).found || !traceable(change.moves))
        return false;
    // Left over from a change whose clean-up was refused: the names are needed again.
    for (const FileMove& move : change.moves)
        if (isTemporaryName(nameIn(move.to)) && findEntry(move.to).found)
            deleteFile(move.to);
    if (!writeJournal(change, ChangeState::Undo))
        return false;
    for (const FileMove& move : change.moves) {
        if (!renameFile(move.from, move.to)) {
            undoFileChange(change);
            return false;
        }
        ++change.done;
    }
    return true;
}

bool finishFileChange(FileChange& change)
{
    if (change.settingsBefore) {
        if (!saveSettings()) {
            undoFileChange(change);
            return false;
        }
        change.settingsSaved = true;
    }
    if (!writeJournal(change, ChangeState::Done)) {
        undoFileChange(change);
        return false;
    }
    if (deleteFile(journalFilePath()))
        removeChangeTemporaries(change.moves, false);
    return true;
}

void undoFileChange(FileChange& change)
{
    // A rename back that is refused leaves the journal: the rest must wait, as
    // earlier renames may need the place that file still takes.
    while (change.done > 0) {
        const FileMove& move = change.moves[change.done - 1];
        if (!renameFile(move.to, move.from))
            return;
        --change.done;
    }
    if (change.settingsSaved) {
        if (!restoreSettings(*change.settingsBefore))
            return;
        change.settingsSaved = false;
    }
    if (deleteFile(journalFilePath()))
        removeChangeTemporaries(change.moves, true);
}
