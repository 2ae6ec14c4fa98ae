/*
 * Checks the conversion between single bytes of the code page and QString in both directions. One
 * loop checks that the two functions undo each other; a table then pins which character a byte
 * stands for, since a wrong but symmetric mapping would pass the loop. The last test covers text
 * the page can't hold.
 */
#include "rtl/Win1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Win1252, EveryByteSurvivesTheRoundTrip)
{
    // An int counter, since an unsigned char could never exceed 0xFF and the loop would not end.
    for (int b = 0x20; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const QByteArray one(1, static_cast<char>(b));
        const QString text = FromWin1252(one);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(ToWin1252(text), one);
    }
}

TEST(Win1252, MapsTheCodePage)
{
    struct Row {
        const char* name;
        unsigned char byte;
        char16_t unicode;
    };
    const Row rows[] = {
        { "ascii", 'A', u'A' },
        { "euro", 0x80, 0x20AC },
        { "left_quote", 0x93, 0x201C },
        { "oe", 0x9C, 0x0153 },
        { "y_diaeresis", 0x9F, 0x0178 },
        { "nbsp", 0xA0, 0x00A0 },
        { "c_cedilla", 0xE7, 0x00E7 },
        { "a_tilde", 0xE3, 0x00E3 },
        // Undefined in the code page: read as the C1 control of the same value.
        { "undefined_81", 0x81, 0x0081 },
        { "undefined_8d", 0x8D, 0x008D },
        { "undefined_8f", 0x8F, 0x008F },
        { "undefined_90", 0x90, 0x0090 },
        { "undefined_9d", 0x9D, 0x009D },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            FromWin1252(QByteArray(1, static_cast<char>(row.byte))), QString(QChar(row.unicode)));
        EXPECT_EQ(
            ToWin1252(QString(QChar(row.unicode))), QByteArray(1, static_cast<char>(row.byte)));
    }
}

TEST(Win1252, CharactersOutsideTheCodePageBecomeOneQuestionMark)
{
    // The literal is split before the 5 because a hex escape takes every hex digit that follows
    // it.
    EXPECT_EQ(ToWin1252(QStringLiteral("Ação €5")),
        QByteArray("A\xE7\xE3o \x80"
                   "5"));
    EXPECT_EQ(ToWin1252(QStringLiteral("a\u0100b")), QByteArray("a?b")); // Ā
    EXPECT_EQ(ToWin1252(QStringLiteral("x\u6F22y")), QByteArray("x?y")); // a CJK letter
    // Two UTF-16 units in the QString, yet a single mark is expected.
    EXPECT_EQ(
        ToWin1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y")); // surrogate pair
    EXPECT_EQ(
        ToWin1252(QString(QChar(0x0080))), QByteArray("?")); // C1 control the page maps elsewhere
}

} // namespace
