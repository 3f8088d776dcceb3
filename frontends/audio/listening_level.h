// The level the card is heard at: the sound track of a video, the sound card and the browser
// page. Streaming and podcasts sit at -14 to -16 LUFS; the card's square wave at the WAV's
// level (peaks at 0.586 of full scale) is -6 LUFS, far louder than anything around it.
// The WAV keeps that level: it is the speaker's wave as rendered, for one's own use.
#pragma once

namespace frontends::audio {

// Integrated loudness of the card's whole tour at the listening level (ITU-R BS.1770, as
// ffmpeg's ebur128 filter measures it), and the ceiling of its true peak.
inline constexpr double kListeningLufs = -16;
inline constexpr double kListeningTruePeakDb = -1;

// --volume's default (0..100): the listening level itself; 100 is 1.9 dB above it.
inline constexpr int kDefaultVolume = 80;

// The square wave's peak at the listening level, a fraction of full scale (1 = 32767 in
// 16-bit samples, 1.0 in WebAudio): the gain to give a square wave of amplitude 1.
// Measured: the tour's WAV (peak 0.586) is -6.0 LUFS, so 0.586 * 10^(-10/20); the tour's
// MP4 and WebM at this level measure -16.0 LUFS, true peaks -6.4 and -10.8 dBTP (`ffmpeg -i F
// -af ebur128=peak=true -f null -`).
inline constexpr double kListeningPeak = 0.1853;

// The peak at volume 0..100 for what a listener hears: the listening level at the default.
constexpr double listening_peak(int volume) {
  return kListeningPeak * (volume < 0 ? 0 : volume > 100 ? 100 : volume) / kDefaultVolume;
}

}  // namespace frontends::audio
