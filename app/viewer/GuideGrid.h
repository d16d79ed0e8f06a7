// The programme guide as a grid (节目指南): the channels as rows in the
// list's order, with their numbers, logos and names, and time across in the
// user's zone, with half-hour marks, a line at now, past programmes
// dimmed and those that can be watched again marked "▶"; below, the
// selected programme's details. One surface draws only what shows, and
// programmes are asked for only for the rows and hours around it, so ten
// thousand channels and nine days cost what one screen does.
//
// Keys: Up and Down move a channel, Left and Right a programme, Page Up
// and Page Down a screen of channels, Home goes to now, Ctrl+Page Up and
// Ctrl+Page Down a day back and on, Enter acts on the programme (Action).
// The wheel moves through the channels; with Shift, or swiped sideways,
// through time. A click selects, a double click acts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ChannelModel.h"
#include "app/readers/Guide.h"
#include "listbox/QQListBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"

struct GridProgramme {
  GuideTime start = 0, stop = 0;  // as the channel shows it
  std::string title, subTitle, description, categories, episode;
  std::string watchAgain;  // the address that plays it from its start; empty: none
  std::string icon;        // its picture's address; empty: none
};

struct GridChannel {
  ChannelId id = 0;
  int number = 0;  // its place in the list, from 1
  std::string name;
};

class GuideGrid {
 public:
  static constexpr int kChannelColumnWidth = 170;
  static constexpr int kHeaderHeight = 26;
  static constexpr int kRowHeight = 34;
  static constexpr int kDetailsHeight = 100;
  static constexpr int kPixelsPerHour = 240;

  // What Enter or a double click does: a programme on now plays the
  // channel, a past one that can be watched again plays from its start,
  // one to come sets a reminder.
  struct Action {
    enum class Kind { kPlay, kWatchAgain, kRemind } kind;
    ChannelId channel;
    GridProgramme programme;  // none (an empty title) for a channel without one
  };
  struct Callbacks {
    // Programmes wanted for the rows [first, last) over [from, to); the
    // answer comes through SetProgrammes, whenever it is ready.
    std::function<void(std::size_t first, std::size_t last, GuideTime from, GuideTime to)> want;
    std::function<void(const Action& action)> act;
    std::function<GuideTime()> now;  // the clock
    // A row's logo as the list shows it; false when there is none.
    std::function<bool(std::size_t row, AvatarPixels& logo)> logo;
    // The picture at `address` (a programme's icon) wanted for the
    // details; the answer comes through SetPicture, if ever.
    std::function<void(const std::string& address)> wantPicture;
  };

  // What acting on `programme` of `channel` at `now` does: none for a
  // past one that cannot be watched again. Without a programme, the
  // channel plays.
  static std::optional<Action> ActionFor(ChannelId channel, const GridProgramme* programme, GuideTime now);

  GuideGrid(HWND parent, const RECT& area, Callbacks callbacks);
  ~GuideGrid();
  GuideGrid(const GuideGrid&) = delete;
  GuideGrid& operator=(const GuideGrid&) = delete;

  HWND window() const { return window_; }

  // The rows; what was asked for and shown of the rows before is dropped.
  void SetChannels(std::vector<GridChannel> channels);
  // A row's programmes over [from, to), by start.
  void SetProgrammes(std::size_t row, GuideTime from, GuideTime to, std::vector<GridProgramme> programmes);
  // The picture at `address`, shown in the details while the programme
  // selected has it as its icon.
  void SetPicture(const std::string& address, const AvatarPixels& picture);

  // The view starts half an hour before now, on the programme on now.
  void JumpToNow();
  // The same time of day, `days` on (or back).
  void JumpByDays(int days);
  // 20:00 of the day shown.
  void JumpToEvening();

  GuideTime leftTime() const { return left_; }
  std::size_t firstRow() const { return first_; }
  std::size_t selectedRow() const { return selectedRow_; }
  // The programme selected; none when its row has none there.
  const GridProgramme* Selected() const;
  // Acts on the selection, as Enter does.
  void Act();

 private:
  struct Row {
    GuideTime from = 0, to = 0;  // what is asked for or had
    std::vector<GridProgramme> programmes;
  };

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);
  void PaintHeader(HDC dc, const RECT& client, GuideTime right);
  void PaintRow(HDC dc, std::size_t row, int top, const RECT& client, GuideTime right, GuideTime now);
  void PaintDetails(HDC dc, const RECT& client, GuideTime now);
  void Key(UINT key, bool control);
  void Click(int x, int y, bool act);

  int VisibleRows() const;
  GuideTime VisibleSeconds() const;
  int XOf(GuideTime time) const;
  void ScrollRows(std::ptrdiff_t rows);
  void ScrollTime(GuideTime seconds);
  void SelectRow(std::size_t row);
  void SelectNeighbour(int direction);
  void ShowSelection();
  void AskForWhatShows();
  void Changed();

  HBITMAP LogoOf(std::size_t row);
  void ForgetLogos();
  // The selected programme's icon, when it is the one held; asked for once
  // when it is not.
  HBITMAP IconOf(const GridProgramme& programme);

  HWND window_ = nullptr;
  Callbacks callbacks_;
  std::map<std::size_t, HBITMAP> logos_;  // of the rows drawn, made as they are first drawn
  std::string pictureAsked_, pictureHeld_;  // the last icon asked for, the one held
  HBITMAP picture_ = nullptr;
  HFONT font_ = nullptr, bold_ = nullptr;
  std::vector<GridChannel> channels_;
  std::vector<Row> rows_;
  std::size_t first_ = 0, selectedRow_ = 0;
  GuideTime left_ = 0, selectedTime_ = 0;
};
