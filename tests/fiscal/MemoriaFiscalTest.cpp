// The PAF-ECF menu's fiscal-memory reading through the support object: each choice of
// output, selection and kind reaches the printer as that reading, and a range that is
// not a number reaches the caller without a printer call; the fiscal memory's signed
// binary file, and its errors shown with their own text.
#include "FiscalFixture.h"
#include "rtl/Win1252.h"
#include "support/ChaveEAD.h"

#include <QFile>
#include <QRegularExpression>
#include <limits>

namespace {

// Builds three days of sales on a virtual printer, closes each with a reduction, then drives the
// support object and compares the files it leaves and the printer calls it makes with what the
// virtual printer itself holds. SetUp must run first, since the expected readings and record
// counts rest on those reductions, and it empties the call log so that a test sees just its own
// calls. Readings let errors through to the caller, while the signed binary export turns them into
// a message and a false result.
class MemoriaFiscalTest : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // 3 March is left out, so days and reduction counters do not run in step: the days 2 to 4
        // March hold two reductions, CRZ 2 and 3.
        for (const auto& [dia, venda] : { std::pair { QDate(2024, 3, 1), 150 },
                 std::pair { QDate(2024, 3, 2), 80 }, std::pair { QDate(2024, 3, 4), 35 } }) {
            m_relogio.Set(dia, QTime(10, 0));
            TECFVirtualDados d = Virtual().Dados();
            d.DataMovimento = TDateTime::FromDate(dia);
            d.VendaBruta = Currency::FromInt(venda);
            Virtual().SetDados(d);
            // The reduction runs at 07:00 the next morning while DataMovimento stays on the day of
            // the sales. The clock still moves only forward, as the next 10:00 comes after this
            // 07:00.
            m_relogio.Set(dia.addDays(1), QTime(7, 0));
            Ecf().ReducaoZ();
        }
        // The tests compare the whole call log, so the calls made by the setup must not remain in
        // it.
        Virtual().LimpaChamadas();
    }
    TFuncoesPAF& Paf() { return *Dm().PAFECF; }
    static QByteArray Texto(const QStringList& linhas)
    {
        return ToWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    static QByteArray Le(const QString& nome)
    {
        // A file that cannot be opened reads as empty, so a missing output shows up as a failed
        // comparison with the expected text.
        QFile f(nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(MemoriaFiscalTest, EachChoiceGivesItsReading)
{
    // The 15:00 start would drop 2 March if the time of day counted; the expected reading still
    // includes that day.
    const TDateTime de = TDateTime::FromDateTime(QDate(2024, 3, 2), QTime(15, 0));
    const TDateTime ate = TDateTime::FromDate(QDate(2024, 3, 4));
    struct Caso {
        const char* nome;
        bool arquivo, periodo, simplificada;
    };
    // Four of the eight combinations are enough for each pair of flags to meet in all its four
    // settings.
    const Caso casos[] = {
        { "printed_by_crz_complete", false, false, false },
        { "printed_by_days_simplified", false, true, true },
        { "file_by_crz_simplified", true, false, true },
        { "file_by_days_complete", true, true, false },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString nome = ExeDir() + QLatin1String(caso.nome) + QStringLiteral(".txt");
        const QString fita = ExeDir() + QStringLiteral("ECFVirtualFita.txt");
        // The tape file has one fixed name for all cases. A leftover from the printed cases would
        // break the check that file output leaves no tape.
        QFile::remove(fita);
        Virtual().LimpaChamadas();

        // The leading space in " 3" is deliberate: it must still convert to 3.
        Paf().MemoriaFiscal(QStringLiteral("2"), QStringLiteral(" 3"), de, ate, caso.arquivo,
            caso.periodo, caso.simplificada, nome);

        // The dates select whole fiscal days: 02/03 and 04/03 (CRZ 2 and 3) either way.
        const QStringList leitura = caso.periodo
            ? Virtual().LeituraMemoriaFiscal(
                QDate(2024, 3, 2), QDate(2024, 3, 4), caso.simplificada)
            : Virtual().LeituraMemoriaFiscal(2, 3, caso.simplificada);
        // Guards the expected value itself, so that two empty or wrongly selected readings cannot
        // pass as equal.
        EXPECT_EQ(leitura.filter(QRegularExpression(QStringLiteral("CRZ 000[23] "))).size(), 2);
        EXPECT_EQ(Virtual().Chamadas(),
            QStringList { caso.arquivo ? QStringLiteral("LeituraMemoriaFiscalSerial")
                                       : QStringLiteral("LeituraMemoriaFiscal") });
        if (caso.arquivo) {
            EXPECT_EQ(Le(nome), Texto(leitura));
            EXPECT_FALSE(QFile::exists(fita));
        } else {
            EXPECT_EQ(Le(fita), Texto(leitura));
            EXPECT_FALSE(QFile::exists(nome));
        }
    }
}

TEST_F(MemoriaFiscalTest, RangeThatIsNotANumberReachesTheCaller)
{
    EXPECT_THROW(Paf().MemoriaFiscal(QStringLiteral("abc"), QStringLiteral("3"), TDateTime(),
                     TDateTime(), true, false, false, ExeDir() + QStringLiteral("x.txt")),
        EConvertError);
    // An empty log shows that the conversion fails before the printer is asked for anything.
    EXPECT_TRUE(Virtual().Chamadas().isEmpty());
    // By days the counter range is not looked at.
    Paf().MemoriaFiscal(QStringLiteral("abc"), QString(), TDateTime::FromDate(QDate(2024, 3, 1)),
        TDateTime::FromDate(QDate(2024, 3, 1)), true, true, false,
        ExeDir() + QStringLiteral("x.txt"));
    EXPECT_TRUE(Le(ExeDir() + QStringLiteral("x.txt")).contains("01/03/2024 "));
}

TEST_F(MemoriaFiscalTest, PrinterErrorReachesTheCaller)
{
    Virtual().InjetaFalha(QStringLiteral("LeituraMemoriaFiscal"), TECFVirtualFalha::SemResposta);
    EXPECT_THROW(Paf().MemoriaFiscal(QStringLiteral("1"), QStringLiteral("3"), TDateTime(),
                     TDateTime(), false, false, false, QString()),
        EACBrECFSemResposta);
    // The exception is the only report: no dialog may be shown as well.
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(MemoriaFiscalTest, ArquivoMFGivesTheFiscalMemorySigned)
{
    const QString chave = chave_ead::GeraChavePEM();
    QFile pem(ExeDir() + QStringLiteral("ChavePrivadaEAD.pem"));
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(chave.toLatin1());
    // Closing flushes the key to disk before the support object needs it for signing.
    pem.close();
    const QString nome = ExeDir() + QStringLiteral("MF.bin");

    EXPECT_TRUE(Paf().ArquivoMF(nome));

    const QByteArray arquivo = Le(nome);
    const QByteArray memoria = Le(Virtual().ArquivoMemoriaFiscal());
    // Stops here on an empty memory, because the startsWith check below would accept an empty
    // prefix.
    ASSERT_EQ(memoria.count('\n'), 3) << "one record per reduction";
    EXPECT_TRUE(arquivo.startsWith(memoria));
    // With the prefix check above, this places the signature directly after the last record, with
    // nothing in between.
    EXPECT_TRUE(arquivo.mid(memoria.size()).startsWith("EAD"));
    EXPECT_TRUE(chave_ead::VerificaEAD(arquivo, chave));
    EXPECT_EQ(Virtual().Chamadas(), QStringList { QStringLiteral("PafMF_ArqMF_Binario") });
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(MemoriaFiscalTest, ArquivoMFDGivesTheJournalSigned)
{
    const QString chave = chave_ead::GeraChavePEM();
    QFile pem(ExeDir() + QStringLiteral("ChavePrivadaEAD.pem"));
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(chave.toLatin1());
    pem.close();
    const QString nome = ExeDir() + QStringLiteral("MFD.bin");

    EXPECT_TRUE(Paf().ArquivoMFD(nome));

    const QByteArray arquivo = Le(nome);
    // The fixture's reductions were printed, so their lines are the journal's file.
    const QStringList reducoes
        = Virtual().Jornal(0, std::numeric_limits<int>::max()).filter(QStringLiteral("|RZ|"));
    // Without a reduction in the journal the count comparison would pass as 0 against 0.
    ASSERT_FALSE(reducoes.isEmpty());
    EXPECT_EQ(arquivo.count("|RZ|"), reducoes.size());
    EXPECT_TRUE(chave_ead::VerificaEAD(arquivo, chave));
    EXPECT_EQ(Virtual().Chamadas(), QStringList { QStringLiteral("PafMF_ArqMFD_Binario") });
    EXPECT_TRUE(m_dialogos.pedidos.empty());
}

TEST_F(MemoriaFiscalTest, ArquivoMFShowsTheErrorAndGivesFalse)
{
    struct Caso {
        const char* nome;
        bool falhaImpressora;
        QString texto;
    };
    // Neither case writes a key file, so the first also shows that the printer's error wins over
    // the missing key. The second gets its own text only if the injected fault is used up by the
    // first.
    const Caso casos[] = {
        { "printer_silent", true, QStringLiteral("Impressora não responde") },
        { "no_signing_key", false, QStringLiteral("Chave privada não informada") },
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_dialogos.Limpa();
        if (caso.falhaImpressora)
            Virtual().InjetaFalha(
                QStringLiteral("PafMF_ArqMF_Binario"), TECFVirtualFalha::SemResposta);
        EXPECT_FALSE(Paf().ArquivoMF(ExeDir() + QStringLiteral("MF.bin")));
        // Must be an ASSERT, since the next lines index the first request.
        ASSERT_EQ(m_dialogos.pedidos.size(), 1u);
        EXPECT_EQ(m_dialogos.pedidos[0].text, caso.texto);
        EXPECT_EQ(m_dialogos.pedidos[0].kind, TDialogRequest::Kind::ShowMessage);
    }
}

} // namespace
