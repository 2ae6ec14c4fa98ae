// Sale orders of the shared data module: the order dataset, the defaults and the number
// of a new order, the rules applied before an order is saved, its openers and helpers.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"

namespace {

// Columns of pedido, in table order (CNPJ_OPERADORA and what follows it are read by the
// select but not kept).
constexpr TColunaCampo kColunasPedido[] = {
    { "ID", ftInteger, 0, true },
    { "PEDIDO_NUM", ftString, 10, false },
    { "IDCLIENTE", ftInteger, 0, true },
    { "ID_VENDEDOR", ftInteger, 0, true },
    { "DATA_PEDIDO", ftTimeStamp, 0, false },
    { "HORA_PEDIDO", ftTimeStamp, 0, false },
    { "DATA_ENTREGA", ftTimeStamp, 0, false },
    { "HORA_ENTREGA", ftTimeStamp, 0, false },
    { "ID_CLASSIFICACAO", ftInteger, 0, true },
    { "CONFIRMADA", ftFixedChar, 1, false },
    { "ENTREGUE", ftFixedChar, 1, false },
    { "CANCELADO", ftFixedChar, 1, false },
    { "VALOR", ftFloat, 0, false },
    { "DESCONTO", ftFloat, 0, false },
    { "ACRESCIMO", ftFloat, 0, false },
    { "OUTRAS_DESPESAS", ftFloat, 0, false },
    { "VALOR_TOTAL", ftFloat, 0, false },
    { "ID_FORMAPAG", ftInteger, 0, false },
    { "END_ENTREGA", ftString, 30, false },
    { "NUM_END_ENTREGA", ftString, 10, false },
    { "COMPL_END_ENTREGA", ftString, 20, false },
    { "BAIRRO_END_ENTREGA", ftString, 20, false },
    { "CID_END_ENTREGA", ftString, 20, false },
    { "UF_END_ENTREGA", ftFixedChar, 2, false },
    { "CEP_END_ENTREGA", ftString, 10, false },
    { "CLIENTE", ftString, 50, false },
    { "TIPODOC", ftInteger, 0, false },
    { "TIPO_PEDIDO", ftInteger, 0, false },
    { "VALOR_REAL", ftFloat, 0, false },
    { "MARGEM_VENDA", ftFloat, 0, false },
    { "VALOR_COMISSAO", ftFloat, 0, false },
    { "TOTAL_GERAL", ftFloat, 0, false },
    { "COO", ftInteger, 0, false },
    { "CCF", ftInteger, 0, false },
    { "GNF", ftInteger, 0, false },
    { "DAV", ftString, 1, false },
    { "CNPJCPF", ftString, 18, false },
    { "INSCEST", ftString, 18, false },
    { "VALOR_TROCO", ftFloat, 0, false },
    { "CAIXA", ftString, 3, false },
    { "IDEMPRESA", ftInteger, 0, true },
    { "DAV_IMPRESSO", ftInteger, 0, false },
    { "NATOP", ftString, 250, false },
    { "ALIQ_ICMS", ftFloat, 0, false },
    { "BASE_ICMS", ftFloat, 0, false },
    { "VALOR_ICMS", ftFloat, 0, false },
    { "ALIQ_ICMS_ST", ftFloat, 0, false },
    { "BASE_ICMS_ST", ftFloat, 0, false },
    { "VALOR_ICMS_ST", ftFloat, 0, false },
    { "VALOR_PIS", ftFloat, 0, false },
    { "VALOR_COFINS", ftFloat, 0, false },
    { "VALOR_IPI", ftFloat, 0, false },
    { "BASE_ISS", ftFloat, 0, false },
    { "VALOR_ISS", ftFloat, 0, false },
    { "BASE_PIS", ftFloat, 0, false },
    { "BASE_COFINS", ftFloat, 0, false },
    { "BASE_IPI", ftFloat, 0, false },
    { "MD5REGISTRO", ftString, 32, false },
    { "NUMPV", ftString, 10, false },
    { "CER", ftInteger, 0, false },
    { "ID_MESA", ftInteger, 0, false },
    { "ABASTECIMENTO", ftFixedChar, 1, false },
    { "STATUS_ABASTEC", ftInteger, 0, false },
    { "NUMSERIEECF", ftString, 30, false },
    { "PLACA_VEIC", ftString, 7, false },
    { "ODOMETRO", ftString, 10, false },
    { "CHAVE_NFE", ftString, 100, false },
    { "STATUS_NFE", ftFixedChar, 3, false },
    { "PROTOCOLO_NFE", ftString, 100, false },
    { "RECIBO_NFE", ftString, 100, false },
    { "DEVOLUCAO", ftFixedChar, 1, false },
    { "NUMERO_DOC", ftString, 10, false },
    { "SINCRONIZADO", ftFixedChar, 1, false },
    { "IDUSUARIOCANC", ftInteger, 0, false },
    { "VALOR_CARGA_TRIB", ftFloat, 0, false },
    { "VAL_CARGA_FED", ftFloat, 0, false },
    { "VAL_CARGA_EST", ftFloat, 0, false },
    { "VAL_CARGA_MUN", ftFloat, 0, false },
    { "NUMDAV", ftString, 10, false },
    { "TIPO_FRETE", ftInteger, 0, false },
    { "VALOR_FRETE", ftFloat, 0, false },
    { "VALOR_SEGURO", ftFloat, 0, false },
    { "VALOR_OUTROS", ftFloat, 0, false },
    { "IDPLANOCONTAS", ftInteger, 0, false },
    { "IDCENTROCUSTO", ftInteger, 0, false },
    { "NFE_TIPOEMISS", ftInteger, 0, false },
    { "NAUTORIZA_VIDALINK", ftString, 20, false },
    { "NUM_LOTE", ftString, 20, false },
    { "ARQUIVO_XML", ftString, 512, false },
    { "NOTAMANUAL", ftFixedChar, 1, false },
    { "COO_CONF_MESA", ftInteger, 0, false },
    { "MODELO", ftFixedChar, 3, false },
    { "DATA_AUTORIZA", ftTimeStamp, 0, false },
    { "HORA_AUTORIZA", ftTimeStamp, 0, false },
    { "OBSNFE_1", ftString, 150, false },
    { "OBSNFE_2", ftString, 150, false },
    { "OBSNFE_3", ftString, 150, false },
    { "OBSNFE_4", ftString, 150, false },
    { "CODIGOSEFAZ", ftInteger, 0, false },
    { "NUMEROSESSAO", ftInteger, 0, false },
    // Not shown anywhere, but part of the row: the stamp the dataset writes must be the
    // one the stamp check reads back from the whole row once the invoice taxes set them.
    { "CNPJ_OPERADORA", ftString, 14, false },
    { "CST", ftString, 3, false },
    { "CFOP", ftString, 5, false },
};

// Base of the query set up at mounting and of both openers. It has no where clause, so each user
// appends its own filter lines and binds the parameters they name.
const QString kSelectPedido = QStringLiteral("select * from pedido");

// A day as a midnight value: the period openers compare whole days.
TDateTime Dia(TDateTime data)
{
    // The time of day is dropped by going through the date alone: 14:30 on a given day becomes
    // 00:00 of that same day.
    return TDateTime::FromDate(data.ToQDate());
}

// A value of the current company's settings row; 0 while it is not loaded.
int ValorConfig(TClientDataSet* config, const char* campo)
{
    // The test comes before the column is looked up. The 0 it gives reaches a new order as, say,
    // customer 0 or seller 0, which VerificaCampos later treats as not filled in.
    if (!config->Active() || config->IsEmpty())
        return 0;
    return config->FieldByName(QLatin1String(campo))->AsInteger();
}

// Only shows the message and returns. A caller that must refuse the operation has to call Abort or
// return false itself afterwards.
void Avisa(const QString& mensagem)
{
    MessageDlg(mensagem, TMsgDlgType::mtWarning, mbOK);
}

} // namespace

// Must run before AplicaFormatosPedidos, which looks up by name the fields declared here. From
// then on inserting a row goes through CdsPedidosNewRecord and posting one goes through
// CdsPedidosBeforePost, whichever routine starts it.
void TDmTrevolo::MontaPedidos()
{
    LigaTriplo(QryPedidos.get(), DspPedidos.get(), CdsPedidos.get(), QStringLiteral("PEDIDO"),
        { kSelectPedido, QStringLiteral("where pedido.id = :pID") });
    // The provider asks for the table name when it writes changes back. The handler answers PEDIDO
    // whatever dataset is passed in.
    DspPedidos->OnGetTableName = [this](TDataSetProvider* sender, TDataSet* ds, QString& nome) {
        DspPedidosGetTableName(sender, ds, nome);
    };
    DeclaraCampos(CdsPedidos.get(), kColunasPedido);
    CdsPedidos->Params()->CreateParam(ftInteger, QStringLiteral("pID"));
    CdsPedidos->OnNewRecord = [this](TDataSet* ds) { CdsPedidosNewRecord(ds); };
    CdsPedidos->BeforePost = [this](TDataSet* ds) { CdsPedidosBeforePost(ds); };
}

// Needs the fields of the order, item and CdsPedidoCompItem datasets to exist already, and PAFECF
// to hold its decimal mask, since the mask is read at the moment of this call.
void TDmTrevolo::AplicaFormatosPedidos()
{
    for (const char* campo : { "DATA_PEDIDO", "DATA_ENTREGA" }) {
        TField* f = CdsPedidos->FieldByName(QLatin1String(campo));
        f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        // In this mask 9 is an optional digit and 0 a required one, so the year needs all four
        // digits. The 1 keeps the slashes in the edited text, and the last part makes a space the
        // blank character.
        f->SetEditMask(QStringLiteral("!99/99/0000;1; "));
    }
    for (const char* campo : { "HORA_PEDIDO", "HORA_ENTREGA" })
        CdsPedidos->FieldByName(QLatin1String(campo))->SetDisplayFormat(QStringLiteral("hh:mm"));

    // Amounts and item quantities share the configured mask, both for display and while editing,
    // so the user edits the same number of decimals that the grid shows.
    const QString dinheiro = PAFECF->gMascaraDec;
    const auto formata = [&dinheiro](TClientDataSet* cds, const char* campo) {
        TField* f = cds->FieldByName(QLatin1String(campo));
        f->SetDisplayFormat(dinheiro);
        f->SetEditFormat(dinheiro);
    };
    for (const char* campo :
        { "VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL", "VALOR_TROCO" })
        formata(CdsPedidos.get(), campo);
    for (const char* campo : { "QUANTIDADE", "VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL" })
        formata(CdsPedidoItens.get(), campo);
    // This total does not follow the configured mask: it has two decimals in every setup, so 0.5
    // shows as 0.50.
    TField* m2 = CdsPedidoCompItem->FieldByName(QStringLiteral("TOTAL_M2"));
    m2->SetDisplayFormat(QStringLiteral("###,##0.00"));
    m2->SetEditFormat(QStringLiteral("###,##0.00"));
}

void TDmTrevolo::DspPedidosGetTableName(TDataSetProvider*, TDataSet*, QString& TableName)
{
    TableName = QStringLiteral("PEDIDO");
}

// ---------------------------------------------------------------------------
// New order and its number
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsPedidosNewRecord(TDataSet* DataSet)
{
    // Tested against today's date and before an id or a number is asked for, so a refused order
    // gets that far with nothing drawn. Abort raises a silent exception, and none of the defaults
    // below are applied.
    if (VerificaFechamentoMes(DataAtual())) {
        Avisa(QStringLiteral("Não é permitido movimentação de pedidos para o mes fechado!!!"));
        Abort();
    }
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };

    // The id comes first because the automatic number is made from it: with gNumPedSeq at "S", id
    // 1234 gives PEDIDO_NUM "0000001234", exactly the 10 characters of the column. Otherwise the
    // user types the number, which is padded to 6 instead.
    const int id = RetornaProximoID(QStringLiteral("PEDIDO"));
    campo("ID")->SetAsInteger(id);
    if (gNumPedSeq == QLatin1String("S"))
        campo("PEDIDO_NUM")->SetAsString(CompletaZerosEsquerda(QString::number(id), 10));
    else if (!PedeNumeroPedido(false))
        // No number, no order: one saved unnumbered could never be documented.
        Abort();

    campo("DATA_PEDIDO")->SetAsDateTime(DataAtual());
    campo("HORA_PEDIDO")->SetAsDateTime(HoraAtual());
    campo("IDEMPRESA")->SetAsInteger(gIDEmpresa);
    for (const char* nome : { "VALOR", "VALOR_REAL", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS",
             "VALOR_TOTAL", "MARGEM_VENDA" })
        campo(nome)->SetAsFloat(0);

    // Defaults of the company's settings. With the row not loaded they are all 0: TIPODOC 0 is
    // still accepted by VerificaCampos, while a customer, seller, classification or payment form
    // of 0 has to be chosen before that check passes.
    TClientDataSet* config = CdsConfig.get();
    campo("TIPODOC")->SetAsInteger(ValorConfig(config, "TIPODOC_PADRAO"));
    campo("IDCLIENTE")->SetAsInteger(ValorConfig(config, "CLIENTE_PADRAO"));
    campo("ID_VENDEDOR")->SetAsInteger(ValorConfig(config, "VENDEDOR_PADRAO"));
    campo("ID_CLASSIFICACAO")
        ->SetAsInteger(
            ValorConfig(config, gEmiteNFCe != 0 ? "CLASSIFICA_NFCE" : "CLASSIFICA_PADRAO"));
    campo("ID_FORMAPAG")->SetAsInteger(ValorConfig(config, "FORMAPAG_PADRAO"));

    // CdsPedidosBeforePost depends on these exact values. CONFIRMADA "N" together with COO 0 marks
    // the order as open, and DAV must be "N", not blank, for the first save as a DAV to draw its
    // number.
    for (const char* nome : { "CONFIRMADA", "ENTREGUE", "CANCELADO", "DAV", "ABASTECIMENTO",
             "DEVOLUCAO", "NOTAMANUAL" })
        campo(nome)->SetAsString(QStringLiteral("N"));
    for (const char* nome :
        { "DAV_IMPRESSO", "ID_MESA", "CER", "STATUS_ABASTEC", "COO", "CCF", "GNF" })
        campo(nome)->SetAsInteger(0);
    campo("VALOR_CARGA_TRIB")->SetAsFloat(0);

    // Shared counter, reset last: when the month is closed or no number is given, the Abort above
    // leaves it as it was.
    sNumItem = 0;
}

// For an order already in the dataset: the number is saved at once, unlike in CdsPedidosNewRecord,
// where it is only placed in the row.
bool TDmTrevolo::InformaNumped()
{
    return PedeNumeroPedido(true);
}

// Asks until a free number is given or the user gives up. With gravar false the number is only set
// on the current row; with true the row is also saved, and the result tells whether that save
// worked. False means the caller must not count on a new number.
bool TDmTrevolo::PedeNumeroPedido(bool gravar)
{
    TField* numero = CdsPedidos->FieldByName(QStringLiteral("PEDIDO_NUM"));
    for (;;) {
        QString texto;
        if (!InputQuery(QStringLiteral("Número do Pedido"),
                QStringLiteral("Informe o Numero do Pedido"), texto)) {
            // Giving up is silent when the order already has a number, which it simply keeps. A
            // new order has none yet, so the user is warned, and the false makes
            // CdsPedidosNewRecord abort the insert.
            if (!numero->AsString().isEmpty())
                return false;
            Avisa(QStringLiteral(
                "Será necessário informar o número do pedido para inserir dados!!!"));
            return false;
        }
        try {
            // Padding comes before the lookup so that the text compared is the text stored: "42"
            // is searched and saved as "000042". A number already taken starts the loop over with
            // an empty box.
            texto = CompletaZerosEsquerda(texto, 6);
            if (VerificaNumeroPedido(texto)) {
                Avisa(QStringLiteral("Pedido já cadastrado no aplicativo. verifique!!!"));
                continue;
            }
            // A new order is not complete yet: its inserter saves the number with the rest.
            if (!gravar) {
                numero->SetAsString(texto);
                return true;
            }
            // Fields can be assigned only while the row is being edited or inserted, so a row that
            // is merely being browsed is put in edit first.
            if (CdsPedidos->State() != dsEdit && CdsPedidos->State() != dsInsert)
                CdsPedidos->Edit();
            numero->SetAsString(texto);
            // A save that failed has told the user why; the number did not stay.
            return GravaDados(CdsPedidos.get());
        } catch (const EAbort&) {
            // Kept ahead of the general handler: a silent Abort, such as a rule refusing the save
            // after its own warning, must go on to the caller and not bring up a second,
            // misleading error message.
            throw;
        } catch (const std::exception&) {
            MessageDlg(
                QStringLiteral("Erro ao informar o número do pedido"), TMsgDlgType::mtError, mbOK);
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Rules before an order is saved
// ---------------------------------------------------------------------------

void TDmTrevolo::CdsPedidosBeforePost(TDataSet* DataSet)
{
    const auto campo
        = [DataSet](const char* nome) { return DataSet->FieldByName(QLatin1String(nome)); };
    // With xAtMD5 set, a post only renews the stamp: no rule is checked, nothing is copied from
    // the classification, no number is drawn and SINCRONIZADO keeps its value.
    if (!xAtMD5) {
        // Zero passes; one negative amount is enough to refuse. Abort inside this event stops the
        // post, so the row is not written.
        if (campo("DESCONTO")->AsFloat() < 0 || campo("ACRESCIMO")->AsFloat() < 0
            || campo("VALOR")->AsFloat() < 0) {
            Avisa(QStringLiteral("Não é permitido valores negativos!!!"));
            Abort();
        }

        // A list already open is used as it stands. If the order's classification is not among its
        // rows, achou is false and the order is saved as unclassified.
        if (!CdsPedidoClass->Active())
            Dados_PedidoClassificacao(1, 0, false);
        // Only the order's own classification decides anything below: the shared list
        // may stand on whatever row its last opener left it on.
        const bool achou = !campo("ID_CLASSIFICACAO")->IsNull()
            && CdsPedidoClass->Locate(QStringLiteral("ID"), campo("ID_CLASSIFICACAO")->AsInteger());
        const auto classe
            = [this](const char* nome) { return CdsPedidoClass->FieldByName(QLatin1String(nome)); };
        // The classe helper reads the list's current row, so it means something only after Locate
        // has succeeded. Without a match the type is 0, which is neither a pre-sale nor a DAV.
        const int tipo = achou ? classe("TIPO")->AsInteger() : 0;
        if (achou) {
            // Copied again on every save, so values typed into these three fields do not survive
            // it. DEVOLUCAO differs: a classification that leaves it blank keeps the order's own
            // value. With no classification found, only NATOP is replaced, by a fixed text.
            campo("NATOP")->SetAsString(classe("NATOP")->AsString());
            campo("MODELO")->SetAsString(classe("MODELO")->AsString());
            campo("TIPO_PEDIDO")->SetAsInteger(tipo);
            const QString devolucao = classe("DEVOLUCAO")->AsString();
            if (!devolucao.isEmpty())
                campo("DEVOLUCAO")->SetAsString(devolucao);
            if (tipo == 3
                && campo("IDCLIENTE")->AsInteger()
                    == ValorConfig(CdsConfig.get(), "CLIENTE_PADRAO")) {
                Avisa(QStringLiteral("Não é permitido DAV com cliente padrão!!!"));
                Abort();
            }
        } else {
            campo("NATOP")->SetAsString(QStringLiteral("VENDA DE MERCADORIAS"));
        }

        // Refuses a null or negative customer. Customer 0 passes here and is caught by
        // VerificaCampos.
        if (campo("IDCLIENTE")->IsNull() || campo("IDCLIENTE")->AsInteger() < 0) {
            Avisa(QStringLiteral("É necessário informar o cliente!!!"));
            Abort();
        }

        double v[12] = {};
        if (RetornaValoresTributarios(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                v[10], v[11], campo("ID")->AsInteger())) {
            // The names follow the order of the arguments above, base before value for each tax:
            // v[0] goes to BASE_ICMS, v[1] to VALOR_ICMS, and so on to v[11] in VALOR_ISS. Both
            // lists must change together. When the call returns false, the order keeps the tax
            // values it has.
            const char* nomes[12] = { "BASE_ICMS", "VALOR_ICMS", "BASE_ICMS_ST", "VALOR_ICMS_ST",
                "BASE_PIS", "VALOR_PIS", "BASE_COFINS", "VALOR_COFINS", "BASE_IPI", "VALOR_IPI",
                "BASE_ISS", "VALOR_ISS" };
            for (int i = 0; i < 12; ++i)
                campo(nomes[i])->SetAsFloat(v[i]);
        }

        // Pre-sale and DAV numbers are drawn once while the order is open and withdrawn
        // when it leaves those kinds before it is confirmed or printed.
        const bool aberto = campo("CONFIRMADA")->AsString() == QLatin1String("N")
            && campo("COO")->AsInteger() == 0;
        // Take an open order moved from type 2 to type 3: NUMPV is emptied, DAV turns "S" and
        // NUMDAV takes the next number, 57 becoming "0000000057". Saving it again draws nothing,
        // because DAV is already "S", and moving it from 3 to 4 keeps the same number.
        if (achou && aberto) {
            const bool preVenda = tipo == 2;
            const bool dav = tipo == 3 || tipo == 4;
            TField* numpv = campo("NUMPV");
            if (!preVenda && !numpv->AsString().isEmpty())
                numpv->SetAsString(QString());
            else if (preVenda && numpv->AsString().isEmpty())
                numpv->SetAsString(CompletaZerosEsquerda(
                    QString::number(RetornaProximoID(QStringLiteral("NUMPV"))), 10));
            // For a DAV the flag decides, not the number as in a pre-sale, so flag and NUMDAV must
            // always be changed together.
            TField* flagDav = campo("DAV");
            if (!dav && flagDav->AsString() == QLatin1String("S")) {
                flagDav->SetAsString(QStringLiteral("N"));
                campo("NUMDAV")->SetAsString(QString());
            } else if (dav && flagDav->AsString() == QLatin1String("N")) {
                flagDav->SetAsString(QStringLiteral("S"));
                campo("NUMDAV")->SetAsString(CompletaZerosEsquerda(
                    QString::number(RetornaProximoID(QStringLiteral("NUMDAV"))), 10));
            }
        }

        // Any save that went through the rules marks the row as not synchronised again.
        campo("SINCRONIZADO")->SetAsString(QStringLiteral("N"));
    }
    // Must stay the last assignment: a field changed after the stamp is computed would no longer
    // agree with it. It runs on both paths, with or without the rules.
    campo("MD5REGISTRO")->SetAsString(GeraMD5Registro(DataSet));
}

// Either returns true or aborts after the warning; it never returns false, so callers need no
// branch for that. The id fields count 0 as blank, TIPODOC accepts 0 but not a negative, and the
// order number is tested as text.
bool TDmTrevolo::VerificaCampos()
{
    const auto campo
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
    const auto preenchido = [](TField* f) { return !f->IsNull() && f->AsInteger() != 0; };
    TField* tipoDoc = campo("TIPODOC");
    TField* numero = campo("PEDIDO_NUM");
    if (preenchido(campo("IDCLIENTE")) && preenchido(campo("ID_VENDEDOR"))
        && preenchido(campo("ID_CLASSIFICACAO")) && !tipoDoc->IsNull() && tipoDoc->AsInteger() >= 0
        && !numero->IsNull() && !numero->AsString().isEmpty() && preenchido(campo("ID_FORMAPAG")))
        return true;
    Avisa(QStringLiteral("Os campos indicados com * são de preenchimento obrigatórios."));
    Abort();
}

// ---------------------------------------------------------------------------
// Openers and helpers
// ---------------------------------------------------------------------------

bool TDmTrevolo::Dados_Pedido(int fID, int pCOO)
{
    // The meaning of fID depends on pCOO: (120, 0) opens the order with id 120, (120, 1) the
    // orders whose coupon number is 120. Any other pCOO adds no filter, and the binding below
    // repeats the same test because the text then has no pID to bind.
    QStringList sql { kSelectPedido };
    if (pCOO == 0)
        sql << QStringLiteral("where pedido.id = :pID");
    else if (pCOO == 1)
        sql << QStringLiteral("where pedido.coo = :pID");
    return Reabre(CdsPedidos.get(), QryPedidos.get(), sql, [fID, pCOO](TParams* p) {
        if (pCOO == 0 || pCOO == 1)
            p->ParamByName(QStringLiteral("pID"))->SetAsInteger(fID);
    });
}

// Continues a select whose where clause is already open, as each filter line starts with "and".
// ApenasConfirmados counts only when pTipo is 0; other types take every order of the period, with
// or without a coupon.
void TDmTrevolo::FiltraPedidosPeriodo(
    QStringList& sql, const QString& pCaixa, int pTipo, bool ApenasConfirmados)
{
    sql << QStringLiteral("and pedido.data_entrega <= :pDataf");
    if (pTipo == 0) {
        if (ApenasConfirmados)
            sql << QStringLiteral("and pedido.confirmada = 'S'");
        // A coupon whose model was never classified (null) is still a coupon: only the
        // NFC-e are left out.
        sql << QStringLiteral("and pedido.coo > 0")
            << QStringLiteral("and coalesce(pedido.modelo, '') <> '65'");
    }
    // The register number is bound, never pasted: whatever it holds only matches rows.
    if (!pCaixa.isEmpty())
        sql << QStringLiteral("and pedido.caixa = ") + ParametroTexto(QStringLiteral("pCaixa"));
    // Has to be the last line added, since no filter can follow the ordering.
    sql << QStringLiteral("order by pedido.pedido_num");
}

// Counterpart of FiltraPedidosPeriodo: pCaixa must be the same in both calls, because its
// parameter exists in the text only when it is not empty. pDatai comes from the caller's own where
// line.
void TDmTrevolo::ParametrosPedidosPeriodo(
    TParams* p, TDateTime pDatai, TDateTime pDataf, const QString& pCaixa)
{
    p->ParamByName(QStringLiteral("pDatai"))->SetAsDateTime(Dia(pDatai));
    p->ParamByName(QStringLiteral("pDataf"))->SetAsDateTime(Dia(pDataf));
    if (!pCaixa.isEmpty())
        p->ParamByName(QStringLiteral("pCaixa"))->SetAsString(pCaixa);
}

bool TDmTrevolo::Dados_Pedido(
    TDateTime pDatai, TDateTime pDataf, const QString& pCaixa, int pTipo, bool ApenasConfirmados)
{
    QStringList sql { kSelectPedido, QStringLiteral("where pedido.data_entrega >= :pDatai") };
    FiltraPedidosPeriodo(sql, pCaixa, pTipo, ApenasConfirmados);
    // The lambda holds the arguments by reference, so it may be used only while this call is
    // running.
    return Reabre(CdsPedidos.get(), QryPedidos.get(), sql,
        [&](TParams* p) { ParametrosPedidosPeriodo(p, pDatai, pDataf, pCaixa); });
}

int TDmTrevolo::RetornaUltimaVenda()
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("select max(p.id) as id from pedido p");
    query.Open();
    // max over an empty table still returns one row, holding null, so it is the null test that
    // turns "no orders" into 0. Cancelled and unconfirmed orders count too, as the select has no
    // filter.
    const int id = query.IsEmpty() || query.Fields(0)->IsNull() ? 0 : query.Fields(0)->AsInteger();
    query.Close();
    return id;
}

// Deletes straight in the database, past the datasets: an item already loaded stays in memory
// until its dataset is reopened, and the order is not posted, so its totals and stamp are not
// recomputed here. An id that matches no row deletes nothing and raises no error.
void TDmTrevolo::ApagaRegistroItem(int IDItem)
{
    TSQLQuery query;
    query.SetSQLConnection(gConexao);
    query.SQL() << QStringLiteral("delete from pedido_itens i")
                << QStringLiteral("where i.id = :pID");
    query.ParamByName(QStringLiteral("pID"))->SetAsInteger(IDItem);
    query.ExecSQL();
}
