// The item document on its own: values come back as the texts stored,
// attributes keep their order, and elements and texts that leave it are
// forgotten without touching what stays.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "listbox/core/Chunked.h"
#include "listbox/core/ItemDocument.h"
#include "listbox/core/TextPool.h"
#include "listbox/core/Values.h"
#include "platform/text/Gbk.h"

namespace {

std::string Saved(const ItemDocument& document) {
  std::ostringstream out;
  document.Save(out, false);
  return out.str();
}

TEST(ItemDocument, integers_come_back_as_their_decimal_text_and_texts_as_stored) {
  ItemDocument document;
  XmlElement root = document.CreateRoot(7, 8);
  XmlElement element = document.AppendElement(root, 1);
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  // Around the edges of what fits in a value without a text.
  for (std::int32_t n : {0, -1, 1, (1 << 30) - 1, 1 << 30, -(1 << 30), -(1 << 30) - 1, kMax, kMin}) {
    SetAttribute(element, "n", n);
    EXPECT_EQ(GetRawAttribute(element, "n"), std::to_string(n));
    EXPECT_EQ(NumberAttribute(element, "n"), n);
    EXPECT_EQ(FlagAttribute(element, "n"), n == 1);
  }
  struct Case {
    std::string stored;
    std::int32_t number;
    bool flag;
  };
  for (const Case& c : {Case{"007", 7, false}, Case{"", 0, false}, Case{"1.0", 1, true}, Case{" 12.9", 12, false},
                        Case{"abc", 0, false}}) {
    SetTextAttribute(element, "n", c.stored);
    EXPECT_EQ(GetRawAttribute(element, "n"), c.stored);
    EXPECT_EQ(NumberAttribute(element, "n"), c.number) << c.stored;
    EXPECT_EQ(FlagAttribute(element, "n"), c.flag) << c.stored;
  }
  // GBK in, UTF-8 kept, GBK out.
  SetTextAttribute(element, attr::kName, "分组"_gbk);
  EXPECT_EQ(GetRawAttribute(element, attr::kName), "分组");
  EXPECT_EQ(GetTextAttribute(element, attr::kName), "分组"_gbk);
  EXPECT_EQ(GetRawAttribute(element, "absent"), "");
  EXPECT_EQ(GetRawAttribute(XmlElement(), "n"), "");
  EXPECT_EQ(NumberAttribute(XmlElement(), "n"), 0);
}

// A UTF-8 document keeps what it is given, every script and plane, and
// gives it back as it kept it; broken sequences become U+FFFD, the text
// around them whole.
TEST(ItemDocument, a_utf8_document_keeps_any_script_and_repairs_broken_text) {
  ItemDocument document(TextEncoding::kUtf8);
  XmlElement element = document.AppendElement(document.CreateRoot(7, 8), 1);
  struct Case {
    std::string given;
    std::string kept;
  };
  for (const Case& c : {Case{"قناة 📺 𠀀", "قناة 📺 𠀀"}, Case{"a\xFF" "b", "a\uFFFDb"},
                        Case{"x\xE4\xB8", "x\uFFFD"}, Case{"\xED\xA0\x80z", "\uFFFD\uFFFD\uFFFDz"}}) {
    SetTextAttribute(element, attr::kName, c.given);
    EXPECT_EQ(GetRawAttribute(element, attr::kName), c.kept);
    EXPECT_EQ(GetTextAttribute(element, attr::kName), c.kept);
  }
  // The control's own words go in as they are in either kind of document.
  SetRawTextAttribute(element, attr::kKind, kGroupKind);
  EXPECT_EQ(GetRawAttribute(element, attr::kKind), kGroupKind);
}

TEST(ItemDocument, each_element_keeps_its_own_attribute_order_and_replacing_keeps_the_place) {
  ItemDocument document;
  XmlElement root = document.CreateRoot(7, 8);
  XmlElement first = document.AppendElement(root, 1);
  XmlElement second = document.AppendElement(root, 2);
  SetAttribute(first, "a", 1);
  SetAttribute(first, "b", 2);
  SetAttribute(second, "b", 3);
  SetAttribute(second, "a", 4);
  SetTextAttribute(first, "a", "x<&\"y");
  SetAttribute(second, "c", 5);
  EXPECT_EQ(Saved(document),
            "<QQ列表 hwnd=\"7\" hParent=\"8\">"
            "<Item1 a=\"x&lt;&amp;&quot;y\" b=\"2\"/><Item2 b=\"3\" a=\"4\" c=\"5\"/></QQ列表>");
}

TEST(ItemDocument, removed_elements_are_forgotten_and_shared_texts_stay_with_those_left) {
  ItemDocument document;
  XmlElement root = document.CreateRoot(7, 8);
  XmlElement group = document.AppendElement(root, 10);
  for (std::int32_t handle = 11; handle <= 13; ++handle)
    SetTextAttribute(document.AppendElement(group, handle), attr::kName, "same");
  XmlElement other = document.AppendElement(root, 20);
  XmlElement kept = document.AppendElement(other, 21);
  SetTextAttribute(kept, attr::kName, "same");

  document.Remove(document.Element(10));
  for (std::int32_t handle : {10, 11, 12, 13}) EXPECT_FALSE(document.Element(handle)) << handle;
  EXPECT_EQ(GetRawAttribute(document.Element(21), attr::kName), "same");
  // New elements take the freed places; what is left reads as before.
  for (std::int32_t handle = 30; handle < 40; ++handle)
    SetTextAttribute(document.AppendElement(document.Element(20), handle), attr::kName, std::to_string(handle));
  EXPECT_EQ(GetRawAttribute(document.Element(21), attr::kName), "same");
  SetTextAttribute(document.Element(21), attr::kName, "changed");
  SetTextAttribute(document.Element(30), attr::kRemark, "same");
  EXPECT_EQ(GetRawAttribute(document.Element(21), attr::kName), "changed");
  EXPECT_EQ(GetRawAttribute(document.Element(30), attr::kRemark), "same");

  std::vector<std::int32_t> order;
  for (XmlElement child : document.Element(20).children()) order.push_back(NumberAttribute(child, attr::kName));
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
}

TEST(ItemDocument, moving_to_the_end_keeps_the_rest_in_order_and_never_under_itself) {
  ItemDocument document;
  XmlElement root = document.CreateRoot(7, 8);
  for (std::int32_t handle = 1; handle <= 3; ++handle) document.AppendElement(root, handle);
  XmlElement inner = document.AppendElement(document.Element(1), 4);
  document.MoveToEnd(root, document.Element(1));
  document.MoveToEnd(inner, document.Element(1));  // refused
  EXPECT_EQ(Saved(document), "<QQ列表 hwnd=\"7\" hParent=\"8\"><Item2/><Item3/><Item1><Item4/></Item1></QQ列表>");
  EXPECT_EQ(document.Element(4).parent(), document.Element(1));
  EXPECT_EQ(root.last_child().previous_sibling(), document.Element(3));
}

TEST(Chunked, runs_stay_whole_and_in_place_as_it_grows) {
  Chunked<int, 2> values;  // chunks of four
  std::vector<std::size_t> starts;
  for (int run = 0; run < 5; ++run) {
    const std::size_t at = values.Extend(3);
    starts.push_back(at);
    for (int k = 0; k < 3; ++k) values[at + k] = run * 10 + k;
  }
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 4, 8, 12, 16}));
  EXPECT_EQ(values.Extend(1), 19u);  // the last chunk's free place
  EXPECT_EQ(values.Extend(4), 20u);
  for (int run = 0; run < 5; ++run)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(values[starts[run] + k], run * 10 + k);
}

// Enough texts to fill several blocks, one longer than a block's quarter,
// then most of them let go of: what is still held reads the same after the
// live texts have been moved together, keeps its number, and freed numbers
// serve new texts.
TEST(TextPool, held_texts_survive_their_neighbours_leaving_and_keep_their_numbers) {
  TextPool pool;
  const auto textOf = [](int i) { return "channel " + std::to_string(i) + std::string(i % 50, 'x'); };
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < 60000; ++i) numbers.push_back(pool.Hold(textOf(i)));
  const std::string longText(400 * 1024, 'L');
  const std::uint32_t longNumber = pool.Hold(longText);
  EXPECT_EQ(pool.Hold(textOf(123)), numbers[123]) << "an equal text is the same number";
  pool.Release(numbers[123]);

  for (int i = 0; i < 60000; ++i)
    if (i % 10 != 0) pool.Release(numbers[i]);
  for (int i = 0; i < 60000; i += 10) ASSERT_EQ(pool.View(numbers[i]), textOf(i)) << i;
  EXPECT_EQ(pool.View(longNumber), longText);
  EXPECT_EQ(pool.Hold(textOf(20)), numbers[20]);
  const std::uint32_t fresh = pool.Hold("a text never seen");
  EXPECT_LT(fresh, 60001u) << "a freed number is reused";
  EXPECT_EQ(pool.View(fresh), "a text never seen");
  EXPECT_NE(pool.Hold(textOf(21)), fresh);
}

}  // namespace
