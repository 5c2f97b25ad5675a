// Synthesis of the instruments and the XM file layout. Every sample is a
// whole number of cycles and is looped from its first to its last frame, so
// a held note goes on without a click; the volume envelope shapes it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "song.h"

namespace {

const double kPi = 3.14159265358979323846;
const int kCycleFrames = 128;  // one cycle of the base pitch in the sample
// 128 frames a cycle played 2 octaves up from the 8363 Hz base makes C-4 sound at 261 Hz.
const int kRelativeNote = 24;

std::vector<std::int16_t> Synthesise(const Instrument& in) {
  const int frames = kCycleFrames * in.loopCycles;
  std::vector<double> wave(static_cast<size_t>(frames), 0.0);
  for (int v = 0; v < in.voices; ++v) {
    // Each voice fits a whole number of cycles into the loop, one apart,
    // so the loop stays seamless and the voices beat slowly against each other.
    const int cycles = in.loopCycles + v - in.voices / 2;
    for (size_t h = 0; h < in.harmonics.size(); ++h) {
      const double amp = in.harmonics[h];
      const double phase = 1.3 * double(h) + 2.1 * v;
      for (int i = 0; i < frames; ++i)
        wave[static_cast<size_t>(i)] += amp * std::sin(2.0 * kPi * double(cycles) * double(h + 1) * i / frames + phase);
    }
  }
  double peak = 0.0;
  for (double s : wave) peak = std::max(peak, std::fabs(s));
  std::vector<std::int16_t> out(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::lround(wave[i] / (peak > 0 ? peak : 1.0) * 30000.0));
  return out;
}

struct Bytes {
  std::vector<std::uint8_t> data;
  void U8(int v) { data.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) { U8(v & 0xff), U8((v >> 8) & 0xff); }
  void U32(std::uint32_t v) { U16(static_cast<int>(v & 0xffff)), U16(static_cast<int>(v >> 16)); }
  void Text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : 0);
  }
  void Zeros(size_t n) { data.insert(data.end(), n, 0); }
};

}  // namespace

std::vector<std::uint8_t> WriteModule(const Song& song) {
  if (song.order.size() > 256 || song.patterns.size() > 256 || song.instruments.size() > 128 || song.channels < 1 ||
      song.channels > 32)
    throw std::runtime_error("the song does not fit an XM module");
  Bytes b;
  b.Text("Extended Module: ", 17);
  b.Text(song.title, 20);
  b.U8(0x1a);
  b.Text("VARDOMINE make_music", 20);
  b.U16(0x0104);
  b.U32(276);  // header size, counted from this field
  b.U16(static_cast<int>(song.order.size()));
  b.U16(0);  // the tune starts over from its first pattern
  b.U16(song.channels);
  b.U16(static_cast<int>(song.patterns.size()));
  b.U16(static_cast<int>(song.instruments.size()));
  b.U16(1);  // linear frequency table
  b.U16(song.speed);
  b.U16(song.bpm);
  for (size_t i = 0; i < 256; ++i) b.U8(i < song.order.size() ? song.order[i] : 0);

  for (const Pattern& p : song.patterns) {
    Bytes packed;
    for (const std::vector<Cell>& row : p.rows)
      for (const Cell& c : row) {
        int flags = (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0);
        packed.U8(0x80 | flags);
        if (c.note) packed.U8(c.note);
        if (c.instrument) packed.U8(c.instrument);
        if (c.volume) packed.U8(c.volume);
      }
    b.U32(9);
    b.U8(0);
    b.U16(static_cast<int>(p.rows.size()));
    b.U16(static_cast<int>(packed.data.size()));
    b.data.insert(b.data.end(), packed.data.begin(), packed.data.end());
  }

  for (const Instrument& in : song.instruments) {
    const std::vector<std::int16_t> sample = Synthesise(in);
    b.U32(263);
    b.Text(in.name, 22);
    b.U8(0);
    b.U16(1);     // one sample
    b.U32(40);    // sample header size
    b.Zeros(96);  // every note plays sample 1
    for (size_t i = 0; i < 12; ++i) {
      b.U16(i < in.envelope.size() ? in.envelope[i].first : 0);
      b.U16(i < in.envelope.size() ? in.envelope[i].second : 0);
    }
    b.Zeros(48);  // no panning envelope
    b.U8(static_cast<int>(in.envelope.size()));
    b.U8(0);
    b.U8(std::max(in.sustain, 0));
    b.U8(0), b.U8(0);  // no envelope loop
    b.U8(0), b.U8(0), b.U8(0);
    b.U8(1 | (in.sustain >= 0 ? 2 : 0));  // volume envelope on, with a sustain point if given
    b.U8(0);
    b.U8(0);  // vibrato: sine
    b.U8(in.vibratoSweep);
    b.U8(in.vibratoDepth);
    b.U8(in.vibratoRate);
    b.U16(in.fadeout);
    b.Zeros(22);

    const std::uint32_t bytes = static_cast<std::uint32_t>(sample.size() * 2);
    b.U32(bytes);
    b.U32(0);      // loop start
    b.U32(bytes);  // loop length: the whole sample
    b.U8(in.volume);
    b.U8(0);     // finetune
    b.U8(0x11);  // forward loop, 16-bit
    b.U8(in.pan);
    b.U8(kRelativeNote);
    b.U8(0);
    b.Text(in.name, 22);
    std::int16_t previous = 0;
    for (std::int16_t s : sample) {
      // Samples are stored as differences from the previous frame.
      b.U16(static_cast<std::uint16_t>(s - previous));
      previous = s;
    }
  }
  return b.data;
}
