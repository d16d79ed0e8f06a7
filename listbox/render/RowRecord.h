// A group or item as values: what painting, reading and the other
// operations need of an element, read from its attributes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listbox/core/ItemDocument.h"
#include "listbox/core/ItemInfo.h"
#include "platform/win/WinDef.h"

struct RowRecord {
  std::int32_t handle = 0;                           // 1  项目句柄
  std::string kind;                                  // 2  项目类别 (GBK)
  std::int32_t groupHandle = 0;                      // 3  分组句柄
  std::span<const std::uint8_t> avatarPicture;       // 4  AddItem only: the caller's bytes
  std::int32_t avatarBitmap = 0;                     // 5  头像图标句柄
  std::int32_t greyAvatarBitmap = 0;                 // 6  灰度头像句柄
  std::string name;                                  // 7  分组名称 or QQ名称
  std::string number;                                // 8  QQ号码
  std::int32_t nameColour = 0;                       // 9  名称颜色
  bool online = false;                               // 10 是否在线
  std::string signature;                             // 11 个性签名
  bool expanded = false;                             // 12 已扩展
  std::vector<std::int32_t> serviceIcons{0};         // 13 业务图标数组
  std::int32_t serviceIconCount = 0;                 // 14 业务图标数量
  std::string remark;                                // 15 备注信息
  bool flashing = false;                             // 16 头像闪烁
  std::int32_t avatarOffset = 0;                     // 17 头像偏移
  std::int32_t avatarWidth = 0;                      // 18 头像宽度
  std::int32_t avatarHeight = 0;                     // 19 头像高度
  std::int32_t rowIndex = 0;                         // 20 项目索引

  bool IsGroup() const { return kind == kGroupKindGbk; }
};

// Reading attribute texts as values: a number is the text read as a real
// number and truncated toward zero (0 when absent or not a number); a
// flag is true when that real number is within 1e-7 of 1.
std::int32_t ReadNumber(std::string_view text);
double ReadReal(std::string_view text);
bool ReadFlag(std::string_view text);
std::int32_t NumberAttribute(XmlElement element, AttributeName name);
bool FlagAttribute(XmlElement element, AttributeName name);

// Reads the element of `handle` in the list of `listWindow` into `record`
// (a group's fields or an item's). When `element` is given it receives
// the element; it stays valid only until the document changes.
bool ReadRowRecord(HWND listWindow, std::int32_t handle, RowRecord& record, XmlElement* element = nullptr);
// Reads an item element already in hand; false when 项目句柄 reads 0.
bool ReadItemAttributes(XmlElement element, RowRecord& record);
// Writes an item's values from 项目句柄 to 头像高度, in the order in which
// both adding and rewriting an item set them; the callers add the rest.
void WriteItemValues(XmlElement element, const RowRecord& record);
// The values a caller gives for an item that both adding and rewriting it
// take as they are: name, number, name colour, online, signature, remark.
void TakeItemValues(RowRecord& record, const ItemInfo& info);

// "1,,2" gives {1, 0, 2}: the reading side of JoinNumbers.
std::vector<std::int32_t> ParseIconNumbers(std::string_view text);
