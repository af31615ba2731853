/*
 * Builds short sound effects as sample buffers by layering sweeps, filtered noise, bells and
 * tones. A recipe allocates a Buffer of fixed length, lets the helpers add samples into it from
 * given start times, then moves it into finish, which returns the Effect that make_effects
 * collects. Layers sum, and Buffer::add drops frames past the end, so the buffer's length bounds
 * the sound. Gains within a recipe only set the balance between layers, because finish rescales
 * the mix to its peak.
 */
#include "tools/gen_audio/sfx.h"

#include <algorithm>

namespace gen {

namespace {

// A pitch sweep from `from` to `to` Hz (exponential), with its own decay.
void sweep(Buffer& b, double start, double seconds, double from, double to, double decay, float gain) {
  // Phase is summed in cycles, sample by sample, because hz keeps moving; sin(TAU * hz * t) would
  // jump ahead of the intended pitch.
  double phase = 0.0;
  size_t n = Buffer::frames_for(seconds), first = Buffer::frames_for(start);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // Equal times give equal pitch ratios: halfway from 170 to 48 Hz is about 90 Hz. Both ends
    // must be above zero.
    double hz = from * std::pow(to / from, t / seconds);
    phase += hz / RATE;
    float s = float(std::sin(TAU * phase)) * env_ad(t, 0.002, decay) * gain;
    b.add(first + i, s, s);
  }
}

// Filtered noise burst through a band-pass whose centre moves from `from` to `to` Hz.
void noise_burst(Buffer& b, double start, double seconds, double from, double to, double q, double attack,
                 double decay, float gain, uint32_t seed) {
  // A generator per burst keeps its noise independent of the other layers and of the order they
  // are added in.
  Noise noise(seed);
  BandPass bp(from, q);
  size_t n = Buffer::frames_for(seconds), first = Buffer::frames_for(start);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // Retuning every 32 samples (about 0.7 ms) saves a pow and a sin per sample; set keeps the
    // filter's state, so the sound carries on unbroken.
    if (i % 32 == 0) bp.set(from * std::pow(to / from, t / seconds), q);
    float s = bp(noise.next()) * env_ad(t, attack, decay) * gain;
    b.add(first + i, s, s);
  }
}

// A bell-like tone: a few inharmonic partials, the higher ones dying sooner.
void bell(Buffer& b, double start, double hz, double seconds, float gain) {
  static const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  static const float levels[] = {1.0f, 0.45f, 0.3f, 0.18f, 0.1f};
  size_t n = Buffer::frames_for(seconds), first = Buffer::frames_for(start);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    float s = 0.0f;
    // Partial k decays in seconds * 0.35 / (1 + k): for a 0.2 s bell, 70 ms for the lowest and 14
    // ms for the fifth.
    for (int k = 0; k < 5; ++k)
      s += levels[k] * float(std::sin(TAU * hz * ratios[k] * t)) * env_ad(t, 0.003, seconds * 0.35 / (1.0 + k));
    b.add(first + i, s * gain, s * gain);
  }
}

// A soft tone with a pluck envelope (triangle plus a touch of its octave).
void tone(Buffer& b, double start, double hz, double seconds, float gain, double decay) {
  size_t n = Buffer::frames_for(seconds), first = Buffer::frames_for(start);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // The exponential decay never reaches zero, so the second envelope closes the last 30 ms. A
    // 1.1 s tone with decay 0.5 would otherwise stop dead at about 11% of its level.
    float s = (triangle(hz * t) + 0.3f * float(std::sin(TAU * 2.0 * hz * t))) * env_ad(t, 0.005, decay) *
              env_ahr(t, 0.0, seconds - 0.03, 0.03) * gain;
    b.add(first + i, s, s);
  }
}

Effect finish(std::string name, Buffer b, float peak, bool loop = false) {
  // A loop skips the fades, since they would dip the level at each repeat.
  if (!loop) fade_edges(b, 0.0005, 0.01);
  // Scaling comes after the fades, so a loudest sample that lies inside a fade still ends up at
  // the requested peak.
  normalize(b, peak);
  return Effect{"assets/audio/sfx/" + name + ".wav", std::move(b), false, loop};
}

Effect kick_contact(bool strong) {
  double length = strong ? 0.32 : 0.18;
  Buffer b(length);
  sweep(b, 0.0, length, strong ? 170.0 : 210.0, strong ? 48.0 : 80.0, strong ? 0.09 : 0.05, 1.0f);
  noise_burst(b, 0.0, 0.06, 2600.0, 900.0, 0.8, 0.0005, strong ? 0.018 : 0.01, strong ? 0.9f : 0.55f, 11);
  if (strong) noise_burst(b, 0.0, 0.2, 500.0, 200.0, 0.7, 0.001, 0.05, 0.5f, 12);
  return finish(strong ? "kick_contact_strong" : "kick_contact_light", std::move(b), strong ? 0.95f : 0.8f);
}

Effect whoosh(const char* name, double length, double from, double to, float peak, uint32_t seed) {
  Buffer b(length);
  Noise noise(seed);
  BandPass bp(from, 2.0);
  for (size_t i = 0; i < b.frames(); ++i) {
    double t = double(i) / RATE, u = t / length;
    if (i % 32 == 0) bp.set(from * std::pow(to / from, u), 2.0);
    // The power below 1 moves the swell's top forward, to u = 0.37, or about 0.1 s into a 0.28 s
    // sound. Squaring softens both ends.
    float env = float(std::sin(TAU / 2 * std::pow(u, 0.7)));
    float s = bp(noise.next()) * env * env;
    b.add(i, s, s);
  }
  return finish(name, std::move(b), peak);
}

Effect whistle() {
  Buffer b(0.75);
  Noise noise(5);
  LowPass breath(3000.0);
  double phase = 0.0;
  for (size_t i = 0; i < b.frames(); ++i) {
    double t = double(i) / RATE;
    // The pea in the whistle: a fast warble of pitch and level.
    double warble = std::sin(TAU * 28.0 * t);
    phase += (2900.0 + 90.0 * warble) / RATE;
    // Holds to 0.62 s and is silent from 0.72 s, just inside the 0.75 s buffer.
    float env = env_ahr(t, 0.02, 0.62, 0.1);
    float s = (float(std::sin(TAU * phase)) * (0.75f + 0.25f * float(warble)) + 0.15f * breath(noise.next())) * env;
    b.add(i, s, s);
  }
  return finish("whistle", std::move(b), 0.7f);
}

Effect explosion() {
  Buffer b(1.8);
  sweep(b, 0.0, 1.2, 90.0, 28.0, 0.35, 1.0f);
  Noise noise(77);
  LowPass lp(5000.0);
  for (size_t i = 0; i < b.frames(); ++i) {
    double t = double(i) / RATE;
    // The cutoff starts at 5200 Hz, is near 2040 Hz after 0.25 s and settles towards 200 Hz, so
    // the noise darkens as it fades.
    if (i % 64 == 0) lp.set(200.0 + 5000.0 * std::exp(-t / 0.25));
    // The chance is per sample: about 88 crackles a second at first, thinning with time. They
    // bypass the low-pass and so stay sharp.
    float crackle = noise.uniform() < 0.002 * std::exp(-t / 0.6) ? 4.0f * noise.next() : 0.0f;
    float s = (lp(noise.next()) * 1.4f + crackle) * env_ad(t, 0.004, 0.45);
    b.add(i, s, s);
  }
  return finish("explosion", std::move(b), 0.95f);
}

Effect fuse() {
  // Loops seamlessly: steady hiss plus random sparks, no overall envelope.
  Buffer b(1.5);
  Noise noise(91);
  HighPass hp(2500.0);
  BandPass spark(4200.0, 3.0);
  float spark_env = 0.0f;
  for (size_t i = 0; i < b.frames(); ++i) {
    // About 40 sparks a second; a new one resets the envelope to 1 instead of stacking.
    if (noise.uniform() < 0.0009) spark_env = 1.0f;
    // Falls by a factor e in roughly 670 samples, or 15 ms.
    spark_env *= 0.9985f;
    // The 7 Hz wobble makes 10.5 cycles in 1.5 s, so its level is 0.35 at both ends of the loop.
    float hiss = hp(noise.next()) * (0.35f + 0.1f * float(std::sin(TAU * 7.0 * double(i) / RATE)));
    float s = hiss + spark(noise.next()) * spark_env * 2.5f;
    b.add(i, s, s);
  }
  return finish("fuse", std::move(b), 0.6f, true);
}

}  // namespace

std::vector<Effect> make_effects() {
  std::vector<Effect> out;
  out.push_back(kick_contact(false));
  out.push_back(kick_contact(true));
  out.push_back(whoosh("kick_swing", 0.28, 600.0, 2400.0, 0.6f, 21));
  out.push_back(whoosh("kick_miss", 0.4, 1800.0, 450.0, 0.45f, 22));
  {
    Buffer b(0.25);
    sweep(b, 0.0, 0.25, 330.0, 660.0, 0.2, 0.6f);
    tone(b, 0.0, 330.0, 0.25, 0.3f, 0.15);
    out.push_back(finish("kick_charge_start", std::move(b), 0.5f));
  }
  {
    Buffer b(0.35);
    bell(b, 0.0, 1318.5, 0.2, 0.8f);
    bell(b, 0.09, 1760.0, 0.26, 0.8f);
    out.push_back(finish("kick_charge_full", std::move(b), 0.55f));
  }
  {
    Buffer b(0.2);
    sweep(b, 0.0, 0.16, 180.0, 420.0, 0.06, 0.8f);
    noise_burst(b, 0.0, 0.12, 900.0, 1500.0, 1.0, 0.003, 0.03, 0.4f, 31);
    out.push_back(finish("jump_takeoff", std::move(b), 0.6f));
  }
  {
    // Rising major arpeggio ending on a held chord.
    Buffer b(1.6);
    const double notes[] = {72, 76, 79, 84};
    // Each bell lasts until the buffer's end: the fourth starts at 0.33 s and gets 1.27 s.
    for (int i = 0; i < 4; ++i) bell(b, 0.11 * i, midi_hz(notes[i]), 1.6 - 0.11 * i, 0.7f);
    // The chord enters one 0.11 s step after the last bell.
    for (double n : {60.0, 64.0, 67.0}) tone(b, 0.44, midi_hz(n), 1.1, 0.25f, 0.5);
    out.push_back(finish("goal_completed", std::move(b), 0.85f));
  }
  {
    // Two falling notes, the second bent down.
    Buffer b(1.0);
    tone(b, 0.0, midi_hz(67), 0.32, 0.6f, 0.3);
    size_t first = Buffer::frames_for(0.3);
    double phase = 0.0;
    for (size_t i = 0; i < Buffer::frames_for(0.7); ++i) {
      double t = double(i) / RATE;
      // Bending the note number, not the frequency, glides evenly in semitones: 63 to 61.5, about
      // 311 to 285 Hz.
      phase += midi_hz(63.0 - 1.5 * t / 0.7) / RATE;
      float s = (triangle(phase) + 0.4f * float(std::sin(TAU * 2.0 * phase))) * env_ahr(t, 0.01, 0.5, 0.2) * 0.6f;
      b.add(first + i, s, s);
    }
    out.push_back(finish("goal_failed", std::move(b), 0.75f));
  }
  {
    Buffer b(0.5);
    // The 0.3 s attack makes this a swell that peaks late, overlapping the sweep that starts at
    // 0.25 s.
    noise_burst(b, 0.0, 0.45, 300.0, 3000.0, 1.5, 0.3, 0.05, 0.8f, 41);
    sweep(b, 0.25, 0.25, 220.0, 440.0, 0.1, 0.5f);
    out.push_back(finish("level_reset", std::move(b), 0.6f));
  }
  {
    Buffer b(0.05);
    noise_burst(b, 0.0, 0.02, 3500.0, 3000.0, 2.0, 0.0003, 0.004, 0.7f, 51);
    sweep(b, 0.0, 0.05, 1800.0, 1200.0, 0.008, 0.6f);
    out.push_back(finish("ui_click", std::move(b), 0.6f));
  }
  {
    Buffer b(0.45);
    bell(b, 0.0, midi_hz(76), 0.3, 0.6f);
    bell(b, 0.12, midi_hz(83), 0.33, 0.6f);
    out.push_back(finish("ui_cue", std::move(b), 0.6f));
  }
  out.push_back(whistle());
  {
    Buffer b(1.5);
    bell(b, 0.0, midi_hz(84), 1.5, 0.6f);
    bell(b, 0.18, midi_hz(88), 1.32, 0.5f);
    bell(b, 0.36, midi_hz(91), 1.14, 0.45f);
    out.push_back(finish("chime", std::move(b), 0.7f));
  }
  {
    // A quick sparkling run up a major chord.
    Buffer b(0.8);
    const double notes[] = {79, 83, 86, 91, 95};
    for (int i = 0; i < 5; ++i) bell(b, 0.055 * i, midi_hz(notes[i]), 0.8 - 0.055 * i, 0.6f);
    out.push_back(finish("bonus", std::move(b), 0.75f));
  }
  {
    Buffer b(0.06);
    sweep(b, 0.0, 0.06, 1700.0, 1500.0, 0.012, 0.7f);
    // Equal ends keep the band's centre fixed.
    noise_burst(b, 0.0, 0.01, 4000.0, 4000.0, 2.0, 0.0002, 0.002, 0.3f, 61);
    out.push_back(finish("tick", std::move(b), 0.55f));
  }
  out.push_back(fuse());
  out.push_back(explosion());
  {
    Buffer b(0.25);
    sweep(b, 0.0, 0.25, 140.0, 90.0, 0.05, 0.9f);
    noise_burst(b, 0.0, 0.03, 2000.0, 1200.0, 1.0, 0.0005, 0.006, 0.5f, 71);
    out.push_back(finish("button_press", std::move(b), 0.7f));
  }
  return out;
}

}  // namespace gen
