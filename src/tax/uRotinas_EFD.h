// The EFD ICMS/IPI builder: fills the SPED fiscal component of DmAcBr register by
// register from the database for one period; the component writes the file.
#pragma once

#include "db/DBClient.h"
#include "rtl/Progresso.h"
#include "rtl/TDateTime.h"

#include <QHash>
#include <QPair>
#include <QString>

class TSQLQuery;

// A generation, as its caller drives it: the component's period, folder and file
// name and IniciaGeracao first; then DadosBloco_0 (it empties CdsUFST, fills
// CdsInventario and sets sControleBlocoG), the other blocks, and DadosBloco_9 last.
class TSPED_EFD {
public:
    // CrieInstancia: every field starts zero, empty or false.
    TSPED_EFD();
    // DestruaInstancia.
    ~TSPED_EFD();
    TSPED_EFD(const TSPED_EFD&) = delete;
    TSPED_EFD& operator=(const TSPED_EFD&) = delete;

    // True: purchases (suppliers, their units and items, the entry documents) go in.
    bool sNotasEntrada = false;
    // ICMS debits and credits of the period, own and ST (block C).
    double sDebitos = 0;
    double sCreditos = 0;
    double sDebitosST = 0;
    double sCreditosST = 0;
    // True when block 0 listed at least one asset (0300); read by block G.
    bool sControleBlocoG = false;
    // Progress display of the caller; null shows nothing. sLBBlocos and sProgressBar2
    // are not used by this builder.
    TLegenda* sLbMensagem = nullptr;
    TLegenda* sLBBlocos = nullptr;
    TBarraProgresso* sProgressBar1 = nullptr;
    TBarraProgresso* sProgressBar2 = nullptr;
    QString sCNPJEmpresa;
    QString sUFEmpresa;

    // Block 0: the file's opening, the company and its accountant, participants,
    // units, items, the inventory (into CdsInventario: cd_produto, unidade,
    // quantidade, valor, total) when ListaBlocosH, and the assets with their accounts
    // and cost centres when ListaBlocosG. A setting outside its range raises, naming
    // it, before any register is made; database and component errors reach the caller.
    void DadosBloco_0(TClientDataSet* CdsInventario, TClientDataSet* CdsUFST, TDataSet* CdsEmpresa,
        TDataSet* CdsContabil, TDateTime Datai, TDateTime Dataf, const QString& CodEmp,
        bool ListaBlocosG, bool ListaBlocosH, int pCOD_VER, int pPERFIL, int pINDICADOR,
        int pCOD_FIN, bool pTipoProdBensConsumo, TDateTime pDataInventario);

    // Block C: the period's invoices (purchases when sNotasEntrada, sale orders with an
    // invoice), then the model-2 sales notes (profile A or B, pPerfil 0 or 1) and the
    // fiscal-printer days. Sets and accumulates sDebitos, sCreditos, sDebitosST and
    // sCreditosST, and each state's ICMS-ST in CdsUFST. VerificaSTIPI: a document
    // carries ICMS-ST and IPI only when its items do; CalcularIndiceDespesasAcessorias:
    // documents with other charges scale their ICMS by base over total. Notas and
    // BufNotas are not used.
    void DadosBloco_C(TClientDataSet* CdsUFST, const QString& Notas, const QString& BufNotas,
        const QString& CodEmp, TDateTime Datai, TDateTime Dataf, bool VerificaSTIPI,
        bool CalcularIndiceDespesasAcessorias, int pPerfil);

    // Block D: declared without data.
    void DadosBloco_D();
    // Block E: the ICMS balance of block C's debits and credits (E110, and E116 when
    // there is ICMS to pay, with CodRec; pTruncado cuts the balance to cents), the
    // ICMS-ST balance of each state in CdsUFST and, for industry (pINDICADOR 0), the
    // IPI balance of the period's purchases and sales.
    void DadosBloco_E(TClientDataSet* CdsUFST, TDateTime Datai, TDateTime Dataf,
        const QString& CodRec, const QString& CodEmp, bool pTruncado, int pINDICADOR);
    // Block G: the ICMS credits of the period's asset purchases, when block 0 found
    // any; each asset's movement with the purchase it came in and that purchase's items.
    void DadosBloco_G(TDateTime Datai, TDateTime Dataf, const QString& CodEmp);
    // Block H: the inventory of block 0 at Dataf (its total only unless Processar).
    void DadosBloco_H(
        TClientDataSet* CdsInventario, bool Processar, TDateTime Datai, TDateTime Dataf);

    // Block 1: 1010 and, when the period has fuel movement, each fuel's days (1300)
    // with their tanks (1310) and nozzles (1320) from the fuel-movement procedures for
    // the current company; then each pump that sold fuel in the period once (1350),
    // with its seals (1360) and its nozzles that have a tank (1370).
    void DadosBloco_1(TDateTime pDatai, TDateTime pDataf);

    // Has the component write what is left and block 9, which names the file.
    void DadosBloco_9();

private:
    // The product's stock at the end of pData: the current quantity plus what was
    // sold after that day less what was bought after it. The first call for a day and
    // company reads those sums for every product (qry is its scratch query).
    double RetornaEstoqueNaData(
        int pProduto, int pEmpresa, double pQuantAtual, TDateTime pData, TSQLQuery& qry);
    // Bought (first) and sold (second) after m_movimentoData, per product.
    QHash<int, QPair<double, double>> m_movimento;
    bool m_movimentoLido = false;
    TDateTime m_movimentoData;
    int m_movimentoEmpresa = 0;
    // Appends an inventory row (a negative quantity counts as 0); an error is shown
    // and the inventory goes on.
    void AdicionaItemInventario(TClientDataSet* CdsInventario, int pProduto, double pValor,
        double pQuantidade, const QString& pUnidade);

    // The sum of the total field of every row.
    double TotalizaInventario(TClientDataSet* CdsInventario);

    // Block C lookups, each one query. pTipo: 0 purchase, 1 sale order.
    bool PossuiICMSST(int pDocumento, int pTipo);
    bool PossuiIPI(int pDocumento, int pTipo);
    QString RetornaUFContato(int pContato);
    QString RetornaTanqueProduto(int pProduto);
    void AcumulaCreditoDebitoUF(
        TClientDataSet* CdsUFST, const QString& pUF, double pDebito, double pCredito);
    bool PossuiItemTributado(int pPedido);

    struct TNotasBlocoC {
        TClientDataSet* CdsUFST;
        int Empresa;
        TDateTime Datai, Dataf;
        bool VerificaSTIPI;
        bool CalcularIndice;
    };
    // C100 with C170/C171 and C190 for the purchases (entrada) or the sale orders.
    void NotasBlocoC(const TNotasBlocoC& p, bool entrada);
    // C300-C390 by profile, and C400-C490 of the fiscal printers; Analitico is the
    // scratch dataset of a reduction's taxed items.
    void DocumentosBlocoC(
        TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil);
    // C300 with C320 and C321 per day, model and series of the Sintegra sales notes.
    void Modelo2PerfilB(TDateTime Datai, TDateTime Dataf);
    // C350 with C370 and C390 per sales note and per manual model-2D note.
    void Modelo2PerfilA(TDateTime Datai, TDateTime Dataf);
    // C400 per printer, C405 per reduction with its C420 (C425 in profile B), its
    // coupons (profile A) and C490 (both profiles).
    void ImpressorasFiscais(
        TClientDataSet* Analitico, int pEmpresa, TDateTime Datai, TDateTime Dataf, int pPerfil);
    // The printer's coupons from the current row of `cupons` (the coupons with their
    // taxed items, in COO order) up to pCOOFinal, summed into Analitico; as C460 and C470
    // too when listaCupons.
    void Cupons(TClientDataSet* Analitico, TSQLQuery& cupons, int pCOOFinal, bool listaCupons);

    void Mensagem(const QString& texto);
};
