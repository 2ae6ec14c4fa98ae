// Block 1 of the EFD ICMS/IPI file: the fuel station's daily movement per fuel, tank and
// nozzle, and the pumps that sold fuel with their seals and nozzles.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "tax/uRotinas_EFD.h"

namespace {

// Looks the field up by name in the row the dataset stands on, so the dataset must be open and on
// a row. QLatin1String wraps the literal as it is, which limits field names to Latin-1 text.
double Numero(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsFloat();
}

QString Texto(TDataSet* ds, const char* campo)
{
    return ds->FieldByName(QLatin1String(campo))->AsString();
}

// The eight volumes a fuel's and a tank's day share.
template <class R> void Volumes(R* r, TDataSet* ds)
{
    // Works for TRegistro1300 and TRegistro1310 alike because both have members with these eight
    // names. The fuel procedure and the tank procedure must both return the columns under the
    // names read here.
    r->ESTQ_ABERT = Numero(ds, "EST_ABERTURA");
    r->VOL_ENTR = Numero(ds, "VOL_ENTRADA");
    r->VOL_DISP = Numero(ds, "VOL_DISPONIVEL");
    r->VOL_SAIDAS = Numero(ds, "VOL_SAIDA");
    r->ESTQ_ESCR = Numero(ds, "EST_ESCRITURAL");
    r->VAL_AJ_PERDA = Numero(ds, "VAL_AJUSTE_PERDA");
    r->VAL_AJ_GANHO = Numero(ds, "VAL_AJUSTE_GANHO");
    r->FECH_FISICO = Numero(ds, "FECH_FISICO");
}

} // namespace

// Builds the block in the order of its nesting: fuel day, its tanks, their nozzles, then the pumps
// with seals and nozzles. The New calls take no parent, so here only the order of the calls says
// which 1310 belongs to which 1300. Keep each creation inside its loop.
void TSPED_EFD::DadosBloco_1(TDateTime pDatai, TDateTime pDataf)
{
    TBloco_1* bloco = DmAcBr->ACBrSPEDFiscal1->Bloco_1();

    // 1.
    bloco->Registro1001New()->IND_MOV = imComDados;

    // 2.
    TSQLQuery dias;
    dias.SetSQLConnection(gConexao);
    dias.SQL() << QStringLiteral(
        "select * from retorna_mov_combustivel(:pDatai, :pDataf, :pEmpresa)");
    dias.ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    dias.ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
    dias.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    dias.Open();
    // Created before the emptiness test, so a period without fuel movement still gets a 1010 with
    // its indicators at N, in keeping with the 1001 above that announces data.
    TRegistro1010* r1010 = bloco->Registro1010New();
    // The braces hold the addresses of the members, so the loop writes through each pointer into
    // the record itself. IND_COMB is turned to S further down, once a row is known to exist.
    for (QString* indicador :
        { &r1010->IND_EXP, &r1010->IND_CCRF, &r1010->IND_COMB, &r1010->IND_USINA, &r1010->IND_VA,
            &r1010->IND_EE, &r1010->IND_CART, &r1010->IND_FORM, &r1010->IND_AER })
        *indicador = QStringLiteral("N");
    // This leaves the whole method, so the pump records further down are skipped as well when the
    // procedure returns no row for the period.
    if (dias.IsEmpty())
        return;

    // 3.
    r1010->IND_COMB = QStringLiteral("S");

    // Both inner queries get their SQL once and are rerun with new parameters for each outer row.
    // That is why each run is Close, set parameters, Open: without the reopening the loop would
    // not see the new tank's or day's rows.
    TSQLQuery tanques;
    tanques.SetSQLConnection(gConexao);
    tanques.SQL() << QStringLiteral(
        "select * from retorna_mov_combustivel_tq(:pData, :pIDProduto, :pEmpresa)");
    TSQLQuery bicos;
    bicos.SetSQLConnection(gConexao);
    bicos.SQL() << QStringLiteral("select * from retorna_mov_combustivel_bc(:pTanque, :pData)");

    for (; !dias.Eof(); dias.Next()) {
        // 4.
        TRegistro1300* r1300 = bloco->Registro1300New();
        r1300->COD_ITEM = Texto(&dias, "ID_PRODUTO");
        r1300->DT_FECH = dias.FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime();
        Volumes(r1300, &dias);

        // 5.
        tanques.Close();
        // The row's own date, not the period's, so the tanks are those of this fuel on this one
        // day. The nozzle query takes the same date.
        tanques.ParamByName(QStringLiteral("pData"))->SetAsDate(r1300->DT_FECH);
        tanques.ParamByName(QStringLiteral("pIDProduto"))
            ->SetAsInteger(dias.FieldByName(QStringLiteral("ID_PRODUTO"))->AsInteger());
        tanques.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
        tanques.Open();
        for (; !tanques.Eof(); tanques.Next()) {
            TRegistro1310* r1310 = bloco->Registro1310New();
            r1310->NUM_TANQUE = Texto(&tanques, "NUM_TANQUE");
            Volumes(r1310, &tanques);

            // 6.
            bicos.Close();
            // The query goes by ID_TANQUE, while the 1310 record carries NUM_TANQUE; the two
            // columns are not interchangeable.
            bicos.ParamByName(QStringLiteral("pTanque"))
                ->SetAsInteger(tanques.FieldByName(QStringLiteral("ID_TANQUE"))->AsInteger());
            bicos.ParamByName(QStringLiteral("pData"))->SetAsDate(r1300->DT_FECH);
            bicos.Open();
            for (; !bicos.Eof(); bicos.Next()) {
                TRegistro1320* r1320 = bloco->Registro1320New();
                r1320->NUM_BICO = Texto(&bicos, "NUM_BICO");
                r1320->NR_INTERV = Texto(&bicos, "NR_INTERV");
                r1320->MOT_INTERV = Texto(&bicos, "MOT_INTERV");
                r1320->NOM_INTERV = Texto(&bicos, "NOM_INTERV");
                r1320->CNPJ_INTERV = Texto(&bicos, "CNPJ_INTERV");
                r1320->CPF_INTERV = Texto(&bicos, "CPF_INTERV");
                r1320->VAL_FECHA = Numero(&bicos, "VAL_FECHA");
                r1320->VAL_ABERT = Numero(&bicos, "VAL_ABERT");
                r1320->VOL_AFERI = Numero(&bicos, "VOL_AFERI");
                r1320->VOL_VENDAS = Numero(&bicos, "VOL_VENDAS");
            }
        }
    }
    bicos.Close();
    tanques.Close();
    dias.Close();

    // 7. and 8. Each pump once, after every fuel's days: the layout lists a pump once.
    TSQLQuery bombas;
    bombas.SetSQLConnection(gConexao);
    // Distinct folds the many sales of a pump into one row: 200 items sold at one pump still give
    // one 1350. The inner joins leave out items without a pump or product, so a pump with no
    // confirmed, uncancelled fuel sale delivered in the period is absent.
    bombas.SQL() << QStringLiteral("select distinct bo.id, bo.serie, bo.fabricante, bo.modelo,")
                 << QStringLiteral("bo.tipo_medicao from pedido p")
                 << QStringLiteral("join pedido_itens i on i.idpedido = p.id")
                 << QStringLiteral("join produtos pr on pr.id = i.idproduto")
                 << QStringLiteral("join bombas_abastec bo on bo.id = i.id_bomba")
                 << QStringLiteral("where p.idempresa = :pEmpresa")
                 << QStringLiteral("and p.data_entrega >= :pDatai and p.data_entrega < :pFim")
                 << QStringLiteral("and p.cancelado = 'N' and p.confirmada = 'S'")
                 << QStringLiteral("and i.cancelado = 'N' and pr.combustivel = 'S'")
                 << QStringLiteral("order by bo.id");
    bombas.ParamByName(QStringLiteral("pEmpresa"))->SetAsInteger(gIDEmpresa);
    bombas.ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
    // The whole last day, whatever time of day the delivery carries.
    bombas.ParamByName(QStringLiteral("pFim"))->SetAsDate(TDateTime(int(pDataf.Value()) + 1));
    bombas.Open();

    TSQLQuery lacres;
    lacres.SetSQLConnection(gConexao);
    lacres.SQL() << QStringLiteral("select num_lacre, data_aplic from bombas_lacres")
                 << QStringLiteral("where id_bomba = :pIDBomba order by id");
    TSQLQuery bicosBomba;
    bicosBomba.SetSQLConnection(gConexao);
    // The inner join is what drops a nozzle without a tank. The product comes from the tank row,
    // so a nozzle changes product when its tank does.
    bicosBomba.SQL() << QStringLiteral("select b.bico_concentrador, t.id_produto, t.tanque_numero")
                     << QStringLiteral("from bicos_abastec b")
                     << QStringLiteral("join tanques_abastec t on t.id = b.id_tanque")
                     << QStringLiteral("where b.id_bomba = :pIDBomba order by b.id");
    for (; !bombas.Eof(); bombas.Next()) {
        const int bomba = bombas.FieldByName(QStringLiteral("id"))->AsInteger();
        TRegistro1350* r1350 = bloco->Registro1350New();
        r1350->SERIE = Texto(&bombas, "serie");
        r1350->FABRICANTE = Texto(&bombas, "fabricante");
        r1350->MODELO = Texto(&bombas, "modelo");
        // A value of 1 gives digital; any other value gives analogue.
        r1350->TIPO_MEDICAO = bombas.FieldByName(QStringLiteral("tipo_medicao"))->AsInteger() == 1
            ? medDigital
            : medAnalogico;

        // Seals are written before nozzles, which puts a pump's 1360 records ahead of its 1370
        // ones under the same 1350.
        lacres.Close();
        lacres.ParamByName(QStringLiteral("pIDBomba"))->SetAsInteger(bomba);
        lacres.Open();
        for (; !lacres.Eof(); lacres.Next()) {
            TRegistro1360* r1360 = bloco->Registro1360New();
            r1360->NUM_LACRE = Texto(&lacres, "num_lacre");
            r1360->DT_APLICACAO = lacres.FieldByName(QStringLiteral("data_aplic"))->AsDateTime();
        }
        // A nozzle whose tank is gone has nothing to name.
        bicosBomba.Close();
        bicosBomba.ParamByName(QStringLiteral("pIDBomba"))->SetAsInteger(bomba);
        bicosBomba.Open();
        for (; !bicosBomba.Eof(); bicosBomba.Next()) {
            TRegistro1370* r1370 = bloco->Registro1370New();
            r1370->NUM_BICO = Texto(&bicosBomba, "bico_concentrador");
            r1370->COD_ITEM = Texto(&bicosBomba, "id_produto");
            r1370->NUM_TANQUE = Texto(&bicosBomba, "tanque_numero");
        }
    }
}
