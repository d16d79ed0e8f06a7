// The item document: a list's groups and items as XML elements, every
// value in an attribute, over pugixml.
//
// Names are written here in UTF-8, as the document keeps them; the
// program's texts are GBK and are converted at this boundary. Elements
// are found by handle through an index that answers what a search by tag
// name for "Item" + handle would: the one element of that name. The index
// forgets an element the moment it leaves the document, because a
// pugixml node kept after its removal reads freed memory; callers keep
// handles (integers) and look elements up again, never nodes across an
// operation that can remove them.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace attr {
inline constexpr char kWindow[] = "hwnd";
inline constexpr char kParent[] = "hParent";
inline constexpr char kKind[] = "项目类别";
inline constexpr char kHandle[] = "项目句柄";
inline constexpr char kRowIndex[] = "项目索引";
inline constexpr char kGroupName[] = "分组名称";
inline constexpr char kExpanded[] = "已扩展";
inline constexpr char kNameColour[] = "名称颜色";
inline constexpr char kGroupHandle[] = "分组句柄";
inline constexpr char kName[] = "QQ名称";
inline constexpr char kNumber[] = "QQ号码";
inline constexpr char kSignature[] = "个性签名";
inline constexpr char kRemark[] = "备注信息";
inline constexpr char kServiceIconCount[] = "业务图标数量";
inline constexpr char kServiceIcons[] = "业务图标数组";
inline constexpr char kAvatarBitmap[] = "头像图标句柄";
inline constexpr char kGreyAvatarBitmap[] = "灰度头像句柄";
inline constexpr char kAvatarWidth[] = "头像宽度";
inline constexpr char kAvatarHeight[] = "头像高度";
inline constexpr char kOnline[] = "是否在线";
inline constexpr char kFlashing[] = "头像闪烁";
inline constexpr char kAvatarOffset[] = "头像偏移";
}  // namespace attr

inline constexpr char kRootTag[] = "QQ列表";
// The kind texts, in the program's GBK.
inline constexpr char kGroupKindGbk[] = "\xB7\xD6\xD7\xE9";  // 分组
inline constexpr char kItemKindGbk[] = "\xCF\xEE\xC4\xBF";   // 项目

using XmlElement = pugi::xml_node;

class ItemDocument {
 public:
  // The document element "QQ列表" with the list's two windows.
  XmlElement CreateRoot(std::intptr_t listWindow, std::intptr_t parentWindow);
  // The first "QQ列表" element, or an empty element.
  XmlElement Root() const;

  // A new element "Item" + handle, appended as the last child of `parent`.
  XmlElement AppendElement(XmlElement parent, std::int32_t handle);
  // The element "Item" + handle, or an empty element.
  XmlElement Element(std::int32_t handle) const;
  // Takes the element and everything under it out of the document.
  void Remove(XmlElement element);
  // Moves an element (with what is under it) to the end of `parent`.
  void MoveToEnd(XmlElement parent, XmlElement element);

  const pugi::xml_document& Xml() const { return xml_; }

 private:
  void Forget(XmlElement element);

  pugi::xml_document xml_;
  std::unordered_map<std::int32_t, XmlElement> byHandle_;
};

// Attributes: set creates or replaces in place; integers are stored as
// their decimal text. Reading an absent attribute gives the empty text.
void SetAttribute(XmlElement element, const char* name, std::int32_t value);
void SetTextAttribute(XmlElement element, const char* name, std::string_view gbk);
std::string GetTextAttribute(XmlElement element, const char* name);  // GBK
// The attribute's text exactly as stored (UTF-8), for number reading.
std::string_view GetRawAttribute(XmlElement element, const char* name);

// The tag of a group or item: "Item" + the handle in decimal.
std::string ItemTag(std::int32_t handle);
