/*
 * Synthesises the menu and gameplay loops from short song descriptions. Each describes tempo, key,
 * chords and seed, and render turns it into samples by having every voice add its notes to one
 * shared stereo buffer. The melody is made up from seeded noise and steered by scale and chords.
 * Notes may ring past the loop's end, so render allocates spare room, folds the overhang back onto
 * the start, and only then shapes and levels the result.
 */
#include "tools/gen_audio/music.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace gen {

namespace {

// The root is an absolute MIDI note for the bass, while the tones count from the tonic and are
// reduced to one octave where used, so 14 acts as 2. The first tone must be the chord's root,
// since phrase endings rely on it.
struct Chord {
  int root;                 ///< MIDI note of the chord's root in the bass octave.
  std::array<int, 3> tones;  ///< Pitch classes relative to the key's tonic.
};

// The chord list must not be empty, because its size is used as a modulus.
struct Song {
  double bpm;
  int tonic;                  ///< MIDI note of the key's tonic (melody octave).
  std::vector<Chord> chords;  ///< One per bar, repeated to fill `bars`.
  int bars;
  uint32_t seed;
  bool arpeggio;   ///< Sixteenth-note plucks over the chords.
  float swing_hat; ///< Level of the off-beat open hats.
};

// --- Voices ----------------------------------------------------------------------------------------

void pad(Buffer& b, double start, double length, const std::vector<int>& notes, float gain) {
  // The extra 0.6 seconds matches the last time passed to env_ahr, so the fade is rendered in
  // full.
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(length + 0.6);
  for (size_t v = 0; v < notes.size(); ++v) {
    // Filters carry state from sample to sample, so each note gets its own pair, one per channel.
    LowPass lp_l(1600.0), lp_r(1600.0);
    double hz = midi_hz(notes[v]);
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / RATE;
      float env = env_ahr(t, 0.25, length, 0.6) * gain;
      // Two slightly detuned saws beat against each other, and the right side uses other ratios
      // for width. At 440 Hz the left pair is about 3 Hz apart.
      float l = soft_saw(hz * 0.997 * t, 5) + 0.6f * soft_saw(hz * 1.004 * t + 0.3, 5);
      float r = soft_saw(hz * 1.003 * t + 0.1, 5) + 0.6f * soft_saw(hz * 0.996 * t + 0.7, 5);
      b.add(first + i, lp_l(l) * env, lp_r(r) * env);
    }
  }
}

void bass(Buffer& b, double start, double length, int note, float gain) {
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(length + 0.05);
  double hz = midi_hz(note);
  LowPass lp(700.0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // The 0.55 floor holds the note up after the env_ad accent at its start has died away.
    float env = (0.55f + 0.45f * env_ad(t, 0.004, 0.18)) * env_ahr(t, 0.004, length, 0.05) * gain;
    float s = lp(triangle(hz * t) * 0.8f + soft_saw(hz * t, 4) * 0.5f) * env;
    b.add(first + i, s, s);
  }
}

void lead(Buffer& b, double start, double length, int note, float gain, float pan) {
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(length + 0.12);
  double hz = midi_hz(note), phase = 0.0;
  LowPass lp(3200.0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    double vibrato = t > 0.18 ? 0.004 * std::sin(TAU * 5.2 * t) : 0.0;
    // The phase is summed step by step because the vibrato changes the frequency; multiplying a
    // varying frequency by t would bend the pitch more and more as the note goes on.
    phase += hz * (1.0 + vibrato) / RATE;
    float env = (0.7f + 0.3f * env_ad(t, 0.01, 0.12)) * env_ahr(t, 0.01, length, 0.12) * gain;
    float s = lp(soft_square(phase, 4) * 0.6f + float(std::sin(TAU * phase)) * 0.5f) * env;
    // Pan runs from -1 for left to 1 for right: 0.1 gives gains of 0.9 and 1.1.
    b.add(first + i, s * (1.0f - pan), s * (1.0f + pan));
  }
}

void pluck(Buffer& b, double start, int note, float gain, float pan) {
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(0.35);
  double hz = midi_hz(note);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // The octave overtone has its own shorter envelope, so the attack is bright and the rest
    // nearly a pure sine.
    float s = (float(std::sin(TAU * hz * t)) + 0.35f * float(std::sin(TAU * 2.0 * hz * t)) * env_ad(t, 0.001, 0.05)) *
              env_ad(t, 0.002, 0.11) * gain;
    b.add(first + i, s * (1.0f - pan), s * (1.0f + pan));
  }
}

void kick(Buffer& b, double start, float gain) {
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(0.3);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // The pitch drops from 135 Hz towards 45 Hz and is near 78 Hz after 0.03 seconds.
    phase += (45.0 + 90.0 * std::exp(-t / 0.03)) / RATE;
    float s = float(std::sin(TAU * phase)) * env_ad(t, 0.001, 0.08) * gain;
    b.add(first + i, s, s);
  }
}

void snare(Buffer& b, double start, float gain, uint32_t seed) {
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(0.25);
  Noise noise(seed);
  BandPass bp(1900.0, 0.9);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    // Band-passed noise makes the rattle, and a shorter 190 Hz sine adds the body.
    float s = (bp(noise.next()) * 1.6f * env_ad(t, 0.001, 0.07) +
               float(std::sin(TAU * 190.0 * t)) * 0.5f * env_ad(t, 0.001, 0.04)) * gain;
    b.add(first + i, s * 0.95f, s);
  }
}

void hat(Buffer& b, double start, double decay, float gain, uint32_t seed) {
  // Length follows decay: 0.03 gives 0.18 seconds and 0.09 gives 0.54.
  size_t first = Buffer::frames_for(start), n = Buffer::frames_for(decay * 6.0);
  Noise noise(seed);
  HighPass hp(7000.0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / RATE;
    float s = hp(noise.next()) * env_ad(t, 0.0005, decay) * gain;
    b.add(first + i, s * 0.8f, s);
  }
}

// --- Melody ----------------------------------------------------------------------------------------

const int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};

bool in_scale(int note, int tonic) {
  // C++ keeps the sign of a remainder, so 12 is added for notes below the tonic: 71 against 74
  // gives -3 and then 9.
  int pc = ((note - tonic) % 12 + 12) % 12;
  return std::find(std::begin(MAJOR), std::end(MAJOR), pc) != std::end(MAJOR);
}

int nearest_chord_tone(int note, int tonic, const Chord& chord) {
  // Searches outwards one semitone at a time. On a tie the lower note wins, being tried first:
  // with tonic 74 and tones 0, 4, 7, note 76 goes to 74 and not 78.
  int best = note, best_d = 99;
  for (int d = 0; d < 12; ++d)
    for (int cand : {note - d, note + d}) {
      int pc = ((cand - tonic) % 12 + 12) % 12;
      for (int tone : chord.tones)
        if (pc == ((tone % 12) + 12) % 12 && d < best_d) {
          best = cand;
          best_d = d;
        }
    }
  return best;
}

int scale_step(int note, int tonic, int direction) {
  // The direction must be 1 or -1, as 0 could loop forever. Scale notes are at most two semitones
  // apart, so the search is short: with tonic 74, going up from 79 skips 80 and returns 81.
  int n = note + direction;
  while (!in_scale(n, tonic)) n += direction;
  return n;
}

struct Note {
  double beat;   ///< From the song's start.
  double beats;  ///< Length.
  int pitch;
};

// Rhythms of one bar in eighths: (start, length).
const std::vector<std::vector<std::pair<int, int>>> RHYTHMS = {
    {{0, 2}, {2, 1}, {3, 1}, {4, 3}, {7, 1}},
    {{0, 3}, {3, 1}, {4, 2}, {6, 2}},
    {{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 2}},
    {{0, 2}, {2, 2}, {4, 4}},
};

// A four-bar phrase: stepwise lines that land on chord tones on the strong eighths, ending long.
std::vector<Note> phrase(const Song& song, int first_bar, Noise& rng, int register_low, int register_high) {
  std::vector<Note> out;
  // The line sets out from the middle of the register. For the menu song's bar 4 that is 78,
  // already a tone of its chord.
  int pitch = nearest_chord_tone((register_low + register_high) / 2, song.tonic,
                                 song.chords[size_t(first_bar) % song.chords.size()]);
  for (int bar = first_bar; bar < first_bar + 4; ++bar) {
    const Chord& chord = song.chords[size_t(bar) % song.chords.size()];
    bool last = bar == first_bar + 3;
    // The first three rhythms are drawn at random, and the fourth, with its long last note, is
    // kept for the phrase's final bar.
    const auto& rhythm = last ? RHYTHMS[3] : RHYTHMS[size_t(rng.uniform() * 3.0) % 3];
    for (size_t k = 0; k < rhythm.size(); ++k) {
      auto [slot, len] = rhythm[k];
      const int previous = pitch;
      int dir = rng.uniform() < 0.5 ? -1 : 1;
      // Within three semitones of either edge the random direction is overruled, which steers the
      // line back into the register.
      if (pitch > register_high - 3) dir = -1;
      if (pitch < register_low + 3) dir = 1;
      pitch = scale_step(pitch, song.tonic, dir);
      if (rng.uniform() < 0.3) pitch = scale_step(pitch, song.tonic, dir);
      if (slot % 4 == 0 || len >= 3) pitch = nearest_chord_tone(pitch, song.tonic, chord);
      // The phrase comes home to the chord's root, the one nearest the note before.
      if (last && k + 1 == rhythm.size())
        pitch = nearest_chord_tone(previous, song.tonic, Chord{0, {chord.tones[0], chord.tones[0], chord.tones[0]}});
      // Eighths become beats: slot 6 of bar 5 starts at beat 23.
      out.push_back({bar * 4.0 + slot * 0.5, len * 0.5, pitch});
    }
  }
  return out;
}

// --- Arrangement -----------------------------------------------------------------------------------

Buffer render(const Song& song) {
  const double beat = 60.0 / song.bpm;
  const double loop_seconds = song.bars * 4 * beat;
  // The three spare seconds hold the tails of the last notes until they are folded back.
  Buffer b(loop_seconds + 3.0);
  Noise rng(song.seed);

  // Melody after the four-bar intro: phrase A twice, phrase B higher, then A again.
  std::vector<Note> melody;
  for (int start = 4; start + 4 <= song.bars; start += 4) {
    // Starts 4, 8, 12 and 16 give sections 0, 1, 2 and 3. The 16-bar menu song therefore ends on
    // section 2, and the 20-bar gameplay song reaches 3.
    int section = (start / 4 - 1) % 4;
    // A fresh generator with the same seed repeats the same choices each time. Pitches can still
    // differ where the chords do, as in the menu song's bars 4 and 8.
    Noise phrase_rng = section == 2 ? Noise(song.seed * 57u + 3u) : Noise(song.seed * 31u + 7u);
    int low = section == 2 ? song.tonic + 2 : song.tonic - 3, high = low + 14;
    auto notes = phrase(song, start, phrase_rng, low, high);
    melody.insert(melody.end(), notes.begin(), notes.end());
  }

  for (int bar = 0; bar < song.bars; ++bar) {
    const Chord& chord = song.chords[size_t(bar) % song.chords.size()];
    double t0 = bar * 4 * beat;
    bool intro = bar < 4;
    std::vector<int> voicing;
    // Keeps the pad in the octave below the tonic: with tonic 74, tone 14 becomes note 64.
    for (int tone : chord.tones) voicing.push_back(song.tonic - 12 + ((tone % 12) + 12) % 12);
    pad(b, t0, 4 * beat - 0.05, voicing, 0.05f);
    for (int q = 0; q < 4; ++q) {
      // After the intro the fourth beat moves up seven semitones, a fifth above the root.
      int note = chord.root + ((q == 3 && !intro) ? 7 : 0);
      bass(b, t0 + q * beat, beat * 0.9, note, 0.22f);
      if (!intro || q == 0) kick(b, t0 + q * beat, 0.42f);
      if (!intro && (q == 1 || q == 3)) snare(b, t0 + q * beat, 0.5f, rng.next() > 0 ? 5u : 6u);
      // Each hat has its own noise seed. In a 20-bar song these end at 255, below the 300 where
      // the open hats' seeds begin.
      hat(b, t0 + q * beat + beat * 0.5, 0.03, intro ? 0.2f : 0.35f, uint32_t(bar * 8 + q + 100));
      if (!intro && song.swing_hat > 0.0f && q % 2 == 1)
        hat(b, t0 + q * beat + beat * 0.5, 0.09, song.swing_hat, uint32_t(bar * 8 + q + 300));
    }
    if (song.arpeggio) {
      for (int s = 0; s < 16; ++s) {
        int tone = chord.tones[size_t(s % 3)];
        // Three tones play low and the next three an octave higher. The pattern repeats every six
        // steps and restarts with each bar.
        int octave = (s / 3) % 2 ? 12 : 0;
        pluck(b, t0 + s * beat * 0.25, song.tonic + ((tone % 12) + 12) % 12 + octave, intro ? 0.1f : 0.07f,
              (s % 2) ? 0.35f : -0.35f);
      }
    }
  }
  // Sounding for 92 percent of the written length separates neighbouring notes.
  for (const Note& n : melody) lead(b, n.beat * beat, n.beats * beat * 0.92, n.pitch, 0.22f, 0.1f);

  // Fold everything past the loop point onto the start, so the loop joins without a seam.
  size_t loop_frames = Buffer::frames_for(loop_seconds);
  // The overhang must be shorter than the loop itself for the index to stay inside it; here it is
  // 3 seconds against more than 38.
  for (size_t i = loop_frames; i < b.frames(); ++i) {
    b.left[i - loop_frames] += b.left[i];
    b.right[i - loop_frames] += b.right[i];
  }
  b.left.resize(loop_frames);
  b.right.resize(loop_frames);
  // Gentle saturation rounds off the drum peaks so the tune sits louder without clipping.
  normalize(b, 1.0f);
  // The curve lifts quiet parts more than peaks: 0.2 becomes about 0.345, while 1.0 becomes about
  // 0.947.
  for (size_t i = 0; i < loop_frames; ++i) {
    b.left[i] = std::tanh(1.8f * b.left[i]);
    b.right[i] = std::tanh(1.8f * b.right[i]);
  }
  normalize(b, 0.85f);
  return b;
}

}  // namespace

// Sixteen bars at 100 beats per minute last 38.4 seconds, and the eight chords play twice.
Buffer make_menu_music() {
  // D major: D  A  Bm  G | D  A  G  A
  Song song{100.0, 74, {}, 16, 2024u, false, 0.0f};
  song.chords = {{50, {0, 4, 7}}, {45, {7, 11, 14}}, {47, {9, 12, 16}}, {43, {5, 9, 12}},
                 {50, {0, 4, 7}}, {45, {7, 11, 14}}, {43, {5, 9, 12}}, {45, {7, 11, 14}}};
  return render(song);
}

// Twenty bars at 124 beats per minute last about 38.7 seconds, and the four chords play five
// times.
Buffer make_gameplay_music() {
  // F major: Dm  Bb  F  C
  Song song{124.0, 77, {}, 20, 777u, true, 0.15f};
  song.chords = {{50, {9, 12, 16}}, {46, {5, 9, 12}}, {41, {0, 4, 7}}, {48, {7, 11, 14}}};
  return render(song);
}

}  // namespace gen
