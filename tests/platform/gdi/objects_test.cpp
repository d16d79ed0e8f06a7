// Handles, selection, deletion and the description of objects.
#include <set>
#include <string>

#include "platform/gdi/Gdi.h"
#include "tests/support/GdiTest.h"

namespace {

class Objects : public GdiTest {};

// Handles must be positive and at most 0x7FFFFFFF, so they survive a round trip through decimal
// text. Two brushes of one colour still get separate handles.
TEST_F(Objects, handles_are_small_positive_distinct_and_survive_decimal_text) {
  HBRUSH a = CreateSolidBrush(RGB(1, 2, 3));
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  const auto value = reinterpret_cast<std::intptr_t>(a);
  EXPECT_GT(value, 0);
  EXPECT_LE(value, 0x7FFFFFFF);
  EXPECT_NE(a, b);
  // A handle kept as decimal text (the item document does so) finds the
  // same object again.
  auto back = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(std::stoll(std::to_string(value))));
  EXPECT_EQ(GetObjectType(back), OBJ_BRUSH);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  // A deleted handle names nothing, not even a newer object.
  HBRUSH c = CreateSolidBrush(0);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(GetObjectType(a), 0u);
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_EQ(GetObjectType(c), OBJ_BRUSH);
  DeleteObject(c);
  // Made and deleted again and again, objects never get a handle twice.
  std::set<HBRUSH> seen{a, b, c};
  // Each of 500 create and delete cycles must give a handle not seen before; insert returning
  // false would mean a repeat.
  for (int i = 0; i < 500; ++i) {
    HBRUSH d = CreateSolidBrush(0);
    EXPECT_TRUE(seen.insert(d).second) << i;
    DeleteObject(d);
  }
}

TEST_F(Objects, live_counts_follow_creation_and_deletion) {
  // Counts are kept per kind. Each creation adds one to its own kind, and deleting them all must
  // give counts equal to the ones taken before.
  const GdiLiveCounts before = GetGdiLiveCounts();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  const GdiLiveCounts during = GetGdiLiveCounts();
  EXPECT_EQ(during.dcs, before.dcs + 1);
  EXPECT_EQ(during.bitmaps, before.bitmaps + 1);
  EXPECT_EQ(during.pens, before.pens + 1);
  EXPECT_EQ(during.fonts, before.fonts + 1);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(GetGdiLiveCounts(), before);
}

TEST_F(Objects, select_object_returns_the_previous_object_of_its_kind) {
  Canvas canvas(2, 2);
  HBRUSH first = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH second = CreateSolidBrush(RGB(0, 255, 0));
  // A fresh Canvas DC holds the stock white brush, and SelectObject hands back whatever it
  // replaced.
  HGDIOBJ original = SelectObject(canvas.dc(), first);
  EXPECT_EQ(original, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(canvas.dc(), second), first);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), second);
  EXPECT_EQ(SelectObject(canvas.dc(), original), second);
  // An unknown handle or a null DC selects nothing and returns nullptr.
  EXPECT_EQ(SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(0x7FFFFFF0)), nullptr);
  EXPECT_EQ(SelectObject(nullptr, first), nullptr);
  DeleteObject(first);
  DeleteObject(second);
}

TEST_F(Objects, a_bitmap_is_selected_into_one_dc_at_a_time) {
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(one, 3, 3);
  HGDIOBJ old = SelectObject(one, bitmap);
  EXPECT_NE(old, nullptr);
  // While the bitmap sits in one, the second DC is refused. Once it is deselected there, two may
  // take it.
  EXPECT_EQ(SelectObject(two, bitmap), nullptr);
  SelectObject(one, old);
  HGDIOBJ oldTwo = SelectObject(two, bitmap);
  EXPECT_NE(oldTwo, nullptr);
  SelectObject(two, oldTwo);
  DeleteObject(bitmap);
  DeleteDC(one);
  DeleteDC(two);
}

TEST_F(Objects, deleting_a_selected_object_waits_until_it_is_deselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 5);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int bitmapsBefore = GetGdiLiveCounts().bitmaps;
  // DeleteObject succeeds, yet the bitmap stays live while selected: the live count is unchanged.
  EXPECT_TRUE(DeleteObject(bitmap));
  // The DC still draws into live pixels.
  EXPECT_EQ(SetPixel(dc, 2, 2, RGB(9, 8, 7)), RGB(9, 8, 7));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(9, 8, 7));
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmapsBefore);
  // It cannot be selected anywhere else meanwhile.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  DeleteDC(other);
  // Deselecting frees it.
  SelectObject(dc, old);
  // Deselecting finishes the deferred delete: one bitmap fewer and the handle names nothing.
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmapsBefore - 1);
  EXPECT_EQ(GetObjectType(bitmap), 0u);

  // So does deleting the DC with the object still in it.
  HBRUSH brush = CreateSolidBrush(0);
  SelectObject(dc, brush);
  DeleteObject(brush);
  DeleteDC(dc);
  EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST_F(Objects, stock_objects_survive_deletion) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but leaves it in place.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), OBJ_PEN);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  // An unknown stock index gives nullptr.
  EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST_F(Objects, get_object_describes_bitmaps_and_nothing_else_as_a_bitmap) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 16);
  BITMAP bm{};
  // GetObjectA returns the number of bytes it filled; a full BITMAP for a 32 by 16 bitmap at 32
  // bits per pixel.
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 16);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // A short buffer takes what fits: the fields before bmBits.
  BITMAP shortCopy{};
  EXPECT_EQ(GetObjectA(bitmap, 24, &shortCopy), 24);
  EXPECT_EQ(shortCopy.bmHeight, 16);

  HBRUSH brush = CreateSolidBrush(0);
  BITMAP none{};
  // A brush is not described as a bitmap: 0 comes back and the buffer stays zeroed.
  EXPECT_EQ(GetObjectA(brush, sizeof none, &none), 0);
  EXPECT_EQ(none.bmWidth, 0);
  EXPECT_EQ(none.bmHeight, 0);
  DeleteObject(brush);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

TEST_F(Objects, bitmaps_of_the_same_pixels_share_them_until_one_is_drawn_into) {
  // Pixels are 0x00RRGGBB, so 0x405060 reads back as RGB(0x40, 0x50, 0x60).
  const std::uint32_t pixels[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  HBITMAP first = CreateBitmapFromPixels(2, 2, pixels);
  HBITMAP second = CreateBitmapFromPixels(2, 2, pixels);
  EXPECT_NE(first, second);  // two objects, one buffer behind them
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, first);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x40, 0x50, 0x60));
  SetPixel(dc, 1, 0, RGB(1, 2, 3));
  // Copies pixel (1, 1), 0xA0B0C0, onto (0, 0). Out[0] and out[1] then show both drawings in
  // first, while second keeps the original values.
  BitBlt(dc, 0, 0, 1, 1, dc, 1, 1, SRCCOPY);  // a DC that is its own source
  SelectObject(dc, old);
  std::uint32_t out[4];
  ASSERT_TRUE(GetBitmapPixels(second, out, 4));
  EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), std::vector<std::uint32_t>(pixels, pixels + 4));
  ASSERT_TRUE(GetBitmapPixels(first, out, 4));
  EXPECT_EQ(out[0], 0xA0B0C0u);
  EXPECT_EQ(out[1], 0x010203u);
  DeleteObject(second);
  // Made after second is gone, third still reads the untouched values.
  HBITMAP third = CreateBitmapFromPixels(2, 2, pixels);
  ASSERT_TRUE(GetBitmapPixels(third, out, 4));
  EXPECT_EQ(out[3], 0xA0B0C0u);
  DeleteObject(first);
  DeleteObject(third);
  DeleteDC(dc);
}

TEST_F(Objects, a_bitmap_over_shared_pixels_copies_none_and_refuses_a_wrong_size) {
  const std::uint32_t pixels[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  HBITMAP first = CreateBitmapFromPixels(2, 2, pixels);
  // Exposes the buffer behind first, so another bitmap can be built over it without a copy.
  SharedBitmapPixels shared = GetSharedBitmapPixels(first);
  ASSERT_TRUE(shared.buffer);
  HBITMAP second = CreateBitmapFromSharedPixels(shared);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetSharedBitmapPixels(second).buffer, shared.buffer);
  // Drawing into one gives it pixels of its own; the other keeps the old.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, second);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  SelectObject(dc, old);
  DeleteDC(dc);
  std::uint32_t out[4];
  ASSERT_TRUE(GetBitmapPixels(first, out, 4));
  EXPECT_EQ(out[0], 0x102030u);
  // After the draw, second no longer reports a shared buffer, and first still reads 0x102030.
  EXPECT_FALSE(GetSharedBitmapPixels(second).buffer);
  SharedBitmapPixels wrong = shared;
  // A width of 3 does not match the 2 by 2 buffer, so no bitmap is made; an empty
  // SharedBitmapPixels fails too.
  wrong.width = 3;
  EXPECT_EQ(CreateBitmapFromSharedPixels(wrong), nullptr);
  EXPECT_EQ(CreateBitmapFromSharedPixels(SharedBitmapPixels{}), nullptr);
  DeleteObject(first);
  DeleteObject(second);
}

TEST_F(Objects, screen_dc_reports_96_dpi) {
  HDC screen = GetDC(nullptr);
  // The screen DC reports 96 dpi on both axes and 32 bits per pixel.
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  // Drawing on the screen DC has nowhere to land and reads nothing back.
  EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
  ReleaseDC(nullptr, screen);
}

// Computes a * b / c rounded half away from zero. It gives -1 when c is 0 or when the result does
// not fit in int. Example: 1058 * 96 = 101568, and 101568 / 2540 = 39.99, which rounds to 40.
TEST(MulDiv, rounds_half_away_from_zero_and_fails_on_zero) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {1058, 96, 2540, 40},  // HIMETRIC back to pixels
      {40, 2540, 96, 1058},  // 1058.33
      {5, 1, 2, 3},          // 2.5 up
      {-5, 1, 2, -3},        // -2.5 away from zero
      {7, 3, 0, -1},
      {0x7FFFFFFF, 2, 1, -1},  // overflow
  };
  // The inputs are streamed on failure to name the failing case.
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << ' ' << c.b << ' ' << c.c;
}

}  // namespace
