/*
 * Decides from a WAVE format block whether its samples are plain PCM or IMA ADPCM, or refuses them
 * with a reason for the log. DescribeWaveFormat on a whole block reads its 18-byte head with
 * WaveFormatHead and passes the bytes behind it to the field-by-field overload. That overload
 * dispatches on the format tag: PCM passes, IMA ADPCM gets its block layout checked, and an
 * extensible header is judged by its sub-format tag. WholeFrameBytes uses both to cut a data size
 * down to whole frames.
 */
#include "sound/wave_format.h"

#include <cstdio>
#include <cstring>

#include "core/binary_io.h"
#include "sound/ima_adpcm_layout.h"

namespace {

// The tail shared by every sub-format GUID of the extensible header: the
// sub-format is {tag-00000-0010-8000-00AA00389B71} with the plain format tag
// in its first two bytes.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string TagText(uint16_t tag)
{
    char text[16];
    // Four hex digits with a prefix, so tag 6 prints "0x0006"; at most six characters, well inside
    // the buffer.
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(tag));
    return text;
}

std::string EncodingName(uint16_t tag)
{
    switch (tag) {
    case 0x0002: return "MS ADPCM";
    case 0x0003: return "floating-point";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG layer 3";
    default: return "encoded";
    }
}

WaveSamplesFormat Refuse(std::string problem)
{
    WaveSamplesFormat result;
    result.problem = std::move(problem);
    return result;
}

WaveSamplesFormat RefuseEncoding(uint16_t tag, const char* header)
{
    // The header text ends in a space, so tag 7 with "format tag " gives "mu-law samples (format
    // tag 0x0007); only PCM and IMA ADPCM are played".
    return Refuse(EncodingName(tag) + " samples (" + header + TagText(tag) + "); only PCM and IMA ADPCM are played");
}

// IMA ADPCM: 4-bit codes in blocks of whole rounds (ima_adpcm_layout.h),
// at least the headers' round and one round of codes.
WaveSamplesFormat DescribeImaAdpcm(const platform::WaveFormatEx& format, const uint8_t* extra, size_t extraBytes)
{
    const uint32_t channels = format.channels;
    // Zero channels is refused here, before any round size is taken of it.
    if (format.bitsPerSample != 4 || channels == 0)
        return Refuse("IMA ADPCM with " + std::to_string(format.bitsPerSample) + "-bit codes");
    const uint32_t roundBytes = ImaAdpcmRoundBytes(channels);
    // A block of exactly one round is refused, so every block is at least two whole rounds.
    if (format.blockAlign <= roundBytes || format.blockAlign % roundBytes != 0)
        return Refuse("IMA ADPCM blocks of " + std::to_string(format.blockAlign) + " bytes do not fit " +
                      std::to_string(channels) + " channels");
    // The count the file states must be the one its block size gives.
    if (format.extraSize >= 2 && extraBytes >= 2) {
        // The stated count is a little-endian 16-bit value. It is checked only when both the
        // header and the bytes at hand hold it, so a missing count is accepted.
        const uint32_t stated = extra[0] | (extra[1] << 8);
        if (stated != ImaAdpcmFramesIn(format.blockAlign, channels))
            return Refuse("IMA ADPCM blocks of " + std::to_string(format.blockAlign) + " bytes said to hold " +
                          std::to_string(stated) + " samples");
    }
    WaveSamplesFormat result;
    result.encoding = WaveEncoding::ImaAdpcm;
    result.format = format;
    return result;
}

}  // namespace

platform::WaveFormatEx WaveFormatHead(const std::vector<uint8_t>& block)
{
    platform::WaveFormatEx format;
    if (block.size() < 18) return format;
    BinaryReader reader(block);
    reader.ReadU16(format.formatTag);
    reader.ReadU16(format.channels);
    reader.ReadU32(format.samplesPerSec);
    reader.ReadU32(format.avgBytesPerSec);
    reader.ReadU16(format.blockAlign);
    reader.ReadU16(format.bitsPerSample);
    reader.ReadU16(format.extraSize);
    return format;
}

WaveSamplesFormat DescribeWaveFormat(const std::vector<uint8_t>& block)
{
    if (block.size() < 18) return Refuse("no format");
    // The header's extraSize may claim more than the block holds; the overload checks both counts.
    return DescribeWaveFormat(WaveFormatHead(block), block.data() + 18, block.size() - 18);
}

WaveSamplesFormat DescribeWaveFormat(const platform::WaveFormatEx& format, const uint8_t* extra, size_t extraBytes)
{
    if (format.formatTag == platform::WAVE_FORMAT_PCM) {
        WaveSamplesFormat result;
        result.encoding = WaveEncoding::Pcm;
        result.format = format;
        // Any extra bytes a PCM header carries are dropped for the back ends.
        result.format.extraSize = 0;
        return result;
    }
    if (format.formatTag == WAVE_FORMAT_IMA_ADPCM) return DescribeImaAdpcm(format, extra, extraBytes);
    if (format.formatTag != WAVE_FORMAT_EXTENSIBLE) return RefuseEncoding(format.formatTag, "format tag ");

    // Extensible: valid bits (2), channel mask (4), then the 16-byte sub-format.
    if (format.extraSize < 22 || extraBytes < 22) return Refuse("an extensible header without its sub-format");
    // Two bytes of valid bits and four of channel mask come first, so the sub-format starts at
    // offset 6, and 6 + 16 gives the 22-byte minimum.
    const uint8_t* subFormat = extra + 6;
    const auto subTag = static_cast<uint16_t>(subFormat[0] | (subFormat[1] << 8));
    if (std::memcmp(subFormat + 2, kSubFormatTail, sizeof(kSubFormatTail)) != 0)
        return Refuse("an extensible header with an unknown sub-format");
    // A known sub-format that is not PCM is refused under its own tag. For example, 3 gives
    // "floating-point samples (extensible sub-format 0x0003)...".
    if (subTag != platform::WAVE_FORMAT_PCM) return RefuseEncoding(subTag, "extensible sub-format ");
    WaveSamplesFormat result;
    result.encoding = WaveEncoding::Pcm;
    result.format = format;
    // Channels, rate, block size and sample width stay as the extensible header gave them.
    result.format.formatTag = platform::WAVE_FORMAT_PCM;
    result.format.extraSize = 0;
    return result;
}

uint32_t WholeFrameBytes(const std::vector<uint8_t>& block, uint32_t bytes)
{
    const platform::WaveFormatEx format = WaveFormatHead(block);
    // Blocks are whole rounds, so a cut at a round keeps every whole block.
    if (DescribeWaveFormat(block).encoding == WaveEncoding::ImaAdpcm)
        return bytes - bytes % ImaAdpcmRoundBytes(format.channels);
    // With blockAlign 4, 1003 bytes become 1000. A block size of 0 (a refused or short block reads
    // as zeros) or 1 leaves the count unchanged.
    return format.blockAlign > 1 ? bytes - bytes % format.blockAlign : bytes;
}
