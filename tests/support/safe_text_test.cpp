#include "support/safe_text.h"

#include <gtest/gtest.h>

TEST(SafeText, UserInfoIsDroppedFromEveryLinkInAText) {
    EXPECT_EQ(SafeText::withoutUserInfo(
                  QStringLiteral("开始下载：https://me:p%40ss@a.com/x?u=a@b 又 ftp://u@h.cn/")),
              QStringLiteral("开始下载：https://a.com/x?u=a@b 又 ftp://h.cn/"));
    // A mail address or a path with "@" is not user info.
    const QString untouched = QStringLiteral("mail a@b.com, https://a.com/@name, x://");
    EXPECT_EQ(SafeText::withoutUserInfo(untouched), untouched);
}

TEST(SafeText, TerminalTextKeepsWordsAndDropsControls) {
    const QString hostile = QStringLiteral(
        "\x1b[2J\x1b]0;owned\x07标题\u202Egpj.exe\t\u009b31mend\x1b"
        "c\x01\x7f");
    EXPECT_EQ(SafeText::forTerminal(hostile), QStringLiteral("标题gpj.exe end"));
    // An unfinished sequence at the end swallows nothing but itself.
    EXPECT_EQ(SafeText::forTerminal(QStringLiteral("a\x1b]2;never ends")), QStringLiteral("a"));
    EXPECT_EQ(SafeText::forTerminal(QStringLiteral("普通标题 (1080p)")),
              QStringLiteral("普通标题 (1080p)"));
}
