// Image bytes to bitmaps: every format and depth, and hostile input.
#include <fstream>
#include <iterator>

#include "platform/picture/Picture.h"
#include "resources/Resources.h"
#include "tests/support/GdiTest.h"
#include "tests/support/ImageFiles.h"

namespace {

using test_images::Bytes;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kBlack = 0x000000;

// A picture whose every pixel tells where it is, from up to four colours.
Image Pattern(int width, int height, std::vector<std::uint32_t> colours) {
  // Each pixel takes colours[(x + 2*y + y/3) % colours.size()], so neighbouring rows start at
  // different colours; with four colours and width 3, row 0 uses indices 0,1,2 and row 1 uses
  // 2,3,0, and a swapped or shifted row shows up as a mismatch.
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(colours[(x + 2 * y + y / 3) % colours.size()]);
  return image;
}

// Decodes through the bitmap path and reads the pixels back.
std::optional<Image> Load(const Bytes& bytes) {
  // Width and height start at -1 so that a failed decode is seen to reset them to 0 rather than
  // leave them untouched.
  int width = -1, height = -1;
  HBITMAP bitmap = LoadBitmapFromMemory(bytes, &width, &height);
  if (!bitmap) {
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    return std::nullopt;
  }
  // The size_t cast makes width * height multiply in size_t, not int.
  Image image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  EXPECT_TRUE(GetBitmapPixels(bitmap, image.pixels.data(), image.pixels.size()));
  // The test frees the bitmap once its pixels are copied out.
  DeleteObject(bitmap);
  return image;
}

class Decode : public GdiTest {};

struct BmpCase {
  int bits;
  int width;
  int height;
  bool topDown;
};

TEST_F(Decode, bmp_in_every_depth_size_and_row_order) {
  // Widths such as 9 and 33 at 1 bit, 5 at 4 bits and 7 at 8 bits end rows partway through a byte
  // or need row padding, and each depth is tried in both bottom-up and top-down row order.
  const BmpCase cases[] = {
      {1, 9, 3, false},  {1, 33, 2, true}, {4, 5, 4, false},   {4, 8, 1, true},
      {8, 7, 5, false},  {8, 3, 3, true},  {16, 6, 2, false},  {24, 32, 16, false},
      {24, 5, 7, true},  {32, 4, 4, false}, {32, 3, 5, true},  {24, 1, 1, false},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits " << c.width << 'x' << c.height
                                      << (c.topDown ? " top-down" : " bottom-up"));
    const Image expected =
        Pattern(c.width, c.height, c.bits == 1 ? std::vector{kBlack, kWhite} : std::vector{kRed, kGreen, kBlue, kWhite});
    const auto image = Load(test_images::Bmp(expected, c.bits, c.topDown));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->pixels, expected.pixels);
  }
}

TEST_F(Decode, png_with_alpha_is_composed_over_white) {
  const Bytes rgba{255, 0, 0, 255,  0, 0, 255, 0,  0, 0, 0, 128,  0, 255, 0, 255};
  const auto image = Load(test_images::Png(2, 2, rgba));
  ASSERT_TRUE(image);
  // Alpha is composed over white: the fully transparent blue pixel becomes white, and black at
  // alpha 128 gives 255 * (255 - 128) / 255 = 127, that is 0x7F7F7F.
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{kRed, kWhite, 0x7F7F7F, kGreen}));
}

TEST_F(Decode, jpeg_keeps_its_size_and_colours) {
  const Image flat = Pattern(24, 16, {0x3080C0});
  const auto image = Load(test_images::Jpeg(flat));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 24);
  EXPECT_EQ(image->height, 16);
  // JPEG is lossy, so each of the blue, green and red bytes (shifts 0, 8 and 16) may differ from
  // the flat colour by up to 6.
  for (std::uint32_t p : image->pixels)
    for (int shift : {0, 8, 16})
      ASSERT_NEAR(static_cast<int>((p >> shift) & 0xFF), static_cast<int>((0x3080C0 >> shift) & 0xFF), 6);
}

TEST_F(Decode, gif_first_frame_with_transparency_over_white) {
  std::ifstream file(TEST_DATA_DIR "/pattern.gif", std::ios::binary);
  const Bytes gif{std::istreambuf_iterator<char>(file), {}};
  const auto image = Load(gif);
  ASSERT_TRUE(image);
  // The expected six pixels are the first frame, with its transparent pixels shown as white.
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{kRed, kBlue, kWhite, kGreen, kRed, kBlue}));
}

TEST_F(Decode, ico_takes_the_largest_entry_and_its_mask) {
  using test_images::IcoEntry;
  IcoEntry small{Pattern(16, 16, {kBlue}), 8, {}};
  // Indices 0, 33 and 1023 in a 32-wide image are the top-left pixel, row 1 column 1, and the
  // bottom-right pixel.
  IcoEntry large{Pattern(32, 32, {kRed, kGreen}), 24, {0, 33, 1023}};
  const auto image = Load(test_images::Ico({small, large}));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 32);
  Image expected = large.image;
  // Pixels the mask marks transparent come back white, as with PNG alpha.
  for (std::size_t i : large.transparent) expected.pixels[i] = kWhite;
  EXPECT_EQ(image->pixels, expected.pixels);

  // Palette entries and PNG payloads decode as well.
  IcoEntry palette{Pattern(5, 3, {kRed, kBlue, kBlack}), 4, {2}};
  // A 5-pixel-wide image at 4 bits ends each row on half a byte; pixel 2 is masked to white while
  // pixel 3 keeps its colour.
  const auto four = Load(test_images::Ico({palette}));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->pixels[2], kWhite);
  EXPECT_EQ(four->pixels[3], palette.image.pixels[3]);
  IcoEntry png{Pattern(20, 16, {kGreen, kBlue}), 32, {}, true};
  // With a 20 x 16 PNG entry beside the 16 x 16 one, the larger PNG payload is the one decoded.
  const auto fromPng = Load(test_images::Ico({small, png}));
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(fromPng->pixels, png.image.pixels);
}

TEST_F(Decode, broken_input_fails_cleanly) {
  const Image image = Pattern(8, 8, {kRed, kGreen, kBlue, kWhite});
  const Bytes bmp = test_images::Bmp(image, 24);
  const Bytes png = test_images::Png(2, 2, Bytes(16, 200));
  const Bytes ico = test_images::Ico({{image, 24, {}}});
  std::ifstream gifFile(TEST_DATA_DIR "/pattern.gif", std::ios::binary);
  const Bytes gif{std::istreambuf_iterator<char>(gifFile), {}};

  // Writes v little-endian at byte offset at, as BMP and ICO store their numbers; bigEndian does
  // the same for PNG.
  auto withU32 = [](Bytes bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return bytes;
  };
  auto withU16 = [](Bytes bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
    return bytes;
  };
  auto bigEndian = [](Bytes bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    return bytes;
  };
  // Every case must fail to load, and Load also checks that a failure reports a size of 0 x 0.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"two bytes of BMP", {'B', 'M'}},
      {"BMP cut in half", Bytes(bmp.begin(), bmp.begin() + bmp.size() / 2)},
      {"BMP header only", Bytes(bmp.begin(), bmp.begin() + 54)},
      {"BMP wider than allowed", withU32(bmp, 18, 5000)},
      {"BMP of absurd size", withU32(withU32(bmp, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)},
      {"BMP with pixels far past the end", withU32(bmp, 10, 0x7FFFFFF0)},
      {"BMP of no bits a pixel, top-down and vastly tall", withU16(withU32(bmp, 22, 0xE9000016), 28, 0)},
      {"PNG cut short", Bytes(png.begin(), png.begin() + 30)},
      {"GIF cut short", Bytes(gif.begin(), gif.end() - 1)},
      {"GIF cut inside its image descriptor", Bytes(gif.begin(), gif.begin() + 34)},
      {"PNG claiming 5000 x 5000", bigEndian(png, 16, 5000)},
      {"PNG with a chunk longer than the file", bigEndian(png, 33, 0x596EB700)},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"ICO directory only", Bytes(ico.begin(), ico.begin() + 6)},
      {"ICO entry past the end", withU32(ico, 6 + 12, 0x7FFFFF00)},
      {"ICO entry longer than the file", withU32(ico, 6 + 8, 0x7FFFFF00)},
      {"ICO with many entries and no room", withU16(ico, 4, 0xFFFF)},
      {"ICO image of absurd width", withU32(ico, 22 + 4, 0x7FFFFFFF)},
      {"ICO image with zero height", withU32(ico, 22 + 8, 0)},
      {"ICO image cut before its mask", Bytes(ico.begin(), ico.end() - 40)},
      {"ICO image with a bad bit count", withU16(ico, 22 + 14, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Load(c.bytes));
  }
}

TEST_F(Decode, embedded_pictures) {
  const auto avatar = Load(Bytes(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end()));
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->width, 40);
  EXPECT_EQ(avatar->height, 40);
  // Resource sizes are pinned so that a change to either embedded picture is noticed.
  EXPECT_EQ(resources::DefaultAvatar().size(), 4856u);
  EXPECT_EQ(resources::ArrowStrip().size(), 846u);

  const auto strip = Load(Bytes(resources::ArrowStrip().begin(), resources::ArrowStrip().end()));
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->width, 11);
  ASSERT_EQ(strip->height, 22);
  // The strip is two 11 x 11 cells stacked, drawn on magenta 0xFF00FF; any other colour is part of
  // an arrow.
  auto isArrow = [&](int x, int y) { return strip->pixels[std::size_t(y) * 11 + x] != 0xFF00FF; };
  for (int r = 0; r < 11; ++r)
    for (int x = 0; x < 11; ++x) {
      // Collapsed: pointing right, column 3 upright, tip at column 8.
      EXPECT_EQ(isArrow(x, r), x >= 3 && x <= 3 + std::min(r, 10 - r)) << "cell 1 " << x << ',' << r;
      // Expanded: pointing down, rows 2 to 7, narrowing to column 5.
      EXPECT_EQ(isArrow(x, 11 + r), r >= 2 && r <= 7 && x >= r - 2 && x <= 12 - r) << "cell 2 " << x << ',' << r;
    }
}

}  // namespace
