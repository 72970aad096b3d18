#pragma once

#include <QString>

// Text from outside (titles from sites, links people paste, tool error output) made safe for
// the places Quorvin writes it to.
namespace SafeText {

// Drops the "user:password@" of every link in `text` ("https://me:secret@host/x" becomes
// "https://host/x"): credentials never reach the log or the terminal. Linear in the text.
QString withoutUserInfo(const QString& text);

// One line for a terminal: escape sequences (CSI, OSC and the like), other C0 and C1 control
// characters and the bidirectional formatting characters are removed, so a title cannot clear
// the screen, retitle the window or reorder what follows it; tabs and line breaks become
// spaces.
QString forTerminal(const QString& text);

// How much of a text from a server (a reply's message, a notice, a header) is shown or logged.
inline constexpr qsizetype kExcerptCharacters = 200;

// At most `limit` user-perceived characters of `text`, made one line by forTerminal(), with
// "…" when something was cut: a reply's message may be a megabyte long, and it would end up in
// the row's advice, on standard error and in the log. Linear in `limit`, not in the text.
QString excerpt(const QString& text, qsizetype limit = kExcerptCharacters);

// A file name's text without what may hide or disguise it: the bidirectional formatting
// characters (an override makes "gnp.exe" read "exe.png") are removed, C0 and C1 control
// characters and DEL become spaces. Path separators and the like are the caller's concern.
QString forFileName(const QString& text);

// A title to show in the list: controls go (tabs and line breaks become spaces), and
// bidirectional formatting characters stay only in matched pairs, with the whole title then
// wrapped in FIRST STRONG ISOLATE … POP DIRECTIONAL ISOLATE, so it can reorder nothing outside
// itself. Unmatched openers and closers are dropped.
QString isolatedTitle(const QString& text);

}  // namespace SafeText
