// Block C of the EFD ICMS/IPI builder on this process's copy of the template database:
// the registers are read back through the component's members and a written file is
// checked field by field against the published field lists.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "tax/uRotinas_EFD.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class LegendaC : public TLegenda {
public:
    void SetCaption(const QString& texto) override { Textos << texto; }
    QStringList Textos;
};

class BarraC : public TBarraProgresso {
public:
    void SetMax(int valor) override { Maximos << valor; }
    void SetPosition(int valor) override
    {
        // The check comes before the recording, so a position that fails is not added to Posicoes.
        // Setting FalhaEm to 0 turns the failure off because the positions count from 1, as the
        // sequence expected in the first test shows.
        if (valor == FalhaEm)
            throw Exception(QStringLiteral("falha na barra"));
        Posicoes << valor;
    }
    // One entry per list the builder walks. With purchases and orders both read, the two lists
    // leave two maxima, and Posicoes starts over at 1 for the second.
    QList<int> Maximos;
    QList<int> Posicoes;
    int FalhaEm = 0; // the position whose showing fails, none when 0
};

TDateTime DiaC(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Expected amounts pass through Currency before they are compared. A computed expectation such as
// 100 x 100/174 is therefore held to the precision of Currency and not to the last bits of a
// double.
Currency M(double v)
{
    return Currency::FromDouble(v);
}

// Gives each test an emptied set of tables, a fresh SPED component and a builder wired to the
// recording label and bar. The code under test works through the globals gConexao, gIDEmpresa and
// DmAcBr, so the fixture sets them before a test and puts them back after it. Tests then load
// rows, call Gera and read the registers through Topo and Filhos.
class EFDBlocoC : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class must run first, because the lines below already use Connection().
        TemplateDatabaseTest::SetUp();
        gConexao = Connection();
        // The company id is saved before it is overwritten, so that TearDown can hand the next
        // test the value found here. Company 1 is the one the rows inserted by these tests belong
        // to.
        m_idEmpresa = gIDEmpresa;
        gIDEmpresa = 1;
        Limpa();
        m_acbr = std::make_unique<TDmAcBr>();
        // The global is only a borrowed pointer and m_acbr owns the object. Whoever replaces or
        // frees m_acbr has to change DmAcBr along with it, as NovoComponente and TearDown do.
        DmAcBr = m_acbr.get();
        // The per-state dataset that DadosBloco_C receives and fills. Its fields have to be
        // defined before CreateDataSet, which builds the empty in-memory table from them. Gera
        // does not empty it between two runs of one test.
        m_ufst.AddField(QStringLiteral("UF"), ftString, 2);
        m_ufst.AddField(QStringLiteral("CREDITO"), ftFloat);
        m_ufst.AddField(QStringLiteral("DEBITO"), ftFloat);
        m_ufst.CreateDataSet();
        m_efd.sLbMensagem = &m_legenda;
        m_efd.sProgressBar1 = &m_barra;
    }

    void TearDown() override
    {
        // The global is cleared before its object is freed, so it never points at a destroyed
        // component. The base class comes last because it belongs to the connection that gConexao
        // was borrowing until the line before.
        DmAcBr = nullptr;
        m_acbr.reset();
        gIDEmpresa = m_idEmpresa;
        gConexao = nullptr;
        TemplateDatabaseTest::TearDown();
    }

    // Empties the tables these tests fill, so that only rows a test inserts can reach the block. A
    // test that loads data more than once has to call it before each load, since the data files
    // insert the same rows again.
    void Limpa()
    {
        // Detail tables stand before the tables they refer to: registro60a before registro60m,
        // compras_itens before compras, pedido_itens before pedido, and products and contacts
        // after the documents that name them. Keep that order when adding a table, because a
        // foreign key would refuse to let a parent go first.
        for (const char* tabela : { "registro60a", "registro60m", "registro61", "tanques_abastec",
                 "compras_itens", "compras", "pedido_itens", "pedido", "produtos", "contato",
                 "classificacao", "empresa" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    }

    // Runs a data file from the source tree, found through the PELK_SOURCE_DIR environment
    // variable. The file is read one line at a time and each line is sent as a complete statement,
    // so a statement in a data file may not be broken over several lines. An ASSERT that fails
    // here returns from this helper only, and the calling test goes on.
    void Carrega(const char* arquivo)
    {
        QFile f(qEnvironmentVariable("PELK_SOURCE_DIR")
            + QStringLiteral("/tests/tax/data/efd_blococ/") + QLatin1String(arquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Trimming also removes the carriage return of a file saved with Windows line ends.
            // Without that, the test for a closing semicolon below would not see it as the last
            // character.
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            // The closing semicolon separates statements in a script and is not part of the
            // statement, so it is cut off before the text goes to the driver.
            Connection()->ExecuteDirect(
                comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // Runs the block for March 2024 with the three switches the tests vary. Profile 0 is A, 1 is
    // B, and 2 serves as one that is neither. Options kept in m_efd, such as sNotasEntrada, must
    // be set before the call. Registers are added to the current component, so a test that runs
    // this twice calls NovoComponente in between.
    void Gera(bool verificaSTIPI = false, bool indice = false, int perfil = 0)
    {
        m_efd.DadosBloco_C(&m_ufst, QString(), QString(), QStringLiteral("1"), DiaC(2024, 3, 1),
            DiaC(2024, 3, 31), verificaSTIPI, indice, perfil);
    }

    // A component without registers, as at the start of a generation.
    void NovoComponente()
    {
        // The old component is destroyed by the assignment on the next line, after the new one has
        // been built. Clearing the global first keeps it from pointing at the old one meanwhile.
        // Register pointers a test took from the old component are no longer valid afterwards.
        DmAcBr = nullptr;
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
    }

    TBloco_C* Bloco() { return DmAcBr->ACBrSPEDFiscal1->Bloco_C(); }

    // Collects the registers of type T at the top level of the block, in the order they were
    // created, which several tests rely on. The cast is unchecked: it holds because a register is
    // picked by comparing its REG() code with the kReg of T. The pointers still belong to the
    // component, and the list only borrows them.
    template <class T> QList<const T*> Topo()
    {
        QList<const T*> r;
        for (const auto& reg : Bloco()->Registros())
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // The same selection among the direct children of one register. It does not descend further,
    // so C425 is reached by asking a C405 for its C420 and each C420 for its C425. The parent is
    // dereferenced without a test, which is why callers assert that it is not null beforehand.
    template <class T> static QList<const T*> Filhos(const TRegistroSPED* pai)
    {
        QList<const T*> r;
        for (const auto& reg : pai->Filhos)
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // The C425 lines of a reduction's one totalizer, as "product=value".
    static QStringList ProdutosDaReducao(const TRegistroC405* c405)
    {
        // The helper fits only data where a reduction has a single totalizer, and says so with an
        // EXPECT, which reports a second one and still returns the list. A value of 10.00 is
        // printed by QString::number as 10, so the expected text is 9101=10 and not 9101=10.00.
        const auto totalizadores = Filhos<TRegistroC420>(c405);
        EXPECT_EQ(totalizadores.size(), 1);
        QStringList produtos;
        for (const TRegistroC420* t : totalizadores)
            for (const TRegistroC425* p : Filhos<TRegistroC425>(t))
                produtos << p->COD_ITEM + QLatin1Char('=') + QString::number(p->VL_ITEM.ToDouble());
        return produtos;
    }

    // Finds an invoice by direction and number, because a purchase and a sale may carry the same
    // number. It returns the first match, or null when the invoice is not listed, which some tests
    // expect as their result.
    const TRegistroC100* C100(TACBrIndOper oper, const char* numero)
    {
        for (const TRegistroC100* r : Topo<TRegistroC100>())
            if (r->IND_OPER == oper && r->NUM_DOC == QLatin1String(numero))
                return r;
        return nullptr;
    }

    TSPED_EFD m_efd;
    TClientDataSet m_ufst;
    LegendaC m_legenda;
    BarraC m_barra;

private:
    // Owns the component behind DmAcBr for the length of a test.
    std::unique_ptr<TDmAcBr> m_acbr;
    int m_idEmpresa = 0;
};

TEST_F(EFDBlocoC, InvoicesListedWithTheirItemsAndAnalyticLines)
{
    Carrega("notas.sql");
    // Purchases are read only when this is set; the next test leaves it alone and finds orders
    // only.
    m_efd.sNotasEntrada = true;
    Gera();
    ASSERT_EQ(Topo<TRegistroC001>().size(), 1);
    EXPECT_EQ(Topo<TRegistroC001>()[0]->IND_MOV, imComDados);

    // One row per invoice that should be listed, with the number of item and analytic lines under
    // it. An invoice without item lines still needs its analytic line: orders 11, 12 and 14 expect
    // 0 of C170 and 1 of C190.
    const struct {
        TACBrIndOper oper;
        const char* numero;
        const char* modelo;
        const char* participante;
        TACBrEmitente emitente;
        int c170;
        int c190;
    } casos[] = {
        // Purchases without status or with an empty one are listed; one refused by the
        // authority and an asset purchase are not.
        { tpEntradaAquisicao, "123", "01", "F00905", edTerceiros, 2, 2 },
        { tpEntradaAquisicao, "124", "55", "F00905", edTerceiros, 1, 1 },
        { tpEntradaAquisicao, "127", "01", "F00905", edTerceiros, 1, 1 },
        // An authorised order without a key has items; an NF-e and an NFC-e do not.
        { tpSaidaPrestacao, "10", "01", "C00902", edEmissaoPropria, 1, 1 },
        { tpSaidaPrestacao, "11", "55", "C00902", edEmissaoPropria, 0, 1 },
        { tpSaidaPrestacao, "12", "65", "", edEmissaoPropria, 0, 1 },
        { tpSaidaPrestacao, "14", "55", "C00902", edEmissaoPropria, 0, 1 },
    };
    // Checking the total first rules out extra invoices. The loop below only looks up the seven
    // expected ones and would not notice an eighth.
    EXPECT_EQ(Topo<TRegistroC100>().size(), std::size(casos));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        const TRegistroC100* r = C100(c.oper, c.numero);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->COD_MOD, QLatin1String(c.modelo));
        EXPECT_EQ(r->COD_PART, QLatin1String(c.participante));
        EXPECT_EQ(r->IND_EMIT, c.emitente);
        EXPECT_EQ(r->COD_SIT, sdRegular);
        EXPECT_EQ(r->IND_PGTO, tpPrazo);
        EXPECT_EQ(r->IND_FRT, tfSemCobrancaFrete);
        EXPECT_EQ(Filhos<TRegistroC170>(r).size(), c.c170);
        EXPECT_EQ(Filhos<TRegistroC190>(r).size(), c.c190);
    }
    EXPECT_EQ(m_legenda.Textos,
        (QStringList {
            QStringLiteral("Registros de Entrada"), QStringLiteral("Registros de Saidas") }));
    // Rows skipped on their status advance too.
    EXPECT_EQ(m_barra.Maximos, (QList<int> { 4, 5 }));
    // Four purchases are walked and three listed, five orders are walked and four listed. The bar
    // therefore reaches its maximum in both lists, although one row in each yields no register.
    EXPECT_EQ(m_barra.Posicoes, (QList<int> { 1, 2, 3, 4, 1, 2, 3, 4, 5 }));
}

TEST_F(EFDBlocoC, WithoutPurchasesOnlyOrdersAreListed)
{
    Carrega("notas.sql");
    Gera();
    for (const TRegistroC100* r : Topo<TRegistroC100>())
        EXPECT_EQ(r->IND_OPER, tpSaidaPrestacao);
    // The four orders of the data file, the same ones the first test expects. Credits come from
    // purchases, so they have to be 0 here.
    EXPECT_EQ(Topo<TRegistroC100>().size(), 4);
    EXPECT_EQ(m_efd.sCreditos, 0);
}

TEST_F(EFDBlocoC, APurchaseCarriesItsItemsFuelTankAndChargesOnTheFirstLine)
{
    Carrega("notas.sql");
    m_efd.sNotasEntrada = true;
    Gera();
    const TRegistroC100* c100 = C100(tpEntradaAquisicao, "123");
    ASSERT_NE(c100, nullptr);
    EXPECT_EQ(c100->DT_DOC.ToQDate(), QDate(2024, 3, 5));
    EXPECT_EQ(c100->DT_E_S.ToQDate(), QDate(2024, 3, 5));
    // The document total is the sum of its parts: goods 150, freight 10, other charges 5 and ST 9
    // make 174.
    EXPECT_EQ(c100->VL_DOC, M(174));
    EXPECT_EQ(c100->VL_MERC, M(150));
    EXPECT_EQ(c100->VL_FRT, M(10));
    EXPECT_EQ(c100->VL_OUT_DA, M(5));
    EXPECT_EQ(c100->VL_ICMS_ST, M(9));

    const auto itens = Filhos<TRegistroC170>(c100);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0]->NUM_ITEM, QStringLiteral("001"));
    EXPECT_EQ(itens[0]->COD_ITEM, QStringLiteral("9101"));
    EXPECT_EQ(itens[0]->UNID, QStringLiteral("UN"));
    EXPECT_EQ(itens[0]->IND_MOV, mfNao);
    EXPECT_EQ(itens[0]->VL_BC_ICMS, M(100));
    EXPECT_EQ(itens[0]->VL_ICMS, M(18));
    EXPECT_EQ(itens[0]->CST_IPI, QStringLiteral("49"));
    // Three ways a stored PIS or COFINS code is written: a single digit is padded to two, so 1
    // becomes 01; a value that is not a valid code becomes empty; and an absent one becomes 99, as
    // on the second item.
    EXPECT_EQ(itens[0]->CST_PIS, QStringLiteral("01")); // "1"
    EXPECT_EQ(itens[0]->CST_COFINS, QString()); // "10" is no code
    EXPECT_EQ(itens[1]->NUM_ITEM, QStringLiteral("002"));
    EXPECT_EQ(itens[1]->CST_PIS, QStringLiteral("99")); // none
    EXPECT_EQ(itens[1]->VL_ICMS_ST, M(9));
    EXPECT_TRUE(Filhos<TRegistroC171>(itens[0]).isEmpty());
    // The tank hangs under the item it supplied and not under the invoice, so the first item must
    // have none and the second exactly one.
    const auto tanque = Filhos<TRegistroC171>(itens[1]);
    ASSERT_EQ(tanque.size(), 1);
    EXPECT_EQ(tanque[0]->NUM_TANQUE, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(tanque[0]->QTDE, 40.5);

    // The analytic lines have to add up to the document: 115 + 59 = 174. This is why freight and
    // other charges go to one line only. Put on both lines, the 15 would be counted twice and the
    // sum would be 189.
    const auto linhas = Filhos<TRegistroC190>(c100);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas[0]->VL_OPR, M(115)); // 100 + freight 10 + other charges 5
    EXPECT_EQ(linhas[0]->VL_ICMS, M(18));
    EXPECT_EQ(linhas[1]->CST_ICMS, QStringLiteral("060"));
    EXPECT_EQ(linhas[1]->VL_OPR, M(59)); // 50 + ST 9, no charges
    EXPECT_EQ(linhas[1]->VL_ICMS_ST, M(9));
}

TEST_F(EFDBlocoC, CheckingSTAndIPIDropsWhatTheItemsDoNotCarry)
{
    Carrega("notas.sql");
    m_efd.sNotasEntrada = true;
    // The same data is generated twice in one test. NovoComponente before each run makes C100 find
    // the invoice of this run and not the one of the run before.
    for (bool verifica : { false, true }) {
        SCOPED_TRACE(verifica);
        NovoComponente();
        Gera(verifica);
        const TRegistroC100* r = C100(tpEntradaAquisicao, "124");
        ASSERT_NE(r, nullptr);
        // The header of 124 holds ST base 20, ST 5 and IPI 5, but its items hold neither tax. With
        // the check on, the three amounts become 0 and the document total goes from 85 to 80. With
        // it off, the header amounts are passed on.
        EXPECT_EQ(r->VL_BC_ICMS_ST, verifica ? M(0) : M(20));
        EXPECT_EQ(r->VL_ICMS_ST, verifica ? M(0) : M(5));
        EXPECT_EQ(r->VL_IPI, verifica ? M(0) : M(5));
        EXPECT_EQ(r->VL_DOC, verifica ? M(80) : M(85));
        // Its items carry ST: kept either way.
        EXPECT_EQ(C100(tpEntradaAquisicao, "123")->VL_ICMS_ST, M(9));
    }
}

TEST_F(EFDBlocoC, TheAccessoryExpenseIndexScalesICMSAndNeverDividesByZero)
{
    Carrega("notas.sql");
    m_efd.sNotasEntrada = true;
    Gera(false, true);
    // 101: base 100 over total 174.
    const TRegistroC100* r = C100(tpEntradaAquisicao, "123");
    ASSERT_NE(r, nullptr);
    const double indice = 100.0 / 174.0;
    EXPECT_EQ(Filhos<TRegistroC170>(r)[0]->VL_BC_ICMS, M(100 * indice));
    EXPECT_EQ(Filhos<TRegistroC190>(r)[0]->VL_OPR, M(115 * indice));
    EXPECT_EQ(Filhos<TRegistroC190>(r)[0]->VL_ICMS, M(18 * indice));
    // The credits are the lines as written: 18 x 100/174 = 10.3448 writes 10.34.
    EXPECT_NEAR(m_efd.sCreditos, 10.34 + 1.8, 1e-9);
    // 105 has other charges but no total: its amounts stay whole.
    const TRegistroC100* semTotal = C100(tpEntradaAquisicao, "127");
    // With a total of 0 the index cannot be formed, so none is applied: base 10 and its 18 % of
    // 1.80 come out as stored.
    ASSERT_NE(semTotal, nullptr);
    EXPECT_EQ(Filhos<TRegistroC170>(semTotal)[0]->VL_BC_ICMS, M(10));
    EXPECT_EQ(Filhos<TRegistroC190>(semTotal)[0]->VL_ICMS, M(1.8));
}

TEST_F(EFDBlocoC, AnNFCeShowsOnlyItsOperationAndAddsNoDebit)
{
    Carrega("notas.sql");
    Gera();
    const TRegistroC100* r = C100(tpSaidaPrestacao, "12");
    ASSERT_NE(r, nullptr);
    // For model 65 the header carries no base or tax, and the one analytic line keeps CST, CFOP
    // and the operation value of 30 with rate, base and tax at 0. The tax of such a sale must stay
    // out of sDebitos too, which the last check confirms.
    EXPECT_EQ(r->VL_BC_ICMS, M(0));
    EXPECT_EQ(r->VL_ICMS, M(0));
    const auto linhas = Filhos<TRegistroC190>(r);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas[0]->CFOP, QStringLiteral("5102"));
    EXPECT_EQ(linhas[0]->VL_OPR, M(30));
    EXPECT_EQ(linhas[0]->ALIQ_ICMS, 0);
    EXPECT_EQ(linhas[0]->VL_BC_ICMS, M(0));
    EXPECT_EQ(linhas[0]->VL_ICMS, M(0));
    // 201 and 202 only.
    EXPECT_DOUBLE_EQ(m_efd.sDebitos, 27);
}

TEST_F(EFDBlocoC, TheOpeningSaysWhetherTheBlockHoldsDocuments)
{
    // The opening register is wanted in both cases, and only its indicator changes. In the second
    // case sNotasEntrada is not set, so the orders alone are what makes the block count as having
    // documents.
    const struct {
        const char* nome;
        const char* dados;
        TACBrIndMov esperado;
    } casos[] = {
        { "no_documents", nullptr, imSemDados },
        { "invoices", "notas.sql", imComDados },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The tables are emptied on each round so that a case depends on its own data only,
        // whatever order the cases stand in.
        Limpa();
        NovoComponente();
        if (caso.dados)
            Carrega(caso.dados);
        Gera();
        const auto c001 = Topo<TRegistroC001>();
        ASSERT_EQ(c001.size(), 1);
        EXPECT_EQ(c001[0]->IND_MOV, caso.esperado);
    }
}

TEST_F(EFDBlocoC, DebitsAndCreditsAddUpPerState)
{
    Carrega("notas.sql");
    m_efd.sNotasEntrada = true;
    // Two more sales, each with an analytic line of ICMS 1.7051: each line writes 1.71,
    // so the debits take 3.42, not 3.4102 (which E110 would write 3.41).
    for (int n : { 206, 207 }) {
        // One arg call replaces every %1 in the text, so n serves as the order's id and also as
        // its document number. The item insert below uses it as item id and as order id, which
        // ties one item to each order.
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_entrega, numero_doc, status_nfe, cancelado, valor, "
                           "valor_total, base_icms, valor_icms) values (%1, 902, 1, 1, 1, "
                           "'2024-03-20', '%1', '100', 'N', 9.4728, 9.4728, 9.4728, 1.7051)")
                .arg(n));
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, "
                           "valor_total, cst, cfop, aliq_icms, base_icms, valor_icms) values "
                           "(%1, %1, 9101, 1, 9.4728, '000', '5102', 18, 9.4728, 1.7051)")
                .arg(n));
    }
    // A stale figure is planted on purpose. If the totals were only added to and not reset at the
    // start of a run, the debits would come out near 1029 instead of 30.42.
    m_efd.sDebitos = 999; // a previous call's figures start over
    Gera();
    EXPECT_DOUBLE_EQ(m_efd.sCreditos, 18 + 1.8); // the CST 060 purchase adds to ST only
    EXPECT_DOUBLE_EQ(m_efd.sCreditosST, 9);
    // Rounding each line first gives 27 + 1.71 + 1.71 = 30.42. Adding the raw amounts would give
    // 30.4102, more than the tolerance away, so this line catches a sum taken before rounding.
    EXPECT_NEAR(m_efd.sDebitos, 27 + 1.71 + 1.71, 1e-9);
    EXPECT_DOUBLE_EQ(m_efd.sDebitosST, 4);
    // The per-state figures are those of ST only. RJ's credit of 9 equals sCreditosST and SP's
    // debit of 4 equals sDebitosST, while the own ICMS of 19.80 and 30.42 appears under no state.
    QMap<QString, QPair<double, double>> porUF;
    for (m_ufst.First(); !m_ufst.Eof(); m_ufst.Next())
        porUF[m_ufst.FieldByName(QStringLiteral("UF"))->AsString()]
            = { m_ufst.FieldByName(QStringLiteral("CREDITO"))->AsFloat(),
                  m_ufst.FieldByName(QStringLiteral("DEBITO"))->AsFloat() };
    EXPECT_EQ(porUF.size(), 2);
    EXPECT_DOUBLE_EQ(porUF[QStringLiteral("RJ")].first, 9);
    EXPECT_DOUBLE_EQ(porUF[QStringLiteral("RJ")].second, 0);
    EXPECT_DOUBLE_EQ(porUF[QStringLiteral("SP")].first, 0);
    EXPECT_DOUBLE_EQ(porUF[QStringLiteral("SP")].second, 4);
}

// Three purchases from the RJ supplier: 302 on the 19th, 301 and a cancelled 303 on the
// 20th. 301 has two items of the same analytic line, one with IPI, and a header that
// carries ST its items do not; 302 an own-ICMS item and an ST item (CST 010), and a
// header that carries IPI its items do not; 303 items with both, never listed.
TEST_F(EFDBlocoC, EachPurchaseTakesTheSTAndIPIOfItsOwnItems)
{
    Carrega("notas.sql");
    // Each purchase is inserted before its items. Purchase 301 is entered before 302 although it
    // is dated a day later, so listing by id and listing by date give different orders. Columns
    // left out stay null, which is how an item is made to carry no IPI or no ST.
    const char* comandos[] = {
        "insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, "
        "cancelado, status_nfe, devolucao, valor, valor_total, base_icms, valor_icms, "
        "base_icms_st, valor_icms_st, valor_ipi) values (301, '301', 905, 1, 1, '2024-03-20', "
        "'N', null, 'N', 200, 210, 200, 36, 30, 5, 10)",
        "insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, "
        "aliq_icms, base_icms, valor_icms, cst_ipi, base_ipi, aliq_ipi, valor_ipi) values "
        "(31, 301, 9101, 1, 100, '000', '1102', 18, 100, 18, '00', 100, 10, 10)",
        "insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, "
        "aliq_icms, base_icms, valor_icms) values (32, 301, 9101, 2, 100, '000', '1102', 18, "
        "100, 18)",
        "insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, "
        "cancelado, status_nfe, devolucao, valor, valor_total, base_icms, valor_icms, "
        "base_icms_st, valor_icms_st, valor_ipi) values (302, '302', 905, 1, 1, '2024-03-19', "
        "'N', null, 'N', 100, 107.2, 50, 9, 40, 7.2, 3)",
        "insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, "
        "aliq_icms, base_icms, valor_icms) values (33, 302, 9101, 5, 50, '000', '1102', 18, 50, 9)",
        "insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, "
        "aliq_icms, base_icms_st, aliq_icms_st, valor_icms_st) values (34, 302, 9101, 5, 50, "
        "'010', '1403', 0, 40, 18, 7.2)",
        "insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, "
        "cancelado, status_nfe, devolucao, valor, valor_total, base_icms_st, valor_icms_st, "
        "valor_ipi) values (303, '303', 905, 1, 1, '2024-03-20', 'S', null, 'N', 10, 13, 10, "
        "2, 1)",
        "insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, "
        "base_icms_st, valor_icms_st, valor_ipi) values (35, 303, 9101, 1, 10, '010', '1403', "
        "10, 2, 1)",
    };
    for (const char* comando : comandos)
        Connection()->ExecuteDirect(QLatin1String(comando));
    m_efd.sNotasEntrada = true;
    // The check of ST and IPI is on. Headers and items disagree here in both directions, so a
    // result taken from another purchase's items would show: 301 must lose its ST and keep its
    // IPI, 302 the reverse.
    Gera(true);

    EXPECT_EQ(C100(tpEntradaAquisicao, "303"), nullptr);
    // 301: its items carry IPI but no ST; the document is 210 less ST 5 and IPI 10.
    const TRegistroC100* r301 = C100(tpEntradaAquisicao, "301");
    ASSERT_NE(r301, nullptr);
    EXPECT_EQ(r301->VL_IPI, M(10));
    EXPECT_EQ(r301->VL_BC_ICMS_ST, M(0));
    EXPECT_EQ(r301->VL_ICMS_ST, M(0));
    // VL_DOC loses the IPI even though VL_IPI keeps it, because the items of 301 do carry that
    // tax: 210 - 5 - 10 = 195. The ST of 5 comes off because no item carries it.
    EXPECT_EQ(r301->VL_DOC, M(195));
    const auto itens301 = Filhos<TRegistroC170>(r301);
    ASSERT_EQ(itens301.size(), 2); // the IPI item and the other one stay apart
    const auto linhas301 = Filhos<TRegistroC190>(r301);
    // Items with the same CST, CFOP and rate share one analytic line, so two items of 100 give one
    // line of 200 with ICMS 18 + 18 = 36. The IPI of 10 has its own field and is not part of
    // VL_OPR.
    ASSERT_EQ(linhas301.size(), 1);
    EXPECT_EQ(linhas301[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas301[0]->CFOP, QStringLiteral("1102"));
    EXPECT_EQ(linhas301[0]->VL_OPR, M(200));
    EXPECT_EQ(linhas301[0]->VL_BC_ICMS, M(200));
    EXPECT_EQ(linhas301[0]->VL_ICMS, M(36));
    EXPECT_EQ(linhas301[0]->VL_IPI, M(10));

    // 302: ST on its second line only, no IPI item; the document is 107.20 less IPI 3.
    const TRegistroC100* r302 = C100(tpEntradaAquisicao, "302");
    ASSERT_NE(r302, nullptr);
    EXPECT_EQ(r302->VL_IPI, M(0));
    EXPECT_EQ(r302->VL_BC_ICMS_ST, M(40));
    EXPECT_EQ(r302->VL_ICMS_ST, M(7.2));
    // The ST stays in the total because the second item carries it, and the header's IPI goes
    // because neither item does: 107.20 - 3 = 104.20.
    EXPECT_EQ(r302->VL_DOC, M(104.2));
    const auto linhas302 = Filhos<TRegistroC190>(r302);
    // The differing CST and CFOP keep the two items on separate lines, so the ST raises only the
    // line it belongs to.
    ASSERT_EQ(linhas302.size(), 2);
    EXPECT_EQ(linhas302[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas302[0]->VL_OPR, M(50));
    EXPECT_EQ(linhas302[0]->VL_ICMS, M(9));
    EXPECT_EQ(linhas302[1]->CST_ICMS, QStringLiteral("010"));
    EXPECT_EQ(linhas302[1]->CFOP, QStringLiteral("1403"));
    EXPECT_EQ(linhas302[1]->VL_OPR, M(57.2)); // 50 + ST 7.20
    EXPECT_EQ(linhas302[1]->VL_BC_ICMS_ST, M(40));
    EXPECT_EQ(linhas302[1]->VL_ICMS_ST, M(7.2));

    // 302 comes before 301 (the 19th before the 20th).
    const auto notas = Topo<TRegistroC100>();
    // Positions in the register list stand for the order of writing. Both pointers were asserted
    // above; indexOf would give -1 for one that is not listed, and the comparison would then say
    // nothing about order.
    const auto posicao = [&notas](const TRegistroC100* r) { return notas.indexOf(r); };
    EXPECT_LT(posicao(r302), posicao(r301));

    // notas.sql's 18 + 1.80, then 36 (301) and 9 (302); ST: notas.sql's 9 and 7.20.
    EXPECT_NEAR(m_efd.sCreditos, 18 + 1.8 + 36 + 9, 1e-9);
    EXPECT_NEAR(m_efd.sCreditosST, 9 + 7.2, 1e-9);
}

// The invoices are read in one transaction of their own: it ends with the block, and
// with an error halfway through, after which the next run lists everything.
TEST_F(EFDBlocoC, TheInvoicesTransactionEndsEvenWhenTheBlockFails)
{
    Carrega("notas.sql");
    m_efd.sNotasEntrada = true;
    // The failure strikes at the second purchase, when the first has been read and the transaction
    // is open. A failure before the first row would prove less about closing it.
    m_barra.FalhaEm = 2;
    EXPECT_ANY_THROW(Gera());
    // After the exception has left DadosBloco_C no transaction may remain on the connection,
    // because the tests and the next run share it.
    EXPECT_FALSE(Connection()->InTransaction());

    m_barra.FalhaEm = 0;
    // The failed run may have left registers behind, so the second run gets an empty component.
    // The count of 7 then belongs to that run alone.
    NovoComponente();
    Gera();
    EXPECT_FALSE(Connection()->InTransaction());
    EXPECT_EQ(Topo<TRegistroC100>().size(), 7); // 3 purchases and 4 orders
}

// Finds a printer's register by serial number, or gives null. The result points at the register
// and not into the list, so it stays valid when the list passed in is a temporary, as in most of
// the calls below.
const TRegistroC400* Impressora(const QList<const TRegistroC400*>& lista, const char* serie)
{
    for (const TRegistroC400* r : lista)
        if (r->ECF_FAB == QLatin1String(serie))
            return r;
    return nullptr;
}

TEST_F(EFDBlocoC, TotalizerCodesOfAReduction)
{
    Carrega("documentos.sql");
    Gera(false, false, 0);
    const auto impressoras = Topo<TRegistroC400>();
    ASSERT_EQ(impressoras.size(), 2);
    const TRegistroC400* a = Impressora(impressoras, "ECF-A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->COD_MOD, QStringLiteral("2D"));
    EXPECT_EQ(a->ECF_MOD, QStringLiteral("ECF"));
    EXPECT_EQ(a->ECF_CX, QStringLiteral("001"));
    const auto reducoes = Filhos<TRegistroC405>(a);
    ASSERT_EQ(reducoes.size(), 1);
    EXPECT_EQ(reducoes[0]->CRZ, 5);
    EXPECT_EQ(reducoes[0]->NUM_COO_FIN, 102);
    EXPECT_EQ(reducoes[0]->GT_FIN, M(5000));
    // F, I, 1800, CANC 0 (none), 01T1200 and Can-T as an EFD import stored them.
    QStringList codigos;
    QList<int> numeros;
    for (const TRegistroC420* r : Filhos<TRegistroC420>(reducoes[0])) {
        codigos << r->COD_TOT_PAR;
        numeros << r->NR_TOT;
    }
    EXPECT_EQ(codigos,
        (QStringList { QStringLiteral("F1"), QStringLiteral("I2"), QStringLiteral("01T1800"),
            QStringLiteral("02T1200"), QStringLiteral("Can-T") }));
    // NR_TOT repeats the number in front of the T for the taxed rates and is 0 for the codes that
    // are not a rate.
    EXPECT_EQ(numeros, (QList<int> { 0, 0, 1, 2, 0 }));
    EXPECT_EQ(m_legenda.Textos.count(QStringLiteral("Registros do ECF")), 2);
}

TEST_F(EFDBlocoC, EachReductionListsItsOwnTotalizers)
{
    // Two printers; printer ECF-P's reductions were keyed out of day order, one has only
    // a zero totalizer (not listed) and one falls before the period.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into registro60m (id, data_movimento, seriaecf, caixa, contador_reinicio, "
        "contador_reducao, coo_inicial, coo_final, venda_bruta, grande_total, idempresa) "
        "select id, dia, serie, '001', 1, id, 0, 0, 0, 0, 1 from (select 13 as id, "
        "cast('2024-03-10' as timestamp) as dia, cast('ECF-P' as varchar(20)) as serie "
        "from rdb$database union all select 11, '2024-03-11', 'ECF-P' from rdb$database "
        "union all select 12, '2024-03-12', 'ECF-P' from rdb$database union all select 14, "
        "'2024-03-11', 'ECF-Q' from rdb$database union all select 15, '2024-02-28', 'ECF-P' "
        "from rdb$database)"));
    // Rows are built with union all over rdb$database, Firebird's one-row system table, so a
    // single statement inserts several; the casts in the first select settle the column types. Row
    // 3 holds the zero that must not be listed, and row 6 hangs on the February reduction, so its
    // 9 may appear nowhere.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
        "select id, reducao, codigo, valor from (select 1 as id, 13 as reducao, "
        "cast('1800' as varchar(10)) as codigo, 10 as valor from rdb$database union all "
        "select 2, 13, 'F', 5 from rdb$database union all select 3, 11, '1800', 0 from "
        "rdb$database union all select 4, 12, '1200', 7 from rdb$database union all select "
        "5, 14, 'I', 3 from rdb$database union all select 6, 15, '1800', 9 from "
        "rdb$database)"));
    // Reductions and totalizers do not depend on the profile, so both rounds are held to the same
    // expectations.
    for (const int perfil : { 0, 1 }) {
        SCOPED_TRACE(perfil == 0 ? "profile_A" : "profile_B");
        NovoComponente();
        Gera(false, false, perfil);
        const auto impressoras = Topo<TRegistroC400>();
        ASSERT_EQ(impressoras.size(), 2);
        // The reduction counter was filled with the row id, so crz shows which row came out where.
        // ECF-P is expected as 13, 11, 12, the order of the days 10, 11 and 12. Reduction 11 stays
        // in the list with no totalizers, and 15 is absent because it lies before March.
        const struct {
            const char* impressora;
            QList<int> crz;
            QList<QStringList> codigos;
            QList<QList<Currency>> valores;
        } esperados[] = {
            { "ECF-P", { 13, 11, 12 },
                { { QStringLiteral("01T1800"), QStringLiteral("F1") }, {},
                    { QStringLiteral("01T1200") } },
                { { M(10), M(5) }, {}, { M(7) } } },
            { "ECF-Q", { 14 }, { { QStringLiteral("I1") } }, { { M(3) } } },
        };
        for (const auto& e : esperados) {
            SCOPED_TRACE(e.impressora);
            const TRegistroC400* impressora = Impressora(impressoras, e.impressora);
            ASSERT_NE(impressora, nullptr);
            QList<int> crz;
            QList<QStringList> codigos;
            QList<QList<Currency>> valores;
            for (const TRegistroC405* reducao : Filhos<TRegistroC405>(impressora)) {
                crz << reducao->CRZ;
                // An empty entry is added for each reduction before its totalizers are read. A
                // reduction without totalizers thus leaves an empty list in its place, and the
                // later ones keep the same position as in the expected lists.
                codigos << QStringList();
                valores << QList<Currency>();
                for (const TRegistroC420* t : Filhos<TRegistroC420>(reducao)) {
                    codigos.last() << t->COD_TOT_PAR;
                    valores.last() << t->VLR_ACUM_TOT;
                }
            }
            EXPECT_EQ(crz, e.crz);
            EXPECT_EQ(codigos, e.codigos);
            EXPECT_EQ(valores, e.valores);
        }
    }
}

TEST_F(EFDBlocoC, ACouponsItemsShareItsDiscountAndAddUpToWhatWasCharged)
{
    Carrega("documentos.sql");
    Gera(false, false, 0);
    const TRegistroC400* a = Impressora(Topo<TRegistroC400>(), "ECF-A");
    ASSERT_NE(a, nullptr);
    // QList::value gives a null pointer for an empty list, where an index would be out of range.
    // The assertion below then reports the absence of a reduction as an ordinary failure.
    const TRegistroC405* c405 = Filhos<TRegistroC405>(a).value(0);
    ASSERT_NE(c405, nullptr);
    // 402 has no taxed item; 403 shares COO 100 but came from the other printer.
    const auto cupons = Filhos<TRegistroC460>(c405);
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_EQ(cupons[0]->NUM_DOC, QStringLiteral("000100"));
    EXPECT_EQ(cupons[0]->VL_DOC, M(95));
    EXPECT_EQ(cupons[0]->CPF_CNPJ, QStringLiteral("12345678909"));
    EXPECT_EQ(cupons[0]->NOM_ADQ, QStringLiteral("Cliente"));
    const auto itens = Filhos<TRegistroC470>(cupons[0]);
    // The discount of 5 on items of 60 and 40 is shared in proportion to their values: 60 x 95/100
    // = 57 and 40 x 95/100 = 38. Together they make the 95 that the coupon was charged.
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0]->VL_ITEM, M(57));
    EXPECT_EQ(itens[1]->VL_ITEM, M(38));
    EXPECT_EQ(itens[0]->CFOP, QStringLiteral("5102"));
    // The analytic line hangs under the reduction and not under the coupon, and is built on the
    // discounted values: 95 at 18 % is 17.10, where the full 100 would give 18.00.
    const auto linhas = Filhos<TRegistroC490>(c405);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0]->VL_OPR, M(95));
    EXPECT_EQ(linhas[0]->VL_ICMS, M(17.10));

    const TRegistroC405* b
        = Filhos<TRegistroC405>(Impressora(Topo<TRegistroC400>(), "ECF-B")).value(0);
    ASSERT_NE(b, nullptr);
    const auto cuponsB = Filhos<TRegistroC460>(b);
    ASSERT_EQ(cuponsB.size(), 1);
    EXPECT_EQ(cuponsB[0]->VL_DOC, M(10));
    EXPECT_EQ(cuponsB[0]->CPF_CNPJ, QString()); // eleven ones: no buyer
    EXPECT_EQ(cuponsB[0]->NOM_ADQ, QString());
    ASSERT_EQ(Filhos<TRegistroC490>(b).size(), 1);
    EXPECT_EQ(Filhos<TRegistroC490>(b)[0]->VL_ICMS, M(1.2));
    // Coupons 17.10 and 1.20, sales notes 1.80 three times, each once.
    EXPECT_NEAR(m_efd.sDebitos, 17.10 + 1.2 + 5.4, 1e-9);
}

TEST_F(EFDBlocoC, EachReductionListsTheCouponsOfItsOwnCOORange)
{
    // One printer, its reductions in day order: a gap between the first two, a range far
    // ahead, a counter that started over below it, a reduction that holds no number and
    // one on the same numbers as an earlier one.
    // However its coupons are read, each reduction lists its own range.
    const struct {
        // The COO limits are inclusive, so 15000 to 15000 holds one coupon. In the fifth row the
        // start lies above the end, 7 to 6, which is a reduction that sold nothing.
        int id, crz;
        const char* dia;
        int inicial, final;
    } reducoes[] = {
        { 1, 1, "2024-03-10", 1, 3 },
        { 2, 2, "2024-03-11", 4000, 4001 },
        { 3, 3, "2024-03-12", 15000, 15000 },
        { 4, 4, "2024-03-13", 2, 2 },
        { 5, 5, "2024-03-14", 7, 6 },
        { 6, 6, "2024-03-15", 2, 2 },
    };
    Connection()->ExecuteDirect(
        QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm) "
                       "values (9101, 'PRATO FEITO', 'UN', '21069090')"));
    for (const auto& r : reducoes) {
        // Each arg call fills the lowest-numbered marker still in the text, so the calls must
        // follow the numbering: id, day, reduction counter, first COO, last COO.
        Connection()->ExecuteDirect(
            QStringLiteral("insert into registro60m (id, data_movimento, seriaecf, caixa, "
                           "contador_reinicio, contador_reducao, coo_inicial, coo_final, "
                           "venda_bruta, grande_total, idempresa) values (%1, '%2', 'ECF-C', "
                           "'003', 1, %3, %4, %5, 0, 0, 1)")
                .arg(r.id)
                .arg(QLatin1String(r.dia))
                .arg(r.crz)
                .arg(r.inicial)
                .arg(r.final));
        Connection()->ExecuteDirect(
            QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, "
                           "totalizador) values (%1, %1, '1800', 1)")
                .arg(r.id));
    }
    // A coupon of COO n sells one item of n reais at 18%. COO 2000 falls between two
    // reductions; COO 1 of printer ECF-D is not this printer's.
    const struct {
        int id, coo;
        const char* serie;
    } cupons[] = {
        { 501, 1, "ECF-C" },
        { 502, 2, "ECF-C" },
        { 503, 3, "ECF-C" },
        { 504, 2000, "ECF-C" },
        { 505, 4000, "ECF-C" },
        { 506, 15000, "ECF-C" },
        { 507, 1, "ECF-D" },
    };
    for (const auto& c : cupons) {
        // Every coupon carries the same date, the 10th, although the reductions run to the 15th.
        // Finding coupon 4000 under the reduction of the 11th therefore shows that in profile A
        // the printer and the COO decide, not the day. The COO is also the coupon's value, so a
        // coupon in the wrong place changes the sums.
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_entrega, coo, ccf, numserieecf, cancelado, "
                           "valor_total, desconto, acrescimo) values (%1, 1, 1, 1, 1, "
                           "'2024-03-10', %2, 1, '%3', 'N', %2, 0, 0)")
                .arg(c.id)
                .arg(c.coo)
                .arg(QLatin1String(c.serie)));
        // The item gives a rate but no base or tax amount, so the ICMS checked below can only come
        // from value and rate.
        Connection()->ExecuteDirect(
            QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, "
                           "valor_total, cst, cfop, aliq_icms, cancelado) values (%1, %1, "
                           "9101, 1, %2, '000', '5102', 18, 'N')")
                .arg(c.id)
                .arg(c.coo));
    }
    Gera(false, false, 0);

    const TRegistroC400* c = Impressora(Topo<TRegistroC400>(), "ECF-C");
    ASSERT_NE(c, nullptr);
    const auto c405 = Filhos<TRegistroC405>(c);
    ASSERT_EQ(c405.size(), 6);
    // COO 2 is expected three times: in the range 1 to 3 and in both reductions whose range is
    // just 2. A reader that moved forward through the coupons once would lose the later two,
    // because the counter has gone back by then. Coupon 2000 belongs to no range and appears in
    // none.
    const QStringList esperados[] = {
        { QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("000003") },
        { QStringLiteral("004000") },
        { QStringLiteral("015000") },
        { QStringLiteral("000002") },
        {},
        { QStringLiteral("000002") },
    };
    // The value of each reduction's coupons, where 0 means that no analytic line is expected. The
    // first is 1 + 2 + 3 = 6.
    const double operacoes[] = { 6, 4000, 15000, 2, 0, 2 };
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(c405[r]->CRZ, r + 1);
        QStringList numeros;
        for (const TRegistroC460* c460 : Filhos<TRegistroC460>(c405[r])) {
            numeros << c460->NUM_DOC;
            const auto itens = Filhos<TRegistroC470>(c460);
            ASSERT_EQ(itens.size(), 1);
            // The document number is the COO padded with zeros, and toInt reads 004000 as 4000,
            // which is also the value the coupon was given.
            EXPECT_EQ(itens[0]->VL_ITEM, M(c460->NUM_DOC.toInt()));
        }
        EXPECT_EQ(numeros, esperados[r]);
        const auto linhas = Filhos<TRegistroC490>(c405[r]);
        if (operacoes[r] == 0)
            EXPECT_TRUE(linhas.isEmpty());
        else {
            ASSERT_EQ(linhas.size(), 1);
            EXPECT_EQ(linhas[0]->VL_OPR, M(operacoes[r]));
            EXPECT_EQ(linhas[0]->VL_ICMS, M(operacoes[r] * 18 / 100));
        }
    }
    // 1.08 + 720 + 2700 + 0.36 + 0.36
    EXPECT_NEAR(m_efd.sDebitos, 3421.80, 1e-6);
}

TEST_F(EFDBlocoC, EachSalesNoteSummarisesItsOwnRows)
{
    Carrega("documentos.sql");
    Gera(false, false, 0);
    // Number 000010 is expected twice, on the 5th and on the 6th: the same number on another day
    // is another note with its own rows. The cases stand in the order the notes are listed, and
    // the loop compares them by position.
    const struct {
        const char* serie;
        const char* numero;
        QDate dia;
        double total;
        int itens;
        QStringList csts;
        const char* cnpj;
    } casos[] = {
        { "D", "000010", QDate(2024, 3, 5), 30, 2, { "000", "060" }, "12345678909" },
        { "D", "000011", QDate(2024, 3, 5), 10, 1, { "000" }, "" },
        { "D", "000010", QDate(2024, 3, 6), 10, 1, { "000" }, "" },
        // The manual note: its own items, lines under CFOP 5929 without ICMS; the note
        // without a number is left out.
        { "D", "55", QDate(2024, 3, 7), 50, 2, { "000", "040" }, "" },
    };
    const auto notas = Topo<TRegistroC350>();
    ASSERT_EQ(notas.size(), std::size(casos));
    for (size_t n = 0; n < std::size(casos); ++n) {
        const auto& c = casos[n];
        SCOPED_TRACE(c.numero);
        const TRegistroC350* r = notas[int(n)];
        EXPECT_EQ(r->SER.trimmed(), QLatin1String(c.serie));
        EXPECT_EQ(r->NUM_DOC, QLatin1String(c.numero));
        EXPECT_EQ(r->DT_DOC.ToQDate(), c.dia);
        EXPECT_EQ(r->VL_DOC, M(c.total));
        EXPECT_EQ(r->CNPJ_CPF, QLatin1String(c.cnpj));
        const auto itens = Filhos<TRegistroC370>(r);
        ASSERT_EQ(itens.size(), c.itens);
        EXPECT_EQ(itens[0]->NUM_ITEM, QStringLiteral("1"));
        // The analytic lines of a note have to add up to its total. A row taken over from another
        // note would upset either this sum or the list of CST codes next to it.
        Currency soma;
        QStringList csts;
        for (const TRegistroC390* l : Filhos<TRegistroC390>(r)) {
            soma += l->VL_OPR;
            csts << l->CST_ICMS;
        }
        EXPECT_EQ(soma, M(c.total));
        EXPECT_EQ(csts, c.csts);
    }
    // The manual note is the fourth of the list, an index made valid by the size asserted above.
    // Its lines carry no ICMS, so it adds nothing to the debits.
    const auto manual = Filhos<TRegistroC390>(notas[3]);
    EXPECT_EQ(manual[0]->CFOP, QStringLiteral("5929"));
    EXPECT_EQ(manual[0]->VL_ICMS, M(0));
}

TEST_F(EFDBlocoC, ProfileBListsTheDaysAndTheProductsOfEachTotalizer)
{
    Carrega("documentos.sql");
    Gera(false, false, 1);
    EXPECT_TRUE(Topo<TRegistroC350>().isEmpty());
    const auto dias = Topo<TRegistroC300>();
    // Profile B groups the notes by day instead of listing them. The 5th and the 6th are expected,
    // and the manual note of the 7th makes no day of its own.
    ASSERT_EQ(dias.size(), 2);
    EXPECT_EQ(dias[0]->COD_MOD, QStringLiteral("02"));
    EXPECT_EQ(dias[0]->NUM_DOC_INI, QStringLiteral("000010"));
    EXPECT_EQ(dias[0]->NUM_DOC_FIN, QStringLiteral("000011"));
    // Notes 000010 and 000011 of the 5th, 30 + 10. The CST 000 line below holds 20 of it, from one
    // row of each note, and the CST 060 line the other 20.
    EXPECT_EQ(dias[0]->VL_DOC, M(40));
    const auto linhas = Filhos<TRegistroC320>(dias[0]);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas[0]->VL_OPR, M(20));
    // Each line lists only its own rows.
    EXPECT_EQ(Filhos<TRegistroC321>(linhas[0]).size(), 2);
    EXPECT_EQ(Filhos<TRegistroC321>(linhas[1]).size(), 1);
    EXPECT_EQ(Filhos<TRegistroC321>(linhas[1])[0]->COD_ITEM, QStringLiteral("9102"));
    EXPECT_EQ(Filhos<TRegistroC321>(Filhos<TRegistroC320>(dias[1])[0]).size(), 1);

    const TRegistroC405* c405
        = Filhos<TRegistroC405>(Impressora(Topo<TRegistroC400>(), "ECF-A")).value(0);
    ASSERT_NE(c405, nullptr);
    EXPECT_TRUE(Filhos<TRegistroC460>(c405).isEmpty());
    const auto totalizadores = Filhos<TRegistroC420>(c405);
    // The five totalizers are those the profile A test lists, in the same order, which is why
    // index 2 is 01T1800.
    ASSERT_EQ(totalizadores.size(), 5);
    const auto produtos = Filhos<TRegistroC425>(totalizadores[2]); // 01T1800
    ASSERT_EQ(produtos.size(), 2);
    // The products are listed at their full value, 60 + 40 = 100. The C490 line further down uses
    // 95, the value after the discount, so the two are not meant to agree.
    EXPECT_EQ(produtos[0]->VL_ITEM + produtos[1]->VL_ITEM, M(100));

    // The coupons are not listed, but their ICMS is declared all the same, as profile A
    // declares it. Coupon 401: 60,00 + 40,00 less the discount 5,00 = 95,00 at 18 %,
    // 95,00 x 0,18 = 17,10; coupon 402 holds no taxed item.
    const auto linhas490 = Filhos<TRegistroC490>(c405);
    ASSERT_EQ(linhas490.size(), 1);
    EXPECT_EQ(linhas490[0]->CST_ICMS, QStringLiteral("000"));
    EXPECT_EQ(linhas490[0]->CFOP, QStringLiteral("5102"));
    EXPECT_EQ(linhas490[0]->ALIQ_ICMS, 18);
    EXPECT_EQ(linhas490[0]->VL_OPR, M(95));
    EXPECT_EQ(linhas490[0]->VL_BC_ICMS, M(95));
    EXPECT_EQ(linhas490[0]->VL_ICMS, M(17.10));
    // ECF-B's coupon 403: 10,00 x 0,12 = 1,20.
    const TRegistroC405* b
        = Filhos<TRegistroC405>(Impressora(Topo<TRegistroC400>(), "ECF-B")).value(0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Filhos<TRegistroC460>(b).isEmpty());
    ASSERT_EQ(Filhos<TRegistroC490>(b).size(), 1);
    EXPECT_EQ(Filhos<TRegistroC490>(b)[0]->VL_ICMS, M(1.2));
    // Debits: the coupons 17,10 + 1,20, and the C320 lines of CST 000 of the sales notes,
    // 1,80 + 1,80 on the 5th and 1,80 on the 6th = 5,40: 23,70, what profile A declares
    // for the same month.
    EXPECT_NEAR(m_efd.sDebitos, 17.10 + 1.2 + 5.4, 1e-9);
}

// Two printers sell on the same day: each printer's totalizers list only the products of
// its own coupons. ECF-A sold 6 x 9101 = 60,00 and 4 x 9102 = 40,00 at 18% (COO 100) and
// 2 x 9102 = 20,00 under substitution (COO 101), nothing at 12%; ECF-B sold 1 x 9101 =
// 10,00 at 12% (its own COO 100).
TEST_F(EFDBlocoC, ProfileBListsUnderEachPrinterOnlyItsOwnCoupons)
{
    Carrega("documentos.sql");
    Gera(false, false, 1);
    // Each text reads totalizer, product, quantity and value. A totalizer without products leaves
    // no text, so ECF-A's 12 % totalizer does not appear. If coupons were matched by day alone,
    // ECF-B's sale of 10 would turn up there.
    const struct {
        const char* serie;
        QStringList produtos;
    } casos[] = {
        { "ECF-A",
            { QStringLiteral("F1 9102 2 20"), QStringLiteral("01T1800 9101 6 60"),
                QStringLiteral("01T1800 9102 4 40") } },
        { "ECF-B", { QStringLiteral("01T1200 9101 1 10") } },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie);
        const TRegistroC400* impressora = Impressora(Topo<TRegistroC400>(), c.serie);
        ASSERT_NE(impressora, nullptr);
        QStringList produtos;
        for (const TRegistroC405* c405 : Filhos<TRegistroC405>(impressora))
            for (const TRegistroC420* t : Filhos<TRegistroC420>(c405))
                for (const TRegistroC425* p : Filhos<TRegistroC425>(t))
                    produtos << QStringLiteral("%1 %2 %3 %4")
                                    .arg(t->COD_TOT_PAR.trimmed(), p->COD_ITEM)
                                    .arg(p->QTD)
                                    .arg(p->VL_ITEM.ToDouble());
        // The lists are joined into one text so that a failure prints both sides in full.
        EXPECT_EQ(produtos.join(QStringLiteral(" | ")), c.produtos.join(QStringLiteral(" | ")));
    }
}

// Printer ECF-C's days for the C425 tests: its two products, a reduction with its 18 %
// totalizer row, and coupons of one item at 18 % each.
void ProdutosDaImpressoraC(TSQLConnection* conexao)
{
    conexao->ExecuteDirect(
        QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm) values "
                       "(9101, 'PRATO FEITO', 'UN', '21069090')"));
    conexao->ExecuteDirect(
        QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm) values "
                       "(9102, 'REFRIGERANTE', 'LT', '22021000')"));
}

// The id is also the reduction counter, so tests can compare CRZ with it, and the id of the
// totalizer row.
void ReducaoDaImpressoraC(
    TSQLConnection* conexao, int id, const char* dia, int cooInicial, int cooFinal)
{
    conexao->ExecuteDirect(
        QStringLiteral("insert into registro60m (id, data_movimento, seriaecf, caixa, "
                       "contador_reinicio, contador_reducao, coo_inicial, coo_final, "
                       "venda_bruta, grande_total, idempresa) values (%1, '%2', 'ECF-C', "
                       "'003', 1, %1, %3, %4, 0, 0, 1)")
            .arg(id)
            .arg(QLatin1String(dia))
            .arg(cooInicial)
            .arg(cooFinal));
    // The totalizer's value is 1 and not 0 because a zero totalizer is not listed, and the
    // products hang under it.
    conexao->ExecuteDirect(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, "
                                          "totalizador) values (%1, %1, '1800', 1)")
                               .arg(id));
}

// Makes a coupon with one item of quantity 1; the order's id doubles as the item's id. The COO
// also fills the ccf column, and the discount columns are left null.
void CupomDaImpressoraC(
    TSQLConnection* conexao, int id, const char* dia, int coo, int produto, int valor)
{
    conexao->ExecuteDirect(
        QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                       "idempresa, data_entrega, coo, ccf, numserieecf, cancelado, "
                       "valor_total) values (%1, 1, 1, 1, 1, '%2', %3, %3, 'ECF-C', 'N', %4)")
            .arg(id)
            .arg(QLatin1String(dia))
            .arg(coo)
            .arg(valor));
    conexao->ExecuteDirect(
        QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, quantidade, "
                       "valor_total, cst, cfop, aliq_icms, cancelado, unidade) values (%1, "
                       "%1, %2, 1, %3, '000', '5102', 18, 'N', 'UN')")
            .arg(id)
            .arg(produto)
            .arg(valor));
}

TEST_F(EFDBlocoC, ProfileBGivesEachDayOnlyTheProductsSoldThatDay)
{
    // Reductions on the 5th and on the last day of March; coupon items of 18% on those
    // days and on the 1st of April, which is outside the period.
    ProdutosDaImpressoraC(Connection());
    ReducaoDaImpressoraC(Connection(), 1, "2024-03-05", 1, 1);
    // Both reductions cover COO 1 to 1 and each coupon below has COO 1, so only the date can tell
    // whose products they are. The last day of the month is included to check the upper edge of
    // the period.
    ReducaoDaImpressoraC(Connection(), 2, "2024-03-31", 1, 1);
    const struct {
        int id;
        const char* dia;
        int produto;
        int valor;
    } itens[] = {
        { 601, "2024-03-05", 9101, 10 },
        { 602, "2024-03-31", 9102, 20 },
        { 603, "2024-03-31", 9101, 5 },
        { 604, "2024-04-01", 9101, 7 },
    };
    for (const auto& i : itens)
        CupomDaImpressoraC(Connection(), i.id, i.dia, 1, i.produto, i.valor);
    Gera(false, false, 1);

    const TRegistroC400* c = Impressora(Topo<TRegistroC400>(), "ECF-C");
    ASSERT_NE(c, nullptr);
    const auto c405 = Filhos<TRegistroC405>(c);
    ASSERT_EQ(c405.size(), 2);
    // On the 31st product 9102 was entered first, yet 9101 is expected first, so the products come
    // in order of their code. The 7 sold on the 1st of April appears in neither list.
    const QStringList esperados[] = {
        { QStringLiteral("9101=10") },
        { QStringLiteral("9101=5"), QStringLiteral("9102=20") },
    };
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(ProdutosDaReducao(c405[r]), esperados[r]);
    }
}

// A printer's products are read for a run of days at a time, the run cut by the coupons its
// reductions hold: a quiet day and a day of thousands of coupons side by side, two
// reductions on one day, and a day of sales without a reduction. Each reduction lists the
// products of its own day, whichever read brought them.
TEST_F(EFDBlocoC, ProfileBGivesEachDayItsProductsHoweverManyCouponsTheDaysHold)
{
    ProdutosDaImpressoraC(Connection());
    // The size of a day is given by its COO range and not by rows: 2 to 3000 stands for 2999
    // coupons and 3005 to 9000 for 5996, while the test inserts only nine. This makes the reads
    // split where thousands of coupons would, at little cost.
    const struct {
        int id;
        const char* dia;
        int cooInicial, cooFinal;
    } reducoes[] = {
        { 1, "2024-03-04", 1, 1 },
        { 2, "2024-03-05", 2, 3000 },
        { 3, "2024-03-05", 3001, 3001 },
        { 4, "2024-03-06", 3002, 3003 },
        { 5, "2024-03-07", 3004, 3004 },
        { 6, "2024-03-20", 3005, 9000 },
        { 7, "2024-03-21", 9001, 9001 },
    };
    for (const auto& r : reducoes)
        ReducaoDaImpressoraC(Connection(), r.id, r.dia, r.cooInicial, r.cooFinal);
    // One coupon per item, each in its day's COO range; the 19th has sales but no reduction.
    const struct {
        // Coupon 706 has COO 3004, which lies in the range of the reduction of the 7th, but it is
        // dated the 19th. Its 16 must not appear under the 7th, since products follow the day and
        // not the COO.
        int id;
        const char* dia;
        int coo;
        int produto;
        int valor;
    } itens[] = {
        { 701, "2024-03-04", 1, 9101, 11 },
        { 702, "2024-03-05", 2, 9101, 12 },
        { 703, "2024-03-05", 2999, 9102, 13 },
        { 704, "2024-03-06", 3002, 9102, 14 },
        { 705, "2024-03-07", 3004, 9101, 15 },
        { 706, "2024-03-19", 3004, 9102, 16 },
        { 707, "2024-03-20", 3005, 9102, 17 },
        { 708, "2024-03-20", 8999, 9102, 18 },
        { 709, "2024-03-21", 9001, 9101, 19 },
    };
    for (const auto& i : itens)
        CupomDaImpressoraC(Connection(), i.id, i.dia, i.coo, i.produto, i.valor);
    Gera(false, false, 1);

    // Per reduction, its day's items summed per product: the 5th twice (12 of 9101 and 13
    // of 9102), the 20th 17 + 18 = 35 of 9102; the 19th's 16 nowhere.
    const QStringList esperados[] = {
        { QStringLiteral("9101=11") },
        { QStringLiteral("9101=12"), QStringLiteral("9102=13") },
        { QStringLiteral("9101=12"), QStringLiteral("9102=13") },
        { QStringLiteral("9102=14") },
        { QStringLiteral("9101=15") },
        { QStringLiteral("9102=35") },
        { QStringLiteral("9101=19") },
    };
    const TRegistroC400* c = Impressora(Topo<TRegistroC400>(), "ECF-C");
    ASSERT_NE(c, nullptr);
    const auto c405 = Filhos<TRegistroC405>(c);
    // This size also guards the loop, which uses the same index for the reductions, the input
    // table and the expected lists.
    ASSERT_EQ(c405.size(), int(std::size(esperados)));
    for (int r = 0; r < c405.size(); ++r) {
        SCOPED_TRACE(reducoes[r].id);
        EXPECT_EQ(c405[r]->CRZ, reducoes[r].id);
        EXPECT_EQ(ProdutosDaReducao(c405[r]), esperados[r]);
    }
}

TEST_F(EFDBlocoC, AnotherProfileGetsOnlyReductionsAndTotalizers)
{
    Carrega("documentos.sql");
    Gera(false, false, 2);
    EXPECT_TRUE(Topo<TRegistroC300>().isEmpty());
    EXPECT_TRUE(Topo<TRegistroC350>().isEmpty());
    for (const TRegistroC400* r : Topo<TRegistroC400>())
        for (const TRegistroC405* c405 : Filhos<TRegistroC405>(r)) {
            // Comparing the number of all children with the number of C420 shows that a reduction
            // holds nothing else, neither coupons nor analytic lines.
            EXPECT_EQ(c405->Filhos.size(), Filhos<TRegistroC420>(c405).size());
            for (const TRegistroC420* c420 : Filhos<TRegistroC420>(c405))
                EXPECT_TRUE(c420->Filhos.empty());
        }
}

TEST_F(EFDBlocoC, TheWrittenBlockFollowsTheLayoutsFieldLists)
{
    // Per register, one character per field from REG on: the decimals of a number
    // field, "-" for any other.
    const QMap<QString, QString> layout {
        { "C100", "-----------2-222-222222222222" },
        { "C170", "----5-22----222222---222-24342-24342-" },
        { "C171", "--3" },
        { "C190", "---22222222-" },
        { "C300", "-------222-" },
        { "C320", "---22222-" },
        { "C321", "--3-222222" },
        { "C350", "------22222-" },
        { "C370", "---3-22" },
        { "C390", "---22222-" },
        { "C400", "-----" },
        { "C405", "-----22" },
        { "C420", "--2--" },
        { "C425", "--3-222" },
        { "C460", "-----222--" },
        { "C470", "--33-2--222" },
        { "C490", "---2222-" },
    };
    // No single run writes every register of the table. The invoices give C100 to C190, the
    // printer documents in profile A give notes and coupons, and in profile B the days and the
    // products per totalizer.
    const struct {
        const char* dados;
        int perfil;
    } casos[] = { { "notas.sql", 0 }, { "documentos.sql", 0 }, { "documentos.sql", 1 } };
    QSet<QString> vistos;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.dados) + " " + std::to_string(c.perfil));
        Limpa();
        Carrega(c.dados);
        // The component is replaced before its SPED object is taken, because the pointer would
        // otherwise refer to the one being freed.
        NovoComponente();
        TACBrSPEDFiscal* sped = DmAcBr->ACBrSPEDFiscal1.get();
        QTemporaryDir saida;
        // Folder and name have to be set before IniciaGeracao starts the generation. The block is
        // then built by Gera, and the file is read only after WriteBloco_9 has closed the
        // sequence.
        sped->SetPath(saida.path());
        sped->SetArquivo(QStringLiteral("EFD.txt"));
        sped->IniciaGeracao();
        m_efd.sNotasEntrada = true;
        Gera(false, false, c.perfil);
        sped->WriteBloco_9();

        QFile f(saida.filePath(QStringLiteral("EFD.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        int linhasC = 0;
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (!l.startsWith("|C"))
                continue;
            // Counted before the register is looked at, so the opening and the closing line are
            // included. C990 states the number of lines in the block with itself among them.
            ++linhasC;
            // A line ends in a bar and a carriage return once it is split at the line feed.
            // Cutting these two characters and the leading bar turns |C001|0| into the fields C001
            // and 0, with no empty field at either end.
            const QStringList campos = QString::fromLatin1(l.chopped(2).mid(1)).split(u'|');
            const QString reg = campos[0];
            if (reg == QLatin1String("C990")) {
                EXPECT_EQ(campos[1].toInt(), linhasC);
                continue;
            }
            if (reg == QLatin1String("C001")) {
                EXPECT_EQ(campos, (QStringList { reg, QStringLiteral("0") }));
                continue;
            }
            ASSERT_TRUE(layout.contains(reg)) << reg.toStdString();
            vistos << reg;
            const QString& forma = layout[reg];
            // The number of fields has to match before they are compared by position, because one
            // field too many or too few would shift the rest.
            ASSERT_EQ(campos.size(), forma.size()) << l.constData();
            for (int i = 1; i < campos.size(); ++i) {
                if (forma[i] == u'-')
                    continue;
                // A number field needs a decimal comma and exactly the stated count of decimals.
                // With 2, the text 95,00 passes, while 95, 95,0 and an empty field fail.
                const QRegularExpression numero(
                    QStringLiteral("^-?\\d+,\\d{%1}$").arg(forma[i].digitValue()));
                EXPECT_TRUE(numero.match(campos[i]).hasMatch())
                    << reg.toStdString() << " field " << i + 1 << ": " << campos[i].toStdString();
            }
        }
    }
    // Unknown registers already stop the test in the loop. This is the opposite check: each
    // register of the table must have been written at least once, or its field list would go
    // untested.
    EXPECT_EQ(vistos, QSet<QString>(layout.keyBegin(), layout.keyEnd()));
}

} // namespace
