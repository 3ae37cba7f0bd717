// The graphics screen the plotter draws on: a 640 x 480 screen of 16
// palette colours kept in memory, with the few drawing calls the plotter
// makes. How a finished page is shown and how the key that turns it is read
// is left to a Backend (an X11 window in the program, a capture in tests).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

constexpr int kWidth = 640, kHeight = 480;  // getmaxx() 639, getmaxy() 479

// Pixel value 0 is "background" and shows in palette[bk], so a change of
// background colour also recolours what is already drawn.
struct Frame {
  std::array<std::uint8_t, kWidth * kHeight> px{};
  int bk = 0;
};

struct Rgb {
  std::uint8_t r, g, b;
};
extern const Rgb kPalette[16];
Rgb shown(const Frame& frame, int x, int y);

// One 8 x 8 glyph per printable ASCII character, bit 7 the leftmost column.
const std::array<std::uint8_t, 8>& glyph(char c);

enum class Key { Pressed, Closed };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool open() = 0;             // false: graphics cannot be entered
  virtual const char* why() const { return "no screen"; }  // after a failed open
  virtual void present(const Frame& frame) = 0;
  virtual Key wait_key() = 0;
  virtual void close() = 0;
};
void use_backend(Backend* backend);

// What tests read back: every drawing call with its arguments.
struct Call {
  enum Op { Line, Text, Clear, Color, Bk } op;
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
};
void log_calls(std::vector<Call>* log);  // nullptr stops logging

constexpr int kOk = 0, kNoScreen = -2;

void initgraph(int* driver, int* mode, const char* path);
int graphresult();
const char* graph_error_text();  // the backend's reason for the last failure
int getmaxx();
int getmaxy();
void setbkcolor(int color);
void setcolor(int color);
void line(int x1, int y1, int x2, int y2);
void outtextxy(int x, int y, const char* text);
void cleardevice();
void closegraph();
int getch();
bool in_graphics();
const Frame& frame();

}  // namespace gfx
