#pragma once
// Small deterministic synthesis kit for the generated sounds: buffers, oscillators, envelopes,
// noise and filters. Everything is seeded, so every build writes the same files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gen {

constexpr int RATE = 44100;
constexpr double TAU = 6.283185307179586;

/// A stereo float buffer; mono sounds use the left channel only and are written as mono.
struct Buffer {
  std::vector<float> left, right;

  explicit Buffer(double seconds = 0.0) : left(frames_for(seconds)), right(frames_for(seconds)) {}
  static size_t frames_for(double seconds) { return size_t(std::llround(std::max(0.0, seconds) * RATE)); }
  size_t frames() const { return left.size(); }
  void add(size_t frame, float l, float r) {
    if (frame < left.size()) {
      left[frame] += l;
      right[frame] += r;
    }
  }
};

/// Deterministic white noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : _state(seed ? seed : 1u) {}
  float next() {
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return float(_state) / 2147483648.0f - 1.0f;
  }
  /// Uniform in [0, 1).
  double uniform() { return double(next() * 0.5f + 0.5f); }

 private:
  uint32_t _state;
};

/// One-pole low-pass; `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) { set(cutoff); }
  void set(double cutoff) { _a = float(1.0 - std::exp(-TAU * cutoff / RATE)); }
  float operator()(float x) { return _y += _a * (x - _y); }

 private:
  float _a = 1.0f, _y = 0.0f;
};

/// One-pole high-pass (input minus its low-passed part).
class HighPass {
 public:
  explicit HighPass(double cutoff) : _lp(cutoff) {}
  void set(double cutoff) { _lp.set(cutoff); }
  float operator()(float x) { return x - _lp(x); }

 private:
  LowPass _lp;
};

/// A two-pole resonant band-pass (state-variable form).
class BandPass {
 public:
  BandPass(double centre, double q) { set(centre, q); }
  void set(double centre, double q) {
    _f = float(2.0 * std::sin((TAU / 2) * std::min(centre, RATE / 6.0) / RATE));
    _q = float(1.0 / q);
  }
  float operator()(float x) {
    _low += _f * _band;
    float high = x - _low - _q * _band;
    _band += _f * high;
    return _band;
  }

 private:
  float _f = 0.1f, _q = 1.0f, _low = 0.0f, _band = 0.0f;
};

/// Attack then exponential decay: 1 at the attack's end, `decay` seconds per factor e.
inline float env_ad(double t, double attack, double decay) {
  if (t < 0.0) return 0.0f;
  if (t < attack) return float(t / attack);
  return float(std::exp(-(t - attack) / decay));
}

/// Attack, hold at 1, then a linear release over `release` seconds after `length`.
inline float env_ahr(double t, double attack, double length, double release) {
  if (t < 0.0) return 0.0f;
  if (t < attack) return float(t / attack);
  if (t < length) return 1.0f;
  if (t < length + release) return float(1.0 - (t - length) / release);
  return 0.0f;
}

inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/// A soft band-limited saw: the first `harmonics` partials.
inline float soft_saw(double phase, int harmonics) {
  float s = 0.0f;
  for (int k = 1; k <= harmonics; ++k) s += float(std::sin(TAU * phase * k) / k);
  return s * 0.55f;
}

/// A soft square: odd partials only.
inline float soft_square(double phase, int harmonics) {
  float s = 0.0f;
  for (int k = 1; k <= 2 * harmonics; k += 2) s += float(std::sin(TAU * phase * k) / k);
  return s * 0.8f;
}

inline float triangle(double phase) {
  double p = phase - std::floor(phase);
  return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}

/// Scales so the loudest sample of either channel sits at `peak`.
inline void normalize(Buffer& b, float peak) {
  float m = 1e-9f;
  for (size_t i = 0; i < b.frames(); ++i) m = std::max({m, std::fabs(b.left[i]), std::fabs(b.right[i])});
  float g = peak / m;
  for (size_t i = 0; i < b.frames(); ++i) {
    b.left[i] *= g;
    b.right[i] *= g;
  }
}

/// Short fades at both ends so a one-shot sound starts and stops without a click.
inline void fade_edges(Buffer& b, double in_seconds, double out_seconds) {
  size_t in = Buffer::frames_for(in_seconds), out = Buffer::frames_for(out_seconds);
  for (size_t i = 0; i < std::min(in, b.frames()); ++i) {
    float g = float(i) / float(in);
    b.left[i] *= g;
    b.right[i] *= g;
  }
  for (size_t i = 0; i < std::min(out, b.frames()); ++i) {
    float g = float(i) / float(out);
    b.left[b.frames() - 1 - i] *= g;
    b.right[b.frames() - 1 - i] *= g;
  }
}

}  // namespace gen
