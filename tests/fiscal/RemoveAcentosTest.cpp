/*
 * Checks RemoveAcentos against two tables: letters replaced by a plain one whatever the flag, and
 * characters deleted just when the flag is set. The first two tests go through the tables, and the
 * third takes the remaining 16-bit code units and expects them back unchanged, so together they
 * cover the whole range. A change to the function's lists must therefore be made in the tables and
 * in their counts too. The last test runs whole texts, where several rules meet. The tests share
 * nothing but constants and can run in any order.
 */
#include "fiscal/uFuncoesPAFECF.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Reads up to the terminating null, so a text with a null inside would be cut there.
QString T(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Both sides are one code unit, so a replacement never changes the length of the text.
struct Letter {
    const char* name;
    char16_t letter;
    char16_t plain;
};

// Every letter that is replaced, and by what.
const Letter kLetters[] = {
    {"a_acute", u'\u00E1', u'a'},  {"a_grave", u'\u00E0', u'a'},  {"a_tilde", u'\u00E3', u'a'},
    {"a_circ", u'\u00E2', u'a'},   {"a_uml", u'\u00E4', u'a'},    {"A_acute", u'\u00C1', u'A'},
    {"A_grave", u'\u00C0', u'A'},  {"A_tilde", u'\u00C3', u'A'},  {"A_circ", u'\u00C2', u'A'},
    {"A_uml", u'\u00C4', u'A'},    {"e_acute", u'\u00E9', u'e'},  {"e_grave", u'\u00E8', u'e'},
    {"E_acute", u'\u00C9', u'E'},  {"E_grave", u'\u00C8', u'E'},  {"i_acute", u'\u00ED', u'i'},
    {"i_grave", u'\u00EC', u'i'},  {"I_acute", u'\u00CD', u'I'},  {"I_grave", u'\u00CC', u'I'},
    {"o_acute", u'\u00F3', u'o'},  {"o_grave", u'\u00F2', u'o'},  {"o_uml", u'\u00F6', u'o'},
    {"o_tilde", u'\u00F5', u'o'},  {"o_circ", u'\u00F4', u'o'},   {"O_acute", u'\u00D3', u'O'},
    {"O_grave", u'\u00D2', u'O'},  {"O_uml", u'\u00D6', u'O'},    {"O_tilde", u'\u00D5', u'O'},
    {"O_circ", u'\u00D4', u'O'},   {"u_acute", u'\u00FA', u'u'},  {"u_grave", u'\u00F9', u'u'},
    {"u_uml", u'\u00FC', u'u'},    {"U_acute", u'\u00DA', u'U'},  {"U_grave", u'\u00D9', u'U'},
    {"U_uml", u'\u00DC', u'U'},    {"c_cedil", u'\u00E7', u'c'},  {"C_cedil", u'\u00C7', u'C'},
    {"n_tilde", u'\u00F1', u'n'},  {"N_tilde", u'\u00D1', u'N'},
};

// Every character deleted when special characters are removed.
const char16_t kSpecials[] = {
    u'<', u'>', u'!', u'@', u'#', u'$', u'%', u'\u00A8', u'&', u'*', u'(', u')',
    u'_', u'+', u'=', u'{', u'}', u'[', u']', u'?', u';', u':', u',', u'|',
    u'"', u'~', u'^', u'\u00B4', u'`', u'\u00E6', u'\u00C6', u'\u00F8', u'\u00A3', u'\u00D8',
    u'\u0192', u'\u00AA', u'\u00BA', u'\u00BF', u'\u00AE', u'\u00BD', u'\u00BC', u'\u00DF',
    u'\u00B5', u'\u00FE', u'\u00FD', u'\u00DD',
};

} // namespace

TEST(RemoveAcentos, ReplacesEachListedLetterWhateverTheFlag)
{
    // Ties the table to the 38 subtracted in the exhaustive test: adding a row stops the build
    // until the counts are revised.
    static_assert(std::size(kLetters) == 38);
    for (const Letter& row : kLetters) {
        SCOPED_TRACE(row.name);
        const QString in = QLatin1String("x") + QChar(row.letter) + QLatin1String("y") + QChar(row.letter);
        const QString want = QLatin1String("x") + QChar(row.plain) + QLatin1String("y") + QChar(row.plain);
        EXPECT_EQ(RemoveAcentos(in, false), want);
        EXPECT_EQ(RemoveAcentos(in, true), want);
    }
}

TEST(RemoveAcentos, DeletesEachSpecialCharacterOnlyWhenAsked)
{
    static_assert(std::size(kSpecials) == 46);
    for (const char16_t special : kSpecials) {
        SCOPED_TRACE(QString(QChar(special)).toStdString());
        // With '<' the input is a<b<, which gives ab with the flag and stays whole without it.
        const QString in = QLatin1String("a") + QChar(special) + QLatin1String("b") + QChar(special);
        EXPECT_EQ(RemoveAcentos(in, true), QLatin1String("ab"));
        EXPECT_EQ(RemoveAcentos(in, false), in);
    }
}

// No code unit outside the two tables is touched, with either flag: ê, ý, Å, the digits,
// the punctuation the list leaves out, lone surrogates.
TEST(RemoveAcentos, LeavesEveryOtherCodeUnitAlone)
{
    std::set<char16_t> listed(std::begin(kSpecials), std::end(kSpecials));
    for (const Letter& row : kLetters)
        listed.insert(row.letter);
    int checked = 0;
    // The counter is wider than the code unit on purpose: a char16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = char16_t(u);
        if (listed.count(c))
            continue;
        // The braces matter: with parentheses around c the line would declare a function instead
        // of a string.
        const QString in(QChar{c});
        // Reports and goes on, so one run lists all the code units that changed.
        if (RemoveAcentos(in, false) != in || RemoveAcentos(in, true) != in)
            ADD_FAILURE() << "code unit U+" << std::hex << unsigned(u) << " was changed";
        ++checked;
    }
    // 65536 - 38 - 46 = 65452. The total also proves that no character is repeated within a table
    // or between the two, since the set would then be smaller and more units would be checked.
    EXPECT_EQ(checked, 0x10000 - 38 - 46);
}

TEST(RemoveAcentos, Texts)
{
    struct Row {
        const char* name;
        const char16_t* in;
        bool removeSpecials;
        const char16_t* want;
    };
    const Row rows[] = {
        {"empty", u"", true, u""},
        {"nothing_listed", u"MESA 12 - 1/2 kg", true, u"MESA 12 - 1/2 kg"},
        {"acao", u"A\u00C7\u00C3O", false, u"ACAO"},
        {"pao_de_acucar", u"P\u00E3o de A\u00E7\u00FAcar", false, u"Pao de Acucar"},
        {"ultimo", u"\u00DALTIMO", false, u"ULTIMO"},
        {"voce_keeps_e_circ", u"voc\u00EA", true, u"voc\u00EA"},
        {"tres_keeps_E_circ", u"TR\u00CAS", true, u"TR\u00CAS"},
        {"money_flag_off", u"R$ 10,00 (dez)", false, u"R$ 10,00 (dez)"},
        {"money_flag_on", u"R$ 10,00 (dez)", true, u"R 1000 dez"},
        {"slash_hyphen_stop_kept", u"1/2 kg - 3.5", true, u"1/2 kg - 3.5"},
        {"ordinals_removed", u"1\u00AA n\u00BA", true, u"1 n"},
        {"ordinals_kept_flag_off", u"1\u00AA n\u00BA", false, u"1\u00AA n\u00BA"},
        {"outside_both_tables", u"\u00FF\u00C5\u0153", true, u"\u00FF\u00C5\u0153"},
        {"accent_and_special", u"Caf\u00E9 & P\u00E3o!", true, u"Cafe  Pao"},
        {"bill_lines_keep_crlf", u"1,00  UN:P\u00C3O\r\nOBS.:  ", false, u"1,00  UN:PAO\r\nOBS.:  "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString in = T(row.in);
        // Kept to show that the caller's text is not altered by the call.
        const QString copy = in;
        EXPECT_EQ(RemoveAcentos(in, row.removeSpecials), T(row.want));
        EXPECT_EQ(in, copy);
    }
}
