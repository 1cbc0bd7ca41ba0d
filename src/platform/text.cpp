#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; malformed input yields U+FFFD
// and consumes one byte so decoding always makes progress.
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) { ++i; return lead; }
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
    else { ++i; return kReplacement; }
    if (i + static_cast<size_t>(extra) >= text.size()) { ++i; return kReplacement; }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) { ++i; return kReplacement; }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kReplacement; }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Two columns for the wide and full-width East Asian forms (a fixed font
// gives them a double cell), one for every other character.
size_t ColumnsOf(char32_t cp)
{
    static const struct {
        char32_t first, last;
    } kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
                 {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
                 {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                 {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    for (const auto& range : kWide)
        if (cp >= range.first && cp <= range.last) return 2;
    return 1;
}

size_t ColumnsOf(std::string_view text)
{
    size_t columns = 0;
    for (size_t i = 0; i < text.size();) columns += ColumnsOf(DecodeUtf8(text, i));
    return columns;
}

// Appends `word` to the line that `out` ends with, `line` columns wide so
// far, and starts a new line wherever the next character would not fit.
void AppendWord(std::string_view word, size_t columns, size_t& line, std::string& out)
{
    for (size_t i = 0; i < word.size();) {
        const size_t first = i;
        const size_t width = ColumnsOf(DecodeUtf8(word, i));
        if (line > 0 && line + width > columns) {
            out.push_back('\n');
            line = 0;
        }
        out.append(word.substr(first, i - first));
        line += width;
    }
}

// One paragraph (no line break in it), word by word: a word goes on the
// line when it fits after its space, else on a new line in that space's
// place; a word wider than a line starts a new line and is cut.
void WrapParagraph(std::string_view paragraph, size_t columns, std::string& out)
{
    size_t line = 0;
    for (size_t start = 0; start <= paragraph.size();) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos) end = paragraph.size();
        const std::string_view word = paragraph.substr(start, end - start);
        if (start > 0) {
            if (line + 1 + ColumnsOf(word) <= columns) {
                out.push_back(' ');
                ++line;
            } else {
                out.push_back('\n');
                line = 0;
            }
        }
        AppendWord(word, columns, line, out);
        start = end + 1;
    }
}

}  // namespace

std::string WrapText(std::string_view text, size_t columns)
{
    columns = std::max<size_t>(columns, 2);  // room for a wide character
    std::string out;
    out.reserve(text.size() + text.size() / columns + 1);
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        WrapParagraph(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start),
                      columns, out);
        if (end == std::string_view::npos) break;
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform
