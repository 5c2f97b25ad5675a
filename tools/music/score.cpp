// The score is plain text, one statement a line:
//
//   title NAME | speed TICKS | bpm N | rows N | channels N
//   instrument NAME ... end   with harmonics, voices V CYCLES, volume, pan,
//                             envelope TICK LEVEL ..., sustain POINT, fadeout,
//                             vibrato DEPTH RATE SWEEP
//   pattern NAME ... end      lines "CHANNEL INSTRUMENT: NOTES"; a channel's
//                             lines join up and must fill the pattern exactly
//   echo TO FROM DELAY VOLUME channel TO repeats FROM, DELAY rows later, softer
//   order NAME ...            play order; the end leads back to the start
//
// A note is PITCH/ROWS[:VOLUME]: A4/8, C#5/2:40. "-" is a rest (the sound is
// let go), "~" holds what sounds. "( ... )xN" repeats a group.
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

#include "../art/reader.h"
#include "song.h"

namespace {

// Expands the innermost group first: the last '(' left has no '(' after it, so its group holds no
// other. "(A4/1 (B4/1)x2)x3" becomes "(A4/1  B4/1  B4/1 )x3" and then three copies of that. Each
// copy is padded with spaces so its notes never join the text on either side; a count of 0 removes
// the group.
std::string ExpandRepeats(std::string text, const SourceReader& r) {
  for (size_t open = text.rfind('('); open != std::string::npos; open = text.rfind('(')) {
    size_t close = text.find(')', open);
    // The 'x' must follow the ')' directly; checking close + 2 against the size keeps text[close +
    // 1] inside the string.
    if (close == std::string::npos || close + 2 > text.size() || text[close + 1] != 'x')
      r.Fail("a group is written ( ... )xN");
    size_t digits = close + 2, end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == digits) r.Fail("a group is written ( ... )xN");
    int times = std::stoi(text.substr(digits, end - digits));
    std::string inner = text.substr(open + 1, close - open - 1), repeated;
    for (int i = 0; i < times; ++i) repeated += " " + inner + " ";
    text = text.substr(0, open) + repeated + text.substr(end);
  }
  // Once every '(' is gone, any ')' still left had no opening.
  if (text.find(')') != std::string::npos) r.Fail("a ')' without its '('");
  return text;
}

// "A4" -> 58 (C-0 is 1), "C#5", "Bb3".
int NoteNumber(const std::string& name, const SourceReader& r) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  // The size check makes name[1] readable below.
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') r.Fail("bad note " + name);
  int semitone = kSemitone[name[0] - 'A'];
  size_t at = 1;
  if (name[at] == '#')
    ++semitone, ++at;
  else if (name[at] == 'b')
    --semitone, ++at;
  // Exactly one octave digit must close the name, after at most one accidental.
  if (at + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[at]))) r.Fail("bad note " + name);
  // Octave times 12, plus semitone, plus 1: "C#5" gives 60 + 1 + 1 = 62 and "Bb3" gives 36 + 10 +
  // 1 = 47. "Cb0" comes to 0 and "B#7" to 97, which the range check turns away, so only C-0 to B-7
  // pass.
  int note = (name[at] - '0') * 12 + semitone + 1;
  if (note < 1 || note > 96) r.Fail("note out of range: " + name);
  return note;
}

// Reads setting lines up to "end"; a later harmonics or envelope line replaces the earlier list
// rather than adding to it, and the other settings keep the last value given.
void ReadInstrument(SourceReader& r, Instrument& in) {
  std::string text;
  while (r.Next(text) && text != "end") {
    std::istringstream words(text);
    std::string key;
    words >> key;
    if (key == "harmonics") {
      in.harmonics.clear();
      for (double v; words >> v;) in.harmonics.push_back(v);
    } else if (key == "voices") {
      words >> in.voices >> in.loopCycles;
    } else if (key == "volume") {
      words >> in.volume;
    } else if (key == "pan") {
      words >> in.pan;
    } else if (key == "envelope") {
      in.envelope.clear();
      for (int tick, level; words >> tick >> level;) in.envelope.emplace_back(tick, level);
    } else if (key == "sustain") {
      words >> in.sustain;
    } else if (key == "fadeout") {
      words >> in.fadeout;
    } else if (key == "vibrato") {
      words >> in.vibratoDepth >> in.vibratoRate >> in.vibratoSweep;
    } else {
      r.Fail("unknown instrument setting " + key);
    }
    // The number loops stop at the line's end with eof set as well as fail, which passes; a word
    // that is not a number stops them with fail alone, and that is refused.
    if (words.fail() && !words.eof()) r.Fail("bad value in: " + text);
  }
  // Up to 12 points fit the envelope table WriteModule writes, and a sustain of -1 means none.
  // loopCycles >= voices keeps the lowest voice in Synthesise at loopCycles - voices/2 >= 1
  // cycles: 3 voices over 3 cycles play 2, 3 and 4.
  if (in.harmonics.empty() || in.envelope.size() < 2 || in.envelope.size() > 12 ||
      in.sustain >= static_cast<int>(in.envelope.size()) || in.voices < 1 || in.loopCycles < in.voices)
    r.Fail("instrument " + in.name + " needs harmonics, 2 to 12 envelope points and voices <= cycles");
}

}  // namespace

// Statements act in file order: rows and channels come before the patterns they size, an
// instrument before a pattern naming it, a pattern before an order line naming it. Echoes are only
// collected while reading and are applied to every pattern once the file is done.
Song ReadScore(const std::string& path) {
  SourceReader r(path);
  Song song;
  std::map<std::string, int> instrumentIds, patternIds;
  struct Echo {
    int to, from, delay, volume;
  };
  std::vector<Echo> echoes;
  std::string text;
  while (r.Next(text)) {
    std::istringstream words(text);
    std::string key;
    words >> key;
    if (key == "title") {
      std::getline(words >> std::ws, song.title);
    } else if (key == "speed") {
      words >> song.speed;
    } else if (key == "bpm") {
      words >> song.bpm;
    } else if (key == "rows") {
      words >> song.rowsPerPattern;
    } else if (key == "channels") {
      words >> song.channels;
    } else if (key == "instrument") {
      Instrument in;
      words >> in.name;
      ReadInstrument(r, in);
      song.instruments.push_back(in);
      // Ids are 1-based, as Cell.instrument needs; a repeated name points at the later instrument,
      // while both stay in the list.
      instrumentIds[in.name] = static_cast<int>(song.instruments.size());
    } else if (key == "echo") {
      Echo e{};
      if (!(words >> e.to >> e.from >> e.delay >> e.volume)) r.Fail("echo TO FROM DELAY VOLUME");
      echoes.push_back(e);
    } else if (key == "pattern") {
      Pattern p;
      words >> p.name;
      // Every cell starts empty, so the rows after a note's first, and channels no line names,
      // stay empty.
      p.rows.assign(static_cast<size_t>(song.rowsPerPattern), std::vector<Cell>(static_cast<size_t>(song.channels)));
      // Holds each channel's next free row, so a channel's later lines go on where its earlier
      // ones stopped.
      std::vector<int> filled(static_cast<size_t>(song.channels), 0);
      while (r.Next(text) && text != "end") {
        size_t colon = text.find(':');
        if (colon == std::string::npos) r.Fail("expected: CHANNEL INSTRUMENT: NOTES");
        std::istringstream head(text.substr(0, colon));
        int channel = 0;
        std::string name;
        head >> channel >> name;
        if (channel < 1 || channel > song.channels) r.Fail("no channel " + std::to_string(channel));
        if (!instrumentIds.count(name)) r.Fail("no instrument " + name);
        int& row = filled[static_cast<size_t>(channel - 1)];
        std::istringstream notes(ExpandRepeats(text.substr(colon + 1), r));
        for (std::string token; notes >> token;) {
          size_t slash = token.find('/');
          if (slash == std::string::npos) r.Fail("a note needs its length: " + token);
          std::string pitch = token.substr(0, slash), rest = token.substr(slash + 1);
          size_t at = rest.find(':');
          int length = std::stoi(rest.substr(0, at));
          int volume = at == std::string::npos ? -1 : std::stoi(rest.substr(at + 1));
          if (length < 1 || row + length > song.rowsPerPattern) r.Fail("channel overruns the pattern at " + token);
          if (volume > 64) r.Fail("volume above 64 at " + token);
          Cell& cell = p.rows[static_cast<size_t>(row)][static_cast<size_t>(channel - 1)];
          // A rest writes key-off (97); "~" writes nothing and only moves on, so the sound before
          // it carries through its rows.
          if (pitch == "-") {
            cell.note = 97;
          } else if (pitch != "~") {
            cell.note = static_cast<std::uint8_t>(NoteNumber(pitch, r));
            cell.instrument = static_cast<std::uint8_t>(instrumentIds[name]);
            // The volume column stores 0x10 plus the level: "C#5/2:40" is note 62 with volume
            // 0x38, and row then moves on by 2.
            if (volume >= 0) cell.volume = static_cast<std::uint8_t>(0x10 + volume);
          }
          row += length;
        }
      }
      // A channel left at 0 rows is unused and allowed; any other must end exactly at
      // rowsPerPattern.
      for (size_t c = 0; c < filled.size(); ++c)
        if (filled[c] != 0 && filled[c] != song.rowsPerPattern)
          r.Fail("pattern " + p.name + ": channel " + std::to_string(c + 1) + " fills " + std::to_string(filled[c]) +
                 " rows");
      song.patterns.push_back(p);
      // Pattern numbers are 0-based, as order stores them.
      patternIds[p.name] = static_cast<int>(song.patterns.size()) - 1;
    } else if (key == "order") {
      for (std::string name; words >> name;) {
        if (!patternIds.count(name)) r.Fail("no pattern " + name);
        song.order.push_back(patternIds[name]);
      }
    } else {
      r.Fail("unknown statement " + key);
    }
  }
  // An echo lives inside its pattern: phrases end in rests, so nothing is lost at the seams.
  for (const Echo& e : echoes) {
    if (e.to < 1 || e.to > song.channels || e.from < 1 || e.from > song.channels || e.volume > 64)
      throw std::runtime_error(path + ": echo names a missing channel");
    // Rows go from the last up, so when TO and FROM are one channel, each source row, delay rows
    // earlier, is read before it is overwritten. The whole TO channel is replaced: its first delay
    // rows become empty, and notes in FROM's last delay rows find no row to land on.
    for (Pattern& p : song.patterns)
      for (int row = song.rowsPerPattern - 1; row >= 0; --row) {
        Cell source =
            row >= e.delay ? p.rows[static_cast<size_t>(row - e.delay)][static_cast<size_t>(e.from - 1)] : Cell{};
        // Pitched notes take the echo's volume, so volume 20 gives 0x24; key-offs and empty cells
        // are copied as they are.
        if (source.note && source.note != 97) source.volume = static_cast<std::uint8_t>(0x10 + e.volume);
        p.rows[static_cast<size_t>(row)][static_cast<size_t>(e.to - 1)] = source;
      }
  }
  if (song.order.empty()) throw std::runtime_error(path + ": no order line");
  return song;
}
