// How the bytes of an IMA ADPCM block in a WAVE file map to sample frames:
// the one rule that judging a format, cutting the data to whole frames and
// decoding all follow.
//
// A block is read in rounds of 4 bytes per channel, the channels taking turns.
// The first round holds each channel's header: its first sample (16 bits,
// little-endian), its step index and a spare byte. Every later round holds
// eight 4-bit codes of each channel, low nibble first: eight more frames.
#pragma once

#include <cstdint>

constexpr uint32_t ImaAdpcmRoundBytes(uint32_t channels) { return 4 * channels; }

// The frames that the first `bytes` of a block hold. A block cut short keeps
// the frames of its whole rounds; a part of a round holds none, and a block
// without every channel's header holds nothing at all. 0 for 0 channels.
constexpr uint32_t ImaAdpcmFramesIn(uint32_t bytes, uint32_t channels)
{
    const uint32_t rounds = channels ? bytes / ImaAdpcmRoundBytes(channels) : 0;
    return rounds ? 1 + 8 * (rounds - 1) : 0;
}
