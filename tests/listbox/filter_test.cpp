// Filtering the rows by a text: what matches in which script and case,
// which groups show, how the filter follows changes to the list, and what
// clearing it brings back.
#include "listbox/core/Filter.h"
#include "listbox/core/Values.h"
#include "listbox/input/WindowProcs.h"
#include "tests/support/ListTest.h"

namespace {

class Filtering : public ListTest {
 protected:
  // 新闻 (open): CCTV-1 综合, Straße TV, ΣΊΣΥΦΟΣ; 体育 (closed): Первый канал
  // (number 12345), abc (remark 备注 x); 电影 (open): Movie.
  void SetUp() override {
    ListTest::SetUp();
    list = MakeList(kSmallView, {}, TextEncoding::kUtf8);
    news = list.AddGroup("新闻", 1);
    cctv = Add(news, "CCTV-1 综合");
    strasse = Add(news, "Straße TV");
    sisyphus = Add(news, "ΣΊΣΥΦΟΣ");
    sport = list.AddGroup("体育");
    first = Add(sport, "Первый канал", "12345");
    abc = Add(sport, "abc", "", "备注 x");
    film = list.AddGroup("电影", 1);
    movie = Add(film, "Movie");
    RunUntilIdle();
  }
  std::int32_t Add(std::int32_t group, const std::string& name, const std::string& number = "",
                   const std::string& remark = "") {
    ItemInfo info = Channel(group, "");
    info.name = name;
    info.number = number;
    info.remark = remark;
    EXPECT_TRUE(list.AddItem(info));
    return info.itemHandle;
  }
  // Every row's element knows its row, and every other element has -1.
  void ExpectRowsNumbered() {
    const auto handles = Handles(list);
    const auto check = [&](XmlElement e) {
      const std::int32_t handle = NumberAttribute(e, attr::kHandle);
      const auto at = std::find(handles.begin(), handles.end(), handle);
      EXPECT_EQ(NumberAttribute(e, attr::kRowIndex), at == handles.end() ? -1 : at - handles.begin()) << handle;
    };
    for (XmlElement group : State(list).itemDocument->Root().children()) {
      check(group);
      for (XmlElement item : group.children()) check(item);
    }
  }
  std::int32_t Top() { return static_cast<std::int32_t>(SendMessageA(list.listWindow(), LB_GETTOPINDEX, 0, 0)); }

  QQListBox list;
  std::int32_t news = 0, cctv = 0, strasse = 0, sisyphus = 0, sport = 0, first = 0, abc = 0, film = 0, movie = 0;
};

TEST_F(Filtering, shows_the_matches_in_any_case_and_script_under_their_groups) {
  const struct {
    const char* text;
    std::vector<std::int32_t> rows;
  } cases[] = {
      {"cctv", {news, cctv}},
      {"综合", {news, cctv}},
      {"STRASSE", {news, strasse}},           // ß folds to ss
      {"σίσυφος", {news, sisyphus}},          // and the final sigma
      {"ПЕРВЫЙ", {sport, first}},             // a closed group shows open
      {"2345", {sport, first}},               // the number
      {"备注", {sport, abc}},                 // the remark
      {"t", {news, cctv, strasse}},
      {"v", {news, cctv, strasse, film, movie}},
      {"no such channel", {}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(list.SetFilter(c.text));
    EXPECT_EQ(Handles(list), c.rows) << c.text;
    EXPECT_EQ(list.GetFilter(), c.text);
    ExpectRowsNumbered();
  }
  // Empty text clears the filter.
  EXPECT_TRUE(list.SetFilter(""));
  EXPECT_EQ(list.GetFilter(), "");
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse, sisyphus, sport, film, movie}));
  ExpectRowsNumbered();
  // Names alone, when asked.
  list.SetFilter("备注", kFilterName);
  EXPECT_TRUE(Handles(list).empty());
  EXPECT_FALSE(QQListBox().SetFilter("x"));
}

TEST_F(Filtering, a_gbk_list_matches_its_texts_in_any_case_too) {
  QQListBox gbk = MakeList();
  const std::int32_t group = gbk.AddGroup(Utf8ToGbk("频道"), 1);
  ItemInfo info = Channel(group, "ПЕРВЫЙ");
  ItemInfo other = Channel(group, "Другой");
  gbk.AddItem(info);
  gbk.AddItem(other);
  gbk.SetFilter(Utf8ToGbk("первый"));
  EXPECT_EQ(Rows(gbk), (std::vector<Row>{{group, kGroupRowHeight}, {info.itemHandle, kLargeRowHeight}}));
  EXPECT_EQ(gbk.GetFilter(), Utf8ToGbk("первый"));
}

TEST_F(Filtering, follows_the_list_as_it_changes) {
  list.SetFilter("tv");
  ASSERT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse}));
  // Added: shown if it matches, its group's header with it.
  const std::int32_t tvMovie = Add(film, "TV Movie");
  const std::int32_t drama = Add(film, "Drama");
  const std::int32_t empty = list.AddGroup("空");
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse, film, tvMovie}));
  // Renamed into the filter and out of it.
  ItemInfo info;
  list.GetItemInfo(first, info);
  info.name = "TV Первый";
  list.SetItemInfo(info);
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse, sport, first, film, tvMovie}));
  list.GetItemInfo(tvMovie, info);
  info.name = "Movie 2";
  list.SetItemInfo(info);
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse, sport, first}));
  // Removed: the header goes with the last match.
  list.RemoveItem(first);
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse}));
  // Closed and opened in the filtered view alone.
  EXPECT_TRUE(list.CollapseGroup(news));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news}));
  EXPECT_EQ(Attribute(list, news, "已扩展"), "1");
  list.ExpandAllGroups();
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, cctv, strasse}));
  EXPECT_EQ(Attribute(list, sport, "已扩展"), "0");
  // Sorting keeps only matches on the rows.
  list.SetItemOffline(cctv);
  list.SortAllGroups();
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, strasse, cctv}));
  ExpectRowsNumbered();
  // Cleared groups and deleted ones leave no rows behind.
  list.ClearItems(news);
  EXPECT_TRUE(Handles(list).empty());
  list.DeleteGroup(empty);
  ExpectRowsNumbered();
  list.ClearFilter();
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{news, sport, film, movie, tvMovie, drama}));
  ExpectRowsNumbered();
}

TEST_F(Filtering, clearing_brings_back_the_groups_the_selection_and_the_scroll) {
  // Enough channels to scroll, one selected, scrolled down.
  std::vector<std::int32_t> more;
  for (int i = 0; i < 40; ++i) more.push_back(Add(film, "Film " + std::to_string(i)));
  list.SelectItem(more[30]);
  SendMessageA(list.listWindow(), LB_SETTOPINDEX, 20, 0);
  const std::vector<Row> rows = Rows(list);
  const std::int32_t selected = State(list).selectedRow, top = Top();
  ASSERT_GT(top, 0);

  // Typed, narrowed, a group closed in the view, another item selected.
  list.SetFilter("f");
  list.SetFilter("fi");
  list.SetFilter("film 1");
  EXPECT_EQ(Handles(list).size(), 12u);  // 电影, Film 1 and Film 10 … 19
  EXPECT_EQ(Top(), 0);
  list.SelectItem(more[1]);
  list.SetFilter("ПЕР");
  EXPECT_EQ(State(list).selectedRow, -1);  // its item no longer matches
  list.CollapseAllGroups();

  list.ClearFilter();
  EXPECT_EQ(Rows(list), rows);
  EXPECT_EQ(State(list).selectedRow, selected);
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(Attribute(list, sport, "已扩展"), "0");
  ExpectRowsNumbered();
}

TEST_F(Filtering, the_selected_match_stays_selected_and_in_view) {
  for (int i = 0; i < 40; ++i) Add(film, "Film TV " + std::to_string(i));
  const std::int32_t last = Add(film, "Last TV");
  list.SelectItem(last);
  list.SetFilter("T");
  EXPECT_EQ(Handles(list).back(), last);
  EXPECT_EQ(SendMessageA(list.listWindow(), LB_GETITEMDATA, State(list).selectedRow, 0), last);
  RECT client{};
  GetClientRect(list.listWindow(), &client);
  RECT row{};
  SendMessageA(list.listWindow(), LB_GETITEMRECT, State(list).selectedRow, reinterpret_cast<LPARAM>(&row));
  EXPECT_GE(row.top, 0);
  EXPECT_LE(row.bottom, client.bottom);
}

}  // namespace
