// Company settings of the shared data module: the company register, the per-company
// settings row and the copy of the current company's settings into fields and globals.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"

#include <array>

namespace {

// Columns of empresa, in table order.
constexpr TColunaCampo kColunasEmpresa[] = {
    { "ID", ftInteger, 0, true },
    { "RAZAO_SOCIAL", ftString, 50, false },
    { "ENDERECO", ftString, 30, false },
    { "NUMERO", ftString, 10, false },
    { "COMPLEMENTO", ftString, 20, false },
    { "BAIRRO", ftString, 20, false },
    { "CIDADE", ftString, 20, false },
    { "UF", ftFixedChar, 2, false },
    { "CEP", ftString, 10, false },
    { "CNPJ_CPF", ftString, 20, false },
    { "INSCRICAO_RG", ftString, 20, false },
    { "TELEFONE", ftString, 12, false },
    { "TELEFAX", ftString, 12, false },
    { "CONTATO", ftString, 50, false },
    { "EMAIL", ftString, 200, false },
    { "SITE", ftString, 200, false },
    { "INSC_MUNIC", ftString, 20, false },
    { "FANTASIA", ftString, 50, false },
    { "COD_MUNICIPIO", ftString, 8, false },
    { "IDCONTADOR", ftInteger, 0, false },
    { "CRT", ftInteger, 0, true },
    { "COD_SUFRAMA", ftString, 9, false },
    { "CNAE", ftString, 9, false },
    { "NIRE", ftString, 20, false },
    { "NOME_RESP", ftString, 40, false },
    { "COD_ASSIN", ftInteger, 0, true },
    { "CPF_RESP", ftString, 18, false },
    { "CEP_RESP", ftString, 10, false },
    { "END_RESP", ftString, 40, false },
    { "NUM_RESP", ftString, 10, false },
    { "COMPL_RESP", ftString, 20, false },
    { "BAIRRO_RESP", ftString, 20, false },
    { "FONE_RESP", ftString, 14, false },
    { "FAX_RESP", ftString, 14, false },
    { "EMAIL_RESP", ftString, 100, false },
    { "PERFIL_PAFECF", ftString, 1, true },
    { "CRT_ISSQN", ftInteger, 0, false },
    { "RATEIO_ISSQN", ftString, 1, false },
};

// Columns of config, in table order.
constexpr TColunaCampo kColunasConfig[] = {
    { "ID_EMPRESA", ftInteger, 0, true },
    { "TIPO_EMPRESA", ftInteger, 0, false },
    { "TIPO_BUSCA_CLIENTE", ftInteger, 0, false },
    { "CONF_LANC_CAIXA", ftFixedChar, 1, false },
    { "TIPODOC_PADRAO", ftInteger, 0, false },
    { "EXIBIR", ftInteger, 0, false },
    { "CADASTRAR_CHEQUES", ftFixedChar, 1, true },
    { "PATHLOGOMARCA", ftString, 200, false },
    { "TELAVENDAPADRAO", ftInteger, 0, false },
    { "CLIENTE_PADRAO", ftInteger, 0, false },
    { "VENDEDOR_PADRAO", ftInteger, 0, false },
    { "CLASSIFICA_PADRAO", ftInteger, 0, false },
    { "FORMAPAG_PADRAO", ftInteger, 0, false },
    { "INDICE_TIJOLO", ftFloat, 0, false },
    { "INDICE_ISOPOR", ftFloat, 0, false },
    { "GRUPO_PADRAO", ftInteger, 0, false },
    { "TIPO_COMISSAO", ftInteger, 0, false },
    { "INDICE_OUTROS", ftFloat, 0, false },
    { "MARGEM_LUCRO", ftFloat, 0, false },
    { "TIPO_CALC_PERC", ftInteger, 0, false },
    { "ESTOQUE_NEGATICO", ftFixedChar, 1, false },
    { "PERMITIRVALORNEGATIVO", ftFixedChar, 1, false },
    { "NUMPED_SEQ", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_SEG", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_TER", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_QUA", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_QUI", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_SEX", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_SAB", ftFixedChar, 1, false },
    { "COMISSAO_INTEGRAL_DOM", ftFixedChar, 1, false },
    { "ATUALIZAR_PRECO", ftFixedChar, 1, false },
    { "CONTROLAR_ESTCOMP", ftFixedChar, 1, false },
    { "VERSAO_LAYOUT", ftString, 3, false },
    { "PERFIL_APRESENTA", ftString, 1, false },
    { "INDICADOR_ATV", ftInteger, 0, false },
    { "COD_PAIS", ftString, 5, false },
    { "DIAS_AGENDA", ftInteger, 0, false },
    { "MODELO_PEDIDO", ftInteger, 0, false },
    { "PED_EDITAR_CLI", ftFixedChar, 1, false },
    { "EXIBE_IMPOSTO", ftFixedChar, 1, false },
    { "IMPOSTO_MENSAGEM", ftFixedChar, 1, false },
    { "COD_RECEITA", ftString, 8, false },
    { "CLASSIFICA_NFCE", ftInteger, 0, false },
    { "BLQ_ATV", ftInteger, 0, true },
    { "IMPRESSORA", ftString, 30, false },
    { "GRADE_MULTIPLA", ftString, 1, true },
    { "GERENCIAL_NFCE", ftString, 1, false },
    { "ABRE_POSTO_AUTO", ftString, 1, false },
    { "VERIFICA_GTIN", ftString, 1, false },
    { "GERAR_GTIN", ftString, 1, false },
    { "DESC_MAXIMO", ftFloat, 0, false },
    { "ID_CLASS_COMPRA", ftInteger, 0, false },
    { "ID_FP_COMPRA", ftInteger, 0, false },
    { "ALIQ_ISS", ftFloat, 0, false },
    { "NFSE_SENHA", ftString, 50, false },
    { "NFSE_FRASE", ftString, 100, false },
    { "NFE_FORMA_EMISS", ftInteger, 0, false },
    { "NFE_VERSAODF", ftInteger, 0, false },
    { "NFE_PATH_LOGOMARCA", ftString, 200, false },
    { "NFE_SALVAR_ARQ", ftString, 1, false },
    { "NFE_PATH_ARQUIVO", ftString, 200, false },
    { "NFE_PATH_CERTF", ftString, 200, false },
    { "NFE_SENHA_CERTF", ftString, 50, false },
    { "NFE_SERIE_CERTF", ftString, 100, false },
    { "NFE_WS_UF", ftString, 2, false },
    { "NFE_WS_UF_AUX", ftString, 2, false },
    { "NFE_WS_AMBIENTE", ftInteger, 0, false },
    { "NFE_WS_HOST", ftString, 100, false },
    { "NFE_WS_PORTA", ftString, 10, false },
    { "NFE_WS_USUARIO", ftString, 50, false },
    { "NFE_WS_SENHA", ftString, 50, false },
    { "NFE_WS_VISUALIZAR", ftString, 1, false },
    { "NFE_EMAIL_HOST", ftString, 100, false },
    { "NFE_EMAIL_PORTA", ftString, 10, false },
    { "NFE_EMAIL_USUARIO", ftString, 100, false },
    { "NFE_EMAIL_SENHA", ftString, 50, false },
    { "NFE_TOKEN", ftString, 50, false },
    { "NFE_IDTOKEN", ftString, 10, false },
    { "NFE_USAR_AUX_NFCE", ftString, 1, false },
    { "NFE_DANFE_PREVIEW", ftString, 1, false },
    { "PREVIEW_NFE", ftString, 1, false },
    { "EXIBIR_MSG_WS", ftString, 1, false },
    { "GRADE_PRODUTOS", ftString, 1, false },
    { "CLONAR_PRODUTO", ftString, 1, false },
    { "SAT_PPPOE_USER", ftString, 50, false },
    { "SAT_PPPOE_LOGIN", ftString, 50, false },
    { "SCPATH_DB", ftString, 200, false },
    { "SCIP_SRV", ftString, 50, false },
    { "SCPATH_REL", ftString, 200, false },
    { "SCVERSAO_FB", ftString, 10, false },
    { "SCUSUARIO", ftString, 50, false },
    { "SCPASSWORD", ftString, 50, false },
    { "SCPORTA", ftString, 10, false },
    { "SCPATH_MOBRITH", ftString, 200, false },
    { "PATH_ARQ_LOG_SAT", ftString, 200, false },
    { "NOME_DLL_SAT", ftString, 200, false },
    { "COD_ATV_SAT", ftString, 50, false },
    { "COD_UF_SAT", ftString, 2, false },
    { "AMBIENTE_SAT", ftInteger, 0, false },
    { "SALVAR_CFES", ftString, 1, false },
    { "SALVAR_CEF_CANC", ftString, 1, false },
    { "SALVAR_ENVIO_SAT", ftString, 1, false },
    { "SAT_UTF8", ftString, 1, false },
    { "SAT_FORMAT_XML", ftString, 1, false },
    { "SAT_PAG_CODIGO", ftInteger, 0, false },
    { "SAT_VERSAO", ftString, 10, false },
    { "SAT_SEPARAR_CNPJ", ftString, 1, false },
    { "SAT_SEPARAR_MES", ftString, 1, false },
    { "SAT_TIPO_REDE", ftInteger, 0, false },
    { "SAT_PROTOCOLO_REDE", ftInteger, 0, false },
    { "SAT_WIFI_SSID", ftString, 50, false },
    { "SAT_WIFI_SEG", ftInteger, 0, false },
    { "SAT_WIFI_SENHA", ftString, 50, false },
    { "SAT_REDE_PROXY", ftInteger, 0, false },
    { "SAT_REDE_IP", ftString, 50, false },
    { "SAT_REDE_PORTA", ftInteger, 0, false },
    { "SAT_REDE_USER", ftString, 50, false },
    { "SAT_REDE_LOGIN", ftString, 50, false },
    { "SAT_IMP_LARGURA", ftInteger, 0, false },
    { "SAT_IMP_TOPO", ftInteger, 0, false },
    { "SAT_IMP_FUNDO", ftInteger, 0, false },
    { "SAT_IMP_ESQUERDA", ftInteger, 0, false },
    { "SAT_IMP_DIREITA", ftInteger, 0, false },
    { "SAT_IMP_PREVIEW", ftString, 1, false },
    { "SAT_IMP_NOME", ftString, 100, false },
    { "IPFIX_IP", ftString, 20, false },
    { "IPFIX_MASK", ftString, 20, false },
    { "IPFIX_GATEWAY", ftString, 20, false },
    { "IPFIX_DNS1", ftString, 20, false },
    { "IPFIX_DNS2", ftString, 20, false },
    { "SAT_MODELO", ftInteger, 0, false },
    { "SAT_IMPRESSORA", ftInteger, 0, false },
    { "SAT_POS_MODELO", ftInteger, 0, false },
    { "SAT_POS_PAGCODIGO", ftInteger, 0, false },
    { "SAT_POS_PORTA", ftString, 50, false },
    { "SAT_POS_COLUNAS", ftInteger, 0, false },
    { "SAT_POS_LINHAS", ftInteger, 0, false },
    { "SAT_POS_ESPACO", ftInteger, 0, false },
    { "SAT_QRCODE", ftString, 1, false },
    { "SAT_IMPUMALINHA", ftString, 1, false },
    { "SAT_EXT_RESUMIDO", ftString, 1, false },
    { "PATH_REMESSA", ftString, 200, false },
    { "PATH_RETORNO", ftString, 200, false },
    { "PATH_LOGOTIPO", ftString, 200, false },
    { "PATH_GERARPDF", ftString, 200, false },
    { "MENSAGEM", ftString, 250, false },
    { "DIAS_PROTESTO", ftInteger, 0, false },
    { "ESPECIE", ftString, 10, false },
    { "MOEDA", ftString, 10, false },
    { "ACEITE", ftString, 1, false },
    { "CARTEIRA", ftString, 10, false },
    { "LOCAL_PAGTO", ftString, 100, false },
    { "INSTRUCAO_1", ftString, 250, false },
    { "INSTRUCAO_2", ftString, 250, false },
    { "CONT_REMESSA", ftInteger, 0, false },
};

} // namespace

// Wires the company register and the settings row, and links them through the scroll handler. It
// must run before the Dados_ methods and CarregaDadosEmpresa, which look up the fields declared
// here.
void TDmTrevolo::MontaEmpresa()
{
    LigaTriplo(QryEmpresa.get(), DspEmpresa.get(), CdsEmpresa.get(), QStringLiteral("EMPRESA"),
        { QStringLiteral("select * from empresa") });
    // The last argument names the column that identifies a row: ID here, ID_EMPRESA for config,
    // which has no ID column of its own.
    DeclaraCampos(CdsEmpresa.get(), kColunasEmpresa, "ID");
    CdsEmpresa->OnNewRecord = [this](TDataSet* ds) { CdsEmpresaNewRecord(ds); };
    // This hook is what keeps the two datasets in step. Without it, moving to another company
    // would leave the previous one's settings in CdsConfig.
    CdsEmpresa->AfterScroll = [this](TDataSet* ds) { CdsEmpresaAfterScroll(ds); };

    // The settings are read by company, with pID standing for the company's id. Dados_Config
    // repeats this text, so change both together.
    LigaTriplo(QryConfig.get(), DspConfig.get(), CdsConfig.get(), QStringLiteral("CONFIG"),
        { QStringLiteral("select * from config"),
            QStringLiteral("where config.id_empresa = :pID") });
    DeclaraCampos(CdsConfig.get(), kColunasConfig, "ID_EMPRESA");
    CdsConfig->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsConfig->OnNewRecord = [this](TDataSet* ds) { CdsConfigNewRecord(ds); };
}

// Loads the whole company register. Stepping through its rows reopens CdsConfig at each move, so a
// loop over all companies costs one settings query per row.
bool TDmTrevolo::Dados_Empresa()
{
    return Reabre(CdsEmpresa.get(), QryEmpresa.get(), { QStringLiteral("select * from empresa") });
}

// Loads a single company, its settings following through CdsEmpresaAfterScroll. It changes neither
// gIDEmpresa nor the copied globals; for the copies to follow, CarregaDadosEmpresa has to be
// called afterwards.
bool TDmTrevolo::Dados_Empresa(int fID)
{
    return Reabre(CdsEmpresa.get(), QryEmpresa.get(),
        { QStringLiteral("select * from empresa"), QStringLiteral("where empresa.id = :pID") },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// Normally reached through CdsEmpresaAfterScroll. Calling it with the id of a company other than
// the one CdsEmpresa stands on breaks the match between the two datasets until the next scroll.
bool TDmTrevolo::Dados_Config(int fID)
{
    return Reabre(CdsConfig.get(), QryConfig.get(),
        { QStringLiteral("select * from config"),
            QStringLiteral("where config.id_empresa = :pID") },
        [fID](TParams* p) { p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID); });
}

// Changes to the settings should be saved before moving to another company, because the move
// reopens CdsConfig for the new one.
void TDmTrevolo::CdsEmpresaAfterScroll(TDataSet* DataSet)
{
    // CdsConfig always holds the settings of the company CdsEmpresa stands on.
    Dados_Config(DataSet->FieldByName(QStringLiteral("ID"))->AsInteger());
}

// Besides filling the new row this switches the current company: purchases and service orders
// begun afterwards take their IDEMPRESA from gIDEmpresa and so belong to the new one.
void TDmTrevolo::CdsEmpresaNewRecord(TDataSet* DataSet)
{
    const int id = RetornaProximoID(QStringLiteral("EMPRESA"));
    DataSet->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    // These three and the ID are the columns whose entry in kColunasEmpresa ends in true. They get
    // a starting value here; the rest of the row stays null until it is entered.
    DataSet->FieldByName(QStringLiteral("COD_ASSIN"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("CRT"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("PERFIL_PAFECF"))->SetAsString(QStringLiteral("N"));
    // The new company becomes the current one before it is saved, so its settings row
    // is made for it.
    gIDEmpresa = id;
}

// Gives a new settings row its company and its starting values. Columns not named here stay null,
// and CarregaDadosEmpresa later reads those as empty text or 0.
void TDmTrevolo::CdsConfigNewRecord(TDataSet* DataSet)
{
    const int empresa = CdsEmpresa->FieldByName(QStringLiteral("ID"))->AsInteger();
    auto campo = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    // The company on screen wins. If CdsEmpresa has no usable ID, the current company steps in:
    // with CdsEmpresa on company 3 the row belongs to 3, while an ID of 0 falls back to
    // gIDEmpresa, which CdsEmpresaNewRecord sets for a company just begun.
    campo("ID_EMPRESA")->SetAsInteger(empresa > 0 ? empresa : gIDEmpresa);
    campo("CADASTRAR_CHEQUES")->SetAsString(QStringLiteral("N"));
    // The 0 is written out so the row holds a definite code. Reading a null back as an integer
    // would give 0 too, but a query comparing the column with 0 would not find the null.
    for (const char* nome : { "TELAVENDAPADRAO", "TIPO_BUSCA_CLIENTE", "EXIBIR", "TIPO_EMPRESA",
             "TIPODOC_PADRAO", "TIPO_COMISSAO", "NFE_VERSAODF", "BLQ_ATV" })
        campo(nome)->SetAsInteger(0);
    // The one integer setting here that starts at 1 rather than 0, so it can't join the loop
    // above.
    campo("TIPO_CALC_PERC")->SetAsInteger(1);
    campo("CONTROLAR_ESTCOMP")->SetAsString(QStringLiteral("N"));
    campo("PED_EDITAR_CLI")->SetAsString(QStringLiteral("S"));
    // A new company starts with price updates on: once the settings are copied to gAtualizarPreco,
    // posting a purchase item may change the product's price.
    campo("ATUALIZAR_PRECO")->SetAsString(QStringLiteral("S"));
    // The "F" must be written for each day. CarregaDadosEmpresa treats everything but "F" as full
    // commission, so a day left null would switch it on.
    for (const char* nome : { "COMISSAO_INTEGRAL_SEG", "COMISSAO_INTEGRAL_TER",
             "COMISSAO_INTEGRAL_QUA", "COMISSAO_INTEGRAL_QUI", "COMISSAO_INTEGRAL_SEX",
             "COMISSAO_INTEGRAL_SAB", "COMISSAO_INTEGRAL_DOM" })
        campo(nome)->SetAsString(QStringLiteral("F"));
}

// Copies the settings into globals and fields that the rest of the program reads without touching
// the datasets. CdsEmpresa and CdsConfig must be open on the wanted company first. The copies are
// a snapshot: a setting changed later takes effect only after another call, and changing a copy
// doesn't write it back.
void TDmTrevolo::CarregaDadosEmpresa()
{
    // The three readers below capture this pointer by value. They do no checks of their own: with
    // a null column they hand back empty text or 0, so a setting never filled in looks the same as
    // one set to 0.
    TClientDataSet* config = CdsConfig.get();
    auto texto = [config](const char* nome) {
        return config->FieldByName(QLatin1String(nome))->AsString();
    };
    auto inteiro = [config](const char* nome) {
        return config->FieldByName(QLatin1String(nome))->AsInteger();
    };
    auto real = [config](const char* nome) {
        return config->FieldByName(QLatin1String(nome))->AsFloat();
    };

    // 1. Globals of the utility unit.
    gTipoEmpresa = inteiro("TIPO_EMPRESA");
    gIndiceTijolo = real("INDICE_TIJOLO");
    gIndiceIsopor = real("INDICE_ISOPOR");
    gIndiceOutros = real("INDICE_OUTROS");
    gGrupoPadrao = inteiro("GRUPO_PADRAO");
    gTipoComissao = inteiro("TIPO_COMISSAO");
    gMargemLucro = real("MARGEM_LUCRO");
    gTipoCalcPerc = inteiro("TIPO_CALC_PERC");
    gPedEditarCli = texto("PED_EDITAR_CLI");
    // The only value in this method that comes from the company register; the other settings
    // around it are columns of config.
    gRazaoSocial = CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString();
    // The column is spelt this way in kColunasConfig, so the lookup has to use the same spelling
    // although the variable differs.
    gEstoqueNegativo = texto("ESTOQUE_NEGATICO");
    gConfLancCaixa = texto("CONF_LANC_CAIXA");
    gPermitirValorNegativo = texto("PERMITIRVALORNEGATIVO");
    gNumPedSeq = texto("NUMPED_SEQ");
    // Compared with "S" in CdsComprasItensBeforePost, so it stays text here, as do the other flags
    // of this block.
    gAtualizarPreco = texto("ATUALIZAR_PRECO");
    gControlarEstComp = texto("CONTROLAR_ESTCOMP");
    gDiasAgenda = inteiro("DIAS_AGENDA");
    gModeloPedido = inteiro("MODELO_PEDIDO");
    gCodReceita = texto("COD_RECEITA");

    // 2. Fields whose names differ from the column.
    sGerencal_NFCe = texto("GERENCIAL_NFCE");
    sPostoAutomatico = texto("ABRE_POSTO_AUTO");
    gVerificaGTIN = texto("VERIFICA_GTIN");
    gGerarGTIN = texto("GERAR_GTIN");
    sDescMaximo = real("DESC_MAXIMO");
    // These two become the starting values of a new purchase in CdsComprasNewRecord. If the
    // company has none, they arrive as 0, which VerificaCamposCompra counts as not filled in, so
    // the user has to choose before the check passes.
    sIDClassCompra = inteiro("ID_CLASS_COMPRA");
    sIDFPCompra = inteiro("ID_FP_COMPRA");
    sAliqISS = real("ALIQ_ISS");
    sNFSeSenha = texto("NFSE_SENHA");
    sNFSeFrase = texto("NFSE_FRASE");
    // Kept as a bare integer with no range check, like sVersaoDF and sAmbiente. Code that turns
    // such a code into an enumeration has to deal with unexpected values itself, and with the 0
    // that a null column gives.
    sFormas = inteiro("NFE_FORMA_EMISS");
    sVersaoDF = inteiro("NFE_VERSAODF");
    sLogoMarca = texto("NFE_PATH_LOGOMARCA");
    // The only setting in this block turned into a bool, and the letter is "T", not the "S" used
    // by ATUALIZAR_PRECO. An exact "T" gives true; "S", "t" and an empty column all give false.
    sSalvaArq = texto("NFE_SALVAR_ARQ") == QLatin1String("T");
    sPathArq = texto("NFE_PATH_ARQUIVO");
    sCertificado = texto("NFE_PATH_CERTF");
    sSenha = texto("NFE_SENHA_CERTF");
    sSerial = texto("NFE_SERIE_CERTF");
    sUFWS = texto("NFE_WS_UF");
    sUFWSAux = texto("NFE_WS_UF_AUX");
    sAmbiente = inteiro("NFE_WS_AMBIENTE");
    sHost = texto("NFE_WS_HOST");
    // Ports are text in some columns and integers in others. This one and NFE_EMAIL_PORTA are
    // declared as strings, so they use texto; SAT_REDE_PORTA further down is an integer.
    sPorta = texto("NFE_WS_PORTA");
    sUsuario = texto("NFE_WS_USUARIO");
    sSenhaWS = texto("NFE_WS_SENHA");
    sWSVisualizar = texto("NFE_WS_VISUALIZAR");
    sSMPTHost = texto("NFE_EMAIL_HOST");
    sSMTPPort = texto("NFE_EMAIL_PORTA");
    sSMTPUsu = texto("NFE_EMAIL_USUARIO");
    sSMTPPass = texto("NFE_EMAIL_SENHA");
    sToken = texto("NFE_TOKEN");
    sIDToken = texto("NFE_IDTOKEN");
    sUsarWSAux = texto("NFE_USAR_AUX_NFCE");
    sVisualizaDanfe = texto("NFE_DANFE_PREVIEW");
    sPreviewNFe = texto("PREVIEW_NFE");
    sExibeMsgWS = texto("EXIBIR_MSG_WS");
    sGradeProdutos = texto("GRADE_PRODUTOS");
    sClonarProdutos = texto("CLONAR_PRODUTO");
    // Listed in this block because the variable writes PPPoE in mixed case while the column is in
    // capitals, so the "s" + column rule of the next block doesn't hold.
    sSAT_PPPoE_USER = texto("SAT_PPPOE_USER");
    sSAT_PPPoE_LOGIN = texto("SAT_PPPOE_LOGIN");
    // The SC prefix of the columns is dropped in the variables: SCPATH_DB goes to spath_db and
    // SCIP_SRV to sip_srv. Search for both names when following one of these settings.
    spath_db = texto("SCPATH_DB");
    sip_srv = texto("SCIP_SRV");
    spath_rel = texto("SCPATH_REL");
    sversao_fb = texto("SCVERSAO_FB");
    sUsuMobrith = texto("SCUSUARIO");
    sPassMobrith = texto("SCPASSWORD");
    sPortaMobrith = texto("SCPORTA");
    spath_mobrith = texto("SCPATH_MOBRITH");

    // 3. Fields named "s" + the column.
    sPATH_ARQ_LOG_SAT = texto("PATH_ARQ_LOG_SAT");
    // From here on a new setting needs three matching entries: the column in kColunasConfig, the
    // field in the class and a line here. The reader has to suit the declared type, texto for
    // strings and inteiro for integers.
    sNOME_DLL_SAT = texto("NOME_DLL_SAT");
    // Also handed to the fiscal components in step 5, so this assignment has to stay ahead of it.
    sCOD_ATV_SAT = texto("COD_ATV_SAT");
    sCOD_UF_SAT = texto("COD_UF_SAT");
    sAMBIENTE_SAT = inteiro("AMBIENTE_SAT");
    sSALVAR_CFES = texto("SALVAR_CFES");
    sSALVAR_CEF_CANC = texto("SALVAR_CEF_CANC");
    sSALVAR_ENVIO_SAT = texto("SALVAR_ENVIO_SAT");
    // The one-letter SAT flags are copied as they stand, not turned into bool. Code that uses them
    // compares the letter and has to allow for empty text.
    sSAT_UTF8 = texto("SAT_UTF8");
    sSAT_FORMAT_XML = texto("SAT_FORMAT_XML");
    sSAT_PAG_CODIGO = inteiro("SAT_PAG_CODIGO");
    sSAT_VERSAO = texto("SAT_VERSAO");
    sSAT_SEPARAR_CNPJ = texto("SAT_SEPARAR_CNPJ");
    sSAT_SEPARAR_MES = texto("SAT_SEPARAR_MES");
    sSAT_TIPO_REDE = inteiro("SAT_TIPO_REDE");
    sSAT_PROTOCOLO_REDE = inteiro("SAT_PROTOCOLO_REDE");
    sSAT_WIFI_SSID = texto("SAT_WIFI_SSID");
    sSAT_WIFI_SEG = inteiro("SAT_WIFI_SEG");
    sSAT_WIFI_SENHA = texto("SAT_WIFI_SENHA");
    sSAT_REDE_PROXY = inteiro("SAT_REDE_PROXY");
    sSAT_REDE_IP = texto("SAT_REDE_IP");
    sSAT_REDE_PORTA = inteiro("SAT_REDE_PORTA");
    sSAT_REDE_USER = texto("SAT_REDE_USER");
    sSAT_REDE_LOGIN = texto("SAT_REDE_LOGIN");
    sSAT_IMP_LARGURA = inteiro("SAT_IMP_LARGURA");
    sSAT_IMP_TOPO = inteiro("SAT_IMP_TOPO");
    sSAT_IMP_FUNDO = inteiro("SAT_IMP_FUNDO");
    sSAT_IMP_ESQUERDA = inteiro("SAT_IMP_ESQUERDA");
    sSAT_IMP_DIREITA = inteiro("SAT_IMP_DIREITA");
    sSAT_IMP_PREVIEW = texto("SAT_IMP_PREVIEW");
    sSAT_IMP_NOME = texto("SAT_IMP_NOME");
    sIPFIX_IP = texto("IPFIX_IP");
    sIPFIX_MASK = texto("IPFIX_MASK");
    sIPFIX_GATEWAY = texto("IPFIX_GATEWAY");
    sIPFIX_DNS1 = texto("IPFIX_DNS1");
    sIPFIX_DNS2 = texto("IPFIX_DNS2");
    sSAT_MODELO = inteiro("SAT_MODELO");
    sSAT_IMPRESSORA = inteiro("SAT_IMPRESSORA");
    sSAT_POS_MODELO = inteiro("SAT_POS_MODELO");
    sSAT_POS_PAGCODIGO = inteiro("SAT_POS_PAGCODIGO");
    // A string of up to 50 characters, unlike the integer SAT_REDE_PORTA, so a device or path name
    // fits as well as a number.
    sSAT_POS_PORTA = texto("SAT_POS_PORTA");
    sSAT_POS_COLUNAS = inteiro("SAT_POS_COLUNAS");
    sSAT_POS_LINHAS = inteiro("SAT_POS_LINHAS");
    sSAT_POS_ESPACO = inteiro("SAT_POS_ESPACO");
    sSAT_QRCODE = texto("SAT_QRCODE");
    sSAT_IMPUMALINHA = texto("SAT_IMPUMALINHA");
    sSAT_EXT_RESUMIDO = texto("SAT_EXT_RESUMIDO");
    sPATH_REMESSA = texto("PATH_REMESSA");
    sPATH_RETORNO = texto("PATH_RETORNO");
    sPATH_LOGOTIPO = texto("PATH_LOGOTIPO");
    sPATH_GERARPDF = texto("PATH_GERARPDF");
    sMENSAGEM = texto("MENSAGEM");
    sDIAS_PROTESTO = inteiro("DIAS_PROTESTO");
    sESPECIE = texto("ESPECIE");
    sMOEDA = texto("MOEDA");
    sACEITE = texto("ACEITE");
    sCARTEIRA = texto("CARTEIRA");
    sLOCAL_PAGTO = texto("LOCAL_PAGTO");
    sINSTRUCAO_1 = texto("INSTRUCAO_1");
    sINSTRUCAO_2 = texto("INSTRUCAO_2");
    // Holds the number as it was when the settings were loaded. If the column is raised
    // afterwards, this copy lags behind until the next call.
    sCONT_REMESSA = inteiro("CONT_REMESSA");

    // 4. Full commission, Monday to Sunday: every day but those marked "F".
    static constexpr std::array<const char*, 7> kDias { "COMISSAO_INTEGRAL_SEG",
        "COMISSAO_INTEGRAL_TER", "COMISSAO_INTEGRAL_QUA", "COMISSAO_INTEGRAL_QUI",
        "COMISSAO_INTEGRAL_SEX", "COMISSAO_INTEGRAL_SAB", "COMISSAO_INTEGRAL_DOM" };
    // The position in kDias is the index into gComissaoIntegral: 0 is Monday and 6 is Sunday. From
    // a QDate, where dayOfWeek gives 1 for Monday, subtract one: Wednesday is 3 and lands on index
    // 2, COMISSAO_INTEGRAL_QUA. The array must have at least seven places, and reordering kDias
    // would shift the commission to other days.
    for (size_t dia = 0; dia < kDias.size(); ++dia)
        gComissaoIntegral[dia] = texto(kDias[dia]) != QLatin1String("F");

    // 5. Technical data and the SAT keys of the fiscal components.
    Dados_DadosTecnicos();
    // DmAcBr must already exist at this point. It gets copies, so after a change of company or of
    // the activation code this method has to run again before the components see the new values.
    DmAcBr->sCodAtivacao = sCOD_ATV_SAT;
    // Read from the dataset Dados_DadosTecnicos has just opened, so the two steps can't be
    // swapped. The result of that call isn't tested: without a row the signature is simply empty
    // text.
    DmAcBr->sSwHAssinatura
        = CdsDadosTecnicos->FieldByName(QStringLiteral("SWH_ASSINATURA"))->AsString();

    // 6. The accountant: the first row, whatever company it serves.
    if (Dados_Contador()) {
        // The CNPJ is preferred and the CPF is the substitute. Trimming serves only the test: a
        // CNPJ of nothing but blanks selects the CPF, while a filled one is stored exactly as it
        // stands in the table, with its punctuation and outer blanks.
        const QString cnpj = CdsContador->FieldByName(QStringLiteral("CNPJ"))->AsString();
        sCNPJContador = !cnpj.trimmed().isEmpty()
            ? cnpj
            : CdsContador->FieldByName(QStringLiteral("CPF_CONTADOR"))->AsString();
    }
}
