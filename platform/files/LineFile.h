// Small text files of one record a line that a person may edit and that
// more than one running program may change (two viewers open at once).
// A change re-reads the file under a lock of its folder, changes only the
// lines it is about and writes the whole atomically, so lines no reader
// understands (a hand edit, a later version's record) are carried through,
// and two programs changing one file in turn each keep the other's change.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Every line of the file, a CR before its LF dropped; none when the file
// is missing or cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// Whether a line holds a record at all: neither blank nor a comment ("#").
bool IsRecordLine(std::string_view line);

// Re-reads `file` (`linesOfNewFile` when it is missing), lets `change`
// work on its lines and writes what it leaves, under a lock every change
// of a file in that folder takes. The folder is made when missing. False
// when it could not be written; the file is then as it was.
bool ChangeLines(const std::filesystem::path& file, const std::function<void(std::vector<std::string>&)>& change,
                 const std::vector<std::string>& linesOfNewFile = {});
