// Block 0 of the EFD ICMS/IPI file: the opening, the company and its accountant, the
// participants, units and items of the period, the inventory and the assets.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_EFD.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// The column's text exactly as the data set gives it, blanks included. Aparado is the trimmed
// form, and the registers below choose between the two field by field.
QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

QString Aparado(TDataSet* ds, const char* campo)
{
    return Texto(ds, campo).trimmed();
}

// A code kept as text that must be a number: empty is 0, anything else not a number
// raises (EConvertError).
int Numero(const QString& texto)
{
    // Trimmed before the test, so a field of blanks counts as empty and gives 0 instead of
    // reaching StrToInt: "   " gives 0, " 42 " gives 42.
    const QString t = texto.trimmed();
    return t.isEmpty() ? 0 : StrToInt(t);
}

// Turns a setting kept as a number into an enum of the SPED component. `ultimo` is the enum's last
// value, and the cast is right only while the enum runs from 0 to it without gaps. Anything
// outside that range raises, naming the setting and its value.
template <class E> E Mapeia(int valor, int ultimo, const char* nome)
{
    if (valor < 0 || valor > ultimo)
        throw Exception(QStringLiteral("Configuração do SPED inválida: %1 = %2")
                            .arg(QLatin1String(nome))
                            .arg(valor));
    return static_cast<E>(valor);
}

// An NFC-e's 44-digit key holds the model "65" at characters 21-22.
bool ChaveNFCe(const QString& chave)
{
    // mid counts from 0, so position 20 is the 21st character. A key that is empty or too short
    // gives an empty piece, and the answer is false.
    return chave.mid(20, 2) == QLatin1String("65");
}

// Binds the three parameters shared by the period queries. Any SQL that goes through Percorre has
// to use these same names: pDatai, pDataf and pEmpresa.
void Periodo(TSQLQuery& qry, TDateTime Datai, TDateTime Dataf, int empresa)
{
    qry.ParamByName(QStringLiteral("pDatai"))->SetAsDate(Datai);
    qry.ParamByName(QStringLiteral("pDataf"))->SetAsDate(Dataf);
    qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
}

// Hands the period's rows of `sql` to `linha` one at a time, `qry` on that row: a year's
// document items are never all in memory at once.
void Percorre(TSQLQuery& qry, const QStringList& sql, TDateTime Datai, TDateTime Dataf, int empresa,
    const std::function<void()>& linha)
{
    // The same query object runs one statement after another, so the previous one is closed before
    // its SQL is replaced. For the same reason `linha` must not hand this `qry` back to Percorre:
    // that would close the rows being walked.
    qry.Close();
    qry.SQL() = sql;
    Periodo(qry, Datai, Dataf, empresa);
    // The callback answers true on every row, so a `linha` that returns early skips its own row
    // and does not end the walk.
    qry.ForEachRow([&linha]() {
        linha();
        return true;
    });
}

// The participant of a row of the customer or supplier query.
void Participante(TBloco_0* bloco, TSQLQuery& qry, const QString& codigo, bool cortaEndereco)
{
    // Adds the register without looking for an earlier one. The caller must first check that
    // `codigo` is not in Registro0150, or the participant would be listed twice.
    TRegistro0150* r = bloco->Registro0150New(codigo);
    r->NOME = Aparado(&qry, "nome");
    r->COD_PAIS = QStringLiteral("01058");
    const QString doc = SomenteNumeros(Texto(&qry, "cnpj_cpf"));
    // The count of digits tells the two documents apart: a CNPJ has 14 and a CPF 11. An empty
    // document goes to the CPF side and stays empty.
    if (doc.size() > 11)
        r->CNPJ = doc;
    else
        r->CPF = doc;
    const QString ie = Aparado(&qry, "insc_rg");
    // "ISENTO", in upper or lower case, means there is no state registration, so the field goes
    // out empty. Any other text is kept with its punctuation.
    r->IE = ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0 ? QString() : ie;
    r->COD_MUN = Numero(Texto(&qry, "codcidade"));
    const QString endereco = Aparado(&qry, "endereco");
    // Customers are called with the cut at 60 characters, suppliers without it.
    r->ENDERECO = cortaEndereco ? endereco.left(60) : endereco;
    r->NUM = Aparado(&qry, "num_end");
    r->BAIRRO = Aparado(&qry, "bairro_end");
}

// Lists a unit once, however many rows bring it. Callers can pass each unit they meet without
// checking, and the order of the first calls is the order of the list.
void Unidade(TBloco_0* bloco, const QString& unidade)
{
    // Trimmed before the lookup, so "UN" and "UN  " are one register. The lookup and the new
    // register must use the same trimmed text, or repeats would get through.
    const QString u = unidade.trimmed();
    if (bloco->Registro0190().LocalizaRegistro(u))
        return;
    bloco->Registro0190New(u)->DESCR = QStringLiteral("Descricao ") + u;
}

// What a 0200 register needs from a row, whichever query it came from. The inventory step fills it
// by position with a braced list, so a change in the order of the fields must be made there too.
struct Item {
    int produto;
    QString descricao;
    QString codBarra;
    QString unidade;
    QString ncm;
    double aliquota;
};

// Lists a product once, under its number as text. The first call for a product fixes its
// description, unit, NCM and rate; later calls change nothing, even when their values differ.
void Produto(TBloco_0* bloco, const Item& item)
{
    const QString codigo = QString::number(item.produto);
    if (bloco->Registro0200().LocalizaRegistro(codigo))
        return;
    TRegistro0200* r = bloco->Registro0200New(codigo);
    r->DESCR_ITEM = item.descricao;
    r->COD_BARRA = item.codBarra;
    r->UNID_INV = item.unidade;
    r->TIPO_ITEM = tiMercadoriaRevenda;
    // The callers pass the NCM as it was read, so this is the one place where its blanks are
    // removed.
    r->COD_NCM = item.ncm.trimmed();
    r->ALIQ_ICMS = item.aliquota;
}

// The five sources of units and items, in the order the file lists them.
enum Fonte { fCompras, fPedidosNFe, fRegistro61, fNotasManuais, fPedidosECF };

// The columns of a source's query, looked up on its first row: a year of coupon items
// would look each one up by name again on every row.
struct TCamposFonte {
    // Null until the first row is read. DadosBloco_0 tests this pointer to know whether the
    // columns of the source have been looked up yet.
    TField* comUnidade = nullptr;
    TField* comItem = nullptr;
    TField* produto = nullptr;
    TField* unidade = nullptr;
    TField* descricao = nullptr;
    TField* codBarra = nullptr; // none for the coupons
    TField* ncm = nullptr;
    TField* aliquota = nullptr;
    TField* status = nullptr; // the invoice sources only
    TField* chave = nullptr; // the NF-e sales only

    // The empty form is needed because the variable is made before the query is open, when there
    // are no columns to look up.
    TCamposFonte() = default;
    // Each column asked for here must be in the select that Fonte_SQL builds for the same source.
    // A column added to one has to be added to the other, under the same condition on `fonte`.
    TCamposFonte(Fonte fonte, TSQLQuery& qry)
    {
        const auto campo
            = [&qry](const char* nome) { return qry.FieldByName(QLatin1String(nome)); };
        comUnidade = campo("com_unidade");
        comItem = campo("com_item");
        produto = campo("idproduto");
        unidade = campo("unidade");
        descricao = campo("descricao");
        // The coupons' select has no ean13, so codBarra stays null for them and ItemDaFonte must
        // not read it.
        if (fonte != fPedidosECF)
            codBarra = campo("ean13");
        ncm = campo("codigo_ncm");
        aliquota = campo("aliq_icms");
        if (fonte == fCompras || fonte == fPedidosNFe)
            status = campo("status_nfe");
        if (fonte == fPedidosNFe)
            chave = campo("chave_nfe");
    }
};

// The row tests of the sources that have one.
bool Aceita(Fonte fonte, const TCamposFonte& campos)
{
    // Only the invoice sources read a status.
    if (fonte == fCompras) {
        // A purchase passes with status 100 or with none: "100" and "" are taken, "101" is
        // refused.
        const QString status = campos.status->AsString().trimmed();
        return status == QLatin1String("100") || status.isEmpty();
    }
    if (fonte == fPedidosNFe) {
        const QString status = campos.status->AsString().trimmed();
        const QString chave = campos.chave->AsString().trimmed();
        // A blank key already makes ChaveNFCe false, so what decides is status 100 together with a
        // blank key.
        return !ChaveNFCe(chave) && status == QLatin1String("100") && chave.isEmpty();
    }
    // The other three sources are filtered wholly by their SQL.
    return true;
}

// An item row. Written so that the item table's product index is not taken for it: that
// index would be scanned whole again for every document of the period.
const QString kComItem = QStringLiteral("coalesce(i.idproduto, 0) > 0");

// The query of a source, read once for its units and its items: the item columns, the
// row-test columns and two flags, com_unidade (the row gives a unit) and com_item (the row
// gives an item). Every condition of a row is a flag, so the query keeps the join order
// and plan of each source, and each list comes in the order the source's rows come.
QStringList Fonte_SQL(Fonte fonte)
{
    // A condition that comes out null, such as a unit test on a row with no product, takes the
    // other branch of iif and gives 0. The reader therefore only has to compare with 1.
    const auto flags = [](const QString& unidade, const QString& item) {
        return QStringLiteral("iif(%1, 1, 0) as com_unidade, iif(%2, 1, 0) as com_item")
            .arg(unidade, item);
    };
    // Drops in the database the rows that would give neither a unit nor an item. A row that gives
    // only one of them stays, and its flags say which. Both lambdas must get the same pair of
    // conditions.
    const auto filtro = [](const QString& unidade, const QString& item) {
        return QStringLiteral("and ((%1) or (%2))").arg(unidade, item);
    };
    // The join to produtos is an outer one, so p.unidade can be null. Null compared with '' is not
    // true, and such a row gives no unit.
    const QString comUnidade = QStringLiteral("p.unidade <> ''");
    switch (fonte) {
    case fCompras:
        // Each select ends with a comma because the two flag columns follow it as the next piece
        // of the list.
        return { QStringLiteral("select i.idproduto, p.unidade, i.descricao, p.ean13, "
                                "i.aliq_icms, p.codigo_ncm, c.status_nfe,"),
            flags(comUnidade, kComItem), QStringLiteral("from compras c"),
            QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
            QStringLiteral("left outer join produtos p on p.id = i.idproduto"),
            QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
            QStringLiteral("and c.cancelado = 'N' and c.nota is not null"),
            QStringLiteral("and c.idempresa = :pEmpresa"), filtro(comUnidade, kComItem) };
    case fPedidosNFe:
        return { QStringLiteral("select i.idproduto, p.unidade, i.descricao, i.ean13, "
                                "i.aliq_icms, p.codigo_ncm, p2.status_nfe, p2.chave_nfe,"),
            flags(comUnidade, kComItem), QStringLiteral("from pedido p2"),
            QStringLiteral("left outer join pedido_itens i on i.idpedido = p2.id"),
            QStringLiteral("left outer join produtos p on p.id = i.idproduto"),
            QStringLiteral("where p2.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p2.cancelado = 'N' and p2.numero_doc is not null"),
            // A sale with a key is never listed (Aceita): one whose key holds a digit is
            // left out before its items are joined, on the orders' own rows, so the plan
            // stays the same. Aceita still decides on the rest.
            QStringLiteral("and not (coalesce(p2.chave_nfe, '') similar to '%[0-9]%')"),
            QStringLiteral("and p2.idempresa = :pEmpresa"), filtro(comUnidade, kComItem) };
    case fRegistro61: {
        // Here the item flag rests on the id of the registro61 row itself, not on the product
        // number as in the other sources.
        const QString comItem = QStringLiteral("r.id > 0");
        // The description comes from the product table here; the other sources take it from the
        // document's item.
        return { QStringLiteral("select r.idproduto, p.unidade, p.descricao, p.ean13, "
                                "r.aliq_icms, p.codigo_ncm,"),
            flags(comUnidade, comItem), QStringLiteral("from registro61 r"),
            QStringLiteral("left outer join produtos p on p.id = r.idproduto"),
            QStringLiteral("where r.data_emissao between :pDatai and :pDataf"),
            QStringLiteral("and r.idempresa = :pEmpresa"), filtro(comUnidade, comItem) };
    }
    case fNotasManuais:
        // A missing number and an empty one are both no document.
        return { QStringLiteral("select i.idproduto, p.unidade, i.descricao, i.ean13, "
                                "i.aliq_icms, p.codigo_ncm,"),
            flags(comUnidade, kComItem), QStringLiteral("from pedido p2"),
            QStringLiteral("left outer join pedido_itens i on i.idpedido = p2.id"),
            QStringLiteral("left outer join produtos p on p.id = i.idproduto"),
            QStringLiteral("where p2.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p2.idempresa = :pEmpresa"),
            QStringLiteral("and (p2.numero_doc is not null and p2.numero_doc <> '')"),
            QStringLiteral("and p2.modelo = '2D' and p2.notamanual = 'S' and p2.coo > 0"),
            filtro(comUnidade, kComItem) };
    case fPedidosECF: {
        // For the coupons a unit counts only on an item with a rate above 0. The item flag does
        // not look at the rate, so the two flags of a row can differ.
        const QString tributada = QStringLiteral("p.unidade is not null and i.aliq_icms > 0");
        return { QStringLiteral("select i.idproduto, p.unidade, i.descricao, i.aliq_icms, "
                                "p.codigo_ncm,"),
            flags(tributada, kComItem), QStringLiteral("from pedido p2"),
            QStringLiteral("left outer join pedido_itens i on i.idpedido = p2.id"),
            QStringLiteral("left outer join produtos p on p.id = i.idproduto"),
            QStringLiteral("where p2.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p2.cancelado = 'N' and p2.coo > 0"),
            QStringLiteral("and p2.idempresa = :pEmpresa"), filtro(tributada, kComItem) };
    }
    }
    // Reached only by a value outside the five sources; the list of SQL lines is then empty.
    return {};
}

// The units of the coupon items come as the database's DISTINCT gives them: one per
// value, in the column's order (WIN1252 bytes, the shorter value padded with blanks).
bool UnidadeAntes(const QByteArray& a, const QByteArray& b)
{
    // Comparing up to the longer length, with blanks for what is missing, makes "UN" and "UN "
    // equal. With "KG" and "KGS", the third position compares a blank (32) with "S" (83), so "KG"
    // comes first.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Read as unsigned, so accented letters, which are above 127 in WIN1252, come after the
        // plain ones instead of turning negative and coming first.
        const uchar x = i < a.size() ? uchar(a.at(i)) : uchar(' ');
        const uchar y = i < b.size() ? uchar(b.at(i)) : uchar(' ');
        if (x != y)
            return x < y;
    }
    // Equal values must answer false both ways: std::map takes that as the same key and keeps just
    // one of them.
    return false;
}

// Copies the current row into an Item. The columns in `campos` must already be looked up and the
// query still be on that row, because the values are read here and not earlier.
Item ItemDaFonte(Fonte fonte, const TCamposFonte& campos)
{
    Item item;
    item.produto = campos.produto->AsInteger();
    item.descricao = campos.descricao->AsString().trimmed();
    item.codBarra = fonte == fPedidosECF ? QString() : campos.codBarra->AsString();
    item.unidade
        = fonte == fPedidosECF ? campos.unidade->AsString() : campos.unidade->AsString().trimmed();
    item.ncm = campos.ncm->AsString();
    item.aliquota = campos.aliquota->AsFloat();
    return item;
}

QString Zeros(qint64 valor, int tamanho)
{
    // Pads on the left and never cuts: 7 in 5 places gives "00007", while 123456 in 5 places stays
    // "123456".
    return QString::number(valor).rightJustified(tamanho, u'0');
}

} // namespace

// Shows progress on the label when there is one; without a label the run goes on silently.
void TSPED_EFD::Mensagem(const QString& texto)
{
    if (sLbMensagem)
        sLbMensagem->SetCaption(texto);
}

// Fills block 0 in the component, register by register, and the inventory data set along the way.
// One `qry` serves the listings in turn, so each must be done with its rows before the next
// starts. The order of the steps also matters for content, since the first row to bring a unit,
// product or participant is the one that stays.
void TSPED_EFD::DadosBloco_0(TClientDataSet* CdsInventario, TClientDataSet* CdsUFST,
    TDataSet* CdsEmpresa, TDataSet* CdsContabil, TDateTime Datai, TDateTime Dataf,
    const QString& CodEmp, bool ListaBlocosG, bool ListaBlocosH, int pCOD_VER, int pPERFIL,
    int pINDICADOR, int pCOD_FIN, bool pTipoProdBensConsumo, TDateTime pDataInventario)
{
    // 2 first: a setting the component has no value for stops the file before any
    // register is made.
    const auto versao = Mapeia<TACBrVersaoLeiaute>(pCOD_VER, vlVersao109, "COD_VER");
    const auto perfil = Mapeia<TACBrPerfil>(pPERFIL, pfPerfilC, "PERFIL");
    const auto atividade = Mapeia<TACBrAtividade>(pINDICADOR, atOutros, "INDICADOR");
    const auto finalidade = Mapeia<TACBrCodFin>(pCOD_FIN, raSubstituto, "COD_FIN");
    ConfereContadorEFD(CdsContabil, true);
    // Unlike Numero, an empty company code raises here. That happens before the two data sets are
    // emptied, so a bad code leaves their rows as they were.
    const int empresa = StrToInt(CodEmp.trimmed());

    // 1.
    CdsInventario->EmptyDataSet();
    // Emptied on every run, so rows from an earlier run do not mix with those of this one.
    CdsUFST->EmptyDataSet();
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);

    TBloco_0* bloco = DmAcBr->ACBrSPEDFiscal1->Bloco_0();

    // 3.
    TRegistro0000* r0000 = bloco->Registro0000New();
    r0000->COD_VER = versao;
    r0000->COD_FIN = finalidade;
    r0000->NOME = Texto(CdsEmpresa, "RAZAO_SOCIAL");
    // The file takes the digits: a CNPJ kept with its dots, slash and dash is still one.
    r0000->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));
    // The company is identified by its CNPJ alone, so the CPF is left empty whatever the company's
    // data holds.
    r0000->CPF.clear();
    r0000->UF = Texto(CdsEmpresa, "UF");
    r0000->IE = SomenteNumeros(Texto(CdsEmpresa, "INSCRICAO_RG"));
    // Numero turns a missing municipality code into 0, while a code with letters raises and stops
    // the file.
    r0000->COD_MUN = Numero(Texto(CdsEmpresa, "COD_MUNICIPIO"));
    r0000->IM = Texto(CdsEmpresa, "INSC_MUNIC");
    r0000->SUFRAMA = Texto(CdsEmpresa, "COD_SUFRAMA");
    r0000->IND_PERFIL = perfil;
    r0000->IND_ATIV = atividade;

    // 4.
    bloco->Registro0001New()->IND_MOV = imComDados;

    // 5.
    TRegistro0005* r0005 = bloco->Registro0005New();
    r0005->FANTASIA = Aparado(CdsEmpresa, "FANTASIA");
    r0005->CEP = SomenteNumeros(Aparado(CdsEmpresa, "CEP"));
    r0005->ENDERECO = Aparado(CdsEmpresa, "ENDERECO");
    r0005->NUM = Aparado(CdsEmpresa, "NUMERO");
    r0005->COMPL = Aparado(CdsEmpresa, "COMPLEMENTO");
    r0005->BAIRRO = Aparado(CdsEmpresa, "BAIRRO");
    r0005->FONE = SomenteNumeros(Aparado(CdsEmpresa, "TELEFONE"));
    r0005->FAX = SomenteNumeros(Aparado(CdsEmpresa, "TELEFAX"));
    r0005->EMAIL = Aparado(CdsEmpresa, "EMAIL");

    // 6.
    TRegistro0100* r0100 = bloco->Registro0100New();
    r0100->NOME = Aparado(CdsContabil, "CONTABILIDADE");
    r0100->CPF = SomenteNumeros(Aparado(CdsContabil, "CPF_CONTADOR"));
    r0100->CRC = Aparado(CdsContabil, "CRC_CONTADOR");
    r0100->CNPJ = SomenteNumeros(Aparado(CdsContabil, "CNPJ"));
    r0100->CEP = SomenteNumeros(Aparado(CdsContabil, "CEP"));
    r0100->ENDERECO = Aparado(CdsContabil, "ENDERECO");
    r0100->NUM = Aparado(CdsContabil, "END_NUM");
    r0100->COMPL = Aparado(CdsContabil, "END_COMPL");
    r0100->BAIRRO = Aparado(CdsContabil, "BAIRRO");
    r0100->FONE = SomenteNumeros(Aparado(CdsContabil, "FONE"));
    r0100->FAX = SomenteNumeros(Aparado(CdsContabil, "FAX"));
    r0100->EMAIL = Aparado(CdsContabil, "EMAIL");
    r0100->COD_MUN = Numero(Aparado(CdsContabil, "COD_MUNICIPIO"));

    // 7. Customers of the period's NF-e sales; NFC-e buyers are not listed.
    const QString colunas
        = QStringLiteral("c.id, c.nome, c.cnpj_cpf, c.insc_rg, c.codcidade, c.endereco, c.num_end, "
                         "c.bairro_end, c.uf_end");
    // The grouping includes the invoice key, so a customer with three invoices can come in three
    // rows. The lookup in Registro0150 brings them down to one participant.
    Percorre(qry,
        { QStringLiteral("select ") + colunas + QStringLiteral(", p.status_nfe, p.chave_nfe"),
            QStringLiteral("from pedido p"),
            QStringLiteral("left outer join contato c on c.id = p.idcliente"),
            QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
            QStringLiteral("and p.status_nfe = '100' and p.cancelado = 'N'"),
            QStringLiteral("and p.idempresa = :pEmpresa and p.numero_doc is not null"),
            QStringLiteral("group by ") + colunas + QStringLiteral(", p.status_nfe, p.chave_nfe") },
        Datai, Dataf, empresa, [&]() {
            if (ChaveNFCe(Texto(&qry, "chave_nfe")))
                return;
            // The letter keeps the two lists apart: contact 12 is C00012 as a customer and F00012
            // as a supplier, and someone who is both gets two registers.
            const QString codigo = QStringLiteral("C")
                + Zeros(qry.FieldByName(QStringLiteral("id"))->AsInteger(), 5);
            if (!bloco->Registro0150().LocalizaRegistro(codigo))
                Participante(bloco, qry, codigo, true);
        });

    // 8. Suppliers.
    if (sNotasEntrada) {
        // An absent status is accepted as well as 100, which is the rule Aceita applies to the
        // purchases' items.
        Percorre(qry,
            { QStringLiteral("select ") + colunas + QStringLiteral(", cr.status_nfe"),
                QStringLiteral("from compras cr"),
                QStringLiteral("left outer join contato c on c.id = cr.idfornecedor"),
                QStringLiteral("where cr.data_compra between :pDatai and :pDataf"),
                QStringLiteral("and (cr.status_nfe = '100' or cr.status_nfe is null)"),
                QStringLiteral("and cr.cancelado = 'N' and cr.idempresa = :pEmpresa"),
                QStringLiteral("and cr.nota is not null"),
                QStringLiteral("group by ") + colunas + QStringLiteral(", cr.status_nfe") },
            Datai, Dataf, empresa, [&]() {
                const QString codigo = QStringLiteral("F")
                    + Zeros(qry.FieldByName(QStringLiteral("id"))->AsInteger(), 5);
                if (!bloco->Registro0150().LocalizaRegistro(codigo))
                    Participante(bloco, qry, codigo, false);
            });
    }

    // 9 and 10. Units and items of the five sources in order, each source read once. The
    // file lists all units before the items, so each list only keeps its own order.
    const Fonte fontes[] = { fCompras, fPedidosNFe, fRegistro61, fNotasManuais, fPedidosECF };
    // The order of the array decides which data a product gets: one that was both bought and sold
    // is described by its purchase row, because fCompras comes first.
    for (const Fonte fonte : fontes) {
        // Purchases are left out under the same setting that leaves out the suppliers in step 8.
        if (fonte == fCompras && !sNotasEntrada)
            continue;
        // Made new for each source: the columns belong to the query just run, and pointers from
        // the previous one must not be used again.
        TCamposFonte campos;
        // Filled by the coupons only. For the other sources it stays empty and the loop after
        // Percorre does nothing.
        std::map<QByteArray, QString, decltype(&UnidadeAntes)> distintas(&UnidadeAntes);
        QSet<QString> vistas; // the coupons' units already in `distintas`
        Percorre(qry, Fonte_SQL(fonte), Datai, Dataf, empresa, [&]() {
            // Looked up inside the callback because the columns exist only once Percorre has
            // opened the query.
            if (!campos.comUnidade)
                campos = TCamposFonte(fonte, qry);
            if (!Aceita(fonte, campos))
                return;
            // The two flags are tested apart, since a row may give a unit without an item or an
            // item without a unit.
            if (campos.comUnidade->AsInteger() == 1) {
                const QString unidade = campos.unidade->AsString();
                if (fonte != fPedidosECF)
                    Unidade(bloco, unidade);
                else if (!vistas.contains(unidade)) {
                    // Remembers the text as read, so the conversion to WIN1252 is done once per
                    // different text and not once per row.
                    vistas.insert(unidade);
                    // emplace keeps the entry already there: "UN" and "UN " are two texts in
                    // `vistas` but one key here, and the first one read stays.
                    distintas.emplace(ToWin1252(unidade), unidade);
                }
            }
            // A product already listed keeps its first row: the rest of its rows are
            // not read.
            if (campos.comItem->AsInteger() == 1
                && !bloco->Registro0200().LocalizaRegistro(
                    QString::number(campos.produto->AsInteger())))
                Produto(bloco, ItemDaFonte(fonte, campos));
        });
        // Runs after the last row of the source, because the sorted order is known only when all
        // its units are in.
        for (const auto& [bytes, unidade] : distintas)
            Unidade(bloco, unidade);
    }

    // 11. The inventory at pDataInventario.
    if (ListaBlocosH) {
        qry.Close();
        // The join needs a stock row of this company, so a product without one is not looked at.
        // With pTipoProdBensConsumo the test on bens_consumo is left out and consumption goods
        // come in too.
        qry.SQL() = QStringList {
            QStringLiteral("select p.id, p.unidade, p.descricao, p.codigo_ncm, p.aliquota_icms,"),
            QStringLiteral("p.preco_compra, p.ean13, e.quantidade"),
            QStringLiteral("from produtos p, estoque e"),
            QStringLiteral("where e.idproduto = p.id and e.idempresa = :pEmpresa"),
            pTipoProdBensConsumo ? QString() : QStringLiteral("and p.bens_consumo = 'N'"),
            QStringLiteral("order by p.id"),
        };
        qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(empresa);
        qry.Open();
        // Counted ahead of the loop, for the progress bar and the "n/total" text. The loop starts
        // with First, so it does not depend on where the count leaves the cursor.
        const int total = ContaRegistros(&qry);
        if (sProgressBar1)
            sProgressBar1->SetMax(total);
        Mensagem(QStringLiteral("Processando o inventário"));
        // A second query object, because RetornaEstoqueNaData closes and refills the one it gets
        // while `qry` is still walking the products.
        TSQLQuery estoque;
        estoque.SetSQLConnection(gConexao);
        // The movements stay in members between calls. Clearing the flag makes this run read them
        // again, so documents changed since an earlier run are taken into account.
        m_movimentoLido = false;
        int n = 0;
        for (qry.First(); !qry.Eof(); qry.Next()) {
            const int produto = qry.FieldByName(QStringLiteral("id"))->AsInteger();
            const double naData = RetornaEstoqueNaData(produto, empresa,
                qry.FieldByName(QStringLiteral("quantidade"))->AsFloat(), pDataInventario, estoque);
            // A product with nothing in stock on the date, or with a negative balance, adds no
            // unit, no item and no inventory row.
            if (naData > 0) {
                const QString unidade = Texto(&qry, "unidade");
                Unidade(bloco, unidade);
                // Does nothing when one of the five sources already listed the product, yet the
                // inventory row below is still added. The order of these calls keeps the unit
                // listed ahead of its product.
                Produto(bloco,
                    { produto, Aparado(&qry, "descricao"), Texto(&qry, "ean13"), unidade,
                        Texto(&qry, "codigo_ncm"),
                        qry.FieldByName(QStringLiteral("aliquota_icms"))->AsFloat() });
                AdicionaItemInventario(CdsInventario, produto,
                    qry.FieldByName(QStringLiteral("preco_compra"))->AsFloat(), naData, unidade);
            }
            // Counts the skipped products too, so the bar reaches its maximum at the last row.
            ++n;
            Mensagem(QStringLiteral("Processando o inventário:") + Zeros(n, 6) + QLatin1Char('/')
                + Zeros(total, 6));
            if (sProgressBar1)
                sProgressBar1->SetPosition(n);
            // Lets the window repaint during a long loop. It also lets other events run in the
            // middle of it, so the state used here must not be changed by a handler.
            Application->ProcessMessages();
        }
    }

    // 12.
    sControleBlocoG = false;

    // 13. Assets: the period's purchases whose classification appropriates ICMS.
    if (ListaBlocosG) {
        // Shared by the assets and the cost centres so that both cover the same purchases. Any
        // query that uses it must name compras `c` and classificacao `cl`.
        const QStringList filtros {
            QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
            QStringLiteral("and c.cancelado = 'N' and c.nota is not null"),
            QStringLiteral("and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'S'"),
        };
        // One 0300 per asset and one 0600 per cost centre: the file takes each code
        // once, and the first row of a code wins.
        QSet<QString> bens;
        Percorre(qry,
            QStringList { QStringLiteral("select i.idproduto, i.descricao, p.bens_consumo, "
                                         "p.prod_componente, p.idprodprincipal, p.prod_finalidade, "
                                         "p.vidautil_meses, c.idplanoconta, c.idcentrocusto"),
                QStringLiteral("from compras c"),
                QStringLiteral("left outer join classificacao cl on cl.id = c.id_classificacao"),
                QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
                QStringLiteral("left outer join produtos p on p.id = i.idproduto") }
                + filtros,
            Datai, Dataf, empresa, [&]() {
                const QString codigo
                    = QString::number(qry.FieldByName(QStringLiteral("idproduto"))->AsInteger());
                // Set before the duplicate test; a single row is enough to have the accounts and
                // cost centres written in step 14.
                sControleBlocoG = true;
                if (bens.contains(codigo))
                    return;
                // Marked before the registers are made, so later purchases of the same product
                // stop at the test above.
                bens.insert(codigo);
                TRegistro0300* r = bloco->Registro0300New();
                r->COD_IND_BEM = codigo;
                r->IDENT_MERC = Aparado(&qry, "bens_consumo") == QLatin1String("S") ? 1 : 0;
                r->DESCR_ITEM = Texto(&qry, "descricao");
                r->COD_PRNC = QString::number(
                    qry.FieldByName(QStringLiteral("idprodprincipal"))->AsInteger());
                r->COD_CTA = Zeros(qry.FieldByName(QStringLiteral("idplanoconta"))->AsInteger(), 6);
                r->NR_PARC = 1;
                // The use and useful life of the asset just added, so the two calls stay together
                // and in this order.
                TRegistro0305* f = bloco->Registro0305New();
                // Padded to 3 places exactly as the 0600 registers below, so the codes match:
                // centre 7 is "007" in both.
                f->COD_CCUS
                    = Zeros(qry.FieldByName(QStringLiteral("idcentrocusto"))->AsInteger(), 3);
                f->FUNC = Texto(&qry, "prod_finalidade");
                f->VIDA_UTIL = qry.FieldByName(QStringLiteral("vidautil_meses"))->AsInteger();
            });

        // 14.
        if (sControleBlocoG) {
            // The whole chart of accounts is listed, not just the accounts the assets use.
            qry.Close();
            qry.SQL() = QStringList {
                QStringLiteral("select id, codigo, idcontamaster, descricao, tipo_conta"),
                QStringLiteral("from planoconta order by id, idcontamaster")
            };
            qry.Open();
            // Starts on the row where Open leaves the cursor, which is the first one; nothing
            // moves it in between.
            for (; !qry.Eof(); qry.Next()) {
                TRegistro0500* r = bloco->Registro0500New();
                // Accounts and cost centres all carry the first day of the period as their date.
                r->DT_ALT = Datai;
                const QString tipo = Aparado(&qry, "tipo_conta");
                // C gives "01", D gives "02", and anything else, an empty type included, gives
                // "09".
                r->COD_NAT_CC = tipo == QLatin1String("C") ? QStringLiteral("01")
                    : tipo == QLatin1String("D")           ? QStringLiteral("02")
                                                           : QStringLiteral("09");
                // The level is worked out from the parent account's id: parent 0 is level 01 and
                // parent 1 is level 02, both marked "S"; a parent such as 15 gives level 03,
                // marked "A". This relies on the top account having id 1.
                const int master = qry.FieldByName(QStringLiteral("idcontamaster"))->AsInteger();
                if (master == 0) {
                    r->IND_CTA = QStringLiteral("S");
                    r->NIVEL = QStringLiteral("01");
                } else if (master == 1) {
                    r->IND_CTA = QStringLiteral("S");
                    r->NIVEL = QStringLiteral("02");
                } else if (master > 1) {
                    r->IND_CTA = QStringLiteral("A");
                    r->NIVEL = QStringLiteral("03");
                }
                r->COD_CTA = Texto(&qry, "codigo");
                r->NOME_CTA = Texto(&qry, "descricao");
            }

            QSet<QString> centros;
            // One row comes per purchase, so the same centre repeats; `centros` lets the first one
            // through.
            Percorre(qry,
                QStringList { QStringLiteral("select cc.id, cc.descricao"),
                    QStringLiteral("from compras c"),
                    QStringLiteral(
                        "left outer join classificacao cl on cl.id = c.id_classificacao"),
                    QStringLiteral("left outer join centrocusto cc on cc.id = c.idcentrocusto") }
                    + filtros,
                Datai, Dataf, empresa, [&]() {
                    const QString codigo
                        = Zeros(qry.FieldByName(QStringLiteral("id"))->AsInteger(), 3);
                    if (centros.contains(codigo))
                        return;
                    centros.insert(codigo);
                    TRegistro0600* r = bloco->Registro0600New();
                    r->DT_ALT = Datai;
                    r->COD_CCUS = codigo;
                    r->CCUS = Texto(&qry, "descricao");
                });
        }
    }
}

// Works back from today's quantity to the stock at the end of pData: what was sold after that day
// is added and what was bought is taken off. It closes and reuses `qry`, so the caller must pass
// one that is not walking rows of its own.
double TSPED_EFD::RetornaEstoqueNaData(
    int pProduto, int pEmpresa, double pQuantAtual, TDateTime pData, TSQLQuery& qry)
{
    // What every product bought and sold after the day, read once for all of them.
    if (!m_movimentoLido || m_movimentoData != pData || m_movimentoEmpresa != pEmpresa) {
        m_movimento.clear();
        // Runs one of the two sums and stores it by product: purchases go to `first`, sales to
        // `second`. The grouping gives one row per product, so the value is assigned and not added
        // up.
        const auto soma = [&](const QStringList& sql, bool compra) {
            qry.Close();
            qry.SQL() = sql;
            qry.ParamByName(QStringLiteral("pData"))->SetAsDate(pData);
            qry.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(pEmpresa);
            qry.Open();
            for (; !qry.Eof(); qry.Next()) {
                // The [] creates the entry when the product is not there yet, so one that was only
                // sold still gets a pair, with its purchases at zero.
                auto& m = m_movimento[qry.Fields(0)->AsInteger()];
                (compra ? m.first : m.second) = qry.Fields(1)->AsFloat();
            }
            qry.Close();
        };
        // Led by the documents after the day, each joined to its items.
        soma({ QStringLiteral("select i.idproduto, sum(i.quantidade) from compras c"),
                 QStringLiteral("left join compras_itens i on i.idcompra = c.id"),
                 QStringLiteral(
                     "where c.data_compra > :pData and c.cancelado = 'N' and i.cancelado = 'N'"),
                 QStringLiteral("and c.idempresa = :pEmpresa group by i.idproduto") },
            true);
        soma({ QStringLiteral("select i.idproduto, sum(i.quantidade) from pedido p"),
                 QStringLiteral("left join pedido_itens i on i.idpedido = p.id"),
                 QStringLiteral(
                     "where p.data_pedido > :pData and p.cancelado = 'N' and i.cancelado = 'N'"),
                 QStringLiteral("and p.idempresa = :pEmpresa group by i.idproduto") },
            false);
        // Marked only after both sums are in. When the flag was cleared beforehand, a read that
        // raises leaves it false and the next call reads again.
        m_movimentoLido = true;
        m_movimentoData = pData;
        m_movimentoEmpresa = pEmpresa;
    }
    // A product with no movement after the day is not in the map and gets zeros, so its quantity
    // comes back unchanged.
    const auto m = m_movimento.value(pProduto);
    // With 10 in stock now, 3 sold and 5 bought after the day, the stock on the day was 10 + 3 - 5
    // = 8.
    return pQuantAtual + m.second - m.first;
}

// Adds one product to the inventory data set. A failure is shown to the user and not passed on, so
// the caller goes on to the next product without this row.
void TSPED_EFD::AdicionaItemInventario(TClientDataSet* CdsInventario, int pProduto, double pValor,
    double pQuantidade, const QString& pUnidade)
{
    try {
        // A negative quantity is written as 0, and the total uses the same corrected value: 4
        // units at 12.50 give 50.00, and -4 units give 0.
        const double quantidade = pQuantidade < 0 ? 0 : pQuantidade;
        CdsInventario->Append();
        CdsInventario->FieldByName(QStringLiteral("cd_produto"))->SetAsInteger(pProduto);
        CdsInventario->FieldByName(QStringLiteral("unidade"))->SetAsString(pUnidade);
        CdsInventario->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(quantidade);
        CdsInventario->FieldByName(QStringLiteral("valor"))->SetAsFloat(pValor);
        CdsInventario->FieldByName(QStringLiteral("total"))->SetAsFloat(pValor * quantidade);
        CdsInventario->Post();
    } catch (const std::exception&) {
        // Throws away the half-filled row so that it does not linger until the next Append. The
        // state is tested because the error may have come when no insert was open.
        if (CdsInventario->State() == dsInsert)
            CdsInventario->Cancel();
        MessageDlg(
            QStringLiteral("Erro ao gravar inventário. Verifique!"), TMsgDlgType::mtError, mbOK);
    }
}

// Block 9 closes the file and counts the registers of the other blocks, so this call belongs after
// all of them are complete.
void TSPED_EFD::DadosBloco_9()
{
    DmAcBr->ACBrSPEDFiscal1->WriteBloco_9();
}
