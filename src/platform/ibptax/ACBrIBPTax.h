// The approximate-tax table component: holds the proxy settings it is given and reads
// a tax-burden table file (the IBPTax CSV layout) into its list of records.
#pragma once

#include <QString>
#include <vector>

// Which list a record's code belongs to; the file's "tipo" column holds its number.
enum class TIBPTaxTabela { NCM = 0, NBS = 1, LC116 = 2 };

// One row of the table: the code, its exception number (text, often empty), the list it
// belongs to, the description and the approximate tax rates in percent.
struct TIBPTaxRegistro {
    QString NCM;
    QString Excecao;
    TIBPTaxTabela Tabela = TIBPTaxTabela::NCM;
    QString Descricao;
    double FederalNacional = 0;
    double FederalImportado = 0;
    double Estadual = 0;
    double Municipal = 0;
};

class TACBrIBPTax {
public:
    TACBrIBPTax() = default;
    TACBrIBPTax(const TACBrIBPTax&) = delete;
    TACBrIBPTax& operator=(const TACBrIBPTax&) = delete;

    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }

    // Reads the whole file: a header line starting with "codigo", then one record per
    // line, fields split by ";" (a field may be in double quotes), text in Windows-1252.
    // Columns: codigo, ex, tipo, descricao, nacionalfederal, importadosfederal, estadual,
    // municipal; any further columns (validity, key, version, source) are not read.
    // Blank lines are skipped. True when every line was read; on anything else (no file,
    // no header, a line that is not a record) the list is left empty and MsgErro()
    // says why, naming the line.
    bool AbrirTabela(const QString& nomeArquivo);

    // The records of the last table read, in the file's order.
    const std::vector<TIBPTaxRegistro>& Itens() const { return m_itens; }
    // Why the last AbrirTabela failed; empty after a success.
    QString MsgErro() const { return m_msgErro; }

private:
    QString m_proxyPort;
    std::vector<TIBPTaxRegistro> m_itens;
    QString m_msgErro;
};
