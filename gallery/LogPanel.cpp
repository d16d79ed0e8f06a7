/*
 * A LogPanel shows lines in a read-only monospace text view inside a 360-pixel-wide scrolled
 * window, and copies them to a file when given a path. Add writes to both; Note writes to the file
 * alone. The file is opened for writing on construction, emptying any old content, and closed on
 * destruction.
 */
#include "gallery/LogPanel.h"

#include <cstdio>

LogPanel::LogPanel(const std::string& filePath) {
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
  buffer_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scroller_, 360, -1);
  gtk_container_add(GTK_CONTAINER(scroller_), view);
  if (!filePath.empty()) file_ = std::fopen(filePath.c_str(), "w");
}

LogPanel::~LogPanel() {
  if (file_) std::fclose(file_);
}

void LogPanel::Add(const std::string& line) {
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer_, &end);
  gtk_text_buffer_insert(buffer_, &end, (line + "\n").c_str(), -1);
  // Keep the newest line in view.
  GtkTextMark* mark = gtk_text_buffer_get_insert(buffer_);
  gtk_text_buffer_get_end_iter(buffer_, &end);
  gtk_text_buffer_place_cursor(buffer_, &end);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(scroller_))), mark);
  Note(line);
}

void LogPanel::Note(const std::string& line) {
  if (!file_) return;
  std::fprintf(file_, "%s\n", line.c_str());
  // Flushed per line, so a test reading the file while the gallery runs sees each line at once.
  std::fflush(file_);
}
