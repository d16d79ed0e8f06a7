// Scope guards for the two DC sequences that every blit from a picture
// repeats: an object selected into a DC and put back, and a memory DC
// that holds one object while it lives.
#pragma once

#include "platform/gdi/Gdi.h"

// Selects `object` into `dc`; the object it replaced goes back on scope exit.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory DC compatible with `target`, holding `object` (a bitmap) from
// birth; on scope exit the DC's own bitmap goes back and the DC is deleted,
// so the object is free to be deleted or selected elsewhere.
class MemoryDC {
 public:
  MemoryDC(HDC target, HGDIOBJ object) : dc_(CreateCompatibleDC(target)), old_(SelectObject(dc_, object)) {}
  ~MemoryDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  operator HDC() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};
