#include "app/sources/Listing.h"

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

// Every group and item in row order, every group opened first.
void WriteList(QQListBox& list, std::ostream& out) {
  list.ExpandAllGroups();
  ItemInfo info;
  for (std::int32_t row = 0;; ++row) {
    const std::int32_t handle = list.GetRowHandle(row);
    if (handle <= 0 || !list.GetItemInfo(handle, info)) return;
    if (info.groupHandle == 0)
      out << "G\t" << EscapedField(info.name) << '\n';
    else
      out << "I\t" << EscapedField(info.signature) << '\t' << EscapedField(info.name) << '\t'
          << EscapedField(info.remark) << '\n';
  }
}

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
  StartWindowSystem();
  HWND holder = MakeHolder();
  QQListBox list;
  list.CreateList(holder, {}, kSmallView, {}, {}, TextEncoding::kUtf8);
  int status = 0;
  for (const std::string& address : addresses) {
    const Source source = PlaylistSource(address);
    const PlaylistBytes bytes = ReadPlaylistBytes(address, options);
    if (!bytes.read) {
      errors << "znv: " << address << ": " << bytes.failure << '\n';
      status = 1;
      continue;
    }
    AddPlaylist(list, ReadPlaylist(bytes.bytes, bytes.address), GroupLabel(source, addresses.size()));
  }
  WriteList(list, out);
  list.DeleteGroup();
  DestroyWindow(holder);
  RunUntilIdle();
  return status;
}
