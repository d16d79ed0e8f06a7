// A playlist in a list as the viewer shows it: read into its model, each
// group a category of rows.
#pragma once

#include <memory>

#include "app/model/ChannelModel.h"
#include "app/viewer/ChannelRows.h"

class ShownPlaylist {
 public:
  ShownPlaylist(QQListBox& list, std::shared_ptr<const Playlist> playlist) : rows_(list, model_) {
    model_.SetSources({PlaylistSource("http://lists.example/tv.m3u")});
    added_ = rows_.AddCategories(model_.AddPlaylist(0, std::move(playlist)));
  }
  // A playlist the benchmark keeps.
  ShownPlaylist(QQListBox& list, const Playlist& kept)
      : ShownPlaylist(list, std::shared_ptr<const Playlist>(&kept, [](const Playlist*) {})) {}

  const ChannelModel& model() const { return model_; }
  const ChannelRows& rows() const { return rows_; }
  const ChannelRows::Added& added() const { return added_; }

 private:
  ChannelModel model_;
  ChannelRows rows_;
  ChannelRows::Added added_;
};
