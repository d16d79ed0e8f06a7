// Painting rows: every layout and state, pixel by pixel, through PaintRow
// itself and through the real list box asking its parent to draw.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "listbox/render/PaintRow.h"
#include "platform/gdi/Snapshot.h"
#include "platform/picture/Picture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kWidth = 128;

// A 16 x 16 service icon: blue with a magenta (transparent) border.
std::vector<std::uint8_t> IconPicture() {
  Image icon{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) icon.pixels.push_back(x < 2 || y < 2 || x > 13 || y > 13 ? 0xFF00FF : 0x0000FF);
  return test_images::Bmp(icon, 24);
}

class Paint : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    list = MakeList();
    group = list.AddGroup("央视"_gbk, 1, kBlue);
    ItemInfo online = Channel(group, "CCTV-1", 1);
    online.nameColour = kRed;
    online.signature = "sig";
    list.AddItem(online, std::vector<std::int32_t>{1, 2, 3});
    ItemInfo offline = Channel(group, "CCTV-2", 0);
    offline.nameColour = kRed;
    list.AddItem(offline);
    collapsed = list.AddGroup("地方"_gbk);
    for (int i = 0; i < 3; ++i) list.AddServiceIcon(IconPicture());
  }

  // Row `row` painted alone into a canvas of `height` pixels.
  std::unique_ptr<Canvas> Painted(std::int32_t row, int height, int width = kWidth) {
    auto canvas = std::make_unique<Canvas>(width, height, RGB(1, 2, 3));
    const RECT rc{0, 0, width, height};
    PaintRow(list.listWindow(), row, &rc, canvas->dc());
    return canvas;
  }

  // The colours of the ink in a rectangle: pixels that are not `background`.
  static std::set<COLORREF> InkColours(const Canvas& c, RECT area, COLORREF background) {
    std::set<COLORREF> colours;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (GetPixel(c.dc(), x, y) != background) colours.insert(GetPixel(c.dc(), x, y));
    return colours;
  }

  // Rewrites an item's name and signature, keeping the rest.
  void Rename(std::int32_t handle, const std::string& name, const std::string& signature) {
    ItemInfo info;
    list.GetItemInfo(handle, info);
    info.name = name;
    info.signature = signature;
    list.SetItemInfo(info);
  }

  QQListBox list;
  std::int32_t group = 0, collapsed = 0;
  // Rows: 0 the expanded group, 1 the online item, 2 the offline item, 3 the collapsed group.
};

struct FrameCase {
  const char* name;
  std::int32_t row;
  int height;
  std::int32_t hovered, selected;
  COLORREF border, fill;
};

TEST_F(Paint, frames_follow_kind_and_state_with_selection_over_hover) {
  const COLORREF hb = RGB(166, 222, 255), hf = RGB(220, 240, 255), sb = RGB(253, 200, 38), sf = RGB(255, 231, 169);
  const FrameCase cases[] = {
      {"group normal", 0, 24, -1, -1, kWhite, kWhite},
      {"group hovered", 0, 24, 0, -1, hb, hf},
      {"group selected", 0, 24, -1, 0, sb, sf},
      {"group selected and hovered", 0, 24, 0, 0, sb, sf},
      {"large item hovered", 1, 54, 1, -1, hb, hf},
      {"medium item selected", 1, 30, 3, 1, sb, sf},
      {"small item selected and hovered", 1, 20, 1, 1, sb, sf},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    State(list).hoveredRow = c.hovered;
    State(list).selectedRow = c.selected;
    const auto canvas = Painted(c.row, c.height);
    const HDC dc = canvas->dc();
    const int w = kWidth, h = c.height;
    // Rounded 5 x 5: the corner pixel shows the background.
    for (POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
      EXPECT_EQ(GetPixel(dc, corner.x, corner.y), kWhite) << corner.x << ',' << corner.y;
    for (POINT edge : {POINT{1, 0}, POINT{0, 1}, POINT{w / 2, 0}, POINT{w - 1, h / 2}, POINT{w / 2, h - 1}})
      EXPECT_EQ(GetPixel(dc, edge.x, edge.y), c.border) << edge.x << ',' << edge.y;
    EXPECT_EQ(GetPixel(dc, w - 3, 2), c.fill);
  }
}

TEST_F(Paint, square_frames_and_other_colours) {
  list.SetItemStyle({.frameStyle = 1, .hoveredBorder = RGB(0, 128, 0), .hoveredFill = RGB(10, 20, 30)});
  State(list).hoveredRow = 1;
  const auto canvas = Painted(1, 54);
  EXPECT_EQ(GetPixel(canvas->dc(), 0, 0), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(canvas->dc(), kWidth - 1, 53), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(canvas->dc(), kWidth - 3, 2), RGB(10, 20, 30));
}

TEST_F(Paint, group_headers_show_their_arrow_and_coloured_name) {
  const auto expanded = Painted(0, 24);
  const auto closed = Painted(3, 24);
  // The arrow's cell is at (5, 6) in a 24-pixel row.
  EXPECT_NE(GetPixel(expanded->dc(), 5 + 5, 6 + 7), kWhite);  // pointing down: the tip
  EXPECT_EQ(GetPixel(expanded->dc(), 5 + 3, 6 + 8), kWhite);
  EXPECT_NE(GetPixel(closed->dc(), 5 + 8, 6 + 5), kWhite);  // pointing right: the tip
  EXPECT_EQ(GetPixel(closed->dc(), 5 + 9, 6 + 5), kWhite);
  EXPECT_EQ(InkColours(*expanded, {25, 6, kWidth - 4, 22}, kWhite), std::set<COLORREF>{kBlue});
  EXPECT_EQ(InkColours(*closed, {25, 6, kWidth - 4, 22}, kWhite), std::set<COLORREF>{RGB(0, 0, 0)});
  EXPECT_EQ(InkColours(*closed, {0, 0, 5, 24}, kWhite), std::set<COLORREF>{});  // nothing else
}

TEST_F(Paint, large_items_show_box_avatar_name_and_signature) {
  const auto online = Painted(1, 54);
  const HDC dc = online->dc();
  // The white box 44 x 44 at (4, 5), framed, and the 40 x 40 picture at (6, 7).
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(215, 227, 233));
  EXPECT_EQ(GetPixel(dc, 47, 48), RGB(215, 227, 233));
  EXPECT_EQ(GetPixel(dc, 5, 6), kWhite);
  EXPECT_EQ(GetPixel(dc, 6 + 20, 7 + 20), RGB(250, 160, 40));  // the orange face
  EXPECT_EQ(InkColours(*online, {50, 5, kWidth - 4, 21}, kWhite), std::set<COLORREF>{kRed});
  EXPECT_EQ(InkColours(*online, {50, 21, kWidth - 4, 33}, kWhite), std::set<COLORREF>{RGB(96, 96, 96)});

  const auto offline = Painted(2, 54);
  const COLORREF face = GetPixel(offline->dc(), 6 + 20, 7 + 20);
  EXPECT_TRUE(GetRValue(face) == GetGValue(face) && GetGValue(face) == GetBValue(face));  // grey
  EXPECT_EQ(InkColours(*offline, {50, 5, kWidth - 4, 21}, kWhite), std::set<COLORREF>{RGB(0, 0, 0)});
  EXPECT_EQ(InkColours(*offline, {50, 21, kWidth - 4, 33}, kWhite), std::set<COLORREF>{});  // no signature
}

TEST_F(Paint, the_avatar_offset_moves_box_and_picture_but_not_text) {
  const auto before = Painted(1, 54);
  SetAttribute(State(list).itemDocument->Element(10002), attr::kAvatarOffset, 2);
  const auto after = Painted(1, 54);
  EXPECT_EQ(GetPixel(after->dc(), 6, 7), RGB(215, 227, 233));
  EXPECT_EQ(GetPixel(after->dc(), 4, 5), kWhite);
  for (int y = 0; y < 46; ++y)
    for (int x = 0; x < 46; ++x)
      ASSERT_EQ(GetPixel(after->dc(), x + 2, y + 2), GetPixel(before->dc(), x, y)) << x << ',' << y;
  for (int y = 0; y < 54; ++y)
    for (int x = 50; x < kWidth - 4; ++x) ASSERT_EQ(GetPixel(after->dc(), x, y), GetPixel(before->dc(), x, y));
}

TEST_F(Paint, medium_and_small_layouts) {
  const auto medium = Painted(1, 30);
  EXPECT_EQ(GetPixel(medium->dc(), 4, 3), RGB(215, 227, 233));  // box 24 x 24 at (4, 3)
  EXPECT_EQ(GetPixel(medium->dc(), 27, 26), RGB(215, 227, 233));
  EXPECT_EQ(GetPixel(medium->dc(), 6 + 10, 5 + 10), RGB(250, 160, 40));  // 20 x 20 picture
  const RECT mediumInk = [&] {
    Canvas probe(kWidth, 30);
    BitBlt(probe.dc(), 0, 0, kWidth, 30, medium->dc(), 0, 0, SRCCOPY);
    RECT text{30, 0, kWidth, 30};
    return text;
  }();
  EXPECT_EQ(InkColours(*medium, mediumInk, kWhite), std::set<COLORREF>{kRed});

  const auto small = Painted(1, 20);
  // No box, no picture; the name black whatever its colour, centred.
  EXPECT_EQ(InkColours(*small, {0, 0, 5, 20}, kWhite), std::set<COLORREF>{});
  EXPECT_EQ(InkColours(*small, {5, 0, kWidth - 4, 20}, kWhite), std::set<COLORREF>{RGB(0, 0, 0)});
  EXPECT_EQ(InkColours(*small, {5, 0, kWidth - 4, 4}, kWhite), std::set<COLORREF>{});
  EXPECT_EQ(InkColours(*small, {5, 16, kWidth - 4, 20}, kWhite), std::set<COLORREF>{});
}

TEST_F(Paint, service_icons_on_the_hovered_large_row) {
  const COLORREF hf = RGB(220, 240, 255);
  State(list).hoveredRow = 1;
  const struct {
    const char* name;
    std::int32_t hoveredIcon;
    COLORREF fill, frame;
  } cases[] = {
      {"no icon hovered", 0, RGB(252, 232, 190), RGB(206, 138, 67)},
      {"second icon hovered", 2, RGB(252, 232, 190), RGB(206, 138, 67)},
      {"no fill", 2, kNoColour, RGB(206, 138, 67)},
      {"no frame", 2, RGB(252, 232, 190), kNoColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetIconHoverStyle({c.fill, c.frame});
    auto canvas = std::make_unique<Canvas>(kWidth, 54);
    const RECT rc{0, 0, kWidth, 54};
    PaintRow(list.listWindow(), 1, &rc, canvas->dc(), c.hoveredIcon);
    EXPECT_EQ(State(list).hoveredServiceIcon, c.hoveredIcon);
    const HDC dc = canvas->dc();
    for (int x : {50, 68, 86}) EXPECT_EQ(GetPixel(dc, x + 8, 35 + 8), kBlue) << x;  // icons 1, 2, 3
    // Icon 1 is not hovered: its key pixels show the row beneath.
    EXPECT_EQ(GetPixel(dc, 50, 35), hf);
    EXPECT_EQ(GetPixel(dc, 49, 34), hf);
    // Icon 2's key pixels show the hover fill, and a frame goes round it.
    const bool hovered = c.hoveredIcon == 2;
    EXPECT_EQ(GetPixel(dc, 68, 35), hovered && c.fill != kNoColour ? c.fill : hf);
    EXPECT_EQ(GetPixel(dc, 67, 34), hovered && c.frame != kNoColour ? c.frame : hovered && c.fill != kNoColour ? c.fill : hf);
  }
  // Not hovered: no icons. Reaching the right edge: left out, still counted.
  State(list).hoveredRow = -1;
  EXPECT_EQ(GetPixel(Painted(1, 54)->dc(), 58, 43), kWhite);
  State(list).hoveredRow = 1;
  const auto narrow = Painted(1, 54, 100);
  EXPECT_EQ(GetPixel(narrow->dc(), 76, 43), kBlue);
  EXPECT_EQ(GetPixel(narrow->dc(), 94, 43), RGB(220, 240, 255));  // icon 3 (86..102) is left out
}

// A red disc on magenta, four times an icon's side, scaled into the strip
// and shown on a white row: each pixel of its cell is pure red where at
// least half of the 4 x 4 source pixels it covers are red, and the white
// row elsewhere. Nothing is a blend of red and the key.
TEST_F(Paint, scaled_service_icons_keep_no_fringe_of_their_key) {
  auto inDisc = [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28; };
  Image disc{64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) disc.pixels.push_back(inDisc(x, y) ? 0xFF0000 : 0xFF00FF);
  ASSERT_EQ(list.AddServiceIcon(test_images::Bmp(disc, 24)), 4);
  ItemInfo info = Channel(group, "disc");
  ASSERT_TRUE(list.AddItem(info, std::vector<std::int32_t>{4}));
  list.SetItemStyle({.hoveredBorder = kWhite, .hoveredFill = kWhite});
  State(list).hoveredRow = 3;
  const auto canvas = Painted(3, 54);
  const COLORREF red = RGB(255, 0, 0);
  int wrong = 0, tinted = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int covered = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) covered += inDisc(4 * x + i, 4 * y + j);
      const COLORREF pixel = GetPixel(canvas->dc(), 50 + x, 35 + y);
      wrong += pixel != (2 * covered >= 16 ? red : kWhite);
      // Red and blue both well above green: magenta showing through.
      tinted += GetRValue(pixel) > GetGValue(pixel) + 32 && GetBValue(pixel) > GetGValue(pixel) + 32;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(tinted, 0);
  EXPECT_EQ(GetPixel(canvas->dc(), 58, 43), red);
}

// Names in a 128-pixel row have 74 pixels in the large layout, 94 in the
// medium, 119 in the small and 99 in a group header; Chinese characters
// and "…" take 12. A longer name is drawn as its shortened form would be.
TEST_F(Paint, long_names_end_with_an_ellipsis_in_every_layout) {
  const std::string longName = "中央电视台综合频道高清"_gbk;  // 132 pixels
  const struct {
    const char* name;
    int height;
    bool signature;
    std::string shown;
  } cases[] = {
      {"large", 54, false, "中央电视台…"_gbk},
      {"large, the signature", 54, true, "中央电视台…"_gbk},
      {"medium", 30, false, "中央电视台综…"_gbk},
      {"small", 20, false, "中央电视台综合频…"_gbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto paintWith = [&](const std::string& text) {
      Rename(10002, c.signature ? "CCTV-1" : text, c.signature ? text : "sig");
      return Painted(1, c.height);
    };
    const auto shortened = paintWith(c.shown);
    const auto cut = paintWith(longName);
    int different = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < kWidth; ++x) different += GetPixel(cut->dc(), x, y) != GetPixel(shortened->dc(), x, y);
    EXPECT_EQ(different, 0);
    EXPECT_EQ(InkColours(*cut, {kWidth - 4, 1, kWidth - 1, c.height - 1}, kWhite), std::set<COLORREF>{});
  }
  {
    SCOPED_TRACE("group");
    list.AddGroup(longName);
    list.AddGroup("中央电视台综合…"_gbk);
    const auto cut = Painted(4, 24), shortened = Painted(5, 24);
    int different = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < kWidth; ++x) different += GetPixel(cut->dc(), x, y) != GetPixel(shortened->dc(), x, y);
    EXPECT_EQ(different, 0);
  }
}

// The marked item's play triangle: five columns from x W - 9, each two
// pixels shorter than the one before, centred on the name's line.
bool InPlayMark(int x, int y, int centre) {
  const int column = x - (kWidth - 9);
  return column >= 0 && column < 5 && std::abs(y - centre) <= 4 - column;
}

TEST_F(Paint, the_marked_item_is_bold_with_a_play_mark_in_every_layout) {
  const COLORREF black = RGB(0, 0, 0);
  const struct {
    const char* name;
    int height;
    std::int32_t selected;
    int nameLeft, centre;
    COLORREF ink;
  } cases[] = {
      {"large", 54, -1, 50, 11, kRed},          {"large, selected", 54, 1, 50, 11, kRed},
      {"medium", 30, -1, 30, 15, kRed},         {"medium, another row selected", 30, 2, 30, 15, kRed},
      {"small, name always black", 20, -1, 5, 10, black},
  };
  auto inkSpan = [](const Canvas& canvas, int left, int height, COLORREF ink) {
    std::pair<int, int> span{kWidth, -1};
    for (int y = 0; y < height; ++y)
      for (int x = left; x < kWidth - 12; ++x)
        if (GetPixel(canvas.dc(), x, y) == ink) span = {std::min(span.first, x), std::max(span.second, x)};
    return span;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State(list).selectedRow = c.selected;
    list.SetMarkedItem(0);
    const auto plain = Painted(1, c.height);
    list.SetMarkedItem(10002);
    const auto marked = Painted(1, c.height);
    // Bold ink reaches further right from where the name always starts.
    const auto plainName = inkSpan(*plain, c.nameLeft, c.height, c.ink);
    const auto boldName = inkSpan(*marked, c.nameLeft, c.height, c.ink);
    EXPECT_EQ(boldName.first, plainName.first);
    EXPECT_GT(boldName.second, plainName.second);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = kWidth - 10; x < kWidth - 3; ++x) {
        wrong += (GetPixel(marked->dc(), x, y) == c.ink) != InPlayMark(x, y, c.centre);
        wrong += GetPixel(plain->dc(), x, y) == c.ink;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// In the list's own window: marking repaints the rows losing and gaining
// the mark at once, without waiting for a paint message.
TEST_F(Paint, the_mark_follows_to_a_new_item_and_clears) {
  RunUntilIdle();
  const int onlineCentre = 24 + 11, offlineCentre = 24 + 54 + 11;
  auto markedOnline = [&] { return SurfacePixel(parent, kWidth - 9, onlineCentre) == kRed; };
  auto markedOffline = [&] { return SurfacePixel(parent, kWidth - 9, offlineCentre) == RGB(0, 0, 0); };
  EXPECT_FALSE(markedOnline());
  EXPECT_FALSE(markedOffline());
  list.SetMarkedItem(10002);
  EXPECT_EQ(State(list).markedItem, 10002);
  EXPECT_TRUE(markedOnline());
  EXPECT_FALSE(markedOffline());
  list.SetMarkedItem(10003);
  EXPECT_FALSE(markedOnline());
  EXPECT_TRUE(markedOffline());

  const struct {
    const char* name;
    std::int32_t handle;
  } clearing[] = {{"zero", 0}, {"an unknown handle", 99999}, {"a negative handle", -3}, {"a group", group}};
  for (const auto& c : clearing) {
    SCOPED_TRACE(c.name);
    list.SetMarkedItem(10003);
    list.SetMarkedItem(c.handle);
    EXPECT_EQ(State(list).markedItem, 0);
    EXPECT_FALSE(markedOffline());
    EXPECT_FALSE(markedOnline());
  }

  // An item of a closed group has no row to paint; it shows the mark when
  // its group opens.
  ItemInfo hidden = Channel(collapsed, "CCTV-3");
  hidden.nameColour = kRed;
  ASSERT_TRUE(list.AddItem(hidden));
  list.SetMarkedItem(hidden.itemHandle);
  EXPECT_EQ(State(list).markedItem, hidden.itemHandle);
  list.ExpandGroup(collapsed);
  RunUntilIdle();
  EXPECT_EQ(SurfacePixel(parent, kWidth - 9, 24 + 54 + 54 + 24 + 11), kRed);
}

TEST_F(Paint, rows_without_an_element_draw_nothing_and_take_no_dc) {
  Canvas canvas(kWidth, 24, RGB(1, 2, 3));
  const RECT rc{0, 0, kWidth, 24};
  for (std::int32_t row : {-1, 4, 99}) {
    PaintRow(list.listWindow(), row, &rc, canvas.dc());
    EXPECT_EQ(canvas.Ink(RGB(1, 2, 3)).right, 0) << row;
    const GdiLiveCounts before = GetGdiLiveCounts();
    PaintRow(list.listWindow(), row);
    EXPECT_EQ(GetGdiLiveCounts(), before);
  }
  PaintRow(parent, 0, &rc, canvas.dc());  // a window that is no list
  EXPECT_EQ(canvas.Ink(RGB(1, 2, 3)).right, 0);
}

TEST_F(Paint, the_list_box_has_its_parent_draw_the_rows) {
  RunUntilIdle();
  // Row 0 (the expanded group) at the top of the parent, row 1 below it.
  EXPECT_NE(SurfacePixel(parent, 5 + 5, 6 + 7), kWhite);
  EXPECT_EQ(SurfacePixel(parent, 4, 24 + 5), RGB(215, 227, 233));
  // Below the rows: the list's background brush, one brush however often asked.
  const int below = 24 + 54 + 54 + 24 + 5;
  EXPECT_EQ(SurfacePixel(parent, 60, below), kWhite);
  const int brushes = GetGdiLiveCounts().brushes;
  for (int i = 0; i < 3; ++i) {
    list.Redraw();
    RunUntilIdle();
  }
  EXPECT_EQ(GetGdiLiveCounts().brushes, brushes);
  State(list).backgroundColour = RGB(0, 0, 0);
  list.Redraw();
  RunUntilIdle();
  EXPECT_EQ(SurfacePixel(parent, 60, below), RGB(0, 0, 0));
  EXPECT_EQ(GetGdiLiveCounts().brushes, brushes);
  DestroyWindow(list.listWindow());
  EXPECT_EQ(GetGdiLiveCounts().brushes, brushes - 1);  // gone with the list
}

TEST_F(Paint, the_list_follows_the_parent_size) {
  MoveWindow(parent, 0, 0, 150, 300, TRUE);
  RECT rc;
  GetWindowRect(list.listWindow(), &rc);
  EXPECT_EQ(rc.right - rc.left, 150);
  EXPECT_EQ(rc.bottom - rc.top, 300);
}

// Whole rows compared with PNG files kept beside the tests. To look at a
// change, regenerate them: ZNV_UPDATE_GOLDENS=1 build/tests/listbox_tests
// --gtest_filter='*goldens*', and view tests/listbox/golden/.
void ExpectGolden(const Canvas& canvas, const std::string& file) {
  const std::string path = std::string(TEST_SOURCE_DIR "/listbox/golden/") + file + ".png";
  if (std::getenv("ZNV_UPDATE_GOLDENS")) {
    ASSERT_TRUE(WriteBitmapPng(canvas.bitmap(), path));
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const auto golden = DecodeImage(std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
  ASSERT_TRUE(golden) << "missing " << path;
  ASSERT_EQ(golden->width, canvas.width());
  ASSERT_EQ(golden->height, canvas.height());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(canvas.width()) * canvas.height());
  GetBitmapPixels(canvas.bitmap(), pixels.data(), pixels.size());
  int different = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) different += pixels[i] != golden->pixels[i];
  EXPECT_EQ(different, 0);
}

TEST_F(Paint, goldens) {
  const struct {
    const char* file;
    std::int32_t row;
    int height;
    std::int32_t hovered, selected, icon;
    std::int32_t marked = 0;
    const char* longName = nullptr;  // UTF-8, for the online item
  } cases[] = {
      {"group_expanded", 0, 24, -1, -1, 0},
      {"group_collapsed_hovered", 3, 24, 3, -1, 0},
      {"item_large_selected", 1, 54, -1, 1, 0},
      {"item_large_hovered_icons", 1, 54, 1, -1, 2},
      {"item_large_offline", 2, 54, -1, -1, 0},
      {"item_medium", 1, 30, -1, -1, 0},
      {"item_small_hovered", 1, 20, 1, -1, 0},
      {"item_large_marked_long_name", 1, 54, -1, -1, 0, 10002, "中央电视台综合频道高清"},
      {"item_small_marked_selected", 1, 20, -1, 1, 0, 10002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    State(list).hoveredRow = c.hovered;
    State(list).selectedRow = c.selected;
    State(list).hoveredServiceIcon = c.icon;
    list.SetMarkedItem(c.marked);
    if (c.longName) Rename(10002, Utf8ToGbk(c.longName), Utf8ToGbk(c.longName));
    const auto canvas = Painted(c.row, c.height);
    if (c.longName) Rename(10002, "CCTV-1", "sig");
    ExpectGolden(*canvas, c.file);
  }
}

// A list created for UTF-8 paints its rows through the Unicode text calls:
// each script shaped and in its direction (right-to-left names read from
// the right and lose their logical end to the ellipsis on the left), and
// Chinese and Latin exactly as a GBK list paints them.
class ScriptPaint : public Paint {
 protected:
  void SetUp() override {
    Paint::SetUp();
    utf8 = MakeList({}, {}, TextEncoding::kUtf8);
    utf8Group = utf8.AddGroup("央视", 1, kBlue);
    ItemInfo info = Channel(utf8Group, "", 1);
    info.name = "CCTV-1";  // UTF-8 as it is
    info.nameColour = kRed;
    info.signature = "sig";
    utf8.AddItem(info, std::vector<std::int32_t>{1, 2, 3});
    for (int i = 0; i < 3; ++i) utf8.AddServiceIcon(IconPicture());
    item = info.itemHandle;
  }

  std::unique_ptr<Canvas> PaintedUtf8(std::int32_t row, int height, int width) {
    auto canvas = std::make_unique<Canvas>(width, height, RGB(1, 2, 3));
    const RECT rc{0, 0, width, height};
    PaintRow(utf8.listWindow(), row, &rc, canvas->dc());
    return canvas;
  }

  QQListBox utf8;
  std::int32_t utf8Group = 0, item = 0;
};

TEST_F(ScriptPaint, chinese_and_latin_rows_paint_as_in_a_gbk_list) {
  for (const auto& [row, height] : {std::pair{0, 24}, {1, 54}, {1, 30}, {1, 20}}) {
    SCOPED_TRACE(height);
    const auto gbk = Painted(row, height);
    const auto unicode = PaintedUtf8(row, height, kWidth);
    std::vector<std::uint32_t> a(std::size_t(kWidth) * height), b(a.size());
    GetBitmapPixels(gbk->bitmap(), a.data(), a.size());
    GetBitmapPixels(unicode->bitmap(), b.data(), b.size());
    EXPECT_EQ(a, b);
  }
}

TEST_F(ScriptPaint, goldens) {
  const struct {
    const char* file;
    const char* name;
    const char* signature;
    int height = kLargeRowHeight;
  } cases[] = {
      {"script_arabic", "قناة الجزيرة", "الأخبار على مدار الساعة"},
      {"script_arabic_ellipsis", "قناة الجزيرة الإخبارية البث المباشر", "", kSmallRowHeight},
      {"script_hebrew", "כאן 11", "חדשות ותרבות"},
      {"script_hindi", "दूरदर्शन क्षेत्रीय", "समाचार हिन्दी"},
      {"script_thai", "ช่อง 7 HD", "น้ำใจ ผู้ใหญ่"},
      {"script_korean", "KBS 한국방송", "뉴스 특보"},
      {"script_japanese", "NHK総合テレビ", "ニュース・天気"},
      {"script_cyrillic", "Первый канал", "Новости"},
      {"script_emoji", "📺 Kids 🇬🇧", "👨‍👩‍👧 family 👍🏽"},
      {"script_mixed", "Al Jazeera الجزيرة 2", "BBC (عربي) News"},
  };
  constexpr int kScriptWidth = 160;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ItemInfo info;
    ASSERT_TRUE(utf8.GetItemInfo(item, info));
    info.name = c.name;
    info.signature = c.signature;
    utf8.SetItemInfo(info);
    ExpectGolden(*PaintedUtf8(1, c.height, kScriptWidth), c.file);
  }
}

}  // namespace
