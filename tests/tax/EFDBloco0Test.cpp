// Block 0 of the EFD ICMS/IPI file built from this process's copy of the template
// database: the registers are read back through the component's members, the
// progress through recorders.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_EFD.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps each caption in call order, so a test can check how many were shown and what each one
// said, not just the last.
class LegendaGravada : public TLegenda {
public:
    void SetCaption(const QString& texto) override { Textos << texto; }
    QStringList Textos;
};

// Records the progress calls without drawing anything. The position list shows whether the bar
// moved one step at a time or jumped.
class BarraGravada : public TBarraProgresso {
public:
    void SetMax(int valor) override { Maximo = valor; }
    void SetPosition(int valor) override { Posicoes << valor; }
    // Starts at -1 so that a bar whose maximum was not set can be told from one set to 0.
    int Maximo = -1;
    QList<int> Posicoes;
};

TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::FromDate(QDate(ano, mes, dia));
}

// Fixture that loads a small company into the template database, runs the block 0 builder through
// Gera and lets the tests read the result from the component behind the global DmAcBr. The
// inventory table and the two recorders are filled by the same run, so one call to Gera gives all
// three things to check.
class EFDBloco0 : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rest of SetUp works through Connection().
        TemplateDatabaseTest::SetUp();
        // A failed ASSERT here ends SetUp and skips the test body, but gtest still runs TearDown,
        // which therefore has to cope with pointers that were not yet filled.
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        // Item tables are emptied before their headers (compras_itens before compras, pedido_itens
        // before pedido) and before produtos, so rows are not left pointing at a deleted parent.
        for (const char* tabela : { "compras_itens", "compras", "pedido_itens", "pedido", "estoque",
                 "registro61", "produtos", "contato", "classificacao", "centrocusto", "planoconta",
                 "contador", "config", "empresa" })
            Connection()->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
        // The path hangs on the PELK_SOURCE_DIR environment variable. An ASSERT inside the helper
        // returns only from the helper, yet the fatal failure it records still keeps the test body
        // from running.
        ExecutaArquivo(qEnvironmentVariable("PELK_SOURCE_DIR")
            + QStringLiteral("/tests/tax/data/efd_bloco0/dados.sql"));
        // m_acbr owns the component and the global DmAcBr only borrows it, so both must change
        // together, as in NovoComponente and TearDown.
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_sped = std::make_unique<TDmSPED>();
        // Gera passes CdsEmpresa and CdsContabil to the builder, so both must be loaded before the
        // first run.
        ASSERT_TRUE(m_sped->Dados_Empresa(1));
        ASSERT_TRUE(m_sped->Dados_Contador(1));

        // An in-memory table with the five columns that the inventory test reads back. The fields
        // have to be defined before CreateDataSet builds the table from them.
        m_inventario.AddField(QStringLiteral("cd_produto"), ftInteger);
        m_inventario.AddField(QStringLiteral("unidade"), ftString, 6);
        m_inventario.AddField(QStringLiteral("quantidade"), ftFloat);
        m_inventario.AddField(QStringLiteral("valor"), ftFloat);
        m_inventario.AddField(QStringLiteral("total"), ftFloat);
        m_inventario.CreateDataSet();
        m_ufst.AddField(QStringLiteral("UF"), ftString, 2);
        m_ufst.AddField(QStringLiteral("CREDITO"), ftFloat);
        m_ufst.AddField(QStringLiteral("DEBITO"), ftFloat);
        m_ufst.CreateDataSet();

        // The builder gets plain pointers to fixture members, so the recorders stay owned by the
        // fixture and can be read after each run.
        m_efd.sLbMensagem = &m_legenda;
        m_efd.sProgressBar1 = &m_barra;
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse. The global is cleared before its component is destroyed, so it
        // does not point at a dead object in between.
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
        // The global is null while the component is swapped. Register pointers taken from the old
        // component are dead after this call, while m_efd, the inventory table and the recorders
        // keep their contents.
        DmAcBr = nullptr;
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
    }

    // Runs a script line by line, so each statement in the data file must fit on one line; one
    // spread over two lines would be sent as two broken commands.
    void ExecutaArquivo(const QString& arquivo)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString comando = linha.trimmed();
            // Only a line that starts with "--" is skipped as a comment; one placed after a
            // statement would be sent along with it.
            if (comando.isEmpty() || comando.startsWith(QLatin1String("--")))
                continue;
            // The closing semicolon is optional here and just one is removed.
            Connection()->ExecuteDirect(
                comando.endsWith(QLatin1Char(';')) ? comando.chopped(1) : comando);
        }
    }

    // The defaults give a complete run with blocks G and H on. Versao 6 and perfil 1 are positions
    // in a list, not the values written: the opening test sees them as vlVersao106 and pfPerfilB.
    void Gera(bool listaG = true, bool listaH = true, int versao = 6, int perfil = 1)
    {
        // The period is March 2024 and the inventory date is its last day, so movements in April
        // have to be undone to get the stock. The 1 and 0 after the profile are the activity
        // indicator and the purpose, in the order the range test uses.
        m_efd.DadosBloco_0(&m_inventario, &m_ufst, m_sped->CdsEmpresa.get(),
            m_sped->CdsContabil.get(), Dia(2024, 3, 1), Dia(2024, 3, 31), QStringLiteral("1"),
            listaG, listaH, versao, perfil, 1, 0, false, Dia(2024, 3, 31));
    }

    // The registers of a type at the top level of block 0, in creation order.
    template <class T> QList<const T*> Registros()
    {
        QList<const T*> r;
        // The register code is compared before the cast, because the list holds base pointers of
        // mixed types and static_cast checks nothing. The pointers returned are borrowed from the
        // component.
        for (const auto& reg : DmAcBr->ACBrSPEDFiscal1->Bloco_0()->Registros())
            if (reg->REG() == QLatin1String(T::kReg))
                r << static_cast<const T*>(reg.get());
        return r;
    }

    // Collects one text per register of type T and sorts the result, so the tests do not depend on
    // creation order. Duplicates are kept, so a register created twice makes the comparison fail.
    template <class T, class F> QStringList Codigos(F codigo)
    {
        QStringList r;
        for (const T* reg : Registros<T>())
            r << codigo(reg);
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

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmSPED> m_sped;
};

TEST_F(EFDBloco0, TheOpeningCarriesTheCompanyAndItsAccountant)
{
    Gera();
    const auto r0000 = Registros<TRegistro0000>();
    // Has to be an ASSERT, since the lines below index element 0.
    ASSERT_EQ(r0000.size(), 1);
    EXPECT_EQ(r0000[0]->COD_VER, vlVersao106);
    EXPECT_EQ(r0000[0]->COD_FIN, raOriginal);
    EXPECT_EQ(r0000[0]->NOME, QStringLiteral("Restaurante Teste Ltda"));
    EXPECT_EQ(r0000[0]->CNPJ, QStringLiteral("11.222.333/0001-81")); // as stored
    EXPECT_EQ(r0000[0]->IE, QStringLiteral("110042490114"));
    // The town code is compared as a number, unlike the other identifiers here, which are texts.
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
}

TEST_F(EFDBloco0, ParticipantsUnitsAndItemsOfThePeriod)
{
    // The two cases differ only in whether purchases are read. Without them the supplier F00905,
    // the unit CX and items 9103 and 9106 drop out, while 9105 and PC stay because the inventory
    // brings them in.
    const struct {
        const char* nome;
        bool notasEntrada;
        // The participant code is a letter and the contact's number padded to five digits: C for a
        // customer and F for a supplier, so contact 902 becomes C00902. The expected lists must be
        // written in sorted order.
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
        // Each case starts from an empty component, so the lists hold the registers of that run
        // alone.
        NovoComponente();
        m_efd.sNotasEntrada = caso.notasEntrada;
        Gera();
        EXPECT_EQ(Participantes(), caso.participantes);
        EXPECT_EQ(Unidades(), caso.unidades);
        EXPECT_EQ(Itens(), caso.itens);
    }
}

TEST_F(EFDBloco0, ParticipantFieldsFollowTheContact)
{
    // The supplier F00905 and item 9103 checked below come only from purchases.
    m_efd.sNotasEntrada = true;
    Gera();
    TBloco_0* b = DmAcBr->ACBrSPEDFiscal1->Bloco_0();
    const TRegistro0150* cpf = b->Registro0150().LocalizaRegistro(QStringLiteral("C00902"));
    ASSERT_NE(cpf, nullptr);
    EXPECT_EQ(cpf->NOME, QStringLiteral("Cliente NFe"));
    EXPECT_EQ(cpf->COD_PAIS, QStringLiteral("01058"));
    // The length of the stored document decides the field: 11 digits go to CPF, and the 12-digit
    // one of C00904 goes to CNPJ even though it is short of a full number. The other field stays
    // empty.
    EXPECT_EQ(cpf->CPF, QStringLiteral("12345678909")); // 11 digits
    EXPECT_TRUE(cpf->CNPJ.isEmpty());
    EXPECT_TRUE(cpf->IE.isEmpty()); // "ISENTO"
    EXPECT_EQ(cpf->COD_MUN, 3550308);
    const TRegistro0150* doze = b->Registro0150().LocalizaRegistro(QStringLiteral("C00904"));
    ASSERT_NE(doze, nullptr);
    EXPECT_EQ(doze->CNPJ, QStringLiteral("112223330001")); // 12 digits
    EXPECT_TRUE(doze->CPF.isEmpty());
    // This contact's town code comes out as 0 and the participant is still written.
    EXPECT_EQ(doze->COD_MUN, 0);
    const TRegistro0150* f = b->Registro0150().LocalizaRegistro(QStringLiteral("F00905"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->CNPJ, QStringLiteral("44555666000199"));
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

TEST_F(EFDBloco0, TheInventoryIsTheStockUnwoundToTheDate)
{
    // Block G is off and the inventory on, so the table and the recorders show the inventory step
    // alone.
    Gera(false, true);
    // 9101: 10 now, 3 sold and 5 bought in April (a cancelled item does not count);
    // 9103 has none, 9104 had bought more than it holds now.
    QStringList linhas;
    // The rows are read in table order and not sorted, so the order of the products is checked
    // too.
    for (m_inventario.First(); !m_inventario.Eof(); m_inventario.Next())
        linhas << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(m_inventario.FieldByName(QStringLiteral("cd_produto"))->AsInteger())
                      .arg(m_inventario.FieldByName(QStringLiteral("unidade"))->AsString())
                      .arg(m_inventario.FieldByName(QStringLiteral("quantidade"))->AsFloat())
                      .arg(m_inventario.FieldByName(QStringLiteral("valor"))->AsFloat())
                      .arg(m_inventario.FieldByName(QStringLiteral("total"))->AsFloat());
    // For 9101 the stock at 31 March is 10 + 3 sold - 5 bought = 8, and 8 x 2.5 gives the total of
    // 20. For 9105 it is 1 x 50 = 50.
    EXPECT_EQ(linhas,
        (QStringList { QStringLiteral("9101 UN 8 2.5 20"), QStringLiteral("9105 PC 1 50 50") }));

    // The bar counts the products examined, not those listed: four steps for two rows. The five
    // captions are the plain one and then one per product, so index 2 belongs to the second
    // product.
    EXPECT_EQ(m_barra.Maximo, 4);
    EXPECT_EQ(m_barra.Posicoes, (QList<int> { 1, 2, 3, 4 }));
    ASSERT_EQ(m_legenda.Textos.size(), 5);
    EXPECT_EQ(m_legenda.Textos[0], QStringLiteral("Processando o inventário"));
    EXPECT_EQ(m_legenda.Textos[2], QStringLiteral("Processando o inventário:000002/000004"));

    // Without the inventory nothing is listed and nothing is shown.
    NovoComponente();
    // The inventory table is left with the two rows of the first run on purpose: finding it empty
    // afterwards shows that a run without inventory still clears it. Item 9105 also goes, as only
    // the inventory had brought it.
    m_legenda.Textos.clear();
    Gera(false, false);
    EXPECT_TRUE(m_inventario.IsEmpty());
    EXPECT_TRUE(m_legenda.Textos.isEmpty());
    EXPECT_EQ(Itens(), (QStringList { QStringLiteral("9101") }));
}

TEST_F(EFDBloco0, AssetsCostCentresAndAccountsGoOncePerCode)
{
    // With the inventory off, the registers below come from the asset purchases alone.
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
    // The use of the asset hangs under its 0300 as a child, so Registros, which looks only at the
    // top level, would not find it.
    ASSERT_EQ(bens[0]->Filhos.size(), 1u);
    const auto* uso = static_cast<const TRegistro0305*>(bens[0]->Filhos[0].get());
    EXPECT_EQ(uso->COD_CCUS, QStringLiteral("002"));
    EXPECT_EQ(uso->FUNC, QStringLiteral("Assar"));
    EXPECT_EQ(uso->VIDA_UTIL, 120);

    const auto centros = Registros<TRegistro0600>();
    ASSERT_EQ(centros.size(), 1);
    EXPECT_EQ(centros[0]->COD_CCUS, QStringLiteral("002"));
    EXPECT_EQ(centros[0]->CCUS, QStringLiteral("Cozinha"));
    // The date is the first day of the period passed by Gera.
    EXPECT_EQ(centros[0]->DT_ALT.ToQDate(), QDate(2024, 3, 1));

    // Left unsorted, because the order matters: a parent account comes before its children. The
    // single asset account 1.01.001 (level 03, type A) brings along 1 and 1.01 (levels 01 and 02,
    // type S).
    QStringList contas;
    for (const TRegistro0500* r : Registros<TRegistro0500>())
        contas << QStringList { r->COD_CTA, r->COD_NAT_CC, r->IND_CTA, r->NIVEL, r->NOME_CTA }.join(
            QLatin1Char(' '));
    EXPECT_EQ(contas,
        (QStringList { QStringLiteral("1 02 S 01 Ativo"),
            QStringLiteral("1.01 01 S 02 Imobilizado"),
            QStringLiteral("1.01.001 09 A 03 Maquinas") }));
}

TEST_F(EFDBloco0, WithoutAssetPurchasesThereIsNoAssetAccountOrCostCentre)
{
    // Turning the flag off in every classification leaves no purchase that counts as an asset,
    // though the purchases themselves remain.
    Connection()->ExecuteDirect(QStringLiteral("update classificacao set apropriar_icms_ap = 'N'"));
    m_efd.sControleBlocoG = true; // rewritten by every run
    Gera(true, false);
    EXPECT_FALSE(m_efd.sControleBlocoG);
    EXPECT_TRUE(Registros<TRegistro0300>().isEmpty());
    EXPECT_TRUE(Registros<TRegistro0500>().isEmpty());
    EXPECT_TRUE(Registros<TRegistro0600>().isEmpty());
}

TEST_F(EFDBloco0, ASettingOutsideItsRangeStopsBeforeAnyRegister)
{
    // Each row puts one setting outside its range and leaves the rest at 0, so the name found in
    // the message can only come from that setting. The version is tried on both sides, with 10 and
    // -1.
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
    // A planted row shows whether the failed call touched the inventory: the count must still be 1
    // after each case.
    m_inventario.Append();
    m_inventario.FieldByName(QStringLiteral("cd_produto"))->SetAsInteger(1);
    m_inventario.Post();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            // Company and accountant are null because the settings must be rejected before either
            // is read.
            m_efd.DadosBloco_0(&m_inventario, &m_ufst, nullptr, nullptr, Dia(2024, 3, 1),
                Dia(2024, 3, 31), QStringLiteral("1"), true, true, caso.versao, caso.perfil,
                caso.indicador, caso.finalidade, false, Dia(2024, 3, 31));
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(caso.nome)))
                << e.Message().toStdString();
        }
        // The cases share one component, so a register left behind by one of them would also fail
        // those after it.
        EXPECT_TRUE(DmAcBr->ACBrSPEDFiscal1->Bloco_0()->Registros().empty());
        EXPECT_EQ(m_inventario.RecordCount(), 1);
    }
}

} // namespace
