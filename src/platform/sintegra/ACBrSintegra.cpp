// The Sintegra file component: the records of the Convênio ICMS 57/95 layout (validator
// version 5.2.4) laid out in 126 characters and written in the order the validator reads.
//
// One record 75 per product code and period is written, the first one added: the feeders
// add one per source row, and the validator refuses a product described twice.
#include "sintegra/ACBrSintegra.h"

#include "rtl/SysUtils.h"
#include "rtl/TextFile.h"
#include "rtl/Win1252.h"

#include <QHash>
#include <QSet>
#include <stdexcept>

namespace {

constexpr int kTamanhoRegistro = 126;

bool Controle(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString SoDigitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r.append(c);
    return r;
}

// One record line, field after field. Texts are cut to their field and never split the
// line (control characters as spaces, one byte per character); a number that does not
// fit, or a negative one (these fields have no sign), raises Exception naming the record,
// the field and the value.
class TLinha {
public:
    explicit TLinha(const char* registro)
        : m_registro(QLatin1String(registro))
    {
        m_linha.reserve(kTamanhoRegistro);
    }

    TLinha& Codigo(const char* literal)
    {
        m_linha += QLatin1String(literal);
        return *this;
    }

    TLinha& Texto(int largura, const QString& texto)
    {
        QString t = FromWin1252(ToWin1252(texto.left(largura)));
        for (QChar& c : t)
            if (Controle(c))
                c = u' ';
        m_linha += t.leftJustified(largura, u' ');
        return *this;
    }

    // The digits of a text (a CNPJ with its punctuation, a phone), cut on the right.
    TLinha& Digitos(int largura, const QString& texto)
    {
        m_linha += SoDigitos(texto).left(largura).rightJustified(largura, u'0');
        return *this;
    }

    // A document number: its last digits, as the layout asks for longer numbers.
    TLinha& Documento(int largura, const QString& texto)
    {
        m_linha += SoDigitos(texto).right(largura).rightJustified(largura, u'0');
        return *this;
    }

    TLinha& Inteiro(const char* campo, int largura, qint64 valor)
    {
        const QString texto = QString::number(valor);
        Numero(campo, largura, valor < 0, texto, texto);
        return *this;
    }

    TLinha& Valor(const char* campo, int largura, double valor)
    {
        return Decimal(campo, largura, valor, 2);
    }
    TLinha& Quantidade(const char* campo, int largura, double valor)
    {
        return Decimal(campo, largura, valor, 3);
    }

    TLinha& Data(TDateTime data)
    {
        m_linha += FormatDateTime(QStringLiteral("yyyymmdd"), data);
        return *this;
    }

    TLinha& Brancos(int largura)
    {
        m_linha += QString(largura, u' ');
        return *this;
    }

    const QString& Linha() const
    {
        if (m_linha.size() != kTamanhoRegistro)
            throw std::logic_error("registro " + m_registro.toStdString() + ": "
                + std::to_string(m_linha.size()) + " caracteres");
        return m_linha;
    }

private:
    TLinha& Decimal(const char* campo, int largura, double valor, int casas)
    {
        const QString texto
            = FormatFloat(casas == 2 ? QStringLiteral("0.00") : QStringLiteral("0.000"), valor);
        Numero(campo, largura, texto.startsWith(u'-') && SoDigitos(texto).toLongLong() != 0,
            SoDigitos(texto), texto);
        return *this;
    }

    void Numero(const char* campo, int largura, bool negativo, const QString& digitos,
        const QString& original)
    {
        if (negativo || digitos.size() > largura)
            throw Exception(
                QStringLiteral("Registro %1, campo %2: o valor %3 não cabe em %4 posições.")
                    .arg(m_registro, QLatin1String(campo), original)
                    .arg(largura));
        m_linha += digitos.rightJustified(largura, u'0');
    }

    QString m_registro;
    QString m_linha;
};

// The key that ties a 60 sub-record to its 60M: the day and the printer's serial number.
QString Chave60(TDateTime emissao, const QString& numSerie)
{
    return FormatDateTime(QStringLiteral("yyyymmdd"), emissao) + QLatin1Char('|')
        + numSerie.trimmed();
}

} // namespace

TACBrSintegra::TACBrSintegra() = default;
TACBrSintegra::~TACBrSintegra() = default;

void TACBrSintegra::LimparRegistros()
{
    m_registro10 = TRegistro10();
    m_registro11 = TRegistro11();
    m_registros50.Clear();
    m_registros51.Clear();
    m_registros53.Clear();
    m_registros54.Clear();
    m_registros60M.Clear();
    m_registros60A.Clear();
    m_registros60D.Clear();
    m_registros60I.Clear();
    m_registros60R.Clear();
    m_registros61.Clear();
    m_registros61R.Clear();
    m_registros70.Clear();
    m_registros71.Clear();
    m_registros74.Clear();
    m_registros75.Clear();
}

void TACBrSintegra::GerarArquivo()
{
    // Every line is laid out before the file is touched: a record that cannot be written
    // leaves no half file behind.
    QStringList linhas;
    QList<QPair<QString, int>> totais; // record type and count, in file order
    auto conta = [&](const char* tipo, int n) {
        if (n > 0)
            totais.append({ QLatin1String(tipo), n });
    };
    auto grava = [&](const TLinha& l) { linhas.append(l.Linha()); };

    const TRegistro10& r10 = m_registro10;
    grava(TLinha("10")
              .Codigo("10")
              .Digitos(14, r10.CNPJ())
              .Texto(14, r10.Inscricao())
              .Texto(35, r10.RazaoSocial())
              .Texto(30, r10.Cidade())
              .Texto(2, r10.Estado())
              .Digitos(10, r10.Telefone())
              .Data(r10.DataInicial())
              .Data(r10.DataFinal())
              .Texto(1, r10.CodigoConvenio())
              .Texto(1, r10.NaturezaInformacoes())
              .Texto(1, r10.FinalidadeArquivo()));
    const TRegistro11& r11 = m_registro11;
    grava(TLinha("11")
              .Codigo("11")
              .Texto(34, r11.Endereco())
              .Digitos(5, r11.Numero())
              .Texto(22, r11.Complemento())
              .Texto(15, r11.Bairro())
              .Digitos(8, r11.Cep())
              .Texto(28, r11.Responsavel())
              .Digitos(12, r11.Telefone()));

    for (int i = 0; i < m_registros50.Count(); ++i) {
        const TRegistro50* r = m_registros50.Items(i);
        grava(TLinha("50")
                  .Codigo("50")
                  .Digitos(14, r->CPFCNPJ())
                  .Texto(14, r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos(2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Numero())
                  .Digitos(4, r->Cfop())
                  .Texto(1, r->EmissorDocumento())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("BASE_ICMS", 13, r->BasedeCalculo())
                  .Valor("VALOR_ICMS", 13, r->Icms())
                  .Valor("ISENTAS", 13, r->Isentas())
                  .Valor("OUTRAS", 13, r->Outras())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Texto(1, r->Situacao()));
    }
    conta("50", m_registros50.Count());

    for (int i = 0; i < m_registros51.Count(); ++i) {
        const TRegistro51* r = m_registros51.Items(i);
        grava(TLinha("51")
                  .Codigo("51")
                  .Digitos(14, r->CPFCNPJ())
                  .Texto(14, r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->Estado())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Documento())
                  .Digitos(4, r->Cfop())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("VALOR_IPI", 13, r->ValorIpi())
                  .Valor("ISENTAS_IPI", 13, r->ValorIsentas())
                  .Valor("OUTRAS_IPI", 13, r->ValorOutras())
                  .Brancos(20)
                  .Texto(1, r->Situacao()));
    }
    conta("51", m_registros51.Count());

    for (int i = 0; i < m_registros53.Count(); ++i) {
        const TRegistro53* r = m_registros53.Items(i);
        grava(TLinha("53")
                  .Codigo("53")
                  .Digitos(14, r->CPFCNPJ())
                  .Texto(14, r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->Estado())
                  .Digitos(2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Documento())
                  .Digitos(4, r->Cfop())
                  .Texto(1, r->Emitente())
                  .Valor("BASE_ST", 13, r->BaseST())
                  .Valor("ICMS_RETIDO", 13, r->IcmsRetido())
                  .Valor("DESPESAS", 13, r->Despesas())
                  .Texto(1, r->Situacao())
                  .Brancos(1) // no anticipation code
                  .Brancos(29));
    }
    conta("53", m_registros53.Count());

    for (int i = 0; i < m_registros54.Count(); ++i) {
        const TRegistro54* r = m_registros54.Items(i);
        grava(TLinha("54")
                  .Codigo("54")
                  .Digitos(14, r->CPFCNPJ())
                  .Digitos(2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Documento(6, r->Numero())
                  .Digitos(4, r->CFOP())
                  .Texto(3, r->CST())
                  .Inteiro("NUMERO_ITEM", 3, r->NumeroItem())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 11, r->Quantidade())
                  .Valor("VALOR", 12, r->Valor())
                  .Valor("DESCONTO_DESPESA", 12, r->ValorDescontoDespesa())
                  .Valor("BASE_ICMS", 12, r->BasedeCalculo())
                  .Valor("BASE_ST", 12, r->BaseST())
                  .Valor("VALOR_IPI", 12, r->ValorIpi())
                  .Valor("ALIQUOTA", 4, r->Aliquota()));
    }
    conta("54", m_registros54.Count());

    // Record 60: each reduction with the sub-records of its day and printer.
    QHash<QString, QList<int>> a, d, it;
    for (int i = 0; i < m_registros60A.Count(); ++i)
        a[Chave60(m_registros60A.Items(i)->Emissao(), m_registros60A.Items(i)->NumSerie())].append(
            i);
    for (int i = 0; i < m_registros60D.Count(); ++i)
        d[Chave60(m_registros60D.Items(i)->Emissao(), m_registros60D.Items(i)->NumSerie())].append(
            i);
    for (int i = 0; i < m_registros60I.Count(); ++i)
        it[Chave60(m_registros60I.Items(i)->Emissao(), m_registros60I.Items(i)->NumSerie())].append(
            i);
    int total60 = 0;
    QSet<QString> escritos;
    for (int m = 0; m < m_registros60M.Count(); ++m) {
        const TRegistro60M* r = m_registros60M.Items(m);
        grava(TLinha("60M")
                  .Codigo("60M")
                  .Data(r->Emissao())
                  .Texto(20, r->NumSerie())
                  .Inteiro("NUMERO_ORDEM", 3, r->NumOrdem())
                  .Texto(2, r->ModeloDoc())
                  .Inteiro("COO_INICIAL", 6, r->CooInicial())
                  .Inteiro("COO_FINAL", 6, r->CooFinal())
                  .Inteiro("CRZ", 6, r->CRZ())
                  .Inteiro("CRO", 3, r->CRO())
                  .Valor("VENDA_BRUTA", 16, r->VendaBruta())
                  .Valor("GRANDE_TOTAL", 16, r->ValorGT())
                  .Brancos(37));
        ++total60;
        const QString chave = Chave60(r->Emissao(), r->NumSerie());
        // A second reduction of the same day and printer shares the first one's items.
        if (escritos.contains(chave))
            continue;
        escritos.insert(chave);
        for (int i : a.value(chave)) {
            const TRegistro60A* s = m_registros60A.Items(i);
            grava(TLinha("60A")
                      .Codigo("60A")
                      .Data(s->Emissao())
                      .Texto(20, s->NumSerie())
                      .Texto(4, s->StAliquota())
                      .Valor("VALOR", 12, s->Valor())
                      .Brancos(79));
            ++total60;
        }
        for (int i : d.value(chave)) {
            const TRegistro60D* s = m_registros60D.Items(i);
            grava(TLinha("60D")
                      .Codigo("60D")
                      .Data(s->Emissao())
                      .Texto(20, s->NumSerie())
                      .Texto(14, s->Codigo())
                      .Quantidade("QUANTIDADE", 13, s->Quantidade())
                      .Valor("VALOR", 16, s->Valor())
                      .Valor("BASE_ICMS", 16, s->BaseDeCalculo())
                      .Texto(4, s->StAliquota())
                      .Valor("VALOR_ICMS", 13, s->ValorIcms())
                      .Brancos(19));
            ++total60;
        }
        for (int i : it.value(chave)) {
            const TRegistro60I* s = m_registros60I.Items(i);
            grava(TLinha("60I")
                      .Codigo("60I")
                      .Data(s->Emissao())
                      .Texto(20, s->NumSerie())
                      .Texto(2, s->ModeloDoc())
                      .Inteiro("COO", 6, s->Cupom())
                      .Inteiro("NUMERO_ITEM", 3, s->Item())
                      .Texto(14, s->Codigo())
                      .Quantidade("QUANTIDADE", 13, s->Quantidade())
                      .Valor("VALOR", 13, s->Valor())
                      .Valor("BASE_ICMS", 12, s->BaseDeCalculo())
                      .Texto(4, s->StAliquota())
                      .Valor("VALOR_ICMS", 12, s->ValorIcms())
                      .Brancos(16));
            ++total60;
        }
    }
    // A sub-record whose reduction is not in the file would be written under no 60M:
    // refused rather than dropped.
    for (const auto* lista : { &a, &d, &it }) {
        for (auto k = lista->cbegin(); k != lista->cend(); ++k)
            if (!escritos.contains(k.key()))
                throw Exception(
                    QStringLiteral("Registro 60 sem o 60M do dia e equipamento %1.").arg(k.key()));
    }
    for (int i = 0; i < m_registros60R.Count(); ++i) {
        const TRegistro60R* r = m_registros60R.Items(i);
        grava(TLinha("60R")
                  .Codigo("60R")
                  .Digitos(6, r->MesAno())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, r->Qtd())
                  .Valor("VALOR", 16, r->Valor())
                  .Valor("BASE_ICMS", 16, r->BaseDeCalculo())
                  .Texto(4, r->Aliquota())
                  .Brancos(54));
        ++total60;
    }
    conta("60", total60);

    for (int i = 0; i < m_registros61.Count(); ++i) {
        const TRegistro61* r = m_registros61.Items(i);
        grava(TLinha("61")
                  .Codigo("61")
                  .Brancos(14)
                  .Brancos(14)
                  .Data(r->Emissao())
                  .Digitos(2, r->Modelo())
                  .Texto(3, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Inteiro("NUMERO_INICIAL", 6, r->NumOrdemInicial())
                  .Inteiro("NUMERO_FINAL", 6, r->NumOrdemFinal())
                  .Valor("VALOR_TOTAL", 13, r->Valor())
                  .Valor("BASE_ICMS", 13, r->BaseDeCalculo())
                  .Valor("VALOR_ICMS", 12, r->ValorIcms())
                  .Valor("ISENTAS", 13, r->Isentas())
                  .Valor("OUTRAS", 13, r->Outras())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Brancos(1));
    }
    for (int i = 0; i < m_registros61R.Count(); ++i) {
        const TRegistro61R* r = m_registros61R.Items(i);
        grava(TLinha("61R")
                  .Codigo("61R")
                  .Digitos(6, r->MesAno())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, r->Qtd())
                  .Valor("VALOR", 16, r->Valor())
                  .Valor("BASE_ICMS", 16, r->BaseDeCalculo())
                  .Valor("ALIQUOTA", 4, r->Aliquota())
                  .Brancos(54));
    }
    conta("61", m_registros61.Count() + m_registros61R.Count());

    for (int i = 0; i < m_registros70.Count(); ++i) {
        const TRegistro70* r = m_registros70.Items(i);
        grava(TLinha("70")
                  .Codigo("70")
                  .Digitos(14, r->CPFCNPJ())
                  .Texto(14, r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos(2, r->Modelo())
                  .Texto(1, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Documento(6, r->Numero())
                  .Digitos(4, r->Cfop())
                  .Valor("VALOR_TOTAL", 13, r->ValorContabil())
                  .Valor("BASE_ICMS", 14, r->BasedeCalculo())
                  .Valor("VALOR_ICMS", 14, r->Icms())
                  .Valor("ISENTAS", 14, r->Isentas())
                  .Valor("OUTRAS", 14, r->Outras())
                  .Digitos(1, r->CifFobOutros())
                  .Texto(1, r->Situacao()));
    }
    conta("70", m_registros70.Count());

    for (int i = 0; i < m_registros71.Count(); ++i) {
        const TRegistro71* r = m_registros71.Items(i);
        grava(TLinha("71")
                  .Codigo("71")
                  .Digitos(14, r->CPFCNPJ())
                  .Texto(14, r->Inscricao())
                  .Data(r->DataDocumento())
                  .Texto(2, r->UF())
                  .Digitos(2, r->Modelo())
                  .Texto(1, r->Serie())
                  .Texto(2, r->SubSerie())
                  .Documento(6, r->Numero())
                  .Texto(2, r->UFNF())
                  .Digitos(14, r->CPFCNPJNF())
                  .Texto(14, r->InscricaoNF())
                  .Data(r->DataNF())
                  .Texto(2, r->ModeloNF())
                  .Texto(3, r->SerieNF())
                  .Documento(6, r->NumeroNF())
                  .Valor("VALOR_NF", 14, r->ValorNF())
                  .Brancos(12));
    }
    conta("71", m_registros71.Count());

    for (int i = 0; i < m_registros74.Count(); ++i) {
        const TRegistro74* r = m_registros74.Items(i);
        grava(TLinha("74")
                  .Codigo("74")
                  .Data(r->Data())
                  .Texto(14, r->Codigo())
                  .Quantidade("QUANTIDADE", 13, r->Quantidade())
                  .Valor("VALOR_PRODUTO", 13, r->ValorProduto())
                  .Texto(1, r->CodigoPosse())
                  .Digitos(14, r->CNPJPossuidor())
                  .Texto(14, r->InscricaoPossuidor())
                  .Texto(2, r->UFPossuidor())
                  .Brancos(45));
    }
    conta("74", m_registros74.Count());

    int total75 = 0;
    QSet<QString> produtos;
    for (int i = 0; i < m_registros75.Count(); ++i) {
        const TRegistro75* r = m_registros75.Items(i);
        TLinha l("75");
        l.Codigo("75")
            .Data(r->DataInicial())
            .Data(r->DataFinal())
            .Texto(14, r->Codigo())
            .Texto(8, r->NCM())
            .Texto(53, r->Descricao())
            .Texto(6, r->Unidade())
            .Valor("ALIQUOTA_IPI", 5, r->AliquotaIpi())
            .Valor("ALIQUOTA_ICMS", 4, r->AliquotaICMS())
            .Valor("REDUCAO_BASE", 5, r->Reducao())
            .Valor("BASE_ST", 13, r->BaseST());
        // The same code, period and all: positions 3 to 32 of the laid-out line.
        const QString chave = l.Linha().mid(2, 30);
        if (produtos.contains(chave))
            continue;
        produtos.insert(chave);
        grava(l);
        ++total75;
    }
    conta("75", total75);

    // Record 90: nine type/count pairs per line, the grand total ("99") after the last
    // pair, and the number of 90 lines in the last position of each.
    constexpr int kPares = 9;
    const int pares = int(totais.size()) + 1;
    const int linhas90 = (pares + kPares - 1) / kPares;
    totais.append({ QStringLiteral("99"), int(linhas.size()) + linhas90 });
    if (linhas90 > 9)
        throw Exception(QStringLiteral("Registro 90: tipos demais."));
    for (int l = 0; l < linhas90; ++l) {
        TLinha r("90");
        r.Codigo("90").Digitos(14, r10.CNPJ()).Texto(14, r10.Inscricao());
        int n = 0;
        for (int p = l * kPares; p < pares && n < kPares; ++p, ++n)
            r.Texto(2, totais[p].first).Inteiro("TOTAL", 8, totais[p].second);
        r.Brancos((kPares - n) * 10 + 5).Inteiro("NUMERO_90", 1, linhas90);
        grava(r);
    }

    TextFile arquivo;
    AssignFile(arquivo, m_nomeArquivo);
    Rewrite(arquivo);
    for (const QString& linha : linhas)
        Writeln(arquivo, linha);
    CloseFile(arquivo);
}
