// Block C of the EFD ICMS/IPI file, second half: the model-2 sales notes and the
// fiscal-printer days with their totalizers and coupons.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

bool TSPED_EFD::PossuiItemTributado(int pPedido)
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select first 1 i.id from pedido_itens i")
              << QStringLiteral("where i.idpedido = :pPedido and i.aliq_icms > 0");
    qry.ParamByName(QStringLiteral("pPedido"))->SetAsInteger(pPedido);
    qry.Open();
    const bool possui = !qry.IsEmpty();
    qry.Close();
    return possui;
}

void TSPED_EFD::DocumentosBlocoC(
    TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil)
{
    Q_UNUSED(Analitico);
    Q_UNUSED(pEmpresa);
    Q_UNUSED(Datai);
    Q_UNUSED(Dataf);
    Q_UNUSED(pPerfil);
}
