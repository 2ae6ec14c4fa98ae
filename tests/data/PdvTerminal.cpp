// One more register for the tests of several terminals beyond the order pad: a process of
// its own on the database given (a server's "host/port:path"), running the shared
// writes of a point of sale as the sale flows run them, one command line at a time.
//
//   a2 <yyyy-mm-dd> <description> <amount>   adds the amount to the day's A2 total (type 3)
//   estoque <product id> <0 out|1 in> <qty>   moves the product's stock as a sale item does
//   tamanho novo                              a new size row as the sizes window adds it,
//                                             answering "R <number>"; not saved yet
//   tamanho grava                             saves it
//   conta abre <id> <amount paid>             reads the receivable and fills in its
//                                             settlement as the accounts window does
//   conta quita                               saves the settlement (register 001)
//   conta desfaz <id>                         reads the settled account and takes its
//                                             settlement back (status 0, no date), as
//                                             the accounts window does; not saved yet
//   conta estorna                             saves the reversal (register 001)
//   estoques <product id> <0|1> <qty> <n>     the same move n times in a row, each its own
//                                             unit of work, as n sale items one after
//                                             another
//   nfes <n>                                  draws n NF-e numbers (model 55, ambiente 2)
//   nfe segura                                draws one in a transaction left open, as a
//                                             unit that drew its number and goes on
//                                             writing: the counter's row stays held;
//                                             answers "R ok <number>"
//   nfe solta                                 commits that transaction
//   parapausas sim|nao                        holds it at each pause (ParaNasPausas)
//   parasql [<text>]                          stops before the next statement holding
//                                             the text (ParaAntesDoSql); none: disarms
//   sai                                       ends
//
// It answers "pronto" once connected, then per command every box the code showed as
// "M <text>" and last "R ok" (or "R falhou"); "estoques" answers "R ok" or "R falhou <k>",
// k the moves that failed or showed a box, and "nfes" adds the numbers drawn
// ("R ok 7,8,12,...").
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/TerminalFilho.h"

#include <QCoreApplication>
#include <QDate>
#include <iostream>
#include <memory>

namespace {

// Every box is written out and acknowledged, and counted; nothing asks this terminal a
// question.
class DialogosContados : public IDialogService {
public:
    int Show(const TDialogRequest& request) override
    {
        Escreve(QStringLiteral("M ") + QString(request.text).replace(u'\n', u' '));
        mostrou = true;
        return mrOk;
    }
    bool Input(const QString&, const QString&, QString&) override { return false; }
    bool mostrou = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: pdv_terminal <database>" << std::endl;
        return 2;
    }
    DialogosContados dialogos;
    TDialogServiceGuard guarda(&dialogos);
    try {
        const InicioTerminal inicio(QString::fromLocal8Bit(argv[1]), QString());
        gIDEmpresa = 1;
        gControlarEstComp = QStringLiteral("S");
        TDmAcBr acbr;
        DmAcBr = &acbr;
        TDmTrevolo dm;
        DmTrevolo = &dm;
        TDmProdutos produtos;
        DmProdutos = &produtos;
        dm.PAFECF->gCaixa = QStringLiteral("001");
        std::unique_ptr<TTransacaoTrabalho> aberta;
        TClientDataSet itens;
        itens.AddField(QStringLiteral("IDPRODUTO"), ftInteger);
        itens.AddField(QStringLiteral("QUANTIDADE"), ftFloat);
        itens.AddField(QStringLiteral("CANCELADO"), ftString, 1);
        itens.CreateDataSet();
        Escreve(QStringLiteral("pronto"));

        LeComandos([&](const QStringList& partes) {
            const QString comando = partes[0];
            dialogos.mostrou = false;
            bool ok = false;
            if (comando == QStringLiteral("a2") && partes.size() == 4) {
                const QDate dia = QDate::fromString(partes[1], Qt::ISODate);
                dm.GravaRegistroA2(
                    TDateTime::FromDate(dia), partes[2], 3, partes[3].toDouble(), true);
                ok = true;
            } else if (comando == QStringLiteral("estoque") && partes.size() == 4) {
                itens.EmptyDataSet();
                itens.Append();
                itens.FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(partes[1].toInt());
                itens.FieldByName(QStringLiteral("QUANTIDADE"))->SetAsFloat(partes[3].toDouble());
                itens.FieldByName(QStringLiteral("CANCELADO"))->SetAsString(QStringLiteral("N"));
                itens.Post();
                ok = dm.Movimenta_Estoque(partes[2].toInt(), &itens);
            } else if (comando == QStringLiteral("tamanho") && partes.size() == 2
                && partes[1] == QStringLiteral("novo")) {
                TClientDataSet* tamanhos = produtos.CdsProdutoTamanho.get();
                produtos.Dados_ProdTamanho();
                tamanhos->Append();
                Escreve(QStringLiteral("R ")
                    + tamanhos->FieldByName(QStringLiteral("NUMERO"))->AsString());
                return;
            } else if (comando == QStringLiteral("tamanho") && partes.size() == 2
                && partes[1] == QStringLiteral("grava")) {
                ok = GravaDados(produtos.CdsProdutoTamanho.get());
            } else if (comando == QStringLiteral("conta") && partes.size() == 4
                && partes[1] == QStringLiteral("abre")) {
                dm.sTipoConta = 0;
                ok = dm.Dados_Contas(partes[2].toInt());
                dm.CdsContas->Edit();
                dm.sValorQuitacao = partes[3].toDouble();
            } else if (comando == QStringLiteral("conta") && partes.size() == 3
                && partes[1] == QStringLiteral("desfaz")) {
                dm.sTipoConta = 0;
                ok = dm.Dados_Contas(partes[2].toInt());
                dm.CdsContas->Edit();
                dm.CdsContas->FieldByName(QStringLiteral("STATUS"))->SetAsInteger(0);
                dm.CdsContas->FieldByName(QStringLiteral("DATA_QUIT"))->Clear();
            } else if (comando == QStringLiteral("conta") && partes.size() == 2
                && partes[1] == QStringLiteral("estorna")) {
                dm.sRemoveQui = 1;
                ok = GravaDados(dm.CdsContas.get());
                dm.sRemoveQui = 0;
            } else if (comando == QStringLiteral("conta") && partes.size() == 2
                && partes[1] == QStringLiteral("quita")) {
                dm.sProcessoQui = 1;
                ok = GravaDados(dm.CdsContas.get());
                dm.sProcessoQui = 0;
            } else if (comando == QStringLiteral("estoques") && partes.size() == 5) {
                int falhas = 0;
                for (int n = partes[4].toInt(); n > 0; --n) {
                    dialogos.mostrou = false;
                    itens.EmptyDataSet();
                    itens.Append();
                    itens.FieldByName(QStringLiteral("IDPRODUTO"))->SetAsInteger(partes[1].toInt());
                    itens.FieldByName(QStringLiteral("QUANTIDADE"))
                        ->SetAsFloat(partes[3].toDouble());
                    itens.FieldByName(QStringLiteral("CANCELADO"))
                        ->SetAsString(QStringLiteral("N"));
                    itens.Post();
                    if (!dm.Movimenta_Estoque(partes[2].toInt(), &itens) || dialogos.mostrou)
                        ++falhas;
                }
                Escreve(falhas == 0 ? QStringLiteral("R ok")
                                    : QStringLiteral("R falhou %1").arg(falhas));
                return;
            } else if (comando == QStringLiteral("nfes") && partes.size() == 2) {
                QStringList numeros;
                int falhas = 0;
                for (int n = partes[1].toInt(); n > 0; --n) {
                    dialogos.mostrou = false;
                    try {
                        numeros << QString::number(dm.RetornaNumNfe(QStringLiteral("55"), 2));
                    } catch (const EAbort&) {
                        ++falhas;
                    }
                    falhas += dialogos.mostrou ? 1 : 0;
                }
                Escreve(falhas == 0 ? QStringLiteral("R ok ") + numeros.join(u',')
                                    : QStringLiteral("R falhou %1").arg(falhas));
                return;
            } else if (comando == QStringLiteral("nfe") && partes.size() == 2
                && partes[1] == QStringLiteral("segura") && !aberta) {
                aberta = std::make_unique<TTransacaoTrabalho>();
                int numero = 0;
                try {
                    numero = dm.RetornaNumNfe(QStringLiteral("55"), 2);
                } catch (const std::exception&) {
                    aberta.reset();
                    Escreve(QStringLiteral("R falhou"));
                    return;
                }
                Escreve(dialogos.mostrou ? QStringLiteral("R falhou")
                                         : QStringLiteral("R ok %1").arg(numero));
                return;
            } else if (comando == QStringLiteral("nfe") && partes.size() == 2
                && partes[1] == QStringLiteral("solta") && aberta) {
                aberta->Commit();
                aberta.reset();
                ok = true;
            } else {
                Escreve(QStringLiteral("R desconhecido"));
                return;
            }
            // A box shown is a failure the user saw, whatever the routine answered.
            Escreve(ok && !dialogos.mostrou ? QStringLiteral("R ok") : QStringLiteral("R falhou"));
        });
        DmProdutos = nullptr;
        DmTrevolo = nullptr;
        DmAcBr = nullptr;
    } catch (const std::exception& erro) {
        std::cerr << "pdv_terminal: " << erro.what() << std::endl;
        return 1;
    }
    return 0;
}
