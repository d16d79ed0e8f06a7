/// \file
/// The record that callers exchange item values in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/WinDef.h"

/// An item's values, as AddItem and SetItemInfo take them and GetItemInfo
/// gives them back. Texts are GBK, or UTF-8 for a list created for UTF-8.
/// The Chinese names are those of the attributes that keep the fields in
/// the item document (SaveToFile, FindItemByAttribute).
struct ItemInfo {
  std::int32_t itemHandle = 0;               ///< 项目句柄: the item; AddItem writes it
  std::int32_t groupHandle = 0;              ///< 分组句柄: its group; 0 when a group was read
  std::vector<std::uint8_t> avatarPicture;   ///< an image file's bytes, for AddItem alone
  std::string name;                          ///< QQ名称: the name on the row
  std::string number;                        ///< QQ号码: the caller's, searched, never shown
  COLORREF nameColour = 0;                   ///< 名称颜色: the name's colour while online (large, medium view)
  std::int32_t online = 0;                   ///< 是否在线: non-zero online; offline is grey
  std::string signature;                     ///< 个性签名: the line under the name in a large row
  std::string remark;                        ///< 备注信息: the caller's, searched, never shown
};
