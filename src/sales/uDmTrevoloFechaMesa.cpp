// Table checks and table closing of the shared data module: the check of an open table
// on the fiscal printer or as raw text, and open tables turned into orders and coupons.
#include "data/CharPrinter.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/SysUtils.h"

#include <memory>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kRegua = QString(40, u'-');

// The opening pID, read whole; null when there is no such opening.
std::unique_ptr<TSQLQuery> AbreMesaAberta(int pID)
{
    auto abertura = std::make_unique<TSQLQuery>();
    abertura->SetSQLConnection(gConexao);
    abertura->SQL() << QStringLiteral("select * from mesas_abertas")
                    << QStringLiteral("where mesas_abertas.id = :pID");
    abertura->ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    abertura->Open();
    if (abertura->IsEmpty())
        return nullptr;
    return abertura;
}

QString ProdutoCincoDigitos(TDataSet* item)
{
    return CompletaZerosEsquerda(
        QString::number(item->FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger()), 5);
}

// The check's lines after the title: `linhaData`, the table, the items of opening pID
// (cancelled ones included, each said so) and the opening's total.
QStringList LinhasConferencia(const QString& linhaData, TDataSet* abertura, int pID)
{
    QStringList linhas { linhaData,
        QStringLiteral("Mesa No.: ")
            + abertura->FieldByName(QStringLiteral("NUMERO_MESA"))->AsString().trimmed(),
        kRegua, QStringLiteral("Codigo   Descricao"),
        QStringLiteral("Quant.  x  Preco    =     Total"), kRegua };

    TSQLQuery itens;
    itens.SetSQLConnection(gConexao);
    itens.SQL() << QStringLiteral("select * from mesas_itens")
                << QStringLiteral("where mesas_itens.id_mesa = :pID");
    itens.ParamByName(QStringLiteral("pID"))->SetAsInteger(pID);
    itens.Open();
    const QString mil = QStringLiteral("0.000");
    for (; !itens.Eof(); itens.Next()) {
        const QString produto = ProdutoCincoDigitos(&itens);
        linhas << produto + QStringLiteral(" - ")
                + itens.FieldByName(QStringLiteral("DESCRICAO"))->AsString().left(32);
        linhas << FormatFloat(mil, itens.FieldByName(QStringLiteral("QUANT"))->AsFloat())
                + QStringLiteral("   x   ")
                + FormatFloat(mil, itens.FieldByName(QStringLiteral("PRECO_UNIT"))->AsFloat())
                + QStringLiteral("   =   ")
                + FormatFloat(mil, itens.FieldByName(QStringLiteral("PRECO_TOTAL"))->AsFloat());
        if (itens.FieldByName(QStringLiteral("CANCELADO"))->AsString() == QStringLiteral("S"))
            linhas << QStringLiteral("Produto ") + produto + QStringLiteral(" - Cancelado");
        const QString origem = itens.FieldByName(QStringLiteral("NUMERO_MESA_ORIG"))->AsString();
        if (!origem.isEmpty())
            linhas << QStringLiteral("Produto ") + produto + QStringLiteral(" - Transf.da mesa: ")
                    + origem;
    }
    itens.Close();

    linhas << kRegua
           << QStringLiteral("Total da Mesa: ")
            + FormatFloat(
                QStringLiteral("0.00"), abertura->FieldByName(QStringLiteral("VALOR"))->AsFloat())
           << kRegua << QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL") << QString();
    return linhas;
}

const QString kTituloConferencia = QStringLiteral("      * * * Conferencia de Mesa * * *      ");

} // namespace

void TDmTrevolo::EmitirConferenciaMesa(int pID)
{
    const std::unique_ptr<TSQLQuery> abertura = AbreMesaAberta(pID);
    if (!abertura)
        return;
    if (!PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceConfMesa))
        return;
    PAFECF->IncrementaContadorCER();
    PAFECF->ImprimeRelatorioGerencial(kTituloConferencia);
    const QString linhaData = QStringLiteral("Data: ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"),
            abertura->FieldByName(QStringLiteral("DATA"))->AsDateTime())
        + QStringLiteral(" - ") + QStringLiteral("Hora: ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"),
            abertura->FieldByName(QStringLiteral("HORA"))->AsDateTime());
    for (const QString& linha : LinhasConferencia(linhaData, abertura.get(), pID))
        PAFECF->ImprimeRelatorioGerencial(linha);
    PAFECF->FechaRelatorioGerencial(1);
}

void TDmTrevolo::EmitirConferenciaMesaNFCe(int pID)
{
    const std::unique_ptr<TSQLQuery> abertura = AbreMesaAberta(pID);
    if (!abertura)
        return;
    const TDateTime agora = Now();
    const QString linhaData = QStringLiteral("Data: ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"), agora) + QStringLiteral(" - Hora: ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"), agora);
    QStringList linhas { kTituloConferencia };
    linhas << LinhasConferencia(linhaData, abertura.get(), pID);
    abertura->Close();

    // A check the printer did not take must not pass for printed: every step raises.
    auto falhou = [](const QString& passo) {
        throw Exception(QStringLiteral("A conferência de mesa não foi impressa: %1.").arg(passo));
    };
    TCharPrinter impressora;
    if (!impressora.OpenDoc(QString()))
        falhou(QStringLiteral("a impressora não pôde ser aberta"));
    if (!impressora.SendData(QString::fromLatin1("\x1b\x40")))
        falhou(QStringLiteral("o texto não foi enviado inteiro"));
    for (const QString& linha : linhas)
        if (!impressora.SendData(linha + kCRLF))
            falhou(QStringLiteral("o texto não foi enviado inteiro"));
    if (!impressora.SendData(QString(QChar(12))))
        falhou(QStringLiteral("o texto não foi enviado inteiro"));
    if (!impressora.CloseDoc())
        falhou(QStringLiteral("a impressora recusou o trabalho"));
}
