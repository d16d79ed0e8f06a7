// The gallery's log: a text panel beside the pages, and optionally a file
// (for the end-to-end tests, which read what the pages report).
#pragma once

#include <gtk/gtk.h>

#include <string>

class LogPanel {
 public:
  explicit LogPanel(const std::string& filePath);
  ~LogPanel();
  GtkWidget* widget() const { return scroller_; }
  void Add(const std::string& line);
  // A line for the file alone: where things lie on the screen, for the
  // tests that drive the gallery, is no news to the person watching it.
  void Note(const std::string& line);

 private:
  GtkWidget* scroller_;
  GtkTextBuffer* buffer_;
  FILE* file_ = nullptr;
};
