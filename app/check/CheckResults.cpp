/*
 * Reads and writes channel-check verdicts as TAB-separated lines of a line file and builds the
 * keys they are kept under. VerdictOfLine parses one line and LineOf formats one in the same field
 * order. ReadCheckResults fills a map with the first, and WriteCheckResults uses both inside
 * ChangeLines to rewrite the file in place, keeping lines it does not own.
 */
#include "app/check/CheckResults.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/sources/Sources.h"
#include "platform/files/LineFile.h"
#include "platform/files/UserFolders.h"

namespace {

// One verdict a line: seconds, ok or dead, the address, the reason.
constexpr char kHeader[] = "# znv: channel check results (time\tok|dead\taddress\treason)";

struct VerdictLine {
  std::string address;
  KeptVerdict verdict;
};

// Needs at least four fields and an integer time; a status other than exactly ok or dead makes the
// line unreadable.
std::optional<VerdictLine> VerdictOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  if (fields.size() < 4) return std::nullopt;
  VerdictLine read;
  if (std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), read.verdict.checkedAt).ec !=
      std::errc())
    return std::nullopt;
  if (fields[1] != "ok" && fields[1] != "dead") return std::nullopt;
  read.verdict.live = fields[1] == "ok";
  read.address = fields[2];
  // The reason is the rest of the line, TABs and all.
  read.verdict.reason = line.substr(static_cast<std::size_t>(fields[3].data() - line.data()));
  return read;
}

std::string LineOf(const std::string& address, const KeptVerdict& verdict) {
  return std::to_string(verdict.checkedAt) + '\t' + (verdict.live ? "ok" : "dead") + '\t' + OneLineField(address) +
         '\t' + OneLineField(verdict.reason);
}

}  // namespace

std::filesystem::path CheckResultsPath() { return UserFolder("XDG_CACHE_HOME", ".cache") / "znv" / "checks"; }

KeptVerdicts ReadCheckResults(const std::filesystem::path& file, std::size_t* unreadable) {
  KeptVerdicts verdicts;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    // A later line for the same address overwrites an earlier one. Non-record lines are skipped
    // without being counted, and unreadable is only incremented, never reset.
    if (std::optional<VerdictLine> read = VerdictOfLine(line))
      verdicts[std::move(read->address)] = std::move(read->verdict);
    else if (unreadable)
      ++*unreadable;
  }
  return verdicts;
}

bool WriteCheckResults(const std::filesystem::path& file, const KeptVerdicts& verdicts) {
  return ChangeLines(
      file,
      [&verdicts](std::vector<std::string>& lines) {
        std::vector<std::string> changed;
        std::unordered_set<std::string> written;
        for (std::string& line : lines) {
          const std::optional<VerdictLine> read = VerdictOfLine(line);
          // Lines that do not parse, or whose address has no new verdict, stay as they are and
          // where they are.
          const auto verdict = read ? verdicts.find(read->address) : verdicts.end();
          // The first line of an address takes its new verdict; any later one goes.
          if (verdict == verdicts.end())
            changed.push_back(std::move(line));
          else if (written.insert(verdict->first).second)
            changed.push_back(LineOf(verdict->first, verdict->second));
        }
        // Verdicts with no existing line go after all kept lines, in the map's unspecified order.
        for (const auto& [address, verdict] : verdicts)
          if (!written.contains(address)) changed.push_back(LineOf(address, verdict));
        lines = std::move(changed);
      },
      {kHeader});
}

std::string VerdictKey(std::string_view address, std::string_view userAgent, std::string_view referrer) {
  std::string key(address);
  // Without headers the key is the bare address. With user agent "UA" and no referrer, "a" becomes
  // "a\nuser-agent: UA\nreferrer: ".
  if (userAgent.empty() && referrer.empty()) return key;
  // A line break never stands in an address the readers keep.
  ((((key += "\nuser-agent: ") += userAgent) += "\nreferrer: ") += referrer);
  return key;
}
