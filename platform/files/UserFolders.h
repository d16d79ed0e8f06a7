// Where a program keeps its files for the user, as the XDG base directory
// rules place them.
#pragma once

#include <filesystem>

// The folder named by the environment `variable` (XDG_CONFIG_HOME,
// XDG_CACHE_HOME…) when set, else `besideHome` (".config", ".cache")
// under $HOME, else the temporary folder.
std::filesystem::path UserFolder(const char* variable, const char* besideHome);
