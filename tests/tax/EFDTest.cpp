// The EFD ICMS/IPI builder on this process's copy of the template database: the
// registers are read back through the component's members, the progress through
// recorders, and a whole file is recounted.
#include "LeiauteEFD.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_EFD.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

// Keeps the captions in the order the builder sets them, so a test can check both their number and
// their text. Nothing clears Textos between runs; a test that runs the builder twice clears it
// itself.
class LegendaGravada : public TLegenda {
public:
    void SetCaption(const QString& texto) override { Textos << texto; }
    QStringList Textos;
};

// Keeps the positions as a list rather than the last value alone, so a skipped or repeated step
// shows up in the comparison. Maximo starts at -1, which tells a maximum that was never set from
// one set to 0.
class BarraGravada : public TBarraProgresso {
public:
    void SetMax(int valor) override { Maximo = valor; }
    void SetPosition(int valor) override { Posicoes << valor; }
    int Maximo = -1;
    QList<int> Posicoes;
};

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Gives each test a builder, a register component and two in-memory data sets over rows loaded
// from dados.sql. The builder writes its registers into the component reached through the global
// DmAcBr, and the tests read them back from there. The globals gConexao, DmAcBr and the executable
// directory are set in SetUp and must be put back in TearDown, because they outlive the fixture.
class EFDGeracao : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first because Connection() is used from here on.
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        // Detail tables come before the tables they refer to, such as compras_itens before
        // compras, so that no item is left pointing at a deleted header along the way. Keep that
        // order when adding a table.
        for (const char* tabela : { "compras_itens", "compras", "pedido_itens", "pedido", "estoque",
                 "registro61", "produtos", "contato", "classificacao", "centrocusto", "planoconta",
                 "contador", "config", "empresa" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        // PELK_SOURCE_DIR must hold the root of the source tree. If it is unset the path starts at
        // /tests, and opening the file fails inside ExecutaArquivo.
        ExecutaArquivo(qEnvironmentVariable("PELK_SOURCE_DIR")
            + QStringLiteral("/tests/tax/data/efd_bloco0/dados.sql"));
        m_acbr = std::make_unique<TDmAcBr>();
        // The global is a plain pointer and owns nothing; m_acbr owns the object. Both must change
        // together, which is why later replacements go through NovoComponente.
        DmAcBr = m_acbr.get();
        m_sped = std::make_unique<TDmSPED>();
        // Loads the company and accountant data sets that Gera hands to the builder. They are read
        // here once, so a test that changes contador afterwards has to call Dados_Contador again
        // before it generates.
        ASSERT_TRUE(m_sped->Dados_Empresa(1));
        ASSERT_TRUE(m_sped->Dados_Contador(1));

        // The fields must be declared before CreateDataSet opens the set. The tests look them up
        // by these exact names, as do the rows that ASettingOutsideItsRangeStopsBeforeAnyRegister
        // adds by hand.
        m_inventario.AddField(QStringLiteral("cd_produto"), ftInteger);
        m_inventario.AddField(QStringLiteral("unidade"), ftString, 6);
        m_inventario.AddField(QStringLiteral("quantidade"), ftFloat);
        m_inventario.AddField(QStringLiteral("valor"), ftFloat);
        m_inventario.AddField(QStringLiteral("total"), ftFloat);
        m_inventario.CreateDataSet();
        // One row per state, with the ST credit and debit that block E settles in its E200 and
        // E210 registers. It starts empty, so a test without its own rows gets no E200.
        m_ufst.AddField(QStringLiteral("UF"), ftString, 2);
        m_ufst.AddField(QStringLiteral("CREDITO"), ftFloat);
        m_ufst.AddField(QStringLiteral("DEBITO"), ftFloat);
        m_ufst.CreateDataSet();

        // The builder holds plain pointers to fixture members. Builders made locally in the later
        // tests do not get these two, so they run without a caption or a progress bar.
        m_efd.sLbMensagem = &m_legenda;
        m_efd.sProgressBar1 = &m_barra;
    }

    void TearDown() override
    {
        // Takes things down in the reverse of SetUp: the data module goes while the connection is
        // still there, and each global is cleared before the object behind it is destroyed.
        m_sped.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // A component without registers, as at the start of a generation.
    void NovoComponente()
    {
        // The global is null while the old component is being replaced, so it never points at a
        // destroyed object. Register pointers taken before this call are dangling after it. The
        // builder m_efd is kept, and with it settings such as sNotasEntrada, sDebitos and
        // sCreditos, so a test that loops over cases sets the ones it depends on again.
        DmAcBr = nullptr;
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
    }

    // Runs a script that has one whole statement per line; a statement spread over several lines
    // would be sent in pieces. Blank lines and lines starting with "--" are skipped, while a "--"
    // later in a line stays part of the statement. The ASSERT ends this function alone: the caller
    // goes on, with the test already marked as failed.
    void ExecutaArquivo(const QString& arquivo)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            // Drops one closing semicolon, so "delete from x;" is sent as "delete from x". A line
            // without one is sent as it stands.
            Connection()->ExecuteDirect(
                comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // Builds block 0 for March 2024 and company 1. The defaults ask for version 6, read back as
    // vlVersao106, and profile 1, read back as pfPerfilB. The fixed 1 and 0 after them are the
    // activity indicator and the purpose, read back as atOutros and raOriginal.
    void Gera(bool listaG = true, bool listaH = true, int versao = 6, int perfil = 1)
    {
        m_efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"),
            listaG, listaH, versao, perfil, 1, 0, false, Dia(2024, 3, 31));
    }

    // The registers of a type at the top level of block 0, in creation order.
    template <class T> QList<const T*> Registros(const TBlocoSPED* bloco = nullptr)
    {
        // Finds registers by comparing their tag with T::kReg, and the static_cast relies on that
        // tag belonging to one class. A null block means block 0 of the current component. The
        // pointers still belong to the component, so they last no longer than it does. Registers
        // nested under another one are reached with Filhos instead.
        QList<const T*> r;
        if (!bloco)
            bloco = DmAcBr->ACBrSPEDFiscal1->Bloco_0();
        for (const auto& reg : bloco->Registros())
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // Collects one code per register of type T. Duplicates are kept on purpose: a participant or
    // unit written twice makes the list longer than expected and fails the test.
    template <class T, class F> QStringList Codigos(F codigo)
    {
        QStringList r;
        for (const T* reg : Registros<T>())
            r << codigo(reg);
        // Sorting frees the comparison from the order of creation, so the expected lists must be
        // written in sorted order too.
        r.sort();
        return r;
    }

    QStringList Participantes()
    {
        return Codigos<TRegistro0150>([](const TRegistro0150* r) { return r->COD_PART; });
    }
    QStringList Unidades()
    {
        return Codigos<TRegistro0190>([](const TRegistro0190* r) { return r->UNID; });
    }
    QStringList Itens()
    {
        return Codigos<TRegistro0200>([](const TRegistro0200* r) { return r->COD_ITEM; });
    }

    TSPED_EFD m_efd;
    TClientDataSet m_inventario;
    TClientDataSet m_ufst;
    LegendaGravada m_legenda;
    BarraGravada m_barra;
    std::unique_ptr<TDmSPED> m_sped;

private:
    // Stands in for the program's own directory, so nothing is looked up or written next to the
    // test binary. The directory is deleted with the fixture, after TearDown has reset the path.
    QTemporaryDir m_exe;
    // Private so that tests replace the component through NovoComponente, which keeps DmAcBr in
    // step with it.
    std::unique_ptr<TDmAcBr> m_acbr;
};

// Checks the registers that appear once at the start of block 0. Each size is asserted before
// index 0 is read, because an ASSERT ends the test there while an EXPECT would go on to read a
// missing element.
TEST_F(EFDGeracao, TheOpeningCarriesTheCompanyAndItsAccountant)
{
    // The accountant's CPF and CNPJ kept with their punctuation go in digits.
    Connection()->ExecuteDirect(QStringLiteral("update contador set cpf_contador = "
                                               "'987.654.321-00', cnpj = '44.555.666/0001-81'"));
    // Without this second load the data set would still hold the accountant as read in SetUp, and
    // the punctuation written above would never reach the builder.
    ASSERT_TRUE(m_sped->Dados_Contador(1));
    Gera();
    const auto r0000 = Registros<TRegistro0000>();
    ASSERT_EQ(r0000.size(), 1);
    EXPECT_EQ(r0000[0]->COD_VER, vlVersao106);
    EXPECT_EQ(r0000[0]->COD_FIN, raOriginal);
    EXPECT_EQ(r0000[0]->NOME, QStringLiteral("Restaurante Teste Ltda"));
    EXPECT_EQ(r0000[0]->CNPJ, QStringLiteral("11222333000181")); // stored as 11.222.333/0001-81
    EXPECT_EQ(r0000[0]->IE, QStringLiteral("110042490114"));
    EXPECT_EQ(r0000[0]->COD_MUN, 3550308);
    EXPECT_EQ(r0000[0]->IND_PERFIL, pfPerfilB);
    EXPECT_EQ(r0000[0]->IND_ATIV, atOutros);
    ASSERT_EQ(Registros<TRegistro0001>().size(), 1);
    EXPECT_EQ(Registros<TRegistro0001>()[0]->IND_MOV, imComDados);
    const auto r0005 = Registros<TRegistro0005>();
    ASSERT_EQ(r0005.size(), 1);
    EXPECT_EQ(r0005[0]->FANTASIA, QStringLiteral("Sabor Bom"));
    EXPECT_EQ(r0005[0]->CEP, QStringLiteral("01310100"));
    EXPECT_EQ(r0005[0]->FONE, QStringLiteral("1133334444"));
    const auto r0100 = Registros<TRegistro0100>();
    ASSERT_EQ(r0100.size(), 1);
    EXPECT_EQ(r0100[0]->NOME, QStringLiteral("Escritorio Contabil"));
    EXPECT_EQ(r0100[0]->CRC, QStringLiteral("1SP123456"));
    EXPECT_EQ(r0100[0]->COD_MUN, 3550308);
    EXPECT_EQ(r0100[0]->CPF, QStringLiteral("98765432100"));
    EXPECT_EQ(r0100[0]->CNPJ, QStringLiteral("44555666000181"));
}

// Runs the same period with and without purchase notes. The difference between the two cases is
// what purchases alone bring in: supplier F00905, unit CX, and items 9103 and 9106. Participant
// codes are a letter followed by the contact's id padded to five digits, so id 902 becomes C00902.
TEST_F(EFDGeracao, ParticipantsUnitsAndItemsOfThePeriod)
{
    const struct {
        const char* nome;
        bool notasEntrada;
        QStringList participantes;
        QStringList unidades;
        QStringList itens;
    } casos[] = {
        // No NFC-e buyer (903); the sale with an NF-e key gives no unit KG nor item 9102;
        // the inventory adds PC and 9105, not the stock that was gone by then (LT, 9104).
        { "with_purchases", true, { "C00902", "C00904", "F00905" }, { "CX", "PC", "UN" },
            { "9101", "9103", "9105", "9106" } },
        { "without_purchases", false, { "C00902", "C00904" }, { "PC", "UN" }, { "9101", "9105" } },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts each case from an empty component, so registers from the case before cannot count
        // in this one.
        NovoComponente();
        m_efd.sNotasEntrada = caso.notasEntrada;
        Gera();
        EXPECT_EQ(Participantes(), caso.participantes);
        EXPECT_EQ(Unidades(), caso.unidades);
        EXPECT_EQ(Itens(), caso.itens);
    }
}

// Sales notes and coupons have no invoice status: their units and items come in
// without one being read.
TEST_F(EFDGeracao, SalesNotesAndCouponsGiveTheirUnitsAndItems)
{
    // The sales note brings in product 9104, whose unit is LT. Neither is in the expected lists of
    // the test above, so their presence here can be traced to this row.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, "
        "valor, total, idempresa, aliq_icms) values (1, '2024-03-12', '000010', 'D', 9104, 1, "
        "8, 8, 1, 18)"));
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, data_entrega, coo, ccf, cancelado) values (90, 903, 1, 1, 1, '2024-03-12', "
        "'2024-03-12', 501, 301, 'N')"));
    // The coupon's item is product 9102 with unit KG, which the test above expects to be absent.
    // The header inserted before it has coupon numbers and no NF-e key.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, aliq_icms, "
        "cancelado) values (90, 90, 9102, 1, 30, 12, 'N')"));
    // Purchases are off here and the inventory is off in the next call. What remains is the
    // fixture's own sale, with 9101 and UN, plus the two rows added above.
    m_efd.sNotasEntrada = false;
    Gera(true, false);
    EXPECT_EQ(Unidades(), (QStringList { "KG", "LT", "UN" }));
    EXPECT_EQ(Itens(), (QStringList { "9101", "9102", "9104" }));
}

// Looks registers up by code instead of position, so the test does not depend on the order in
// which contacts and products are read. The supplier and the purchased item exist only because
// sNotasEntrada is on.
TEST_F(EFDGeracao, ParticipantFieldsFollowTheContact)
{
    m_efd.sNotasEntrada = true;
    Gera();
    TBloco_0* b = DmAcBr->ACBrSPEDFiscal1->Bloco_0();
    // LocalizaRegistro gives null for an unknown code, so the pointer is asserted before its
    // fields are read.
    const TRegistro0150* cpf = b->Registro0150().LocalizaRegistro(QStringLiteral("C00902"));
    ASSERT_NE(cpf, nullptr);
    EXPECT_EQ(cpf->NOME, QStringLiteral("Cliente NFe"));
    EXPECT_EQ(cpf->COD_PAIS, QStringLiteral("01058"));
    EXPECT_EQ(cpf->CPF, QStringLiteral("12345678909")); // 11 digits
    EXPECT_TRUE(cpf->CNPJ.isEmpty());
    EXPECT_TRUE(cpf->IE.isEmpty()); // "ISENTO"
    EXPECT_EQ(cpf->COD_MUN, 3550308);
    const TRegistro0150* doze = b->Registro0150().LocalizaRegistro(QStringLiteral("C00904"));
    ASSERT_NE(doze, nullptr);
    // A document of 14 digits goes to CNPJ and leaves CPF empty, the reverse of the 11-digit
    // contact above.
    EXPECT_EQ(doze->CNPJ, QStringLiteral("12345678000195"));
    EXPECT_TRUE(doze->CPF.isEmpty());
    EXPECT_EQ(doze->COD_MUN, 0);
    const TRegistro0150* f = b->Registro0150().LocalizaRegistro(QStringLiteral("F00905"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->CNPJ, QStringLiteral("44555666000181"));
    EXPECT_EQ(f->IE, QStringLiteral("123"));
    EXPECT_EQ(f->ENDERECO, QStringLiteral("Avenida do Fornecedor Numero 1"));
    EXPECT_EQ(f->BAIRRO, QStringLiteral("Porto"));

    const TRegistro0200* nfe = b->Registro0200().LocalizaRegistro(QStringLiteral("9101"));
    ASSERT_NE(nfe, nullptr);
    EXPECT_EQ(nfe->DESCR_ITEM, QStringLiteral("Prato feito"));
    EXPECT_EQ(nfe->COD_BARRA, QStringLiteral("7890000000011"));
    EXPECT_EQ(nfe->UNID_INV, QStringLiteral("UN"));
    EXPECT_EQ(nfe->COD_NCM, QStringLiteral("21069090"));
    EXPECT_EQ(nfe->TIPO_ITEM, tiMercadoriaRevenda);
    EXPECT_DOUBLE_EQ(nfe->ALIQ_ICMS, 18);
    const TRegistro0200* compra = b->Registro0200().LocalizaRegistro(QStringLiteral("9103"));
    ASSERT_NE(compra, nullptr);
    EXPECT_EQ(compra->DESCR_ITEM, QStringLiteral("Guardanapo"));
    EXPECT_EQ(b->Registro0190().LocalizaRegistro(QStringLiteral("CX"))->DESCR,
        QStringLiteral("Descricao CX"));
}

// The stock at the closing date is worked back from the present stock: add what was sold after the
// date and take off what was bought after it. For 9101 that is 10 + 3 - 5 = 8, worth 8 x 2.5 = 20.
// Products whose result is not above zero are left out of the list.
TEST_F(EFDGeracao, TheInventoryIsTheStockUnwoundToTheDate)
{
    Gera(false, true);
    // 9101: 10 now, 3 sold and 5 bought in April (a cancelled item does not count);
    // 9103 has none, 9104 had bought more than it holds now.
    QStringList linhas;
    // Rows are read in the data set's own order and not sorted, so the expected list also fixes
    // the order of the inventory. The numbers are printed without trailing zeros, which is why 20
    // and 50 have no decimals.
    for (m_inventario.First(); !m_inventario.Eof(); m_inventario.Next())
        linhas << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(m_inventario.FieldByName(QStringLiteral("cd_produto"))->AsInteger())
                      .arg(m_inventario.FieldByName(QStringLiteral("unidade"))->AsString())
                      .arg(m_inventario.FieldByName(QStringLiteral("quantidade"))->AsFloat())
                      .arg(m_inventario.FieldByName(QStringLiteral("valor"))->AsFloat())
                      .arg(m_inventario.FieldByName(QStringLiteral("total"))->AsFloat());
    EXPECT_EQ(linhas,
        (QStringList { QStringLiteral("9101 UN 8 2.5 20"), QStringLiteral("9105 PC 1 50 50") }));

    // Progress counts the products examined, not those listed: four steps here for two inventory
    // rows.
    EXPECT_EQ(m_barra.Maximo, 4);
    EXPECT_EQ(m_barra.Posicoes, (QList<int> { 1, 2, 3, 4 }));
    // Five captions are one plain heading followed by one per product. Index 2 is therefore the
    // second product, shown as 000002/000004 with both numbers padded to six digits.
    ASSERT_EQ(m_legenda.Textos.size(), 5);
    EXPECT_EQ(m_legenda.Textos[0], QStringLiteral("Processando o inventário"));
    EXPECT_EQ(m_legenda.Textos[2], QStringLiteral("Processando o inventário:000002/000004"));

    // Without the inventory nothing is listed and nothing is shown.
    NovoComponente();
    // The recorder adds to its list, so the captions of the first run have to go before checking
    // that the second shows none.
    m_legenda.Textos.clear();
    Gera(false, false);
    // The rows of the first run were not removed by the test. Finding the set empty proves that
    // the builder clears it even when no inventory is asked for.
    EXPECT_TRUE(m_inventario.IsEmpty());
    EXPECT_TRUE(m_legenda.Textos.isEmpty());
    // Item 9105 came in through the inventory alone, so it disappears with it; 9101 stays because
    // it was sold in the period.
    EXPECT_EQ(Itens(), (QStringList { QStringLiteral("9101") }));
}

// Asset registers repeat by code, not by purchase: the two purchases of 9106 give one 0300, one
// cost centre and one set of accounts. Later, block G goes back to the separate purchases.
TEST_F(EFDGeracao, AssetsCostCentresAndAccountsGoOncePerCode)
{
    Gera(true, false);
    EXPECT_TRUE(m_efd.sControleBlocoG);
    const auto bens = Registros<TRegistro0300>();
    ASSERT_EQ(bens.size(), 1); // two purchases of the same asset
    EXPECT_EQ(bens[0]->COD_IND_BEM, QStringLiteral("9106"));
    EXPECT_EQ(bens[0]->IDENT_MERC, 1);
    EXPECT_EQ(bens[0]->DESCR_ITEM, QStringLiteral("Forno industrial")); // the first row wins
    EXPECT_EQ(bens[0]->COD_PRNC, QStringLiteral("0"));
    EXPECT_EQ(bens[0]->COD_CTA, QStringLiteral("000012"));
    EXPECT_EQ(bens[0]->NR_PARC, 1);
    // Index 0 is read without looking at its tag, so this size check must stay ahead of the cast
    // to TRegistro0305.
    ASSERT_EQ(bens[0]->Filhos.size(), 1u);
    const auto* uso = static_cast<const TRegistro0305*>(bens[0]->Filhos[0].get());
    EXPECT_EQ(uso->COD_CCUS, QStringLiteral("002"));
    EXPECT_EQ(uso->FUNC, QStringLiteral("Assar"));
    EXPECT_EQ(uso->VIDA_UTIL, 120);

    const auto centros = Registros<TRegistro0600>();
    ASSERT_EQ(centros.size(), 1);
    EXPECT_EQ(centros[0]->COD_CCUS, QStringLiteral("002"));
    EXPECT_EQ(centros[0]->CCUS, QStringLiteral("Cozinha"));
    EXPECT_EQ(centros[0]->DT_ALT.ToQDate(), QDate(2024, 3, 1));

    QStringList contas;
    for (const TRegistro0500* r : Registros<TRegistro0500>())
        contas << QStringList { r->COD_CTA, r->COD_NAT_CC, r->IND_CTA, r->NIVEL, r->NOME_CTA }.join(
            QLatin1Char(' '));
    // The account used by the asset is listed with all the levels above it, highest first: 1, then
    // 1.01, then 1.01.001. The upper levels are synthetic (S) and the last is analytic (A), while
    // the level number rises from 01 to 03. The list is not sorted, so the creation order is part
    // of the check.
    EXPECT_EQ(contas,
        (QStringList { QStringLiteral("1 02 S 01 Ativo"),
            QStringLiteral("1.01 01 S 02 Imobilizado"),
            QStringLiteral("1.01.001 09 A 03 Maquinas") }));
}

TEST_F(EFDGeracao, WithoutAssetPurchasesThereIsNoAssetAccountOrCostCentre)
{
    // The purchases stay in the database. What changes is the flag on their classification, and
    // that flag decides whether a purchase counts as an asset.
    Connection()->ExecuteDirect(QStringLiteral("update classificacao set apropriar_icms_ap = 'N'"));
    // Starting from true makes the check below meaningful: a false can only have been written by
    // the run itself.
    m_efd.sControleBlocoG = true; // rewritten by every run
    Gera(true, false);
    EXPECT_FALSE(m_efd.sControleBlocoG);
    EXPECT_TRUE(Registros<TRegistro0300>().isEmpty());
    EXPECT_TRUE(Registros<TRegistro0500>().isEmpty());
    EXPECT_TRUE(Registros<TRegistro0600>().isEmpty());
}

// Each case breaks one setting and leaves the others at 0. The version is tried on both sides of
// its range: 10 is refused, while 9 is accepted by later tests.
TEST_F(EFDGeracao, ASettingOutsideItsRangeStopsBeforeAnyRegister)
{
    const struct {
        const char* nome;
        int versao, perfil, indicador, finalidade;
    } casos[] = {
        { "COD_VER", 10, 0, 0, 0 },
        { "COD_VER", -1, 0, 0, 0 },
        { "PERFIL", 0, 3, 0, 0 },
        { "INDICADOR", 0, 0, 2, 0 },
        { "COD_FIN", 0, 0, 0, 2 },
    };
    // One row is put in the inventory beforehand. The builder empties this set in a normal run, so
    // a row that survives shows that the settings are checked before anything is touched.
    m_inventario.Append();
    m_inventario.FieldByName(QStringLiteral("cd_produto"))->SetAsInteger(1);
    m_inventario.Post();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            // The company and accountant sets are null, which the builder can bear only if it
            // stops before reading them.
            m_efd.DadosBloco_0(&m_inventario, &m_ufst, nullptr, nullptr, Dia(2024, 3, 1),
                Dia(2024, 3, 31), QStringLiteral("1"), true, true, caso.versao, caso.perfil,
                caso.indicador, caso.finalidade, false, Dia(2024, 3, 31));
            // Reached only when no exception was thrown. Without it a setting that is wrongly
            // accepted would pass through the try block unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(caso.nome)))
                << e.Message().toStdString();
        }
        // The same component serves all the cases, since none of them may leave a register behind.
        EXPECT_TRUE(DmAcBr->ACBrSPEDFiscal1->Bloco_0()->Registros().empty());
        EXPECT_EQ(m_inventario.RecordCount(), 1);
    }
}

// --- blocks D, E, G and H -------------------------------------------------------------

template <class T> QList<const T*> Filhos(const TRegistroSPED* pai)
{
    // Goes down one level only. Deeper registers need one call per level, as in E100 to E110 to
    // E116. The order of creation is kept, and the pointers belong to the parent.
    QList<const T*> r;
    for (const auto& f : pai->Filhos)
        if (f->REG() == QLatin1String(T::kReg))
            r << static_cast<const T*>(f.get());
    return r;
}

// The balance is debits less credits. A positive one is due and gets an E116; a negative one is
// carried forward as a positive amount; zero gives neither. So 1000 - 400 leaves 600 to pay, and
// 1000 - 1200 leaves 200 to carry.
TEST_F(EFDGeracao, E110PaysTheICMSBalanceOrCarriesTheCredit)
{
    // The expected amounts are raw Currency values, so 6000000 is 600.0000. The last two cases use
    // the same debit of 1000.009: cut to cents it gives 10000000, kept whole it gives 10000090.
    const struct {
        const char* nome;
        double debitos, creditos;
        bool truncado;
        qint64 apurado, transportar; // ten-thousandths
    } casos[] = {
        { "debits_equal_credits", 1000, 1000, false, 0, 0 },
        { "more_credits", 1000, 1200, false, 0, 2000000 },
        { "more_debits", 1000, 400, false, 6000000, 0 },
        { "cut_to_cents", 1000.009, 0, true, 10000000, 0 },
        { "kept_whole", 1000.009, 0, false, 10000090, 0 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        NovoComponente();
        // Block C is not run here, so the totals it would leave in the builder are set by hand.
        // Both are set in every case because m_efd is shared by all of them.
        m_efd.sDebitos = caso.debitos;
        m_efd.sCreditos = caso.creditos;
        m_efd.DadosBloco_E(&m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("046-2"),
            QStringLiteral("1"), caso.truncado, 1);
        const TBloco_E* e = DmAcBr->ACBrSPEDFiscal1->Bloco_E();
        ASSERT_EQ(Registros<TRegistroE001>(e).size(), 1);
        EXPECT_EQ(Registros<TRegistroE001>(e)[0]->IND_MOV, imComDados);
        const auto e100 = Registros<TRegistroE100>(e);
        ASSERT_EQ(e100.size(), 1);
        EXPECT_EQ(e100[0]->DT_INI.ToQDate(), QDate(2024, 3, 1));
        const auto e110 = Filhos<TRegistroE110>(e100[0]);
        ASSERT_EQ(e110.size(), 1);
        // The total of debits keeps its full value even in the case that is cut: 1000.009 here
        // against a balance of 1000.00. The cut applies to the balance, not to the totals.
        EXPECT_EQ(e110[0]->VL_TOT_DEBITOS, Currency::FromDouble(caso.debitos));
        EXPECT_EQ(e110[0]->VL_TOT_CREDITOS, Currency::FromDouble(caso.creditos));
        const Currency apurado = Currency::FromRaw(caso.apurado);
        EXPECT_EQ(e110[0]->VL_SLD_APURADO, apurado);
        EXPECT_EQ(e110[0]->VL_ICMS_RECOLHER, apurado);
        EXPECT_EQ(e110[0]->VL_SLD_CREDOR_TRANSPORTAR, Currency::FromRaw(caso.transportar));
        const auto e116 = Filhos<TRegistroE116>(e110[0]);
        // With nothing to pay there must be no payment register, and the checks on its fields are
        // skipped.
        if (caso.apurado == 0) {
            EXPECT_TRUE(e116.isEmpty());
            continue;
        }
        ASSERT_EQ(e116.size(), 1);
        EXPECT_EQ(e116[0]->COD_OR, QStringLiteral("000"));
        EXPECT_EQ(e116[0]->VL_OR, apurado);
        // The due date equals the last day of the period, and MES_REF below is the month followed
        // by the year.
        EXPECT_EQ(e116[0]->DT_VCTO.ToQDate(), QDate(2024, 3, 31));
        EXPECT_EQ(e116[0]->COD_REC, QStringLiteral("046-2"));
        EXPECT_EQ(e116[0]->IND_PROC, opNenhum);
        EXPECT_EQ(e116[0]->MES_REF, QStringLiteral("032024"));
    }
}

// Each state is settled apart from the others. PR has 80 of debit and 50 of credit, so 30 is due;
// SC has the reverse, so 30 is carried. Were the states added together, both would cancel out to
// zero.
TEST_F(EFDGeracao, E210SettlesEachStatesST)
{
    // The tuples run state, credit, debit. Swapping the last two would exchange the results of the
    // two states.
    for (const auto& [uf, credito, debito] :
        { std::tuple { "PR", 50.0, 80.0 }, std::tuple { "SC", 80.0, 50.0 } }) {
        m_ufst.Append();
        m_ufst.FieldByName(QStringLiteral("UF"))->SetAsString(QLatin1String(uf));
        m_ufst.FieldByName(QStringLiteral("CREDITO"))->SetAsFloat(credito);
        m_ufst.FieldByName(QStringLiteral("DEBITO"))->SetAsFloat(debito);
        m_ufst.Post();
    }
    m_efd.DadosBloco_E(
        &m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QString(), QStringLiteral("1"), false, 1);
    const auto e200 = Registros<TRegistroE200>(DmAcBr->ACBrSPEDFiscal1->Bloco_E());
    ASSERT_EQ(e200.size(), 2);
    EXPECT_EQ(e200[0]->UF, QStringLiteral("PR"));
    const auto pr = Filhos<TRegistroE210>(e200[0]);
    const auto sc = Filhos<TRegistroE210>(e200[1]);
    ASSERT_EQ(pr.size(), 1);
    ASSERT_EQ(sc.size(), 1);
    EXPECT_EQ(pr[0]->IND_MOV_ST, mstComOperacaoST);
    EXPECT_EQ(pr[0]->VL_ICMS_RECOL_ST, Currency::FromInt(30));
    EXPECT_EQ(pr[0]->VL_SLD_CRED_ST_TRANSPORTAR, Currency());
    EXPECT_EQ(sc[0]->VL_ICMS_RECOL_ST, Currency());
    EXPECT_EQ(sc[0]->VL_SLD_CRED_ST_TRANSPORTAR, Currency::FromInt(30));

    // No state: no E200; not industry: no E500.
    NovoComponente();
    // The two states were added by this test, so it removes them itself before checking the empty
    // case.
    m_ufst.EmptyDataSet();
    m_efd.DadosBloco_E(
        &m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QString(), QStringLiteral("1"), false, 1);
    EXPECT_TRUE(Registros<TRegistroE200>(DmAcBr->ACBrSPEDFiscal1->Bloco_E()).isEmpty());
    EXPECT_TRUE(Registros<TRegistroE500>(DmAcBr->ACBrSPEDFiscal1->Bloco_E()).isEmpty());
}

// The last argument, 0 here and 1 in the tests above, is the activity indicator; 0 marks an
// industry and brings in E500. Purchases give an IPI credit of 4 and sales a debit of 3, so a
// credit balance of 1 is left and the debit balance is zero.
TEST_F(EFDGeracao, E500BalancesTheIPIOfPurchasesAndSales)
{
    m_efd.DadosBloco_E(
        &m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QString(), QStringLiteral("1"), false, 0);
    const auto e500 = Registros<TRegistroE500>(DmAcBr->ACBrSPEDFiscal1->Bloco_E());
    ASSERT_EQ(e500.size(), 1);
    EXPECT_EQ(e500[0]->IND_APUR, iaMensal);
    const auto e510 = Filhos<TRegistroE510>(e500[0]);
    ASSERT_EQ(e510.size(), 2);
    // Purchases first (the asset purchases are left out), then sales.
    EXPECT_EQ(e510[0]->CFOP, QStringLiteral("1102"));
    EXPECT_EQ(e510[0]->CST_IPI, QStringLiteral("49"));
    EXPECT_EQ(e510[0]->VL_CONT_IPI, Currency::FromInt(40));
    EXPECT_EQ(e510[0]->VL_IPI, Currency::FromInt(4));
    EXPECT_EQ(e510[1]->CFOP, QStringLiteral("5102"));
    EXPECT_EQ(e510[1]->VL_CONT_IPI, Currency::FromInt(40));
    EXPECT_EQ(e510[1]->VL_BC_IPI, Currency::FromInt(40));
    EXPECT_EQ(e510[1]->VL_IPI, Currency::FromInt(3));
    const auto e520 = Filhos<TRegistroE520>(e500[0]);
    ASSERT_EQ(e520.size(), 1);
    EXPECT_EQ(e520[0]->VL_DEB_IPI, Currency::FromInt(3));
    EXPECT_EQ(e520[0]->VL_CRED_IPI, Currency::FromInt(4));
    EXPECT_EQ(e520[0]->VL_SC_IPI, Currency::FromInt(1));
    EXPECT_EQ(e520[0]->VL_SD_IPI, Currency());
    // Sales are handled after purchases, so theirs is the last caption and theirs is the maximum
    // left in the bar.
    EXPECT_EQ(
        m_legenda.Textos.last(), QStringLiteral("Registros de E500 de apuração do IPI de saida"));
    EXPECT_EQ(m_barra.Maximo, 1);
}

TEST_F(EFDGeracao, BlockGWithoutAssetsHoldsOnlyItsOpening)
{
    // Gera is not called, so the flag it would work out is set by hand. With it false the opening
    // says that the block has no data, and nothing follows.
    m_efd.sControleBlocoG = false;
    m_efd.DadosBloco_G(Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"));
    const auto& registros = DmAcBr->ACBrSPEDFiscal1->Bloco_G()->Registros();
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(static_cast<const TRegistroG001*>(registros[0].get())->IND_MOV, imSemDados);
}

// Each asset movement is documented by its own purchase only.
TEST_F(EFDGeracao, EachAssetMovementCarriesItsOwnPurchase)
{
    // Block 0 has to run first with the asset list on: it sets sControleBlocoG, which block G
    // relies on.
    Gera(true, false);
    ASSERT_TRUE(m_efd.sControleBlocoG);
    m_efd.DadosBloco_G(Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"));
    const TBloco_G* g = DmAcBr->ACBrSPEDFiscal1->Bloco_G();
    const auto g110 = Registros<TRegistroG110>(g);
    ASSERT_EQ(g110.size(), 1);
    // The sum takes the ICMS of both movements, 100 + 80 = 180. The ST of 5 on the second one is
    // not part of it.
    EXPECT_EQ(g110[0]->SOM_PARC, Currency::FromInt(180));
    EXPECT_EQ(g110[0]->DT_FIN.ToQDate(), QDate(2024, 3, 31));
    const auto g125 = Filhos<TRegistroG125>(g110[0]);
    ASSERT_EQ(g125.size(), 2);
    const struct {
        const char* nota;
        const char* modelo;
        int icms, st;
    } esperados[] = { { "102", "55", 100, 0 }, { "103", "01", 80, 5 } };
    // Movements are matched to the expected notes by position, so their order is checked as well.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(esperados[i].nota);
        EXPECT_EQ(g125[i]->COD_IND_BEM, QStringLiteral("9106"));
        EXPECT_EQ(g125[i]->TIPO_MOV, mbcIM);
        EXPECT_EQ(g125[i]->VL_IMOB_ICMS_OP, Currency::FromInt(esperados[i].icms));
        EXPECT_EQ(g125[i]->VL_IMOB_ICMS_ST, Currency::FromInt(esperados[i].st));
        const auto g130 = Filhos<TRegistroG130>(g125[i]);
        // Both purchases are of the same asset from the same supplier, so a search by asset alone
        // would put two notes under each movement. Exactly one is what proves the link to the
        // purchase.
        ASSERT_EQ(g130.size(), 1);
        EXPECT_EQ(g130[0]->NUM_DOC, QLatin1String(esperados[i].nota));
        EXPECT_EQ(g130[0]->COD_MOD, QLatin1String(esperados[i].modelo));
        EXPECT_EQ(g130[0]->IND_EMIT, edTerceiros);
        EXPECT_EQ(g130[0]->COD_PART, QStringLiteral("F00905"));
        EXPECT_EQ(g130[0]->SERIE, QStringLiteral("1"));
        const auto g140 = Filhos<TRegistroG140>(g130[0]);
        ASSERT_EQ(g140.size(), 1);
        EXPECT_EQ(g140[0]->NUM_ITEM, QStringLiteral("01"));
        EXPECT_EQ(g140[0]->COD_ITEM, QStringLiteral("9106"));
    }
}

// H001 and H005 are written in all three cases. Without processing, or with an empty inventory,
// H005 carries a total of zero and has no items under it. With the two rows it carries 20 + 50 =
// 70.
TEST_F(EFDGeracao, BlockHListsTheInventoryWhenAsked)
{
    // Fills m_inventario, which the cases below read. Replacing the component does not affect it.
    Gera(false, true);
    const struct {
        const char* nome;
        bool processar;
        bool esvazia;
        qint64 total;
        int itens;
    } casos[] = {
        { "not_processed", false, false, 0, 0 },
        { "processed", true, false, 70, 2 },
        { "empty_inventory", true, true, 0, 0 },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        NovoComponente();
        // This destroys the rows for good, so the case that uses it must stay last.
        if (caso.esvazia)
            m_inventario.EmptyDataSet();
        m_efd.DadosBloco_H(&m_inventario, caso.processar, Dia(2024, 3, 1), Dia(2024, 3, 31));
        const TBloco_H* h = DmAcBr->ACBrSPEDFiscal1->Bloco_H();
        ASSERT_EQ(Registros<TRegistroH001>(h).size(), 1);
        const auto h005 = Registros<TRegistroH005>(h);
        ASSERT_EQ(h005.size(), 1);
        EXPECT_EQ(h005[0]->DT_INV.ToQDate(), QDate(2024, 3, 31));
        EXPECT_EQ(h005[0]->MOT_INV, miFinalPeriodo);
        EXPECT_EQ(h005[0]->VL_INV, Currency::FromInt(caso.total));
        const auto h010 = Filhos<TRegistroH010>(h005[0]);
        ASSERT_EQ(h010.size(), caso.itens);
        if (caso.itens == 2) {
            EXPECT_EQ(h010[0]->COD_ITEM, QStringLiteral("9101"));
            EXPECT_EQ(h010[0]->UNID, QStringLiteral("UN"));
            EXPECT_DOUBLE_EQ(h010[0]->QTD, 8);
            EXPECT_DOUBLE_EQ(h010[0]->VL_UNIT, 2.5);
            EXPECT_EQ(h010[0]->VL_ITEM, Currency::FromInt(20));
            EXPECT_EQ(h010[0]->IND_PROP, piInformante);
            EXPECT_EQ(h010[0]->COD_CTA, QStringLiteral("00000"));
        }
    }
}

// A whole generation: every line closed by "|" and CR LF, the closing counts equal
// a recount, blocks in order, the file named only at the end.
TEST_F(EFDGeracao, AWholeFileRecountsToItsClosingCounts)
{
    // Taken from the component made in SetUp. NovoComponente must not be called after this, or the
    // pointer would dangle.
    TACBrSPEDFiscal* sped = DmAcBr->ACBrSPEDFiscal1.get();
    QTemporaryDir saida;
    // Path, name and period are given before IniciaGeracao, ahead of any block. The period has to
    // agree with the dates passed to each block below.
    sped->SetPath(saida.path());
    sped->SetArquivo(QStringLiteral("SPED-EFD.txt"));
    sped->SetDT_INI(Dia(2024, 3, 1));
    sped->SetDT_FIN(Dia(2024, 3, 31));
    sped->IniciaGeracao();
    m_efd.sNotasEntrada = true;
    Gera(true, true);
    // Stands for the totals of block C, which is not run here. Block E turns them into 1000 - 400
    // = 600 to pay, checked below in the E116 line.
    m_efd.sDebitos = 1000;
    m_efd.sCreditos = 400;
    m_efd.DadosBloco_D();
    m_efd.DadosBloco_E(&m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("046-2"),
        QStringLiteral("1"), false, 0);
    m_efd.DadosBloco_G(Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"));
    m_efd.DadosBloco_H(&m_inventario, true, Dia(2024, 3, 1), Dia(2024, 3, 31));
    EXPECT_FALSE(QFile::exists(saida.filePath(QStringLiteral("SPED-EFD.txt"))));
    // Block 9 comes last because it closes the counts and puts the finished file under its name.
    m_efd.DadosBloco_9();

    QFile f(saida.filePath(QStringLiteral("SPED-EFD.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith("|\r\n"));
    // Splitting on LF leaves an empty piece after the last line end, and it is removed so that
    // linhas.size() is the number of lines. Each line still ends in CR.
    QList<QByteArray> linhas = bytes.split('\n');
    linhas.removeLast();
    QMap<QString, int> porTipo;
    QMap<QChar, int> porBloco;
    QString blocos;
    QList<QStringList> campos;
    for (const QByteArray& l : linhas) {
        ASSERT_TRUE(l.startsWith('|') && l.endsWith("|\r")) << l.constData();
        // Takes off the closing bar with its CR, then the opening bar: "|D001|1|" becomes
        // "D001|1". Splitting that gives the exact fields, with the register code as field 0, so
        // the sizes checked below include the code.
        const QString t = QString::fromLatin1(l.chopped(2).mid(1));
        campos << t.split(QLatin1Char('|'));
        const QString reg = campos.last()[0];
        ++porTipo[reg];
        ++porBloco[reg.at(0)];
        // Codes ending in 001 open a block, so this string holds the blocks in file order. C and 1
        // are expected although the test fills neither: their openings are still written.
        if (reg.endsWith(QLatin1String("001")))
            blocos += reg.at(0);
    }
    EXPECT_EQ(blocos, QStringLiteral("0CDEGH19"));
    for (const QStringList& c : campos) {
        // The closing line of a block counts itself and its opening, as porBloco does. The 9990
        // line is left out of this comparison.
        if (c[0].endsWith(QLatin1String("990")) && c[0] != QLatin1String("9990")) {
            EXPECT_EQ(c[1].toInt(), porBloco[c[0].at(0)]) << c[0].toStdString();
        } else if (c[0] == QLatin1String("9900")) {
            // A 9900 line names a register and says how often it occurs, which is compared with
            // the count made above. The 9999 line below gives the lines of the whole file, itself
            // included.
            EXPECT_EQ(c[2].toInt(), porTipo[c[1]]) << c[1].toStdString();
        } else if (c[0] == QLatin1String("9999")) {
            EXPECT_EQ(c[1].toInt(), linhas.size());
        } else if (c[0] == QLatin1String("E116")) {
            // Shows the written form of values: a decimal comma, dates as day, month and year
            // without separators, and empty fields kept in place so the month stays in its
            // position.
            EXPECT_EQ(c,
                (QStringList { QStringLiteral("E116"), QStringLiteral("000"),
                    QStringLiteral("600,00"), QStringLiteral("31032024"), QStringLiteral("046-2"),
                    QString(), QString(), QString(), QString(), QStringLiteral("032024") }));
        } else if (c[0] == QLatin1String("H010")) {
            // Layout 1.06 (code 007): no income-tax value yet.
            EXPECT_EQ(c.size(), 10);
        } else if (c[0] == QLatin1String("G130")) {
            EXPECT_EQ(c.size(), 8); // ends with DT_DOC
        } else if (c[0] == QLatin1String("G140")) {
            EXPECT_EQ(c.size(), 3); // NUM_ITEM and COD_ITEM only
        }
    }
    EXPECT_EQ(porTipo.value(QStringLiteral("D001")), 1);
    EXPECT_EQ(porTipo.value(QStringLiteral("G130")), 2);
    EXPECT_EQ(porTipo.value(QStringLiteral("H010")), 2);
    // One 9900 line is due per register type present, including 9900 itself and 9999, so the
    // number of those lines equals the number of types.
    EXPECT_EQ(porTipo.value(QStringLiteral("9900")), porTipo.size());
}

// Both profiles declare the same ICMS for the same day: profile B lists the printer's
// products rather than its coupons, and the day's notes per day rather than per note, but
// its C490 and C320 lines owe what profile A's C490 and C390 lines owe.
TEST_F(EFDGeracao, ProfilesAAndBOfTheSameDayDeclareTheSameICMS)
{
    // Replaces the fixture's movement with a single day's, and clears the printer tables that
    // SetUp does not empty. Products, contacts and the company stay.
    for (const char* tabela : { "compras_itens", "compras", "pedido_itens", "pedido", "registro60a",
             "registro60m", "registro61" })
        Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    ExecutaArquivo(qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/tax/data/efd_bloco0/um_dia.sql"));
    // The sales notes are read for the utility unit's current company.
    struct EmpresaAtual {
        // The member is initialised before the constructor body runs, so it holds the old company.
        // The destructor restores it even when an ASSERT leaves the test early.
        int antes = gIDEmpresa;
        EmpresaAtual() { gIDEmpresa = 1; }
        ~EmpresaAtual() { gIDEmpresa = antes; }
    } empresa;
    // Coupon 10 charged 50,00 + 30,00 - 8,00 = 72,00; the discount is shared by value:
    // 9101 takes 8,00 x 50/80 = 5,00 and keeps 45,00, 9102 the rest, 72,00 - 45,00 = 27,00.
    // ICMS 45,00 x 18 % = 8,10 and 27,00 x 12 % = 3,24; coupon 11 is untaxed; the sales
    // note owes 20,00 x 18 % = 3,60. Debits 8,10 + 3,24 + 3,60 = 14,94, no credit: the
    // balance and the ICMS to pay are 14,94.
    const QByteArray e110 = "|E110|14,94|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|14,94|0,00|"
                            "14,94|0,00|0,00|";
    // There are two lines because there are two taxed rates; the untaxed coupon adds none. The
    // comparison below also fixes their order, 18 % before 12 %.
    const QByteArray c490[] = {
        "|C490|000|5102|18,00|45,00|45,00|8,10||", // 45,00 x 18 % = 8,10
        "|C490|000|5102|12,00|27,00|27,00|3,24||", // 27,00 x 12 % = 3,24
    };
    for (const int perfil : { 0, 1 }) {
        SCOPED_TRACE(perfil);
        NovoComponente();
        // A new builder for each profile, so debits and credits gathered for the first cannot be
        // added to those of the second.
        TSPED_EFD efd;
        TACBrSPEDFiscal* sped = DmAcBr->ACBrSPEDFiscal1.get();
        QTemporaryDir saida;
        sped->SetPath(saida.path());
        sped->SetArquivo(QStringLiteral("SPED-EFD.txt"));
        sped->SetDT_INI(Dia(2024, 3, 1));
        sped->SetDT_FIN(Dia(2024, 3, 31));
        sped->IniciaGeracao();
        efd.sNotasEntrada = true;
        efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"), true,
            true, 9, perfil, 1, 0, false, Dia(2024, 3, 31));
        // Block C has to precede block E: the test sets no debits of its own, so the 14,94 in E110
        // comes from what this call gathers.
        efd.DadosBloco_C(&m_ufst, QString(), QString(), QStringLiteral("1"), Dia(2024, 3, 1),
            Dia(2024, 3, 31), true, true, perfil);
        efd.DadosBloco_D();
        efd.DadosBloco_E(&m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("046-2"),
            QStringLiteral("1"), false, 1);
        efd.DadosBloco_G(Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"));
        efd.DadosBloco_H(&m_inventario, true, Dia(2024, 3, 1), Dia(2024, 3, 31));
        efd.DadosBloco_1(Dia(2024, 3, 1), Dia(2024, 3, 31));
        efd.DadosBloco_9();

        QFile f(saida.filePath(QStringLiteral("SPED-EFD.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray arquivo = f.readAll();
        // Lines are picked by their opening code with the bars around it, and trimmed to drop the
        // CR that splitting on LF leaves.
        QList<QByteArray> linhasE110, linhasC490;
        for (const QByteArray& l : arquivo.split('\n')) {
            if (l.startsWith("|E110|"))
                linhasE110 << l.trimmed();
            else if (l.startsWith("|C490|"))
                linhasC490 << l.trimmed();
        }
        EXPECT_EQ(linhasE110, QList<QByteArray> { e110 }) << arquivo.constData();
        EXPECT_EQ(linhasC490, (QList<QByteArray> { c490[0], c490[1] })) << arquivo.constData();
        // Profile A lists the taxed coupon, profile B the products of each totalizer.
        EXPECT_EQ(arquivo.count("\r\n|C460|"), perfil == 0 ? 1 : 0);
        EXPECT_EQ(arquivo.count("\r\n|C425|"), perfil == 1 ? 3 : 0);
    }
}

// The demo restaurant's database gives, in either profile, a file the layout accepts:
// every register with its fields, numbers and dates in their form and size, and the
// closing counts right.
TEST_F(EFDGeracao, TheDemoDatabaseGivesAFileOfSoundStructure)
{
    // The demo's file declares layout 1.09 (code 010).
    const auto leiaute = LeiauteEFD(vlVersao109);
    // An empty layout would leave the structure check with nothing to compare against, so the test
    // stops here.
    ASSERT_FALSE(leiaute.isEmpty());
    // The list is longer than in SetUp: grupo, ncm and mesas are emptied too, so that the demo's
    // own rows do not meet existing ones.
    for (const char* tabela : { "compras_itens", "compras", "pedido_itens", "pedido", "estoque",
             "registro61", "produtos", "contato", "classificacao", "centrocusto", "planoconta",
             "contador", "config", "empresa", "grupo", "ncm", "mesas" })
        Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    QFile demo(qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/db/demo/10-demo.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(demo.readAll());
    // The lazy match ends each comment at its first closing mark, and the option lets one span
    // several lines. A greedy match would swallow all the statements between the first comment and
    // the last.
    texto.remove(QRegularExpression(
        QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    // Statements end at a semicolon followed by a line end, so they may span lines and may hold a
    // semicolon in mid-line. The last one may have no line end after it, so its semicolon is still
    // there and is cut below.
    for (const QString& comando : texto.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
        QString c = comando.trimmed();
        if (c.endsWith(QLatin1Char(';')))
            c.chop(1);
        if (!c.isEmpty())
            Connection()->ExecuteDirect(c);
    }
    ASSERT_TRUE(m_sped->Dados_Empresa(1));
    // The result is not asserted because there is no accountant to find. The call still matters,
    // since the data set would otherwise keep the one loaded in SetUp.
    m_sped->Dados_Contador(1);

    // The demo has no accountant: 0100, required with name, CPF, CRC, e-mail and
    // municipality, cannot be filled, so the file is not started.
    try {
        // Version 9, profile 0 and the other settings are the ones used successfully further down,
        // so the missing accountant is the only reason to stop.
        m_efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"), true,
            true, 9, 0, 1, 0, false, Dia(2024, 3, 31));
        ADD_FAILURE() << "a file without its accountant";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("Cadastre o contador da empresa (nome, CPF, CRC, e-mail e município) "
                           "antes de gerar o arquivo da EFD ICMS/IPI."));
    }
    EXPECT_TRUE(DmAcBr->ACBrSPEDFiscal1->Bloco_0()->Registros().empty());
    // One without e-mail is not enough either.
    Connection()->ExecuteDirect(QStringLiteral(
        "insert into contador (id, contabilidade, cpf_contador, crc_contador, cod_municipio) "
        "values (1, 'Escritorio Contabil', '98765432100', '1SP123456', '3550308')"));
    // Now there is a row, so loading succeeds; it is the builder that must refuse it for want of
    // an e-mail.
    ASSERT_TRUE(m_sped->Dados_Contador(1));
    EXPECT_THROW(m_efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
                     m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31),
                     QStringLiteral("1"), true, true, 9, 0, 1, 0, false, Dia(2024, 3, 31)),
        Exception);
    EXPECT_TRUE(DmAcBr->ACBrSPEDFiscal1->Bloco_0()->Registros().empty());
    Connection()->ExecuteDirect(
        QStringLiteral("update contador set email = 'cont@esc.com' where id = 1"));
    ASSERT_TRUE(m_sped->Dados_Contador(1));

    for (const int perfil : { 0, 1 }) {
        SCOPED_TRACE(perfil);
        NovoComponente();
        TSPED_EFD efd;
        TACBrSPEDFiscal* sped = DmAcBr->ACBrSPEDFiscal1.get();
        QTemporaryDir saida;
        sped->SetPath(saida.path());
        sped->SetArquivo(QStringLiteral("SPED-EFD.txt"));
        sped->SetDT_INI(Dia(2024, 3, 1));
        sped->SetDT_FIN(Dia(2024, 3, 31));
        sped->IniciaGeracao();
        efd.sNotasEntrada = true;
        efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"), true,
            true, 9, perfil, 1, 0, false, Dia(2024, 3, 31));
        efd.DadosBloco_C(&m_ufst, QString(), QString(), QStringLiteral("1"), Dia(2024, 3, 1),
            Dia(2024, 3, 31), true, true, perfil);
        efd.DadosBloco_D();
        efd.DadosBloco_E(&m_ufst, Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("046-2"),
            QStringLiteral("1"), false, 1);
        efd.DadosBloco_G(Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"));
        efd.DadosBloco_H(&m_inventario, true, Dia(2024, 3, 1), Dia(2024, 3, 31));
        efd.DadosBloco_1(Dia(2024, 3, 1), Dia(2024, 3, 31));
        efd.DadosBloco_9();

        QFile f(saida.filePath(QStringLiteral("SPED-EFD.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray arquivo = f.readAll();
        // The check returns a list of problems, joined one per line. An empty text means none, and
        // a failure prints them all at once.
        EXPECT_EQ(ConfereEstruturaEFD(arquivo, leiaute).join(QLatin1Char('\n')).toStdString(), "");
        // No movement: the items are those of the inventory, and the CNPJ goes in digits.
        EXPECT_GT(arquivo.count("\r\n|H010|"), 0);
        // The check above for more than zero is needed, since two counts of zero would also be
        // equal.
        EXPECT_EQ(arquivo.count("\r\n|H010|"), arquivo.count("\r\n|0200|"));
        // The file is in Latin-1, so the two accented letters of the name are single bytes,
        // written here as escapes. Version 9 appears as code 010 and profile 0 as A or B further
        // along the line, past the part compared.
        EXPECT_TRUE(
            arquivo.startsWith("|0000|010|0|01032024|31032024|RESTAURANTE DEMONSTRA\xC7\xC3O "
                               "LTDA|11222333000181||SP||3550308|"))
            << arquivo.left(120).constData();
        EXPECT_TRUE(arquivo.contains("\r\n|0100|Escritorio Contabil|98765432100|1SP123456||||||||"
                                     "|cont@esc.com|3550308|\r\n"))
            << arquivo.left(400).constData();
    }
}

} // namespace
