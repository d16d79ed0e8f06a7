// The programmes the guide grid's benchmarks hand over: hour-long ones,
// over `days` from `guideStart`, each with a title, a description and,
// before `now`, an address to watch it again.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/viewer/GuideGrid.h"

inline std::vector<GridProgramme> HourLongProgrammes(std::size_t row, GuideTime guideStart, int days, GuideTime now,
                                                     GuideTime from, GuideTime to) {
  std::vector<GridProgramme> programmes;
  const GuideTime end = guideStart + days * 24 * 3600;
  for (GuideTime start = std::max(guideStart, from - from % 3600); start < std::min(to, end); start += 3600) {
    GridProgramme& p = programmes.emplace_back();
    p.start = start;
    p.stop = start + 3600;
    p.title = "第 " + std::to_string((start - guideStart) / 3600) + " 集 Programme of channel " + std::to_string(row);
    p.description = "What happens in it, told in a sentence or two as guides do.";
    if (start < now) p.watchAgain = "http://127.0.0.1/past/" + std::to_string(start);
  }
  return programmes;
}
