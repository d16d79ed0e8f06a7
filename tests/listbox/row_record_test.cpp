// Reading elements into row records: numbers, flags, icon lists, and
// which fields a group or an item fills.
#include "listbox/core/Item.h"
#include "listbox/core/Values.h"
#include "tests/support/ListTest.h"

namespace {

// ReadNumber cuts toward zero, clamps 99999999999 to the int32 maximum and reads non-numbers as 0.
// ReadFlag does not rest on that cut: "0.9999999" reads as number 0 yet as flag true, and "1.1" as
// number 1 yet as flag false.
TEST(RowReading, numbers_truncate_toward_zero_and_flags_need_one) {
  const struct {
    const char* text;
    std::int32_t number;
    bool flag;
  } cases[] = {
      {"1", 1, true},         {"1.0", 1, true},       {"1.00000001", 1, true}, {"0", 0, false},
      {"2", 2, false},        {"1.1", 1, false},      {"", 0, false},          {"2.9", 2, false},
      {"-1", -1, false},      {"-2.9", -2, false},    {"abc", 0, false},       {"0.9999999", 0, true},
      {"99999999999", 2147483647, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadNumber(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(ReadFlag(c.text), c.flag) << '"' << c.text << '"';
  }
}

// Empty or non-numeric fields read 0, so "" gives {0} and ",5" gives {0, 5}, but a trailing comma
// adds nothing.
TEST(RowReading, icon_numbers) {
  const struct {
    const char* text;
    std::vector<std::int32_t> numbers;
  } cases[] = {
      {"3", {3}}, {"", {0}}, {"1,2", {1, 2}}, {"1,,2", {1, 0, 2}}, {"1,2,", {1, 2}}, {",5", {0, 5}}, {"a,7", {0, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIconNumbers(c.text), c.numbers) << '"' << c.text << '"';
}

class ReadRecords : public ListTest {};

// A group's record keeps the item fields at RowRecord's defaults, compared below against a fresh
// record; the Item out-parameter receives the group's element.
TEST_F(ReadRecords, a_group_fills_only_its_own_fields) {
  QQListBox list = MakeList();
  const std::int32_t group = list.AddGroup("A", 1, RGB(1, 2, 3));
  RowRecord record;
  Item item;
  ASSERT_TRUE(ReadRowRecord(list.listWindow(), group, record, &item));
  EXPECT_EQ(item.element(), State(list).itemDocument->Element(group));
  EXPECT_EQ(record.handle, group);
  EXPECT_TRUE(record.IsGroup());
  EXPECT_EQ(record.name, "A");
  EXPECT_TRUE(record.expanded);
  EXPECT_EQ(record.nameColour, static_cast<std::int32_t>(RGB(1, 2, 3)));
  // The first group added is row 0.
  EXPECT_EQ(record.rowIndex, 0);
  const RowRecord fresh;
  EXPECT_EQ(record.groupHandle, fresh.groupHandle);
  EXPECT_EQ(record.avatarBitmap, fresh.avatarBitmap);
  EXPECT_EQ(record.serviceIcons, fresh.serviceIcons);
  EXPECT_EQ(record.number, fresh.number);
}

TEST_F(ReadRecords, an_item_with_no_icon_count_keeps_the_icons_it_had) {
  QQListBox list = MakeList();
  const std::int32_t group = list.AddGroup("A");
  ItemInfo info = Channel(group, "a");
  list.AddItem(info);
  XmlElement element = State(list).itemDocument->Element(info.itemHandle);
  // The icon list is set but no icon count is, and a missing count reads as 0, so the record's
  // earlier icons are left alone.
  SetTextAttribute(element, attr::kServiceIcons, "4,5");  // present, but the count says 0
  SetAttribute(element, attr::kAvatarOffset, 2);
  RowRecord record;
  record.serviceIcons = {8};
  ASSERT_TRUE(ReadRowRecord(list.listWindow(), info.itemHandle, record));
  EXPECT_EQ(record.serviceIcons, std::vector<std::int32_t>{8});
  EXPECT_EQ(record.groupHandle, group);
  EXPECT_TRUE(record.online);
  // The default avatar is 40 pixels wide.
  EXPECT_EQ(record.avatarWidth, 40);
  EXPECT_EQ(record.avatarOffset, 2);
  EXPECT_FALSE(record.flashing);
  // The group was added without the open flag, so its item has no row.
  EXPECT_EQ(record.rowIndex, -1);
}

TEST_F(ReadRecords, missing_elements_windows_and_handles_read_as_failures) {
  QQListBox list = MakeList();
  const std::int32_t group = list.AddGroup("A");
  RowRecord record;
  // parent is the fixture's window, not a list window.
  EXPECT_FALSE(ReadRowRecord(parent, group, record));         // not a list window
  EXPECT_FALSE(ReadRowRecord(list.listWindow(), 4, record));  // no such element
  SetAttribute(State(list).itemDocument->Element(group), attr::kHandle, 0);
  EXPECT_FALSE(ReadRowRecord(list.listWindow(), group, record));  // 项目句柄 reads 0
  // The handle is written into the record even though the read fails.
  EXPECT_EQ(record.handle, 0);
  State(list).itemDocument->Remove(State(list).itemDocument->Element(group));
  EXPECT_FALSE(ReadRowRecord(list.listWindow(), group, record));  // removed
}

}  // namespace
