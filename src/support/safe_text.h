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

}  // namespace SafeText
