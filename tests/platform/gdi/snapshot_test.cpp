// Snapshots are real PNG files: what is written decodes back the same.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/gdi/Snapshot.h"
#include "platform/picture/Picture.h"
#include "tests/support/GdiTest.h"

namespace {

class Snapshot : public GdiTest {};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The whole file is read in binary mode; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(Snapshot, bitmap_and_dc_region_round_trip_through_png) {
  Canvas canvas(5, 4, RGB(10, 20, 30));
  SetPixel(canvas.dc(), 1, 2, RGB(200, 100, 50));
  const std::string path = ::testing::TempDir() + "snapshot.png";

  ASSERT_TRUE(WriteBitmapPng(canvas.bitmap(), path));
  auto image = DecodeImage(ReadFile(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 5);
  EXPECT_EQ(image->height, 4);
  // Decoded pixels are row-major, so (1, 2) is at index 2 * 5 + 1 = 11, stored as 0xRRGGBB: 200,
  // 100, 50 give 0xC86432.
  EXPECT_EQ(image->pixels[2 * 5 + 1], 0xC86432u);
  EXPECT_EQ(image->pixels[0], 0x0A141Eu);

  // {1, 2, 3, 4} is a 2x2 region whose first pixel is the one set at (1, 2).
  ASSERT_TRUE(WriteDCPng(canvas.dc(), {1, 2, 3, 4}, path));
  image = DecodeImage(ReadFile(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->pixels[0], 0xC86432u);
  std::remove(path.c_str());

  // A null bitmap, an empty rectangle and a path in a directory that does not exist must each
  // fail.
  EXPECT_FALSE(WriteBitmapPng(nullptr, path));
  EXPECT_FALSE(WriteDCPng(canvas.dc(), {0, 0, 0, 0}, path));
  EXPECT_FALSE(WriteBitmapPng(canvas.bitmap(), "/nonexistent-dir/x.png"));
}

}  // namespace
