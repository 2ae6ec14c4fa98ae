// The PAF-ECF support object: the log of the documents the fiscal printer issued and
// the signed list of the program's files.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Classes.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "validador/ACBrValidador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr qint64 kSegundosDia = 24 * 60 * 60;

} // namespace

bool TFuncoesPAF::GravaDadosDocECF(const QString& pSigla, int pTipo)
{
    try {
        // Without the printer's counters the row would carry the previous document's COO.
        if (!CapturaContadoresECF(0))
            return false;
        const qint64 recuo = pTipo == 0 ? 1 : pTipo == 1 ? 2 : 0;
        // Whole seconds of the day, so the subtraction borrows from minutes and hours;
        // before midnight it borrows the day too.
        qint64 segundos = std::llround(std::fmod(gHoraECF.Value(), 1.0) * kSegundosDia) - recuo;
        if (segundos < 0) {
            segundos += kSegundosDia;
            gDataECF = TDateTime(std::floor(gDataECF.Value()) - 1);
        }
        gHoraECF = TDateTime(static_cast<double>(segundos) / kSegundosDia);

        // Nothing opened the log yet: open it on no row, only to append.
        if (!sCdsControleDoc->Active())
            DmTrevolo->Dados_DocECF(0);
        sCdsControleDoc->Append();
        sCdsControleDoc->FieldByName(QStringLiteral("SIGLA"))->SetAsString(pSigla);
        sCdsControleDoc->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(gDataECF);
        sCdsControleDoc->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(gHoraECF);
        // A save that failed is no logged document, and its row must not come back
        // with the next document's.
        return GravaDadosOuDescarta(sCdsControleDoc);
    } catch (const std::exception&) {
        DescartaAlteracoes(sCdsControleDoc);
        return false;
    }
}

// ---------------------------------------------------------------------------
// The signed program-file list ArqMD5.txt
// ---------------------------------------------------------------------------

namespace {

// The regular files of `pasta` whose names match one of `filtros` (without regard to
// case, as the list was always made), plus `extra` when it names one; sorted by name so
// the list comes out the same on every file system.
QStringList ArquivosDaPasta(const QString& pasta, const QStringList& filtros, const QString& extra)
{
    QDir dir(pasta);
    QStringList nomes = dir.entryList(filtros, QDir::Files | QDir::Hidden | QDir::System);
    if (!extra.isEmpty() && !nomes.contains(extra) && QFileInfo(dir.filePath(extra)).isFile())
        nomes << extra;
    std::sort(nomes.begin(), nomes.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return nomes;
}

QString CampoTecnico(TClientDataSet* cds, const char* campo)
{
    return cds->FieldByName(QLatin1String(campo))->AsString();
}

} // namespace

QString TFuncoesPAF::GeraMD5PAFECF()
{
    TClientDataSet* tecnico = sCdsDadosTecnico;
    tecnico->Close();
    tecnico->Open();
    tecnico->First();
    const QString cnpj = CampoTecnico(tecnico, "CNPJ");
    const QString inscEst = CampoTecnico(tecnico, "INSCEST");
    // The developer's CNPJ heads and closes the signed list: one with wrong check digits
    // is refused before the previous list is touched; one not filled in (no digit but
    // zeros) is left as it was.
    if (const QString problema = ProblemaCNPJCPF(CompletaZerosEsquerda(cnpj, 14));
        SomenteNumeros(cnpj).count(QLatin1Char('0')) != SomenteNumeros(cnpj).size()
        && !problema.isEmpty())
        throw Exception(QStringLiteral("Registro N1, campo CNPJ: o valor %1 não é válido (%2).")
                            .arg(cnpj.trimmed(), problema));

    const QString pasta = ExeDir();
    ArqTextoMD5 = pasta + QStringLiteral("ArqMD5.txt");
    if (FileExists(ArqTextoMD5) && !QFile::remove(ArqTextoMD5))
        throw EInOutError(QStringLiteral("Não foi possível apagar ") + ArqTextoMD5);
    // The records are gathered first and written in one checked save.
    TStringList lista;
    auto grava = [&lista](const QString& linha) { lista.Add(linha); };

    grava(QStringLiteral("N1") + CompletaZerosEsquerda(cnpj, 14) + CompletaEspacos(inscEst, 1, 14)
        + CompletaEspacos(CampoTecnico(tecnico, "INSCMUN"), 1, 14)
        + CompletaEspacos(CampoTecnico(tecnico, "EMPRESA"), 1, 50));
    grava(QStringLiteral("N2") + CompletaEspacos(CampoTecnico(tecnico, "NR_LAUDO_TECNICO"), 1, 10)
        + CompletaEspacos(CampoTecnico(tecnico, "DENOMINACAO"), 1, 50)
        + CompletaEspacos(CampoTecnico(tecnico, "VERSAO"), 1, 10));

    // A file that cannot be read still leaves a complete, signed list of what was read
    // (the N9 count tells how far it got); the error then reaches the caller.
    std::exception_ptr falha;
    int quantidade = 0;
    try {
        const QString programa
            = Application ? QFileInfo(Application->ExeName()).fileName() : QString();
        // Executables: the names that do not fit keep their last 50 characters, upper-cased.
        const QList<std::pair<QStringList, bool>> grupos {
            { ArquivosDaPasta(pasta, { QStringLiteral("*.exe") }, programa), true },
            { ArquivosDaPasta(pasta,
                  { QStringLiteral("*.dll"), QStringLiteral("*.so"), QStringLiteral("*.so.*") },
                  QString()),
                false },
        };
        for (const auto& [nomes, executavel] : grupos) {
            for (const QString& nome : nomes) {
                QString campo = nome;
                if (campo.size() > 50) {
                    campo = campo.right(50);
                    if (executavel)
                        campo = campo.toUpper();
                }
                grava(QStringLiteral("N3") + CompletaEspacos(campo, 1, 50)
                    + MD5Arquivo(pasta + nome));
                ++quantidade;
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    grava(QStringLiteral("N9") + CompletaZerosEsquerda(cnpj, 14) + CompletaEspacos(inscEst, 1, 14)
        + CompletaZerosEsquerda(QString::number(quantidade), 6));
    // Only a list that reached the disk whole is signed: a short one, signed, would pass
    // for the program's true list.
    try {
        lista.SaveToFile(ArqTextoMD5);
    } catch (const std::exception&) {
        QFile::remove(ArqTextoMD5);
        throw;
    }

    // A list that could not be signed is removed: left unsigned, it would stand in the
    // folder for the program's list.
    if (!falha) {
        try {
            DmAcBr->ACBrEAD1->AssinarArquivoComEAD(ArqTextoMD5);
        } catch (const std::exception&) {
            QFile::remove(ArqTextoMD5);
            throw;
        }
        return MD5Arquivo(ArqTextoMD5);
    }
    try {
        DmAcBr->ACBrEAD1->AssinarArquivoComEAD(ArqTextoMD5);
    } catch (const std::exception&) {
        // The read failure is the one the caller must hear about.
        QFile::remove(ArqTextoMD5);
    }
    std::rethrow_exception(falha);
}
