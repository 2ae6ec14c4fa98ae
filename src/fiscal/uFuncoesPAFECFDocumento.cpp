// The PAF-ECF support object: the log of the documents the fiscal printer issued.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace {

constexpr qint64 kSegundosDia = 24 * 60 * 60;

} // namespace

bool TFuncoesPAF::GravaDadosDocECF(const QString& pSigla, int pTipo)
{
    try {
        const qint64 recuo = pTipo == 0 ? 1 : pTipo == 1 ? 2 : 0;
        // Whole seconds of the day, so the subtraction borrows from minutes and hours;
        // before midnight it borrows the day too.
        qint64 segundos = std::llround(std::fmod(gHoraECF.Value(), 1.0) * kSegundosDia) - recuo;
        if (segundos < 0) {
            segundos += kSegundosDia;
            gDataECF = TDateTime(std::floor(gDataECF.Value()) - 1);
        }
        gHoraECF = TDateTime(static_cast<double>(segundos) / kSegundosDia);

        CapturaContadoresECF(0);
        // Nothing opened the log yet: open it on no row, only to append.
        if (!sCdsControleDoc->Active())
            DmTrevolo->Dados_DocECF(0);
        sCdsControleDoc->Append();
        sCdsControleDoc->FieldByName(QStringLiteral("SIGLA"))->SetAsString(pSigla);
        sCdsControleDoc->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(gDataECF);
        sCdsControleDoc->FieldByName(QStringLiteral("HORA"))->SetAsDateTime(gHoraECF);
        // A save that failed is no logged document.
        return GravaDados(sCdsControleDoc);
    } catch (const std::exception&) {
        return false;
    }
}
