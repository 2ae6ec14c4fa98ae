// The Bloco X component: the stock and Z-reduction documents of the Bloco X layout,
// written as XML and signed with the certificate of the store.
#include "blocox/ACBrBlocoX.h"

#include "blocox/AssinaturaXML.h"
#include "rtl/GravaArquivo.h"

#include <QDir>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The documents are written straight in canonical XML form: start and end tag for every
// element, text and attribute values escaped as canonical XML escapes them, characters
// XML cannot carry dropped, one element per line and no indentation. The signature
// digests those bytes as they are.
class TEscritorXML {
public:
    // Room for the whole document (and its signature) up front: a large document copied
    // on growth costs more than writing it.
    explicit TEscritorXML(qsizetype reserva)
    {
        // The array is sized beyond its content; m_tamanho tells how much of it is written.
        m_xml.resize(reserva + 8192);
        Poe("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }

    void Inicio(const char* nome, const char* atributo = nullptr, const QString& valor = {})
    {
        Poe('<');
        Poe(nome);
        if (atributo) {
            Poe(' ');
            Poe(atributo);
            Poe("=\"");
            Escapa(valor, true);
            Poe('"');
        }
        Poe(">\n");
        // Only the pointer is kept, so the name must outlive the writer, as a string literal does.
        m_abertos.push_back(nome);
    }

    // Closes the innermost open element. Needs an Inicio still open: the list must not be empty
    // here.
    void Fim()
    {
        const char* nome = m_abertos.back();
        m_abertos.pop_back();
        Fecha(nome);
    }

    // A leaf is opened and closed at once and never enters the list of open elements, so it needs
    // no Fim.
    void Texto(const char* nome, const QString& valor)
    {
        Abre(nome);
        Escapa(valor, false);
        Fecha(nome);
    }

    // A text made only of characters that need no escaping (numbers, dates, codes).
    void TextoSimples(const char* nome, std::string_view valor)
    {
        Abre(nome);
        Poe(valor);
        Fecha(nome);
    }

    // A number with a point and that many decimals; no "-0.00" for what rounds to zero.
    void Decimal(const char* nome, double v, int casas)
    {
        // to_chars ignores the locale, so the decimal mark stays a point. A value too long for the
        // buffer gives an empty element.
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, casas);
        std::string_view s(buf, r.ec == std::errc() ? size_t(r.ptr - buf) : 0);
        // With two decimals -0.004 comes out as "-0.00" and loses its sign; "-0.01" has another
        // digit and keeps it.
        if (s.size() > 1 && s.front() == '-' && s.find_first_not_of("-0.") == s.npos)
            s.remove_prefix(1);
        TextoSimples(nome, s);
    }

    void TextoComAtributo(
        const char* nome, const char* atributo, const QString& valorAtributo, const QString& valor)
    {
        Poe('<');
        Poe(nome);
        Poe(' ');
        Poe(atributo);
        Poe("=\"");
        Escapa(valorAtributo, true);
        Poe("\">");
        Escapa(valor, false);
        Fecha(nome);
    }

    // Closes whatever is still open, innermost first, so callers may stop at any depth. The buffer
    // is moved out, so this is the last call on a writer.
    QByteArray Documento()
    {
        while (!m_abertos.empty())
            Fim();
        m_xml.truncate(m_tamanho);
        return std::move(m_xml);
    }

private:
    // The bytes go straight into the buffer; QByteArray's own append is a general insert
    // and costs more than the document's whole text.
    char* Espaco(qsizetype n)
    {
        // At least doubles, so repeated small writes seldom copy the buffer. The pointer is taken
        // after the resize, which may move the data, and holds only until the next call.
        if (m_tamanho + n > m_xml.size())
            m_xml.resize(std::max(2 * m_xml.size(), m_tamanho + n));
        char* p = m_xml.data() + m_tamanho;
        m_tamanho += n;
        return p;
    }
    void Poe(char c) { *Espaco(1) = c; }
    void Poe(std::string_view s) { std::memcpy(Espaco(qsizetype(s.size())), s.data(), s.size()); }

    void Abre(const char* nome)
    {
        Poe('<');
        Poe(nome);
        Poe('>');
    }
    void Fecha(const char* nome)
    {
        Poe("</");
        Poe(nome);
        Poe(">\n");
    }

    // Picks what needs the slow path, which is more than what changes: a quote in text ends up as
    // it was. Surrogates are included so that lone halves can be dropped, where toUtf8 would put a
    // replacement character.
    static bool Especial(char16_t c)
    {
        return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"'
            || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE;
    }

    void Escapa(const QString& valor, bool atributo)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(valor.utf16());
        const char16_t* const fim = p + valor.size();
        if (std::none_of(p, fim, Especial)) { // the common case: nothing to spell
            const QByteArray utf8 = valor.toUtf8();
            Poe(std::string_view(utf8.constData(), size_t(utf8.size())));
            return;
        }
        while (p < fim) {
            char32_t c = *p++;
            if (QChar::isHighSurrogate(c)) {
                if (p == fim || !QChar::isLowSurrogate(*p))
                    continue; // half a pair is no character
                c = QChar::surrogateToUcs4(char16_t(c), *p++);
            } else if (QChar::isLowSurrogate(c)) {
                continue;
            }
            // Inside this switch, continue goes on to the next character; only break reaches the
            // UTF-8 encoding below.
            switch (c) {
            case '&':
                Poe("&amp;");
                continue;
            case '<':
                Poe("&lt;");
                continue;
            case '>':
                // Canonical XML escapes this one in text but not in attribute values; for the
                // quote it is the other way round.
                Poe(atributo ? ">" : "&gt;");
                continue;
            case '"':
                Poe(atributo ? "&quot;" : "\"");
                continue;
            // A raw carriage return would be turned into a line feed by any parser, and the digest
            // would no longer match.
            case '\r':
                Poe("&#xD;");
                continue;
            case '\t':
                // A parser turns raw tabs and line feeds in attributes into spaces, so there they
                // go as references.
                Poe(atributo ? "&#x9;" : "\t");
                continue;
            case '\n':
                Poe(atributo ? "&#xA;" : "\n");
                continue;
            default:
                break;
            }
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                continue; // not an XML character
            // UTF-8 by hand, one to four bytes: U+00E7 gives C3 A7, and U+1F600, joined from its
            // pair above, gives F0 9F 98 80.
            if (c < 0x80) {
                Poe(char(c));
            } else if (c < 0x800) {
                Poe(char(0xC0 | (c >> 6)));
                Poe(char(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                Poe(char(0xE0 | (c >> 12)));
                Poe(char(0x80 | ((c >> 6) & 0x3F)));
                Poe(char(0x80 | (c & 0x3F)));
            } else {
                Poe(char(0xF0 | (c >> 18)));
                Poe(char(0x80 | ((c >> 12) & 0x3F)));
                Poe(char(0x80 | ((c >> 6) & 0x3F)));
                Poe(char(0x80 | (c & 0x3F)));
            }
        }
    }

    QByteArray m_xml;
    // Bytes written so far, never more than the size of m_xml.
    qsizetype m_tamanho = 0;
    std::vector<const char*> m_abertos;
};

// An invalid QDate formats as an empty string, which leaves the element empty.
QByteArray Data(const TDateTime& d)
{
    return d.ToQDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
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
    // Reached only by a value outside the enum, which is then written as taxed.
    return "T";
}

// Expects the caller's element to be open and closes both of its own, so the depth is unchanged on
// return.
void Cabecalho(TEscritorXML& w, const TACBrBlocoX& b)
{
    w.Inicio("Estabelecimento");
    w.Texto("Ie", b.Estabelecimento.Ie);
    w.Texto("Cnpj", b.Estabelecimento.Cnpj);
    w.Texto("NomeEmpresarial", b.Estabelecimento.NomeEmpresarial);
    w.Fim();
    w.Inicio("PafEcf");
    w.Texto("NumeroCredenciamento", b.PafECF.NumeroCredenciamento);
    w.Texto("NomeComercial", b.PafECF.NomeComercial);
    w.Texto("Versao", b.PafECF.Versao);
    w.Texto("CnpjDesenvolvedor", b.PafECF.CnpjDesenvolvedor);
    w.Texto("NomeEmpresarialDesenvolvedor", b.PafECF.NomeEmpresarialDesenvolvedor);
    w.Fim();
}

// A product; the stock file also gives its taxation and producer.
void Produto(TEscritorXML& w, const TACBrBlocoXProduto& p, bool estoque)
{
    w.Inicio("Produto");
    w.Texto("Descricao", p.Descricao);
    // The attribute is fixed text; Codigo.Tipo is not read.
    w.TextoComAtributo("Codigo", "Tipo", QStringLiteral("Proprio"), p.Codigo.Numero);
    w.Decimal("Quantidade", p.Quantidade, 3);
    w.Texto("Unidade", p.Unidade);
    w.Decimal("ValorUnitario", p.ValorUnitario, 2);
    if (estoque) {
        w.TextoSimples("SituacaoTributaria", SituacaoTributaria(p.SituacaoTributaria));
        w.Decimal("Aliquota", p.Aliquota, 2);
        w.TextoSimples("IndicadorArredondamento", p.IndicadorArredondamento ? "true" : "false");
        w.TextoSimples("Ippt", p.Ippt == ipptTerceiros ? "T" : "P");
    }
    w.Fim();
}

// The content is taken by value because signing inserts the signature into it.
void Grava(QByteArray conteudo, const QString& nome, bool assinar, const TACBrBlocoX& b)
{
    // Signing comes first, so a certificate or signature failure is raised before the file is
    // touched.
    if (assinar)
        AssinaXMLBlocoX(conteudo, b.Configuracoes.Certificados);
    try {
        GravaArquivoInteiro(nome, conteudo);
    } catch (const EInOutError& e) {
        // File errors are raised again as the component's own type, which signing already uses, so
        // callers catch a single one.
        throw EACBrBlocoXException(e.Message());
    }
}

} // namespace

QByteArray TACBrBlocoXEstoque::GerarXML() const
{
    // An estimate, not a limit: 10 products ask for 4096 + 5120 = 9216 bytes, and the writer grows
    // if texts are longer.
    TEscritorXML w(4096 + 512 * qsizetype(Produtos.Count()));
    w.Inicio("Estoque", "Versao", QStringLiteral("1.0"));
    w.Inicio("Mensagem");
    Cabecalho(w, m_owner);
    w.Inicio("DadosEstoque");
    // The view points into a temporary string, which lives until the end of this statement, after
    // the bytes are copied.
    w.TextoSimples("DataReferenciaInicial", Data(DataReferenciaInicial).toStdString());
    w.TextoSimples("DataReferenciaFinal", Data(DataReferenciaFinal).toStdString());
    w.Inicio("Produtos");
    for (const TACBrBlocoXProduto& p : Produtos)
        Produto(w, p, true);
    // Produtos, DadosEstoque, Mensagem and Estoque are still open here and are closed by
    // Documento.
    return w.Documento();
}

void TACBrBlocoXEstoque::SaveToFile(const QString& FileName, bool Assinar) const
{
    Grava(GerarXML(), FileName, Assinar, m_owner);
}

QByteArray TACBrBlocoXReducoesZ::GerarXML() const
{
    // Products sit inside the totalizers, so they are counted first to size the buffer.
    qsizetype produtos = 0;
    for (const TACBrBlocoXTotalizadorParcial& t : TotalizadoresParciais)
        produtos += t.Produtos.Count();
    TEscritorXML w(4096 + 256 * qsizetype(TotalizadoresParciais.Count()) + 512 * produtos);
    w.Inicio("ReducaoZ", "Versao", QStringLiteral("1.0"));
    w.Inicio("Mensagem");
    Cabecalho(w, m_owner);
    const TACBrBlocoXECF& ecf = m_owner.ECF;
    w.Inicio("Ecf");
    w.Texto("NumeroFabricacao", ecf.NumeroFabricacao);
    w.Texto("Tipo", ecf.Tipo);
    w.Texto("Marca", ecf.Marca);
    w.Texto("Modelo", ecf.Modelo);
    w.Texto("Versao", ecf.Versao);
    // Opened inside Ecf, which stays open to the end of the document.
    w.Inicio("DadosReducaoZ");
    w.TextoSimples("DataReferencia", Data(DataReferencia).toStdString());
    w.TextoSimples("CRZ", std::to_string(CRZ));
    w.TextoSimples("COO", std::to_string(COO));
    w.TextoSimples("CRO", std::to_string(CRO));
    w.Decimal("VendaBrutaDiaria", VendaBrutaDiaria, 2);
    w.Decimal("GT", GT, 2);
    w.Inicio("TotalizadoresParciais");
    for (const TACBrBlocoXTotalizadorParcial& t : TotalizadoresParciais) {
        w.Inicio("TotalizadorParcial");
        w.Texto("Nome", t.Identificacao);
        w.Decimal("Valor", t.Valor, 2);
        w.Inicio("ProdutosServicos");
        for (const TACBrBlocoXProduto& p : t.Produtos)
            Produto(w, p, false);
        // Closes ProdutosServicos, then TotalizadorParcial; without both, the next totalizer would
        // nest inside this one.
        w.Fim();
        w.Fim();
    }
    // Closes the five elements still open, from TotalizadoresParciais out to ReducaoZ.
    return w.Documento();
}

// The document is built anew from the current fields at each call; the owner supplies the
// certificate settings.
void TACBrBlocoXReducoesZ::SaveToFile(const QString& FileName, bool Assinar) const
{
    Grava(GerarXML(), FileName, Assinar, m_owner);
}
