// Replacing an item's avatar.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/Pictures.h"

bool QQListBox::SetItemAvatar(std::int32_t handle, HBITMAP picture) {
  ListState* state = State();
  BITMAP size{};
  // The picture is checked to be a bitmap before anything is changed, so a bad handle leaves the
  // item untouched.
  if (!state || GetObjectType(picture) != OBJ_BITMAP || !GetObjectA(picture, sizeof size, &size)) return false;
  RowRecord record;
  Item item;
  if (!ReadRowRecord(*state, handle, record, &item) || record.IsGroup()) return false;
  const HBITMAP oldAvatar = record.avatarBitmap, oldGrey = record.greyAvatarBitmap;
  record.avatarBitmap = picture;
  record.avatarWidth = size.bmWidth;
  record.avatarHeight = size.bmHeight;
  // A grey copy is made only for an offline item; an online item gets none.
  record.greyAvatarBitmap = record.online ? nullptr : MakeGreyBitmap(picture);
  item.WriteItem(record, Item::Writing::kRewrite);
  // The old bitmaps are deleted only after the record has been rewritten with the new picture, so
  // the item never refers to a deleted bitmap.
  if (oldAvatar) DeleteObject(oldAvatar);
  if (oldGrey) DeleteObject(oldGrey);
  if (record.rowIndex != -1) PaintRow(*state, record.rowIndex);
  return true;
}
