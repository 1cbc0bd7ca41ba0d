// UTF-8 <-> UTF-16 at the edges (file system, Dear ImGui, log). Names are
// stored, hashed and written as UTF-16; everything narrow is UTF-8. And the
// one way a message is broken into lines for a reader that cannot wrap.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The widest line of a message the user reads: a system message box does not
// wrap, so every message is wrapped to this before it is shown. 80 columns of
// the 7-pixel fixed font of an X11 box (twice that for a wide character) make
// a box about 600 pixels wide, whole on any screen 800 pixels wide or more.
inline constexpr size_t kMessageColumns = 80;

// `text` with line breaks put in so that no line is wider than `columns`
// columns: a character is one column, one of the wide East Asian forms two.
// A line breaks at a space where it can (the break takes that space's place)
// and inside a word only where the word alone is wider than a line. The
// text's own line breaks stay; no other character is added or lost, and no
// UTF-8 sequence is split (bytes that are not UTF-8 count one column each
// and are kept as they are).
std::string WrapText(std::string_view text, size_t columns = kMessageColumns);

}  // namespace platform
