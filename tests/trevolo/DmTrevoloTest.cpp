// The shared data module's life cycle and general registers: what its create handler
// leaves behind, the state table, field splitting, the agenda filter, the openers and
// the new-record and stamp handlers.
#include "TrevoloTestUtil.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using DmTrevoloTest = DmTrevoloFixture;

// --- create and destroy ---------------------------------------------------------------

TEST_F(DmTrevoloTest, CupomIniWithoutNomeLeavesOneBlank)
{
    // The section exists but has no NOME key, so this covers the missing-value path and not a
    // missing file. The expected result is a single space, not an empty string.
    Escreve(QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nOUTRA=x\r\n"));
    // Set to a known value before the create handler runs, so the blank found afterwards must have
    // been written by it and cannot be a leftover.
    gImpressoraCupom = QStringLiteral("antes");
    Cria();
    EXPECT_EQ(gImpressoraCupom, QStringLiteral(" "));
}

TEST_F(DmTrevoloTest, CupomIniNamesTheReceiptPrinter)
{
    Escreve(
        QStringLiteral("cupom.ini"), QStringLiteral("[IMPRESSORA]\r\nNOME=Bematech Cozinha\r\n"));
    Cria();
    EXPECT_EQ(gImpressoraCupom, QStringLiteral("Bematech Cozinha"));
}

TEST_F(DmTrevoloTest, CreateReadsThePafSettingsAndSharesTheOpenDatasets)
{
    // The file has to be on disk before Cria, because the settings are read during creation. CAIXA
    // is compared as text, so the leading zeros of 007 must survive.
    Escreve(QStringLiteral("ArqVerifica.ini"), QStringLiteral("[PAFECF]\r\nCAIXA=007\r\n"));
    TDmTrevolo& dm = Cria();

    ASSERT_NE(dm.PAFECF, nullptr);
    EXPECT_EQ(dm.PAFECF->gCaixa, QStringLiteral("007"));
    // The PAF object holds the addresses of the module's own datasets, not copies. A cursor move
    // or reopen through one side is seen by the other, and the pointers are good only while the
    // module lives.
    EXPECT_EQ(dm.PAFECF->sCdsControleDoc, dm.CdsControleDoc.get());
    EXPECT_EQ(dm.PAFECF->sCdsDadosTecnico, dm.CdsDadosTecnicos.get());
    EXPECT_TRUE(dm.CdsControleDoc->Active());
    // Open and empty are separate conditions: the dataset can take Append straight away although
    // no row has been loaded.
    EXPECT_TRUE(dm.CdsControleDoc->IsEmpty());
    EXPECT_TRUE(dm.CdsDadosTecnicos->Active());
    EXPECT_FALSE(dm.xAtMD5);
    EXPECT_FALSE(dm.xSolucaoPendentes);
    // Every other dataset waits for its opener.
    EXPECT_FALSE(dm.CdsEmpresa->Active());
    EXPECT_FALSE(dm.CdsAgenda->Active());
}

// The money formats are applied after the settings file is read, so they carry the
// decimals it gives.
TEST_F(DmTrevoloTest, MoneyFormatsFollowTheDecimalsOfThePafSettings)
{
    // The masks are compared as exact text. The three-decimal one is not the two-decimal one plus
    // a zero: its last group is ###0, not ##0.
    struct Caso {
        const char* name;
        const char* decimais;
        const char* mascara;
    } casos[] = {
        { "two", "2", "###,###,###,##0.00" },
        { "three", "3", "###,###,###,###0.000" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        Escreve(QStringLiteral("ArqVerifica.ini"),
            QStringLiteral("[GERAL]\r\nDECIMAIS=%1\r\n").arg(QLatin1String(c.decimais)));
        // A new module is created on each pass, after the file is rewritten, because the formats
        // are set during creation. The reference is taken inside the loop so that it belongs to
        // the current pass.
        TDmTrevolo& dm = Cria();
        EXPECT_EQ(dm.PAFECF->gMascaraDec, QLatin1String(c.mascara));
        const TField* valor = dm.CdsMesasAbertas->FieldByName(QStringLiteral("VALOR"));
        EXPECT_EQ(valor->DisplayFormat(), QLatin1String(c.mascara));
        EXPECT_EQ(valor->EditFormat(), QLatin1String(c.mascara));
    }
}

TEST_F(DmTrevoloTest, ControlDocumentsOpenEmptyEvenWhenRowsExist)
{
    // The row goes in before Cria, so an empty dataset after creation shows that the opening query
    // leaves existing rows out, not that the table had none.
    Sql(QStringLiteral("insert into controledocecf (id, coo, idempresa) values (1, 10, 1)"));
    TDmTrevolo& dm = Cria();
    EXPECT_TRUE(dm.CdsControleDoc->IsEmpty());
    // Only this call loads the row. The dataset is already open from creation, so the opener must
    // also cope with replacing an active result.
    EXPECT_TRUE(dm.Dados_DocECF(1));
    EXPECT_EQ(dm.CdsControleDoc->FieldByName(QStringLiteral("COO"))->AsInteger(), 10);
    Sql(QStringLiteral("delete from controledocecf"));
}

TEST_F(DmTrevoloTest, TechnicalDataIsOpenOnItsFirstRowAfterCreate)
{
    Sql(QStringLiteral("insert into dados_tecnicos (id, empresa) values (1, 'Casa do Software')"));
    TDmTrevolo& dm = Cria();
    // No opener or First is called here, so the value read shows both that creation loaded the
    // table and where it left the cursor.
    EXPECT_EQ(dm.CdsDadosTecnicos->FieldByName(QStringLiteral("EMPRESA"))->AsString(),
        QStringLiteral("Casa do Software"));
    Sql(QStringLiteral("delete from dados_tecnicos"));
}

TEST_F(DmTrevoloTest, ApplicationNameIsTheExecutableWithoutExtension)
{
    Cria();
    const QString esperado = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Guards the comparison below: two empty names would be equal and the test would pass without
    // proving anything.
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(gNomeApp, esperado);
}

// The backslash path must work on systems where Qt does not treat a backslash as a separator. In
// /opt/pelk.d/Pelk the only dot is in the folder, so the folder has to be dropped first; cutting
// at the last dot first would leave /opt/pelk and give pelk instead of Pelk.
TEST(NomeAplicacao, DropsFolderAndExtensionOnly)
{
    EXPECT_EQ(NomeAplicacao(QStringLiteral("C:\\Velquara\\Pelk.exe")), QStringLiteral("Pelk"));
    EXPECT_EQ(NomeAplicacao(QStringLiteral("/opt/pelk/bin/Pelk")), QStringLiteral("Pelk"));
    EXPECT_EQ(NomeAplicacao(QStringLiteral("/opt/pelk.d/Pelk")), QStringLiteral("Pelk"));
}

TEST_F(DmTrevoloTest, DisplayFormatsOfDatesTimesAndIndexes)
{
    TDmTrevolo& dm = Cria();
    // All three properties are compared for each field, so a format put on the wrong one fails.
    // Date and time fields carry an edit mask, while the index fields carry the same pattern for
    // display and for editing.
    struct Caso {
        const char* name;
        TClientDataSet* cds;
        const char* campo;
        const char* display;
        const char* mascara;
        const char* edicao;
    } casos[] = {
        { "agenda_data", dm.CdsAgenda.get(), "DATA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { "agenda_hora", dm.CdsAgenda.get(), "HORA", "hh:mm", "!90:00;1;", "" },
        { "doc_data", dm.CdsControleDoc.get(), "DATA", "dd/mm/yyyy", "!99/99/0000;1; ", "" },
        { "doc_hora", dm.CdsControleDoc.get(), "HORA", "hh:mm", "!90:00;1;", "" },
        { "tijolo", dm.CdsConfig.get(), "INDICE_TIJOLO", "##,##0.00", "", "##,##0.00" },
        { "isopor", dm.CdsConfig.get(), "INDICE_ISOPOR", "##,##0.00", "", "##,##0.00" },
        { "outros", dm.CdsConfig.get(), "INDICE_OUTROS", "##,##0.00", "", "##,##0.00" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        const TField* f = c.cds->FieldByName(QLatin1String(c.campo));
        EXPECT_EQ(f->DisplayFormat(), QLatin1String(c.display));
        EXPECT_EQ(f->EditMask(), QLatin1String(c.mascara));
        EXPECT_EQ(f->EditFormat(), QLatin1String(c.edicao));
    }
}

TEST_F(DmTrevoloTest, DestroyFreesThePafObjectAndTheTotalizerList)
{
    Cria();
    // The list must exist first, otherwise the null check after destruction would also pass if
    // creation had never set it.
    ASSERT_NE(gCdsEncerrantes, nullptr);
    m_dm.reset();
    // Resetting m_dm does not touch this separate global pointer, so it is cleared by hand to
    // avoid leaving it aimed at a destroyed module.
    DmTrevolo = nullptr;
    EXPECT_EQ(gCdsEncerrantes, nullptr);
}

// --- states ---------------------------------------------------------------------------

struct Estado {
    // The uf is the lookup key passed in; codigo and descricao are the exact texts expected back.
    const char* uf;
    const char* codigo;
    const char* descricao;
};

// Covers the 26 states and the Federal District with their two-digit IBGE codes, for example SP
// with 35. Names are in upper case without accents and compared literally. Row order does not
// matter, since each row is looked up on its own.
const Estado kEstados[] = {
    { "AM", "13", "AMAZONAS" },
    { "AC", "12", "ACRE" },
    { "RR", "14", "RORAIMA" },
    { "RO", "11", "RONDONIA" },
    { "RN", "24", "RIO GRANDE DO NORTE" },
    { "RS", "43", "RIO GRANDE DO SUL" },
    { "GO", "52", "GOIAS" },
    { "MG", "31", "MINAS GERAIS" },
    { "RJ", "33", "RIO DE JANEIRO" },
    { "SP", "35", "SAO PAULO" },
    { "ES", "32", "ESPIRITO SANTO" },
    { "BA", "29", "BAHIA" },
    { "CE", "23", "CEARA" },
    { "MT", "51", "MATO GROSSO" },
    { "AP", "16", "AMAPA" },
    { "MS", "50", "MATO GROSSO DO SUL" },
    { "TO", "17", "TOCANTIS" },
    { "SE", "28", "SERGIPE" },
    { "PE", "26", "PERNAMBUCO" },
    { "MA", "21", "MARANHAO" },
    { "PI", "22", "PIAUI" },
    { "PR", "41", "PARANA" },
    { "PA", "15", "PARA" },
    { "DF", "53", "DISTRITO FEDERAL" },
    { "AL", "27", "ALAGOAS" },
    { "PB", "25", "PARAIBA" },
    { "SC", "42", "SANTA CATARINA" },
};

TEST_F(DmTrevoloTest, StateTableGivesCodeNameAndStartDate)
{
    TDmTrevolo& dm = Cria();
    for (const Estado& e : kEstados) {
        SCOPED_TRACE(e.uf);
        // The question marks are values no state has, so a lookup that fails to write its outputs
        // is caught. The start date expected is the same for all rows.
        QString codigo = QStringLiteral("?");
        QString descricao = QStringLiteral("?");
        TDateTime inicio;
        dm.retorna_Descricao(codigo, descricao, inicio, QLatin1String(e.uf));
        EXPECT_EQ(codigo, QLatin1String(e.codigo));
        EXPECT_EQ(descricao, QLatin1String(e.descricao));
        EXPECT_EQ(inicio, EncodeDate(2008, 1, 1));
    }
}

TEST_F(DmTrevoloTest, StateOutsideTheTableLeavesTheOutputsAlone)
{
    TDmTrevolo& dm = Cria();
    // The match is exact: sp is not raised to upper case, the blank in " SP" is not trimmed, and
    // SPX is not cut to its first two letters.
    for (const char* uf : { "sp", "Sp", "XX", "", " SP", "SPX", "EX" }) {
        SCOPED_TRACE(uf);
        // The outputs are passed in already filled because an unknown state leaves them as they
        // were. A caller that reuses its variables therefore keeps the previous state's values,
        // and must preset them if it needs to notice a miss.
        QString codigo = QStringLiteral("99");
        QString descricao = QStringLiteral("ANTERIOR");
        TDateTime inicio = EncodeDate(1999, 9, 9);
        dm.retorna_Descricao(codigo, descricao, inicio, QLatin1String(uf));
        EXPECT_EQ(codigo, QStringLiteral("99"));
        EXPECT_EQ(descricao, QStringLiteral("ANTERIOR"));
        EXPECT_EQ(inicio, EncodeDate(1999, 9, 9));
    }
}

// --- field splitting --------------------------------------------------------------------

TEST(RetornaCampo, FieldsFromOnePastTheEndGiveTheLast)
{
    // The index counts from 1 and anything beyond the last field gives the last, so index 5 of
    // a|b|c is c. A leading delimiter makes an empty first field and shifts the rest: in
    // |C400|2D|MP-4200|BE0910| the register C400 is field 2 and BE0910 is field 5. Adjacent
    // delimiters are not merged, so field 2 of a||c is empty.
    struct Caso {
        const char* name;
        const char* texto;
        int index;
        const char* esperado;
    } casos[] = {
        { "first", "a|b|c", 1, "a" },
        { "middle", "a|b|c", 2, "b" },
        { "last", "a|b|c", 3, "c" },
        { "past_the_end", "a|b|c", 5, "c" },
        { "no_delimiter", "abc", 4, "abc" },
        { "efd_line_leading_empty", "|C400|2D|MP-4200|BE0910|", 1, "" },
        { "efd_register", "|C400|2D|MP-4200|BE0910|", 2, "C400" },
        { "efd_serial", "|C400|2D|MP-4200|BE0910|", 5, "BE0910" },
        { "empty_field", "a||c", 2, "" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDmTrevolo::RetornaCampo(QLatin1String(c.texto), QStringLiteral("|"), c.index),
            QLatin1String(c.esperado));
    }
}

// --- agenda ---------------------------------------------------------------------------

class AgendaTest : public DmTrevoloFixture {
protected:
    void SetUp() override
    {
        DmTrevoloFixture::SetUp();
        // The tests compare complete lists of ids, so a row left in the table from elsewhere could
        // break them.
        Sql(QStringLiteral("delete from agenda"));
        // id, employee, day of March 2024, done
        Sql(QStringLiteral("insert into agenda (id, idfunc, data, descricao, concluido) values "
                           "(101, 5, '2024-03-10 08:00', 'a', 'N')"));
        Sql(QStringLiteral("insert into agenda (id, idfunc, data, descricao, concluido) values "
                           "(102, 7, '2024-03-11 00:00', 'b', 'N')"));
        Sql(QStringLiteral("insert into agenda (id, idfunc, data, descricao, concluido) values "
                           "(103, 5, '2024-03-12 00:00', 'c', 'S')"));
        // Same employee and same flag as 101, so in the March searches the date is the only thing
        // that can exclude this entry.
        Sql(QStringLiteral("insert into agenda (id, idfunc, data, descricao, concluido) values "
                           "(104, 5, '2024-04-01 00:00', 'd', 'N')"));
        Cria();
    }
    void TearDown() override
    {
        // The rows are removed before the base class tears down, the reverse of the order in
        // SetUp.
        Sql(QStringLiteral("delete from agenda"));
        DmTrevoloFixture::TearDown();
    }

    // Walks the current result from first to last and leaves the cursor at the end, so a caller
    // must reposition before reading fields. The ids are sorted, which means the tests do not
    // check the order the query returns.
    QList<int> Ids()
    {
        QList<int> ids;
        TClientDataSet* cds = m_dm->CdsAgenda.get();
        for (cds->First(); !cds->Eof(); cds->Next())
            ids << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(AgendaTest, FiltersByPeriodEmployeeAndDoneFlag)
{
    const TDateTime inicio = EncodeDate(2024, 3, 1);
    const TDateTime fim = EncodeDate(2024, 3, 31);
    // Employee 0 stands for all employees. The flags fit a value reduced to its first letter in
    // upper case: Sim and s find S, nao finds N. For employee 5 with nao, the candidates are 101,
    // 103 and 104; 103 is done and 104 is in April, leaving 101.
    struct Caso {
        const char* name;
        int func;
        const char* concluido;
        QList<int> ids;
    } casos[] = {
        { "every_employee_open", 0, "N", { 101, 102 } },
        { "one_employee_open", 5, "N", { 101 } },
        { "other_employee", 7, "N", { 102 } },
        { "done_by_word", 0, "Sim", { 103 } },
        { "lower_case_s_means_S", 0, "s", { 103 } },
        { "lower_case_n_means_N", 5, "nao", { 101 } },
        { "employee_without_entries", 9, "N", {} },
        { "quote_is_data_not_sql", 0, "' or '1'='1", {} },
        { "empty_flag_matches_nothing", 0, "", {} },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        const bool achou = m_dm->Dados_Agenda(c.func, inicio, fim, QLatin1String(c.concluido));
        // The return value has to agree with the rows actually loaded, so both are checked against
        // the same list.
        EXPECT_EQ(achou, !c.ids.isEmpty());
        EXPECT_EQ(Ids(), c.ids);
    }
}

TEST_F(AgendaTest, PeriodBoundsAreInclusive)
{
    // Value() is in days, so 08:00 adds 8/24 to the date and the start falls exactly on the
    // instant of entry 101. The end is midnight of the 11th, exactly that of 102. A strict
    // comparison at either bound would lose one of them.
    EXPECT_TRUE(m_dm->Dados_Agenda(0, EncodeDate(2024, 3, 10) + EncodeTime(8, 0, 0, 0).Value(),
        EncodeDate(2024, 3, 11), QStringLiteral("N")));
    EXPECT_EQ(Ids(), (QList<int> { 101, 102 }));
}

TEST_F(AgendaTest, NewEntryTakesTheGeneratorAndTodaysDefaults)
{
    // The defaults come from the current date and time, so the clock is fixed to make them
    // comparable to the second.
    FakeClock relogio(QDate(2024, 3, 15), QTime(9, 30, 5));
    // This search also opens the dataset, which Append needs. Finding nothing shows that the entry
    // found at the end is the one saved here.
    ASSERT_FALSE(m_dm->Dados_Agenda(
        0, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 15), QStringLiteral("N")));
    TClientDataSet* cds = m_dm->CdsAgenda.get();
    cds->Append();
    EXPECT_GT(cds->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("IDFUNC"))->AsInteger(), 0);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DATA"))->AsDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(TimeToStr(cds->FieldByName(QStringLiteral("HORA"))->AsDateTime()),
        QStringLiteral("09:30:05"));
    // TimeToStr would print the same text for a full date and time. A value below 1.0 shows that
    // HORA holds just the fraction of a day, with no date part.
    EXPECT_LT(cds->FieldByName(QStringLiteral("HORA"))->AsDateTime().Value(), 1.0);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("CONCLUIDO"))->AsString(), QStringLiteral("N"));
    cds->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("ligar"));
    ASSERT_TRUE(GravaDados(cds));
    // Searching again after the save reads the entry back through the filter, which checks that
    // the default date and flag were stored in a form the search can match.
    EXPECT_TRUE(m_dm->Dados_Agenda(
        0, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 16), QStringLiteral("n")));
}

// --- general registers ------------------------------------------------------------------

TEST_F(DmTrevoloTest, OpenersFindTheirRows)
{
    Sql(QStringLiteral("insert into cst (codigo, descricao) values ('060', 'ST')"));
    Sql(QStringLiteral("insert into csosn (codigo, descricao) values ('500', 'ST')"));
    Sql(QStringLiteral("insert into cfop (cfcod, cfnome) values ('5102', 'Venda')"));
    Sql(QStringLiteral("insert into bandeiras_tef (id, descricao) values (1, 'VISA')"));
    Sql(QStringLiteral(
        "insert into cnae (subclasse, descricao) values ('5611201', 'Restaurantes')"));
    Sql(QStringLiteral("insert into contador (id, contador) values (3, 'Joana')"));
    Sql(QStringLiteral("insert into contador (id, contador) values (4, 'Paulo')"));
    TDmTrevolo& dm = Cria();

    EXPECT_TRUE(dm.Dados_CST());
    EXPECT_TRUE(dm.Dados_CSOSN());
    EXPECT_TRUE(dm.Dados_CFOP());
    EXPECT_TRUE(dm.Dados_Bandeiras());
    EXPECT_TRUE(dm.Dados_CNAE(QStringLiteral("5611201")));
    // 5611 is the beginning of the stored 5611201, so this rules out a prefix search.
    EXPECT_FALSE(dm.Dados_CNAE(QStringLiteral("5611")));
    // Without an argument the opener loads all accountants; with an id it narrows the same dataset
    // to that row, replacing the earlier result.
    EXPECT_TRUE(dm.Dados_Contador());
    EXPECT_EQ(dm.CdsContador->RecordCount(), 2);
    EXPECT_TRUE(dm.Dados_Contador(4));
    EXPECT_EQ(dm.CdsContador->RecordCount(), 1);
    EXPECT_EQ(dm.CdsContador->FieldByName(QStringLiteral("CONTADOR"))->AsString(),
        QStringLiteral("Paulo"));
    EXPECT_FALSE(dm.Dados_Contador(5));

    for (const char* tabela : { "cst", "csosn", "cfop", "bandeiras_tef", "cnae", "contador" })
        Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
    // The datasets still held rows from the calls above, so false here shows that the openers
    // query the table again.
    EXPECT_FALSE(dm.Dados_CST());
    EXPECT_FALSE(dm.Dados_Contador());
}

TEST_F(DmTrevoloTest, TechnicalDataRowIsStampedOnSave)
{
    TDmTrevolo& dm = Cria();
    TClientDataSet* cds = dm.CdsDadosTecnicos.get();
    cds->Append();
    const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GT(id, 0);
    cds->FieldByName(QStringLiteral("CNPJ"))->SetAsString(QStringLiteral("12345678000199"));
    // The trailing blank is deliberate input for the stamp: the hash made at save and the one
    // recomputed from the stored row must agree in spite of it.
    cds->FieldByName(QStringLiteral("EMPRESA"))->SetAsString(QStringLiteral("Casa do Software "));
    cds->FieldByName(QStringLiteral("VERSAO"))->SetAsString(QStringLiteral("16.0"));
    cds->FieldByName(QStringLiteral("DATA_ESTOQUE"))->SetAsDateTime(EncodeDate(2024, 2, 29));
    ASSERT_TRUE(GravaDados(cds));

    ASSERT_TRUE(dm.Dados_DadosTecnicos());
    // Reopening replaces the rows and the cursor position, so the record is found again by id. The
    // stamp is generated from the current row, which makes the position matter.
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), id));
    const QString gravado = cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString();
    // An MD5 digest has 128 bits, written as 32 hexadecimal digits.
    EXPECT_EQ(gravado.size(), 32);
    // The row now contains its own stamp, yet hashing it again gives the same result. MD5REGISTRO
    // must therefore stay out of the hashed fields.
    EXPECT_EQ(gravado, GeraMD5Registro(cds));

    // A later edit re-stamps the row.
    cds->Edit();
    cds->FieldByName(QStringLiteral("VERSAO"))->SetAsString(QStringLiteral("16.1"));
    ASSERT_TRUE(GravaDados(cds));
    ASSERT_TRUE(dm.Dados_DadosTecnicos());
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), id));
    // Both checks are needed: this one shows that the stamp changed with VERSAO, and the next that
    // it matches the stored row.
    EXPECT_NE(cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(), gravado);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(), GeraMD5Registro(cds));
    Sql(QStringLiteral("delete from dados_tecnicos"));
}

TEST_F(DmTrevoloTest, NewAccountantTakesTheGenerator)
{
    TDmTrevolo& dm = Cria();
    // Called to open the dataset so that Append works; whether it finds rows is irrelevant here.
    dm.Dados_Contador(0);
    dm.CdsContador->Append();
    const int primeiro = dm.CdsContador->FieldByName(QStringLiteral("ID"))->AsInteger();
    dm.CdsContador->Cancel();
    dm.CdsContador->Append();
    // The number is drawn at Append, not at save, and Cancel does not give it back. Gaps in the
    // ids are therefore normal, and code must not assume that they are consecutive.
    EXPECT_EQ(dm.CdsContador->FieldByName(QStringLiteral("ID"))->AsInteger(), primeiro + 1);
    dm.CdsContador->Cancel();
}

} // namespace
