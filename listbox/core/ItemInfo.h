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
  std::string name;                          // QQ名称, GBK
  std::string number;                        // QQ号码, GBK
  COLORREF nameColour = 0;                   // 名称颜色
  std::int32_t online = 0;                   // 是否在线
  std::string signature;                     // 个性签名, GBK
  std::string remark;                        // 备注信息, GBK
};
