// The EFD-Contribuicoes builder: its frame, the tax-situation table and block 0 (the
// opening, the company, its accountant and the establishments with their
// participants, units and items).
#include "tax/uRotinas_PisCofins.h"

#include "fiscal/uDmAcBr.h"
#include "rtl/Win1252.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_PisCofinsComum.h"

#include <QSet>
#include <algorithm>

using namespace pc;

// An empty or zero code, such as "00", gives padrao, which is returned unchecked. A valid code
// such as "06" gives 6. Text that is not a number, or a code outside the table, gives 1.
int CstPisCofins(const QString& cst, int padrao)
{
    bool ok = false;
    const int codigo = cst.trimmed().toInt(&ok);
    // toInt also returns 0 when it fails, so ok is needed to tell a real zero from text such as
    // "abc", which must not receive the default.
    if (cst.trimmed().isEmpty() || (ok && codigo == 0))
        return padrao;
    return ok && epc::CstPISCOFINSValido(codigo) ? codigo : 1;
}

TSPED_PC::TSPED_PC() = default;

// The consolidation list belongs to the generation: a generation stopped before
// block 9 leaves it for the next block C, which empties it.
TSPED_PC::~TSPED_PC() = default;

// The label is optional: without one the progress text is dropped and the generation goes on.
void TSPED_PC::Mensagem(const QString& texto)
{
    if (sLbMensagem)
        sLbMensagem->SetCaption(texto);
}

namespace {

// Turns a screen index into an enum value, or into nothing when it is outside 0 to ultimo: with
// ultimo 2, both -1 and 3 leave the field unset. The cast relies on the enumerators following the
// order of the indexes.
template <class E> std::optional<E> Opcao(int valor, int ultimo)
{
    if (valor < 0 || valor > ultimo)
        return std::nullopt;
    return static_cast<E>(valor);
}

// Fills a 0150 from the current row, which must have the columns that the client and supplier
// queries share. The caller has already checked that the code is new to the establishment.
void Participante(epc::TBloco_0* bloco, TSQLQuery& qry, const QString& codigo)
{
    TRegistro0150* r = bloco->Registro0150New(codigo);
    r->NOME = Aparado(&qry, "nome");
    r->COD_PAIS = QStringLiteral("01058");
    const QString doc = SomenteNumeros(Texto(&qry, "cnpj_cpf"));
    // The length of the digits alone tells a company from a person: 14 digits go to CNPJ, while 11
    // or fewer, even none, go to CPF.
    if (doc.size() > 11)
        r->CNPJ = doc;
    else
        r->CPF = doc;
    const QString ie = Aparado(&qry, "insc_rg");
    // An exempt participant has no state registration to report, so the word is replaced by an
    // empty text. The comparison is exact, in capitals, after trimming.
    r->IE = ie == QLatin1String("ISENTO") ? QString() : ie;
    r->COD_MUN = Municipio(Texto(&qry, "codcidade"));
    r->ENDERECO = Aparado(&qry, "endereco").left(59);
    r->NUM = Aparado(&qry, "num_end");
    r->BAIRRO = Aparado(&qry, "bairro_end");
}

// The search is made in estab but the record is created through bloco, which takes no
// establishment. So estab must be the last 0140 created, or the unit would be checked in one place
// and added in another.
void Unidade(epc::TBloco_0* bloco, epc::TRegistro0140* estab, const QString& unidade)
{
    const QString u = unidade.trimmed();
    // An order or purchase without items (or an item without a product) brings no unit.
    if (u.isEmpty() || estab->Registro0190().LocalizaRegistro(u))
        return;
    bloco->Registro0190New(u)->DESCR = QStringLiteral("Descricao ") + u;
}

// The units of the coupons' products, gathered while their items are read, and listed
// as the database sorts them in a SELECT DISTINCT: by their bytes in the database's code
// page, a shorter one padded with spaces. The coupon items are read once for both.
class TUnidadesCupom {
public:
    // The unit is kept as code-page bytes, the same form the sorting compares, and repeated values
    // collapse in the set. Blank units may enter; Unidade discards them when listing.
    void Anota(TField* unidade)
    {
        if (!unidade->IsNull())
            m_unidades.insert(ToWin1252(unidade->AsString()));
    }
    // A QSet has no stable order, so the units are copied and sorted before any record is made.
    // Units the establishment already has are skipped by Unidade.
    void Lista(epc::TBloco_0* bloco, epc::TRegistro0140* estab) const
    {
        QList<QByteArray> ordem(m_unidades.begin(), m_unidades.end());
        std::sort(ordem.begin(), ordem.end(), [](const QByteArray& a, const QByteArray& b) {
            const qsizetype n = qMax(a.size(), b.size());
            for (qsizetype i = 0; i < n; ++i) {
                // The bytes are compared unsigned, so accented letters, above 127, come after the
                // plain ones. "M" against "M2" compares a space with "2" at the second byte, so
                // "M" comes first.
                const uchar x = i < a.size() ? uchar(a[i]) : uchar(' ');
                const uchar y = i < b.size() ? uchar(b[i]) : uchar(' ');
                if (x != y)
                    return x < y;
            }
            // Units that differ only in trailing spaces count as equal here, and a sort predicate
            // must answer false for equals. Unidade then trims them, and the second is found as
            // already listed.
            return false;
        });
        for (const QByteArray& u : ordem)
            Unidade(bloco, estab, FromWin1252(u));
    }

private:
    QSet<QByteArray> m_unidades;
};

// The source of an item row decides which columns Item may read, since the queries do not all
// select the same ones.
enum TipoItem { iCompra, iVendaNFe, iServico, iVendaCupom };

// The first row of a product defines its 0200 for the establishment; later rows with another
// description or rate are ignored. The order in which the item queries run therefore matters.
void Item(epc::TBloco_0* bloco, epc::TRegistro0140* estab, TSQLQuery& qry, TipoItem tipo)
{
    TField* produto = qry.FieldByName(QStringLiteral("idproduto"));
    if (produto->IsNull())
        return; // a document without items
    const QString codigo = QString::number(produto->AsInteger());
    if (estab->Registro0200().LocalizaRegistro(codigo))
        return;
    TRegistro0200* r = bloco->Registro0200New(codigo);
    // A coupon's description is taken as stored, while the other sources have theirs trimmed.
    r->DESCR_ITEM = tipo == iVendaCupom ? Texto(&qry, "descricao") : Aparado(&qry, "descricao");
    // Services leave here because their query selects no unit, NCM or ICMS rate. The rate field
    // receives the ISS rate instead.
    if (tipo == iServico) {
        r->TIPO_ITEM = tiServicos;
        r->ALIQ_ICMS = Numero(&qry, "aliq_iss");
        return;
    }
    // The barcode is reported for purchases only, although the sales query selects one too.
    if (tipo == iCompra)
        r->COD_BARRA = Texto(&qry, "ean13");
    r->UNID_INV = Aparado(&qry, "unidade");
    r->TIPO_ITEM = tiMercadoriaRevenda;
    r->COD_NCM = Aparado(&qry, "codigo_ncm");
    r->ALIQ_ICMS = Numero(&qry, "aliq_icms");
}

const QStringList kClientes = {
    QStringLiteral("select contato.id ,contato.nome,contato.cnpj_cpf,contato.insc_rg,"),
    QStringLiteral("contato.codcidade,contato.endereco,contato.num_end,"),
    QStringLiteral("contato.bairro_end,contato.uf_end,pedido.status_nfe from pedido"),
    QStringLiteral("left outer join contato on contato.id = pedido.idcliente"),
    QStringLiteral("where pedido.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and pedido.status_nfe = '100'"),
    QStringLiteral("and pedido.cancelado = 'N'"),
    QStringLiteral("and pedido.idempresa = :pEmpresa"),
    QStringLiteral("and pedido.numero_doc is not null"),
    QStringLiteral("group by contato.id ,contato.nome,contato.cnpj_cpf,contato.insc_rg,"),
    QStringLiteral("contato.codcidade,contato.endereco,contato.num_end,"),
    QStringLiteral("contato.bairro_end,contato.uf_end,pedido.status_nfe"),
};

// Purchases without a status are accepted as well. As the status is part of the grouping, a
// supplier with both kinds comes in two rows, and the search by code in the caller drops the
// second.
const QStringList kFornecedores = {
    QStringLiteral("select contato.id ,contato.nome,contato.cnpj_cpf,contato.insc_rg,"),
    QStringLiteral("contato.codcidade,contato.endereco,contato.num_end,"),
    QStringLiteral("contato.bairro_end,contato.uf_end,compras.status_nfe from compras"),
    QStringLiteral("left outer join contato on contato.id = compras.idfornecedor"),
    QStringLiteral("where compras.data_compra between :pDatai and :pDataf"),
    QStringLiteral("and (compras.status_nfe = '100' or compras.status_nfe is null)"),
    QStringLiteral("and compras.cancelado = 'N'"),
    QStringLiteral("and compras.idempresa = :pEmpresa"),
    QStringLiteral("and compras.nota is not null"),
    QStringLiteral("group by contato.id ,contato.nome,contato.cnpj_cpf,contato.insc_rg,"),
    QStringLiteral("contato.codcidade,contato.endereco,contato.num_end,"),
    QStringLiteral("contato.bairro_end,contato.uf_end,compras.status_nfe"),
};

// One row comes for each purchase item, so units repeat; Unidade removes the duplicates. The
// status is selected for the row test made while reading, not filtered here.
const QStringList kUnidadesCompras = {
    QStringLiteral("select p.unidade,c.status_nfe from compras c"),
    QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
    QStringLiteral("left outer join produtos p on p.id = i.idproduto"),
    QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
    QStringLiteral("and c.cancelado = 'N'"),
    QStringLiteral("and c.nota is not null"),
    QStringLiteral("and c.idempresa = :pEmpresa"),
};

const QStringList kUnidadesNFe = {
    QStringLiteral("select pr.unidade,p.status_nfe,p.chave_nfe from pedido p"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("left outer join produtos pr on i.idproduto = pr.id"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    QStringLiteral("and p.numero_doc is not null"),
    QStringLiteral("and p.idempresa = :pEmpresa"),
};

// The description and rate come from the purchase item, while the barcode, unit and NCM come from
// the product's own record.
const QStringList kItensCompras = {
    QStringLiteral("select i.idproduto,pr.unidade,i.descricao,pr.ean13,"),
    QStringLiteral("i.aliq_icms,i.quantidade,i.valor,c.status_nfe,c.chave_nfe,"),
    QStringLiteral("pr.codigo_ncm from compras c"),
    QStringLiteral("left outer join compras_itens i on i.idcompra = c.id"),
    QStringLiteral("left outer join produtos pr on i.idproduto = pr.id"),
    QStringLiteral("where c.data_compra between :pDatai and :pDataf"),
    QStringLiteral("and c.cancelado = 'N'"),
    QStringLiteral("and c.nota is not null"),
    QStringLiteral("and c.idempresa = :pEmpresa"),
};

// Invoices and coupons share this query and differ only in the document condition. The filter is
// inserted as a whole line after other conditions, so it must begin with "and" and use the alias
// p.
QStringList ItensVendas(const QString& filtroDocumento)
{
    return {
        QStringLiteral("select i.idproduto,pr.unidade,i.descricao,i.ean13,"),
        QStringLiteral("i.aliq_icms,i.quantidade,i.valor,p.status_nfe,p.chave_nfe,"),
        QStringLiteral("pr.codigo_ncm from pedido p"),
        QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
        QStringLiteral("left outer join produtos pr on i.idproduto = pr.id"),
        QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
        QStringLiteral("and p.cancelado = 'N'"),
        filtroDocumento,
        QStringLiteral("and p.idempresa = :pEmpresa"),
    };
}

// The condition on c.tipo also leaves out orders without a classification, despite the left join.
const QStringList kItensServicos = {
    QStringLiteral("select i.idproduto,i.descricao,"),
    QStringLiteral("i.aliq_iss,i.quantidade,i.valor,"),
    QStringLiteral("p.status_nfe,p.chave_nfe from pedido p"),
    QStringLiteral("left outer join classificacao c on c.id = p.id_classificacao"),
    QStringLiteral("left outer join pedido_itens i on i.idpedido = p.id"),
    QStringLiteral("where p.data_entrega between :pDatai and :pDataf"),
    QStringLiteral("and p.cancelado = 'N'"),
    QStringLiteral("and p.numdav is not null"),
    QStringLiteral("and p.idempresa = :pEmpresa"),
    QStringLiteral("and c.tipo = 4"),
};

} // namespace

// Builds block 0 from the opening down to each establishment's participants, units and items. The
// opening record reads CdsEmpresa at its current row, before the loop below moves it, so the
// caller must leave the dataset on the company that heads the file.
void TSPED_PC::DadosBlocoPC_0(TDataSet* CdsEmpresa, TDataSet* CdsContabil, TDateTime Datai,
    TDateTime Dataf, int pCOD_VERPC, int pSitEspecial, int /*pIndicadorPC*/, int pCOD_FIN,
    const QString& pNumeroRecAnterior, const QString& CodEmp, int pIncidencia, int pAproCred,
    int pContrApur, int pEscrApur)
{
    // The accountant's data is checked before any record is created, since 0100 is filled from the
    // same dataset.
    ConfereContadorEFD(CdsContabil, false);
    epc::TBloco_0* bloco = DmAcBr->ACBrSPEDPisCofins1->Bloco_0();
    const int empresa = StrToInt(CodEmp.trimmed());

    epc::TRegistro0000* r0000 = bloco->Registro0000New();
    // An index outside 0 to 3 falls back to the first layout instead of being cast to a value the
    // enum does not have. The special situation below is guarded in the same way, from 0 to 5.
    r0000->COD_VER = pCOD_VERPC >= 0 && pCOD_VERPC <= 3
        ? static_cast<epc::TACBrVersaoLeiaute>(pCOD_VERPC)
        : epc::vlVersao100;
    // Only the value 1 marks a rectifying file; any other value gives an original one.
    r0000->TIPO_ESCRIT = pCOD_FIN == 1 ? epc::tpEscrRetificadora : epc::tpEscrOriginal;
    r0000->IND_SIT_ESP = pSitEspecial >= 0 && pSitEspecial <= 5
        ? static_cast<epc::TACBrIndSitEsp>(pSitEspecial)
        : epc::indSitAbertura;
    r0000->NUM_REC_ANTERIOR = pNumeroRecAnterior;
    r0000->DT_INI = Datai;
    r0000->DT_FIN = Dataf;
    r0000->NOME = Aparado(CdsEmpresa, "RAZAO_SOCIAL");
    r0000->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));
    r0000->UF = Texto(CdsEmpresa, "UF");
    r0000->COD_MUN = Municipio(Texto(CdsEmpresa, "COD_MUNICIPIO"));
    r0000->SUFRAMA = Texto(CdsEmpresa, "COD_SUFRAMA");
    r0000->IND_NAT_PJ = epc::indNatPJSocEmpresariaGeral;
    r0000->IND_ATIV = epc::indAtivIndustrial;

    bloco->Registro0001New()->IND_MOV = imComDados;

    epc::TRegistro0100* r0100 = bloco->Registro0100New();
    r0100->NOME = Aparado(CdsContabil, "CONTABILIDADE");
    r0100->CPF = Aparado(CdsContabil, "CPF_CONTADOR");
    r0100->CRC = Aparado(CdsContabil, "CRC_CONTADOR");
    r0100->CNPJ = Aparado(CdsContabil, "CNPJ");
    r0100->CEP = SomenteNumeros(Texto(CdsContabil, "CEP"));
    r0100->END = Aparado(CdsContabil, "ENDERECO");
    r0100->NUM = Aparado(CdsContabil, "END_NUM");
    r0100->COMPL = Aparado(CdsContabil, "END_COMPL");
    r0100->BAIRRO = Aparado(CdsContabil, "BAIRRO");
    r0100->FONE = SomenteNumeros(Texto(CdsContabil, "FONE"));
    r0100->FAX = SomenteNumeros(Texto(CdsContabil, "FAX"));
    r0100->EMAIL = Aparado(CdsContabil, "EMAIL");
    r0100->COD_MUN = Municipio(Texto(CdsContabil, "COD_MUNICIPIO"));

    epc::TRegistro0110* r0110 = bloco->Registro0110New();
    // Unlike the version above, an index out of range has no fallback here: the field stays
    // without a value.
    r0110->COD_INC_TRIB = Opcao<epc::TACBrCodIndIncTributaria>(pIncidencia, 2);
    r0110->IND_APRO_CRED = Opcao<epc::TACBrIndAproCred>(pAproCred, 1);
    r0110->COD_TIPO_CONT = Opcao<epc::TACBrCodIndTipoCon>(pContrApur, 1);
    r0110->IND_REG_CUM = Opcao<epc::TACBrCodIndCritEscrit>(pEscrApur, 2);

    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    for (CdsEmpresa->First(); !CdsEmpresa->Eof(); CdsEmpresa->Next()) {
        epc::TRegistro0140* estab = bloco->Registro0140New();
        // Establishment 7 is coded 000007.
        estab->COD_EST = CompletaZerosEsquerda(Texto(CdsEmpresa, "ID"), 6);
        estab->NOME = Aparado(CdsEmpresa, "RAZAO_SOCIAL");
        estab->CNPJ = SomenteNumeros(Texto(CdsEmpresa, "CNPJ_CPF"));
        estab->UF = Texto(CdsEmpresa, "UF");
        estab->IE = Aparado(CdsEmpresa, "INSCRICAO_RG");
        estab->COD_MUN = Municipio(Texto(CdsEmpresa, "COD_MUNICIPIO"));
        estab->IM = Texto(CdsEmpresa, "INSC_MUNIC");
        estab->SUFRAMA = Texto(CdsEmpresa, "COD_SUFRAMA");

        // The prefix keeps a contact that is both client and supplier as two participants: id 42
        // gives C00042 and F00042. The search avoids a second record when a query returns the same
        // contact twice.
        auto participantes = [&](const QStringList& sql, QChar prefixo) {
            Percorre(qry, sql, Datai, Dataf, empresa, [&]() {
                const QString codigo = prefixo + CompletaZerosEsquerda(Texto(&qry, "id"), 5);
                if (!estab->Registro0150().LocalizaRegistro(codigo))
                    Participante(bloco, qry, codigo);
            });
        };
        // Clients are always listed; suppliers, and further down the units and items of purchases,
        // depend on sNotasEntrada.
        participantes(kClientes, u'C');
        if (sNotasEntrada)
            participantes(kFornecedores, u'F');

        auto unidades = [&](const QStringList& sql, bool regraStatus) {
            Percorre(qry, sql, Datai, Dataf, empresa, [&]() {
                if (!regraStatus || StatusAceito(&qry))
                    Unidade(bloco, estab, Texto(&qry, "unidade"));
            });
        };
        if (sNotasEntrada)
            unidades(kUnidadesCompras, true);
        unidades(kUnidadesNFe, true);

        auto itens = [&](const QStringList& sql, TipoItem tipo, bool regraStatus,
                         TUnidadesCupom* cupons = nullptr) {
            // The field can only be looked up once Percorre has opened the query, so the first row
            // finds it and the following rows reuse it.
            TField* unidade = nullptr;
            Percorre(qry, sql, Datai, Dataf, empresa, [&]() {
                if (cupons) {
                    if (!unidade)
                        unidade = qry.FieldByName(QStringLiteral("unidade"));
                    // The unit is noted before the status test and before Item skips repeated
                    // products, so every coupon row contributes its unit.
                    cupons->Anota(unidade);
                }
                if (!regraStatus || StatusAceito(&qry))
                    Item(bloco, estab, qry, tipo);
            });
        };
        // The coupons' units come after the NF-e ones and, as every unit, before the
        // items in the file, whenever they are made.
        TUnidadesCupom unidadesCupom;
        // Purchases run first, so a product both bought and sold keeps the description and barcode
        // of the purchase. Invoices, services and coupons then add only the products still absent.
        if (sNotasEntrada)
            itens(kItensCompras, iCompra, true);
        itens(ItensVendas(QStringLiteral("and p.numero_doc is not null")), iVendaNFe, true);
        itens(kItensServicos, iServico, true);
        // Coupons are taken without the status rule, and this is the only call that gathers units.
        itens(ItensVendas(QStringLiteral("and p.coo > 0")), iVendaCupom, false, &unidadesCupom);
        // The list is complete only after the coupon query has been read to its end.
        unidadesCupom.Lista(bloco, estab);
    }
}

// Call it last: after writing block 9 it releases the consolidation list, so the blocks that use
// the list must already be done.
void TSPED_PC::DadosBlocoPC_9()
{
    DmAcBr->ACBrSPEDPisCofins1->WriteBloco_9();
    CdsConsolidacao.reset();
}
