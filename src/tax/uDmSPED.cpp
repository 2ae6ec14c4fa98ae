// The tax-file settings module: the SPED and EFD-Contribuicoes settings kept in
// config.ini and the data the tax files are written from.
#include "tax/uDmSPED.h"

#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/ArquivoDoDono.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "tax/uRotinas_EFD.h"
#include "tax/uRotinas_PisCofins.h"

#include <span>

// Keeps the tax-file settings in memory and opens the datasets the tax files are written from. The
// constructor wires each query to a provider and a client dataset, all closed; the Dados_ methods
// then go through Reabre, which binds fresh parameters, opens the dataset and tells whether a row
// came. LeIni and GravaIni move the same set of members from and to config.ini, so a key changed
// in one has to change in the other. LeIni has to run before GravaIni, or the members' initial
// zeros and empty texts replace what was stored. ConfereContadorEFD works on the accountant
// dataset that Dados_Contador opens.
TDmSPED* DmSPED = nullptr;

// XOR with the same key undoes itself, so one function serves both directions: "A" (0x41) becomes
// "[" (0x5B), and "[" becomes "A" again.
QString EmbaralhaSenhaSPED(const QString& senha)
{
    // One Latin-1 character per byte, so CodificaXOR works on the bytes themselves.
    const QString bytes = QString::fromLatin1(ToWin1252(senha));
    // The key is below 0x20, so XOR on a byte stays within 0xFF and toLatin1 loses no character
    // before the bytes are read as WIN1252 again.
    return FromWin1252(CodificaXOR(bytes, kChaveSenhaSPED).toLatin1());
}

namespace {

// One field of a client dataset as Liga declares it.
struct Coluna {
    const char* nome;
    TFieldType tipo;
    // Length of a text field; the integer and float columns below give 0.
    int tamanho;
    // Passed to SetRequired; a row of a table that leaves it out gets false.
    bool obrigatorio = false;
};

// empresa, then config, as far as the tax files read them.
constexpr Coluna kCamposEmpresa[] = {
    { "ID", ftInteger, 0, true },
    { "RAZAO_SOCIAL", ftString, 50 },
    { "ENDERECO", ftString, 30 },
    { "NUMERO", ftString, 10 },
    { "COMPLEMENTO", ftString, 20 },
    { "BAIRRO", ftString, 20 },
    { "CIDADE", ftString, 20 },
    { "UF", ftFixedChar, 2 },
    { "CEP", ftString, 10 },
    { "CNPJ_CPF", ftString, 20 },
    { "INSCRICAO_RG", ftString, 20 },
    { "TELEFONE", ftString, 12 },
    { "TELEFAX", ftString, 12 },
    { "CONTATO", ftString, 50 },
    { "EMAIL", ftString, 200 },
    { "SITE", ftString, 200 },
    { "INSC_MUNIC", ftString, 20 },
    { "FANTASIA", ftString, 50 },
    { "COD_MUNICIPIO", ftString, 8 },
    { "IDCONTADOR", ftInteger, 0 },
    { "CRT", ftInteger, 0, true },
    { "COD_SUFRAMA", ftString, 9 },
    { "ID_EMPRESA", ftInteger, 0 },
    { "TIPO_EMPRESA", ftInteger, 0 },
    { "TIPO_BUSCA_CLIENTE", ftInteger, 0 },
    { "CONF_LANC_CAIXA", ftFixedChar, 1 },
    { "TIPODOC_PADRAO", ftInteger, 0 },
    { "EXIBIR", ftInteger, 0 },
    { "CADASTRAR_CHEQUES", ftFixedChar, 1 },
    { "PATHLOGOMARCA", ftString, 200 },
    { "TELAVENDAPADRAO", ftInteger, 0 },
    { "CLIENTE_PADRAO", ftInteger, 0 },
    { "VENDEDOR_PADRAO", ftInteger, 0 },
    { "CLASSIFICA_PADRAO", ftInteger, 0 },
    { "FORMAPAG_PADRAO", ftInteger, 0 },
    { "INDICE_TIJOLO", ftFloat, 0 },
    { "INDICE_ISOPOR", ftFloat, 0 },
    { "GRUPO_PADRAO", ftInteger, 0 },
    { "TIPO_COMISSAO", ftInteger, 0 },
    { "INDICE_OUTROS", ftFloat, 0 },
    { "MARGEM_LUCRO", ftFloat, 0 },
    { "TIPO_CALC_PERC", ftInteger, 0 },
    { "ESTOQUE_NEGATICO", ftFixedChar, 1 },
    { "PERMITIRVALORNEGATIVO", ftFixedChar, 1 },
    { "NUMPED_SEQ", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_SEG", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_TER", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_QUA", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_QUI", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_SEX", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_SAB", ftFixedChar, 1 },
    { "COMISSAO_INTEGRAL_DOM", ftFixedChar, 1 },
    { "ATUALIZAR_PRECO", ftFixedChar, 1 },
    { "CONTROLAR_ESTCOMP", ftFixedChar, 1 },
    { "VERSAO_LAYOUT", ftString, 3 },
    { "PERFIL_APRESENTA", ftString, 1 },
    { "INDICADOR_ATV", ftInteger, 0 },
    { "COD_PAIS", ftString, 5 },
    { "DIAS_AGENDA", ftInteger, 0 },
    { "MODELO_PEDIDO", ftInteger, 0 },
    { "PED_EDITAR_CLI", ftFixedChar, 1 },
    { "EXIBE_IMPOSTO", ftFixedChar, 1 },
    { "IMPOSTO_MENSAGEM", ftFixedChar, 1 },
    { "COD_RECEITA", ftString, 8 },
};

// ConfereContadorEFD looks up CONTABILIDADE, CPF_CONTADOR, CRC_CONTADOR, EMAIL and COD_MUNICIPIO
// by these names, so renaming one here means changing it there too.
constexpr Coluna kCamposContabil[] = {
    { "ID", ftInteger, 0, true },
    { "CONTABILIDADE", ftString, 200 },
    { "ENDERECO", ftString, 300 },
    { "END_NUM", ftString, 20 },
    { "END_COMPL", ftString, 200 },
    { "BAIRRO", ftString, 200 },
    { "CIDADE", ftString, 200 },
    { "UF", ftString, 2 },
    { "CEP", ftString, 20 },
    { "COD_MUNICIPIO", ftString, 7 },
    { "CNPJ", ftString, 20 },
    { "REGISTRO", ftString, 4 },
    { "CONTADOR", ftString, 200 },
    { "FONE", ftString, 15 },
    { "FAX", ftString, 15 },
    { "CPF_CONTADOR", ftString, 20 },
    { "CRC_CONTADOR", ftString, 15 },
    { "EMAIL", ftString, 200 },
    { "SITE", ftString, 200 },
};

// Customers and suppliers: the contact and the document's NF-e status.
constexpr Coluna kCamposParticipante[] = {
    { "ID", ftInteger, 0 },
    { "NOME", ftString, 50 },
    { "CNPJ_CPF", ftString, 20 },
    { "INSC_RG", ftString, 20 },
    { "CODCIDADE", ftString, 7 },
    { "ENDERECO", ftString, 30 },
    { "NUM_END", ftString, 10 },
    { "BAIRRO_END", ftString, 20 },
    { "UF_END", ftFixedChar, 2 },
    { "STATUS_NFE", ftFixedChar, 3 },
};

// Creates a component and gives it its object name; the caller owns it through the returned
// pointer.
template <class T> std::unique_ptr<T> Componente(const char* nome)
{
    auto componente = std::make_unique<T>();
    componente->setObjectName(QLatin1String(nome));
    return componente;
}

// The query on the main connection with its fixed text, the provider over it ("where
// key only", never written through) and the client dataset with its fields.
void Liga(TSQLQuery* qry, TDataSetProvider* dsp, TClientDataSet* cds, const QStringList& sql,
    std::span<const Coluna> campos)
{
    // The connection is taken when the module is constructed, so gConexao has to be set up before
    // that.
    qry->SetSQLConnection(gConexao);
    qry->SQL() = sql;
    dsp->SetDataSet(qry);
    dsp->SetUpdateMode(upWhereKeyOnly);
    cds->SetProvider(dsp);
    // The fields are declared while the dataset is still closed, in the order of the table, and
    // each takes its required flag from its row.
    for (const Coluna& c : campos) {
        TField* campo = cds->AddField(QLatin1String(c.nome), c.tipo, c.tamanho);
        campo->SetRequired(c.obrigatorio);
    }
}

// Closes the dataset, lets `valores` set its parameters, opens it again; true when a
// row came.
bool Reabre(TClientDataSet* cds, const std::function<void(TParams*)>& valores)
{
    // The order matters: the dataset is closed before its parameters change, the old ones are
    // dropped, FetchParams brings them anew from the query behind the provider, and only then can
    // `valores` find them by name. Opening comes last, so the query runs with the new values.
    cds->Close();
    cds->Params()->Clear();
    cds->FetchParams();
    valores(cds->Params());
    cds->Open();
    // Without a matching row the dataset stays open but empty, and the caller gets false.
    return !cds->IsEmpty();
}

// Serves both the customer and the supplier query, so the two statements must keep the same three
// parameter names.
void Periodo(TParams* p, TDateTime pDatai, TDateTime pDataf, int pEmpresa)
{
    p->ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    p->ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
    p->ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
}

// The ini layer trims blanks around a value and takes off a pair of quotes around
// it; such a value is written inside quotes so that it reads back as it was.
QString ProtegeValor(const QString& valor)
{
    // front() and back() need at least one character, so an empty value leaves here.
    if (valor.isEmpty())
        return valor;
    const auto branco = [](QChar c) { return c == u' ' || c == u'\t'; };
    const QChar primeiro = valor.front();
    const QChar ultimo = valor.back();
    // A lone quote is its own first and last character but no pair, hence the minimum length of 2.
    // The two ends must also be the same kind of quote: "abc' is not a pair.
    const bool aspas
        = valor.size() >= 2 && (primeiro == u'"' || primeiro == u'\'') && ultimo == primeiro;
    // The reader takes off just the outer pair, so 'x' written as "'x'" comes back as 'x', and a
    // value with a leading blank keeps it. A value with a quote at one end only is written
    // unchanged.
    if (branco(primeiro) || branco(ultimo) || aspas)
        return QLatin1Char('"') + valor + QLatin1Char('"');
    return valor;
}

// Section names shared by LeIni and GravaIni; changing one leaves the values already stored under
// the old name unread.
const QString cSPED = QStringLiteral("SPED");
const QString cSENHA = QStringLiteral("SENHA");
const QString cSPEDPC = QStringLiteral("SPEDPC");
const QString cREGIME = QStringLiteral("REGIME_APURACAO");

} // namespace

// Expands to a member initialiser that uses the member's own name as the object name: QryEmpresa
// is built by Componente with the text "QryEmpresa".
#define PELK_COMPONENTE(T, nome) nome(Componente<T>(#nome))

// The component pointers are const, so they can only be filled in this list. Members are destroyed
// in reverse order of declaration, so each client dataset goes before its provider and each
// provider before its query, and no link made by Liga outlives its target.
TDmSPED::TDmSPED()
    : PELK_COMPONENTE(TSQLQuery, QryEmpresa)
    , PELK_COMPONENTE(TDataSetProvider, DspEmpresa)
    , PELK_COMPONENTE(TClientDataSet, CdsEmpresa)
    , PELK_COMPONENTE(TSQLQuery, QryContador)
    , PELK_COMPONENTE(TDataSetProvider, DspContador)
    , PELK_COMPONENTE(TClientDataSet, CdsContabil)
    , PELK_COMPONENTE(TSQLQuery, QryClientes)
    , PELK_COMPONENTE(TDataSetProvider, DspClientes)
    , PELK_COMPONENTE(TClientDataSet, CdsClientes)
    , PELK_COMPONENTE(TSQLQuery, QryFornecedor)
    , PELK_COMPONENTE(TDataSetProvider, DspFornecedor)
    , PELK_COMPONENTE(TClientDataSet, CdsFornecedor)
{
    // The outer join keeps a company that has no config row; its config columns then come as
    // nulls.
    Liga(QryEmpresa.get(), DspEmpresa.get(), CdsEmpresa.get(),
        { QStringLiteral("select * from empresa"),
            QStringLiteral("left outer join config on empresa.id = config.id_empresa"),
            QStringLiteral("where empresa.id = :pCdEmp") },
        kCamposEmpresa);
    Liga(QryContador.get(), DspContador.get(), CdsContabil.get(),
        { QStringLiteral("select * from contador"),
            QStringLiteral("where contador.id = :pCodigo") },
        kCamposContabil);
    // The orders lead and the contact is joined to them, so an order whose customer is not found
    // still gives a row with null contact columns. Grouping folds a customer's many orders into
    // one row; status_nfe adds none, being '100' throughout.
    Liga(QryClientes.get(), DspClientes.get(), CdsClientes.get(),
        { QStringLiteral("select c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,"),
            QStringLiteral("c.endereco,c.num_end,c.bairro_end,c.uf_end,p.status_nfe from pedido p"),
            QStringLiteral("left outer join contato c on c.id = p.idcliente"),
            QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p.status_nfe = '100'"), QStringLiteral("and p.cancelado = 'N'"),
            QStringLiteral("and p.idempresa = :pEmpresa"),
            QStringLiteral("and p.numero_doc is not null"),
            QStringLiteral("group by c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,"),
            QStringLiteral("c.endereco,c.num_end,c.bairro_end,c.uf_end,p.status_nfe") },
        kCamposParticipante);
    // Purchases are chosen by issue date, while the customers' sales go by delivery date. A null
    // NF-e status is accepted here, so a supplier with both '100' and null purchases in the period
    // comes twice.
    Liga(QryFornecedor.get(), DspFornecedor.get(), CdsFornecedor.get(),
        { QStringLiteral("select c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,"),
            QStringLiteral(
                "c.endereco,c.num_end,c.bairro_end,c.uf_end,cr.status_nfe from compras cr"),
            QStringLiteral("left outer join contato c on c.id = cr.idfornecedor"),
            QStringLiteral("where cr.data_emissao between :pDatai and :pDataf"),
            QStringLiteral("and (cr.status_nfe = '100' or cr.status_nfe is null)"),
            QStringLiteral("and cr.cancelado = 'N'"),
            QStringLiteral("and cr.idempresa = :pEmpresa"),
            QStringLiteral("and cr.nota is not null"),
            QStringLiteral("group by c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,"),
            QStringLiteral("c.endereco,c.num_end,c.bairro_end,c.uf_end,cr.status_nfe") },
        kCamposParticipante);

    // The builders are created once all the datasets are linked.
    oSpedEFD = std::make_unique<TSPED_EFD>();
    oSpedPC = std::make_unique<TSPED_PC>();
}

#undef PELK_COMPONENTE

// Defined here because the header only forward-declares the builders and TIniFile, and their
// owning pointers need the complete types to free them.
TDmSPED::~TDmSPED()
{
    // Left to the language, oSpedPC would go first, as it is declared last; the explicit resets
    // fix the order and free both builders while the datasets still exist.
    oSpedEFD.reset();
    oSpedPC.reset();
}

bool TDmSPED::Dados_Empresa(int pCodEmpresa)
{
    return Reabre(CdsEmpresa.get(), [pCodEmpresa](TParams* p) {
        p->ParamByName(QStringLiteral("pCdEmp"))->SetAsInteger(pCodEmpresa);
    });
}

bool TDmSPED::Dados_Contador(int pCodigo)
{
    return Reabre(CdsContabil.get(), [pCodigo](TParams* p) {
        p->ParamByName(QStringLiteral("pCodigo"))->SetAsInteger(pCodigo);
    });
}

bool TDmSPED::Dados_Clientes(TDateTime pDatai, TDateTime pDataf, int pEmpresa)
{
    // Capturing by reference is enough, since Reabre calls the function before it returns.
    return Reabre(CdsClientes.get(), [&](TParams* p) { Periodo(p, pDatai, pDataf, pEmpresa); });
}

bool TDmSPED::Dados_Fornecedores(TDateTime pDatai, TDateTime pDataf, int pEmpresa)
{
    return Reabre(CdsFornecedor.get(), [&](TParams* p) { Periodo(p, pDatai, pDataf, pEmpresa); });
}

void ConfereContadorEFD(TDataSet* CdsContabil, bool icmsIpi)
{
    // Looks fields up through CdsContabil without testing it, so it may be called only after the
    // null, closed and empty tests below. A field of blanks alone counts as missing.
    const auto vazio = [CdsContabil](const char* campo) {
        return CdsContabil->FieldByName(QLatin1String(campo))->AsString().trimmed().isEmpty();
    };
    // The tests run left to right and stop at the first that holds, which keeps `vazio` away from
    // a null or closed dataset. An accountant lacking just the e-mail passes when icmsIpi is false
    // and is refused when it is true.
    const bool falta = !CdsContabil || !CdsContabil->Active() || CdsContabil->IsEmpty()
        || vazio("CONTABILIDADE") || vazio("CPF_CONTADOR") || vazio("CRC_CONTADOR")
        || (icmsIpi && (vazio("EMAIL") || vazio("COD_MUNICIPIO")));
    if (!falta)
        return;
    // Each message lists the fields its layout is checked for; a field added to the test belongs
    // in the text as well.
    throw Exception(icmsIpi
            ? QStringLiteral("Cadastre o contador da empresa (nome, CPF, CRC, e-mail e município) "
                             "antes de gerar o arquivo da EFD ICMS/IPI.")
            : QStringLiteral("Cadastre o contador da empresa (nome, CPF e CRC) antes de gerar o "
                             "arquivo da EFD-Contribuições."));
}

bool TDmSPED::Inscricao(const QString& Inscricao, const QString& UF)
{
    try {
        // The validator is shared and keeps its state between calls, so the document type, number
        // and state are set anew each time.
        TACBrValidador* v = DmAcBr->ACBrValidador1.get();
        v->SetTipoDocto(TACBrValTipoDocto::docInscEst);
        v->SetDocumento(Inscricao);
        // The state goes in as the complement, ahead of Formatar, because the format of a
        // registration differs from state to state.
        v->SetComplemento(UF);
        v->SetDocumento(v->Formatar());
        // The formatted number carries punctuation, which the check has to skip.
        v->SetIgnorarChar(QStringLiteral("./-"));
        return v->Validar();
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The settings file object lives only while it is read or written.
class ArquivoIni {
public:
    // Takes the owner's pointer by reference and fills it, so ArqIni is usable for as long as this
    // object is in scope.
    explicit ArquivoIni(std::unique_ptr<TIniFile>& arqIni)
        : m_arqIni(arqIni)
    {
        m_arqIni = std::make_unique<TIniFile>(ExePath(QStringLiteral("config.ini")));
    }
    // Runs on an exception too, so ArqIni is null again however LeIni or GravaIni ends.
    ~ArquivoIni() { m_arqIni.reset(); }
    ArquivoIni(const ArquivoIni&) = delete;
    ArquivoIni& operator=(const ArquivoIni&) = delete;

private:
    std::unique_ptr<TIniFile>& m_arqIni;
};

} // namespace

void TDmSPED::LeIni()
{
    // Must come before the next line, which dereferences the pointer this object fills.
    const ArquivoIni arquivo(ArqIni);
    const TIniFile& ini = *ArqIni;
    const auto inteiro = [&ini](const QString& secao, const char* chave) {
        return ini.ReadInteger(secao, QLatin1String(chave), 0);
    };
    const auto texto = [&ini](const QString& secao, const char* chave, const QString& padrao) {
        return ini.ReadString(secao, QLatin1String(chave), padrao);
    };

    sCOD_VER = inteiro(cSPED, "COD_VER");
    sCOD_FIN = inteiro(cSPED, "COD_FIN");
    sPERFIL = inteiro(cSPED, "PERFIL");
    sINDICADOR = inteiro(cSPED, "INDICADOR");
    // The buffer sizes and the note count are kept as text, so their defaults are texts too.
    sBUF_LINHA = texto(cSPED, "BUF_LINHA", QStringLiteral("1000"));
    sBUF_NOTA = texto(cSPED, "BUF_NOTA", QStringLiteral("1000"));
    sNOTA = texto(cSPED, "NOTA", QStringLiteral("10"));
    sPATH = texto(cSPED, "PATH", QStringLiteral("C:\\"));
    sCodRec = texto(cSPED, "CODREC", QString());
    sTruncado = ini.ReadBool(cSPED, QStringLiteral("TRUNCADO"), false);
    // Both EXIBE_ settings default to true when the key is absent, although the members start as
    // false before the first load.
    sExibeEFD = ini.ReadBool(cSPED, QStringLiteral("EXIBE_EFD"), true);
    sExibeCont = ini.ReadBool(cSPED, QStringLiteral("EXIBE_CONT"), true);
    sSenhaAcesso = texto(cSENHA, "PASSWORD", QString());
    sCOD_VERPC = inteiro(cSPEDPC, "COD_VERPC");
    sSitEspecial = inteiro(cSPEDPC, "SITESPECIAL");
    sIndicadorPC = inteiro(cSPEDPC, "INDICADORPC");
    sTpEscrituracao = inteiro(cSPEDPC, "TPESCRITURACAO");
    sEscrituracao = inteiro(cSPEDPC, "ESCRITURACAO");
    sNatureza = inteiro(cSPEDPC, "NATUREZA");

    // Held in memory only: nothing is written back.
    if (sSenhaAcesso.isEmpty())
        sSenhaAcesso = EmbaralhaSenhaSPED(kSenhaPadraoSPED);

    sIncidencia = inteiro(cREGIME, "INCIDENCIA");
    sAproCred = inteiro(cREGIME, "APROPRIACRED");
    sContrApur = inteiro(cREGIME, "CONTROLEAPUR");
    sEscrApur = inteiro(cREGIME, "ESCRITURAAPUR");
}

void TDmSPED::GravaIni()
{
    // Covers a call with the member still empty, so that the stored form is the same one LeIni
    // would fall back to.
    if (sSenhaAcesso.isEmpty())
        sSenhaAcesso = EmbaralhaSenhaSPED(kSenhaPadraoSPED);

    // The settings file holds the scrambled access password and the database's: closed to
    // other users before it is written (a file that cannot be written fails below).
    ArquivoSoDoDono(ExePath(QStringLiteral("config.ini")));
    const ArquivoIni arquivo(ArqIni);
    TIniFile& ini = *ArqIni;
    const auto inteiro = [&ini](const QString& secao, const char* chave, int valor) {
        ini.WriteInteger(secao, QLatin1String(chave), valor);
    };
    const auto texto = [&ini](const QString& secao, const char* chave, const QString& valor) {
        // Every text goes through ProtegeValor, so a new text setting should be written with this
        // helper rather than with WriteString directly.
        ini.WriteString(secao, QLatin1String(chave), ProtegeValor(valor));
    };

    inteiro(cSPED, "COD_VER", sCOD_VER);
    inteiro(cSPED, "COD_FIN", sCOD_FIN);
    inteiro(cSPED, "PERFIL", sPERFIL);
    inteiro(cSPED, "INDICADOR", sINDICADOR);
    texto(cSPED, "BUF_LINHA", sBUF_LINHA);
    texto(cSPED, "BUF_NOTA", sBUF_NOTA);
    texto(cSPED, "NOTA", sNOTA);
    texto(cSPED, "PATH", sPATH);
    texto(cSPED, "CODREC", sCodRec);
    ini.WriteBool(cSPED, QStringLiteral("EXIBE_EFD"), sExibeEFD);
    ini.WriteBool(cSPED, QStringLiteral("EXIBE_CONT"), sExibeCont);
    ini.WriteBool(cSPED, QStringLiteral("TRUNCADO"), sTruncado);
    // The scrambled bytes may hold blanks at an edge: ProtegeValor keeps them.
    texto(cSENHA, "PASSWORD", sSenhaAcesso);
    inteiro(cSPEDPC, "COD_VERPC", sCOD_VERPC);
    inteiro(cSPEDPC, "SITESPECIAL", sSitEspecial);
    inteiro(cSPEDPC, "INDICADORPC", sIndicadorPC);
    inteiro(cSPEDPC, "TPESCRITURACAO", sTpEscrituracao);
    inteiro(cSPEDPC, "ESCRITURACAO", sEscrituracao);
    inteiro(cSPEDPC, "NATUREZA", sNatureza);
    inteiro(cREGIME, "INCIDENCIA", sIncidencia);
    inteiro(cREGIME, "APROPRIACRED", sAproCred);
    inteiro(cREGIME, "CONTROLEAPUR", sContrApur);
    inteiro(cREGIME, "ESCRITURAAPUR", sEscrApur);
}
