/*
 * Works out a per-user folder from the environment alone, creating nothing; an empty variable
 * counts as unset.
 */
#include "platform/files/UserFolders.h"

#include <cstdlib>

std::filesystem::path UserFolder(const char* variable, const char* besideHome) {
  const char* set = std::getenv(variable);
  if (set && *set) return set;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / besideHome;
  return std::filesystem::temp_directory_path();
}
