// The cash registers and their printers: the synchronisation flag, the printer identity
// of a register, the printer settings kept in the database, the look-ups with their
// fallbacks and the daily A2 totals.
#include "FiscalFixture.h"
#include "data/uAtualizaBanco.h"

#include <QScopeGuard>

namespace {

class PDVTest : public FiscalFixture {
protected:
    void Caixa(const char* caixa, const char* extra = "", const char* valores = "")
    {
        Sql(QStringLiteral("insert into dados_pdv (caixa, ativo, sincronizado%1) values "
                           "('%2', 'T', 'S'%3)")
                .arg(QLatin1String(extra), QLatin1String(caixa), QLatin1String(valores)));
    }
};

TEST_F(PDVTest, NotSynchronizedFlagsEveryRegister)
{
    Dm().GravaPDVNaoSincronizado(); // no register: nothing to do
    EXPECT_EQ(Conta(QStringLiteral("dados_pdv")), 0);
    EXPECT_TRUE(m_dialogos.pedidos.empty());

    for (const char* caixa : { "001", "002", "003" })
        Caixa(caixa);
    Dm().GravaPDVNaoSincronizado();
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select caixa, sincronizado, ativo from dados_pdv order by "
                                      "caixa")),
        QStringList(
            { QStringLiteral("001|N|T"), QStringLiteral("002|N|T"), QStringLiteral("003|N|T") }));
    EXPECT_EQ(Dm().CdsPDV->ChangeCount(), 0);
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(PDVTest, NewRegisterStartsActiveAndSynchronized)
{
    Dm().Dados_PDV(QStringLiteral("009"));
    TClientDataSet* cds = Dm().CdsPDV.get();
    cds->Append();
    EXPECT_EQ(cds->FieldByName(QStringLiteral("ATIVO"))->AsString(), QStringLiteral("T"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("SINCRONIZADO"))->AsString(), QStringLiteral("S"));
    cds->FieldByName(QStringLiteral("CAIXA"))->SetAsString(QStringLiteral("009"));
    ASSERT_TRUE(GravaDados(cds));
    EXPECT_TRUE(Dm().Dados_PDV(QStringLiteral("009")));
    EXPECT_TRUE(Dm().Dados_PDVaux());
    EXPECT_EQ(Dm().CdsPDVaux->RecordCount(), 1);
    EXPECT_TRUE(Dm().Dados_PDV());
}

TEST_F(PDVTest, PrinterIdentityOfARegister)
{
    struct Row {
        const char* name;
        const char* dataSB;
        const char* horaSB;
        const char* pDataSP;
        const char* pHoraSP;
    };
    const Row rows[] = {
        { "date_and_time", "'2024-03-01'", "'10:11:12'", "20240301", "101112" },
        { "time_without_date", "null", "'10:11:12'", "        ", "      " },
        { "neither", "null", "null", "        ", "      " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("delete from dados_pdv"));
        Caixa("001",
            ", letra_add, marca_ecf, modelo_ecf, tipo_ecf, serial_ecf, versao_ecf, data_sb, "
            "hora_sb",
            QStringLiteral(", 'A', 'MARCA X', 'MODELO Y', 'ECF-IF', 'BE0101', '01.00.01', %1, %2")
                .arg(QLatin1String(row.dataSB), QLatin1String(row.horaSB))
                .toLatin1()
                .constData());
        ASSERT_TRUE(Dm().RetornaDadosImpressora(QStringLiteral("001")));
        const TFuncoesPAF& paf = *Dm().PAFECF;
        EXPECT_EQ(QStringList({ paf.pLetraMFAds, paf.pMarcaECF, paf.pModeloECF, paf.pTipoECF,
                      paf.pSerial, paf.pVersao }),
            QStringList({ QStringLiteral("A"), QStringLiteral("MARCA X"),
                QStringLiteral("MODELO Y"), QStringLiteral("ECF-IF"), QStringLiteral("BE0101"),
                QStringLiteral("01.00.01") }));
        EXPECT_EQ(paf.pDataSP, QLatin1String(row.pDataSP));
        EXPECT_EQ(paf.pHoraSP, QLatin1String(row.pHoraSP));
    }

    // A register without a row changes nothing.
    Dm().PAFECF->pMarcaECF = QStringLiteral("ANTES");
    EXPECT_FALSE(Dm().RetornaDadosImpressora(QStringLiteral("0'2")));
    EXPECT_EQ(Dm().PAFECF->pMarcaECF, QStringLiteral("ANTES"));
}

TEST_F(PDVTest, LookUpsFallBackToTheSupportObject)
{
    TFuncoesPAF& paf = *Dm().PAFECF;
    paf.pModeloECF = QStringLiteral("PADRAO");
    paf.gSerial = QStringLiteral("SERIAL PADRAO");
    Caixa("001", ", serial_ecf, modelo_ecf", ", 'BE''01', 'MODELO Q'");
    Caixa("002", ", serial_ecf, modelo_ecf", ", 'BE02', ''");

    struct Row {
        const char* name;
        const char* serial;
        const char* modelo;
    };
    const Row rows[] = {
        { "found_with_a_quote", "BE'01", "MODELO Q" },
        { "empty_model", "BE02", "PADRAO" },
        { "no_row", "BE03", "PADRAO" },
        { "longer_than_the_column", "BE0123456789012345678901234567890", "PADRAO" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Dm().RetornaModeloECF(QLatin1String(row.serial)), QLatin1String(row.modelo));
    }

    Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                       "idempresa, coo, data_entrega, numserieecf) values "
                       "(-1, 1, 1, 1, 1, 77, '2024-03-01', 'BE''77')"));
    Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                       "idempresa, coo, data_entrega, numserieecf) values "
                       "(-2, 1, 1, 1, 1, 78, '2024-03-01', null)"));
    EXPECT_EQ(Dm().RetornaSerialECF(77, EncodeDate(2024, 3, 1)), QStringLiteral("BE'77"));
    EXPECT_EQ(Dm().RetornaSerialECF(77, EncodeDate(2024, 3, 2)), QStringLiteral("SERIAL PADRAO"));
    EXPECT_EQ(Dm().RetornaSerialECF(78, EncodeDate(2024, 3, 1)), QStringLiteral("SERIAL PADRAO"));
    Sql(QStringLiteral("delete from pedido where id in (-1, -2)"));
}

TEST_F(PDVTest, PrinterSettingsGoToTheFirstRowOnly)
{
    TFuncoesPAF& paf = *Dm().PAFECF;
    paf.gSerial = QStringLiteral("BE0101");
    paf.gPortaECF = QStringLiteral("COM2");
    paf.gModeloECF = 17;
    paf.gBaudRateECF = 9600;
    paf.gDataBitsECF = 8;
    paf.gParityECF = 2;
    paf.gStopBitsECF = 1;
    paf.gHandShakingECF = 3;
    paf.gHardFlowECF = true;
    paf.gSoftFlowECF = false;
    const QString select = QStringLiteral("select * from config_pdv");

    Dm().GravaConfigECFBanco(); // empty table: a new row
    EXPECT_EQ(
        LinhasComNulos(select), QStringList { QStringLiteral("BE0101|COM2|17|9600|8|2|1|3|1|0") });

    Sql(QStringLiteral("insert into config_pdv (numserie, porta, modelo) values "
                       "('SEGUNDA', 'COM9', 1)"));
    const QStringList antes = LinhasComNulos(select);
    ASSERT_EQ(antes.size(), 2);
    const int primeira = antes[0].startsWith(QStringLiteral("BE0101|")) ? 0 : 1;

    struct Row {
        const char* name;
        const char* serial;
    };
    const Row rows[] = { { "same_key", "BE0101" }, { "key_changed", "NOVA'SERIE" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        paf.gSerial = QLatin1String(row.serial);
        paf.gPortaECF = QStringLiteral("COM3");
        paf.gSoftFlowECF = true;
        Dm().GravaConfigECFBanco();
        const QStringList depois = LinhasComNulos(select);
        ASSERT_EQ(depois.size(), 2);
        EXPECT_EQ(depois[primeira], paf.gSerial + QStringLiteral("|COM3|17|9600|8|2|1|3|1|1"));
        EXPECT_EQ(depois[1 - primeira], antes[1 - primeira]);
    }
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(PDVTest, DailyA2TotalsAddUpOnOneRowPerDay)
{
    const TDateTime hoje = EncodeDate(2024, 3, 5);
    Dm().GravaRegistroA2(hoje, QStringLiteral("DINHEIRO"), 3, 10.00, true);
    Dm().GravaRegistroA2(hoje, QStringLiteral("DINHEIRO"), 3, 4.00, false);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select data_movimento, descricao, cod_tipo, valor from "
                                      "paf_registro_a2")),
        QStringList { QStringLiteral("05/03/2024|DINHEIRO|3|6") });

    // Another day, description or type is another row; a day in the past stays that day.
    const TDateTime ontem = EncodeDate(2024, 3, 4);
    Dm().GravaRegistroA2(ontem, QStringLiteral("DINHEIRO"), 3, 0.10, true);
    Dm().GravaRegistroA2(ontem, QStringLiteral("DINHEIRO"), 3, 0.20, true);
    Dm().GravaRegistroA2(hoje, QStringLiteral("CARTAO D'OURO"), 3, 1.10, true);
    Dm().GravaRegistroA2(hoje, QStringLiteral("DINHEIRO"), 2, 7, true);
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select data_movimento, descricao, cod_tipo, valor from "
                                      "paf_registro_a2 order by data_movimento, descricao, "
                                      "cod_tipo")),
        QStringList({ QStringLiteral("04/03/2024|DINHEIRO|3|0,3"),
            QStringLiteral("05/03/2024|CARTAO D'OURO|3|1,1"),
            QStringLiteral("05/03/2024|DINHEIRO|2|7"),
            QStringLiteral("05/03/2024|DINHEIRO|3|6") }));

    // Stamped; the period opener finds the days.
    EXPECT_TRUE(Dm().Dados_RegistroA2(ontem, ontem));
    TClientDataSet* cds = Dm().CdsRegistroA2.get();
    EXPECT_EQ(cds->RecordCount(), 1);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(), GeraMD5Registro(cds));
    EXPECT_TRUE(Dm().Dados_RegistroA2(ontem, hoje));
    EXPECT_EQ(cds->RecordCount(), 4);
    EXPECT_FALSE(Dm().Dados_RegistroA2(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)));
    EXPECT_TRUE(m_dialogos.pedidos.empty());

    // A new row in the dataset starts on today.
    Dm().Dados_RegistroA2(0);
    cds->Append();
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DATA_MOVIMENTO"))->AsDateTime().ToQDate(),
        QDate(2024, 3, 5));
    EXPECT_GT(cds->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    cds->Cancel();
}

TEST_F(PDVTest, UpdatingAnOldDatabaseMergesDuplicateRowsBeforeItsKeys)
{
    // A database of the earlier schema: no unique keys, and rows two registers made twice.
    Sql(QStringLiteral("alter table paf_registro_a2 drop constraint UQ_PAF_REGISTRO_A2_DIA"));
    Sql(QStringLiteral("alter table estoque drop constraint UQ_ESTOQUE_PRODUTO_EMPRESA"));
    Sql(QStringLiteral("delete from paf_registro_a2"));
    Sql(QStringLiteral("delete from estoque"));
    struct A2 {
        int id;
        const char* dia;
        const char* descricao;
        int tipo;
        const char* valor;
    };
    const A2 a2[] = {
        { 1, "2024-05-10", "DINHEIRO", 3, "10.00" },
        { 2, "2024-05-10", "DINHEIRO", 3, "4.50" },
        { 5, "2024-05-10", "DINHEIRO", 3, "0.25" },
        { 3, "2024-05-10", "CARTAO", 3, "7.00" },
        { 4, "2024-05-11", "DINHEIRO", 3, "1.00" },
        { 6, "2024-05-10", "DINHEIRO", 2, "9.00" },
    };
    for (const A2& r : a2)
        Sql(QStringLiteral("insert into paf_registro_a2 (id, data_movimento, descricao, "
                           "cod_tipo, valor, md5registro) values (%1, '%2', '%3', %4, %5, 'X')")
                .arg(r.id)
                .arg(QLatin1String(r.dia), QLatin1String(r.descricao))
                .arg(r.tipo)
                .arg(QLatin1String(r.valor)));
    // Product 1 twice with the same quantity (every write set both), product 2 with two
    // quantities, product 1 of company 2 once.
    const int estoque[][4]
        = { { 10, 1, 1, 7 }, { 11, 1, 1, 7 }, { 12, 2, 1, 5 }, { 13, 2, 1, 8 }, { 14, 1, 2, 3 } };
    for (const auto& r : estoque)
        Sql(QStringLiteral("insert into estoque (id, idproduto, idempresa, quantidade) values "
                           "(%1, %2, %3, %4)")
                .arg(r[0])
                .arg(r[1])
                .arg(r[2])
                .arg(r[3]));

    const QStringList relatorio = AtualizaBanco(Dm());
    EXPECT_EQ(relatorio,
        QStringList({
            QStringLiteral("Registro A2 de 10/05/2024, \"DINHEIRO\", tipo 3: 3 linhas (ID 1: "
                           "10,00; ID 2: 4,50; ID 5: 0,25) somadas no ID 1, total 14,75."),
            QStringLiteral("Chave única UQ_PAF_REGISTRO_A2_DIA criada em PAF_REGISTRO_A2 "
                           "(DATA_MOVIMENTO, DESCRICAO, COD_TIPO)."),
            QStringLiteral("Estoque do produto 1, empresa 1: 2 registros iguais unidos no ID 10, "
                           "quantidade 7."),
            QStringLiteral("Estoque do produto 2, empresa 1: registros com quantidades "
                           "diferentes (ID 12: 5; ID 13: 8); mantido o ID 12 com 5. Confira a "
                           "contagem deste produto."),
            QStringLiteral("Chave única UQ_ESTOQUE_PRODUTO_EMPRESA criada em ESTOQUE "
                           "(IDPRODUTO, IDEMPRESA)."),
        }));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id, data_movimento, descricao, cod_tipo, valor from "
                                      "paf_registro_a2 order by id")),
        QStringList({ QStringLiteral("1|10/05/2024|DINHEIRO|3|14,75"),
            QStringLiteral("3|10/05/2024|CARTAO|3|7"), QStringLiteral("4|11/05/2024|DINHEIRO|3|1"),
            QStringLiteral("6|10/05/2024|DINHEIRO|2|9") }));
    // The merged row carries the stamp of its new total.
    ASSERT_TRUE(Dm().Dados_RegistroA2(1));
    EXPECT_EQ(Dm().CdsRegistroA2->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(),
        GeraMD5Registro(Dm().CdsRegistroA2.get()));
    EXPECT_EQ(
        LinhasComNulos(QStringLiteral("select id, idproduto, idempresa, quantidade from estoque "
                                      "order by id")),
        QStringList({ QStringLiteral("10|1|1|7"), QStringLiteral("12|2|1|5"),
            QStringLiteral("14|1|2|3") }));
    EXPECT_TRUE(m_dialogos.pedidos.empty());

    // The keys now refuse a second row; a second run has nothing to do.
    EXPECT_THROW(Sql(QStringLiteral("insert into paf_registro_a2 (id, data_movimento, "
                                    "descricao, cod_tipo, valor) values (9, '2024-05-10', "
                                    "'CARTAO', 3, 1)")),
        EDatabaseDuplicate);
    EXPECT_THROW(Sql(QStringLiteral("insert into estoque (id, idproduto, idempresa, quantidade) "
                                    "values (19, 2, 1, 1)")),
        EDatabaseDuplicate);
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
}

// A database of before the reductions' key, where two registers stored reductions twice.
// SERIE1 CRZ 7: copies 501 (3 lines), 502 (4 lines), 503 (1 line); 502 has the most and
// stays; every line of 501 and 503 is one of 502's again (same code and total) and goes.
// SERIE2 CRZ 7: copies 505 and 506 of 2 lines each; 505 (lower ID) stays; 506's
// 1800|10,00 is 505's again and goes, its F|4,00 is not on 505 and is moved there.
// SERIE1 CRZ 8 (504) is alone. Lines: 3 + 4 + 1 + 1 + 2 + 2 = 13 before; 13 - 3 - 1 - 1
// = 8 after, none lost: 502's 4, 504's 1, 505's 2 and the moved one.
TEST_F(PDVTest, UpdatingAnOldDatabaseMergesReductionsStoredTwice)
{
    Sql(QStringLiteral("alter table registro60m drop constraint UQ_REGISTRO60M_SERIE_CRZ"));
    Sql(QStringLiteral("delete from registro60a"));
    Sql(QStringLiteral("delete from registro60m"));
    const struct {
        int id;
        const char* serie;
        int crz;
    } reducoes[] = { { 501, "SERIE1", 7 }, { 502, "SERIE1", 7 }, { 503, "SERIE1", 7 },
        { 504, "SERIE1", 8 }, { 505, "SERIE2", 7 }, { 506, "SERIE2", 7 } };
    for (const auto& r : reducoes)
        Sql(QStringLiteral("insert into registro60m (id, seriaecf, contador_reducao, idempresa, "
                           "data_movimento, caixa) values (%1, '%2', %3, 1, '2024-05-10', '001')")
                .arg(r.id)
                .arg(QLatin1String(r.serie))
                .arg(r.crz));
    const struct {
        int id;
        int reducao;
        const char* codigo;
        const char* total;
    } totais[] = { { 1, 501, "1800", "100" }, { 2, 501, "0700", "50" }, { 3, 501, "CANC", "5" },
        { 4, 502, "1800", "100" }, { 5, 502, "0700", "50" }, { 6, 502, "CANC", "5" },
        { 7, 502, "DESC", "2" }, { 8, 503, "1800", "100" }, { 9, 504, "1800", "70" },
        { 10, 505, "1800", "10" }, { 11, 505, "I", "3" }, { 12, 506, "1800", "10" },
        { 13, 506, "F", "4" } };
    for (const auto& t : totais)
        Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
                           "values (%1, %2, '%3', %4)")
                .arg(t.id)
                .arg(t.reducao)
                .arg(QLatin1String(t.codigo), QLatin1String(t.total)));

    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList({
            QStringLiteral("Redução Z nº 7 do ECF SERIE1: 3 registros (ID 501: 3 linhas; ID "
                           "502: 4 linhas; ID 503: 1 linha) unidos no ID 502."),
            QStringLiteral("Redução Z nº 7 do ECF SERIE2: 2 registros (ID 505: 2 linhas; ID "
                           "506: 2 linhas) unidos no ID 505, para onde foi movida 1 linha "
                           "diferente. Confira esta redução."),
            QStringLiteral("Chave única UQ_REGISTRO60M_SERIE_CRZ criada em REGISTRO60M "
                           "(SERIAECF, CONTADOR_REDUCAO)."),
        }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id from registro60m order by id")),
        QStringList({ QStringLiteral("502"), QStringLiteral("504"), QStringLiteral("505") }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select id_reg60m, id, aliquota_trib, totalizador from "
                                            "registro60a order by id_reg60m, id")),
        QStringList({ QStringLiteral("502|4|1800|100"), QStringLiteral("502|5|0700|50"),
            QStringLiteral("502|6|CANC|5"), QStringLiteral("502|7|DESC|2"),
            QStringLiteral("504|9|1800|70"), QStringLiteral("505|10|1800|10"),
            QStringLiteral("505|11|I|3"), QStringLiteral("505|13|F|4") }));
    // The moved line carries its new header's values and the stamp of them.
    ASSERT_TRUE(Dm().Dados_60M(505));
    ASSERT_TRUE(Dm().Dados_60A(505));
    TClientDataSet* linhas = Dm().Cds60A.get();
    ASSERT_TRUE(linhas->Locate(QStringLiteral("ID"), 13));
    EXPECT_EQ(
        linhas->FieldByName(QStringLiteral("SERIAECF"))->AsString(), QStringLiteral("SERIE2"));
    EXPECT_EQ(
        linhas->FieldByName(QStringLiteral("MD5REGISTRO"))->AsString(), GeraMD5Registro(linhas));
    EXPECT_TRUE(m_dialogos.pedidos.empty());

    // The key refuses a reduction stored again; a second run has nothing to do.
    EXPECT_THROW(Sql(QStringLiteral("insert into registro60m (id, seriaecf, contador_reducao, "
                                    "idempresa) values (507, 'SERIE2', 7, 1)")),
        EDatabaseDuplicate);
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
    Sql(QStringLiteral("delete from registro60a"));
    Sql(QStringLiteral("delete from registro60m"));
}

// A database of before the table numbers' key, where two terminals saved one number
// twice: tables 3 "7" and 5 " 7 " (the board takes both for 7; 5 is open with an item),
// 6 "A1" and 8 "a1"; 9, 10 and 11 have no number (older versions saved such tables).
// Which table of a number is which only the restaurant knows: the update changes no row,
// names each number with its tables and makes no key. Once one of each was renumbered,
// the next run makes the key, which then refuses " a2" beside "A2" but not a third table
// without a number.
TEST_F(PDVTest, UpdatingAnOldDatabaseWithTwoTablesOfOneNumberReportsThemAndKeepsThem)
{
    Sql(QStringLiteral("drop index UQ_MESAS_NUMERO"));
    Sql(QStringLiteral("delete from mesas_itens"));
    Sql(QStringLiteral("delete from mesas_abertas"));
    Sql(QStringLiteral("delete from mesas"));
    const auto limpa = qScopeGuard([this] {
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
    });
    Sql(QStringLiteral("insert into mesas (id, numero_mesa, descricao) select 1, '1', 'VARANDA' "
                       "from rdb$database union all select 3, '7', 'SALAO' from rdb$database "
                       "union all select 5, ' 7 ', 'TERRACO' from rdb$database union all "
                       "select 6, 'A1', 'BAR' from rdb$database union all select 8, 'a1', null "
                       "from rdb$database union all select 9, null, null from rdb$database "
                       "union all select 10, '', 'FUNDOS' from rdb$database union all select "
                       "11, '', null from rdb$database"));
    Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, valor, status, "
                       "numero_mesa) values (1, 5, '2024-05-10', 12.5, 0, ' 7 ')"));
    Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                       "preco_total) values (1, 1, 1, 1, 12.5, 12.5)"));
    const QString mesas
        = QStringLiteral("select id, numero_mesa, descricao from mesas order by id");
    const QString abertas = QStringLiteral(
        "select a.id, a.id_mesa, a.status, i.preco_total from mesas_abertas a join mesas_itens "
        "i on i.id_mesa = a.id");
    const QStringList antes = Linhas(mesas);
    ASSERT_EQ(antes.size(), 8);
    const QStringList abertasAntes = Linhas(abertas);

    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList({
            QStringLiteral("Há 2 mesas com o número 7 (ID 3: SALAO; ID 5: TERRACO). Altere o "
                           "número de uma delas no Cadastro de Mesas."),
            QStringLiteral("Há 2 mesas com o número A1 (ID 6: BAR; ID 8). Altere o número de "
                           "uma delas no Cadastro de Mesas."),
            QStringLiteral("A chave única UQ_MESAS_NUMERO não foi criada em MESAS (NUMERO_MESA), "
                           "porque há mesas com o mesmo número. Depois de alterá-las, execute a "
                           "atualização novamente."),
        }));
    EXPECT_EQ(Linhas(mesas), antes);
    EXPECT_EQ(Linhas(abertas), abertasAntes);
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = "
                                    "'UQ_MESAS_NUMERO'")),
        QStringList { QStringLiteral("0") });

    // The user renumbers table 5 and table 8 in the register.
    Sql(QStringLiteral("update mesas set numero_mesa = '17' where id = 5"));
    Sql(QStringLiteral("update mesas set numero_mesa = 'A2' where id = 8"));
    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList {
            QStringLiteral("Chave única UQ_MESAS_NUMERO criada em MESAS (NUMERO_MESA).") });
    EXPECT_EQ(Linhas(abertas), abertasAntes);
    EXPECT_THROW(Sql(QStringLiteral("insert into mesas (id, numero_mesa) values (12, ' a2')")),
        EDatabaseDuplicate);
    EXPECT_THROW(Sql(QStringLiteral("update mesas set numero_mesa = '7 ' where id = 1")),
        EDatabaseDuplicate);
    Sql(QStringLiteral("insert into mesas (id, numero_mesa) values (13, '')"));
    Sql(QStringLiteral("insert into mesas (id, numero_mesa) values (14, null)"));
    EXPECT_EQ(
        Linhas(QStringLiteral("select count(*) from mesas")), QStringList { QStringLiteral("10") });
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

// A database made before the fuel procedures changed: the leftover span without its
// cut's date (DATA_QUEBRA) and a loss procedure that opens nothing. The update makes
// both again from this version's script; a second run leaves them.
TEST_F(PDVTest, UpdatingAnOldDatabaseBringsTheFuelProcedures)
{
    Sql(QStringLiteral(
        "create or alter procedure proc_retorna_remanecente (pdata date) returns ("
        "bico_concentrador varchar(2), id_bico integer, idproduto integer, ei double precision, "
        "ef double precision, quebra_negativa varchar(1), hora_quebra time, tipo integer, "
        "data_redz date, valor double precision) as begin suspend; end"));
    Sql(QStringLiteral("create or alter procedure proc_grava_perda_comunica_bc (pcomunica "
                       "integer, pnumbico varchar(2), pei double precision) as begin exit; end"));
    const auto executa = [this] {
        Sql(QStringLiteral("execute procedure proc_grava_perda_comunica_bc(1, '61', 940)"));
    };
    Sql(QStringLiteral("delete from bico_comunica"));
    Sql(QStringLiteral("delete from bicos_abastec where id = 9461"));
    Sql(QStringLiteral("insert into bicos_abastec (id, bico_concentrador, encerrante) values "
                       "(9461, '61', 940)"));
    const auto limpa = qScopeGuard([this] {
        Sql(QStringLiteral("delete from bico_comunica"));
        Sql(QStringLiteral("delete from bicos_abastec where id = 9461"));
    });

    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList({ QStringLiteral("Procedimento PROC_RETORNA_REMANECENTE atualizado."),
            QStringLiteral("Procedimento PROC_GRAVA_PERDA_COMUNICA_BC atualizado.") }));
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select count(*) from rdb$procedure_parameters where "
                                            "rdb$procedure_name = 'PROC_RETORNA_REMANECENTE' and "
                                            "rdb$parameter_name = 'DATA_QUEBRA'")),
        QStringList { QStringLiteral("1") });
    // Nozzle 61 loses communication, polled twice: one loss open, at 940.
    executa();
    executa();
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select num_bico, ei, ef from bico_comunica")),
        QStringList { QStringLiteral("61|940|940") });
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
}

// A database of before the Sintegra month and note records took only days with a
// reduction and a note's range over its whole day: the update makes both procedures
// again, to the bodies a database made by this version's script holds.
TEST_F(PDVTest, UpdatingAnOldDatabaseBringsTheSintegraProcedures)
{
    const QString fonte = QStringLiteral(
        "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = '%1'");
    QFile script(qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/db/schema/50-tax.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(script.readAll());
    QStringList antes;
    for (const char* nome : { "PROC_REGISTRO_60R", "PROC_REGISTRO_61" }) {
        antes << LinhasComNulos(fonte.arg(QLatin1String(nome))).join(u'\n');
        // The old body: the procedure's own header (its parameters do not change) over a
        // body that returns nothing.
        const qsizetype inicio
            = texto.indexOf(QStringLiteral("CREATE PROCEDURE %1 (").arg(QLatin1String(nome)));
        ASSERT_GE(inicio, 0) << nome;
        const qsizetype as = texto.indexOf(QStringLiteral("\nAS\n"), inicio);
        ASSERT_GT(as, inicio) << nome;
        Sql(QStringLiteral("create or alter procedure") + texto.mid(inicio + 16, as - inicio - 16)
            + QStringLiteral("\nas begin exit; end"));
        ASSERT_NE(LinhasComNulos(fonte.arg(QLatin1String(nome))).join(u'\n'), antes.constLast())
            << nome;
    }

    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList({ QStringLiteral("Procedimento PROC_REGISTRO_60R atualizado."),
            QStringLiteral("Procedimento PROC_REGISTRO_61 atualizado.") }));
    EXPECT_EQ(LinhasComNulos(fonte.arg(QStringLiteral("PROC_REGISTRO_60R"))).join(u'\n'), antes[0]);
    EXPECT_EQ(LinhasComNulos(fonte.arg(QStringLiteral("PROC_REGISTRO_61"))).join(u'\n'), antes[1]);
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
}

// A database of before the size generator: sizes 5 and 9 were numbered as the highest
// plus one. The update makes the generator at 9, so the next size is 9 + 1 = 10.
TEST_F(PDVTest, UpdatingAnOldDatabaseMakesTheSizeGeneratorPastTheSizes)
{
    Sql(QStringLiteral("delete from produto_tamanho"));
    Sql(QStringLiteral("drop sequence produto_tamanho_numero"));
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (1, 5)"));
    Sql(QStringLiteral("insert into produto_tamanho (id, numero) values (2, 9)"));
    EXPECT_EQ(AtualizaBanco(Dm()),
        QStringList { QStringLiteral("Gerador PRODUTO_TAMANHO_NUMERO criado, a partir do "
                                     "tamanho 9.") });
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select gen_id(produto_tamanho_numero, 0) from "
                                            "rdb$database")),
        QStringList { QStringLiteral("9") });
    EXPECT_EQ(RetornaProximoTamanho(), 10);
    EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
    EXPECT_TRUE(m_dialogos.pedidos.empty());
    Sql(QStringLiteral("delete from produto_tamanho"));
}

TEST_F(PDVTest, UpdatingAnOldDatabaseIndexesTheTotalizersByReduction)
{
    // 250 reductions of 8 totalizers: with rows to weigh, the engine picks its plan as
    // it does on a store's database. Gone at the end, whatever happens.
    Sql(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 2000) do "
                       "begin insert into registro60a (id, id_reg60m, aliquota_trib, "
                       "totalizador) values (900000 + :i, 900000 + (:i - 1) / 8, '1800', 1); "
                       "i = i + 1; end end"));
    const auto apaga
        = qScopeGuard([this] { Sql(QStringLiteral("delete from registro60a where id > 900000")); });
    // A reduction's totalizers, read as the EFD file reads them.
    const auto plano = [] {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select aliquota_trib, totalizador from registro60a")
                << QStringLiteral("where id_reg60m = :pReducao and totalizador > 0 order by id");
        return q.Plan().toStdString();
    };
    const QString criado
        = QStringLiteral("Índice IX_REGISTRO60A_REG60M_ID criado em REGISTRO60A (ID_REG60M, ID).");
    const struct {
        const char* name;
        const char* indiceAntigo; // what the database had in place of the index
        bool cria;
        const char* ordemAntes; // the index the engine walked in ID order, or null
        const char* ordemDepois;
    } rows[] = {
        // The earlier schema: the reduction alone, so the engine walked the whole primary
        // key in ID order and looked each entry up in that index.
        { "reduction_alone", "create index IX_REGISTRO60A_REG60M on registro60a (id_reg60m)", true,
            "ORDER PK_REGISTRO60A INDEX", "ORDER IX_REGISTRO60A_REG60M_ID)" },
        { "same_columns_other_name", "create index IX_TOTALIZADORES on registro60a (id_reg60m, id)",
            false, "ORDER IX_TOTALIZADORES)", "ORDER IX_TOTALIZADORES)" },
        { "columns_the_other_way", "create index IX_ID_REDUCAO on registro60a (id, id_reg60m)",
            true, nullptr, "ORDER IX_REGISTRO60A_REG60M_ID)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Sql(QStringLiteral("drop index IX_REGISTRO60A_REG60M_ID"));
        Sql(QLatin1String(row.indiceAntigo));
        const QString nome = QString::fromLatin1(row.indiceAntigo).section(u' ', 2, 2);
        if (row.ordemAntes) {
            EXPECT_NE(plano().find(row.ordemAntes), std::string::npos) << plano();
        }
        EXPECT_EQ(AtualizaBanco(Dm()), row.cria ? QStringList { criado } : QStringList());
        EXPECT_NE(plano().find(row.ordemDepois), std::string::npos) << plano();
        EXPECT_TRUE(AtualizaBanco(Dm()).isEmpty());
        Sql(QStringLiteral("drop index ") + nome);
        if (!row.cria)
            Sql(QStringLiteral("create index IX_REGISTRO60A_REG60M_ID on registro60a (id_reg60m, "
                               "id)"));
    }

    // The name taken by an index of another table: reported, and the next run makes it.
    Sql(QStringLiteral("drop index IX_REGISTRO60A_REG60M_ID"));
    Sql(QStringLiteral("create index IX_REGISTRO60A_REG60M_ID on registro60m (id)"));
    const QStringList recusa = AtualizaBanco(Dm());
    ASSERT_EQ(recusa.size(), 1);
    EXPECT_TRUE(recusa[0].startsWith(QStringLiteral(
        "Não foi possível criar o índice IX_REGISTRO60A_REG60M_ID em REGISTRO60A: ")))
        << recusa[0].toStdString();
    EXPECT_TRUE(recusa[0].endsWith(QStringLiteral("Execute a atualização novamente.")));
    Sql(QStringLiteral("drop index IX_REGISTRO60A_REG60M_ID"));
    EXPECT_EQ(AtualizaBanco(Dm()), QStringList { criado });
    EXPECT_NE(plano().find("ORDER IX_REGISTRO60A_REG60M_ID)"), std::string::npos) << plano();
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

} // namespace
