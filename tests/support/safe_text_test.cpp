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

TEST(SafeText, TitlesKeepBidiControlsOnlyPairedInsideAnIsolate) {
    EXPECT_EQ(SafeText::isolatedTitle(u"普通标题 (1080p)"_qs), u"普通标题 (1080p)");
    EXPECT_EQ(SafeText::isolatedTitle(u"a\tb\nc\x01\u009B\x7F"
                                      "d"_qs),
              u"a b cd");
    // An override that is never closed would reorder whatever follows the title.
    EXPECT_EQ(SafeText::isolatedTitle(u"photo\u202Egnp.exe"_qs), u"photognp.exe");
    EXPECT_EQ(SafeText::isolatedTitle(u"a\u202Eb\u202Cc\u200F"_qs),
              u"\u2068a\u202Eb\u202Cc\u200F\u2069"_qs);
    // Stray closers go; a PDI closes its isolate and drops the embedding left open inside it.
    EXPECT_EQ(SafeText::isolatedTitle(u"\u2069a\u202C\u2067b\u202Bc\u2069d\u2066"_qs),
              u"\u2068a\u2067bc\u2069d\u2069"_qs);
}
