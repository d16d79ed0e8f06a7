/*
 * Keeps the channel sources, directory and playlist entries, as TAB-separated lines in a file
 * under the user's config folder, and turns a playlist into list-box groups and items. LineOf and
 * SourceOfLine convert between a source and its line. File changes go through ChangeLines, with
 * LinesOfNewFile as the content of a file not yet there. ReadPlaylistBytes loads a playlist from
 * the web or from disk within the options' byte limit. AddPlaylist then adds the channels to show,
 * reporting the items it made, their channels, logos and stream headers.
 */
#include "app/sources/Sources.h"

#include <fstream>
#include <optional>

#include "app/net/FetchFailure.h"
#include "platform/files/LineFile.h"
#include "platform/files/UserFolders.h"
#include "resources/Resources.h"

namespace {

constexpr char kDirectoryName[] = "频道目录";
constexpr char kHeader[] = "# znv: channel sources, in list order (kind, name, address; TAB between)";
// 256 MiB, the byte limit handed to LongDownloadOptions.
constexpr std::uint64_t kPlaylistMaxBytes = 256ull << 20;
// The stall time handed to LongDownloadOptions: 30 seconds.
constexpr long kPlaylistStallMs = 30000;
// 256 MiB at a megabit a second.
constexpr long kPlaylistTotalMs = 40 * 60 * 1000;

}  // namespace

// There is always at least one field. An empty line gives one empty field, "a\t\tb" gives "a", ""
// and "b", and a trailing TAB adds an empty last field. The fields view `line`, which must outlive
// them.
std::vector<std::string_view> LineFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// TAB, LF and CR become spaces, so a value can split neither a field nor a line. The length stays
// the same.
std::string OneLineField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::vector<Source> DefaultSources() { return {{Source::Kind::kDirectory, kDirectoryName, "", ""}}; }

Source PlaylistSource(std::string address) {
  std::string_view name = address;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t query = name.find('?'); query != std::string_view::npos) name = name.substr(0, query);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return {Source::Kind::kPlaylist, name.empty() ? address : std::string(name), std::move(address), ""};
}

std::filesystem::path SourcesFilePath() { return UserFolder("XDG_CONFIG_HOME", ".config") / "znv" / "sources"; }

namespace {

std::optional<Source> SourceOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  // A directory line with no name field gets the default name; one with an empty name field keeps
  // it empty.
  if (fields[0] == "directory")
    return Source{Source::Kind::kDirectory, fields.size() > 1 ? std::string(fields[1]) : kDirectoryName, "", ""};
  // A playlist line needs a non-empty address, and its guide field is optional. Any other kind of
  // line is unreadable.
  if (fields[0] == "playlist" && fields.size() > 2 && !fields[2].empty())
    return Source{Source::Kind::kPlaylist, std::string(fields[1]), std::string(fields[2]),
                  fields.size() > 3 ? std::string(fields[3]) : std::string()};
  return std::nullopt;
}

std::string LineOf(const Source& source) {
  if (source.kind == Source::Kind::kDirectory) return "directory\t" + OneLineField(source.name);
  // The guide field is written only when it is set, so SourceOfLine reads it back as empty in the
  // same way.
  return "playlist\t" + OneLineField(source.name) + '\t' + OneLineField(source.address) +
         (source.guide.empty() ? "" : "\t" + OneLineField(source.guide));
}

// What a file that is not there yet holds: the default sources.
std::vector<std::string> LinesOfNewFile() {
  std::vector<std::string> lines = {kHeader};
  for (const Source& source : DefaultSources()) lines.push_back(LineOf(source));
  return lines;
}

}  // namespace

std::vector<Source> ReadSources(const std::filesystem::path& file, std::size_t* unreadable) {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, gives the default sources. An
  // existing file with no sources gives none.
  if (!std::filesystem::exists(file, error)) return DefaultSources();
  std::vector<Source> sources;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    if (std::optional<Source> source = SourceOfLine(line))
      sources.push_back(std::move(*source));
    else if (unreadable)
      ++*unreadable;
  }
  return sources;
}

bool AddSourceTo(const std::filesystem::path& file, const Source& source) {
  // New sources go at the end. A file not yet there first gets the header and the default sources.
  return ChangeLines(file, [&source](std::vector<std::string>& lines) { lines.push_back(LineOf(source)); },
                     LinesOfNewFile());
}

bool RemoveSourceFrom(const std::filesystem::path& file, const Source& source) {
  // The source is compared as it would be written and read back, so one whose texts held TABs or
  // line breaks still matches its line. Every matching line is removed, duplicates included.
  const std::optional<Source> written = SourceOfLine(LineOf(source));
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        std::erase_if(lines, [&written](const std::string& line) { return SourceOfLine(line) == written; });
      },
      LinesOfNewFile());
}

HttpOptions PlaylistFetchOptions(const HttpOptions& pageOptions) {
  return LongDownloadOptions(pageOptions, kPlaylistTotalMs, kPlaylistStallMs, kPlaylistMaxBytes);
}

PlaylistBytes ReadPlaylistBytes(const std::string& address, const HttpOptions& options) {
  PlaylistBytes result;
  result.address = address;
  // A web address is fetched. The result's address becomes the final URL when the fetch reports
  // one.
  if (IsWebAddress(address)) {
    HttpResult fetched = HttpFetch(address, options);
    result.read = static_cast<bool>(fetched);
    if (result.read) {
      result.bytes.assign(fetched.body.begin(), fetched.body.end());
      if (!fetched.url.empty()) result.address = fetched.url;
    }
    else
      result.failure = FetchFailureInWords(fetched, options);
    return result;
  }
  std::ifstream in(address, std::ios::binary);
  std::error_code error;
  // The file's size is checked against options.maxBytes before any byte is read.
  const auto size = std::filesystem::file_size(address, error);
  if (!in || error) {
    result.failure = "无法打开文件";
    return result;
  }
  if (size > options.maxBytes) {
    result.failure = "文件太大";
    return result;
  }
  result.bytes.resize(static_cast<std::size_t>(size));
  // The read must fill the whole buffer, so a file that shrank after its size was taken fails
  // here.
  result.read = static_cast<bool>(in.read(result.bytes.data(), static_cast<std::streamsize>(size)));
  if (!result.read) result.failure = "无法读取文件";
  return result;
}

AddedPlaylist AddPlaylist(QQListBox& list, const Playlist& playlist, std::string_view label,
                          const ChannelShown& shown) {
  AddedPlaylist added;
  // Which channels show, and so which groups hold any: the groups are made
  // first, in the playlist's order.
  std::vector<bool> channelShown(playlist.channels.size(), true), groupShown(playlist.groups.size(), !shown);
  if (shown)
    for (std::size_t index = 0; index < playlist.channels.size(); ++index) {
      channelShown[index] = shown(playlist.channels[index]);
      if (!channelShown[index])
        ++added.hidden;
      else
        for (std::uint32_t group : playlist.channels[index].groups) groupShown[group] = true;
    }
  // A group that is not shown keeps handle 0; none of its channels show, so it gets no items.
  std::vector<std::int32_t> groups(playlist.groups.size(), 0);
  for (std::size_t group = 0; group < playlist.groups.size(); ++group) {
    if (!groupShown[group]) continue;
    const std::string& name = playlist.groups[group];
    // When a label is given, it is appended after " · ".
    groups[group] = list.AddGroup(label.empty() ? name : name + " · " + std::string(label));
    added.groups.push_back(groups[group]);
  }
  ItemInfo info;
  // The item fields set here are shared by every item; the loop changes only the name, the address
  // and the group.
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.online = 1;
  for (std::uint32_t index = 0; index < playlist.channels.size(); ++index) {
    const PlaylistChannel& channel = playlist.channels[index];
    if (!channelShown[index]) continue;
    info.name = channel.name;
    info.remark = channel.address;
    // A channel in several groups gets one item in each. A failed AddItem adds nothing to the
    // result, so items and itemChannels stay paired.
    for (std::uint32_t group : channel.groups) {
      info.groupHandle = groups[group];
      if (!list.AddItem(info)) continue;
      added.items.push_back(info.itemHandle);
      added.itemChannels.push_back(index);
      if (!channel.logo.empty()) added.logos.push_back({info.itemHandle, std::string(channel.logo)});
    }
    // Headers are keyed by stream address, so a later channel with the same address and its own
    // headers overwrites an earlier one's.
    if (!channel.userAgent.empty() || !channel.referrer.empty())
      added.streamHeaders[std::string(channel.address)] = {std::string(channel.userAgent), std::string(channel.referrer)};
  }
  return added;
}

StreamHeaders HeadersOf(const StreamHeadersByAddress& headers, const std::string& address) {
  const auto found = headers.find(address);
  // An address with no entry gets empty headers.
  return found == headers.end() ? StreamHeaders{} : found->second;
}

std::string GroupLabel(const Source& source, std::size_t sourceCount) {
  // With only one source, the groups keep their plain names.
  return sourceCount > 1 ? source.name : std::string();
}
