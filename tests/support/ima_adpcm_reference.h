// IMA ADPCM data with sox's decoding of it, to hold the program's decoder
// to an independent one without running sox in the tests.
//
// Each layout is three blocks of 20 bytes a channel (33 frames a block):
//   block 1: quiet headers (mono: sample 0, step index 0; stereo: 0/0 and 100/10),
//   block 2: full-scale headers at the top step index (32000/88; stereo also
//            -32768/88), so that samples clip at both limits,
//   block 3: a damaged header whose step index lies past the table (mono 200;
//            stereo: the second channel's, 250).
// The codes after each header were drawn at random; random codes drive the
// step index up to the top of the table within a block, so the samples keep
// hitting the limits.
//
// How the decodings were made: the data written as a WAVE file (format tag
// 0x11, 8000 Hz, 4-bit codes, the block sizes above, 33 samples per block
// stated in the extra bytes), then
//   sox -V1 file.wav -t s16 -L decoded.raw      (SoX 14.4.2)
// and the 16-bit samples printed, channels interleaved.
#pragma once

#include <cstdint>

inline constexpr uint8_t kImaMonoData[60] = {
    0x00, 0x00, 0x00, 0x00, 0x82, 0xB7, 0x0E, 0xEE, 0x7F, 0x1A, 0x50, 0x39, 0xBE, 0xF0, 0x7E, 0xC2, 0x34, 0x7F, 0x06, 0x6E,
    0x00, 0x7D, 0x58, 0x00, 0xD0, 0x8F, 0x5D, 0xC7, 0x51, 0x24, 0x47, 0xE3, 0x40, 0x43, 0x00, 0x02, 0x6B, 0x6E, 0x54, 0x55,
    0xFB, 0xFF, 0xC8, 0x00, 0x94, 0xA0, 0x65, 0x68, 0x5D, 0x64, 0xC4, 0x98, 0x0B, 0xB8, 0xD4, 0x54, 0x4A, 0x87, 0x21, 0xA9,
};
inline constexpr int16_t kImaMonoSoxDecoding[99] = {
    0, 3, 3, 14, 0, -22, -19, -55, -121, -257, 36, -174, -60, -26,
    321, 183, 477, -21, -497, -436, -1277, -2841, 358, 2645, -1097, 3432, 7692, -610,
    17188, 32767, 32767, -15648, 32767, 32000, 32767, -8199, -32768, -32768, -32768, 12285, 32767, -4095,
    8191, 32767, 32767, 32767, 32767, 32767, 32767, -15648, -11553, 21965, 32767, 32767, 32767, 32767,
    32767, 32767, 13181, 32767, -20478, 32767, 32767, 32767, 32767, 32767, -5, 2, -1, 0,
    -3, 5, 22, 20, 47, 6, 67, 141, 271, 431, 237, 211, 141, -9,
    10, -7, -120, 12, -183, 52, 399, 168, 547, 1312, 1203, 1501, 1953, 1707,
    1334,
};

inline constexpr uint8_t kImaStereoData[120] = {
    0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x9A, 0x01, 0xAD, 0x21, 0x9E, 0xB5, 0x9C, 0xF6, 0xA1, 0x5E, 0xF6, 0xF1,
    0x5A, 0x1D, 0x83, 0x0B, 0xB7, 0xCE, 0x09, 0xD6, 0xBB, 0xC0, 0x04, 0xE7, 0x17, 0x5C, 0x64, 0x3C, 0x7D, 0xEC, 0xB0, 0xB5,
    0x00, 0x7D, 0x58, 0x00, 0x00, 0x80, 0x58, 0x00, 0x80, 0xEC, 0x37, 0xBC, 0x97, 0x12, 0xDD, 0x2E, 0x6A, 0xAE, 0xB9, 0x4B,
    0xAE, 0x8D, 0x2F, 0x9F, 0xA2, 0x9C, 0x5A, 0x28, 0x4C, 0x9E, 0xF7, 0x52, 0x18, 0x29, 0xCF, 0x10, 0x79, 0xB0, 0x80, 0xE9,
    0x07, 0x00, 0x03, 0x00, 0x09, 0x00, 0xFA, 0x00, 0xD7, 0x4A, 0x1C, 0x10, 0xFC, 0xAB, 0x6A, 0x42, 0x43, 0xD3, 0x36, 0x56,
    0xDE, 0xBE, 0x4C, 0x1E, 0xD7, 0x96, 0x48, 0xE8, 0x56, 0xE8, 0xF9, 0xA2, 0xF5, 0x8C, 0x95, 0xF0, 0xCE, 0x4B, 0x39, 0xC1,
};
inline constexpr int16_t kImaStereoSoxDecoding[198] = {
    0, 100, -3, 70, -4, 58, -3, 99, -3, 61, -11, 15, -17, -3,
    -14, 69, -9, -81, -6, -188, -9, 27, -19, -288, -2, -162, 28, 105,
    -35, 71, -8, -149, -131, -121, 135, -303, -132, -468, -584, -447, -1139, -623,
    -1362, -410, -1294, -382, -492, 9, -1696, -720, 707, -1814, 1737, 371, -1074, -2440,
    3084, -7354, 8065, -6685, 16771, -10945, 6092, -4857, 16141, -10530, 32000, -32768, 32767, 28668,
    29043, 16382, -1428, 32767, -32768, 32767, 28668, -1088, 32767, -32768, -751, -32768, -29420, -12290,
    -32768, -32768, 11246, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -12290, -32768, -32768,
    -7585, -32768, 9343, -32768, -6045, 4094, -31228, -32768, -32768, -32768, -32768, 23095, -1989, -32768,
    -6084, -12290, 12537, 28676, 9152, 16390, 18384, 32767, 9990, 32767, 22708, 6698, -11979, 10083,
    -32768, 7006, -28673, -1388, -17501, -32768, 7, 9, 25, 2, -3, -14, -21, -29,
    10, -39, -28, -49, -13, -27, -9, -12, 3, 13, 28, -32, 59, -100,
    88, -218, 47, -331, 119, -463, 189, -303, 307, -583, 485, -469, 840, -17,
    279, 661, 1250, 571, 853, -498, 733, -934, 1718, -2921, 1586, -1501, 22, -2792,
    2368, -5843, -2316, -9585, -8343, -13107, -9153, -8990, -1050, -10650, -4285, -7128, -3305, -5756,
    -16677, -9498,
};

