// Line reader shared by the art sources: blank lines and comments ("# " to the
// end of the line) are skipped; colours such as #1a1526 are not comments.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

struct SourceReader {
  explicit SourceReader(const std::string& file) : in(file), path(file) {
    if (!in) throw std::runtime_error("cannot read " + path);
  }

  bool Next(std::string& text) {
    while (std::getline(in, text)) {
      ++line;
      for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        bool wordStart = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t';
        bool spaced = at + 1 >= text.size() || text[at + 1] == ' ';
        if (wordStart && spaced) {
          text.erase(at);
          break;
        }
      }
      size_t end = text.find_last_not_of(" \t\r");
      text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
      size_t start = text.find_first_not_of(" \t");
      if (start != std::string::npos) {
        text = text.substr(start);
        return true;
      }
    }
    return false;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
  }

  std::ifstream in;
  std::string path;
  int line = 0;
};
