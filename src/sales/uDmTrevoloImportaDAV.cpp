// Orders prepared elsewhere (DAVs) read from pipe-delimited text files into sale orders,
// and the one-line return file written for the sending system.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/TextoWin1252.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// A line of the file that cannot become a row: its message names the line and the field.
class ELinhaDAV : public Exception {
public:
    using Exception::Exception;
};

// One record: its line number and its fields (campos[0] is field 1, the empty text
// before the first "|").
struct TRegistroDAV {
    int linha = 0;
    QStringList campos;
};

// How a field of a record becomes a column.
enum class TConversao { Texto, Numero, Inteiro, Data, Hora };

struct TCampoDAV {
    int campo; // position in the record, from 1
    const char* coluna;
    TConversao conversao;
};

constexpr int kCamposCabecalho = 37;
constexpr int kCamposItem = 33;
constexpr int kCamposPagamento = 7;

constexpr TCampoDAV kCabecalho[] = {
    { 4, "NUMDAV", TConversao::Texto },
    { 5, "DATA_PEDIDO", TConversao::Data },
    { 6, "HORA_PEDIDO", TConversao::Hora },
    { 7, "VALOR", TConversao::Numero },
    { 8, "DESCONTO", TConversao::Numero },
    { 9, "ACRESCIMO", TConversao::Numero },
    { 10, "OUTRAS_DESPESAS", TConversao::Numero },
    { 11, "VALOR_TOTAL", TConversao::Numero },
    { 12, "END_ENTREGA", TConversao::Texto },
    { 13, "NUM_END_ENTREGA", TConversao::Texto },
    { 14, "COMPL_END_ENTREGA", TConversao::Texto },
    { 15, "BAIRRO_END_ENTREGA", TConversao::Texto },
    { 16, "CID_END_ENTREGA", TConversao::Texto },
    { 17, "UF_END_ENTREGA", TConversao::Texto },
    { 18, "CEP_END_ENTREGA", TConversao::Texto },
    { 19, "CLIENTE", TConversao::Texto },
    { 20, "CNPJCPF", TConversao::Texto },
    { 21, "INSCEST", TConversao::Texto },
    { 22, "NATOP", TConversao::Texto },
    { 23, "BASE_ICMS", TConversao::Numero },
    { 24, "VALOR_ICMS", TConversao::Numero },
    { 25, "BASE_ICMS_ST", TConversao::Numero },
    { 26, "VALOR_ICMS_ST", TConversao::Numero },
    { 27, "BASE_PIS", TConversao::Numero },
    { 28, "VALOR_PIS", TConversao::Numero },
    { 29, "BASE_COFINS", TConversao::Numero },
    { 30, "VALOR_COFINS", TConversao::Numero },
    { 31, "BASE_IPI", TConversao::Numero },
    { 32, "VALOR_IPI", TConversao::Numero },
    { 34, "VALOR_FRETE", TConversao::Numero },
    { 35, "VALOR_SEGURO", TConversao::Numero },
    { 36, "VALOR_OUTROS", TConversao::Numero },
    { 37, "MODELO", TConversao::Texto },
};

constexpr TCampoDAV kItem[] = {
    { 3, "IDPRODUTO", TConversao::Inteiro },
    { 4, "DESCRICAO", TConversao::Texto },
    { 5, "QUANTIDADE", TConversao::Numero },
    { 6, "UNIDADE", TConversao::Texto },
    { 7, "VALOR", TConversao::Numero },
    { 8, "DESCONTO", TConversao::Numero },
    { 9, "ACRESCIMO", TConversao::Numero },
    { 10, "VALOR_TOTAL", TConversao::Numero },
    { 11, "EAN13", TConversao::Texto },
    { 12, "CST", TConversao::Texto },
    { 13, "CFOP", TConversao::Texto },
    { 14, "ALIQ_ICMS", TConversao::Numero },
    { 15, "BASE_ICMS", TConversao::Numero },
    { 16, "VALOR_ICMS", TConversao::Numero },
    { 17, "REDUCAO_BASE", TConversao::Numero },
    { 18, "MVA", TConversao::Numero },
    { 19, "ALIQ_ICMS_ST", TConversao::Numero },
    { 20, "BASE_ICMS_ST", TConversao::Numero },
    { 21, "VALOR_ICMS_ST", TConversao::Numero },
    { 22, "CST_PIS", TConversao::Texto },
    { 23, "ALIQ_PIS", TConversao::Numero },
    { 24, "BASE_PIS", TConversao::Numero },
    { 25, "VALOR_PIS", TConversao::Numero },
    { 26, "CST_COFINS", TConversao::Texto },
    { 27, "ALIQ_COFINS", TConversao::Numero },
    { 28, "BASE_COFINS", TConversao::Numero },
    { 29, "VALOR_COFINS", TConversao::Numero },
    { 30, "CST_IPI", TConversao::Texto },
    { 31, "ALIQ_IPI", TConversao::Numero },
    { 32, "BASE_IPI", TConversao::Numero },
    { 33, "VALOR_IPI", TConversao::Numero },
};

constexpr TCampoDAV kPagamento[] = {
    { 3, "VALOR", TConversao::Numero },
    { 4, "TROCO", TConversao::Numero },
    { 5, "TIPO_DOCUMENTO", TConversao::Inteiro },
    { 6, "DESCRICAO", TConversao::Texto },
    { 7, "VINCULAR", TConversao::Texto },
};

QString Inicio(int linha)
{
    return QStringLiteral("Linha %1 do arquivo de pedidos: ").arg(linha);
}

[[noreturn]] void CampoInvalido(
    const TRegistroDAV& r, const TCampoDAV& c, const QString& texto, const QString& motivo)
{
    throw ELinhaDAV(Inicio(r.linha)
        + QStringLiteral("o campo %1 (%2) %3: \"%4\".")
              .arg(c.campo)
              .arg(QLatin1String(c.coluna), motivo, texto));
}

// The file's numbers always have a point for decimals: read as "," whatever the user's
// regional settings say.
bool NumeroDoArquivo(QString texto, double& valor)
{
    TFormatSettings formato = FormatSettings;
    formato.DecimalSeparator = u',';
    formato.ThousandSeparator = u'.';
    texto.replace(u'.', u',');
    return TryStrToFloat(texto, valor, formato);
}

// Sets each column of `campos` on the dataset's current row from the record, refusing
// anything that does not convert or does not fit.
void Preenche(TDataSet* ds, const TRegistroDAV& r, std::span<const TCampoDAV> campos)
{
    for (const TCampoDAV& c : campos) {
        const QString& texto = r.campos.at(c.campo - 1);
        TField* f = ds->FieldByName(QLatin1String(c.coluna));
        switch (c.conversao) {
        case TConversao::Texto:
            if (texto.size() > f->Size())
                CampoInvalido(r, c, texto, QStringLiteral("passa de %1 caracteres").arg(f->Size()));
            f->SetAsString(texto);
            break;
        case TConversao::Numero: {
            double valor = 0;
            if (!NumeroDoArquivo(texto, valor))
                CampoInvalido(r, c, texto, QStringLiteral("não é um número válido"));
            f->SetAsFloat(valor);
            break;
        }
        case TConversao::Inteiro: {
            int valor = 0;
            if (!TryStrToInt(texto, valor))
                CampoInvalido(r, c, texto, QStringLiteral("não é um número inteiro válido"));
            f->SetAsInteger(valor);
            break;
        }
        case TConversao::Data: {
            TDateTime valor;
            if (!TryStrToDate(texto, valor))
                CampoInvalido(r, c, texto, QStringLiteral("não é uma data válida"));
            f->SetAsDateTime(valor);
            break;
        }
        case TConversao::Hora: {
            TDateTime valor;
            if (!TryStrToTime(texto, valor))
                CampoInvalido(r, c, texto, QStringLiteral("não é uma hora válida"));
            f->SetAsDateTime(valor);
            break;
        }
        }
    }
}

// A record carries exactly the fields of its type's layout. The type is the line's second
// character, so it is named even when the line has no "|" at all. A field more is a
// damaged line too: a "|" doubled or inserted would otherwise be read as one.
void ExigeCampos(const TRegistroDAV& r, QChar tipo, int necessarios)
{
    const int tem = int(r.campos.size());
    if (tem > necessarios)
        throw ELinhaDAV(Inicio(r.linha)
            + QStringLiteral("o registro \"%1\" tem %2 campos, e o leiaute tem %3.")
                  .arg(tipo)
                  .arg(tem)
                  .arg(necessarios));
    if (tem < necessarios)
        throw ELinhaDAV(Inicio(r.linha)
            + QStringLiteral("o campo %1 não existe (o registro \"%2\" tem %3 campos e precisa "
                             "de %4).")
                  .arg(tem + 1)
                  .arg(tipo)
                  .arg(tem)
                  .arg(necessarios));
}

bool ProdutoExiste(int id)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select p.id from produtos p") << QStringLiteral("where p.id = :pID");
    q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// The blanks that keep a text from splitting the return file's fields or its line.
QString SemSeparadores(QString texto)
{
    for (QChar& c : texto)
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    return texto;
}

// The DAV number names a file in "Retorno": it must stay a plain name there.
bool NumDAVServeDeNome(const QString& numDav)
{
    const QString limpo = numDav.trimmed();
    if (limpo.isEmpty() || limpo == QLatin1String(".") || limpo == QLatin1String(".."))
        return false;
    for (const QChar c : numDav)
        if (c == u'/' || c == u'\\' || c == u':' || c < u' ' || c == QChar(0x7F))
            return false;
    return true;
}

// More item and payment lines than any real order carries: a file past it is no order
// file (or a transfer gone wrong), and one unit of work that long would hold the register.
constexpr int kMaximoLinhasPedido = 20000;

// The lines of an order file, one at a time: each ends in LF or CR LF (the last may
// end with the file) and holds text of the system's code page.
class TLeitorDAV {
public:
    explicit TLeitorDAV(const QString& nome)
        : m_arquivo(nome)
    {
        if (!m_arquivo.open(QIODevice::ReadOnly))
            throw EInOutError(
                QStringLiteral("Não foi possível abrir o arquivo de pedidos: %1").arg(nome));
    }

    int Numero() const { return m_numero; }

    // The next line, without its end; false after the last.
    bool Proxima(QString& linha)
    {
        if (m_arquivo.atEnd())
            return false;
        QByteArray bruto = m_arquivo.readLine();
        if (bruto.isEmpty() && m_arquivo.error() != QFileDevice::NoError)
            throw EInOutError(QStringLiteral("Não foi possível ler o arquivo de pedidos: %1")
                                  .arg(m_arquivo.errorString()));
        ++m_numero;
        if (bruto.endsWith('\n'))
            bruto.chop(1);
        if (bruto.endsWith('\r'))
            bruto.chop(1);
        // A CR left inside is a line end of another system (or a damaged one): what
        // follows it would be read as more fields of this line.
        const qsizetype cr = bruto.indexOf('\r');
        if (cr >= 0)
            throw ELinhaDAV(Inicio(m_numero)
                + QStringLiteral("o byte 0x0d (CR) na posição %1 não termina a linha; as linhas "
                                 "terminam em LF ou em CR LF.")
                      .arg(cr + 1));
        if (const TDefeitoWin1252 defeito = DefeitoWin1252(bruto))
            throw ELinhaDAV(Inicio(m_numero) + defeito.Descricao() + u'.');
        linha = FromWin1252(bruto);
        return true;
    }

private:
    QFile m_arquivo;
    int m_numero = 0;
};

// Reads the file through once before anything is stored: its line ends and code page,
// and no order past kMaximoLinhasPedido lines, so such a file is refused at once and
// not after the register was held writing its first lines.
void ConfereArquivoDAV(const QString& arquivo)
{
    TLeitorDAV leitor(arquivo);
    QString linha;
    int linhasPedido = 0;
    QString numDav;
    while (leitor.Proxima(linha)) {
        const QChar tipo = linha.size() < 2 ? QChar() : linha.at(1).toUpper();
        if (tipo == u'N') {
            linhasPedido = 0;
            numDav = linha.section(u'|', 3, 3);
        } else if ((tipo == u'I' || tipo == u'P') && ++linhasPedido > kMaximoLinhasPedido) {
            throw ELinhaDAV(Inicio(leitor.Numero())
                + QStringLiteral("o pedido %1 passa de %2 linhas de itens e pagamentos.")
                      .arg(numDav.left(30))
                      .arg(kMaximoLinhasPedido));
        }
    }
}

// The import of one file, run as one unit of work: every order it creates is stored, or
// (on any refusal) none. Read again from its start when the unit runs again.
class TImportacaoDAV {
public:
    TImportacaoDAV(TDmTrevolo* dm, const QString& arquivo)
        : m_dm(dm)
        , m_arquivo(arquivo)
    {
    }

    int criados = 0;
    QStringList duplicados; // DAV numbers found already imported, in the file's order

    bool Executa()
    {
        criados = 0;
        duplicados.clear();
        m_estado = TEstado::SemPedido;
        m_davs.clear();
        TLeitorDAV leitor(m_arquivo);
        QString linha;
        while (leitor.Proxima(linha)) {
            const int numero = leitor.Numero();
            if (linha.trimmed().isEmpty())
                continue; // a blank line carries no record
            // Anything else must be a header, an item or a payment: a damaged line would
            // otherwise lose its item (or a whole order) without a word, and the file,
            // the only copy, would be deleted.
            if (!linha.startsWith(u'|'))
                throw ELinhaDAV(Inicio(numero)
                    + QStringLiteral("a linha não começa com \"|\": \"%1\".").arg(linha.left(30)));
            const QString tipoLido = linha.section(u'|', 1, 1);
            const QChar tipo = linha.size() < 2 ? QChar() : linha.at(1).toUpper();
            if (tipo != u'N' && tipo != u'I' && tipo != u'P')
                throw ELinhaDAV(Inicio(numero)
                    + QStringLiteral("o tipo de registro \"%1\" não é N, I nem P.")
                          .arg(tipoLido.left(30)));

            TRegistroDAV registro;
            registro.linha = numero;
            registro.campos = linha.split(u'|');
            registro.campos.removeLast(); // the text after the last "|" is no field

            if (tipo == u'N') {
                if (!FechaPedido())
                    return false;
                ExigeCampos(registro, tipo, kCamposCabecalho);
                if (!AbrePedido(registro))
                    return false;
                continue;
            }
            if (m_estado != TEstado::Aceito)
                continue;
            ExigeCampos(registro, tipo, tipo == u'I' ? kCamposItem : kCamposPagamento);
            if (!(tipo == u'I' ? GravaItem(registro) : GravaPagamento(registro)))
                return false;
        }
        return FechaPedido();
    }

private:
    enum class TEstado { SemPedido, Ignorando, Aceito };

    // A header: its order is created now, or it and its lines are passed over.
    bool AbrePedido(const TRegistroDAV& cabecalho)
    {
        const QString caixa = CompletaZerosEsquerda(cabecalho.campos.at(2), 3);
        if (caixa != m_dm->PAFECF->gCaixa && caixa != QLatin1String("000")) {
            m_estado = TEstado::Ignorando;
            return true;
        }
        const QString numDav = cabecalho.campos.at(3);
        // The same order twice in one file is a damaged file: the second would be taken
        // for one imported long ago and its lines lost with the file.
        if (const auto antes = m_davs.constFind(numDav); antes != m_davs.cend())
            throw ELinhaDAV(Inicio(cabecalho.linha)
                + QStringLiteral("o pedido %1 já está na linha %2 deste arquivo.")
                      .arg(numDav)
                      .arg(antes.value()));
        if (m_dm->VerificaExistenciaDAV(numDav)) {
            duplicados << numDav;
            m_estado = TEstado::Ignorando;
            return true;
        }
        m_davs.insert(numDav, cabecalho.linha);
        m_numDav = numDav;
        m_linhaCabecalho = cabecalho.linha;
        m_itens = 0;

        TDmTrevolo* dm = m_dm;
        dm->Dados_Pedido(-1, 0);
        dm->CdsPedidos->Append(); // the new-order rules: month check, number, defaults
        Preenche(dm->CdsPedidos.get(), cabecalho, kCabecalho);
        dm->CdsPedidos->FieldByName(QStringLiteral("DATA_ENTREGA"))->SetAsDateTime(DataAtual());
        dm->CdsPedidos->FieldByName(QStringLiteral("HORA_ENTREGA"))->SetAsDateTime(HoraAtual());
        dm->CdsPedidos->FieldByName(QStringLiteral("CONFIRMADA"))->SetAsString(QStringLiteral("S"));
        dm->CdsPedidos->FieldByName(QStringLiteral("ENTREGUE"))->SetAsString(QStringLiteral("S"));
        dm->CdsPedidos->FieldByName(QStringLiteral("TIPO_FRETE"))->SetAsInteger(1);
        dm->CdsPedidos->FieldByName(QStringLiteral("CAIXA"))->SetAsString(dm->PAFECF->gCaixa);
        dm->VerificaCampos();
        if (!GravaDados(dm->CdsPedidos.get()))
            return false;
        const int id = dm->CdsPedidos->FieldByName(QStringLiteral("ID"))->AsInteger();
        dm->Dados_PedidoItens(id);
        dm->Dados_PedidoFP(id, false);
        m_estado = TEstado::Aceito;
        return true;
    }

    bool GravaItem(const TRegistroDAV& r)
    {
        TClientDataSet* itens = m_dm->CdsPedidoItens.get();
        itens->Append();
        Preenche(itens, r, kItem);
        const int produto = itens->FieldByName(QStringLiteral("IDPRODUTO"))->AsInteger();
        if (!ProdutoExiste(produto))
            CampoInvalido(
                r, kItem[0], r.campos.at(2), QStringLiteral("não é um produto cadastrado"));
        if (!GravaDados(itens))
            return false;
        ++m_itens;
        return true;
    }

    bool GravaPagamento(const TRegistroDAV& r)
    {
        TClientDataSet* pagamentos = m_dm->CdsPedidoFP.get();
        pagamentos->Append();
        Preenche(pagamentos, r, kPagamento);
        pagamentos->FieldByName(QStringLiteral("ID_FORMAPAG_CUPOM"))->SetAsInteger(1);
        return GravaDados(pagamentos);
    }

    // The end of the accepted order being read (at the next header or the file's end).
    bool FechaPedido()
    {
        const bool aceito = m_estado == TEstado::Aceito;
        m_estado = TEstado::SemPedido;
        if (!aceito)
            return true;
        // An order without items sells nothing: its item lines were lost (a cut or
        // damaged file), and the sending system would take it for delivered.
        if (m_itens == 0)
            throw ELinhaDAV(Inicio(m_linhaCabecalho)
                + QStringLiteral("o pedido %1 não tem itens.").arg(m_numDav));
        // The order's tax totals are summed from its items when it is saved: once,
        // after the last of them, in the same transaction.
        m_dm->CdsPedidos->Edit();
        if (!GravaDados(m_dm->CdsPedidos.get()))
            return false;
        ++criados;
        return true;
    }

    TDmTrevolo* m_dm;
    QString m_arquivo;
    TEstado m_estado = TEstado::SemPedido;
    QHash<QString, int> m_davs; // the orders created from this file, by DAV, with their line
    QString m_numDav;
    int m_linhaCabecalho = 0;
    int m_itens = 0;
};

} // namespace

bool TDmTrevolo::VerificaExistenciaDAV(const QString& pNumDAV)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select x.numdav from pedido x")
            << QStringLiteral("where x.numdav = ") + ParametroTexto(QStringLiteral("pNumDAV"))
            << QStringLiteral("and x.idempresa = :pIDEmpresa");
    q.ParamByName(QStringLiteral("pNumDAV"))->SetAsString(pNumDAV);
    q.ParamByName(QStringLiteral("pIDEmpresa"))->SetAsInteger(gIDEmpresa);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

bool TDmTrevolo::CarregaDadosClientDataSet(const QString& ArquivoTXT)
{
    if (!FileExists(ArquivoTXT))
        return false;

    TImportacaoDAV importacao(this, ArquivoTXT);
    bool falhou = false;
    try {
        // Every order runs the same statements: each is prepared once for the file.
        if (!gConexao)
            throw EDatabaseError(QStringLiteral("No database connection"));
        const TSQLConnection::TKeepPrepared preparados(gConexao);
        // What a rolled-back attempt leaves in memory: rows that never reached the database.
        const auto descarta = [this] {
            for (TClientDataSet* cds :
                { CdsPedidoFP.get(), CdsPedidoItens.get(), CdsPedidos.get() })
                if (cds->Active())
                    cds->Close();
        };
        ConfereArquivoDAV(ArquivoTXT);
        // The whole file is one unit of work: a file refused at any line stores none of
        // its orders, so the corrected copy is read again whole.
        falhou = !ExecutaUnidade([&] { return importacao.Executa(); }, descarta);
    } catch (const EAbort&) {
        // A rule refused the order and has said why.
        falhou = true;
    } catch (const Exception& erro) {
        MessageDlg(erro.Message(), TMsgDlgType::mtError, mbOK);
        falhou = true;
    } catch (const std::exception& erro) {
        MessageDlg(QString::fromUtf8(erro.what()), TMsgDlgType::mtError, mbOK);
        falhou = true;
    }
    if (falhou)
        return false; // the file stays for a corrected copy to be read again

    for (const QString& numDav : importacao.duplicados)
        MessageDlg(QStringLiteral("O pedido número: ") + numDav
                + QStringLiteral(", já foi importado anteriormente. Verifique!"),
            TMsgDlgType::mtWarning, mbOK);
    Sleep(1000);
    if (importacao.criados > 0 || !importacao.duplicados.isEmpty())
        DeleteFile(ArquivoTXT);
    return importacao.criados > 0;
}

void TDmTrevolo::GravaArquivoRetornoSAT(const QString& pCodRetorno, const QString& pMensagem)
{
    const QString numDav = CdsPedidos->FieldByName(QStringLiteral("NUMDAV"))->AsString();
    if (!NumDAVServeDeNome(numDav))
        throw Exception(
            QStringLiteral("O número do DAV \"%1\" não serve de nome ao arquivo de retorno.")
                .arg(numDav));
    const QString cnpj
        = SomenteNumeros(CdsEmpresa->FieldByName(QStringLiteral("CNPJ_CPF"))->AsString());
    TField* entrega = CdsPedidos->FieldByName(QStringLiteral("DATA_ENTREGA"));
    const QString dataEntrega = entrega->IsNull()
        ? QString()
        : FormatDateTime(QStringLiteral("dd/mm/yyyy"), entrega->AsDateTime());
    const QString cliente
        = SomenteNumeros(CdsPedidos->FieldByName(QStringLiteral("CNPJCPF"))->AsString());

    const QStringList campos { numDav, QStringLiteral("40"), cnpj, dataEntrega, QString(),
        SemSeparadores(pCodRetorno), SemSeparadores(pMensagem), QString(), QString(), QString(),
        cliente };
    const QString linha = campos.join(u'|') + QStringLiteral("|\r\n");

    const QString pasta = ExePath(QStringLiteral("Retorno"));
    if (!DirectoryExists(pasta) && !ForceDirectories(pasta))
        throw EInOutError(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
    const QString nome = QDir(pasta).filePath(cnpj + u'_' + numDav + QStringLiteral(".txt"));
    // Replaced whole: the sending system may read it at any moment.
    GravaArquivoInteiro(nome, ToWin1252(linha));
}
