#include "app/logos/LetterTile.h"

#include <cctype>
#include <cstdint>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/text/Gbk.h"

namespace {

// Calm colours white stands out on.
constexpr COLORREF kTileColours[] = {RGB(0xC6, 0x28, 0x28), RGB(0xAD, 0x14, 0x57), RGB(0x6A, 0x1B, 0x9A),
                                     RGB(0x45, 0x27, 0xA0), RGB(0x28, 0x35, 0x93), RGB(0x15, 0x65, 0xC0),
                                     RGB(0x02, 0x77, 0xBD), RGB(0x00, 0x83, 0x8F), RGB(0x00, 0x69, 0x5C),
                                     RGB(0x2E, 0x7D, 0x32), RGB(0xEF, 0x6C, 0x00), RGB(0x4E, 0x34, 0x2E)};

// FNV-1a: a letter picks the same colour on every run.
COLORREF TileColour(std::string_view letter) {
  std::uint32_t hash = 2166136261u;
  for (const char c : letter) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return kTileColours[hash % std::size(kTileColours)];
}

std::size_t CodePointLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The tile's pixels, drawn once per letter and colour.
SharedBitmapPixels DrawTile(const std::string& letter, COLORREF colour) {
  std::vector<std::uint32_t> fill(kLetterTileSide * kLetterTileSide,
                                  std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 |
                                      GetBValue(colour));
  HBITMAP tile = CreateBitmapFromPixels(kLetterTileSide, kLetterTileSide, fill.data());
  if (!tile) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldBitmap = SelectObject(dc, tile);
  HFONT font = CreateFontA(30, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"_gbk.c_str());
  const HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT square{0, 0, kLetterTileSide, kLetterTileSide};
  DrawTextUtf8(dc, letter.c_str(), static_cast<int>(letter.size()), &square, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteDC(dc);
  // A bitmap drawn into keeps pixels of its own: the drawn ones go into a
  // bitmap made from pixels, whose buffer the tiles then share.
  GetBitmapPixels(tile, fill.data(), fill.size());
  DeleteObject(tile);
  HBITMAP shared = CreateBitmapFromPixels(kLetterTileSide, kLetterTileSide, fill.data());
  SharedBitmapPixels pixels = GetSharedBitmapPixels(shared);
  DeleteObject(shared);
  return pixels;
}

}  // namespace

std::string TileLetter(std::string_view name) {
  std::string_view first;
  for (std::size_t at = 0; at < name.size();) {
    const auto lead = static_cast<unsigned char>(name[at]);
    const std::size_t length = std::min(CodePointLength(lead), name.size() - at);
    const std::string_view character = name.substr(at, length);
    at += length;
    if (lead < 0x80 && !std::isalnum(lead)) continue;
    first = character;
    break;
  }
  std::string letter(first);
  if (letter.size() == 1) letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  return letter;
}

HBITMAP LetterTile(std::string_view name) {
  // One tile a letter, however many channels: a list of 200,000 holds a
  // few thousand letters at most.
  static std::map<std::string, SharedBitmapPixels> drawn;
  const std::string letter = TileLetter(name);
  auto found = drawn.find(letter);
  if (found == drawn.end()) found = drawn.emplace(letter, DrawTile(letter, TileColour(letter))).first;
  return CreateBitmapFromSharedPixels(found->second);
}
