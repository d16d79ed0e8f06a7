// The record that callers exchange item values in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/WinDef.h"

struct ItemInfo {
  std::int32_t itemHandle = 0;               // 项目句柄
  std::int32_t groupHandle = 0;              // 分组句柄
  std::vector<std::uint8_t> avatarPicture;   // an image file's bytes
  // Texts are GBK, or UTF-8 for a list created for UTF-8.
  std::string name;                          // QQ名称
  std::string number;                        // QQ号码
  COLORREF nameColour = 0;                   // 名称颜色
  std::int32_t online = 0;                   // 是否在线
  std::string signature;                     // 个性签名
  std::string remark;                        // 备注信息
};
