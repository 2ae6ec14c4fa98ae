// The Bloco X component: the stock and Z-reduction documents of the Bloco X layout,
// written as XML and signed with the certificate of the store.
#include "blocox/ACBrBlocoX.h"

#include "blocox/AssinaturaXML.h"

#include <QDir>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

QString Decimal(double v, int casas)
{
    QString s = QString::number(v, 'f', casas);
    // No "-0.00" for a value that rounds to zero.
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).remove(QLatin1Char('0')) == QLatin1String("."))
        s.remove(0, 1);
    return s;
}

QString Data(const TDateTime& d)
{
    return d.ToQDate().toString(QStringLiteral("yyyy-MM-dd"));
}

const char* SituacaoTributaria(TACBrBlocoXSituacaoTributaria st)
{
    switch (st) {
    case stIsento:
        return "I";
    case stNaoTributado:
        return "N";
    case stSubstTributaria:
        return "F";
    case stTributado:
        return "T";
    case stISSQN:
        return "S";
    }
    return "T";
}

void Texto(QXmlStreamWriter& w, const char* nome, const QString& valor)
{
    w.writeTextElement(QLatin1String(nome), valor);
}

void Cabecalho(QXmlStreamWriter& w, const TACBrBlocoX& b)
{
    w.writeStartElement(QStringLiteral("Estabelecimento"));
    Texto(w, "Ie", b.Estabelecimento.Ie);
    Texto(w, "Cnpj", b.Estabelecimento.Cnpj);
    Texto(w, "NomeEmpresarial", b.Estabelecimento.NomeEmpresarial);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("PafEcf"));
    Texto(w, "NumeroCredenciamento", b.PafECF.NumeroCredenciamento);
    Texto(w, "NomeComercial", b.PafECF.NomeComercial);
    Texto(w, "Versao", b.PafECF.Versao);
    Texto(w, "CnpjDesenvolvedor", b.PafECF.CnpjDesenvolvedor);
    Texto(w, "NomeEmpresarialDesenvolvedor", b.PafECF.NomeEmpresarialDesenvolvedor);
    w.writeEndElement();
}

// A product; the stock file also gives its taxation and producer.
void Produto(QXmlStreamWriter& w, const TACBrBlocoXProduto& p, bool estoque)
{
    w.writeStartElement(QStringLiteral("Produto"));
    Texto(w, "Descricao", p.Descricao);
    w.writeStartElement(QStringLiteral("Codigo"));
    w.writeAttribute(QStringLiteral("Tipo"), QStringLiteral("Proprio"));
    w.writeCharacters(p.Codigo.Numero);
    w.writeEndElement();
    Texto(w, "Quantidade", Decimal(p.Quantidade, 3));
    Texto(w, "Unidade", p.Unidade);
    Texto(w, "ValorUnitario", Decimal(p.ValorUnitario, 2));
    if (estoque) {
        Texto(w, "SituacaoTributaria", QLatin1String(SituacaoTributaria(p.SituacaoTributaria)));
        Texto(w, "Aliquota", Decimal(p.Aliquota, 2));
        Texto(w, "IndicadorArredondamento",
            p.IndicadorArredondamento ? QStringLiteral("true") : QStringLiteral("false"));
        Texto(w, "Ippt", p.Ippt == ipptTerceiros ? QStringLiteral("T") : QStringLiteral("P"));
    }
    w.writeEndElement();
}

void Grava(const QByteArray& xml, const QString& nome, bool assinar, const TACBrBlocoX& b)
{
    const QByteArray conteudo = assinar ? AssinaXMLBlocoX(xml, b.Configuracoes.Certificados) : xml;
    QSaveFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size()
        || !arquivo.commit()) {
        arquivo.cancelWriting();
        throw EACBrBlocoXException(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                       .arg(QDir::toNativeSeparators(nome), arquivo.errorString()));
    }
}

} // namespace

QByteArray TACBrBlocoXEstoque::GerarXML() const
{
    // Room for the whole document up front: the writer grows its buffer by the exact
    // size of each piece, which copies a large file over and over.
    QByteArray xml;
    xml.reserve(4096 + 512 * qsizetype(Produtos.Count()));
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Estoque"));
    w.writeAttribute(QStringLiteral("Versao"), QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("Mensagem"));
    Cabecalho(w, m_owner);
    w.writeStartElement(QStringLiteral("DadosEstoque"));
    Texto(w, "DataReferenciaInicial", Data(DataReferenciaInicial));
    Texto(w, "DataReferenciaFinal", Data(DataReferenciaFinal));
    w.writeStartElement(QStringLiteral("Produtos"));
    for (const TACBrBlocoXProduto& p : Produtos)
        Produto(w, p, true);
    w.writeEndDocument();
    return xml;
}

void TACBrBlocoXEstoque::SaveToFile(const QString& FileName, bool Assinar) const
{
    Grava(GerarXML(), FileName, Assinar, m_owner);
}

QByteArray TACBrBlocoXReducoesZ::GerarXML() const
{
    qsizetype produtos = 0;
    for (const TACBrBlocoXTotalizadorParcial& t : TotalizadoresParciais)
        produtos += t.Produtos.Count();
    QByteArray xml; // room for all of it, as for the stock file
    xml.reserve(4096 + 256 * qsizetype(TotalizadoresParciais.Count()) + 512 * produtos);
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("ReducaoZ"));
    w.writeAttribute(QStringLiteral("Versao"), QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("Mensagem"));
    Cabecalho(w, m_owner);
    const TACBrBlocoXECF& ecf = m_owner.ECF;
    w.writeStartElement(QStringLiteral("Ecf"));
    Texto(w, "NumeroFabricacao", ecf.NumeroFabricacao);
    Texto(w, "Tipo", ecf.Tipo);
    Texto(w, "Marca", ecf.Marca);
    Texto(w, "Modelo", ecf.Modelo);
    Texto(w, "Versao", ecf.Versao);
    w.writeStartElement(QStringLiteral("DadosReducaoZ"));
    Texto(w, "DataReferencia", Data(DataReferencia));
    Texto(w, "CRZ", QString::number(CRZ));
    Texto(w, "COO", QString::number(COO));
    Texto(w, "CRO", QString::number(CRO));
    Texto(w, "VendaBrutaDiaria", Decimal(VendaBrutaDiaria, 2));
    Texto(w, "GT", Decimal(GT, 2));
    w.writeStartElement(QStringLiteral("TotalizadoresParciais"));
    for (const TACBrBlocoXTotalizadorParcial& t : TotalizadoresParciais) {
        w.writeStartElement(QStringLiteral("TotalizadorParcial"));
        Texto(w, "Nome", t.Identificacao);
        Texto(w, "Valor", Decimal(t.Valor, 2));
        w.writeStartElement(QStringLiteral("ProdutosServicos"));
        for (const TACBrBlocoXProduto& p : t.Produtos)
            Produto(w, p, false);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndDocument();
    return xml;
}

void TACBrBlocoXReducoesZ::SaveToFile(const QString& FileName, bool Assinar) const
{
    Grava(GerarXML(), FileName, Assinar, m_owner);
}
