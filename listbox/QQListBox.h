// QQListBox: a grouped, owner-drawn list control.
//
// Groups are header rows that open and close; items are rows with an
// avatar, a name, a signature and service icons, in three view modes
// (large 54, medium 30, small 20 pixels). Everything the list knows lives
// in an item document beside the rows of a standard "ListBox"; the object
// only holds the list's window, so copies address the same list and
// destroying the object leaves the list as it is.
//
// The list answers the keyboard while it has the focus: arrows, Home,
// End and the page keys move the selection, Left and Right close and open
// groups, Enter on an item raises OnItemDoubleClick, and typing selects a
// row by name (listbox/input/Keys.cpp).
//
// Texts are GBK byte strings, or, for a list created with
// TextEncoding::kUtf8, UTF-8 in any script: the one choice at creation
// keeps every operation as it is, and a list never mixes the two. Both
// kinds keep the same UTF-8 document and save the same file; a UTF-8 list
// takes broken UTF-8 with U+FFFD in place of each broken sequence, and
// paints its rows through the Unicode text calls, shaped and in their
// direction. Failures are results (false, 0, empty); nothing throws.
// Everything runs on the thread that owns the list window.
//
// The members stand in the order of the control's operation table. Each
// is defined in listbox/ops, in the file its group below names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "listbox/core/ItemInfo.h"
#include "listbox/core/ListTypes.h"
#include "listbox/render/Font.h"
#include "platform/win/WinUser.h"

struct ListState;

class QQListBox {
 public:
  QQListBox() = default;
  // Destroying or copying the object leaves the list untouched.
  ~QQListBox() = default;
  QQListBox(const QQListBox&) = default;
  QQListBox& operator=(const QQListBox&) = default;

  // ---- ops/CreateList.cpp ----
  // Creates the list in `parent`, as large as the parent's window. Border
  // type 1 gives a client edge, 2 a border; view mode 1 medium, 2 small,
  // anything else large; the background colour defaults to white; texts
  // are GBK unless `texts` says UTF-8. False when the object already has a
  // live list or the parent is no window.
  bool CreateList(HWND parent, std::optional<std::int32_t> borderType = {},
                  std::optional<std::int32_t> viewMode = {}, std::optional<std::int32_t> enlargeSelected = {},
                  std::optional<COLORREF> backgroundColour = {}, TextEncoding texts = TextEncoding::kGbk);

  // ---- ops/SetEventHandlers.cpp ----
  // Replaces all nine handlers: one left out is removed.
  void SetEventHandlers(const ListEventHandlers& handlers = {});

  // ---- ops/AddServiceIcon.cpp ----
  // Appends a picture (any size, scaled to 16 x 16) to the list's service
  // icons; answers its number from 1 on, 0 on failure. Pixels of the
  // transparent colour (magenta when omitted) are not drawn, and scaling
  // never blends them into the edges of the picture.
  std::int32_t AddServiceIcon(std::span<const std::uint8_t> picture, std::optional<COLORREF> transparent = {});

  // ---- ops/ItemInfo.cpp ----
  // Reads an item (or a group: its name and name colour) into `info`,
  // leaving its avatar picture as it was.
  bool GetItemInfo(std::int32_t handle, ItemInfo& info, std::vector<std::int32_t>* serviceIcons = nullptr);
  // Writes name, number, name colour, online, signature and remark of the
  // item info.itemHandle and repaints its row. A group's handle does nothing.
  void SetItemInfo(const ItemInfo& info);
  // GetItemInfo of the selected row; false when none is selected.
  bool GetSelectedItemInfo(ItemInfo& info, std::vector<std::int32_t>* serviceIcons = nullptr);

  // ---- ops/Find.cpp ----
  // The first item, groups in order and items in order, whose attribute
  // (a GBK name such as QQ号码) has exactly this text; 0 when none has.
  std::int32_t FindItemByNumber(const std::string& number);
  std::int32_t FindItemByName(const std::string& name);
  std::int32_t FindItemByRemark(const std::string& remark);
  std::int32_t FindItemByAttribute(const std::string& attributeName, const std::string& value);

  // ---- ops/Add.cpp ----
  // Adds an item to the group info.groupHandle, with its avatar from
  // info.avatarPicture; writes the new handle into info.itemHandle.
  bool AddItem(ItemInfo& info, const std::optional<std::vector<std::int32_t>>& serviceIcons = {});
  // Adds a group at the end; answers its handle, 0 when there is no list.
  std::int32_t AddGroup(const std::string& name, std::optional<std::int32_t> expanded = {},
                        std::optional<COLORREF> nameColour = {});

  // ---- ops/ExpandCollapse.cpp ----
  // Opening and closing groups; true when the handle names a group.
  bool ExpandGroup(std::int32_t handle);
  bool CollapseGroup(std::int32_t handle);
  void ExpandAllGroups();
  void CollapseAllGroups();

  // ---- ops/Remove.cpp ----
  // Removes an item with its row and bitmaps; a group's handle is refused.
  bool RemoveItem(std::int32_t handle);

  // ---- ops/Find.cpp ----
  std::int32_t FindGroupByName(const std::string& name);
  // The group's name; empty when the handle names no group.
  std::string GetGroupName(std::int32_t handle);

  // ---- ops/Remove.cpp ----
  // Removes the items of one group (or, omitted, of every group).
  bool ClearItems(std::optional<std::int32_t> groupHandle = {});
  // Removes one group (or, omitted, every group) with its items; an
  // item's handle is refused.
  bool DeleteGroup(std::optional<std::int32_t> groupHandle = {});

  // ---- ops/Styles.cpp ----
  // Has the whole list repainted.
  void Redraw();

  // ---- ops/CreateList.cpp ----
  // The next handle of the program-wide counter.
  std::int32_t NewHandle();
  // What the list's texts are; GBK when the object has no list.
  TextEncoding GetTextEncoding() const;

  // ---- ops/SaveToFile.cpp ----
  // Writes the document as UTF-8 XML; the file is replaced only whole.
  void SaveToFile(const std::string& path);

  // ---- ops/Online.cpp ----
  // Online and offline; a pause (ms) blinks the change four times first.
  bool SetItemOnline(std::int32_t handle, std::optional<std::int32_t> pause = {});
  bool SetItemOffline(std::int32_t handle);

  // ---- ops/Sort.cpp ----
  // Online items first, each kind keeping its order; rows stay in place.
  void SortAllGroups();

  // ---- ops/Flash.cpp ----
  // The avatar jumps a pixel every 300 ms until stopped.
  void StartAvatarFlash(std::int32_t handle);
  void StopAvatarFlash(std::int32_t handle);

  // ---- ops/Views.cpp and ops/Styles.cpp ----
  void SetLargeView();
  void SetMediumView(std::optional<std::int32_t> enlargeSelected = {});
  void SetGroupStyle(const GroupStyle& style = {});
  void SetItemStyle(const ItemStyle& style = {});
  void SetIconHoverStyle(const IconHoverStyle& style = {});
  void SetSmallView(std::optional<std::int32_t> enlargeSelected = {});

  // ---- ops/SelectItem.cpp ----
  // Moves the selection to the row of `handle`, raising no event; nothing
  // when the item's group is closed or it is selected already.
  void SelectItem(std::int32_t handle);

  // ---- ops/ItemInfo.cpp ----
  // The handle shown on a row; -1 for a row the list does not have.
  std::int32_t GetRowHandle(std::int32_t row);

  // ---- ops/SetMarkedItem.cpp ----
  // Marks the item that is playing: its name bold and a play triangle at
  // its row's right end, in every view, selected or not. One item at a
  // time; 0, or a handle that names no item, clears the mark. The rows
  // losing and gaining it are repainted at once.
  void SetMarkedItem(std::int32_t handle);

  // ---- ops/SetItemAvatar.cpp ----
  // Replaces an item's avatar with `picture`, a bitmap made on any thread
  // (LoadBitmapFromMemory, CreateBitmapFromSharedPixels: equal pictures can
  // share their pixels), which the list owns from then on. The old bitmaps
  // are deleted, an offline item gets the picture's grey at once (an
  // online one when it goes offline), and the row is repainted if shown.
  // False, the picture left to the caller, for a handle that names no item
  // or a picture that is no bitmap.
  bool SetItemAvatar(std::int32_t handle, HBITMAP picture);

  // ---- ops/Filter.cpp ----
  // Shows only the items whose texts (`fields`: name, number and remark
  // unless fewer are given) contain `text` in any case of any script
  // (Unicode case folding), each group with such an item as an open
  // header over them, and no other group. The filter stays on as the list
  // changes: every operation still reads and changes the whole list, an
  // item added or rewritten is shown if it matches, and opening or
  // closing a group (by call, click or key) acts in the filtered view
  // alone. The selected item stays selected while it matches; the first
  // row, or the selection, is scrolled into view. SaveToFile writes the
  // row indexes of the rows shown. Empty text clears the filter. False
  // when the object has no list.
  bool SetFilter(const std::string& text, FilterFields fields = kFilterAllFields);
  // Shows every group again as it was before the filter: open or closed,
  // with the selection and the top row from then, as far as their items
  // are still there.
  void ClearFilter();
  // The filter's text as it was given; empty when none is on.
  std::string GetFilter() const;

  // ---- ops/ReadBack.cpp ----
  // Walking the list through the control, with no copy of one's own.
  // Groups and items come in the list's order, whether a closed group or
  // a filter hides their rows or not.
  // The rows the list shows: headers and the items of open groups (under
  // a filter, the rows it leaves); 0 when the object has no list.
  std::int32_t GetRowCount() const;
  // Whether `handle` names a group, an item or nothing in this list.
  HandleKind GetHandleKind(std::int32_t handle) const;
  // Every group's handle, top to bottom.
  std::vector<std::int32_t> GetGroups() const;
  // A group's items, top to bottom; empty when the handle names no group.
  std::vector<std::int32_t> GetGroupItems(std::int32_t groupHandle) const;
  // The group an item is in; 0 when the handle names no item.
  std::int32_t GetItemGroup(std::int32_t itemHandle) const;
  // Whether a group shows its items (under a filter, in the filtered
  // view); false when the handle names no group.
  bool IsGroupExpanded(std::int32_t groupHandle) const;
  // Copies an item's avatar out as given, never greyed; false, `avatar`
  // left as it was, when the handle names no item.
  bool GetItemAvatar(std::int32_t itemHandle, AvatarPixels& avatar) const;

  HWND listWindow() const { return listWindow_; }
  HWND parentWindow() const { return parentWindow_; }

  // The three operations of the table that work on the control's internal
  // records (ClearGroupItems, SortGroupItems, ApplyRowHeight) are free
  // functions in listbox/ops/Operations.h.

 private:
  // The list's record, found once per operation; null when the object
  // has no list.
  ListState* State() const;

  HWND listWindow_ = nullptr;
  HWND parentWindow_ = nullptr;
};
