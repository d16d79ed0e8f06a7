/// \file
/// QQListBox: a grouped, owner-drawn list control.
///
/// Groups are header rows that open and close; items are rows with an
/// avatar, a name, a signature and service icons, in three view modes
/// (large 54, medium 30, small 20 pixels). Everything the list knows lives
/// in an item document beside the rows of a standard "ListBox"; the object
/// only holds the list's window, so copies address the same list and
/// destroying the object leaves the list as it is.
///
/// The list answers the keyboard while it has the focus: arrows, Home,
/// End and the page keys move the selection, Left and Right close and open
/// groups, Enter on an item raises OnItemDoubleClick, and typing selects a
/// row by name (listbox/input/Keys.cpp).
///
/// Texts are GBK byte strings, or, for a list created with
/// TextEncoding::kUtf8, UTF-8 in any script: the one choice at creation
/// keeps every operation as it is, and a list never mixes the two. Both
/// kinds keep the same UTF-8 document and save the same file; a UTF-8 list
/// takes broken UTF-8 with U+FFFD in place of each broken sequence, and
/// paints its rows through the Unicode text calls, shaped and in their
/// direction. Failures are results (false, 0, -1, empty); nothing throws.
///
/// Everything runs on the thread that created the lists, the one that
/// runs the message loop (with the GTK host, GTK's thread): the control's
/// program-wide records (its lists, the handle counter) have no lock, so
/// all lists of a program belong to that one thread. Bitmaps for
/// SetItemAvatar may be made on any thread.
///
/// The members stand in the order of the control's operation table. Each
/// is defined in listbox/ops, in the file its group below names.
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

/// One grouped list, addressed through its window (see the file's
/// description). Every call but NewHandle and Redraw, on an object with
/// no list (CreateList not called, or failed), does nothing and answers
/// its failure result.
class QQListBox {
 public:
  /// An object with no list yet: CreateList gives it one.
  QQListBox() = default;
  /// Destroying or copying the object leaves the list untouched.
  ~QQListBox() = default;
  /// Another object for the same list.
  QQListBox(const QQListBox&) = default;
  /// Makes this object address the other's list.
  QQListBox& operator=(const QQListBox&) = default;

  // ---- ops/CreateList.cpp ----
  /// Creates the list in `parent`, as large as the parent's window, and
  /// keeps it so as the parent is resized. Border type 1 gives a client
  /// edge, 2 a border; view mode 1 medium, 2 small, anything else large; a
  /// non-zero `enlargeSelected` makes the selected item's row large in the
  /// medium and small views; the background colour defaults to white;
  /// texts are GBK unless `texts` says UTF-8. The parent's procedure is
  /// subclassed: it paints the rows and sizes the list, and passes every
  /// other message on to the procedure it had. Give each list a parent of
  /// its own: a parent's size and background serve the first list made in
  /// it. False when the object already has a live list, the parent is no
  /// window, or the list window cannot be made.
  bool CreateList(HWND parent, std::optional<std::int32_t> borderType = {},
                  std::optional<std::int32_t> viewMode = {}, std::optional<std::int32_t> enlargeSelected = {},
                  std::optional<COLORREF> backgroundColour = {}, TextEncoding texts = TextEncoding::kGbk);

  // ---- ops/SetEventHandlers.cpp ----
  /// Replaces all nine handlers: one left out is removed. Handlers run on
  /// the list's thread, within the message that raised them, and may call
  /// any operation of the list.
  void SetEventHandlers(const ListEventHandlers& handlers = {});

  // ---- ops/AddServiceIcon.cpp ----
  /// Appends a picture (any size, scaled to 16 x 16) to the list's service
  /// icons; answers its number from 1 on, 0 when the picture cannot be
  /// decoded. Pixels of the transparent colour (magenta when omitted) are
  /// not drawn, and scaling never blends them into the edges of the
  /// picture. Items name the icons they show by these numbers (AddItem).
  std::int32_t AddServiceIcon(std::span<const std::uint8_t> picture, std::optional<COLORREF> transparent = {});

  // ---- ops/ItemInfo.cpp ----
  /// Reads an item into `info`, and the numbers of its service icons into
  /// `serviceIcons` when given (empty when it has none), leaving
  /// info.avatarPicture as it was. A group's handle reads its name and name
  /// colour, with groupHandle 0 and the item fields empty or 0. False,
  /// `info` untouched, when the handle names nothing in the list.
  bool GetItemInfo(std::int32_t handle, ItemInfo& info, std::vector<std::int32_t>* serviceIcons = nullptr);
  /// Writes name, number, name colour, online, signature and remark of the
  /// item info.itemHandle and repaints its row; under a filter the item
  /// comes or goes as it now matches. A group's handle, or one that names
  /// nothing, does nothing. An item that was never offline has no grey
  /// avatar yet: change the online state through SetItemOffline and
  /// SetItemOnline, which make it.
  void SetItemInfo(const ItemInfo& info);
  /// GetItemInfo of the selected row (a header reads as its group); false
  /// when none is selected.
  bool GetSelectedItemInfo(ItemInfo& info, std::vector<std::int32_t>* serviceIcons = nullptr);

  // ---- ops/Find.cpp ----
  /// The first item, groups in order and items in order, whose number is
  /// exactly `number`; 0 when none has.
  std::int32_t FindItemByNumber(const std::string& number);
  /// The first item whose name is exactly `name`, as FindItemByNumber.
  std::int32_t FindItemByName(const std::string& name);
  /// The first item whose remark is exactly `remark`, as FindItemByNumber.
  std::int32_t FindItemByRemark(const std::string& remark);
  /// The first item whose attribute has exactly this text, as
  /// FindItemByNumber. The attribute is named as the item document names
  /// it, in the list's encoding: QQ名称 (name), QQ号码 (number), 个性签名
  /// (signature), 备注信息 (remark). In a UTF-8 list, broken UTF-8 finds
  /// the text that was kept for it.
  std::int32_t FindItemByAttribute(const std::string& attributeName, const std::string& value);

  // ---- ops/Add.cpp ----
  /// Adds an item at the end of the group info.groupHandle, with the values
  /// SetItemInfo writes, its avatar decoded from info.avatarPicture (an
  /// image file's bytes, see Picture.h) and the service icons numbered in
  /// `serviceIcons`; writes the new handle into info.itemHandle. The item
  /// has a row when its group is open (under a filter, when it matches).
  /// False, no handle taken, when the group handle names no group or the
  /// picture is empty or cannot be decoded.
  bool AddItem(ItemInfo& info, const std::optional<std::vector<std::int32_t>>& serviceIcons = {});
  /// Adds a group at the end, closed unless `expanded` is non-zero, its name
  /// drawn in `nameColour` (black when omitted); answers its handle, 0 when
  /// there is no list.
  std::int32_t AddGroup(const std::string& name, std::optional<std::int32_t> expanded = {},
                        std::optional<COLORREF> nameColour = {});

  // ---- ops/ExpandCollapse.cpp ----
  /// Opens a group (under a filter, in the filtered view alone); true when
  /// the handle names a group, open already or not.
  bool ExpandGroup(std::int32_t handle);
  /// Closes a group, as ExpandGroup opens one.
  bool CollapseGroup(std::int32_t handle);
  /// Opens every group (under a filter, in the filtered view alone).
  void ExpandAllGroups();
  /// Closes every group (under a filter, in the filtered view alone).
  void CollapseAllGroups();

  // ---- ops/Remove.cpp ----
  /// Removes an item with its row and bitmaps; false for a group's handle
  /// or one that names nothing.
  bool RemoveItem(std::int32_t handle);

  // ---- ops/Find.cpp ----
  /// The first group whose name is exactly `name`; 0 when none has.
  std::int32_t FindGroupByName(const std::string& name);
  /// The group's name; empty when the handle names no group.
  std::string GetGroupName(std::int32_t handle);

  // ---- ops/Remove.cpp ----
  /// Removes the items of one group (or, omitted, of every group) with
  /// their rows and bitmaps; the groups stay. False when the handle names
  /// nothing; an item's handle is not refused, so pass a group's.
  bool ClearItems(std::optional<std::int32_t> groupHandle = {});
  /// Removes one group (or, omitted, every group) with its items, rows and
  /// bitmaps; false when the handle names no group (an item's handle is
  /// refused).
  bool DeleteGroup(std::optional<std::int32_t> groupHandle = {});

  // ---- ops/Styles.cpp ----
  /// Has the whole list repainted (on an object with no list, every
  /// top-level window).
  void Redraw();

  // ---- ops/CreateList.cpp ----
  /// The next handle of the program-wide counter that every list's groups
  /// and items take theirs from (a random start from 10000 to 99999, set by
  /// the first list created, then one up each time). A handle taken here
  /// names nothing.
  std::int32_t NewHandle();
  /// What the list's texts are; GBK when the object has no list.
  TextEncoding GetTextEncoding() const;

  // ---- ops/SaveToFile.cpp ----
  /// Writes the document as UTF-8 XML: the root QQ列表, each group an
  /// element `Item10001` (Item and its handle) with its items in it, every
  /// value an attribute. The path is a text in the list's encoding. The
  /// file is replaced only whole: a write that fails leaves the old file,
  /// and says nothing. Nothing is written for an empty path.
  void SaveToFile(const std::string& path);

  // ---- ops/Online.cpp ----
  /// Sets an item online and repaints its row; true at once when it is
  /// online already. With a pause (ms) and a row shown, the row first
  /// blinks in four steps of `pause` each, offline and online: the call
  /// takes that long, handling pending messages between the steps. False
  /// for a handle that names no item.
  bool SetItemOnline(std::int32_t handle, std::optional<std::int32_t> pause = {});
  /// Sets an item offline (its avatar grey, its name black) and repaints
  /// its row; false for a handle that names no item.
  bool SetItemOffline(std::int32_t handle);

  // ---- ops/Sort.cpp ----
  /// In every group, online items first, each kind keeping its order. The
  /// rows stay in place and show the items in their new order, and the
  /// selection stays on its row; under a filter the rows are laid out
  /// again.
  void SortAllGroups();

  // ---- ops/Flash.cpp ----
  /// An item's avatar jumps a pixel every 300 ms until stopped, on the
  /// list window's timer; nothing for a handle that names nothing or an
  /// avatar that flashes already.
  void StartAvatarFlash(std::int32_t handle);
  /// Stops a flash: the next tick puts the avatar back in its place.
  void StopAvatarFlash(std::int32_t handle);

  // ---- ops/Views.cpp and ops/Styles.cpp ----
  /// Large item rows (54 pixels): the avatar, the name, the signature
  /// below it, and the service icons on the hovered row. The enlarge flag
  /// is kept for the other views.
  void SetLargeView();
  /// Medium item rows (30 pixels): a small avatar and the name. A non-zero
  /// `enlargeSelected` makes the selected item's row large; omitted, it is
  /// off.
  void SetMediumView(std::optional<std::int32_t> enlargeSelected = {});
  /// The colours of group headers, and a square or rounded frame; repaints.
  /// Each colour left out takes its default, not the one set before.
  void SetGroupStyle(const GroupStyle& style = {});
  /// The colours of item rows, as SetGroupStyle sets the headers'.
  void SetItemStyle(const ItemStyle& style = {});
  /// The highlight of the service icon under the mouse, as SetGroupStyle.
  void SetIconHoverStyle(const IconHoverStyle& style = {});
  /// Small item rows (20 pixels): the name alone, in black. The enlarge
  /// flag as for SetMediumView.
  void SetSmallView(std::optional<std::int32_t> enlargeSelected = {});

  // ---- ops/SelectItem.cpp ----
  /// Moves the selection to the row of `handle` (a group's handle selects
  /// its header), raising no click event and scrolling nothing; nothing
  /// when the handle has no row (its group closed, or a filter hiding it)
  /// or its row is selected already.
  void SelectItem(std::int32_t handle);

  // ---- ops/ItemInfo.cpp ----
  /// The handle shown on a row, counted from 0 at the top; -1 for a row
  /// the list does not have, 0 when the object has no list.
  std::int32_t GetRowHandle(std::int32_t row);

  // ---- ops/SetMarkedItem.cpp ----
  /// Marks the item that is playing: its name bold and a play triangle at
  /// its row's right end, in every view, selected or not. One item at a
  /// time; 0, or a handle that names no item, clears the mark. The rows
  /// losing and gaining it are repainted at once.
  void SetMarkedItem(std::int32_t handle);

  // ---- ops/SetItemAvatar.cpp ----
  /// Replaces an item's avatar with `picture`, a bitmap made on any thread
  /// (LoadBitmapFromMemory, CreateBitmapFromSharedPixels: equal pictures can
  /// share their pixels), which the list owns from then on. The old bitmaps
  /// are deleted, an offline item gets the picture's grey at once (an
  /// online one when it goes offline), and the row is repainted if shown.
  /// False, the picture left to the caller, for a handle that names no item
  /// or a picture that is no bitmap.
  bool SetItemAvatar(std::int32_t handle, HBITMAP picture);

  // ---- ops/Filter.cpp ----
  /// Shows only the items whose texts (`fields`: name, number and remark
  /// unless fewer are given) contain `text` in any case of any script
  /// (Unicode case folding), each group with such an item as an open
  /// header over them, and no other group. The filter stays on as the list
  /// changes: every operation still reads and changes the whole list, an
  /// item added or rewritten is shown if it matches, and opening or
  /// closing a group (by call, click or key) acts in the filtered view
  /// alone. The selected item stays selected while it matches; the first
  /// row, or the selection, is scrolled into view. SaveToFile writes the
  /// row indexes of the rows shown. Empty text clears the filter. False
  /// when the object has no list.
  bool SetFilter(const std::string& text, FilterFields fields = kFilterAllFields);
  /// Shows every group again as it was before the filter: open or closed,
  /// with the selection and the top row from then, as far as their items
  /// are still there. Nothing when no filter is on.
  void ClearFilter();
  /// The filter's text as it was given; empty when none is on.
  std::string GetFilter() const;

  // ---- ops/ReadBack.cpp ----
  // Walking the list through the control, with no copy of one's own.
  // Groups and items come in the list's order, whether a closed group or
  // a filter hides their rows or not.
  /// The rows the list shows: headers and the items of open groups (under
  /// a filter, the rows it leaves); 0 when the object has no list.
  std::int32_t GetRowCount() const;
  /// Whether `handle` names a group, an item or nothing in this list.
  HandleKind GetHandleKind(std::int32_t handle) const;
  /// Every group's handle, top to bottom, shown or not.
  std::vector<std::int32_t> GetGroups() const;
  /// A group's items, top to bottom, whether its rows are shown or not;
  /// empty when the handle names no group.
  std::vector<std::int32_t> GetGroupItems(std::int32_t groupHandle) const;
  /// The group an item is in; 0 when the handle names no item.
  std::int32_t GetItemGroup(std::int32_t itemHandle) const;
  /// Whether a group shows its items (under a filter, in the filtered
  /// view); false when the handle names no group.
  bool IsGroupExpanded(std::int32_t groupHandle) const;
  /// Copies an item's avatar out as given, never greyed; false, `avatar`
  /// left as it was, when the handle names no item.
  bool GetItemAvatar(std::int32_t itemHandle, AvatarPixels& avatar) const;

  /// The list window; null until CreateList makes it.
  HWND listWindow() const { return listWindow_; }
  /// The window given to CreateList as the list's parent.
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

/// Program start: the control's program-wide records empty, the handle
/// counter at 0. Call on the lists' thread before the first list.
void StartListControl();
/// Program exit: the lists' records and their documents go; windows,
/// procedures and bitmaps are left as they are.
void ExitListControl();
