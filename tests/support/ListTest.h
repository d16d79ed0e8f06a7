// A fixture for the grouped list: a parent window like the viewer's
// picture box, a list created in it, and ways to look at the list's rows
// and document.
#pragma once

#include <sstream>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"
#include "tests/support/WinTest.h"

struct Row {
  std::int32_t handle;
  int height;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << row.handle << ", " << row.height << "}";
}

class ListTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // The first list of the program makes the shared font and arrows,
    // which live until exit: make them before objects are counted.
    if (!ArrowStrip()) {
      HWND scratch = CreateWindowExA(0, kRecorderClass, "scratch", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      EXPECT_TRUE(QQListBox().CreateList(scratch));
      DestroyWindow(scratch);
      TheListRegistry().clear();
      CountFromHere();
    }
    parent = TopLevel("parent", 0, 0, 128, 384);
  }
  void TearDown() override {
    // The registry keeps records of lists whose windows are gone, as the
    // control does until program exit; their bitmaps are the test's to free.
    for (const auto& state : TheListRegistry()) {
      if (state->itemDocument) FreeAvatars(*state->itemDocument);
      DeleteObject(state->serviceIconStrip);
    }
    TheListRegistry().clear();
    WinTest::TearDown();
  }

  static void FreeAvatars(ItemDocument& document) {
    for (XmlElement group : document.Root().children())
      for (XmlElement item : group.children()) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(
            std::stoll("0" + GetRawAttribute(item, attr::kAvatarBitmap)))));
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(
            std::stoll("0" + GetRawAttribute(item, attr::kGreyAvatarBitmap)))));
      }
  }

  // A list in `parent`, with handles counted from 10001 on.
  QQListBox MakeList(std::optional<std::int32_t> viewMode = {}, std::optional<std::int32_t> enlarge = {},
                     TextEncoding texts = TextEncoding::kGbk) {
    QQListBox list;
    EXPECT_TRUE(list.CreateList(parent, {}, viewMode, enlarge, {}, texts));
    HandleCounter() = 10000;
    return list;
  }

  ListState& State(const QQListBox& list) { return *FindListState(list.listWindow()); }

  std::vector<Row> Rows(const QQListBox& list) {
    std::vector<Row> rows;
    const auto count = SendMessageA(list.listWindow(), LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      rows.push_back({static_cast<std::int32_t>(SendMessageA(list.listWindow(), LB_GETITEMDATA, i, 0)),
                      static_cast<int>(SendMessageA(list.listWindow(), LB_GETITEMHEIGHT, i, 0))});
    return rows;
  }

  // The handles the rows show, in order.
  std::vector<std::int32_t> Handles(const QQListBox& list) {
    std::vector<std::int32_t> handles;
    for (const Row& r : Rows(list)) handles.push_back(r.handle);
    return handles;
  }

  // The document as XML text, attributes in their order, no indentation.
  std::string Xml(const QQListBox& list) {
    std::ostringstream out;
    State(list).itemDocument->Save(out, false);
    return out.str();
  }

  std::string Attribute(const QQListBox& list, std::int32_t handle, const char* name) {
    return GetRawAttribute(State(list).itemDocument->Element(handle), name);
  }

  static ItemInfo Channel(std::int32_t group, const std::string& utf8Name, std::int32_t online = 1) {
    ItemInfo info;
    info.groupHandle = group;
    info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
    info.name = Utf8ToGbk(utf8Name);
    info.online = online;
    return info;
  }

  HWND parent = nullptr;
};
