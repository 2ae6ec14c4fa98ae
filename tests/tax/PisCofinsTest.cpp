// The EFD-Contribuicoes builder on this process's copy of the template database (two
// companies): the registers are read back through the component and a whole file is
// compared with a reviewed copy.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "support/DatabaseFixture.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_PisCofins.h"
#include "tax/uRotinas_PisCofinsComum.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The builder's helpers that block C calls.
struct TSPED_PCTeste {
    static bool ST(TSPED_PC& pc, int id, int tipo) { return pc.VerificaICMSSTEntSai(id, tipo); }
    static bool IPI(TSPED_PC& pc, int id, int tipo) { return pc.VerificaIPIEntSai(id, tipo); }
    static TClientDataSet* Consolidacao(TSPED_PC& pc)
    {
        pc.CriaCdsConsolidacao();
        return pc.CdsConsolidacao.get();
    }
};

namespace {

class LegendaGravada : public TLegenda {
public:
    void SetCaption(const QString& texto) override { Textos << texto; }
    QStringList Textos;
};

class BarraGravada : public TBarraProgresso {
public:
    void SetMax(int valor) override { Maximos << valor; }
    void SetPosition(int valor) override { Posicoes << valor; }
    QList<int> Maximos;
    QList<int> Posicoes;
};

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

QString Fonte(const char* relativo)
{
    return qEnvironmentVariable("PELK_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(relativo);
}

TEST(CstPisCofins, CodesTheFileKnowsAndTheirDefault)
{
    const struct {
        const char* cst;
        int padrao;
        int esperado;
    } casos[] = {
        { "0", 50, 50 },
        { "", 50, 50 },
        { "  ", 99, 99 },
        { "00", 49, 49 },
        { "1", 50, 1 },
        { "09", 50, 9 },
        { "49", 50, 49 },
        { "56", 50, 56 },
        { "57", 50, 1 },
        { "67", 50, 1 },
        { "75", 50, 75 },
        { "98", 50, 98 },
        { "99", 50, 99 },
        { "XX", 50, 1 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(CstPisCofins(QLatin1String(c.cst), c.padrao), c.esperado);
    }
}

TEST(CstICMS, CodesOfBlockCAndTheRest)
{
    const struct {
        const char* cst;
        int esperado;
    } casos[] = {
        { "0", 0 },
        { "000", 0 },
        { "10", 10 },
        { "020", 20 },
        { "40", 40 },
        { "41", 41 },
        { "060", 60 },
        { "70", 70 },
        { "30", -1 },
        { "90", -1 },
        { "160", -1 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(CstICMS(QLatin1String(c.cst)), c.esperado);
    }
    for (const char* invalido : { "", "  ", "6O" }) {
        SCOPED_TRACE(invalido);
        EXPECT_THROW(CstICMS(QLatin1String(invalido)), EConvertError);
    }
}

TEST(CstIPI, CodesTheFileKnowsAndTheEmptyDefault)
{
    const struct {
        const char* cst;
        int padrao, esperado;
    } casos[] = {
        { "", 49, 49 },
        { " ", 99, 99 },
        { "0", 99, 0 },
        { "05", 49, 5 },
        { "06", 49, 0 },
        { "49", 99, 49 },
        { "55", 49, 55 },
        { "56", 49, 0 },
        { "99", 49, 99 },
        { "X", 49, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(CstIPI(QLatin1String(c.cst), c.padrao), c.esperado);
    }
}

class PisCofinsGeracao : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        m_empresaAnterior = gIDEmpresa;
        gIDEmpresa = 1;
        for (const char* tabela :
            { "entprod", "saiprod", "compras_itens", "compras", "pedido_itens", "pedido",
                "produtos", "contato", "classificacao", "contador", "config", "empresa" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        ExecutaArquivo(Fonte("tests/tax/data/efd_pc/dados.sql"));
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_sped = std::make_unique<TDmSPED>();
        ASSERT_TRUE(m_sped->Dados_Empresa(1));
        ASSERT_TRUE(m_sped->Dados_Contador(1));
        m_pc.sLbMensagem = &m_legenda;
        m_pc.sProgressBar1 = &m_barra;
        m_pc.sProgressBar2 = &m_barra2;
    }

    void TearDown() override
    {
        m_sped.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = m_empresaAnterior;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    void ExecutaArquivo(const QString& arquivo)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            Connection()->ExecuteDirect(
                comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    TACBrSPEDPisCofins* Sped() { return DmAcBr->ACBrSPEDPisCofins1.get(); }

    void Bloco0(int versao = 3, int sitEspecial = 5, int incidencia = 1, int aproCred = 0,
        int contrApur = 0, int escrApur = 1)
    {
        m_pc.DadosBlocoPC_0(m_sped->CdsEmpresa.get(), m_sped->CdsContabil.get(), Dia(2024, 3, 1),
            Dia(2024, 3, 31), versao, sitEspecial, 0, 0, QString(), QStringLiteral("1"), incidencia,
            aproCred, contrApur, escrApur);
    }

    template <class T> QList<const T*> Registros(const TBlocoSPED* bloco)
    {
        QList<const T*> r;
        for (const auto& reg : bloco->Registros())
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // The registers of a type under a parent, in file order.
    template <class T> static QList<const T*> Filhos(const TRegistroSPED* pai)
    {
        QList<const T*> r;
        for (const auto& reg : pai->Filhos)
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // Block C over dados.sql and blococ.sql, purchases included.
    void BlocoC(bool verificaSTIPI = false, int escrApur = 2)
    {
        ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
        m_pc.sNotasEntrada = true;
        m_pc.DadosBlocoPC_C(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1,
            escrApur, verificaSTIPI);
    }

    const epc::TRegistroC010* C010()
    {
        const auto c010 = Registros<epc::TRegistroC010>(Sped()->Bloco_C());
        return c010.isEmpty() ? nullptr : c010.last();
    }

    // The documents of block C by their number.
    const epc::TRegistroC100* C100(const char* numero)
    {
        for (const auto* r : Filhos<epc::TRegistroC100>(C010()))
            if (r->NUM_DOC == QLatin1String(numero))
                return r;
        return nullptr;
    }

    TSPED_PC m_pc;
    LegendaGravada m_legenda;
    BarraGravada m_barra;
    BarraGravada m_barra2;
    std::unique_ptr<TDmSPED> m_sped;

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    int m_empresaAnterior = 0;
};

TEST_F(PisCofinsGeracao, OpeningMapsTheSettingsWithTheirFallbacks)
{
    const struct {
        const char* nome;
        int versao, sitEspecial, incidencia, escrApur;
        epc::TACBrVersaoLeiaute codVer;
        epc::TACBrIndSitEsp indSit;
        bool comIncidencia, comRegime;
    } casos[] = {
        { "in_range", 3, 2, 2, 2, epc::vlVersao201, epc::indSitFusao, true, true },
        { "none", 0, 5, 0, 0, epc::vlVersao100, epc::indNenhum, true, true },
        { "out_of_range", 7, 9, 3, -1, epc::vlVersao100, epc::indSitAbertura, false, false },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_pc.DadosBlocoPC_0(m_sped->CdsEmpresa.get(), m_sped->CdsContabil.get(), Dia(2024, 3, 1),
            Dia(2024, 3, 31), c.versao, c.sitEspecial, 0, 1, QStringLiteral("REC1"),
            QStringLiteral("1"), c.incidencia, 1, 1, c.escrApur);
        const auto* bloco = Sped()->Bloco_0();
        const auto* r0000 = Registros<epc::TRegistro0000>(bloco).last();
        EXPECT_EQ(r0000->COD_VER, c.codVer);
        EXPECT_EQ(r0000->IND_SIT_ESP, c.indSit);
        EXPECT_EQ(r0000->TIPO_ESCRIT, epc::tpEscrRetificadora);
        EXPECT_EQ(r0000->NOME, QStringLiteral("Restaurante Teste Ltda"));
        EXPECT_EQ(r0000->CNPJ, QStringLiteral("11222333000181"));
        EXPECT_EQ(r0000->COD_MUN, 3550308);
        const auto* r0110 = Registros<epc::TRegistro0110>(bloco).last();
        EXPECT_EQ(r0110->COD_INC_TRIB.has_value(), c.comIncidencia);
        EXPECT_EQ(r0110->IND_REG_CUM.has_value(), c.comRegime);
        EXPECT_EQ(r0110->IND_APRO_CRED, epc::indMetodoDeRateioProporcional);
    }
}

TEST_F(PisCofinsGeracao, EstablishmentListsEachParticipantUnitAndItemOnce)
{
    m_pc.sNotasEntrada = true;
    Bloco0();
    const auto estab = Registros<epc::TRegistro0140>(Sped()->Bloco_0());
    ASSERT_EQ(estab.size(), 1);
    EXPECT_EQ(estab[0]->COD_EST, QStringLiteral("000001"));
    EXPECT_EQ(estab[0]->IE, QStringLiteral("110.042.490.114"));

    // Customers of authorised NF-e only (904's are denied or without status), the supplier.
    QStringList participantes;
    for (const auto* r : Filhos<TRegistro0150>(estab[0]))
        participantes << r->COD_PART;
    EXPECT_EQ(participantes, (QStringList { "C00902", "F00905" }));
    const auto* cliente = estab[0]->Registro0150().LocalizaRegistro(QStringLiteral("C00902"));
    ASSERT_TRUE(cliente);
    EXPECT_EQ(cliente->NOME, QStringLiteral("Cliente CPF"));
    EXPECT_EQ(cliente->CPF, QStringLiteral("12345678909"));
    EXPECT_TRUE(cliente->CNPJ.isEmpty());
    EXPECT_TRUE(cliente->IE.isEmpty()); // "ISENTO"
    EXPECT_EQ(cliente->ENDERECO, QStringLiteral("Rua Com Nome Comprido 123"));
    const auto* fornecedor = estab[0]->Registro0150().LocalizaRegistro(QStringLiteral("F00905"));
    ASSERT_TRUE(fornecedor);
    EXPECT_EQ(fornecedor->CNPJ, QStringLiteral("44555666000181"));

    // CX only in the denied sale; KG in a purchase and a sale; LT of the sale without
    // status; HR of the service orders sold under a coupon number. The documents' rows
    // are read without an order, so units and items are listed in no set order.
    QStringList unidades;
    for (const auto* r : Filhos<TRegistro0190>(estab[0]))
        unidades << r->UNID;
    unidades.sort();
    EXPECT_EQ(unidades, (QStringList { "HR", "KG", "LT", "UN" }));

    QStringList itens;
    for (const auto* r : Filhos<TRegistro0200>(estab[0]))
        itens << r->COD_ITEM;
    itens.sort();
    EXPECT_EQ(itens, (QStringList { "9101", "9102", "9104", "9201", "9202" }));
    // The first query that meets an item fills it: the purchase for 9102, the NF-e
    // sale (not the coupon) for 9101.
    EXPECT_EQ(estab[0]->Registro0200().LocalizaRegistro(QStringLiteral("9102"))->DESCR_ITEM,
        QStringLiteral("Carne compra"));
    EXPECT_EQ(estab[0]->Registro0200().LocalizaRegistro(QStringLiteral("9101"))->DESCR_ITEM,
        QStringLiteral("Prato feito"));
    EXPECT_EQ(
        estab[0]->Registro0200().LocalizaRegistro(QStringLiteral("9201"))->TIPO_ITEM, tiServicos);
}

TEST_F(PisCofinsGeracao, WithoutPurchasesNoSupplierNorPurchasedItem)
{
    Bloco0();
    const auto* estab = Registros<epc::TRegistro0140>(Sped()->Bloco_0()).first();
    EXPECT_FALSE(estab->Registro0150().LocalizaRegistro(QStringLiteral("F00905")));
    EXPECT_EQ(estab->Registro0200().LocalizaRegistro(QStringLiteral("9102"))->DESCR_ITEM,
        QStringLiteral("Carne venda"));
}

TEST_F(PisCofinsGeracao, PeriodWithoutServicesGivesAnEmptyBlockA)
{
    m_pc.DadosBlocoPC_A(m_sped->CdsEmpresa.get(), Dia(2024, 4, 1), Dia(2024, 4, 30), 1);
    const auto* bloco = Sped()->Bloco_A();
    ASSERT_EQ(Registros<epc::TRegistroA001>(bloco).size(), 1);
    EXPECT_EQ(Registros<epc::TRegistroA001>(bloco)[0]->IND_MOV, imSemDados);
    EXPECT_TRUE(Registros<epc::TRegistroA010>(bloco).isEmpty());
}

TEST_F(PisCofinsGeracao, ServiceOrdersWithTheirItemsAndIss)
{
    // Two equal lines of 1 x 100.00 of one service, merged into one item.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into produtos (id, descricao, unidade, codigo_ncm) values (9203, 'REVISAO', "
        "'HR', '00000000')"));
    for (int id : { 14, 15 })
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, "
                           "quantidade, valor, valor_total, desconto, cst_pis, cst_cofins) "
                           "values (%1, 10, 9203, 'Revisao', 1, 100, 100, 0, '01', '01')")
                .arg(id));
    m_pc.DadosBlocoPC_A(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1);
    const auto* bloco = Sped()->Bloco_A();
    EXPECT_EQ(Registros<epc::TRegistroA001>(bloco)[0]->IND_MOV, imComDados);
    const auto a010 = Registros<epc::TRegistroA010>(bloco);
    ASSERT_EQ(a010.size(), 1);
    EXPECT_EQ(a010[0]->CNPJ, QStringLiteral("11222333000181"));
    // The denied order 12 is counted in the progress but not listed.
    const auto a100 = Filhos<epc::TRegistroA100>(a010[0]);
    ASSERT_EQ(a100.size(), 2);
    EXPECT_EQ(m_legenda.Textos, QStringList { QStringLiteral("Registros de Saidas") });
    EXPECT_EQ(m_barra.Maximos, (QList<int> { 0, 3 }));
    EXPECT_EQ(m_barra.Posicoes, (QList<int> { 0, 1, 2, 3 }));

    const auto* doc = a100[0];
    EXPECT_EQ(doc->IND_OPER, epc::itoPrestado);
    EXPECT_EQ(doc->COD_PART, QStringLiteral("C00902"));
    EXPECT_EQ(doc->NUM_DOC, QStringLiteral("1234"));
    EXPECT_EQ(doc->CHV_NFSE, QStringLiteral("NFSE10"));
    EXPECT_EQ(doc->VL_DOC, Currency::FromInt(100));
    EXPECT_EQ(doc->VL_DESC, Currency::FromInt(5));
    // Both items' ISS, 2.50 + 2.00, in the order's ISS share 80/100.
    EXPECT_EQ(doc->VL_ISS, Currency::FromDouble(3.6));
    const auto itens = Filhos<epc::TRegistroA170>(doc);
    const struct {
        int num;
        const char* item;
        double vlItem, vlDesc, bc, pis, cofins;
        int cstPis, cstCofins;
    } esperados[] = {
        // 2 x 30 = 60 with the line's discount of 5 beside it; base 55 at 0,65 % =
        // 0,3575 -> 0,36 and at 3 % = 1,65.
        { 1, "9201", 60, 5, 55, 0.36, 1.65, 1, 1 },
        // No discount: 1 x 40; 40 at 0,65 % = 0,26, at 3 % = 1,20; CST 0 and 67.
        { 2, "9202", 40, 0, 40, 0.26, 1.2, 50, 1 },
        // 1 x 100 twice; the order gives these lines no base.
        { 3, "9203", 200, 0, 0, 0, 0, 1, 1 },
    };
    ASSERT_EQ(itens.size(), int(std::size(esperados)));
    for (int i = 0; i < int(std::size(esperados)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(itens[i]->NUM_ITEM, esperados[i].num);
        EXPECT_EQ(itens[i]->COD_ITEM, QLatin1String(esperados[i].item));
        EXPECT_EQ(itens[i]->VL_ITEM, Currency::FromDouble(esperados[i].vlItem));
        EXPECT_EQ(itens[i]->VL_DESC, Currency::FromDouble(esperados[i].vlDesc));
        EXPECT_EQ(itens[i]->VL_BC_PIS, Currency::FromDouble(esperados[i].bc));
        EXPECT_EQ(itens[i]->VL_PIS, Currency::FromDouble(esperados[i].pis));
        EXPECT_EQ(itens[i]->VL_BC_COFINS, Currency::FromDouble(esperados[i].bc));
        EXPECT_EQ(itens[i]->VL_COFINS, Currency::FromDouble(esperados[i].cofins));
        EXPECT_EQ(int(itens[i]->CST_PIS), esperados[i].cstPis);
        EXPECT_EQ(int(itens[i]->CST_COFINS), esperados[i].cstCofins);
    }
    // An order whose total is 0 keeps its items' ISS whole.
    EXPECT_EQ(a100[1]->VL_ISS, Currency::FromDouble(0.5));
}

TEST_F(PisCofinsGeracao, ReceiptsOfTheCurrentCompanyOnly)
{
    m_pc.DadosBlocoPC_1(Dia(2024, 3, 1), Dia(2024, 3, 31), 1);
    const auto* bloco = Sped()->Bloco_1();
    EXPECT_EQ(Registros<epc::TRegistro1001>(bloco)[0]->IND_MOV, imComDados);
    const auto r1900 = Registros<epc::TRegistro1900>(bloco);
    ASSERT_EQ(r1900.size(), 3);
    Currency total;
    for (const auto* r : r1900) {
        EXPECT_EQ(r->CNPJ, QStringLiteral("11222333000181"));
        total += r->VL_TOT_REC;
    }
    EXPECT_EQ(total, Currency::FromInt(10 + 30 + 5 + 8)); // not company 2's 99
    // Order 4: no NF-e status, CST 0 and 67.
    const auto* semNFe = r1900.last();
    for (const auto* r : r1900)
        if (r->CFOP == 5405)
            semNFe = r;
    EXPECT_EQ(semNFe->COD_MOD, QStringLiteral("01"));
    EXPECT_EQ(int(semNFe->CST_PIS), 50);
    EXPECT_EQ(int(semNFe->CST_COFINS), 1);
}

TEST_F(PisCofinsGeracao, DetailedAccrualLeavesBlock1WithoutData)
{
    m_pc.DadosBlocoPC_1(Dia(2024, 3, 1), Dia(2024, 3, 31), 2);
    const auto* bloco = Sped()->Bloco_1();
    EXPECT_EQ(Registros<epc::TRegistro1001>(bloco)[0]->IND_MOV, imSemDados);
    EXPECT_TRUE(Registros<epc::TRegistro1900>(bloco).isEmpty());
}

TEST_F(PisCofinsGeracao, BlocksDAndMCarryNoData)
{
    m_pc.DadosBlocoPC_D();
    m_pc.DadosBlocoPC_M();
    EXPECT_EQ(Registros<TRegistroD001>(Sped()->Bloco_D())[0]->IND_MOV, imSemDados);
    EXPECT_EQ(Registros<epc::TRegistroM001>(Sped()->Bloco_M())[0]->IND_MOV, imSemDados);
}

TEST_F(PisCofinsGeracao, BlockFFollowsTheRegime)
{
    const struct {
        const char* nome;
        int escrApur;
        TACBrIndMov indMov;
        int f010, f500, f525, f550;
    } casos[] = {
        { "cash", 0, imComDados, 1, 3, 4, 0 },
        { "consolidated_accrual", 1, imComDados, 1, 0, 0, 3 },
        { "detailed_accrual", 2, imSemDados, 0, 0, 0, 0 },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_pc.DadosBlocoPC_F(
            m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, c.escrApur);
        const auto* bloco = Sped()->Bloco_F();
        EXPECT_EQ(Registros<epc::TRegistroF001>(bloco).last()->IND_MOV, c.indMov);
        const auto f010 = Registros<epc::TRegistroF010>(bloco);
        // Each case adds to the same component: look at this case's F010 only.
        const int antes = int(f010.size()) - c.f010;
        ASSERT_GE(antes, 0);
        if (c.f010 == 0)
            continue;
        const auto* ultimo = f010.last();
        EXPECT_EQ(ultimo->CNPJ, QStringLiteral("11222333000181"));
        EXPECT_EQ(Filhos<epc::TRegistroF500>(ultimo).size(), c.f500);
        EXPECT_EQ(Filhos<epc::TRegistroF525>(ultimo).size(), c.f525);
        EXPECT_EQ(Filhos<epc::TRegistroF550>(ultimo).size(), c.f550);
    }
}

TEST_F(PisCofinsGeracao, CashReceiptsCountTheOrderWithoutValueOnlyByCst)
{
    m_pc.DadosBlocoPC_F(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 0);
    const auto* f010 = Registros<epc::TRegistroF010>(Sped()->Bloco_F()).first();
    Currency porCst, porItem;
    bool contaNaConta = false;
    for (const auto* r : Filhos<epc::TRegistroF500>(f010)) {
        porCst += r->VL_REC_CAIXA;
        EXPECT_TRUE(r->COD_MOD.isEmpty());
        if (r->COD_CTA == QLatin1String("12")) {
            contaNaConta = true;
            EXPECT_EQ(r->VL_REC_CAIXA, Currency::FromInt(10));
        }
    }
    EXPECT_TRUE(contaNaConta);
    QStringList documentos;
    for (const auto* r : Filhos<epc::TRegistroF525>(f010)) {
        porItem += r->VL_REC;
        documentos << r->NUM_DOC;
        EXPECT_EQ(r->IND_REC, epc::crItemVendido);
    }
    EXPECT_EQ(porCst, Currency::FromInt(10 + 30 + 5 + 8 + 3));
    EXPECT_EQ(porItem, Currency::FromInt(10 + 30 + 5 + 8));
    EXPECT_FALSE(documentos.contains(QStringLiteral("7")));
}

TEST_F(PisCofinsGeracao, StAndIpiOfDocumentItems)
{
    const struct {
        int id, tipo;
        bool st, ipi;
    } casos[] = {
        { 101, 1, true, false }, // base 10, CST 10
        { 102, 1, false, true }, // CST 60 with base 0; IPI
        { 103, 1, false, false }, // base 5, CST 00
        { 104, 1, true, false }, // CST 70
        { 105, 1, true, false }, // CST 60
        { 101, 0, true, false }, // entry: CST 60
        { 102, 0, false, true }, // entry: base 0; IPI
        { 999, 1, false, false }, // no items
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.tipo);
        EXPECT_EQ(TSPED_PCTeste::ST(m_pc, c.id, c.tipo), c.st);
        EXPECT_EQ(TSPED_PCTeste::IPI(m_pc, c.id, c.tipo), c.ipi);
    }
}

TEST_F(PisCofinsGeracao, ConsolidationListIsEmptiedAndRefusesADuplicateKey)
{
    TClientDataSet* cds = TSPED_PCTeste::Consolidacao(m_pc);
    EXPECT_EQ(cds->IndexName(), QStringLiteral("IDXCST"));
    // One line per situation, CFOP and rate: the same situation and CFOP at another rate
    // is another line.
    auto adiciona = [cds](const char* cst, const char* cfop, double aliq) {
        cds->Append();
        cds->FieldByName(QStringLiteral("CST"))->SetAsString(QLatin1String(cst));
        cds->FieldByName(QStringLiteral("CFOP"))->SetAsString(QLatin1String(cfop));
        cds->FieldByName(QStringLiteral("ALIQ"))->SetAsFloat(aliq);
        cds->Post();
    };
    adiciona("01", "5102", 1.65);
    adiciona("01", "5405", 1.65);
    adiciona("01", "5102", 0.65);
    EXPECT_ANY_THROW(adiciona("01", "5102", 1.65));
    cds->Cancel();
    EXPECT_EQ(TSPED_PCTeste::Consolidacao(m_pc), cds);
    EXPECT_TRUE(cds->Active());
    EXPECT_EQ(cds->RecordCount(), 0);
}

TEST_F(PisCofinsGeracao, BlockCCarriesDataOnlyForDetailedAccrual)
{
    const struct {
        const char* nome;
        int escrApur;
        TACBrIndMov indMov;
    } casos[] = {
        { "cash", 0, imSemDados },
        { "consolidated_accrual", 1, imSemDados },
        { "detailed_accrual", 2, imComDados },
    };
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = int(Registros<epc::TRegistroC010>(Sped()->Bloco_C()).size());
        m_pc.DadosBlocoPC_C(
            m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, c.escrApur, false);
        const auto* bloco = Sped()->Bloco_C();
        EXPECT_EQ(Registros<epc::TRegistroC001>(bloco).last()->IND_MOV, c.indMov);
        const auto c010 = Registros<epc::TRegistroC010>(bloco);
        EXPECT_EQ(int(c010.size()) - antes, c.indMov == imComDados ? 1 : 0);
    }
    const auto* c010 = C010();
    EXPECT_EQ(c010->CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(c010->IND_ESCRI, epc::IndEscriConsolidado);
}

TEST_F(PisCofinsGeracao, BlockCListsAuthorisedSalesAndPurchasesWithoutDeniedStatus)
{
    BlocoC();
    const struct {
        const char* numero;
        ::TACBrIndOper oper;
        TACBrEmitente emit;
        const char* part;
        const char* modelo;
        int itens;
    } casos[] = {
        // Purchases: without status (a return flag left empty counts as the company's
        // own), from a supplier, and a return.
        { "100", tpEntradaAquisicao, edEmissaoPropria, "F00905", "01", 1 },
        { "321", tpEntradaAquisicao, edTerceiros, "F00906", "55", 1 },
        { "55", tpEntradaAquisicao, edEmissaoPropria, "F00905", "01", 1 },
        // Sales authorised: not 3 (denied), 4 and 21 (no status).
        { "1", tpSaidaPrestacao, edEmissaoPropria, "C00902", "01", 1 },
        { "2", tpSaidaPrestacao, edEmissaoPropria, "C00902", "01", 1 },
        { "7", tpSaidaPrestacao, edEmissaoPropria, "C00902", "01", 1 },
        { "20", tpSaidaPrestacao, edEmissaoPropria, "C00902", "55", 2 },
        { "22", tpSaidaPrestacao, edEmissaoPropria, "C00904", "01", 1 },
        { "23", tpSaidaPrestacao, edEmissaoPropria, "C00902", "01", 2 },
    };
    QStringList numeros;
    for (const auto* r : Filhos<epc::TRegistroC100>(C010()))
        numeros << r->NUM_DOC;
    QStringList esperados;
    for (const auto& c : casos)
        esperados << QLatin1String(c.numero);
    EXPECT_EQ(numeros, esperados);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        const auto* r = C100(c.numero);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->IND_OPER, c.oper);
        EXPECT_EQ(r->IND_EMIT, c.emit);
        EXPECT_EQ(r->COD_PART, QLatin1String(c.part));
        EXPECT_EQ(r->COD_MOD, QLatin1String(c.modelo));
        EXPECT_EQ(Filhos<epc::TRegistroC170>(r).size(), c.itens);
    }
    EXPECT_EQ(m_legenda.Textos,
        (QStringList { "Registros de Entrada", "Registros de Saidas", "Consolidação de saídas",
            "Consolidação de entradas" }));
    // Documents read (denied and unstated ones too), then the products consolidated:
    // six sold (the denied sale's 9103 is not), three bought.
    EXPECT_EQ(m_barra.Maximos, (QList<int> { 0, 3, 9, 6, 3 }));
    EXPECT_EQ(m_barra.Posicoes.mid(0, 5), (QList<int> { 0, 0, 1, 2, 3 }));
}

TEST_F(PisCofinsGeracao, BlockCItemsTakeTheDocumentsIcmsShare)
{
    BlocoC();
    const auto venda = Filhos<epc::TRegistroC170>(C100("20"));
    const auto* semTotal = Filhos<epc::TRegistroC170>(C100("22"))[0];
    const auto* compra = Filhos<epc::TRegistroC170>(C100("100"))[0];
    const auto* devolucao = Filhos<epc::TRegistroC170>(C100("55"))[0];
    const struct {
        const char* nome;
        const epc::TRegistroC170* r;
        const char* num;
        const char* item;
        double vlItem, bcIcms, icms;
        int cstIcms, cstIpi, cstPis;
        const char* cfop;
    } casos[] = {
        // 2 x 30, the line's discount of 5 beside it; other charges: ICMS base 55 of 110.
        { "sale_item", venda[0], "001", "9301", 60, 30, 5.4, 0, 99, 1, "5102" },
        { "sale_st_item", venda[1], "002", "9302", 40, 0, 0, 60, 50, 49, "5405" },
        // Other charges on an order without a total: the items' ICMS whole.
        { "sale_without_total", semTotal, "001", "9301", 20, 20, 2.4, 0, 99, 1, "6102" },
        { "purchase_item", compra, "001", "9102", 200, 0, 0, 0, 49, 99, "1102" },
        { "purchase_return", devolucao, "001", "9302", 40, 0, 0, 60, 3, 98, "1411" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.r->NUM_ITEM, QLatin1String(c.num));
        EXPECT_EQ(c.r->COD_ITEM, QLatin1String(c.item));
        EXPECT_EQ(c.r->VL_ITEM, Currency::FromDouble(c.vlItem));
        EXPECT_EQ(c.r->VL_BC_ICMS, Currency::FromDouble(c.bcIcms));
        EXPECT_EQ(c.r->VL_ICMS, Currency::FromDouble(c.icms));
        EXPECT_EQ(int(c.r->CST_ICMS), c.cstIcms);
        EXPECT_EQ(int(c.r->CST_IPI), c.cstIpi);
        EXPECT_EQ(int(c.r->CST_PIS), c.cstPis);
        EXPECT_EQ(int(c.r->CST_COFINS), c.cstPis);
        EXPECT_EQ(c.r->CFOP, QLatin1String(c.cfop));
        EXPECT_EQ(c.r->IND_MOV, mfNao);
    }
    EXPECT_EQ(venda[1]->UNID, QStringLiteral("LT"));
    EXPECT_EQ(venda[1]->VL_ICMS_ST, Currency::FromInt(4));
    EXPECT_EQ(venda[1]->VL_IPI, Currency::FromInt(3));
    EXPECT_EQ(venda[0]->VL_DESC, Currency::FromInt(5));
    EXPECT_DOUBLE_EQ(venda[0]->ALIQ_PIS_PERC, 1.65);
    // What the line sold, 60 - 5 = 55, at 1,65 % = 0,9075 -> 0,91 and at 7,6 % = 4,18.
    EXPECT_EQ(venda[0]->VL_BC_PIS, Currency::FromInt(55));
    EXPECT_EQ(venda[0]->VL_PIS, Currency::FromDouble(0.91));
    EXPECT_EQ(venda[0]->VL_BC_COFINS, Currency::FromInt(55));
    EXPECT_EQ(venda[0]->VL_COFINS, Currency::FromDouble(4.18));
    // "5.10" goes by its digits.
    EXPECT_EQ(Filhos<epc::TRegistroC170>(C100("23"))[0]->CFOP, QStringLiteral("5102"));
}

// A contribution is its base at its rate as the file writes both (base to cents, rate to
// its places), rounded half away from zero to cents.
TEST(Contribuicao, IsTheBaseAtTheRateRoundedToCents)
{
    const struct {
        double base, aliquota;
        int casas;
        double esperado;
    } casos[] = {
        { 10, 1.65, 4, 0.17 }, // 0,165 -> 0,17
        { 370, 0.65, 4, 2.41 }, // 2,405 -> 2,41
        { 85, 1.65, 4, 1.40 }, // 1,4025 -> 1,40
        { 119, 7.6, 4, 9.04 }, // 9,044 -> 9,04
        { -10, 1.65, 4, -0.17 }, // a return: -0,165 -> -0,17
        { 0, 7.6, 4, 0 }, { 55, 0, 4, 0 },
        { 100, 1.23456, 4, 1.23 }, // rate written 1,2346: 1,2346 -> 1,23
        // A170's rate of two places, as the line shows it: 1.235 is 1,2350000000000001
        // in binary and is written 1,24; 1.005 is 1,00499999999999989 and is written 1,00.
        { 100, 1.235, 2, 1.24 }, { 100, 1.005, 2, 1.00 },
        { 10.004, 10, 4, 1 }, // base written 10,00: 1,00
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.base << " at " << c.aliquota);
        EXPECT_EQ(pc::Contribuicao(Currency::FromDouble(c.base), c.aliquota, c.casas),
            Currency::FromDouble(c.esperado));
    }
}

// The sales screen keeps an item's PIS and COFINS cut to cents, and older rows may keep
// other figures: the file gives each item its own base at its own rate, rounded half
// away from zero to cents, and each document the sum of its items'.
TEST_F(PisCofinsGeracao, AnItemsContributionIsItsBaseAtItsRate)
{
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    // Sale 23's second line: 10,00 at 1,65 % = 0,165, kept cut as 0,16; at 7,6 % = 0,76,
    // kept as 0.
    Connection()->ExecuteDirect(
        QStringLiteral("update pedido_itens set valor_pis = 0.16, valor_cofins = 0 where id = 24"));
    // Service order 10's first line: 55,00 at 0,65 % = 0,3575, kept cut as 0,35; at 3 % =
    // 1,65, kept as 1,60.
    Connection()->ExecuteDirect(QStringLiteral(
        "update pedido_itens set valor_pis = 0.35, valor_cofins = 1.6 where id = 10"));
    // The documents keep the sums of those figures: sale 23 0,13 + 0,16 = 0,29 and
    // 0,60 + 0 = 0,60; order 10 0,35 + 0,26 = 0,61 and 1,60 + 1,20 = 2,80.
    Connection()->ExecuteDirect(
        QStringLiteral("update pedido set valor_pis = 0.29, valor_cofins = 0.6 where id = 23"));
    Connection()->ExecuteDirect(
        QStringLiteral("update pedido set valor_pis = 0.61, valor_cofins = 2.8 where id = 10"));
    m_pc.sNotasEntrada = true;
    m_pc.DadosBlocoPC_C(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2, false);
    m_pc.DadosBlocoPC_A(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1);

    const auto venda = Filhos<epc::TRegistroC170>(C100("23"));
    ASSERT_EQ(venda.size(), 2);
    EXPECT_EQ(venda[1]->VL_BC_PIS, Currency::FromInt(10));
    EXPECT_EQ(venda[1]->VL_PIS, Currency::FromDouble(0.17));
    EXPECT_EQ(venda[1]->VL_COFINS, Currency::FromDouble(0.76));
    // The document declares what its items do: 0,13 + 0,17 = 0,30 and 0,60 + 0,76 = 1,36.
    EXPECT_EQ(C100("23")->VL_PIS, Currency::FromDouble(0.30));
    EXPECT_EQ(C100("23")->VL_COFINS, Currency::FromDouble(1.36));
    const auto a100
        = Filhos<epc::TRegistroA100>(Registros<epc::TRegistroA010>(Sped()->Bloco_A())[0]);
    ASSERT_FALSE(a100.isEmpty());
    const auto servico = Filhos<epc::TRegistroA170>(a100[0]);
    ASSERT_FALSE(servico.isEmpty());
    EXPECT_EQ(servico[0]->VL_BC_PIS, Currency::FromInt(55));
    EXPECT_EQ(servico[0]->VL_PIS, Currency::FromDouble(0.36));
    EXPECT_EQ(servico[0]->VL_COFINS, Currency::FromDouble(1.65));
    // 0,36 + 0,26 = 0,62 and 1,65 + 1,20 = 2,85.
    EXPECT_EQ(a100[0]->VL_PIS, Currency::FromDouble(0.62));
    EXPECT_EQ(a100[0]->VL_COFINS, Currency::FromDouble(2.85));
}

TEST_F(PisCofinsGeracao, BlockCKeepsStAndIpiThatTheItemRowsConfirm)
{
    const struct {
        const char* nome;
        bool verifica;
        const char* numero;
        double vlDoc, bcSt, st, ipi;
    } casos[] = {
        { "unchecked", false, "20", 107, 20, 4, 3 },
        // No saiprod rows for sale 20: its ST and IPI leave the document.
        { "checked_without_rows", true, "20", 103, 0, 0, 0 },
        { "checked_with_rows", true, "22", -1, 10, 1.8, 1 },
        { "purchase_checked_without_rows", true, "321", 110, 0, 0, 0 },
    };
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    m_pc.sNotasEntrada = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        m_pc.DadosBlocoPC_C(
            m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2, c.verifica);
        const auto* r = C100(c.numero);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->VL_DOC, Currency::FromDouble(c.vlDoc));
        EXPECT_EQ(r->VL_BC_ICMS_ST, Currency::FromDouble(c.bcSt));
        EXPECT_EQ(r->VL_ICMS_ST, Currency::FromDouble(c.st));
        EXPECT_EQ(r->VL_IPI, Currency::FromDouble(c.ipi));
    }
}

TEST_F(PisCofinsGeracao, SalesConsolidateBySituationAndCfopDigits)
{
    BlocoC();
    QMap<QString, const epc::TRegistroC180*> c180;
    for (const auto* r : Filhos<epc::TRegistroC180>(C010()))
        c180.insert(r->COD_ITEM, r);
    // Sales without NF-e status are consolidated too; the denied one (9103) and coupons
    // are not.
    EXPECT_EQ(c180.keys(), (QStringList { "9101", "9102", "9104", "9301", "9302", "9303" }));
    // 2 x 30 (its discount of 5 in C181/C185), 1 x 30 and 1 x 20.
    EXPECT_EQ(c180["9301"]->VL_TOT_ITEM, Currency::FromInt(60 + 30 + 20));
    EXPECT_EQ(c180["9301"]->COD_NCM, QStringLiteral("10063021"));
    EXPECT_EQ(c180["9301"]->DT_DOC_INI, Dia(2024, 3, 1));

    const struct {
        const char* item;
        int cstPis, cstCofins, cfop;
        double vlItem, vlDesc, vlBc, aliqPis, vlPis, aliqCofins, vlCofins;
    } casos[] = {
        // Sales 20 and 21 in one line: 2 x 30 + 1 x 30 = 90, less 5 = 85; 85 x 1,65 % =
        // 1,4025 -> 1,40 and 85 x 7,6 % = 6,46. Sale 22 under another CFOP: 20 x 1,65 % =
        // 0,33, 20 x 7,6 % = 1,52.
        { "9301", 1, 1, 5102, 90, 5, 85, 1.65, 1.40, 7.6, 6.46 },
        { "9301", 1, 1, 6102, 20, 0, 20, 1.65, 0.33, 7.6, 1.52 },
        // Without situation; 0 and 67.
        { "9302", 50, 50, 5405, 40, 0, 40, 0, 0, 0, 0 },
        { "9104", 50, 1, 5405, 8, 0, 8, 0, 0, 0, 0 },
        // "5.10" and "5102" at two rates: one line per rate, the lower first. 2 x 10 at
        // 0,65 % = 0,13 and 3 % = 0,60; 1 x 10 at 1,65 % = 0,165 -> 0,17 and 7,6 % = 0,76.
        { "9303", 1, 1, 5102, 20, 0, 20, 0.65, 0.13, 3, 0.60 },
        { "9303", 1, 1, 5102, 10, 0, 10, 1.65, 0.17, 7.6, 0.76 },
    };
    QMap<QString, int> usados;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.item) + "/" + std::to_string(c.cfop));
        const int i = usados[QLatin1String(c.item)]++;
        const auto c181 = Filhos<epc::TRegistroC181>(c180[QLatin1String(c.item)]);
        const auto c185 = Filhos<epc::TRegistroC185>(c180[QLatin1String(c.item)]);
        ASSERT_GT(c181.size(), i);
        ASSERT_EQ(c185.size(), c181.size());
        EXPECT_EQ(int(c181[i]->CST_PIS), c.cstPis);
        EXPECT_EQ(c181[i]->CFOP, c.cfop);
        EXPECT_EQ(c181[i]->VL_ITEM, Currency::FromDouble(c.vlItem));
        EXPECT_EQ(c181[i]->VL_BC_PIS, Currency::FromDouble(c.vlBc));
        EXPECT_EQ(c181[i]->VL_DESC, Currency::FromDouble(c.vlDesc));
        EXPECT_DOUBLE_EQ(c181[i]->ALIQ_PIS, c.aliqPis);
        EXPECT_EQ(c181[i]->VL_PIS, Currency::FromDouble(c.vlPis));
        EXPECT_EQ(int(c185[i]->CST_COFINS), c.cstCofins);
        EXPECT_EQ(c185[i]->CFOP, c.cfop);
        EXPECT_EQ(c185[i]->VL_ITEM, Currency::FromDouble(c.vlItem));
        EXPECT_EQ(c185[i]->VL_DESC, Currency::FromDouble(c.vlDesc));
        EXPECT_EQ(c185[i]->VL_BC_COFINS, Currency::FromDouble(c.vlBc));
        EXPECT_DOUBLE_EQ(c185[i]->ALIQ_COFINS, c.aliqCofins);
        EXPECT_EQ(c185[i]->VL_COFINS, Currency::FromDouble(c.vlCofins));
    }
    for (auto it = usados.cbegin(); it != usados.cend(); ++it)
        EXPECT_EQ(Filhos<epc::TRegistroC181>(c180[it.key()]).size(), it.value())
            << it.key().toStdString();
}

TEST_F(PisCofinsGeracao, PurchasesConsolidatePerSupplier)
{
    BlocoC();
    const auto c190 = Filhos<epc::TRegistroC190>(C010());
    QStringList itens;
    for (const auto* r : c190)
        itens << r->COD_ITEM;
    EXPECT_EQ(itens, (QStringList { "9102", "9301", "9302" }));
    const auto c191 = Filhos<epc::TRegistroC191>(c190[1]);
    const auto c195 = Filhos<epc::TRegistroC195>(c190[1]);
    ASSERT_EQ(c191.size(), 1);
    ASSERT_EQ(c195.size(), 1);
    // 10 x 12 = 120, the line's discount of 1 beside it in C191/C195.
    EXPECT_EQ(c190[1]->VL_TOT_ITEM, Currency::FromInt(120));
    EXPECT_EQ(c190[1]->DT_REF_FIN, Dia(2024, 3, 31));
    EXPECT_EQ(c191[0]->CNPJ_CPF_PART, QStringLiteral("22333444000181"));
    EXPECT_EQ(int(c191[0]->CST_PIS), 50);
    EXPECT_EQ(c191[0]->CFOP, 1102);
    EXPECT_EQ(c191[0]->VL_ITEM, Currency::FromInt(120));
    EXPECT_EQ(c191[0]->VL_DESC, Currency::FromInt(1));
    // Base 120 - 1 = 119: 119 x 1,65 % = 1,9635 -> 1,96 and 119 x 7,6 % = 9,044 -> 9,04.
    EXPECT_EQ(c191[0]->VL_BC_PIS, Currency::FromInt(119));
    EXPECT_EQ(c191[0]->VL_PIS, Currency::FromDouble(1.96));
    EXPECT_EQ(c195[0]->VL_ITEM, Currency::FromInt(120));
    EXPECT_EQ(c195[0]->VL_DESC, Currency::FromInt(1));
    EXPECT_EQ(c195[0]->VL_BC_COFINS, Currency::FromInt(119));
    EXPECT_EQ(c195[0]->VL_COFINS, Currency::FromDouble(9.04));
    EXPECT_DOUBLE_EQ(c195[0]->ALIQ_COFINS, 7.6);
    // Without a situation a purchase line counts as 50; without a discount it is worth
    // its 10 x 20.
    EXPECT_EQ(int(Filhos<epc::TRegistroC191>(c190[0])[0]->CST_PIS), 50);
    EXPECT_EQ(c190[0]->VL_TOT_ITEM, Currency::FromInt(200));
    EXPECT_EQ(Filhos<epc::TRegistroC191>(c190[0])[0]->VL_ITEM, Currency::FromInt(200));
    EXPECT_EQ(Filhos<epc::TRegistroC195>(c190[0])[0]->VL_BC_COFINS, Currency::FromInt(200));
    EXPECT_EQ(int(Filhos<epc::TRegistroC195>(c190[2])[0]->CST_COFINS), 98);
}

TEST_F(PisCofinsGeracao, CouponTaxesCoverTheSameDeliveredOrders)
{
    // A coupon sale whose NFC-e was denied is no sale.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, data_entrega, coo, status_nfe, cancelado, valor_total) values (27, 902, 1, "
        "1, 1, '2024-03-15', '2024-03-15', 79, '302', 'N', 7)"));
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
        "valor_total, cfop) values (30, 27, 9302, 'Refri', 1, 7, 7, '5102')"));
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    // Order 25's coffee sold with a discount of 2, at 1,65 % and 7,6 %.
    Connection()->ExecuteDirect(QStringLiteral("update pedido_itens set desconto = 2, "
                                               "valor_total = 10, aliq_pis = 1.65, "
                                               "aliq_cofins = 7.6 where id = 26"));
    m_pc.sNotasEntrada = true;
    m_pc.DadosBlocoPC_C(m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2, false);
    const auto c490 = Filhos<epc::TRegistroC490>(C010());
    ASSERT_EQ(c490.size(), 1);
    EXPECT_EQ(c490[0]->COD_MOD, QStringLiteral("2D"));
    EXPECT_EQ(c490[0]->DT_DOC_INI, Dia(2024, 3, 1));
    const auto c491 = Filhos<epc::TRegistroC491>(c490[0]);
    const auto c495 = Filhos<epc::TRegistroC495>(c490[0]);
    // Order 25 (ordered in February) is in both; order 26 (delivered in April) in none.
    // C491 and C495 have no discount field: a line is worth what it sold and that is its
    // base. Order 25: 3 x 4 = 12 less 2 = 10; 10 x 1,65 % = 0,165 -> 0,17 and 10 x
    // 7,6 % = 0,76.
    const struct {
        const char* item;
        double valor, aliqPis, pis, aliqCofins, cofins;
    } casos[] = { { "9101", 10, 0, 0, 0, 0 }, { "9304", 10, 1.65, 0.17, 7.6, 0.76 } };
    ASSERT_EQ(c491.size(), std::size(casos));
    ASSERT_EQ(c495.size(), std::size(casos));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].item);
        EXPECT_EQ(c491[i]->COD_ITEM, QLatin1String(casos[i].item));
        EXPECT_EQ(c495[i]->COD_ITEM, QLatin1String(casos[i].item));
        EXPECT_EQ(c491[i]->VL_ITEM, Currency::FromDouble(casos[i].valor));
        EXPECT_EQ(c491[i]->VL_BC_PIS, Currency::FromDouble(casos[i].valor));
        EXPECT_DOUBLE_EQ(c491[i]->ALIQ_PIS, casos[i].aliqPis);
        EXPECT_EQ(c491[i]->VL_PIS, Currency::FromDouble(casos[i].pis));
        EXPECT_EQ(c495[i]->VL_ITEM, Currency::FromDouble(casos[i].valor));
        EXPECT_EQ(c495[i]->VL_BC_COFINS, Currency::FromDouble(casos[i].valor));
        EXPECT_DOUBLE_EQ(c495[i]->ALIQ_COFINS, casos[i].aliqCofins);
        EXPECT_EQ(c495[i]->VL_COFINS, Currency::FromDouble(casos[i].cofins));
        EXPECT_EQ(int(c491[i]->CST_PIS), 99);
        EXPECT_EQ(int(c495[i]->CST_COFINS), 50);
        EXPECT_EQ(c491[i]->CFOP, 5102);
    }
    EXPECT_EQ(m_barra2.Posicoes, (QList<int> { 25, 29, 30 }));
}

TEST_F(PisCofinsGeracao, AnItemWithoutIcmsSituationEndsBlockC)
{
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    Connection()->ExecuteDirect(QStringLiteral("update pedido_itens set cst = null where id = 21"));
    EXPECT_THROW(m_pc.DadosBlocoPC_C(
                     m_sped->CdsEmpresa.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2, false),
        EConvertError);
    const auto* bloco = Sped()->Bloco_C();
    EXPECT_EQ(Registros<epc::TRegistroC001>(bloco).size(), 1);
    EXPECT_TRUE(Filhos<epc::TRegistroC180>(C010()).isEmpty());
}

// Per register, one character per field from REG on: the decimals of a number with
// decimals, "n" for a number without (digits or empty), "-" for a text. The published
// field lists; F010, F500, F525, F550 and 1900 are not among them and follow the
// fields the component writes.
const QMap<QString, QString>& Formas()
{
    static const QMap<QString, QString> formas {
        { "0000", "-nnn-nn-n-n-nn" },
        { "0001", "-n" },
        { "0100", "--n-nn-------n" },
        { "0110", "-nnnn" },
        { "0140", "---n--n--" },
        { "0150", "---nnn-n-----" },
        { "0190", "---" },
        { "0200", "------n--nn2" },
        { "0990", "-n" },
        { "A001", "--" },
        { "A010", "-n" },
        { "A100", "----n----nn2-22222222" },
        { "A170", "-n--22--n222n222--" },
        { "A990", "-n" },
        { "C001", "--" },
        { "C010", "-n-" },
        { "C100", "-----n-nnnn2-222-222222222222" },
        { "C170", "-n--5-22-nn-222222---222n24342n24342-" },
        { "C180", "--nn---2" },
        { "C181", "-nn2224342-" },
        { "C185", "-nn2224342-" },
        { "C190", "--nn---2" },
        { "C191", "--nn2224342-" },
        { "C195", "--nn2224342-" },
        { "C490", "-nn-" },
        { "C491", "--nn224342-" },
        { "C495", "--nn224342-" },
        { "C990", "-n" },
        { "D001", "--" },
        { "D990", "-n" },
        { "F001", "--" },
        { "F010", "-n" },
        { "F500", "-2n2242n2242-n--" },
        { "F525", "-2-n--2nn--" },
        { "F550", "-2n2242n2242-n--" },
        { "F990", "-n" },
        { "I001", "--" },
        { "I990", "-n" },
        { "M001", "--" },
        { "M990", "-n" },
        { "P001", "--" },
        { "P990", "-n" },
        { "1001", "-n" },
        { "1900", "-n---n2nnnn--" },
        { "1990", "-n" },
        { "9001", "-n" },
        { "9900", "--n" },
        { "9990", "-n" },
        { "9999", "-n" },
    };
    return formas;
}

// Every line of a written file against its register's field list, and the closing
// counts (x990, 9900, 9999) against a recount.
void ConfereEstrutura(const QList<QByteArray>& linhas)
{
    QMap<QString, int> porTipo;
    QMap<QChar, int> porBloco;
    int total = 0;
    for (const QByteArray& l : linhas) {
        if (l.isEmpty())
            continue;
        ++total;
        EXPECT_TRUE(l.endsWith("|\r")) << l.constData();
        const QStringList campos = QString::fromLatin1(l.trimmed()).split(u'|');
        ASSERT_GE(campos.size(), 3) << l.constData();
        const QString reg = campos[1];
        ++porTipo[reg];
        ++porBloco[reg.at(0)];
        const auto forma = Formas().constFind(reg);
        ASSERT_NE(forma, Formas().constEnd()) << l.constData();
        // "|REG|...|": an empty first and last piece around the fields.
        ASSERT_EQ(campos.size() - 2, forma->size()) << l.constData();
        for (int i = 1; i < forma->size(); ++i) {
            const QString& c = campos[i + 1];
            const QChar f = forma->at(i);
            if (f == u'-')
                continue;
            const QRegularExpression numero(f == u'n'
                    ? QStringLiteral("^\\d*$")
                    : QStringLiteral("^-?\\d+,\\d{%1}$").arg(f.digitValue()));
            EXPECT_TRUE(numero.match(c).hasMatch())
                << reg.toStdString() << " field " << i + 1 << ": " << c.toStdString();
        }
    }
    for (const QByteArray& l : linhas) {
        const QStringList c = QString::fromLatin1(l.trimmed()).split(QLatin1Char('|'));
        if (c.size() < 3)
            continue;
        if (c[1].endsWith(QLatin1String("990"))) {
            EXPECT_EQ(c[2].toInt(), porBloco[c[1].at(0)]) << c[1].toStdString();
        } else if (c[1] == QLatin1String("9900")) {
            EXPECT_EQ(c[3].toInt(), porTipo[c[2]]) << c[2].toStdString();
        } else if (c[1] == QLatin1String("9999")) {
            EXPECT_EQ(c[2].toInt(), total);
        }
    }
}

struct CasoArquivo {
    const char* nome;
    int escrApur;
    bool blocoC; // blococ.sql on top of dados.sql
    const char* esperado;
};

class PisCofinsArquivo : public PisCofinsGeracao, public testing::WithParamInterface<CasoArquivo> {
protected:
    // The whole generation, in the caller's order, into a new file; its lines.
    QList<QByteArray> Gera(int escrApur, bool verificaSTIPI)
    {
        TACBrSPEDPisCofins* sped = Sped();
        sped->SetPath(m_saida.path());
        sped->SetArquivo(QStringLiteral("PISCOFINS.txt"));
        sped->SetDelimitador(QStringLiteral("|"));
        sped->SetTrimString(true);
        sped->SetDT_INI(Dia(2024, 3, 1));
        sped->SetDT_FIN(Dia(2024, 3, 31));
        sped->IniciaGeracao();
        m_pc.sNotasEntrada = true;
        Bloco0(3, 5, 1, 0, 0, escrApur);
        auto* empresas = m_sped->CdsEmpresa.get();
        m_pc.DadosBlocoPC_A(empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1);
        m_pc.DadosBlocoPC_C(
            empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1, escrApur, verificaSTIPI);
        m_pc.DadosBlocoPC_D();
        m_pc.DadosBlocoPC_F(empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1, escrApur);
        m_pc.DadosBlocoPC_M();
        m_pc.DadosBlocoPC_1(Dia(2024, 3, 1), Dia(2024, 3, 31), escrApur);
        m_pc.DadosBlocoPC_9();
        QFile f(m_saida.filePath(QStringLiteral("PISCOFINS.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().split('\n');
    }

    QTemporaryDir m_saida;
};

// A whole generation against a copy reviewed field by field against the layout.
TEST_P(PisCofinsArquivo, MatchesTheReviewedCopy)
{
    const CasoArquivo& caso = GetParam();
    if (caso.blocoC)
        ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    const QList<QByteArray> obtidas = Gera(caso.escrApur, true);
    ASSERT_FALSE(obtidas.isEmpty());
    QFile g(Fonte("tests/tax/data/efd_pc/") + QLatin1String(caso.esperado));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QList<QByteArray> esperadas = g.readAll().split('\n');
    for (int i = 0; i < std::min(obtidas.size(), esperadas.size()); ++i)
        EXPECT_EQ(obtidas[i].trimmed().toStdString(), esperadas[i].trimmed().toStdString())
            << "line " << i + 1;
    EXPECT_EQ(obtidas.size(), esperadas.size());
    ConfereEstrutura(obtidas);
}

// A number of the file as a whole count of its last place: "1234,56" is 123456 with 2
// places.
struct NumeroDoArquivo {
    qint64 unidades = 0;
    int casas = 0;
};

NumeroDoArquivo LeNumero(const QString& texto)
{
    NumeroDoArquivo n;
    const qsizetype virgula = texto.indexOf(u',');
    n.casas = virgula < 0 ? 0 : int(texto.size() - virgula - 1);
    n.unidades = QString(texto).remove(u',').toLongLong();
    return n;
}

// Where a line keeps a contribution, by the field numbers of the published layout (REG is
// field 1): its value and discount (0 where the register has none), its base, its rate
// and its tax. F500 and F550 are not among the published lists and go by the fields the
// component writes.
struct CamposDoTributo {
    int valor, desconto, base, aliquota, tributo;
};

const QMap<QString, QList<CamposDoTributo>>& CamposDosTributos()
{
    static const QMap<QString, QList<CamposDoTributo>> campos {
        { "A170", { { 5, 6, 10, 11, 12 }, { 5, 6, 14, 15, 16 } } },
        { "C170", { { 7, 8, 26, 27, 30 }, { 7, 8, 32, 33, 36 } } },
        { "C181", { { 4, 5, 6, 7, 10 } } },
        { "C185", { { 4, 5, 6, 7, 10 } } },
        { "C191", { { 5, 6, 7, 8, 11 } } },
        { "C195", { { 5, 6, 7, 8, 11 } } },
        { "C491", { { 5, 0, 6, 7, 10 } } },
        { "C495", { { 5, 0, 6, 7, 10 } } },
        { "F500", { { 0, 0, 5, 6, 7 }, { 0, 0, 10, 11, 12 } } },
        { "F550", { { 0, 0, 5, 6, 7 }, { 0, 0, 10, 11, 12 } } },
    };
    return campos;
}

// Every line of a written file that has a base and a rate: its tax is the base at the
// rate, rounded half away from zero to cents, worked here in whole numbers; a base it
// declares is its value less its discount. A document's PIS and COFINS (A100, C100) are
// the sums of its items'. Gives the registers met with a rate above 0.
QSet<QString> ConfereTributos(const QList<QByteArray>& linhas)
{
    QSet<QString> tributados;
    // The open document: its line, its PIS and COFINS and what its items add up to.
    QString documento;
    qint64 pisDoc = 0, cofinsDoc = 0, pisItens = 0, cofinsItens = 0;
    auto fechaDocumento = [&]() {
        if (documento.isEmpty())
            return;
        EXPECT_EQ(pisItens, pisDoc) << documento.toStdString();
        EXPECT_EQ(cofinsItens, cofinsDoc) << documento.toStdString();
        documento.clear();
    };
    for (const QByteArray& bruta : linhas) {
        const QString linha = QString::fromLatin1(bruta.trimmed());
        const QStringList c = linha.split(u'|');
        if (c.size() < 3)
            continue;
        const QString& reg = c[1];
        if (reg == QLatin1String("A100") || reg == QLatin1String("C100")) {
            fechaDocumento();
            documento = linha;
            // A100: VL_PIS 16, VL_COFINS 18; C100: VL_PIS 26, VL_COFINS 27.
            const bool a = reg == QLatin1String("A100");
            pisDoc = LeNumero(c.value(a ? 16 : 26)).unidades;
            cofinsDoc = LeNumero(c.value(a ? 18 : 27)).unidades;
            pisItens = cofinsItens = 0;
        } else if (reg != QLatin1String("A170") && reg != QLatin1String("C170"))
            fechaDocumento();
        const auto campos = CamposDosTributos().constFind(reg);
        if (campos == CamposDosTributos().constEnd())
            continue;
        for (int t = 0; t < campos->size(); ++t) {
            const CamposDoTributo& f = campos->at(t);
            const NumeroDoArquivo base = LeNumero(c.value(f.base));
            const NumeroDoArquivo aliquota = LeNumero(c.value(f.aliquota));
            const NumeroDoArquivo tributo = LeNumero(c.value(f.tributo));
            EXPECT_EQ(base.casas, 2) << linha.toStdString();
            EXPECT_EQ(tributo.casas, 2) << linha.toStdString();
            // cents x (rate x 10^casas) / (10^casas x 100), half away from zero.
            qint64 divisor = 100;
            for (int i = 0; i < aliquota.casas; ++i)
                divisor *= 10;
            const qint64 produto = base.unidades * aliquota.unidades;
            const qint64 esperado
                = (produto < 0 ? -1 : 1) * ((std::llabs(produto) + divisor / 2) / divisor);
            EXPECT_EQ(tributo.unidades, esperado)
                << linha.toStdString() << " (tax field " << f.tributo << ")";
            if (f.valor > 0 && base.unidades != 0) {
                const qint64 desconto = f.desconto > 0 ? LeNumero(c.value(f.desconto)).unidades : 0;
                EXPECT_EQ(base.unidades, LeNumero(c.value(f.valor)).unidades - desconto)
                    << linha.toStdString() << " (base field " << f.base << ")";
            }
            if (aliquota.unidades > 0)
                tributados.insert(reg);
            if (reg == QLatin1String("A170") || reg == QLatin1String("C170"))
                (t == 0 ? pisItens : cofinsItens) += tributo.unidades;
        }
    }
    fechaDocumento();
    return tributados;
}

// Every line of the whole file that has a base and a rate has the tax of that base at
// that rate and a base that is its value less its discount; every document's tax is
// its items'. The lines with a rate above 0 are there to be checked.
TEST_P(PisCofinsArquivo, EveryContributionIsItsBaseAtItsRate)
{
    const CasoArquivo& caso = GetParam();
    if (caso.blocoC)
        ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    const QList<QByteArray> linhas = Gera(caso.escrApur, true);
    ASSERT_FALSE(linhas.isEmpty());
    QSet<QString> esperados { QStringLiteral("A170") };
    if (caso.blocoC)
        esperados += QSet<QString> { QStringLiteral("C170"), QStringLiteral("C181"),
            QStringLiteral("C185"), QStringLiteral("C191"), QStringLiteral("C195") };
    EXPECT_EQ(ConfereTributos(linhas), esperados);
}

INSTANTIATE_TEST_SUITE_P(Regimes, PisCofinsArquivo,
    testing::Values(CasoArquivo { "cash", 0, false, "arquivo.txt" },
        CasoArquivo { "detailed_accrual", 2, true, "arquivo_detalhado.txt" }),
    [](const testing::TestParamInfo<CasoArquivo>& info) { return std::string(info.param.nome); });

using PisCofinsIdentificadores = PisCofinsArquivo;

// A participant's CNPJ or an item's CFOP that is not one stops the file: the message names
// the register, the participant or document, the field and the value; no file is left.
TEST_F(PisCofinsIdentificadores, AnInvalidCnpjOrCfopStopsTheFile)
{
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    const struct {
        const char* nome;
        const char* estraga;
        const char* desfaz;
        const char* mensagem;
    } casos[] = {
        { "customer_cnpj_of_12_digits",
            "update contato set cnpj_cpf = '112223330001' where id = 904",
            "update contato set cnpj_cpf = '12345678000195' where id = 904",
            "Arquivo não gerado. Registro 0150 (participante C00904 - Cliente Doze), campo CNPJ "
            "\"112223330001\": CNPJ inválido: deve ter 14 dígitos" },
        { "supplier_cnpj_wrong_digits",
            "update contato set cnpj_cpf = '44.555.666/0001-99' where id = 905",
            "update contato set cnpj_cpf = '44.555.666/0001-81' where id = 905",
            "Arquivo não gerado. Registro 0150 (participante F00905 - Fornecedor), campo CNPJ "
            "\"44555666000199\": CNPJ inválido: dígito verificador não confere" },
        { "item_cfop_cut_to_3_digits", "update pedido_itens set cfop = '5.10' where id = 24",
            "update pedido_itens set cfop = '5102' where id = 24",
            "Arquivo não gerado. Registro C170 (documento modelo 01 nº 23), campo CFOP \"510\": "
            "CFOP inválido: deve ter 4 dígitos" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Connection()->ExecuteDirect(QLatin1String(c.estraga));
        QString mensagem;
        try {
            Gera(2, true);
        } catch (const Exception& e) {
            mensagem = e.Message();
        }
        Connection()->ExecuteDirect(QLatin1String(c.desfaz));
        EXPECT_EQ(mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_FALSE(QFile::exists(m_saida.filePath(QStringLiteral("PISCOFINS.txt"))));
        EXPECT_FALSE(QFile::exists(m_saida.filePath(QStringLiteral("PISCOFINS.txt.tmp"))));
    }
    // Put right, the same data gives the file.
    EXPECT_FALSE(Gera(2, true).isEmpty());
}

class PisCofinsArquivoDemo : public PisCofinsArquivo {
protected:
    void SetUp() override
    {
        PisCofinsArquivo::SetUp();
        for (const char* tabela :
            { "pedido_itens", "pedido", "compras_itens", "compras", "produtos", "contato",
                "contador", "config", "estoque", "grupo", "ncm", "mesas", "empresa" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        QFile f(Fonte("db/demo/10-demo.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString texto = QString::fromUtf8(f.readAll());
        texto.remove(QRegularExpression(
            QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
        for (const QString& comando : texto.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
            QString c = comando.trimmed();
            if (c.endsWith(QLatin1Char(';')))
                c.chop(1);
            if (!c.isEmpty())
                Connection()->ExecuteDirect(c);
        }
        ASSERT_TRUE(m_sped->Dados_Empresa(1));
        m_sped->Dados_Contador(1);
    }
};

// The demo database of a fresh installation (a company and its products, no
// documents) gives a file that keeps the field lists, under each regime.
TEST_F(PisCofinsArquivoDemo, TheDemoDatabaseGivesAWellFormedFile)
{
    // No accountant yet: 0100 cannot be filled, so no file is written.
    try {
        Gera(0, true);
        ADD_FAILURE() << "a file without its accountant";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("Cadastre o contador da empresa (nome, CPF e CRC) antes de gerar o "
                           "arquivo da EFD-Contribuições."));
    }
    EXPECT_FALSE(QFile::exists(m_saida.filePath(QStringLiteral("PISCOFINS.txt"))));

    Connection()->ExecuteDirect(QStringLiteral(
        "insert into contador (id, contabilidade, cpf_contador, crc_contador, cep, endereco, "
        "end_num, bairro, fone, email, cod_municipio) values (1, 'Escritorio Contabil', "
        "'98765432100', '1SP123456', '01001-000', 'Rua Direita', '10', 'Centro', "
        "'(11) 2222-1111', 'cont@esc.com', '3550308')"));
    ASSERT_TRUE(m_sped->Dados_Contador(1));
    for (const int escrApur : { 0, 1, 2 }) {
        SCOPED_TRACE(escrApur);
        const QList<QByteArray> linhas = Gera(escrApur, true);
        ASSERT_FALSE(linhas.isEmpty());
        ConfereEstrutura(linhas);
        // Whatever the demo data holds, each tax follows its base and rate.
        ConfereTributos(linhas);
        EXPECT_TRUE(linhas[0].startsWith("|0000|004|0||"));
        EXPECT_TRUE(linhas.value(2).startsWith("|0100|Escritorio Contabil|98765432100|1SP123456|"))
            << linhas.value(2).constData();
        const auto estab = std::find_if(linhas.begin(), linhas.end(),
            [](const QByteArray& l) { return l.startsWith("|0140|"); });
        ASSERT_NE(estab, linhas.end());
        EXPECT_TRUE(estab->startsWith("|0140|000001|RESTAURANTE DEMONSTRA\xc7\xc3O LTDA|"))
            << estab->constData();
    }
}

// Units that only the coupons' products carry come after the documents' units, in the
// order the database sorts them: by their bytes in Windows-1252 ("\x8a" for Š before
// "\xc7" for Ç, though Unicode puts Ç first), a shorter one before a longer one it
// begins.
TEST_F(PisCofinsGeracao, CouponOnlyUnitsFollowInTheDatabasesOrder)
{
    const struct {
        int id;
        const char* unidade;
    } produtos[] = {
        { 9301, "\xc3\x87X" }, // ÇX
        { 9302, "m2" },
        { 9303,
            "\xc5\xa0"
            "C" }, // ŠC
        { 9304, "M2" },
        { 9305, "A" },
        { 9306, "M" },
    };
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, data_entrega, coo, cancelado, valor_total) values (30, 902, 1, 1, 1, "
        "'2024-03-18', '2024-03-18', 77, 'N', 60)"));
    for (const auto& p : produtos) {
        Connection()->ExecuteDirect(
            QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm) values "
                           "(%1, 'PRODUTO %1', '%2', '21069090')")
                .arg(p.id)
                .arg(QString::fromUtf8(p.unidade)));
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, "
                           "quantidade, valor, valor_total) values (%1, 30, %1, 'Item', 1, 10, 10)")
                .arg(p.id));
    }
    m_pc.sNotasEntrada = true;
    Bloco0();
    const auto estab = Registros<epc::TRegistro0140>(Sped()->Bloco_0());
    ASSERT_EQ(estab.size(), 1);
    QStringList unidades;
    for (const auto* r : Filhos<TRegistro0190>(estab[0]))
        unidades << r->UNID;
    // KG, LT and UN of the documents first, in no set order; then HR of the service
    // orders sold under a coupon number, with the coupons' own.
    ASSERT_EQ(unidades.size(), 10);
    QStringList documentos = unidades.mid(0, 3);
    documentos.sort();
    EXPECT_EQ(documentos, (QStringList { "KG", "LT", "UN" }));
    EXPECT_EQ(unidades.mid(3),
        (QStringList { "A", "HR", "M", "M2", "m2",
            QString::fromUtf8("\xc5\xa0"
                              "C"),
            QString::fromUtf8("\xc3\x87X") }));
}

// The documents with their merged items are read from the period's documents through
// the date index and their items through the document's index, with one sort at most:
// grouped in the order they are asked for, they are not sorted a second time.
TEST_F(PisCofinsGeracao, DocumentsWithTheirItemsReadThroughIndexesSortedOnce)
{
    const struct {
        const char* nome;
        QStringList sql;
        const char* documentos;
        const char* itens;
    } casos[] = {
        { "purchases", pc::DocumentosComItens(true), "C INDEX (IX_COMPRAS_DATA",
            "I INDEX (IX_COMPRAS_ITENS_COMPRA)" },
        { "sales", pc::DocumentosComItens(false), "IDX_PEDIDO_DATA_ENTREGA",
            "I INDEX (IDX_PEDIDO_ITENS_IDPEDIDO)" },
        { "services", pc::ServicosComItens(), "IDX_PEDIDO_DATA_ENTREGA",
            "I INDEX (IDX_PEDIDO_ITENS_IDPEDIDO)" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() = c.sql;
        q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Dia(2024, 3, 1));
        q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dia(2024, 3, 31));
        q.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(1);
        const QString plano = q.Plan();
        EXPECT_TRUE(plano.contains(QLatin1String(c.documentos))) << plano.toStdString();
        EXPECT_TRUE(plano.contains(QLatin1String(c.itens))) << plano.toStdString();
        EXPECT_LE(plano.count(QStringLiteral("SORT")), 1) << plano.toStdString();
    }
}

using PisCofinsEscrita = PisCofinsArquivo;

// A year's documents leave memory as they are written: after blocks A and C of a
// generation only the last service order and the last document stay (parents for a
// later line), and the file still lists every one of them with its items.
TEST_F(PisCofinsEscrita, BlocksAAndCKeepOnlyTheLastDocumentInMemory)
{
    ExecutaArquivo(Fonte("tests/tax/data/efd_pc/blococ.sql"));
    TACBrSPEDPisCofins* sped = Sped();
    sped->SetPath(m_saida.path());
    sped->SetArquivo(QStringLiteral("PISCOFINS.txt"));
    sped->SetDelimitador(QStringLiteral("|"));
    sped->SetTrimString(true);
    sped->SetDT_INI(Dia(2024, 3, 1));
    sped->SetDT_FIN(Dia(2024, 3, 31));
    sped->IniciaGeracao();
    m_pc.sNotasEntrada = true;
    // Without a progress display, as a generation run unattended.
    m_pc.sLbMensagem = nullptr;
    m_pc.sProgressBar1 = nullptr;
    m_pc.sProgressBar2 = nullptr;
    // Cash regime for block A's orders, then detailed accrual for block C's documents.
    Bloco0(3, 5, 1, 0, 0, 0);
    auto* empresas = m_sped->CdsEmpresa.get();
    auto emMemoria = [](const TBlocoSPED* bloco, const char* pai, const char* reg) {
        int n = 0;
        for (const auto& topo : bloco->Registros())
            if (topo->REG() == QLatin1String(pai))
                for (const auto& filho : topo->Filhos)
                    n += filho->REG() == QLatin1String(reg);
        return n;
    };
    m_pc.DadosBlocoPC_A(empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1);
    EXPECT_EQ(emMemoria(sped->Bloco_A(), "A010", "A100"), 1);
    m_pc.DadosBlocoPC_C(empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2, false);
    EXPECT_EQ(emMemoria(sped->Bloco_C(), "C010", "C100"), 1);
    m_pc.DadosBlocoPC_D();
    m_pc.DadosBlocoPC_F(empresas, Dia(2024, 3, 1), Dia(2024, 3, 31), 1, 2);
    m_pc.DadosBlocoPC_M();
    m_pc.DadosBlocoPC_1(Dia(2024, 3, 1), Dia(2024, 3, 31), 2);
    m_pc.DadosBlocoPC_9();

    QFile f(m_saida.filePath(QStringLiteral("PISCOFINS.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    ConfereEstrutura(linhas);
    QMap<QByteArray, int> contagem;
    for (const QByteArray& l : linhas)
        ++contagem[l.mid(1, 4)];
    // The two service orders not denied (ServiceOrdersWithTheirItemsAndIss); the three
    // purchases and six authorised sales with their eleven items
    // (BlockCListsAuthorisedSalesAndPurchasesWithoutDeniedStatus).
    EXPECT_EQ(contagem.value("A100"), 2);
    EXPECT_EQ(contagem.value("C100"), 9);
    EXPECT_EQ(contagem.value("C170"), 11);
}

} // namespace
