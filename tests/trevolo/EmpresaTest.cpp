// Company settings: the company and settings openers, their new-record and scroll
// handlers, and the copy of every settings column into its field or global.
#include "TrevoloTestUtil.h"

#include <QHash>
#include <QVariant>
#include <functional>

namespace {

// One settings column and the field or global it lands in.
struct Destino {
    // Column name exactly as CdsConfig spells it. It is the key into the hash that ConfigDistinta
    // returns, and that lookup is case-sensitive.
    const char* coluna;
    // Reads the destination at the time of the call, so a table built before a load would still
    // show the values after it.
    std::function<QVariant()> valor;
};

// Ties a column to a variable by reference, not by value. The variable must outlive the Destino,
// so pass a global or a field of a living module, never a temporary. T is deduced from the
// variable, so the QVariant carries the field's declared type, which the mapping test checks.
template <class T> Destino Liga(const char* coluna, const T& alvo)
{
    return { coluna, [&alvo] { return QVariant::fromValue(alvo); } };
}

// Every config column CarregaDadosEmpresa copies as it is, with its destination.
std::vector<Destino> Mapeamento(TDmTrevolo& dm)
{
    // Columns that are converted on the way are left out and have tests of their own:
    // NFE_SALVAR_ARQ and the COMISSAO_INTEGRAL ones end up as bools. The dm entries refer into the
    // module passed in, so the list must not be used after m_dm is replaced.
    return {
        Liga("TIPO_EMPRESA", gTipoEmpresa),
        Liga("INDICE_TIJOLO", gIndiceTijolo),
        Liga("INDICE_ISOPOR", gIndiceIsopor),
        Liga("INDICE_OUTROS", gIndiceOutros),
        Liga("GRUPO_PADRAO", gGrupoPadrao),
        Liga("TIPO_COMISSAO", gTipoComissao),
        Liga("MARGEM_LUCRO", gMargemLucro),
        Liga("TIPO_CALC_PERC", gTipoCalcPerc),
        Liga("PED_EDITAR_CLI", gPedEditarCli),
        Liga("ESTOQUE_NEGATICO", gEstoqueNegativo),
        Liga("CONF_LANC_CAIXA", gConfLancCaixa),
        Liga("PERMITIRVALORNEGATIVO", gPermitirValorNegativo),
        Liga("NUMPED_SEQ", gNumPedSeq),
        Liga("ATUALIZAR_PRECO", gAtualizarPreco),
        Liga("CONTROLAR_ESTCOMP", gControlarEstComp),
        Liga("DIAS_AGENDA", gDiasAgenda),
        Liga("MODELO_PEDIDO", gModeloPedido),
        Liga("COD_RECEITA", gCodReceita),

        Liga("GERENCIAL_NFCE", dm.sGerencal_NFCe),
        Liga("ABRE_POSTO_AUTO", dm.sPostoAutomatico),
        Liga("VERIFICA_GTIN", gVerificaGTIN),
        Liga("GERAR_GTIN", gGerarGTIN),
        Liga("DESC_MAXIMO", dm.sDescMaximo),
        Liga("ID_CLASS_COMPRA", dm.sIDClassCompra),
        Liga("ID_FP_COMPRA", dm.sIDFPCompra),
        Liga("ALIQ_ISS", dm.sAliqISS),
        Liga("NFSE_SENHA", dm.sNFSeSenha),
        Liga("NFSE_FRASE", dm.sNFSeFrase),
        Liga("NFE_FORMA_EMISS", dm.sFormas),
        Liga("NFE_VERSAODF", dm.sVersaoDF),
        Liga("NFE_PATH_LOGOMARCA", dm.sLogoMarca),
        Liga("NFE_PATH_ARQUIVO", dm.sPathArq),
        Liga("NFE_PATH_CERTF", dm.sCertificado),
        Liga("NFE_SENHA_CERTF", dm.sSenha),
        Liga("NFE_SERIE_CERTF", dm.sSerial),
        Liga("NFE_WS_UF", dm.sUFWS),
        Liga("NFE_WS_UF_AUX", dm.sUFWSAux),
        Liga("NFE_WS_AMBIENTE", dm.sAmbiente),
        Liga("NFE_WS_HOST", dm.sHost),
        Liga("NFE_WS_PORTA", dm.sPorta),
        Liga("NFE_WS_USUARIO", dm.sUsuario),
        Liga("NFE_WS_SENHA", dm.sSenhaWS),
        Liga("NFE_WS_VISUALIZAR", dm.sWSVisualizar),
        Liga("NFE_EMAIL_HOST", dm.sSMPTHost),
        Liga("NFE_EMAIL_PORTA", dm.sSMTPPort),
        Liga("NFE_EMAIL_USUARIO", dm.sSMTPUsu),
        Liga("NFE_EMAIL_SENHA", dm.sSMTPPass),
        Liga("NFE_TOKEN", dm.sToken),
        Liga("NFE_IDTOKEN", dm.sIDToken),
        Liga("NFE_USAR_AUX_NFCE", dm.sUsarWSAux),
        Liga("NFE_DANFE_PREVIEW", dm.sVisualizaDanfe),
        Liga("PREVIEW_NFE", dm.sPreviewNFe),
        Liga("EXIBIR_MSG_WS", dm.sExibeMsgWS),
        Liga("GRADE_PRODUTOS", dm.sGradeProdutos),
        Liga("CLONAR_PRODUTO", dm.sClonarProdutos),
        Liga("SAT_PPPOE_USER", dm.sSAT_PPPoE_USER),
        Liga("SAT_PPPOE_LOGIN", dm.sSAT_PPPoE_LOGIN),
        Liga("SCPATH_DB", dm.spath_db),
        Liga("SCIP_SRV", dm.sip_srv),
        Liga("SCPATH_REL", dm.spath_rel),
        Liga("SCVERSAO_FB", dm.sversao_fb),
        Liga("SCUSUARIO", dm.sUsuMobrith),
        Liga("SCPASSWORD", dm.sPassMobrith),
        Liga("SCPORTA", dm.sPortaMobrith),
        Liga("SCPATH_MOBRITH", dm.spath_mobrith),

        Liga("PATH_ARQ_LOG_SAT", dm.sPATH_ARQ_LOG_SAT),
        Liga("NOME_DLL_SAT", dm.sNOME_DLL_SAT),
        Liga("COD_ATV_SAT", dm.sCOD_ATV_SAT),
        Liga("COD_UF_SAT", dm.sCOD_UF_SAT),
        Liga("AMBIENTE_SAT", dm.sAMBIENTE_SAT),
        Liga("SALVAR_CFES", dm.sSALVAR_CFES),
        Liga("SALVAR_CEF_CANC", dm.sSALVAR_CEF_CANC),
        Liga("SALVAR_ENVIO_SAT", dm.sSALVAR_ENVIO_SAT),
        Liga("SAT_UTF8", dm.sSAT_UTF8),
        Liga("SAT_FORMAT_XML", dm.sSAT_FORMAT_XML),
        Liga("SAT_PAG_CODIGO", dm.sSAT_PAG_CODIGO),
        Liga("SAT_VERSAO", dm.sSAT_VERSAO),
        Liga("SAT_SEPARAR_CNPJ", dm.sSAT_SEPARAR_CNPJ),
        Liga("SAT_SEPARAR_MES", dm.sSAT_SEPARAR_MES),
        Liga("SAT_TIPO_REDE", dm.sSAT_TIPO_REDE),
        Liga("SAT_PROTOCOLO_REDE", dm.sSAT_PROTOCOLO_REDE),
        Liga("SAT_WIFI_SSID", dm.sSAT_WIFI_SSID),
        Liga("SAT_WIFI_SEG", dm.sSAT_WIFI_SEG),
        Liga("SAT_WIFI_SENHA", dm.sSAT_WIFI_SENHA),
        Liga("SAT_REDE_PROXY", dm.sSAT_REDE_PROXY),
        Liga("SAT_REDE_IP", dm.sSAT_REDE_IP),
        Liga("SAT_REDE_PORTA", dm.sSAT_REDE_PORTA),
        Liga("SAT_REDE_USER", dm.sSAT_REDE_USER),
        Liga("SAT_REDE_LOGIN", dm.sSAT_REDE_LOGIN),
        Liga("SAT_IMP_LARGURA", dm.sSAT_IMP_LARGURA),
        Liga("SAT_IMP_TOPO", dm.sSAT_IMP_TOPO),
        Liga("SAT_IMP_FUNDO", dm.sSAT_IMP_FUNDO),
        Liga("SAT_IMP_ESQUERDA", dm.sSAT_IMP_ESQUERDA),
        Liga("SAT_IMP_DIREITA", dm.sSAT_IMP_DIREITA),
        Liga("SAT_IMP_PREVIEW", dm.sSAT_IMP_PREVIEW),
        Liga("SAT_IMP_NOME", dm.sSAT_IMP_NOME),
        Liga("IPFIX_IP", dm.sIPFIX_IP),
        Liga("IPFIX_MASK", dm.sIPFIX_MASK),
        Liga("IPFIX_GATEWAY", dm.sIPFIX_GATEWAY),
        Liga("IPFIX_DNS1", dm.sIPFIX_DNS1),
        Liga("IPFIX_DNS2", dm.sIPFIX_DNS2),
        Liga("SAT_MODELO", dm.sSAT_MODELO),
        Liga("SAT_IMPRESSORA", dm.sSAT_IMPRESSORA),
        Liga("SAT_POS_MODELO", dm.sSAT_POS_MODELO),
        Liga("SAT_POS_PAGCODIGO", dm.sSAT_POS_PAGCODIGO),
        Liga("SAT_POS_PORTA", dm.sSAT_POS_PORTA),
        Liga("SAT_POS_COLUNAS", dm.sSAT_POS_COLUNAS),
        Liga("SAT_POS_LINHAS", dm.sSAT_POS_LINHAS),
        Liga("SAT_POS_ESPACO", dm.sSAT_POS_ESPACO),
        Liga("SAT_QRCODE", dm.sSAT_QRCODE),
        Liga("SAT_IMPUMALINHA", dm.sSAT_IMPUMALINHA),
        Liga("SAT_EXT_RESUMIDO", dm.sSAT_EXT_RESUMIDO),
        Liga("PATH_REMESSA", dm.sPATH_REMESSA),
        Liga("PATH_RETORNO", dm.sPATH_RETORNO),
        Liga("PATH_LOGOTIPO", dm.sPATH_LOGOTIPO),
        Liga("PATH_GERARPDF", dm.sPATH_GERARPDF),
        Liga("MENSAGEM", dm.sMENSAGEM),
        Liga("DIAS_PROTESTO", dm.sDIAS_PROTESTO),
        Liga("ESPECIE", dm.sESPECIE),
        Liga("MOEDA", dm.sMOEDA),
        Liga("ACEITE", dm.sACEITE),
        Liga("CARTEIRA", dm.sCARTEIRA),
        Liga("LOCAL_PAGTO", dm.sLOCAL_PAGTO),
        Liga("INSTRUCAO_1", dm.sINSTRUCAO_1),
        Liga("INSTRUCAO_2", dm.sINSTRUCAO_2),
        Liga("CONT_REMESSA", dm.sCONT_REMESSA),
    };
}

// The order matters: position d here is the same day as gComissaoIntegral[d], and the tests index
// both with one counter.
const char* const kDias[] = { "COMISSAO_INTEGRAL_SEG", "COMISSAO_INTEGRAL_TER",
    "COMISSAO_INTEGRAL_QUA", "COMISSAO_INTEGRAL_QUI", "COMISSAO_INTEGRAL_SEX",
    "COMISSAO_INTEGRAL_SAB", "COMISSAO_INTEGRAL_DOM" };

// Each test starts with the four tables empty and a new data module, adds the rows it needs, then
// loads them through CarregaEmpresa or opens the datasets itself.
class EmpresaTest : public DmTrevoloFixture {
protected:
    void SetUp() override
    {
        // The base class must go first, because it sets gConexao and creates DmAcBr. The tables
        // are emptied before Cria so that the module's create handler meets no leftover rows.
        DmTrevoloFixture::SetUp();
        Limpa();
        Cria();
    }
    void TearDown() override
    {
        // Runs before the base class destroys the module and clears gConexao. The database copy
        // belongs to the process, so rows left here could reach later tests.
        Limpa();
        DmTrevoloFixture::TearDown();
    }
    void Limpa()
    {
        // Settings are deleted before the companies that their ID_EMPRESA refers to.
        for (const char* tabela : { "config", "empresa", "contador", "dados_tecnicos" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
    }

    // Inserts a bare company. The name goes into the SQL text unescaped, so it must not contain an
    // apostrophe.
    void Empresa(int id, const QString& razao)
    {
        Sql(QStringLiteral("insert into empresa (id, razao_social, crt, cod_assin, perfil_pafecf) "
                           "values (%1, '%2', 0, 0, 'N')")
                .arg(id)
                .arg(razao));
    }

    // A config row for the company with a value of its own in every column (texts
    // differ from each other, numbers too), plus the given flags; returns the values.
    QHash<QString, QVariant> ConfigDistinta(int empresa, const QHash<QString, QString>& fixos = {})
    {
        // F, N, S and T are missing on purpose: a generated one-letter value can then never equal
        // the upper-case flags the tests set, such as F for a commission day or T for saving
        // files. That leaves 58 characters, which also caps the number of one-character columns,
        // since at() must not go past the end.
        static const QString kLetras
            = QStringLiteral("ABCDEGHIJKLMOPQRUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        QHash<QString, QVariant> valores;
        QStringList colunas, literais;
        // Separate counters keep the values apart: one for single letters, one shared by both
        // longer text forms, one shared by integers and floats.
        int umaLetra = 0, outros = 0, numeros = 0;
        // The columns come from the dataset's own field list, so the module must already exist,
        // and a field added to CdsConfig is filled without a change here.
        TClientDataSet* cds = m_dm->CdsConfig.get();
        for (int i = 0; i < cds->FieldCount(); ++i) {
            const TField* f = cds->Fields(i);
            const QString nome = f->FieldName();
            QVariant v;
            QString literal;
            // Tested before fixos, so the company id can't be overridden through the flags.
            if (nome == QLatin1String("ID_EMPRESA")) {
                v = empresa;
            } else if (fixos.contains(nome)) {
                // A fixed value stays a string and is quoted in the SQL, whatever the type of its
                // column.
                v = fixos.value(nome);
            } else if (f->DataType() == ftInteger) {
                // The first number is 1001. If a float column comes next it gets 2002.25, because
                // the counter goes on across both types.
                v = 1000 + ++numeros;
            } else if (f->DataType() == ftFloat) {
                // The quarter has an exact binary form, so the value survives the trip through the
                // database and still compares equal as text.
                v = 2000 + ++numeros + 0.25;
            } else if (f->Size() == 1) {
                v = QString(kLetras.at(umaLetra++));
            } else if (f->Size() < 5) {
                // Short texts are written as a two-digit number in base 58: counter 1 gives "AB"
                // and counter 59 gives "BB". A plain "v59" could be too long for a column of two
                // characters.
                ++outros;
                v = QString(kLetras.at(outros / kLetras.size()))
                    + kLetras.at(outros % kLetras.size());
            } else {
                // Uses the same counter as the short texts, so a number is not used twice.
                v = QStringLiteral("v%1").arg(++outros);
            }
            // Strings need quotes. Numbers are written bare, and QVariant prints a double with a
            // point whatever the locale, as SQL expects.
            if (v.typeId() == QMetaType::QString)
                literal = QStringLiteral("'%1'").arg(v.toString());
            else
                literal = v.toString();
            colunas << nome;
            literais << literal;
            valores.insert(nome, v);
        }
        // Both lists are filled in by one arg call, so a percent sign in the column list could not
        // be taken for the second placeholder.
        Sql(QStringLiteral("insert into config (%1) values (%2)")
                .arg(colunas.join(u','), literais.join(u',')));
        return valores;
    }

    // What the start-up timer does after the login.
    void CarregaEmpresa(int id)
    {
        // The order is fixed: CarregaDadosEmpresa takes no id and copies from what the earlier
        // steps set up, so the id and the datasets must be in place first.
        gIDEmpresa = id;
        m_dm->Dados_Empresa(gIDEmpresa);
        m_dm->CarregaDadosEmpresa();
    }
};

// Since the values differ from column to column, two destinations swapped by mistake show up as a
// mismatch instead of passing by chance.
TEST_F(EmpresaTest, EveryColumnLandsInItsOwnFieldOrGlobal)
{
    Empresa(1, QStringLiteral("Cantina Mapeada"));
    const auto valores = ConfigDistinta(1);
    CarregaEmpresa(1);

    EXPECT_EQ(gRazaoSocial, QStringLiteral("Cantina Mapeada"));
    for (const Destino& d : Mapeamento(*m_dm)) {
        SCOPED_TRACE(d.coluna);
        // Stops on a name that CdsConfig does not have. Without this, value() would return an
        // empty QVariant and the failure would be harder to read.
        ASSERT_TRUE(valores.contains(QLatin1String(d.coluna)));
        const QVariant esperado = valores.value(QLatin1String(d.coluna));
        const QVariant obtido = d.valor();
        // The text comparison below would accept a string field holding "1001" for an integer
        // column, so the type is checked apart: Int for integers, Double for floats and QString
        // for the rest.
        EXPECT_EQ(obtido.typeId(),
            esperado.typeId() == QMetaType::Int
                ? QMetaType::Int
                : (esperado.typeId() == QMetaType::Double ? QMetaType::Double
                                                          : QMetaType::QString));
        EXPECT_EQ(obtido.toString(), esperado.toString());
    }
}

// The comparison is exact: a lower-case t and even S, which other columns use for yes, count as
// false.
TEST_F(EmpresaTest, SaveFilesFlagIsTrueOnlyForT)
{
    Empresa(1, QStringLiteral("Cantina"));
    struct Caso {
        const char* name;
        const char* valor;
        bool esperado;
    } casos[] = {
        { "T", "T", true },
        { "S", "S", false },
        { "lower_t", "t", false },
        { "F", "F", false },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // The row of the previous case goes first, so that company 1 has a single settings row.
        Sql(QStringLiteral("delete from config"));
        ConfigDistinta(1, { { QStringLiteral("NFE_SALVAR_ARQ"), QLatin1String(c.valor) } });
        // Starts from the opposite of the expected value, so a load that leaves the field
        // untouched fails in each case.
        m_dm->sSalvaArq = !c.esperado;
        CarregaEmpresa(1);
        EXPECT_EQ(m_dm->sSalvaArq, c.esperado);
    }
}

// One day at a time is marked F and the other six S. With dia = 2 only gComissaoIntegral[2] may be
// false, so a day read from its neighbour's column is caught.
TEST_F(EmpresaTest, FullCommissionDaysAreTrueUnlessMarkedF)
{
    Empresa(1, QStringLiteral("Cantina"));
    for (int dia = 0; dia < 7; ++dia) {
        SCOPED_TRACE(kDias[dia]);
        QHash<QString, QString> fixos;
        for (int d = 0; d < 7; ++d)
            fixos.insert(
                QLatin1String(kDias[d]), d == dia ? QStringLiteral("F") : QStringLiteral("S"));
        Sql(QStringLiteral("delete from config"));
        ConfigDistinta(1, fixos);
        CarregaEmpresa(1);
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(gComissaoIntegral[d], d != dia) << kDias[d];
    }
}

// Loading a company that has no settings must clear what the previous company left behind, not
// keep it.
TEST_F(EmpresaTest, CompanyWithoutSettingsRowLoadsEmptyValues)
{
    Empresa(1, QStringLiteral("Cantina"));
    Empresa(2, QStringLiteral("Sem Config"));
    // Company 1 gets F on the seven days and T for saving files, the reverse of what company 2
    // must end with, so stale flags can't pass.
    QHash<QString, QString> fixos;
    for (const char* dia : kDias)
        fixos.insert(QLatin1String(dia), QStringLiteral("F"));
    fixos.insert(QStringLiteral("NFE_SALVAR_ARQ"), QStringLiteral("T"));
    ConfigDistinta(1, fixos);
    CarregaEmpresa(1); // every destination now holds something

    CarregaEmpresa(2);
    EXPECT_EQ(gRazaoSocial, QStringLiteral("Sem Config"));
    // Confirms that the load really ran without a settings row; otherwise the checks below would
    // prove nothing.
    EXPECT_TRUE(m_dm->CdsConfig->IsEmpty());
    for (const Destino& d : Mapeamento(*m_dm)) {
        SCOPED_TRACE(d.coluna);
        const QVariant v = d.valor();
        // Text destinations must be empty and numeric ones zero. A null and an empty QString
        // compare equal, so either is accepted.
        if (v.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString(), QString());
        else
            EXPECT_EQ(v.toDouble(), 0.0);
    }
    // The two kinds of flag fall to opposite sides when the column is empty: saving needs a T to
    // be true, while a commission day needs an F to be false.
    EXPECT_FALSE(m_dm->sSalvaArq);
    for (int d = 0; d < 7; ++d)
        EXPECT_TRUE(gComissaoIntegral[d]) << kDias[d];
}

// The load also writes to DmAcBr, which the base fixture creates. The activation code comes from
// config and lands in the module's own field as well, while the signature comes from
// dados_tecnicos, so that row must exist before the load.
TEST_F(EmpresaTest, SatKeysGoToTheFiscalComponents)
{
    Empresa(1, QStringLiteral("Cantina"));
    ConfigDistinta(1, { { QStringLiteral("COD_ATV_SAT"), QStringLiteral("ativa123") } });
    Sql(QStringLiteral("insert into dados_tecnicos (id, swh_assinatura) values (1, 'ASSINADO')"));
    CarregaEmpresa(1);
    EXPECT_EQ(DmAcBr->sCodAtivacao, QStringLiteral("ativa123"));
    EXPECT_EQ(DmAcBr->sSwHAssinatura, QStringLiteral("ASSINADO"));
}

// The CPF is used when the CNPJ is empty as well as when it is null.
TEST_F(EmpresaTest, AccountantDocumentFallsBackToCpf)
{
    Empresa(1, QStringLiteral("Cantina"));
    struct Caso {
        const char* name;
        const char* linhas; // values of the insert
        const char* esperado;
    } casos[] = {
        { "cnpj", "(1, '11222333000144', '12345678900')", "11222333000144" },
        { "empty_cnpj", "(1, '', '12345678900')", "12345678900" },
        { "null_cnpj", "(1, null, '12345678900')", "12345678900" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("delete from contador"));
        Sql(QStringLiteral("insert into contador (id, cnpj, cpf_contador) values %1")
                .arg(QLatin1String(c.linhas)));
        // The last two cases expect the same number, so without this reset the third would pass on
        // what the second left.
        m_dm->sCNPJContador.clear();
        CarregaEmpresa(1);
        EXPECT_EQ(m_dm->sCNPJContador, QLatin1String(c.esperado));
    }
}

// The company points to accountant 8, yet the load takes row 7. The test pins this down:
// idcontador plays no part in the choice.
TEST_F(EmpresaTest, AccountantIsTheFirstRowWhateverTheCompany)
{
    Empresa(1, QStringLiteral("Cantina"));
    Sql(QStringLiteral("update empresa set idcontador = 8 where id = 1"));
    Sql(QStringLiteral("insert into contador (id, cnpj) values (7, '77')"));
    Sql(QStringLiteral("insert into contador (id, cnpj) values (8, '88')"));
    CarregaEmpresa(1);
    EXPECT_EQ(m_dm->sCNPJContador, QStringLiteral("77"));
}

TEST_F(EmpresaTest, SettingsFollowTheCompanyRow)
{
    Empresa(1, QStringLiteral("Primeira"));
    Empresa(2, QStringLiteral("Segunda"));
    const auto primeira = ConfigDistinta(1);
    // Has no where clause, so it must run before the row of company 2 is inserted or it would
    // change both.
    Sql(QStringLiteral("update config set tipo_empresa = 1"));
    Sql(QStringLiteral("insert into config (id_empresa, tipo_empresa, cadastrar_cheques, blq_atv, "
                       "grade_multipla) values (2, 2, 'N', 0, 'N')"));

    // Without an id the companies are all loaded, which lets Locate move between them. Each move
    // has to bring CdsConfig to the settings of the company it lands on, here type 1 and then type
    // 2.
    ASSERT_TRUE(m_dm->Dados_Empresa());
    ASSERT_TRUE(m_dm->CdsEmpresa->Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(m_dm->CdsConfig->FieldByName(QStringLiteral("TIPO_EMPRESA"))->AsInteger(), 1);
    ASSERT_TRUE(m_dm->CdsEmpresa->Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(m_dm->CdsConfig->FieldByName(QStringLiteral("TIPO_EMPRESA"))->AsInteger(), 2);

    ASSERT_TRUE(m_dm->Dados_Empresa(1));
    EXPECT_EQ(m_dm->CdsEmpresa->RecordCount(), 1);
    EXPECT_EQ(m_dm->CdsConfig->FieldByName(QStringLiteral("ID_EMPRESA"))->AsInteger(), 1);
    // The result tells whether a row was found: company 2 has settings although company 1 is the
    // one loaded, and 3 exists in neither table.
    EXPECT_TRUE(m_dm->Dados_Config(2));
    EXPECT_FALSE(m_dm->Dados_Config(3));
    EXPECT_FALSE(m_dm->Dados_Empresa(3));
}

// Even when no company is found, CdsConfig is left open and empty, so its fields can be read or a
// row appended.
TEST_F(EmpresaTest, NoCompanyMeansFalse)
{
    EXPECT_FALSE(m_dm->Dados_Empresa());
    EXPECT_TRUE(m_dm->CdsConfig->Active());
    EXPECT_TRUE(m_dm->CdsConfig->IsEmpty());
}

TEST_F(EmpresaTest, NewCompanyBecomesCurrentBeforeItIsSaved)
{
    // A known starting id, so that the change made by Append can be seen.
    gIDEmpresa = 1;
    m_dm->Dados_Empresa();
    TClientDataSet* empresa = m_dm->CdsEmpresa.get();
    // Append runs the new-record handler, which assigns the id, sets the defaults and moves
    // gIDEmpresa to the new company while the row is still only in memory.
    empresa->Append();
    const int id = empresa->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(gIDEmpresa, id);
    EXPECT_EQ(empresa->FieldByName(QStringLiteral("COD_ASSIN"))->AsInteger(), 0);
    EXPECT_EQ(empresa->FieldByName(QStringLiteral("CRT"))->AsInteger(), 0);
    EXPECT_EQ(
        empresa->FieldByName(QStringLiteral("PERFIL_PAFECF"))->AsString(), QStringLiteral("N"));
    EXPECT_FALSE(m_dm->Dados_Config(id)); // nothing saved yet

    // Its settings row is made for it, with the defaults of a new row.
    TClientDataSet* config = m_dm->CdsConfig.get();
    // Relies on the Dados_Config call above having left the dataset open although it returned
    // false.
    config->Append();
    EXPECT_EQ(config->FieldByName(QStringLiteral("ID_EMPRESA"))->AsInteger(), id);
    struct Caso {
        const char* coluna;
        QVariant valor;
    } casos[] = {
        { "CADASTRAR_CHEQUES", QStringLiteral("N") },
        { "TELAVENDAPADRAO", 0 },
        { "TIPO_BUSCA_CLIENTE", 0 },
        { "EXIBIR", 0 },
        { "TIPO_EMPRESA", 0 },
        { "TIPODOC_PADRAO", 0 },
        { "TIPO_COMISSAO", 0 },
        { "NFE_VERSAODF", 0 },
        { "BLQ_ATV", 0 },
        { "TIPO_CALC_PERC", 1 },
        { "CONTROLAR_ESTCOMP", QStringLiteral("N") },
        { "PED_EDITAR_CLI", QStringLiteral("S") },
        { "ATUALIZAR_PRECO", QStringLiteral("S") },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        const TField* f = config->FieldByName(QLatin1String(c.coluna));
        // The null check comes first because an unset field could also read as 0 and pass for one
        // of the zero defaults.
        ASSERT_FALSE(f->IsNull());
        if (c.valor.typeId() == QMetaType::Int)
            EXPECT_EQ(f->AsInteger(), c.valor.toInt());
        else
            EXPECT_EQ(f->AsString(), c.valor.toString());
    }
    // A new row starts with F on each day, so no full commission, whereas a company with no row at
    // all loads them as true.
    for (const char* dia : kDias)
        EXPECT_EQ(config->FieldByName(QLatin1String(dia))->AsString(), QStringLiteral("F")) << dia;
    config->Cancel();
    empresa->Cancel();
}

// No company is open here, so the id can only come from gIDEmpresa.
TEST_F(EmpresaTest, NewSettingsRowWithoutCompanyRowTakesTheCurrentCompany)
{
    gIDEmpresa = 42;
    m_dm->Dados_Config(42);
    m_dm->CdsConfig->Append();
    EXPECT_EQ(m_dm->CdsConfig->FieldByName(QStringLiteral("ID_EMPRESA"))->AsInteger(), 42);
    m_dm->CdsConfig->Cancel();
}

TEST_F(EmpresaTest, NewCompanyAndItsSettingsAreSaved)
{
    m_dm->Dados_Empresa();
    m_dm->CdsEmpresa->Append();
    // The new-record handler has already put the id here, before anything is saved.
    const int id = gIDEmpresa;
    m_dm->CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))
        ->SetAsString(QStringLiteral("Nova"));
    ASSERT_TRUE(GravaDados(m_dm->CdsEmpresa.get()));
    // Points the settings dataset at the new company before the append. The company itself is
    // saved first, so its settings never refer to a missing row.
    m_dm->Dados_Config(id);
    m_dm->CdsConfig->Append();
    // GRADE_MULTIPLA is not among the defaults checked for a new row, so the test fills it in
    // before saving.
    m_dm->CdsConfig->FieldByName(QStringLiteral("GRADE_MULTIPLA"))
        ->SetAsString(QStringLiteral("N"));
    ASSERT_TRUE(GravaDados(m_dm->CdsConfig.get()));

    // Reopens from the database, so the checks see what was stored and not the rows still in
    // memory. The 1 in TIPO_CALC_PERC was set by the new-record handler alone, which shows that
    // defaults are saved too.
    ASSERT_TRUE(m_dm->Dados_Empresa(id));
    EXPECT_EQ(m_dm->CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString(),
        QStringLiteral("Nova"));
    EXPECT_EQ(m_dm->CdsConfig->FieldByName(QStringLiteral("TIPO_CALC_PERC"))->AsInteger(), 1);
}

} // namespace
