// The approximate-tax table component: holds the proxy settings it is given and reads
// a tax-burden table file (the IBPTax CSV layout) into its list of records.
#include "ibptax/ACBrIBPTax.h"

#include "rtl/Win1252.h"

#include <QFile>
#include <QStringList>

namespace {

// Loads a semicolon-separated table in one pass, all or nothing. AbrirTabela decodes the whole
// file, cuts it at line feeds, splits each non-blank line with Campos and converts the rate
// columns with LeAliquota. Records gather in a local vector that replaces m_itens only after the
// last line has passed, so a failure midway leaves the list empty and the reason in m_msgErro.
constexpr int kColunasLidas = 8; // codigo ... municipal

// Splits one line at ";". A field in double quotes may hold ";" and "" for a quote.
QStringList Campos(const QString& linha)
{
    QStringList campos;
    QString atual;
    bool aspas = false;
    // The line a;"b;""c""";d gives three fields: a, then b;"c", then d.
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const QChar c = linha[i];
        if (aspas) {
            if (c == u'"' && i + 1 < linha.size() && linha[i + 1] == u'"') {
                atual += u'"';
                // Steps over the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
            } else if (c == u'"') {
                aspas = false;
            } else {
                atual += c;
            }
        } else if (c == u'"') {
            aspas = true;
        } else if (c == u';') {
            campos << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The last field has no ";" after it. Pushing it here also means the result has at least one
    // field, so campos[0] exists.
    campos << atual;
    return campos;
}

// A rate as the table writes it ("13.45"; a decimal comma is taken too); empty is 0.
bool LeAliquota(const QString& texto, double& valor)
{
    QString t = texto.trimmed();
    if (t.isEmpty()) {
        valor = 0;
        return true;
    }
    t.replace(u',', u'.');
    bool ok = false;
    valor = t.toDouble(&ok);
    return ok;
}

} // namespace

bool TACBrIBPTax::AbrirTabela(const QString& nomeArquivo)
{
    // Cleared before the file is opened, so a failed open also drops the previous table.
    m_itens.clear();
    m_msgErro.clear();

    QFile arquivo(nomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        m_msgErro
            = QStringLiteral("Arquivo não encontrado ou sem permissão de leitura: ") + nomeArquivo;
        return false;
    }
    const QStringList linhas = FromWin1252(arquivo.readAll()).split(u'\n');

    std::vector<TIBPTaxRegistro> itens;
    bool cabecalho = false;
    auto falha = [this](int numero, const QString& motivo) {
        m_msgErro = QStringLiteral("Linha %1: %2").arg(numero).arg(motivo);
        return false;
    };
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        // Counted from 1 with blank lines included, so it matches the line shown in a text editor.
        const int numero = int(i) + 1;
        QString linha = linhas[i];
        if (linha.endsWith(u'\r'))
            linha.chop(1);
        if (linha.trimmed().isEmpty())
            continue;
        const QStringList campos = Campos(linha);
        if (!cabecalho) {
            if (campos[0].trimmed().compare(QStringLiteral("codigo"), Qt::CaseInsensitive) != 0)
                return falha(numero, QStringLiteral("o arquivo não é uma tabela IBPTax"));
            cabecalho = true;
            continue;
        }
        if (campos.size() < kColunasLidas)
            return falha(numero, QStringLiteral("faltam colunas"));

        TIBPTaxRegistro r;
        r.NCM = campos[0].trimmed();
        if (r.NCM.isEmpty())
            return falha(numero, QStringLiteral("código vazio"));
        r.Excecao = campos[1].trimmed();
        // Starts true because an empty exception skips the conversion. The number is only tested;
        // the text is kept, so "01" stays "01".
        bool ok = true;
        if (!r.Excecao.isEmpty())
            r.Excecao.toInt(&ok);
        if (!ok)
            return falha(numero, QStringLiteral("exceção inválida"));
        const int tipo = campos[2].trimmed().toInt(&ok);
        // The range is checked before the cast because the enum names only 0, 1 and 2.
        if (!ok || tipo < 0 || tipo > 2)
            return falha(numero, QStringLiteral("tipo inválido"));
        r.Tabela = static_cast<TIBPTaxTabela>(tipo);
        r.Descricao = campos[3].trimmed();
        if (!LeAliquota(campos[4], r.FederalNacional) || !LeAliquota(campos[5], r.FederalImportado)
            || !LeAliquota(campos[6], r.Estadual) || !LeAliquota(campos[7], r.Municipal))
            return falha(numero, QStringLiteral("alíquota inválida"));
        itens.push_back(std::move(r));
    }
    if (!cabecalho) {
        m_msgErro = QStringLiteral("Arquivo vazio: ") + nomeArquivo;
        return false;
    }
    m_itens = std::move(itens);
    return true;
}
