// How rows look: the colours of group and item rows and of the hovered
// service icon, and repainting the whole list.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"

namespace {

constexpr COLORREF kHoveredBorder = RGB(166, 222, 255);
constexpr COLORREF kHoveredFill = RGB(220, 240, 255);
constexpr COLORREF kSelectedBorder = RGB(253, 200, 38);
constexpr COLORREF kSelectedFill = RGB(255, 231, 169);
constexpr COLORREF kAvatarFrame = RGB(215, 227, 233);
constexpr COLORREF kSpareItem = RGB(96, 96, 96);
constexpr COLORREF kIconHoverFill = RGB(252, 232, 190);
constexpr COLORREF kIconHoverFrame = RGB(206, 138, 67);

// The colours both row kinds share, each omitted one at its default; the
// normal state defaults to the list's background, so rows show no frame.
template <class Style>
RowColours ColoursOf(const Style& style, COLORREF background) {
  RowColours colours;
  colours.frameStyle = style.frameStyle.value_or(0) == 1 ? 1 : 0;
  colours.normalBorder = style.normalBorder.value_or(background);
  colours.normalFill = style.normalFill.value_or(background);
  colours.hoveredBorder = style.hoveredBorder.value_or(kHoveredBorder);
  colours.hoveredFill = style.hoveredFill.value_or(kHoveredFill);
  colours.selectedBorder = style.selectedBorder.value_or(kSelectedBorder);
  colours.selectedFill = style.selectedFill.value_or(kSelectedFill);
  return colours;
}

}  // namespace

void QQListBox::Redraw() { InvalidateRect(listWindow_, nullptr, TRUE); }

void QQListBox::SetGroupStyle(const GroupStyle& style) {
  ListState* state = State();
  if (!state) return;
  state->groupColours = ColoursOf(style, state->backgroundColour);
  Redraw();
}

void QQListBox::SetItemStyle(const ItemStyle& style) {
  ListState* state = State();
  if (!state) return;
  state->itemColours = ColoursOf(style, state->backgroundColour);
  state->avatarFrameColour = style.avatarFrame.value_or(kAvatarFrame);
  state->spareItemColour = style.spareItem.value_or(kSpareItem);
  state->offlineNameColour = style.offlineName.value_or(kNoColour);
  Redraw();
}

void QQListBox::SetIconHoverStyle(const IconHoverStyle& style) {
  ListState* state = State();
  if (!state) return;
  state->iconHoverFillColour = style.hoverFill.value_or(kIconHoverFill);
  state->iconHoverFrameColour = style.hoverFrame.value_or(kIconHoverFrame);
  Redraw();
}
