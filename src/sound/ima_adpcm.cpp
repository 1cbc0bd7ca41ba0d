/*
 * Turns IMA ADPCM data into 16-bit little-endian PCM. DecodeImaAdpcm checks the format, sizes the
 * output from the whole blocks plus the frames a cut-short last block holds, and allocates it.
 * DecodeBlock then fills each block's slice in order. DecodeBlock resets every channel's
 * ChannelState from the block header, writes that header sample as frame 0, and passes each 4-bit
 * code through ChannelState::Next. The result keeps the file's channels and rate.
 */
#include "sound/ima_adpcm.h"

#include <algorithm>
#include <limits>
#include <new>

#include "sound/ima_adpcm_layout.h"

namespace {

constexpr int kLargestStepIndex = 88;

constexpr int16_t kStepSizes[kLargestStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the whole 4-bit code, so both halves match: the sign bit 8 does not change how far
// the step index moves.
constexpr int8_t kIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// One channel's decoder between codes.
struct ChannelState {
    // Kept in 32 bits so that sample plus difference can pass the 16-bit range before the clamp.
    int32_t sample = 0;
    int32_t index = 0;

    int16_t Next(uint8_t code)
    {
        const int32_t step = kStepSizes[index];
        // The difference is step/8 plus step, step/2 and step/4 for code bits 4, 2 and 1. With
        // step 7 and code 5, that is 0 + 7 + 1 = 8; the index then moves by 4.
        int32_t difference = step >> 3;
        if (code & 4) difference += step;
        if (code & 2) difference += step >> 1;
        if (code & 1) difference += step >> 2;
        sample = std::clamp(code & 8 ? sample - difference : sample + difference, -32768, 32767);
        // Clamping to 0..88 keeps the next lookup inside kStepSizes.
        index = std::clamp(index + kIndexSteps[code], 0, kLargestStepIndex);
        return static_cast<int16_t>(sample);
    }
};

// Writes the low byte first on any host.
void PutSample(uint8_t* at, int16_t sample)
{
    const auto bits = static_cast<uint16_t>(sample);
    at[0] = static_cast<uint8_t>(bits & 0xFF);
    at[1] = static_cast<uint8_t>(bits >> 8);
}

// Decodes the first `frames` frames of a block (1 + 8 x whole rounds of
// codes) to `out`; `states` holds one decoder per channel.
void DecodeBlock(const uint8_t* block, uint32_t frames, std::vector<ChannelState>& states, uint8_t* out)
{
    const auto channels = static_cast<uint32_t>(states.size());
    // Frames come from ImaAdpcmFramesIn as 1 + 8k, so this is exact: 2041 frames give 255 groups.
    const uint32_t groups = (frames - 1) / 8;
    const size_t frameBytes = size_t{2} * channels;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const uint8_t* header = block + 4 * channel;
        ChannelState& state = states[channel];
        state.sample = static_cast<int16_t>(header[0] | (header[1] << 8));
        // A step index past the table's end is no index: the channel starts
        // on the smallest step, as sox decodes it (libsndfile takes the
        // largest instead).
        state.index = header[2] <= kLargestStepIndex ? header[2] : 0;
        PutSample(out + 2 * channel, static_cast<int16_t>(state.sample));
    }
    const uint8_t* codes = block + ImaAdpcmRoundBytes(channels);
    for (uint32_t group = 0; group < groups; ++group) {
        for (uint32_t channel = 0; channel < channels; ++channel, codes += 4) {
            ChannelState& state = states[channel];
            // Frame 1 + 8 x group onwards, two codes a byte, the low one first.
            uint8_t* frame = out + (1 + size_t{8} * group) * frameBytes + 2 * channel;
            for (int byte = 0; byte < 4; ++byte) {
                PutSample(frame, state.Next(codes[byte] & 0x0F));
                frame += frameBytes;
                PutSample(frame, state.Next(codes[byte] >> 4));
                frame += frameBytes;
            }
        }
    }
}

}  // namespace

bool DecodeImaAdpcm(const WaveSamplesFormat& ima, const uint8_t* data, uint32_t bytes, DecodedImaAdpcm& out,
                    std::string& problem)
{
    const uint32_t channels = ima.format.channels;
    const uint32_t blockBytes = ima.format.blockAlign;
    // This is 0 when blockAlign is smaller than one header round or there are no channels. The
    // check below then rejects the format, which also keeps the division by blockBytes from seeing
    // 0.
    const uint32_t framesPerBlock = ImaAdpcmFramesIn(blockBytes, channels);
    const uint64_t frameBytes = uint64_t{2} * channels;
    const uint64_t bytesPerSecond = frameBytes * ima.format.samplesPerSec;
    if (ima.encoding != WaveEncoding::ImaAdpcm || framesPerBlock == 0 ||
        frameBytes > std::numeric_limits<uint16_t>::max() || bytesPerSecond > std::numeric_limits<uint32_t>::max()) {
        problem = "IMA ADPCM whose 16-bit samples no format can describe";
        return false;
    }
    const uint32_t blocks = bytes / blockBytes;
    // Mono with blockAlign 1024 and 2500 bytes gives 2 blocks of 2041 frames each. The 452 bytes
    // left make 113 rounds, or 897 frames. That is (4082 + 897) x 2 = 9958 bytes of PCM.
    const uint32_t lastFrames = ImaAdpcmFramesIn(bytes % blockBytes, channels);
    const uint64_t pcmBytes = (uint64_t{blocks} * framesPerBlock + lastFrames) * frameBytes;
    if (pcmBytes > std::numeric_limits<uint32_t>::max()) {
        problem = "IMA ADPCM that decodes to more than 4 GB of samples";
        return false;
    }
    std::vector<ChannelState> states;
    try {
        states.resize(channels);
        // A bad_alloc here is reported through `problem` instead of escaping.
        out.bytes.assign(static_cast<size_t>(pcmBytes), 0);
    } catch (const std::bad_alloc&) {
        problem = "no memory for " + std::to_string(pcmBytes) + " bytes of decoded samples";
        return false;
    }
    const size_t blockOut = static_cast<size_t>(framesPerBlock * frameBytes);
    // The per-channel states are shared between blocks, but each block's header resets them before
    // any code is read.
    for (uint32_t block = 0; block < blocks; ++block)
        DecodeBlock(data + size_t{block} * blockBytes, framesPerBlock, states, out.bytes.data() + block * blockOut);
    if (lastFrames)
        DecodeBlock(data + size_t{blocks} * blockBytes, lastFrames, states, out.bytes.data() + blocks * blockOut);

    out.format = WaveSamplesFormat{};
    out.format.encoding = WaveEncoding::Pcm;
    platform::WaveFormatEx& pcm = out.format.format;
    pcm.formatTag = platform::WAVE_FORMAT_PCM;
    pcm.channels = static_cast<uint16_t>(channels);
    pcm.samplesPerSec = ima.format.samplesPerSec;
    // The first check has already ensured frameBytes fits in 16 bits and bytesPerSecond in 32
    // bits.
    pcm.blockAlign = static_cast<uint16_t>(frameBytes);
    pcm.avgBytesPerSec = static_cast<uint32_t>(bytesPerSecond);
    pcm.bitsPerSample = 16;
    pcm.extraSize = 0;
    return true;
}
