// The PAF-ECF support unit: the fiscal-printer support object and the text helpers
// the receipt printouts share.
#include "fiscal/uFuncoesPAFECF.h"

#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------------------
// Text for receipt printers
// ---------------------------------------------------------------------------

namespace {

struct TTrocaLetra {
    char16_t letra;
    char16_t troca;
};

// Applied in this order. Letters not listed (ê, î, û, ë, ý, ...) are printed as typed.
constexpr TTrocaLetra cLetras[] = {
    {u'\u00E1', u'a'}, // á
    {u'\u00E0', u'a'}, // à
    {u'\u00E3', u'a'}, // ã
    {u'\u00E2', u'a'}, // â
    {u'\u00E4', u'a'}, // ä
    {u'\u00C1', u'A'}, // Á
    {u'\u00C0', u'A'}, // À
    {u'\u00C3', u'A'}, // Ã
    {u'\u00C2', u'A'}, // Â
    {u'\u00C4', u'A'}, // Ä
    {u'\u00E9', u'e'}, // é
    {u'\u00E8', u'e'}, // è
    {u'\u00C9', u'E'}, // É
    {u'\u00C8', u'E'}, // È
    {u'\u00ED', u'i'}, // í
    {u'\u00EC', u'i'}, // ì
    {u'\u00CD', u'I'}, // Í
    {u'\u00CC', u'I'}, // Ì
    {u'\u00F3', u'o'}, // ó
    {u'\u00F2', u'o'}, // ò
    {u'\u00F6', u'o'}, // ö
    {u'\u00F5', u'o'}, // õ
    {u'\u00F4', u'o'}, // ô
    {u'\u00D3', u'O'}, // Ó
    {u'\u00D2', u'O'}, // Ò
    {u'\u00D6', u'O'}, // Ö
    {u'\u00D5', u'O'}, // Õ
    {u'\u00D4', u'O'}, // Ô
    {u'\u00FA', u'u'}, // ú
    {u'\u00F9', u'u'}, // ù
    {u'\u00FC', u'u'}, // ü
    {u'\u00DA', u'U'}, // Ú
    {u'\u00D9', u'U'}, // Ù
    {u'\u00DC', u'U'}, // Ü
    {u'\u00E7', u'c'}, // ç
    {u'\u00C7', u'C'}, // Ç
    {u'\u00F1', u'n'}, // ñ
    {u'\u00D1', u'N'}, // Ñ
};

// Deleted when the caller asks for it, in this order.
constexpr char16_t cEspeciais[] = {
    u'<', u'>', u'!', u'@', u'#', u'$', u'%',
    u'\u00A8', // ¨
    u'&', u'*', u'(', u')', u'_', u'+', u'=', u'{', u'}', u'[', u']', u'?', u';', u':', u',',
    u'|', u'"', u'~', u'^',
    u'\u00B4', // ´
    u'`',
    u'\u00E6', // æ
    u'\u00C6', // Æ
    u'\u00F8', // ø
    u'\u00A3', // £
    u'\u00D8', // Ø
    u'\u0192', // ƒ
    u'\u00AA', // ª
    u'\u00BA', // º
    u'\u00BF', // ¿
    u'\u00AE', // ®
    u'\u00BD', // ½
    u'\u00BC', // ¼
    u'\u00DF', // ß
    u'\u00B5', // µ
    u'\u00FE', // þ
    u'\u00FD', // ý
    u'\u00DD', // Ý
};

static_assert(std::size(cLetras) == 38);
static_assert(std::size(cEspeciais) == 46);

} // namespace

QString RemoveAcentos(const QString& Texto, bool RemoveEspeciais)
{
    // Every replacement is a plain ASCII letter that neither table holds, so one pass
    // over the text gives what the tables applied one after the other give.
    QString result;
    result.reserve(Texto.size());
    for (const QChar ch : Texto) {
        const char16_t c = ch.unicode();
        if (RemoveEspeciais && std::find(std::begin(cEspeciais), std::end(cEspeciais), c) != std::end(cEspeciais))
            continue;
        const auto troca = std::find_if(std::begin(cLetras), std::end(cLetras),
                                        [c](const TTrocaLetra& t) { return t.letra == c; });
        result.append(troca != std::end(cLetras) ? QChar(troca->troca) : ch);
    }
    return result;
}
