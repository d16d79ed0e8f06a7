/*
 * Draws and drives a scrollable programme-guide window, with channels as rows, time running across
 * at kPixelsPerHour, and a details panel for the selected programme at the bottom. Its state is
 * left_ (the time at the channel column's right edge), first_ (the top row), selectedRow_ and
 * selectedTime_. Each move changes these and then calls Changed, which asks the owner through
 * callbacks_.want for rows not yet covered and then repaints. Programmes, logos and icons arrive
 * later through SetProgrammes, the logo callback and SetPicture. GWLP_USERDATA holds this object
 * so that Proc can route messages to Handle, and WM_PAINT draws through Paint into an off-screen
 * bitmap.
 */
#include "app/viewer/GuideGrid.h"

#include <algorithm>
#include <ctime>

#include "app/viewer/LocalTime.h"
#include "platform/text/Gbk.h"

namespace {

constexpr char kClassName[] = "GuideGrid";
constexpr GuideTime kHalfHour = 30 * 60;
constexpr GuideTime kDay = 24 * 60 * 60;
// Programmes are asked for this far around what shows, and again once the
// view comes within kMargin of the edge of what was asked for.
constexpr GuideTime kAskAround = 12 * 60 * 60;
// Used by covered() in AskForWhatShows. With a 4-hour view, the asked range reaches 12 h past each
// edge, and a row stays covered until 3 h of that margin is left. So the view can move 9 h either
// way before the row is asked for again.
constexpr GuideTime kMargin = 3 * 60 * 60;
constexpr int kLogoSide = 26;

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kLines = RGB(0xD0, 0xD4, 0xDA);
constexpr COLORREF kHeader = RGB(0xF2, 0xF4, 0xF7);
constexpr COLORREF kPast = RGB(0xEC, 0xEC, 0xEC);
constexpr COLORREF kPastText = RGB(0x8A, 0x8A, 0x8A);
constexpr COLORREF kOnNow = RGB(0xFF, 0xF6, 0xD5);
constexpr COLORREF kText = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kSelected = RGB(0x1E, 0x64, 0xC8);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);
constexpr COLORREF kNowLine = RGB(0xE0, 0x20, 0x20);

// A picture in `box`, as large as fits with its shape kept, centred.
void DrawFitted(HDC dc, HBITMAP picture, const RECT& box) {
  BITMAP size{};
  // GetObjectA returns 0 on failure. Zero or negative sizes return early as well, which keeps the
  // divisions below from dividing by zero.
  if (!GetObjectA(picture, sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0) return;
  const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  // The smaller ratio keeps the shape. For example, a 100×50 picture in a 26×26 box gives scale
  // min(0.26, 0.52) = 0.26, which is 26×13, placed (26−13)/2 = 6 pixels down.
  const double scale = std::min(double(boxWidth) / size.bmWidth, double(boxHeight) / size.bmHeight);
  // The result never shrinks below one pixel, even for very thin pictures.
  const int width = std::max(1, int(size.bmWidth * scale)), height = std::max(1, int(size.bmHeight * scale));
  HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, picture);
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, box.left + (boxWidth - width) / 2, box.top + (boxHeight - height) / 2, width, height, source, 0, 0,
             size.bmWidth, size.bmHeight, SRCCOPY);
  // The previous object is put back before DeleteDC, so the picture is no longer selected into a
  // device context when that context is deleted.
  SelectObject(source, old);
  DeleteDC(source);
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Text(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF colour) {
  SetTextColor(dc, colour);
  // DT_NOPREFIX makes "&" in titles draw as itself rather than underlining the next letter.
  DrawTextUtf8(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
}

// Local midnight of the day `time` is in.
GuideTime LocalMidnight(GuideTime time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // A value of -1 lets mktime work out whether daylight saving holds at midnight itself, instead
  // of reusing the flag from `time`.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

GuideTime HalfHourBefore(GuideTime time) {
  // Half hours are whole in every zone but a few; those still read well.
  return time - ((time % kHalfHour) + kHalfHour) % kHalfHour;
}

// Indexed by tm_wday, which counts from Sunday at 0.
const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

std::string DayText(GuideTime time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_mon counts from 0, hence the +1.
  return std::to_string(local.tm_mon + 1) + "月" + std::to_string(local.tm_mday) + "日 " + kWeekdays[local.tm_wday];
}

}  // namespace

GuideGrid::GuideGrid(HWND parent, const RECT& area, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
  WNDCLASSA wc{};
  // Without CS_DBLCLKS the window receives no WM_LBUTTONDBLCLK, so a double click could not act.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = kClassName;
  // The result is ignored. A second grid finds the class already registered by the first and uses
  // it.
  RegisterClassA(&wc);
  // A negative height asks for that character height in pixels, rather than the cell height. The
  // weight is 400 for the plain font and 700 for the bold one.
  font_ = CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"_gbk.c_str());
  bold_ = CreateFontA(-14, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"_gbk.c_str());
  // Messages sent during creation arrive before GWLP_USERDATA is set, so Proc hands them to
  // DefWindowProcA.
  window_ = CreateWindowExA(0, kClassName, "节目指南"_gbk.c_str(), WS_VISIBLE | (parent ? WS_CHILD : 0), area.left,
                            area.top, area.right - area.left, area.bottom - area.top, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // For example, now at 10:17 gives 9:47, which rounds down to 9:30. Nothing is asked for here;
  // that waits for SetChannels, WM_SIZE or a move.
  left_ = HalfHourBefore(callbacks_.now() - kHalfHour);
  selectedTime_ = callbacks_.now();
}

GuideGrid::~GuideGrid() {
  ForgetLogos();
  if (picture_) DeleteObject(picture_);
  if (IsWindow(window_)) {
    // GWLP_USERDATA is cleared first, so messages sent while the window is destroyed go to
    // DefWindowProcA rather than to this object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  DeleteObject(font_);
  DeleteObject(bold_);
}

// ---- what it shows ----

void GuideGrid::SetChannels(std::vector<GridChannel> channels) {
  // Logos are keyed by row index, so they no longer match once the rows change.
  ForgetLogos();
  channels_ = std::move(channels);
  // Fresh rows have from = to = 0, so none is covered, and Changed asks again around the view.
  // first_ and selectedRow_ are then clamped, and both become 0 when there are no channels.
  rows_.assign(channels_.size(), Row());
  first_ = std::min(first_, channels_.empty() ? 0 : channels_.size() - 1);
  selectedRow_ = std::min(selectedRow_, channels_.empty() ? 0 : channels_.size() - 1);
  Changed();
}

void GuideGrid::SetProgrammes(std::size_t row, GuideTime from, GuideTime to, std::vector<GridProgramme> programmes) {
  if (row >= rows_.size()) return;
  // The answer's range replaces the one AskForWhatShows wrote when it asked.
  rows_[row] = {from, to, std::move(programmes)};
  // Repaints only when the row is on the page, or the one just below it.
  if (row >= first_ && row < first_ + static_cast<std::size_t>(VisibleRows()) + 1) InvalidateRect(window_, nullptr, FALSE);
}

const GridProgramme* GuideGrid::Selected() const {
  if (selectedRow_ >= rows_.size()) return nullptr;
  for (const GridProgramme& p : rows_[selectedRow_].programmes)
    if (p.start <= selectedTime_ && selectedTime_ < p.stop) return &p;
  return nullptr;
}

std::optional<GuideGrid::Action> GuideGrid::ActionFor(ChannelId channel, const GridProgramme* p, GuideTime now) {
  Action action{Action::Kind::kPlay, channel, {}};
  if (!p) return action;
  action.programme = *p;
  // With now = 1000, a programme over [900, 1100) plays and one over [800, 1000) is past. One
  // starting at exactly 1000 is not "to come" and plays.
  if (p->stop <= now) {
    // Past: watched again where it can be, else there is nothing to do.
    if (p->watchAgain.empty()) return std::nullopt;
    action.kind = Action::Kind::kWatchAgain;
  } else if (p->start > now) {
    action.kind = Action::Kind::kRemind;
  }
  return action;
}

void GuideGrid::Act() {
  if (selectedRow_ >= channels_.size() || !callbacks_.act) return;
  if (const std::optional<Action> action = ActionFor(channels_[selectedRow_].id, Selected(), callbacks_.now()))
    callbacks_.act(*action);
}

// ---- moving ----

int GuideGrid::VisibleRows() const {
  RECT client{};
  GetClientRect(window_, &client);
  // At least one row is kept, even when the window is shorter than the header and details
  // together. For example, a client height of 500 gives (500 − 26 − 100) / 34 = 11 rows.
  return std::max(1, (client.bottom - kHeaderHeight - kDetailsHeight) / kRowHeight);
}

GuideTime GuideGrid::VisibleSeconds() const {
  RECT client{};
  GetClientRect(window_, &client);
  // Each pixel is 3600 / 240 = 15 s. For example, a client width of 1130 gives 960 px, which is
  // 14400 s or 4 h. The view is never shorter than half an hour.
  return std::max<GuideTime>(kHalfHour, GuideTime{client.right - kChannelColumnWidth} * 3600 / kPixelsPerHour);
}

int GuideGrid::XOf(GuideTime time) const {
  // Times off screen give x values left of the column or beyond the client area, and callers clamp
  // them.
  return kChannelColumnWidth + static_cast<int>((time - left_) * kPixelsPerHour / 3600);
}

void GuideGrid::JumpToNow() {
  const GuideTime now = callbacks_.now();
  left_ = HalfHourBefore(now - kHalfHour);
  selectedTime_ = now;
  Changed();
}

void GuideGrid::JumpByDays(int days) {
  // left_ and the selection move together, so the selection keeps its place on screen and nothing
  // is clamped.
  left_ += GuideTime{days} * kDay;
  selectedTime_ += GuideTime{days} * kDay;
  Changed();
}

void GuideGrid::JumpToEvening() {
  // The day is the one at the middle of the view. left_ sits half an hour before the evening, so
  // 20:00 shows near the left edge.
  const GuideTime evening = LocalMidnight(left_ + VisibleSeconds() / 2) + 20 * 3600;
  left_ = evening - kHalfHour;
  selectedTime_ = evening;
  Changed();
}

void GuideGrid::ScrollRows(std::ptrdiff_t rows) {
  if (channels_.empty()) return;
  const auto last = static_cast<std::ptrdiff_t>(channels_.size()) - 1;
  // first_ can reach the last channel, leaving it alone at the top. The selection does not move.
  first_ = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(first_) + rows, 0, last));
  Changed();
}

void GuideGrid::ScrollTime(GuideTime seconds) {
  left_ += seconds;
  // The selection is held inside the view, so it follows the edge the view scrolls past.
  selectedTime_ = std::clamp(selectedTime_, left_, left_ + VisibleSeconds() - 1);
  Changed();
}

void GuideGrid::SelectRow(std::size_t row) {
  if (channels_.empty()) return;
  selectedRow_ = std::min(row, channels_.size() - 1);
  ShowSelection();
}

// The programme before or after the one selected; half an hour where the
// row has none.
void GuideGrid::SelectNeighbour(int direction) {
  const GridProgramme* on = Selected();
  // The fallback is half an hour along, and it stays when the row has no programme covering the
  // target.
  GuideTime target = selectedTime_ + direction * kHalfHour;
  if (selectedRow_ < rows_.size()) {
    const std::vector<GridProgramme>& programmes = rows_[selectedRow_].programmes;
    if (direction > 0 && on) {
      // For Right, the target is the selected programme's end, which is the start of the next one
      // or of the gap after it.
      target = on->stop;
    } else if (direction < 0) {
      // For Left, the target is the programme covering one second before the current start. For
      // example, leaving [10:00, 11:00) looks at 9:59:59, and a programme over [9:30, 10:00) gives
      // 9:30.
      const GuideTime before = on ? on->start - 1 : selectedTime_ - 1;
      for (const GridProgramme& p : programmes)
        if (p.start <= before && before < p.stop) target = p.start;
    }
  }
  selectedTime_ = target;
  ShowSelection();
}

// Scrolls so that the selected row and time show.
void GuideGrid::ShowSelection() {
  const auto visible = static_cast<std::size_t>(VisibleRows());
  if (selectedRow_ < first_) first_ = selectedRow_;
  // Rows scroll as little as possible, so the selected row becomes the first or last one shown.
  if (selectedRow_ >= first_ + visible) first_ = selectedRow_ - visible + 1;
  if (selectedTime_ < left_) left_ = HalfHourBefore(selectedTime_);
  // A selection past the right edge lands near the middle of the view. For example, a 4-hour view
  // and a selection at 18:10 give 16:10, which rounds down to 16:00.
  if (selectedTime_ >= left_ + VisibleSeconds()) left_ = HalfHourBefore(selectedTime_ - VisibleSeconds() / 2);
  Changed();
}

void GuideGrid::Changed() {
  AskForWhatShows();
  InvalidateRect(window_, nullptr, FALSE);
}

// Asks for the programmes of the rows around those shown that have not
// been asked for around the time shown.
void GuideGrid::AskForWhatShows() {
  if (!callbacks_.want || rows_.empty()) return;
  const auto page = static_cast<std::size_t>(VisibleRows());
  // The rows asked about are a page above, the page itself, and a page plus one below. For
  // example, first_ = 50 with page = 11 gives rows 39 to 71.
  const std::size_t from = first_ > page ? first_ - page : 0;
  const std::size_t to = std::min(rows_.size(), first_ + 2 * page + 1);
  const GuideTime start = left_ - kAskAround, end = left_ + VisibleSeconds() + kAskAround;
  for (std::size_t row = from; row < to;) {
    const auto covered = [&](const Row& r) { return r.from <= left_ - kMargin && left_ + VisibleSeconds() + kMargin <= r.to; };
    if (covered(rows_[row])) {
      ++row;
      continue;
    }
    std::size_t last = row;
    // Each run of uncovered rows is marked with the asked range straight away, so it is not asked
    // for again before the answer arrives. The run becomes one want call over [row, last).
    while (last < to && !covered(rows_[last])) {
      rows_[last].from = start;
      rows_[last].to = end;
      ++last;
    }
    callbacks_.want(row, last, start, end);
    row = last;
  }
}

// ---- input ----

LRESULT CALLBACK GuideGrid::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* grid = reinterpret_cast<GuideGrid*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // grid is null before the constructor sets GWLP_USERDATA and after the destructor clears it.
  return grid ? grid->Handle(message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT GuideGrid::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      RECT client{};
      GetClientRect(window_, &client);
      // Drawn off screen, then shown whole: no flicker while it scrolls.
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      const HGDIOBJ old = SelectObject(memory, bitmap);
      Paint(memory, client);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Returning 1 says the background is erased, so nothing is painted before the buffered
      // picture is copied.
      return 1;
    case WM_SIZE:
      // A new size changes VisibleRows and VisibleSeconds, so what to ask for is worked out again.
      Changed();
      return 0;
    case WM_KEYDOWN:
      // GetKeyState is negative when Control was held at the time of this message.
      Key(static_cast<UINT>(wParam), GetKeyState(VK_CONTROL) < 0);
      return 0;
    case WM_LBUTTONDOWN:
      // Takes the focus so that keys reach Key after a click.
      SetFocus(window_);
      Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false);
      return 0;
    case WM_LBUTTONDBLCLK:
      Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
      return 0;
    case WM_MOUSEWHEEL: {
      // Deltas smaller than WHEEL_DELTA give 0 notches and no move. Turning the wheel up gives a
      // positive delta, which moves to earlier rows or times, three rows per notch.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT)
        ScrollTime(-notches * kHalfHour);
      else
        ScrollRows(-notches * 3);
      return 0;
    }
    case WM_MOUSEHWHEEL:
      // A positive horizontal delta moves to a later time.
      ScrollTime(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kHalfHour);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

void GuideGrid::Key(UINT key, bool control) {
  const auto page = static_cast<std::size_t>(VisibleRows());
  switch (key) {
    case VK_UP:
      // The guard keeps the unsigned index from wrapping. Down and Page Down rely on SelectRow to
      // clamp.
      if (selectedRow_ > 0) SelectRow(selectedRow_ - 1);
      break;
    case VK_DOWN:
      SelectRow(selectedRow_ + 1);
      break;
    case VK_LEFT:
      SelectNeighbour(-1);
      break;
    case VK_RIGHT:
      SelectNeighbour(1);
      break;
    case VK_PRIOR:
      if (control)
        JumpByDays(-1);
      else
        SelectRow(selectedRow_ > page ? selectedRow_ - page : 0);
      break;
    case VK_NEXT:
      if (control)
        JumpByDays(1);
      else
        SelectRow(selectedRow_ + page);
      break;
    case VK_HOME:
      JumpToNow();
      break;
    case VK_RETURN:
      Act();
      break;
    default:
      break;
  }
}

void GuideGrid::Click(int x, int y, bool act) {
  // Clicks on the header, on the details panel or on the space below the page are ignored.
  if (y < kHeaderHeight || y >= kHeaderHeight + VisibleRows() * kRowHeight) return;
  const std::size_t row = first_ + static_cast<std::size_t>((y - kHeaderHeight) / kRowHeight);
  if (row >= channels_.size()) return;
  selectedRow_ = row;
  // A click in the channel column selects the row but keeps the time. For example, x = 410 is 240
  // px past the column, which is one hour after left_.
  if (x >= kChannelColumnWidth) selectedTime_ = left_ + GuideTime{x - kChannelColumnWidth} * 3600 / kPixelsPerHour;
  // The clicked spot is already on screen, so the view only repaints and nothing is asked for.
  InvalidateRect(window_, nullptr, FALSE);
  if (act) Act();
}

// ---- drawing ----

HBITMAP GuideGrid::LogoOf(std::size_t row) {
  // A null result is cached too, so the logo callback runs at most once per row until ForgetLogos.
  if (const auto kept = logos_.find(row); kept != logos_.end()) return kept->second;
  AvatarPixels logo;
  HBITMAP made = callbacks_.logo && callbacks_.logo(row, logo) && !logo.pixels.empty()
                     ? CreateBitmapFromPixels(logo.width, logo.height, logo.pixels.data())
                     : nullptr;
  logos_.emplace(row, made);
  return made;
}

void GuideGrid::ForgetLogos() {
  for (const auto& [row, logo] : logos_)
    if (logo) DeleteObject(logo);
  logos_.clear();
}

void GuideGrid::Paint(HDC dc, const RECT& client) {
  Fill(dc, client, kBackground);
  // Transparent text keeps each cell's fill behind it.
  SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ oldFont = SelectObject(dc, font_);
  const GuideTime now = callbacks_.now();
  const GuideTime right = left_ + VisibleSeconds();
  PaintHeader(dc, client, right);
  // min(first_, size) keeps the subtraction from wrapping if first_ has passed the end.
  const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(VisibleRows()),
                                                            channels_.size() - std::min(first_, channels_.size())));
  for (int i = 0; i < rows; ++i)
    PaintRow(dc, first_ + static_cast<std::size_t>(i), kHeaderHeight + i * kRowHeight, client, right, now);
  if (now >= left_ && now < right) {
    const int x = XOf(now);
    // The now line is 2 px wide and spans only the rows drawn. It is drawn after them so that it
    // lies on top.
    Fill(dc, {x - 1, kHeaderHeight, x + 1, kHeaderHeight + rows * kRowHeight}, kNowLine);
  }
  PaintDetails(dc, client, now);
  SelectObject(dc, oldFont);
}

void GuideGrid::PaintHeader(HDC dc, const RECT& client, GuideTime right) {
  Fill(dc, {0, 0, client.right, kHeaderHeight}, kHeader);
  Text(dc, DayText(left_ + (right - left_) / 2), {6, 0, kChannelColumnWidth, kHeaderHeight},
       DT_SINGLELINE | DT_VCENTER, kText);
  // Adding the bool gives 0 or 1, so the first mark is left_ itself when left_ falls on a half
  // hour, and otherwise the next one. For example, 9:47 gives 9:30 + 30 min, which is 10:00.
  for (GuideTime mark = HalfHourBefore(left_) + kHalfHour * (left_ % kHalfHour != 0); mark < right; mark += kHalfHour) {
    const int x = XOf(mark);
    Fill(dc, {x, kHeaderHeight - 6, x + 1, kHeaderHeight}, kLines);
    // Half an hour is 120 px at 240 px per hour, so each label can use the space up to the next
    // mark.
    Text(dc, ClockText(mark), {x + 4, 0, x + 120, kHeaderHeight}, DT_SINGLELINE | DT_VCENTER, kText);
  }
  Fill(dc, {0, kHeaderHeight - 1, client.right, kHeaderHeight}, kLines);
}

void GuideGrid::PaintRow(HDC dc, std::size_t row, int top, const RECT& client, GuideTime right, GuideTime now) {
  const int bottom = top + kRowHeight;
  const GridChannel& channel = channels_[row];
  const bool rowSelected = row == selectedRow_;
  Fill(dc, {0, top, kChannelColumnWidth, bottom}, rowSelected ? kOnNow : kHeader);
  Text(dc, std::to_string(channel.number), {2, top, 36, bottom}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, kPastText);
  if (HBITMAP logo = LogoOf(row)) DrawFitted(dc, logo, {42, top + (kRowHeight - kLogoSide) / 2, 42 + kLogoSide,
                                                        top + (kRowHeight + kLogoSide) / 2});
  Text(dc, channel.name, {42 + kLogoSide + 6, top, kChannelColumnWidth - 4, bottom},
       DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, kText);
  // Selected returns a pointer into this row's vector, so the loop recognises the selected cell by
  // its address.
  const GridProgramme* selected = rowSelected ? Selected() : nullptr;
  for (const GridProgramme& p : rows_[row].programmes) {
    if (p.stop <= left_ || p.start >= right) continue;
    // The cell is clipped to the area between the channel column and the client's right edge.
    const RECT cell{std::max(XOf(p.start), kChannelColumnWidth), top, std::min(XOf(p.stop), static_cast<int>(client.right)),
                    bottom};
    const bool past = p.stop <= now;
    const bool isSelected = &p == selected;
    // The fill is chosen in order: selected first, then past, then on now, then still to come.
    Fill(dc, cell, isSelected ? kSelected : past ? kPast : p.start <= now ? kOnNow : kBackground);
    Fill(dc, {cell.left, top, cell.left + 1, bottom}, kLines);
    // The mark appears on exactly those programmes that ActionFor can still act on after they end.
    const std::string title = (past && !p.watchAgain.empty() ? "▶ " : "") + p.title;
    Text(dc, title, {cell.left + 5, top, cell.right - 3, bottom}, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
         isSelected ? kSelectedText : past ? kPastText : kText);
  }
  Fill(dc, {0, bottom - 1, client.right, bottom}, kLines);
}

void GuideGrid::PaintDetails(HDC dc, const RECT& client, GuideTime now) {
  const int top = client.bottom - kDetailsHeight;
  Fill(dc, {0, top, client.right, client.bottom}, kHeader);
  Fill(dc, {0, top, client.right, top + 1}, kLines);
  if (selectedRow_ >= channels_.size()) return;
  const GridProgramme* p = Selected();
  std::string heading = channels_[selectedRow_].name;
  std::string lines;
  if (p) {
    heading += "  " + DayText(p->start) + " " + ClockText(p->start) + "–" + ClockText(p->stop) + "  " + p->title;
    if (!p->subTitle.empty()) lines += p->subTitle + "  ";
    if (!p->episode.empty()) lines += p->episode + "  ";
    if (!p->categories.empty()) lines += "（" + p->categories + "）";
    if (!lines.empty()) lines += "\n";
    lines += p->description;
    // The status sentence goes before the subtitle and the description.
    if (p->stop <= now) lines = (p->watchAgain.empty() ? "已播出。" : "已播出，按 Enter 回看。") + lines;
    else if (p->start > now) lines = "按 Enter 设置提醒。" + lines;
  } else {
    lines = "此时没有节目信息。";
  }
  // The programme's icon, once it is here, at the left.
  int left = 8;
  // IconOf may only ask for the icon and return null. The icon then shows on the repaint that
  // SetPicture triggers.
  if (HBITMAP icon = p ? IconOf(*p) : nullptr) {
    DrawFitted(dc, icon, {left, top + 6, left + kDetailsHeight - 12, client.bottom - 6});
    left += kDetailsHeight - 12 + 8;
  }
  const HGDIOBJ old = SelectObject(dc, bold_);
  Text(dc, heading, {left, top + 6, client.right - 8, top + 26}, DT_SINGLELINE | DT_END_ELLIPSIS, kText);
  SelectObject(dc, old);
  Text(dc, lines, {left, top + 30, client.right - 8, client.bottom - 4}, DT_WORDBREAK | DT_END_ELLIPSIS, kText);
}

HBITMAP GuideGrid::IconOf(const GridProgramme& programme) {
  if (programme.icon.empty()) return nullptr;
  // Only one picture is held at a time. Selecting a programme with another icon asks for that
  // icon, and its arrival replaces the held picture.
  if (programme.icon == pictureHeld_) return picture_;
  if (programme.icon != pictureAsked_ && callbacks_.wantPicture) {
    pictureAsked_ = programme.icon;
    callbacks_.wantPicture(programme.icon);
  }
  return nullptr;
}

void GuideGrid::SetPicture(const std::string& address, const AvatarPixels& picture) {
  // Answers for anything other than the latest request, or with no pixels, are dropped.
  if (address != pictureAsked_ || picture.pixels.empty()) return;
  if (picture_) DeleteObject(picture_);
  picture_ = CreateBitmapFromPixels(picture.width, picture.height, picture.pixels.data());
  // If the bitmap cannot be made, nothing counts as held. pictureAsked_ still names the address,
  // so it is not asked for again.
  pictureHeld_ = picture_ ? address : std::string();
  InvalidateRect(window_, nullptr, FALSE);
}
