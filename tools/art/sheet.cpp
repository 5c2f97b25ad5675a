// A sheet source holds a palette, named parts (small pixel grids) and cells
// that stack parts at offsets. Parts keep the grids short: a head is drawn
// once and put on every cell. The outline is added around each cell's
// figure afterwards, so the grids hold only fills and inner lines.
//
//   sheet 128 96          size of the sheet
//   outline k             colour letter put around every figure
//   palette ... end       "<letter> <#rrggbb|none>" a line
//   part NAME ... end     rows of palette letters
//   cell X Y ... end      "put NAME DX DY [flip]" a line, drawn in order
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "reader.h"
#include "sources.h"

namespace {

struct Part {
  std::vector<std::string> rows;
};

void AddOutline(Image& sheet, int x0, int y0, int w, int h, Rgba outline) {
  std::vector<bool> ring(static_cast<size_t>(w) * h, false);
  auto solid = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const Rgba& p = sheet.At(x0 + x, y0 + y);
    return p.a != 0 && !(p.r == outline.r && p.g == outline.g && p.b == outline.b);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (sheet.At(x0 + x, y0 + y).a == 0 && (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1)))
        ring[static_cast<size_t>(y) * w + x] = true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ring[static_cast<size_t>(y) * w + x]) sheet.At(x0 + x, y0 + y) = outline;
}

}  // namespace

Image BuildSheet(const std::string& path) {
  SourceReader r(path);
  std::map<char, Rgba> palette;
  std::map<std::string, Part> parts;
  Image sheet;
  char outlineLetter = 0;
  const int cellW = 32, cellH = 48;
  std::string text;
  while (r.Next(text)) {
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "sheet") {
      int w = 0, h = 0;
      if (!(words >> w >> h) || w <= 0 || h <= 0) r.Fail("sheet needs a width and a height");
      sheet = Image(w, h);
    } else if (word == "outline") {
      std::string letter;
      words >> letter;
      if (letter.size() != 1) r.Fail("outline needs one palette letter");
      outlineLetter = letter[0];
    } else if (word == "palette") {
      while (r.Next(text) && text != "end") {
        std::istringstream entry(text);
        std::string letter, colour;
        entry >> letter >> colour;
        if (letter.size() != 1) r.Fail("a palette letter is one character");
        palette[letter[0]] = colour == "none" ? Rgba{} : ParseColor(colour);
      }
    } else if (word == "part") {
      std::string name;
      words >> name;
      Part part;
      while (r.Next(text) && text != "end") {
        for (char c : text)
          if (!palette.count(c)) r.Fail(std::string("letter '") + c + "' is not in the palette");
        part.rows.push_back(text);
      }
      parts[name] = part;
    } else if (word == "cell") {
      int cx = 0, cy = 0;
      if (!(words >> cx >> cy) || cx % cellW || cy % cellH || cx < 0 || cy < 0 || cx + cellW > sheet.width ||
          cy + cellH > sheet.height)
        r.Fail("a cell needs a corner on the 32x48 grid inside the sheet");
      while (r.Next(text) && text != "end") {
        std::istringstream put(text);
        std::string verb, name, flip;
        int dx = 0, dy = 0;
        if (!(put >> verb >> name >> dx >> dy) || verb != "put") r.Fail("expected: put NAME DX DY [flip]");
        put >> flip;
        auto found = parts.find(name);
        if (found == parts.end()) r.Fail("no part named " + name);
        const Part& part = found->second;
        for (size_t row = 0; row < part.rows.size(); ++row) {
          const std::string& line = part.rows[row];
          for (size_t col = 0; col < line.size(); ++col) {
            Rgba colour = palette[line[col]];
            if (colour.a == 0) continue;
            int x = flip == "flip" ? dx + static_cast<int>(line.size() - 1 - col) : dx + static_cast<int>(col);
            int y = dy + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= cellW || y >= cellH) r.Fail(name + " spills out of its cell");
            sheet.At(cx + x, cy + y) = colour;
          }
        }
      }
      if (outlineLetter) AddOutline(sheet, cx, cy, cellW, cellH, palette[outlineLetter]);
    } else {
      r.Fail("unknown word " + word);
    }
  }
  if (sheet.width == 0) throw std::runtime_error(path + ": no sheet line");
  return sheet;
}
