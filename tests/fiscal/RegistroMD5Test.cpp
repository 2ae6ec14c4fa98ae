// Record stamp checks over the fiscal rows: Z-reduction headers and lines, the
// fiscal-document control and the daily A2 totals, each saved through its dataset.
#include "FiscalFixture.h"

namespace {

// One kind of stamped record. The number in tipo goes to VerificaMD5Registro and also picks the
// ids in the test's switch, so it must match tabela, whose text is pasted straight into the
// UPDATE.
struct CasoCarimboFiscal {
    const char* nome;
    int tipo;
    const char* tabela;
    const char* alteracao; // "set ..." of a direct UPDATE of one column
};

std::ostream& operator<<(std::ostream& os, const CasoCarimboFiscal& c)
{
    return os << c.nome;
}

class RegistroMD5FiscalTest : public FiscalFixture,
                              public ::testing::WithParamInterface<CasoCarimboFiscal> {
protected:
    // Reduction `crz` of the printer, saved with `linhas` lines; its id and the lines' ids.
    std::pair<int, QList<int>> GravaReducao(int crz, int coo, int linhas)
    {
        // The header is saved before its lines because Dados_60A is opened with the header's ID.
        TClientDataSet* m = Dm().Cds60M.get();
        Dm().Dados_60M(0);
        m->Append();
        m->FieldByName(QStringLiteral("CONTADOR_REDUCAO"))->SetAsInteger(crz);
        m->FieldByName(QStringLiteral("COO_FINAL"))->SetAsInteger(coo);
        m->FieldByName(QStringLiteral("VENDA_BRUTA"))->SetAsFloat(1500.5);
        EXPECT_TRUE(GravaDados(m));
        const int id = m->FieldByName(QStringLiteral("ID"))->AsInteger();
        TClientDataSet* a = Dm().Cds60A.get();
        Dm().Dados_60A(id);
        QList<int> ids;
        for (int n = 0; n < linhas; ++n) {
            a->Append();
            a->FieldByName(QStringLiteral("ALIQUOTA_TRIB"))
                ->SetAsString(QStringLiteral("F%1").arg(n));
            a->FieldByName(QStringLiteral("TOTALIZADOR"))->SetAsFloat(10.1 * (n + 1));
            // Read before GravaDados, so this relies on Append having filled the ID. The lines get
            // F0 with 10.1, F1 with 20.2, and so on, so two lines of a reduction differ.
            ids << a->FieldByName(QStringLiteral("ID"))->AsInteger();
            EXPECT_TRUE(GravaDados(a));
        }
        return { id, ids };
    }
};

TEST_P(RegistroMD5FiscalTest, OnlyTheRowAsTheSystemSavedItChecks)
{
    const CasoCarimboFiscal& caso = GetParam();
    // A second reduction supplies a line that exists and is stamped but belongs to another header.
    const auto outra = GravaReducao(1, 10, 1);
    const auto reducao = GravaReducao(2, 20, 2);
    TClientDataSet* doc = Dm().CdsControleDoc.get();
    Dm().Dados_DocECF(0);
    doc->Append();
    doc->FieldByName(QStringLiteral("SIGLA"))->SetAsString(QStringLiteral("RV"));
    ASSERT_TRUE(GravaDados(doc));
    const int idDoc = doc->FieldByName(QStringLiteral("ID"))->AsInteger();
    Dm().GravaRegistroA2(EncodeDate(2024, 3, 5), QStringLiteral("DINHEIRO"), 3, 12.34, true);
    const int idA2
        = LinhasComNulos(QStringLiteral("select id from paf_registro_a2")).value(0).toInt();

    // pID and pID1 are what the check receives, linha is the row the updates alter, and estranho,
    // when not 0, is the line of the other reduction.
    int pID = 0;
    int pID1 = 0;
    int linha = 0;
    int estranho = 0;
    switch (caso.tipo) {
    case 5:
        pID = linha = reducao.first;
        break;
    case 6:
        pID = reducao.first;
        pID1 = linha = reducao.second.at(1);
        estranho = outra.second.at(0);
        break;
    case 7:
        pID = linha = idDoc;
        break;
    default:
        pID = linha = idA2;
        break;
    }
    const QString tabela = QLatin1String(caso.tabela);
    const auto atualiza = [&](const QString& set) {
        // The two-argument arg fills %1 and %2 in one pass, then %3 takes the id. The set text
        // must hold no % marker of its own, or the id would land there.
        Sql(QStringLiteral("update %1 %2 where id = %3").arg(tabela, set).arg(linha));
    };

    // The untouched row has to pass first, otherwise the failures expected below would prove
    // nothing.
    EXPECT_TRUE(Dm().VerificaMD5Registro(caso.tipo, pID, pID1));
    if (estranho) {
        EXPECT_FALSE(Dm().VerificaMD5Registro(caso.tipo, pID, estranho));
        EXPECT_TRUE(Dm().VerificaMD5Registro(caso.tipo, pID, reducao.second.at(0)));
    }
    EXPECT_FALSE(Dm().VerificaMD5Registro(caso.tipo, pID + 1000, pID1));
    // The stamp is compared with its case: lowering it breaks the check and raising it again
    // restores it. That second step also ensures the last failure comes from the altered column
    // alone.
    atualiza(QStringLiteral("set md5registro = lower(md5registro)"));
    EXPECT_FALSE(Dm().VerificaMD5Registro(caso.tipo, pID, pID1));
    atualiza(QStringLiteral("set md5registro = upper(md5registro)"));
    EXPECT_TRUE(Dm().VerificaMD5Registro(caso.tipo, pID, pID1));
    // A direct UPDATE leaves the stamp as it was. One cent is enough to break it: 1500.5 to
    // 1500.51, or 12.34 to 12.35.
    atualiza(QLatin1String(caso.alteracao));
    EXPECT_FALSE(Dm().VerificaMD5Registro(caso.tipo, pID, pID1));
}

// The names become part of the test names, so they must be unique and use just letters, digits and
// underscores. Type 10 takes the switch's default branch.
INSTANTIATE_TEST_SUITE_P(Tipos, RegistroMD5FiscalTest,
    ::testing::Values(
        CasoCarimboFiscal { "reduction_header", 5, "registro60m", "set venda_bruta = 1500.51" },
        CasoCarimboFiscal { "reduction_line", 6, "registro60a", "set aliquota_trib = 'I'" },
        CasoCarimboFiscal { "document", 7, "controledocecf", "set coo = coo + 1" },
        CasoCarimboFiscal { "a2_total", 10, "paf_registro_a2", "set valor = 12.35" }),
    [](const ::testing::TestParamInfo<CasoCarimboFiscal>& info) {
        return std::string(info.param.nome);
    });

} // namespace
