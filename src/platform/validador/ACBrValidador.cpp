// The document validator component (GTIN, state registration ...): the
// document kind and the characters it ignores. The callers add the checks.
#include "validador/ACBrValidador.h"

#include <initializer_list>

namespace {

// The GTIN check digit: from the right, the digits before it weigh 3, 1, 3, 1 ...
bool DigitoGTINConfere(const QString& codigo)
{
    int soma = 0;
    int peso = 3;
    for (int i = codigo.size() - 2; i >= 0; --i) {
        soma += codigo.at(i).digitValue() * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return (10 - soma % 10) % 10 == codigo.back().digitValue();
}

bool SoDigitos(const QString& texto)
{
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return !texto.isEmpty();
}

int Digito(const QString& d, int i)
{
    return d.at(i).digitValue();
}

// Sum of the digits from `inicio` on, each times its weight.
int Soma(const QString& d, std::initializer_list<int> pesos, int inicio = 0)
{
    int soma = 0;
    int i = inicio;
    for (const int peso : pesos)
        soma += Digito(d, i++) * peso;
    return soma;
}

// Sum of the first `quantos` digits with weights quantos + 1 down to 2.
int SomaDecrescente(const QString& d, int quantos, int inicio = 0)
{
    int soma = 0;
    for (int i = 0; i < quantos; ++i)
        soma += Digito(d, inicio + i) * (quantos + 1 - i);
    return soma;
}

// The usual modulus 11 digit: 11 less the rest, 0 where that gives 10 or 11.
int Modulo11(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Nine digits, the last the modulus 11 digit of the eight before it (weights 9 to 2).
bool NoveDigitosModulo11(const QString& d)
{
    return d.size() == 9 && Modulo11(SomaDecrescente(d, 8)) == Digito(d, 8);
}

// Thirteen digits after a fixed prefix, the last two check digits.
bool TrezeDigitos(const QString& d, const char* prefixo)
{
    return d.size() == 13 && d.startsWith(QLatin1String(prefixo))
        && Modulo11(Soma(d, { 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 11)
        && Modulo11(Soma(d, { 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 12);
}

bool IE_AC(const QString& d)
{
    return TrezeDigitos(d, "01");
}

bool IE_AL(const QString& d)
{
    if (d.size() != 9 || !d.startsWith(QLatin1String("24"))
        || !QStringLiteral("03578").contains(d.at(2)))
        return false;
    const int dv = SomaDecrescente(d, 8) * 10 % 11;
    return (dv == 10 ? 0 : dv) == Digito(d, 8);
}

bool IE_AP(const QString& d)
{
    if (d.size() != 9 || !d.startsWith(QLatin1String("03")))
        return false;
    const int numero = d.left(8).toInt();
    int p = 0;
    int dvOnze = 0;
    if (numero >= 3000001 && numero <= 3017000)
        p = 5;
    else if (numero >= 3017001 && numero <= 3019022) {
        p = 9;
        dvOnze = 1;
    }
    int dv = 11 - (p + SomaDecrescente(d, 8)) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dvOnze;
    return dv == Digito(d, 8);
}

bool IE_AM(const QString& d)
{
    if (d.size() != 9)
        return false;
    const int soma = SomaDecrescente(d, 8);
    return (soma < 11 ? 11 - soma : Modulo11(soma)) == Digito(d, 8);
}

// Eight or nine digits; the last digit is worked out first, then the one before it
// over the digits and that last one. The first digit (eight) or the second (nine)
// says whether both are modulus 10 or modulus 11 digits.
bool IE_BA(const QString& d)
{
    const int n = d.size();
    if (n != 8 && n != 9)
        return false;
    const bool modulo10 = QStringLiteral("0123458").contains(d.at(n == 8 ? 0 : 1));
    const auto digito = [modulo10](int soma) {
        if (modulo10)
            return soma % 10 == 0 ? 0 : 10 - soma % 10;
        return Modulo11(soma);
    };
    const int segundo = digito(SomaDecrescente(d, n - 2));
    const QString comSegundo = d.left(n - 2) + QChar(u'0' + segundo);
    const int primeiro = digito(SomaDecrescente(comSegundo, n - 1));
    return primeiro == Digito(d, n - 2) && segundo == Digito(d, n - 1);
}

bool IE_DF(const QString& d)
{
    return TrezeDigitos(d, "07");
}

bool IE_GO(const QString& d)
{
    if (d.size() != 9)
        return false;
    const int prefixo = d.left(2).toInt();
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && (prefixo < 20 || prefixo > 29))
        return false;
    const int numero = d.left(8).toInt();
    if (numero == 11094402) // registered with either digit
        return Digito(d, 8) <= 1;
    const int resto = SomaDecrescente(d, 8) % 11;
    int dv = 11 - resto;
    if (resto == 0)
        dv = 0;
    else if (resto == 1)
        dv = numero >= 10103105 && numero <= 10119997 ? 1 : 0;
    return dv == Digito(d, 8);
}

bool IE_MT(const QString& texto)
{
    if (texto.size() > 11)
        return false;
    const QString d = texto.rightJustified(11, u'0');
    return Modulo11(Soma(d, { 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 10);
}

// Thirteen digits: a "0" goes after the town code for the first digit (weights 1 and
// 2 in turn, the digits of each product added), then the second over the twelve.
bool IE_MG(const QString& d)
{
    if (d.size() != 13)
        return false;
    const QString base = d.left(3) + QLatin1Char('0') + d.mid(3, 8);
    int soma = 0;
    for (int i = 0; i < base.size(); ++i) {
        const int produto = Digito(base, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int primeiro = (10 - soma % 10) % 10;
    const int segundo = Modulo11(Soma(d, { 3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 }));
    return primeiro == Digito(d, 11) && segundo == Digito(d, 12);
}

bool IE_PR(const QString& d)
{
    return d.size() == 10 && Modulo11(Soma(d, { 3, 2, 7, 6, 5, 4, 3, 2 })) == Digito(d, 8)
        && Modulo11(Soma(d, { 4, 3, 2, 7, 6, 5, 4, 3, 2 })) == Digito(d, 9);
}

// Nine digits (two check digits), or the older fourteen (one).
bool IE_PE(const QString& d)
{
    if (d.size() == 9)
        return Modulo11(SomaDecrescente(d, 7)) == Digito(d, 7)
            && Modulo11(SomaDecrescente(d, 8)) == Digito(d, 8);
    if (d.size() != 14)
        return false;
    int dv = 11 - Soma(d, { 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2 }) % 11;
    if (dv > 9)
        dv -= 10;
    return dv == Digito(d, 13);
}

bool IE_RJ(const QString& d)
{
    return d.size() == 8 && Modulo11(Soma(d, { 2, 7, 6, 5, 4, 3, 2 })) == Digito(d, 7);
}

bool IE_RN(const QString& d)
{
    const int n = d.size();
    if ((n != 9 && n != 10) || !d.startsWith(QLatin1String("20")))
        return false;
    const int dv = SomaDecrescente(d, n - 1) * 10 % 11;
    return (dv == 10 ? 0 : dv) == Digito(d, n - 1);
}

bool IE_RS(const QString& d)
{
    return d.size() == 10 && Modulo11(Soma(d, { 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 9);
}

// Fourteen digits, or the older nine (three of the town, five of the firm, the digit
// over those five).
bool IE_RO(const QString& d)
{
    int dv = 0;
    if (d.size() == 14)
        dv = 11 - Soma(d, { 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 }) % 11;
    else if (d.size() == 9)
        dv = 11 - Soma(d, { 6, 5, 4, 3, 2 }, 3) % 11;
    else
        return false;
    if (dv >= 10)
        dv -= 10;
    return dv == Digito(d, d.size() - 1);
}

bool IE_RR(const QString& d)
{
    return d.size() == 9 && d.startsWith(QLatin1String("24"))
        && Soma(d, { 1, 2, 3, 4, 5, 6, 7, 8 }) % 9 == Digito(d, 8);
}

// Twelve digits, the ninth and the twelfth check digits (the last digit of the rest
// of the division by 11); a rural producer's "P", twelve digits, the ninth checked.
bool IE_SP(const QString& d)
{
    if (d.size() == 13 && d.at(0) == u'P') {
        const QString r = d.mid(1);
        return SoDigitos(r) && Soma(r, { 1, 3, 4, 5, 6, 7, 8, 10 }) % 11 % 10 == Digito(r, 8);
    }
    return d.size() == 12 && SoDigitos(d)
        && Soma(d, { 1, 3, 4, 5, 6, 7, 8, 10 }) % 11 % 10 == Digito(d, 8)
        && Soma(d, { 3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2 }) % 11 % 10 == Digito(d, 11);
}

// Nine digits, or the older eleven whose third and fourth digits give the kind of
// firm (01, 02, 03 or 99) and are left out of the check.
bool IE_TO(const QString& d)
{
    if (d.size() == 11) {
        const QString tipo = d.mid(2, 2);
        if (tipo != QLatin1String("01") && tipo != QLatin1String("02")
            && tipo != QLatin1String("03") && tipo != QLatin1String("99"))
            return false;
        return NoveDigitosModulo11(d.left(2) + d.mid(4));
    }
    return NoveDigitosModulo11(d);
}

bool ComPrefixo(const QString& d, std::initializer_list<const char*> prefixos)
{
    for (const char* p : prefixos)
        if (d.startsWith(QLatin1String(p)))
            return NoveDigitosModulo11(d);
    return false;
}

bool IE_MA(const QString& d)
{
    return ComPrefixo(d, { "12" });
}

bool IE_MS(const QString& d)
{
    return ComPrefixo(d, { "28", "50" });
}

bool IE_PA(const QString& d)
{
    return ComPrefixo(d, { "15" });
}

struct RegraUF {
    const char* uf;
    bool (*confere)(const QString& digitos);
    // Written forms by number of characters ("#" a digit or the rural "P").
    std::initializer_list<const char*> mascaras;
};

const RegraUF kRegras[] = {
    { "AC", IE_AC, { "##.###.###/###-##" } },
    { "AL", IE_AL, { "#########" } },
    { "AM", IE_AM, { "##.###.###-#" } },
    { "AP", IE_AP, { "#########" } },
    { "BA", IE_BA, { "######-##", "#######-##" } },
    { "CE", NoveDigitosModulo11, { "########-#" } },
    { "DF", IE_DF, { "###########-##" } },
    { "ES", NoveDigitosModulo11, { "#########" } },
    { "GO", IE_GO, { "##.###.###-#" } },
    { "MA", IE_MA, { "#########" } },
    { "MG", IE_MG, { "###.###.###/####" } },
    { "MS", IE_MS, { "#########" } },
    { "MT", IE_MT, { "##########-#" } },
    { "PA", IE_PA, { "##-######-#" } },
    { "PB", NoveDigitosModulo11, { "########-#" } },
    { "PE", IE_PE, { "#######-##", "##.#.###.#######-#" } },
    { "PI", NoveDigitosModulo11, { "#########" } },
    { "PR", IE_PR, { "########-##" } },
    { "RJ", IE_RJ, { "##.###.##-#" } },
    { "RN", IE_RN, { "##.###.###-#", "##.#.###.###-#" } },
    { "RO", IE_RO, { "###.#####-#", "#############-#" } },
    { "RR", IE_RR, { "########-#" } },
    { "RS", IE_RS, { "###/#######" } },
    { "SC", NoveDigitosModulo11, { "###.###.###" } },
    { "SE", NoveDigitosModulo11, { "#########-#" } },
    { "SP", IE_SP, { "###.###.###.###", "#-########.#/###" } },
    { "TO", IE_TO, { "#########", "###########" } },
};

const RegraUF* RegraDaUF(const QString& uf)
{
    const QString sigla = uf.trimmed().toUpper();
    for (const RegraUF& r : kRegras)
        if (sigla == QLatin1String(r.uf))
            return &r;
    return nullptr;
}

bool Isento(const QString& texto)
{
    return texto.trimmed().compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0;
}

// The digits of the text, with the leading "P" of a rural producer of São Paulo.
QString SoAlgarismos(const QString& texto, bool comP)
{
    QString r;
    const QString t = texto.trimmed();
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if ((c >= u'0' && c <= u'9') || (comP && r.isEmpty() && c.toUpper() == u'P'))
            r += c.toUpper();
    }
    return r;
}

int Posicoes(const char* mascara)
{
    int n = 0;
    for (const char* c = mascara; *c; ++c)
        n += *c == '#';
    return n;
}

} // namespace

QString TACBrValidador::Formatar() const
{
    if (m_tipoDocto != TACBrValTipoDocto::docInscEst)
        return m_documento;
    if (m_complemento.trimmed().isEmpty())
        throw EACBrValidadorException(
            QStringLiteral("Informe a UF da Inscrição Estadual em Complemento"));
    const RegraUF* regra = RegraDaUF(m_complemento);
    if (Isento(m_documento))
        return QStringLiteral("ISENTO");
    if (!regra)
        return m_documento;
    const bool sp = QLatin1String(regra->uf) == QLatin1String("SP");
    // Only digits and the usual separators are put in form: anything else stays for
    // Validar to refuse.
    const QString t = m_documento.trimmed();
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool algarismo = c >= u'0' && c <= u'9';
        if (!algarismo && !QStringLiteral("./- ").contains(c)
            && !(sp && i == 0 && c.toUpper() == u'P'))
            return m_documento;
    }
    const QString d = SoAlgarismos(t, sp);
    for (const char* mascara : regra->mascaras) {
        if (Posicoes(mascara) != d.size())
            continue;
        QString r;
        int i = 0;
        for (const char* c = mascara; *c; ++c)
            r += *c == '#' ? d.at(i++) : QChar(QLatin1Char(*c));
        return r;
    }
    return m_documento;
}

bool TACBrValidador::Validar()
{
    m_msgErro.clear();
    QString codigo;
    for (const QChar c : m_documento)
        if (!m_ignorarChar.contains(c))
            codigo += c;
    codigo = codigo.trimmed();

    if (m_tipoDocto == TACBrValTipoDocto::docCPF || m_tipoDocto == TACBrValTipoDocto::docCNPJ) {
        m_msgErro
            = m_tipoDocto == TACBrValTipoDocto::docCPF ? ProblemaCPF(codigo) : ProblemaCNPJ(codigo);
        return m_msgErro.isEmpty();
    }

    if (m_tipoDocto == TACBrValTipoDocto::docInscEst) {
        const RegraUF* regra = RegraDaUF(m_complemento);
        if (!regra) {
            m_msgErro = QStringLiteral("UF inválida: \"%1\"").arg(m_complemento);
            return false;
        }
        if (Isento(codigo))
            return true;
        const bool sp = QLatin1String(regra->uf) == QLatin1String("SP");
        const QString d = sp && codigo.startsWith(u'P', Qt::CaseInsensitive)
            ? QStringLiteral("P") + codigo.mid(1)
            : codigo;
        if (!(SoDigitos(d) || (sp && d.size() > 1 && SoDigitos(d.mid(1)))) || !regra->confere(d)) {
            m_msgErro = QStringLiteral("Inscrição Estadual inválida para %1")
                            .arg(QLatin1String(regra->uf));
            return false;
        }
        return true;
    }

    const qsizetype n = codigo.size();
    if (!SoDigitos(codigo) || (n != 8 && n != 12 && n != 13 && n != 14)) {
        m_msgErro = QStringLiteral("GTIN inválido: deve ter 8, 12, 13 ou 14 dígitos");
        return false;
    }
    if (!DigitoGTINConfere(codigo)) {
        m_msgErro = QStringLiteral("GTIN inválido: dígito verificador não confere");
        return false;
    }
    return true;
}

namespace {

// The digits of a document once its usual punctuation and blanks are dropped; any
// other character leaves it as it is, for the digit check to refuse.
QString SemPontuacao(const QString& documento)
{
    QString d;
    for (const QChar c : documento)
        if (!QStringLiteral("./- ").contains(c))
            d += c;
    return d;
}

// All digits the same (000.000.000-00, 11.111.111/1111-11) pass the modulus 11 sums
// and are no one's number.
bool Repetido(const QString& d)
{
    return d.count(d.front()) == d.size();
}

bool DigitosCNPJConferem(const QString& d)
{
    return Modulo11(Soma(d, { 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 12)
        && Modulo11(Soma(d, { 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })) == Digito(d, 13);
}

bool DigitosCPFConferem(const QString& d)
{
    return Modulo11(SomaDecrescente(d, 9)) == Digito(d, 9)
        && Modulo11(SomaDecrescente(d, 10)) == Digito(d, 10);
}

} // namespace

QString ProblemaCNPJ(const QString& documento)
{
    const QString d = SemPontuacao(documento);
    if (!SoDigitos(d) || d.size() != 14)
        return QStringLiteral("CNPJ inválido: deve ter 14 dígitos");
    if (Repetido(d) || !DigitosCNPJConferem(d))
        return QStringLiteral("CNPJ inválido: dígito verificador não confere");
    return {};
}

QString ProblemaCPF(const QString& documento)
{
    const QString d = SemPontuacao(documento);
    if (!SoDigitos(d) || d.size() != 11)
        return QStringLiteral("CPF inválido: deve ter 11 dígitos");
    if (Repetido(d) || !DigitosCPFConferem(d))
        return QStringLiteral("CPF inválido: dígito verificador não confere");
    return {};
}

QString ProblemaCNPJCPF(const QString& documento)
{
    const QString d = SemPontuacao(documento);
    if (d.size() == 14)
        return ProblemaCNPJ(d);
    if (d.size() == 11)
        return ProblemaCPF(d);
    return QStringLiteral("CNPJ/CPF inválido: deve ter 14 (CNPJ) ou 11 (CPF) dígitos");
}

QString ProblemaCFOP(const QString& cfop, TSentidoCFOP sentido)
{
    QString d = cfop.trimmed();
    if (d.size() == 5 && d.at(1) == u'.')
        d.remove(1, 1);
    if (!SoDigitos(d) || d.size() != 4)
        return QStringLiteral("CFOP inválido: deve ter 4 dígitos");
    const int grupo = Digito(d, 0);
    const bool entrada = grupo >= 1 && grupo <= 3;
    const bool saida = grupo >= 5 && grupo <= 7;
    if ((!entrada && !saida) || Digito(d, 1) == 0 || d.endsWith(QLatin1String("00"))
        || d.endsWith(QLatin1String("50")))
        return QStringLiteral("CFOP inválido: não consta da tabela de CFOP");
    if (sentido == TSentidoCFOP::scEntrada && !entrada)
        return QStringLiteral(
            "CFOP de saída numa operação de entrada (deve começar por 1, 2 ou 3)");
    if (sentido == TSentidoCFOP::scSaida && !saida)
        return QStringLiteral(
            "CFOP de entrada numa operação de saída (deve começar por 5, 6 ou 7)");
    return {};
}
