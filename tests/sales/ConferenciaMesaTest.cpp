// The check of an open table: as a management report on the virtual fiscal printer (read
// back from its printed tape) and as one raw job on the receipt printer.
#include "FechaMesaFixture.h"
#include "rtl/IniFiles.h"
#include "rtl/Win1252.h"

#include <algorithm>

namespace {

const QString kRegua = QString(40, u'-');

class ConferenciaMesa : public FechaMesaFixture {
protected:
    void SetUp() override
    {
        FechaMesaFixture::SetUp();
        // Table 7 with a cancelled item, an item moved from table 3 and a bulk item; its
        // total is that of the items not cancelled.
        AbreMesa(kAbertura, 1, "7 ", 39.5);
        ItemMesa(2001, kAbertura, 12, "Refrigerante lata", 2, 5, "S");
        ItemMesa(2002, kAbertura, 34, "Filé à parmegiana com fritas e arroz", 1, 25.5, "N", "3");
        ItemMesa(2003, kAbertura, 56, "Salada por quilo", 0.35, 40);
        // Another table's item stays off this check.
        AbreMesa(1002, 2, "8", 9);
        ItemMesa(2004, 1002, 78, "Suco de laranja", 1, 9);
        m_relatorio = Virtual().ProgramaRelatorioGerencial(QStringLiteral("CONF MESA"));
        Dm().PAFECF->gIndiceConfMesa = m_relatorio.toInt();
        Virtual().LimpaChamadas();
    }

    // The check's lines after the title, with the date line given.
    static QStringList LinhasEsperadas(const QString& linhaData)
    {
        return { linhaData, QStringLiteral("Mesa No.: 7"), kRegua,
            QStringLiteral("Codigo   Descricao"), QStringLiteral("Quant.  x  Preco    =     Total"),
            kRegua, QStringLiteral("00012 - Refrigerante lata"),
            QStringLiteral("2,000   x   5,000   =   10,000"),
            QStringLiteral("Produto 00012 - Cancelado"),
            QStringLiteral("00034 - Filé à parmegiana com fritas e a"),
            QStringLiteral("1,000   x   25,500   =   25,500"),
            QStringLiteral("Produto 00034 - Transf.da mesa: 3"),
            QStringLiteral("00056 - Salada por quilo"),
            QStringLiteral("0,350   x   40,000   =   14,000"), kRegua,
            QStringLiteral("Total da Mesa: 39,50"), kRegua,
            QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL"), QString() };
    }

    // The printed text of the last document, right-trimmed as the tape keeps it.
    QStringList UltimoDocumento()
    {
        const int coo = Virtual().Dados().COO;
        QStringList linhas = TECFVirtual::TextoJornal(Virtual().Jornal(coo, coo));
        for (QString& l : linhas)
            l = TrimRight(l);
        return linhas;
    }

    int ContadorCER()
    {
        return TIniFile(ExePath(QStringLiteral("ArqVerifica.ini")))
            .ReadInteger(QStringLiteral("TEF"), QStringLiteral("CER"), -1);
    }

    int RelatoriosConfMesa()
    {
        for (const TECFVirtualRelatorioGerencial& r : Virtual().Dados().RelatoriosGerenciais)
            if (r.Indice == m_relatorio)
                return r.Contador;
        return -1;
    }

    QStringList ComandosRelatorio()
    {
        QStringList c;
        for (const QString& chamada : Virtual().Chamadas())
            if (chamada.contains(QLatin1String("Relatorio")))
                c << chamada;
        return c;
    }

    static constexpr int kAbertura = 1001;
    QString m_relatorio;
};

bool Contem(const QStringList& texto, const QStringList& bloco)
{
    return std::search(texto.begin(), texto.end(), bloco.begin(), bloco.end()) != texto.end();
}

} // namespace

TEST_F(ConferenciaMesa, ReportOnTheFiscalPrinterListsEveryItemAndTheOpeningsTotal)
{
    const int cooAntes = Virtual().Dados().COO;
    Dm().EmitirConferenciaMesa(kAbertura);

    EXPECT_EQ(Virtual().Dados().COO, cooAntes + 1);
    EXPECT_EQ(RelatoriosConfMesa(), 1);
    QStringList esperado { QStringLiteral("      * * * Conferencia de Mesa * * *") };
    esperado << LinhasEsperadas(QStringLiteral("Data: 14/03/2026 - Hora: 19:45:10"));
    const QStringList fita = UltimoDocumento();
    EXPECT_TRUE(Contem(fita, esperado)) << fita.join(u'\n').toStdString();
    EXPECT_FALSE(fita.join(u'\n').contains(QLatin1String("Suco")));
    EXPECT_EQ(ContadorCER(), 1);
    EXPECT_EQ(LinhasComNulos(QStringLiteral("select sigla from controledocecf")),
        QStringList { QStringLiteral("CM") });
    EXPECT_TRUE(m_dialogos.textos.isEmpty()) << m_dialogos.textos.join(u'\n').toStdString();
}

TEST_F(ConferenciaMesa, ReportThatCannotOpenPrintsNothingMore)
{
    Virtual().InjetaFalha(QStringLiteral("AbreRelatorioGerencial"), TECFVirtualFalha::SemResposta);
    const int cooAntes = Virtual().Dados().COO;
    Dm().EmitirConferenciaMesa(kAbertura);

    EXPECT_EQ(Virtual().Dados().COO, cooAntes);
    EXPECT_EQ(ComandosRelatorio(), QStringList { QStringLiteral("AbreRelatorioGerencial") });
    EXPECT_EQ(ContadorCER(), 0);
    EXPECT_EQ(
        m_dialogos.textos, QStringList { QStringLiteral("Erro ao comunicar com a impressora!!!") });
}

TEST_F(ConferenciaMesa, MissingOpeningPrintsNothingAnywhere)
{
    const int cooAntes = Virtual().Dados().COO;
    Dm().EmitirConferenciaMesa(4242);
    Dm().EmitirConferenciaMesaNFCe(4242);

    EXPECT_EQ(Virtual().Dados().COO, cooAntes);
    EXPECT_TRUE(ComandosRelatorio().isEmpty());
    EXPECT_EQ(ContadorCER(), 0);
    EXPECT_TRUE(m_spooler->Jobs().empty());
    EXPECT_TRUE(m_dialogos.textos.isEmpty());
}

// The raw check: the printer's reset, the same lines each with CR LF, dated at the
// moment of printing, a form feed; one job on the current printer.
TEST_F(ConferenciaMesa, RawCheckIsOneJobOfExactBytes)
{
    Dm().EmitirConferenciaMesaNFCe(kAbertura);

    const auto jobs = m_spooler->Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, kImpressora);
    EXPECT_EQ(jobs[0].title, QString());
    QStringList linhas { QStringLiteral("      * * * Conferencia de Mesa * * *      ") };
    linhas << LinhasEsperadas(QStringLiteral("Data: 14/03/2026 - Hora: 22:05:30"));
    QByteArray esperado("\x1b\x40");
    for (const QString& l : linhas)
        esperado += ToWin1252(l) + "\r\n";
    esperado += '\x0c';
    EXPECT_EQ(jobs[0].data, esperado);
    // The fiscal printer is not involved.
    EXPECT_TRUE(ComandosRelatorio().isEmpty());
    EXPECT_EQ(ContadorCER(), 0);
}

// A raw check the spooler could not take is an error for the caller, never a silent
// success; nothing reaches a printer.
TEST_F(ConferenciaMesa, RawCheckThatCannotBePrintedRaises)
{
    const struct {
        const char* nome;
        bool semImpressora;
        const char* motivo;
    } casos[] = {
        { "no default printer", true, "a impressora não pôde ser aberta" },
        { "queue refuses the job", false, "a impressora recusou o trabalho" },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TSpoolerCapture spooler;
        if (caso.semImpressora)
            spooler.SetDefaultPrinter(QString());
        else {
            spooler.AddPrinter(kImpressora);
            spooler.SetRefuseJobs(true);
        }
        try {
            Dm().EmitirConferenciaMesaNFCe(kAbertura);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                QStringLiteral("A conferência de mesa não foi impressa: %1.")
                    .arg(QString::fromUtf8(caso.motivo)));
        }
        EXPECT_TRUE(spooler.Jobs().empty());
    }
    EXPECT_TRUE(m_spooler->Jobs().empty());
}
