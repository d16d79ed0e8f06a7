// Styles and view modes: how rows look, and how high item rows are.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"

namespace {

// Defaults for colours a style call leaves out; the hovered and selected pairs are shared by group
// and item rows.
constexpr COLORREF kHoveredBorder = RGB(166, 222, 255);
constexpr COLORREF kHoveredFill = RGB(220, 240, 255);
constexpr COLORREF kSelectedBorder = RGB(253, 200, 38);
constexpr COLORREF kSelectedFill = RGB(255, 231, 169);
constexpr COLORREF kAvatarFrame = RGB(215, 227, 233);
constexpr COLORREF kSpareItem = RGB(96, 96, 96);
constexpr COLORREF kIconHoverFill = RGB(252, 232, 190);
constexpr COLORREF kIconHoverFrame = RGB(206, 138, 67);

// Only an explicit 1 gives 1; an absent value, 0, 2 or -1 all give 0.
std::int32_t FrameStyle(const std::optional<std::int32_t>& value) { return value.value_or(0) == 1 ? 1 : 0; }

// The views share their steps: the height, the mode, the rows.
void ApplyView(QQListBox& list, ListState& state, std::int32_t height, std::int32_t mode,
               std::optional<std::int32_t> enlargeSelected) {
  state.itemRowHeight = height;
  state.viewMode = mode;
  if (enlargeSelected) state.enlargeSelected = *enlargeSelected;
  // && binds tighter than ?:, so the selected row is spared only outside the large view with the
  // flag set: medium view, flag on, selectedRow 3 leaves row 3's height alone. -1 matches no row
  // index, so every item row is reset.
  const std::int32_t except = mode != kLargeView && state.enlargeSelected ? state.selectedRow : -1;
  list.ApplyRowHeight(state.itemDocument.get(), height, except);
}

}  // namespace

// A null rectangle invalidates the whole client area, and TRUE erases its background before the
// next paint.
void QQListBox::Redraw() { InvalidateRect(listWindow_, nullptr, TRUE); }

void QQListBox::SetLargeView() {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  // The enlarge-selected flag stays as it is; the large view ignores it.
  ApplyView(*this, *state, kLargeRowHeight, kLargeView, std::nullopt);
}

void QQListBox::SetMediumView(std::optional<std::int32_t> enlargeSelected) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  // An omitted argument becomes 0, so calling without it turns enlarge-selected off, whereas
  // SetLargeView leaves the flag as it is.
  ApplyView(*this, *state, kMediumRowHeight, kMediumView, enlargeSelected.value_or(0));
}

void QQListBox::SetSmallView(std::optional<std::int32_t> enlargeSelected) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  ApplyView(*this, *state, kSmallRowHeight, kSmallView, enlargeSelected.value_or(0));
}

void QQListBox::SetGroupStyle(const GroupStyle& style) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  state->groupFrameStyle = FrameStyle(style.frameStyle);
  // Normal border and fill fall back to the background colour as it is at this call, so an
  // unstyled normal row shows no visible frame.
  state->groupNormalBorder = style.normalBorder.value_or(state->backgroundColour);
  state->groupNormalFill = style.normalFill.value_or(state->backgroundColour);
  state->groupHoveredBorder = style.hoveredBorder.value_or(kHoveredBorder);
  state->groupHoveredFill = style.hoveredFill.value_or(kHoveredFill);
  state->groupSelectedBorder = style.selectedBorder.value_or(kSelectedBorder);
  state->groupSelectedFill = style.selectedFill.value_or(kSelectedFill);
  Redraw();
}

void QQListBox::SetItemStyle(const ItemStyle& style) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  state->itemFrameStyle = FrameStyle(style.frameStyle);
  // Each call replaces every field, so a colour left out returns to its default rather than
  // keeping the value a previous call set.
  state->itemNormalBorder = style.normalBorder.value_or(state->backgroundColour);
  state->itemNormalFill = style.normalFill.value_or(state->backgroundColour);
  state->itemHoveredBorder = style.hoveredBorder.value_or(kHoveredBorder);
  state->itemHoveredFill = style.hoveredFill.value_or(kHoveredFill);
  state->itemSelectedBorder = style.selectedBorder.value_or(kSelectedBorder);
  state->itemSelectedFill = style.selectedFill.value_or(kSelectedFill);
  state->avatarFrameColour = style.avatarFrame.value_or(kAvatarFrame);
  state->spareItemColour = style.spareItem.value_or(kSpareItem);
  Redraw();
}

void QQListBox::SetIconHoverStyle(const IconHoverStyle& style) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  state->iconHoverFillColour = style.hoverFill.value_or(kIconHoverFill);
  state->iconHoverFrameColour = style.hoverFrame.value_or(kIconHoverFrame);
  Redraw();
}

void QQListBox::ApplyRowHeight(ItemDocument* document, std::int32_t height, std::int32_t exceptRow) {
  // 1: every item row but the excepted one; group rows keep their 24.
  const auto count = static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETCOUNT, 0, 0));
  for (std::int32_t i = 0; i < count; ++i) {
    if (i == exceptRow) continue;
    const auto handle = static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETITEMDATA, i, 0));
    if (!IsGroupHandle(document, handle)) SendMessageA(listWindow_, LB_SETITEMHEIGHT, i, height);
  }
  // 2
  Redraw();
}

HFONT MakeFont(int height, int width, int escapement, int orientation, bool bold, bool italic, bool underline,
               bool strikeOut, const std::string& faceName) {
  // The three text flags pass through unchanged; only the weight is derived.
  return CreateFontA(height, width, escapement, orientation, bold ? 600 : 400, italic, underline, strikeOut,
                     DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                     FF_MODERN | DEFAULT_PITCH, faceName.c_str());
}
