#include "app/sources/Listing.h"

#include <atomic>
#include <ostream>

#include "app/sources/Sources.h"
#include "listbox/QQListBox.h"
#include "platform/host/Headless.h"

namespace {

// A window of no desktop to hold the list.
HWND MakeHolder() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ZnvListingHolder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "ZnvListingHolder", "", 0, 0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
}

// The rows of the list, every group opened first.
std::vector<std::int32_t> AllRows(QQListBox& list) {
  list.ExpandAllGroups();
  std::vector<std::int32_t> rows;
  for (std::int32_t row = 0;; ++row) {
    const std::int32_t handle = list.GetRowHandle(row);
    if (handle <= 0) return rows;
    rows.push_back(handle);
  }
}

// A list filled from the sources as the window fills it, with what the
// playlists ask to be sent with their streams; unreadable sources are
// named on `errors`.
class SourcesList {
 public:
  SourcesList(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& errors) {
    StartWindowSystem();
    holder_ = MakeHolder();
    list_.CreateList(holder_, {}, kSmallView, {}, {}, TextEncoding::kUtf8);
    for (const std::string& address : addresses) {
      const Source source = PlaylistSource(address);
      const PlaylistBytes bytes = ReadPlaylistBytes(address, options);
      if (!bytes.read) {
        errors << "znv: " << address << ": " << bytes.failure << '\n';
        allRead_ = false;
        continue;
      }
      AddedPlaylist added =
          AddPlaylist(list_, ReadPlaylist(bytes.bytes, bytes.address), GroupLabel(source, addresses.size()));
      streamHeaders_.merge(added.streamHeaders);
    }
  }
  ~SourcesList() {
    list_.DeleteGroup();
    DestroyWindow(holder_);
    RunUntilIdle();
  }

  QQListBox& list() { return list_; }
  bool allRead() const { return allRead_; }
  const StreamHeadersByAddress& streamHeaders() const { return streamHeaders_; }

 private:
  HWND holder_;
  QQListBox list_;
  bool allRead_ = true;
  StreamHeadersByAddress streamHeaders_;
};

}  // namespace

std::string EscapedField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

int ListSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                std::ostream& errors) {
  SourcesList sources(addresses, options, errors);
  ItemInfo info;
  for (std::int32_t handle : AllRows(sources.list())) {
    if (!sources.list().GetItemInfo(handle, info)) continue;
    if (info.groupHandle == 0)
      out << "G\t" << EscapedField(info.name) << '\n';
    else
      out << "I\t" << EscapedField(info.signature) << '\t' << EscapedField(info.name) << '\t'
          << EscapedField(info.remark) << '\n';
  }
  return sources.allRead() ? 0 : 1;
}

int CheckSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                 std::ostream& errors) {
  SourcesList sources(addresses, options, errors);
  std::vector<StreamRequest> requests;
  std::vector<std::string> names;
  ItemInfo info;
  for (std::int32_t handle : AllRows(sources.list()))
    if (sources.list().GetItemInfo(handle, info) && info.groupHandle != 0) {
      requests.push_back({info.signature, HeadersOf(sources.streamHeaders(), info.signature)});
      names.push_back(info.name);
    }
  std::vector<StreamVerdict> verdicts(requests.size());
  const std::atomic<bool> never{false};
  CheckStreams(requests, options, kStreamChecksAtOnce, never,
               [&](std::size_t index, const StreamVerdict& verdict) { verdicts[index] = verdict; });
  for (std::size_t i = 0; i < requests.size(); ++i) {
    out << (verdicts[i].live ? "ok" : "dead") << '\t' << EscapedField(requests[i].address) << '\t'
        << EscapedField(names[i]);
    if (!verdicts[i].live) out << '\t' << EscapedField(verdicts[i].reason);
    out << '\n';
  }
  return sources.allRead() ? 0 : 1;
}
