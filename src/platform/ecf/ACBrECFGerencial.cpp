// The fiscal printer component: programming of management reports, the payment forms'
// totals and the PAF identification report.
#include "ecf/ACBrAAC.h"
#include "ecf/ACBrECF.h"
#include "ecf/ACBrECFComando.h"
#include "ecf/ECFVirtual.h"

// Programs management report titles, keeps a local copy of the payment forms with their totals,
// and prints the program identification as a management report. Everything that talks to the
// printer goes through Comando, so it is logged and needs an active component. The payment forms
// are read on first use and then served from m_formasPagamento.
void TACBrECF::ProgramaRelatoriosGerenciais(const QString& Descricao, const QString& /*Posicao*/)
{
    Comando(QStringLiteral("ProgramaRelatoriosGerenciais"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  ") + Descricao);
        ecf.ProgramaRelatorioGerencial(Descricao);
        return 0;
    });
}

const QList<TACBrECFFormaPagamento>& TACBrECF::FormasPagamento()
{
    // Reads only while nothing is loaded, so the totals are those of the last read; call
    // LerTotaisFormaPagamento for current ones.
    if (!m_formasLidas)
        LerTotaisFormaPagamento();
    return m_formasPagamento;
}

void TACBrECF::LerTotaisFormaPagamento()
{
    // Assigned after the command succeeds, so a failed read keeps the previous list and flag.
    m_formasPagamento = Comando(QStringLiteral("LerTotaisFormaPagamento"), [](TECFVirtual& ecf) {
        QList<TACBrECFFormaPagamento> lista;
        for (const TECFVirtualFormaPagamento& f : ecf.Dados().FormasPagamento)
            lista.append({ f.Indice, f.Descricao, f.PermiteVinculado, f.Total.ToDouble() });
        return lista;
    });
    m_formasLidas = true;
}

void TACBrECF::PafMF_RelParametrosConfiguracao(const TACBrAACIdentPAF& IdentPAF, int Indice)
{
    // One command for the whole report: the printer prints it from its own firmware.
    Comando(QStringLiteral("PafMF_RelParametrosConfiguracao"), [&](TECFVirtual& ecf) {
        ecf.AbreRelatorioGerencial(Indice);
        try {
            for (const QString& linha : {
                     QStringLiteral("PARAMETROS DE CONFIGURACAO"),
                     QStringLiteral("LAUDO: ") + IdentPAF.NumeroLaudo,
                     QStringLiteral("VERSAO ER: ") + IdentPAF.VersaoER,
                     QStringLiteral("EMPRESA: ") + IdentPAF.RazaoSocial,
                     QStringLiteral("CNPJ: ") + IdentPAF.CNPJ,
                     QStringLiteral("PAF: ") + IdentPAF.NomePAF + QLatin1Char(' ')
                         + IdentPAF.VersaoPAF,
                 })
                ecf.LinhaRelatorioGerencial(linha);
        } catch (...) {
            // Closes the report on any failure so that the printer is not left inside it, then
            // passes the original error on; a failure of this close would replace it.
            ecf.FechaRelatorio();
            throw;
        }
        ecf.FechaRelatorio();
        return 0;
    });
}
