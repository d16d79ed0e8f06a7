#include "app/check/CheckResults.h"

#include <charconv>
#include <fstream>

#include "app/sources/Sources.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/UserFolders.h"

namespace {

// One verdict a line: seconds, ok or dead, the address, the reason.
constexpr char kHeader[] = "# znv: channel check results (time\tok|dead\taddress\treason)\n";

}  // namespace

std::filesystem::path CheckResultsPath() { return UserFolder("XDG_CACHE_HOME", ".cache") / "znv" / "checks"; }

KeptVerdicts ReadCheckResults(const std::filesystem::path& file) {
  KeptVerdicts verdicts;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    KeptVerdict verdict;
    if (std::from_chars(line.data(), line.data() + a, verdict.checkedAt).ec != std::errc()) continue;
    const std::string kind = line.substr(a + 1, b - a - 1);
    if (kind != "ok" && kind != "dead") continue;
    verdict.live = kind == "ok";
    verdict.reason = line.substr(c + 1);
    verdicts[line.substr(b + 1, c - b - 1)] = std::move(verdict);
  }
  return verdicts;
}

bool WriteCheckResults(const std::filesystem::path& file, const KeptVerdicts& verdicts) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  return WriteFileAtomically(file, [&verdicts](std::ostream& out) {
    out << kHeader;
    for (const auto& [address, verdict] : verdicts)
      out << verdict.checkedAt << '\t' << (verdict.live ? "ok" : "dead") << '\t' << OneLineField(address) << '\t'
          << OneLineField(verdict.reason) << '\n';
  });
}
