// The virtual printer on a full disk and stopped between its own file writes: a step
// whose files could not be written fails, saying why, and changes nothing; a Z stopped
// after any of its writes leaves each reduction once in the fiscal memory.
#include "ecf/ECFVirtual.h"
#include "support/DiscoCheio.h"
#include "support/FakeClock.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Le(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the printer keeps on the disk.
struct Arquivos {
    QByteArray estado, fita, jornal, memoria;
    friend bool operator==(const Arquivos&, const Arquivos&) = default;
};

void PrintTo(const Arquivos& a, std::ostream* os)
{
    *os << "state " << a.estado.size() << " B, tape " << a.fita.size() << " B, journal "
        << a.jornal.size() << " B, fiscal memory " << a.memoria.size() << " B";
}

Arquivos DoDisco(const TECFVirtual& ecf)
{
    return { Le(ecf.ArquivoEstado()), Le(ecf.ArquivoFita()), Le(ecf.ArquivoJornal()),
        Le(ecf.ArquivoMemoriaFiscal()) };
}

struct Passo {
    const char* nome;
    std::function<void(TECFVirtual&)> executa;
};

void PrintTo(const Passo& p, std::ostream* os)
{
    *os << p.nome;
}

// A coupon of 2 x 16,00 paid in cash: 32,00, then the Z.
const Passo kPassos[] = {
    { "AbreCupom", [](TECFVirtual& e) { e.AbreCupom(QString(), QString(), QString()); } },
    { "VendeItem",
        [](TECFVirtual& e) {
            e.VendeItem(QStringLiteral("1"), QStringLiteral("PRATO"), QStringLiteral("18"),
                Currency::FromInt(2), Currency::FromInt(16), Currency(), QStringLiteral("UN"),
                QStringLiteral("$"), QStringLiteral("D"));
        } },
    { "SubtotalizaCupom", [](TECFVirtual& e) { e.SubtotalizaCupom(Currency(), QString()); } },
    { "EfetuaPagamento",
        [](TECFVirtual& e) {
            e.EfetuaPagamento(QStringLiteral("01"), Currency::FromInt(32), QString());
        } },
    { "FechaCupom", [](TECFVirtual& e) { e.FechaCupom(QString()); } },
    { "ReducaoZ", [](TECFVirtual& e) { e.ReducaoZ(); } },
};

class ImpressoraNoDiscoCheio : public ::testing::TestWithParam<Passo> {
protected:
    void SetUp() override
    {
        TECFVirtual ecf(Estado());
        TECFVirtualDados d;
        d.NumSerie = QStringLiteral("VIRTUAL0001");
        d.Aliquotas
            = { { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() } };
        ecf.SetDados(d);
    }
    void TearDown() override { qunsetenv(kFalhaGravacaoVariavel); }

    QString Estado() const { return disco.Caminho(QStringLiteral("ECFVirtual.ini")); }

    DiscoPequeno disco;
    FakeClock clock { QDate(2024, 3, 5), QTime(9, 30, 0) };
};

// Every step of a sale and the Z on a full disk: it fails saying the disk is full, the
// printer in memory and its files are as before the step (a printer read back from
// them is the same), and once the room comes back the same step goes through and the
// printer read back agrees with the one that ran.
TEST_P(ImpressoraNoDiscoCheio, AStepThatCannotBeSavedChangesNothing)
{
    const Passo& alvo = GetParam();
    TECFVirtual ecf(Estado());
    for (const Passo& p : kPassos) {
        if (std::string(p.nome) == alvo.nome)
            break;
        p.executa(ecf);
    }
    const TECFVirtualDados antes = ecf.Dados();
    const Arquivos noDisco = DoDisco(ecf);

    disco.Enche();
    try {
        alvo.executa(ecf);
        ADD_FAILURE() << "no error on a full disk";
    } catch (const EACBrECFErro& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("o disco está cheio")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(ecf.Dados(), antes);
    EXPECT_EQ(DoDisco(ecf), noDisco);
    disco.Libera();
    EXPECT_EQ(TECFVirtual(Estado()).Dados(), antes);

    alvo.executa(ecf);
    EXPECT_NE(ecf.Dados(), antes);
    EXPECT_EQ(TECFVirtual(Estado()).Dados(), ecf.Dados());
}

INSTANTIATE_TEST_SUITE_P(Passos, ImpressoraNoDiscoCheio, ::testing::ValuesIn(kPassos),
    [](const auto& info) { return std::string(info.param.nome); });

// Each single file of a step failing on its own (the switch aimed at it): the step
// fails and no file keeps a line of it, so the journal never holds a coupon the state
// does not, nor the state one the journal does not.
TEST_F(ImpressoraNoDiscoCheio, EachFileOfAStepFailingAloneChangesNothing)
{
    for (const char* arquivo :
        { "ECFVirtualFita.txt", "ECFVirtualMFD.txt", "ECFVirtualMF.txt", "ECFVirtual.ini" }) {
        for (const char* passo : { "gravar", "sincronizar", "renomear" }) {
            const QString alvo
                = QStringLiteral("%1@%2").arg(QLatin1String(passo), QLatin1String(arquivo));
            SCOPED_TRACE(alvo.toStdString());
            TECFVirtual ecf(Estado());
            for (const Passo& p : kPassos)
                if (std::string(p.nome) != "FechaCupom" && std::string(p.nome) != "ReducaoZ")
                    p.executa(ecf);
            for (const char* nome : { "FechaCupom", "ReducaoZ" }) {
                const Passo& p = *std::find_if(std::begin(kPassos), std::end(kPassos),
                    [nome](const Passo& x) { return std::string(x.nome) == nome; });
                const TECFVirtualDados antes = ecf.Dados();
                const Arquivos noDisco = DoDisco(ecf);
                qputenv(kFalhaGravacaoVariavel, alvo.toLocal8Bit());
                bool falhou = false;
                try {
                    p.executa(ecf);
                } catch (const EACBrECFErro&) {
                    falhou = true;
                }
                qunsetenv(kFalhaGravacaoVariavel);
                if (falhou) {
                    EXPECT_EQ(ecf.Dados(), antes) << nome;
                    EXPECT_EQ(DoDisco(ecf), noDisco) << nome;
                    p.executa(ecf);
                }
                EXPECT_EQ(TECFVirtual(Estado()).Dados(), ecf.Dados()) << nome;
            }
            // The reductions the fiscal memory holds: each once.
            const std::vector<TECFVirtualReducaoZ> memoria = ecf.MemoriaFiscal();
            ASSERT_FALSE(memoria.empty());
            for (size_t i = 0; i < memoria.size(); ++i)
                EXPECT_EQ(memoria[i].CRZ, int(i + 1));
            EXPECT_EQ(memoria.back().CRZ, ecf.Dados().CRZ);
            // Back to a new day for the next round.
            clock.AdvanceSeconds(86400);
        }
    }
}

// The Z stopped after each of its file writes (as a power cut would, the process gone
// with whatever it had written): the printer read back from its files either made the
// reduction or did not, and the Z made again leaves each CRZ once in the fiscal memory.
TEST_F(ImpressoraNoDiscoCheio, AZStoppedAfterAnyWriteLeavesEachReductionOnce)
{
    struct Parada { };
    for (int vez = 1;; ++vez) {
        SCOPED_TRACE(vez);
        const QString pasta = disco.Caminho(QStringLiteral("z%1").arg(vez));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString estado = pasta + QStringLiteral("/ECFVirtual.ini");
        {
            TECFVirtual ecf(estado);
            TECFVirtualDados d = TECFVirtual(Estado()).Dados();
            ecf.SetDados(d);
            for (const Passo& p : kPassos)
                if (std::string(p.nome) != "ReducaoZ")
                    p.executa(ecf);
            int escritas = 0;
            ecf.Observador = [&escritas, vez](const QString& comando, bool feito) {
                if (comando == TECFVirtual::kGravaArquivo && feito && ++escritas == vez)
                    throw Parada();
            };
            try {
                ecf.ReducaoZ();
                // Past the last write: every stop point was tried.
                EXPECT_GT(vez, 3);
                return;
            } catch (const Parada&) {
            }
            // The process is gone: nothing of it runs any more.
            ecf.Observador = nullptr;
        }
        TECFVirtual depois(estado);
        if (depois.Dados().CRZ == 0)
            depois.ReducaoZ();
        const std::vector<TECFVirtualReducaoZ> memoria = depois.MemoriaFiscal();
        ASSERT_EQ(memoria.size(), 1u);
        EXPECT_EQ(memoria[0].CRZ, 1);
        // 2 x 16,00 sold.
        EXPECT_EQ(memoria[0].VendaBruta, Currency::FromInt(32));
        EXPECT_EQ(depois.Dados().CRZ, 1);
    }
}

} // namespace
